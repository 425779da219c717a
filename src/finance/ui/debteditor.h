#pragma once

#include "settlementui.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mzt {

// "新增/修改->应收款单据" / "新增/修改->应付款单据": one debt entered by hand, or an open one
// changed. The amount boxes take digits and one point; leaving them works out what is owed.
// Only a row entered by hand (or made by netting) may change its amount.
class DebtEditor : public QDialog
{
    Q_OBJECT
public:
    bool isChange() const { return !m_key.isEmpty(); }

    QLabel* codeLabel() const { return m_code; }
    QDateEdit* dateBox() const { return m_date; }
    QDateEdit* dueBox() const { return m_due; }
    QLineEdit* amountBox() const { return m_amount; }
    QLineEdit* roundingBox() const { return m_rounding; }
    QLineEdit* paidBox() const { return m_paid; }
    QLineEdit* owedBox() const { return m_owed; }
    QLineEdit* documentBox() const { return m_document; }
    QLineEdit* partyBox() const { return m_party; }
    QLineEdit* orderBox() const { return m_order; }
    QLineEdit* remarkBox() const { return m_remark; }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* saveButton() const { return m_save; }

    // What is owed after the amount or the rounding box was left.
    void leaveAmount();
    void leaveRounding();
    // "选择客户>" / "选择供商>".
    void chooseParty();
    // "保存单据": closes after the save.
    void save();

protected:
    // An empty key opens the editor for a new debt.
    DebtEditor(Session& session, const SettlementUi& ui, const DebtKey& key, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void load();
    void recomputeOwed();

    Session& m_s;
    const SettlementUi& m_ui;
    Settlement m_logic;
    DebtKey m_key;
    QList<QWidget*> m_enterChain; // Enter moves on along these
    // The stored row's figures (0 for a new row): 欠款 moves only by what the boxes change.
    Decimal m_storedAmount;
    Decimal m_storedRounding;
    Decimal m_storedOwed;

    QLabel* m_code = nullptr;
    QDateEdit* m_date = nullptr;
    QDateEdit* m_due = nullptr;
    QLineEdit* m_amount = nullptr;
    QLineEdit* m_rounding = nullptr;
    QLineEdit* m_paid = nullptr;
    QLineEdit* m_owed = nullptr;
    QLineEdit* m_document = nullptr;
    QLineEdit* m_party = nullptr;
    QLineEdit* m_order = nullptr;
    QLineEdit* m_remark = nullptr;
    QPushButton* m_choose = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace mzt
