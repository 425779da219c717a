#pragma once

// What the windows of receivables and of payables share: the texts and columns of each side,
// the factories of its named windows, the row colours of the lists and the amount boxes.

#include "datagrid.h"
#include "rowstyle.h"
#include "settlement.h"

#include <QColor>
#include <QDialog>
#include <QStringList>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QLineEdit;

namespace mzt {

struct Session;
class DebtListWindow;
class DebtEditor;
class PaymentListWindow;
class PaymentDesk;

// One side of the money owed: the customers' receivables and receipts, or the suppliers'
// payables and payments. The windows of both sides are the same windows, told apart only by
// this description.
struct SettlementUi
{
    const SettlementConfig& config;

    // Debt list.
    QString debtListClass;   // "Tfrm_xsyskgl"
    QString debtListCaption; // "销售应收款管理"
    QString debtQueryCaption; // "客户应收款查询": the manager's query mode
    QString partyFilter;     // "客户名："
    QString findParty;       // "查找客户"
    QStringList debtFields;  // the shown columns in order
    QString addDebtButton;   // "新增应收款资料"
    QString printDebtButton; // "打印预览"
    QString debtHint;        // "双击可进行收款操作"
    QString payCommand;      // "收款": the pop-up item
    QString debtExportName;  // "销售应收款"
    QString debtTemplate;    // "zcfrf\\ysk_report.frf"
    QString debtReportTitle; // "销售应收款信息报表"

    // Debt editor.
    QString editorClass;   // "Tfrm_yskgl_add"
    QString editorCaption; // "新增/修改->应收款单据"
    QString amountLabel;   // "应收款："
    QString paidLabel;     // "已收款："
    QString owedLabel;     // "欠款："
    QString dueLabel;      // "收款日期："
    QString partyLabel;    // "客户："
    QString chooseParty;   // "选择客户>"

    // Payment list.
    QString payListClass;    // "Tfrm_xsskgl"
    QString payListCaption;  // "销售收款管理"
    QString payQueryCaption; // "客户收款查询": the manager's query mode
    QString payDateFilter;   // "收款日期从："
    QString documentFilter;  // "处理单号"
    QString addPayButton;    // "新增收款数据"
    QString deletePayButton; // "删除当前收款资料"
    QString leavePayList;    // "退出收款管理"
    QString payExportName;   // "销售收款管理"
    QString payTemplate;     // "zcfrf\\ysk_report1.frf"
    QString payReportTitle;  // "销售收款信息报表"

    // Desk.
    QString deskClass;           // "Tfrm_xsskgl_addsk"
    QString deskCaption;         // "销售收款操作"
    QString deskDateLabel;       // "收款日期："
    QString methodLabel;         // "收款方式："
    QString accountLabel;        // "收款去向："
    QString openCashierButton;   // "开始收款"
    QString deskHint;            // "双击进行收银操作"
    QString cashierTitle;        // "收银台"
    QString cashierAmount;       // "应收款:"
    QString cashierPaid;         // "已收款:"
    QString thisPayment;         // "本次收款:"
    QString confirmButton;       // "确定收银"
    QString leaveCashierButton;  // "退出收银"
    bool negateRounding = false; // the payment desk shows 去零头 with its sign turned

    // The named windows of this side.
    std::function<DebtListWindow*(Session&, QWidget*)> makeDebtList;
    std::function<DebtEditor*(Session&, const DebtKey&, QWidget*)> makeEditor;
    std::function<PaymentListWindow*(Session&, QWidget*)> makePaymentList;
    std::function<PaymentDesk*(Session&, const QString& party, QWidget*)> makeDesk;

    // The browser of the side's parties, its name box holding `typed` (the list filtered by
    // it); the chosen name, or nothing.
    std::optional<QString> browseParty(Session& session, QWidget* parent, const QString& typed = {}) const;
};

const SettlementUi& ReceivablesUi();
const SettlementUi& PayablesUi();

// Money owed by one party is collected or paid: the payment list opens, over it the desk
// prepared for the party; when the desk closes the list is read again and stays until the
// user closes it. Without the side's payment right: the standard refusal, nothing opens.
void SettleWithParty(Session& session, const SettlementUi& ui, const QString& party, QWidget* parent);

// True when the user holds the right; a failure to read it shows the server's message.
bool UserHolds(Session& session, const QString& right);

// 处理单据: with the code, it names a debt row.
inline const QString documentColumn = QStringLiteral("处理单据");

// The debt row shown in a grid row; empty for no row.
DebtKey DebtKeyOf(const DataGrid& grid, int row, const SettlementConfig& config);

// The shape of the money and text columns of these windows' grids.
GridColumn moneyColumn(const QString& field, int width, bool summed);
GridColumn textColumn(const QString& field, int width);
// A money list's 审核标志 / 审核状态 column: the stored 0 and 1 shown as 未审核 and 已审核.
GridColumn auditColumn(const QString& field, int width);

// An amount box takes digits, one point, backspace, Delete, Enter and the keys that move the
// cursor or the focus; anything else typed or pasted is refused.
void RestrictToAmountKeys(QLineEdit* box);

} // namespace mzt
