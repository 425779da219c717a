#pragma once

#include "settlementui.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mzt {

class DataGrid;

// "销售收款操作" / "采购付款操作": the open debts of one party and the cashier panel that settles
// one of them, netting the party's credits. Usable by keyboard alone: Enter walks the header
// and ends in the grid, Enter (or F3) on the party opens the browser, a chosen party leads to
// the payment method while it is still open, Enter on a row (or F2) opens the cashier with
// the amount proposed and selected, Enter there confirms, Esc leaves the cashier. The desk
// closes once the party owes nothing more.
class PaymentDesk : public QDialog
{
    Q_OBJECT
public:
    const QString& party() const { return m_partyName; }

    QDateEdit* dateBox() const { return m_date; }
    QLineEdit* partyBox() const { return m_party; }
    QLineEdit* handlerBox() const { return m_handler; }
    QLineEdit* invoiceBox() const { return m_invoice; }
    QComboBox* methodBox() const { return m_method; }
    QComboBox* accountBox() const { return m_account; }
    QLineEdit* remarkBox() const { return m_remark; }
    DataGrid* grid() const { return m_grid; }
    QFrame* cashierPanel() const { return m_cashier; }
    // The cashier's figures by caption: "应收款:", "已收款:", "去零头:", "发生日期:", "尚欠款:",
    // "应扣款:" (their payable twins on the payment desk).
    QLabel* figure(const QString& caption) const;
    QLineEdit* amountBox() const { return m_amountBox; }
    QPushButton* button(const QString& caption) const;
    // The colours a shown row is drawn in.
    std::optional<RowStyle> rowStyle(int row) const;

    // The party's open debts in the grid; "此客户没有欠款!" when it has none.
    void setParty(const QString& name);
    // "查找客户" / "查找供应商" (Enter in the party box): the cashier hides, the browser opens
    // listing the parties whose name contains what was typed in the party box (all of them
    // when it still holds the party shown), and the chosen party is listed.
    void findParty();
    // "开始收款" / "开始付货款", or Enter on a row.
    void OpenCashier();
    // "确定收银" / "确定付款", or Enter in the amount.
    void TakePayment();
    // "退出收银".
    void leaveCashier();

protected:
    PaymentDesk(Session& session, const SettlementUi& ui, const QString& party, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    QWidget* buildHeader();
    QFrame* buildCashier();
    void listOpenDebts(bool sayWhenNone);
    DeskHeader header() const;

    Session& m_s;
    const SettlementUi& m_ui;
    Settlement m_logic;
    QString m_partyName;
    std::optional<CashierFigures> m_figures; // what the open cashier shows
    QList<QWidget*> m_enterChain;
    QList<QPushButton*> m_buttons;
    QHash<QString, QLabel*> m_figureLabels;

    QDateEdit* m_date = nullptr;
    QLineEdit* m_party = nullptr;
    QLineEdit* m_handler = nullptr;
    QLineEdit* m_invoice = nullptr;
    QComboBox* m_method = nullptr;
    QComboBox* m_account = nullptr;
    QLineEdit* m_remark = nullptr;
    DataGrid* m_grid = nullptr;
    QFrame* m_cashier = nullptr;
    QLineEdit* m_amountBox = nullptr;
};

} // namespace mzt
