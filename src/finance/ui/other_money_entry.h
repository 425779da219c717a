#pragma once

#include "othermoney.h"

#include <QDialog>
#include <QHash>
#include <QList>

#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace mzt {

// The entry dialog of one other income or expense record, new or to change. The amount takes
// digits and one decimal point only. The four lists take listed entries only; a record
// opened for change shows its stored texts even when a list no longer has them, until one
// of the lists is changed.
class OtherMoneyEntryDialog : public QDialog
{
    Q_OBJECT
public:
    // Without a record the dialog enters a new one.
    OtherMoneyEntryDialog(Session& session, OtherMoneyKind kind,
                          const std::optional<OtherMoneyRecord>& record, QWidget* parent = nullptr);

    // "保存单据": saves and closes; on a refusal the dialog stays open.
    void save();
    // The record as the fields hold it.
    OtherMoneyRecord record() const;
    // The number of the record saved, empty before.
    QString savedCode() const { return m_saved; }
    // Fills the four lists again, keeping what each shows where it is still listed.
    void reloadLists();

    QDateEdit* dateBox() const { return m_date; }
    QLineEdit* amountBox() const { return m_amount; }
    QComboBox* itemBox() const { return m_item; }
    QComboBox* methodBox() const { return m_method; }
    QComboBox* accountBox() const { return m_account; }
    QComboBox* handlerBox() const { return m_handler; }
    QLineEdit* relatedBox() const { return m_related; }
    QLineEdit* remarkBox() const { return m_remark; }
    QLineEdit* partyBox() const { return m_party; }
    QPushButton* button(const QString& caption) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void fill(QComboBox* box, const QStringList& entries, const QString& keep);
    void dropStoredTexts();
    void openSettingsPage(int page);
    void focusNextField(QWidget* from);

    Session& m_s;
    OtherMoney m_logic;
    QString m_code;
    QString m_saved;
    // Stored texts a list shows though it does not have them (changing a record).
    QList<QComboBox*> m_lists;
    QHash<QComboBox*, QString> m_stored;

    QDateEdit* m_date = nullptr;
    QLineEdit* m_amount = nullptr;
    QComboBox* m_item = nullptr;
    QComboBox* m_method = nullptr;
    QComboBox* m_account = nullptr;
    QComboBox* m_handler = nullptr;
    QLineEdit* m_related = nullptr;
    QLineEdit* m_remark = nullptr;
    QLineEdit* m_party = nullptr;
    QHash<QString, QPushButton*> m_buttons;
};

} // namespace mzt
