#pragma once

#include "session.h"
#include "transfers.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace mzt {

// "新增存取款": the entry of one transfer, new (empty number) or an unaudited one to change.
// A new transfer takes its accounts and handler from the lists only. Enter moves on to the
// next field; on "保存单据" it saves.
class Tfrm_bank_add final : public QDialog
{
    Q_OBJECT

public:
    Tfrm_bank_add(Session& session, const QString& number = {}, QWidget* parent = nullptr);

    // "保存单据": closes the dialog once saved.
    void save();
    // "增加账户>>" and "增加经手人>": the basic-settings page, then the lists again.
    void addAccounts();
    void addHandlers();

    TransferEntry entry() const;
    // The number of the transfer saved here, empty until then.
    const QString& savedNumber() const { return m_saved; }

    QDateEdit* dateBox() const { return m_date; }
    QLineEdit* amountBox() const { return m_amount; }
    QComboBox* fromBox() const { return m_from; }
    QComboBox* toBox() const { return m_to; }
    QLineEdit* relatedBox() const { return m_related; }
    QComboBox* handlerBox() const { return m_handler; }
    QLineEdit* remarkBox() const { return m_remark; }
    QPushButton* saveButton() const { return m_save; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadLists();
    void openSettingsPage(int page);

    Session& m_s;
    BankTransfers m_transfers;
    QString m_number;
    QString m_saved;

    QDateEdit* m_date = nullptr;
    QLineEdit* m_amount = nullptr;
    QComboBox* m_from = nullptr;
    QComboBox* m_to = nullptr;
    QLineEdit* m_related = nullptr;
    QComboBox* m_handler = nullptr;
    QLineEdit* m_remark = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace mzt
