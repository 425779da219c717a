/*
 * Holds the two SettlementUi tables, one for receivables and one for payables. Each carries the
 * captions, report files, window class names and factories that let one set of list, editor and
 * desk classes serve both sides. The shared helpers take their side from such a table:
 * browseParty() opens the customer or supplier browser according to config.receivables,
 * SettleWithParty() opens the payment list with the desk over it, and the column builders shape
 * grid columns. UserHolds() turns a rights lookup into a plain yes or no, and
 * RestrictToAmountKeys() fits an amount box with a key filter.
 */
#include "settlementui.h"

#include "cgyfk_frm.h"
#include "check_khzl_frm.h"
#include "fkgl_add_frm.h"
#include "gyshz_check_frm.h"
#include "prompter.h"
#include "rights.h"
#include "session.h"
#include "skgl_frm.h"
#include "xsskgl_addsk_frm.h"
#include "xsskgl_frm.h"
#include "xsyskgl_frm.h"
#include "yfkgl_add_frm.h"
#include "yskgl_add_frm.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <memory>

namespace mzt {

const SettlementUi& ReceivablesUi()
{
    // A function-local static is built on the first call and shared afterwards. Designated
    // initializers require the members to appear in declaration order.
    static const SettlementUi ui{
        .config = ReceivablesConfig(),
        .debtListClass = QStringLiteral("Tfrm_xsyskgl"),
        .debtListCaption = QStringLiteral("销售应收款管理"),
        .debtQueryCaption = QStringLiteral("客户应收款查询"),
        .partyFilter = QStringLiteral("客户名："),
        .findParty = QStringLiteral("查找客户"),
        .debtFields = {QStringLiteral("订单号"), QStringLiteral("处理单据"), QStringLiteral("客户名称"),
                       QStringLiteral("应收款编码"), QStringLiteral("发生日期"), QStringLiteral("收款日期"),
                       QStringLiteral("应收款"), QStringLiteral("去零头"), QStringLiteral("已收款"),
                       QStringLiteral("欠款"), QStringLiteral("录入日期"), QStringLiteral("付清状态"),
                       QStringLiteral("备注")},
        .addDebtButton = QStringLiteral("新增应收款资料"),
        .printDebtButton = QStringLiteral("打印预览"),
        .debtHint = QStringLiteral("双击可进行收款操作"),
        .payCommand = QStringLiteral("收款"),
        .debtExportName = QStringLiteral("销售应收款"),
        .debtTemplate = QStringLiteral("zcfrf\\ysk_report.frf"),
        .debtReportTitle = QStringLiteral("销售应收款信息报表"),
        .editorClass = QStringLiteral("Tfrm_yskgl_add"),
        .editorCaption = QStringLiteral("新增/修改->应收款单据"),
        .amountLabel = QStringLiteral("应收款："),
        .paidLabel = QStringLiteral("已收款："),
        .owedLabel = QStringLiteral("欠款："),
        .dueLabel = QStringLiteral("收款日期："),
        .partyLabel = QStringLiteral("客户："),
        .chooseParty = QStringLiteral("选择客户>"),
        .payListClass = QStringLiteral("Tfrm_xsskgl"),
        .payListCaption = QStringLiteral("销售收款管理"),
        .payQueryCaption = QStringLiteral("客户收款查询"),
        .payDateFilter = QStringLiteral("收款日期从："),
        .documentFilter = QStringLiteral("处理单号"),
        .addPayButton = QStringLiteral("新增收款数据"),
        .deletePayButton = QStringLiteral("删除当前收款资料"),
        .leavePayList = QStringLiteral("退出收款管理"),
        .payExportName = QStringLiteral("销售收款管理"),
        .payTemplate = QStringLiteral("zcfrf\\ysk_report1.frf"),
        .payReportTitle = QStringLiteral("销售收款信息报表"),
        .deskClass = QStringLiteral("Tfrm_xsskgl_addsk"),
        .deskCaption = QStringLiteral("销售收款操作"),
        .deskDateLabel = QStringLiteral("收款日期："),
        .methodLabel = QStringLiteral("收款方式："),
        .accountLabel = QStringLiteral("收款去向："),
        .openCashierButton = QStringLiteral("开始收款"),
        .deskHint = QStringLiteral("双击进行收银操作"),
        .cashierTitle = QStringLiteral("收银台"),
        .cashierAmount = QStringLiteral("应收款:"),
        .cashierPaid = QStringLiteral("已收款:"),
        .thisPayment = QStringLiteral("本次收款:"),
        .confirmButton = QStringLiteral("确定收银"),
        .leaveCashierButton = QStringLiteral("退出收银"),
        .negateRounding = false,
        .makeDebtList = [](Session& s, QWidget* parent) -> DebtListWindow* {
            // Each factory returns a new window that the caller owns; SettleWithParty and
            // AddPayment hold theirs in a unique_ptr.
            return new Tfrm_xsyskgl(s, parent);
        },
        .makeEditor = [](Session& s, const DebtKey& key, QWidget* parent) -> DebtEditor* {
            return new Tfrm_yskgl_add(s, key, parent);
        },
        .makePaymentList = [](Session& s, QWidget* parent) -> PaymentListWindow* {
            return new Tfrm_xsskgl(s, parent);
        },
        .makeDesk = [](Session& s, const QString& party, QWidget* parent) -> PaymentDesk* {
            return new Tfrm_xsskgl_addsk(s, party, parent);
        },
    };
    return ui;
}

const SettlementUi& PayablesUi()
{
    // Mirrors ReceivablesUi() field for field, with negateRounding the one flag set differently.
    // Some captions also differ in form, such as the colon after the document filter.
    static const SettlementUi ui{
        .config = PayablesConfig(),
        .debtListClass = QStringLiteral("Tfrm_cgyfk"),
        .debtListCaption = QStringLiteral("进货应付款管理"),
        .debtQueryCaption = QStringLiteral("采购应付款查询"),
        .partyFilter = QStringLiteral("供应商："),
        .findParty = QStringLiteral("查找供应商"),
        .debtFields = {QStringLiteral("订单号"), QStringLiteral("供应商"), QStringLiteral("应付款编码"),
                       QStringLiteral("发生日期"), QStringLiteral("付款日期"), QStringLiteral("应付金额"),
                       QStringLiteral("去零头"), QStringLiteral("已付金额"), QStringLiteral("还欠进货款"),
                       QStringLiteral("处理单据"), QStringLiteral("录入日期"), QStringLiteral("付清状态"),
                       QStringLiteral("备注"), QStringLiteral("发票号")},
        .addDebtButton = QStringLiteral("新增应付款资料"),
        .printDebtButton = QStringLiteral("打印预览商品资料"),
        .debtHint = QStringLiteral("双击可进行付款操作"),
        .payCommand = QStringLiteral("付款"),
        .debtExportName = QStringLiteral("进货应付款管理"),
        .debtTemplate = QStringLiteral("zcfrf\\yfk_report.frf"),
        .debtReportTitle = QStringLiteral("进货应付款信息报表"),
        .editorClass = QStringLiteral("Tfrm_yfkgl_add"),
        .editorCaption = QStringLiteral("新增/修改->应付款单据"),
        .amountLabel = QStringLiteral("应付款："),
        .paidLabel = QStringLiteral("已付款："),
        .owedLabel = QStringLiteral("还欠进货款："),
        .dueLabel = QStringLiteral("付款日期："),
        .partyLabel = QStringLiteral("供应商："),
        .chooseParty = QStringLiteral("选择供商>"),
        .payListClass = QStringLiteral("Tfrm_skgl"),
        .payListCaption = QStringLiteral("采购付款管理"),
        .payQueryCaption = QStringLiteral("采购付款查询"),
        .payDateFilter = QStringLiteral("付款日期从："),
        .documentFilter = QStringLiteral("处理单号："),
        .addPayButton = QStringLiteral("新增付款记录"),
        .deletePayButton = QStringLiteral("删除当前付款资料"),
        .leavePayList = QStringLiteral("退出付款管理"),
        .payExportName = QStringLiteral("采购付款管理"),
        .payTemplate = QStringLiteral("zcfrf\\yfk_report1.frf"),
        .payReportTitle = QStringLiteral("采购付款信息报表"),
        .deskClass = QStringLiteral("Tfrm_fkgl_add"),
        .deskCaption = QStringLiteral("采购付款操作"),
        .deskDateLabel = QStringLiteral("付款日期："),
        .methodLabel = QStringLiteral("付款方式："),
        .accountLabel = QStringLiteral("付款来源："),
        .openCashierButton = QStringLiteral("开始付货款"),
        .deskHint = QStringLiteral("双击进行付款操作"),
        .cashierTitle = QStringLiteral("付款台"),
        .cashierAmount = QStringLiteral("应付款:"),
        .cashierPaid = QStringLiteral("已付款:"),
        .thisPayment = QStringLiteral("本次付款:"),
        .confirmButton = QStringLiteral("确定付款"),
        .leaveCashierButton = QStringLiteral("退出付款"),
        .negateRounding = true,
        .makeDebtList = [](Session& s, QWidget* parent) -> DebtListWindow* {
            return new Tfrm_cgyfk(s, parent);
        },
        .makeEditor = [](Session& s, const DebtKey& key, QWidget* parent) -> DebtEditor* {
            return new Tfrm_yfkgl_add(s, key, parent);
        },
        .makePaymentList = [](Session& s, QWidget* parent) -> PaymentListWindow* {
            return new Tfrm_skgl(s, parent);
        },
        .makeDesk = [](Session& s, const QString& party, QWidget* parent) -> PaymentDesk* {
            return new Tfrm_fkgl_add(s, party, parent);
        },
    };
    return ui;
}

std::optional<QString> SettlementUi::browseParty(Session& session, QWidget* parent, const QString& typed) const
{
    // Surrounding spaces never reach the browser's name box. A blank fragment leaves the box as
    // the browser opens it.
    const QString fragment = typed.trimmed();
    // Receivables pick from the customer browser; any other config uses the supplier browser
    // restricted to names.
    if (config.receivables) {
        Tfrm_check_khzl list(session, parent);
        if (!fragment.isEmpty())
            list.nameBox()->setText(fragment);
        list.exec();
        // Closing the browser without a choice yields nullopt, which chooseParty takes as leaving
        // its party box alone.
        if (const std::optional<CustomerChoice> c = list.chosenCustomer())
            return c->name.trimmed();
        return std::nullopt;
    }
    Tfrm_gyshz_check list(session, SupplierPickMode::NameOnly, parent);
    if (!fragment.isEmpty())
        list.nameBox()->setText(fragment);
    list.exec();
    if (const std::optional<SupplierChoice> c = list.chosenSupplier())
        return c->name.trimmed();
    return std::nullopt;
}

bool UserHolds(Session& session, const QString& right)
{
    // A database error is shown and then counts as not holding the right, so callers only see a
    // yes or no.
    try {
        return HasRight(session.db, session.login.JobNo, right);
    } catch (const DbError& e) {
        session.prompter.error(e.message());
        return false;
    }
}

void SettleWithParty(Session& session, const SettlementUi& ui, const QString& party, QWidget* parent)
{
    // Without the payment right, nothing opens.
    if (!CheckRight(session, ui.config.payRight))
        return;
    const std::unique_ptr<PaymentListWindow> list(ui.makePaymentList(session, parent));
    // Modal from the start: the desk opens over it, and it stays modal afterwards.
    list->setWindowModality(Qt::ApplicationModal);
    // show() returns at once, so the desk can be created over the visible list.
    list->show();
    {
        // The inner scope destroys the desk before the list is read again, so refresh() sees
        // whatever the desk booked.
        const std::unique_ptr<PaymentDesk> desk(ui.makeDesk(session, party, list.get()));
        desk->exec();
    }
    list->refresh();
    // exec() then blocks until the list is left, after which the unique_ptr deletes it.
    list->exec();
}

DebtKey DebtKeyOf(const DataGrid& grid, int row, const SettlementConfig& config)
{
    // A row outside the grid, such as -1 for no selection, gives an empty key.
    if (row < 0 || row >= grid.rowCount())
        return {};
    // Both parts are trimmed: the document comes from the shared document column and the code from
    // the side's debt code field.
    return {grid.rowValue(row, documentColumn).toString().trimmed(),
            grid.rowValue(row, config.debtCode).toString().trimmed()};
}

GridColumn moneyColumn(const QString& field, int width, bool summed)
{
    // Title and field share the name, and summed asks the footer for a sum; unsummed money columns
    // get no footer.
    return {.field = field,
            .title = field,
            .width = width,
            .picture = QStringLiteral("#,##0.00"),
            .footer = summed ? FooterKind::Sum : FooterKind::None,
            .kind = ColumnKind::Number};
}

GridColumn textColumn(const QString& field, int width)
{
    return {.field = field, .title = field, .width = width, .kind = ColumnKind::Text};
}

GridColumn auditColumn(const QString& field, int width)
{
    GridColumn c = textColumn(field, width);
    // Stored values 0 and 1 are shown as 未审核 and 已审核.
    c.valueTexts = {{QStringLiteral("0"), QStringLiteral("未审核")}, {QStringLiteral("1"), QStringLiteral("已审核")}};
    return c;
}

namespace {

// The keys an amount box lets through.
class AmountKeyFilter final : public QObject
{
public:
    // Parented to its box, the filter is deleted with it.
    explicit AmountKeyFilter(QLineEdit* box) : QObject(box), m_box(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_box || event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Paste is refused before anything else, since pasted text would bypass the per-key check
        // below; this also catches Ctrl+V before the modifier test lets chords through.
        if (key->matches(QKeySequence::Paste))
            return true;
        const QString text = key->text();
        if (text.isEmpty() || key->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier))
            return false; // cursor and focus keys, copy, select all
        // Return, Backspace, Tab and Escape carry control characters as text, so they are let
        // through by key code before the one-character test.
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
            return false;
        default:
            break;
        }
        // Text of more than one character from a single key press is refused whole.
        if (text.size() != 1)
            return true;
        const QChar c = text.front();
        if (c >= u'0' && c <= u'9')
            return false;
        if (c == u'.') {
            // One point: a second one only replaces the selected one.
            return m_box->text().contains(u'.') && !m_box->selectedText().contains(u'.');
        }
        // Letters, signs such as '-', spaces and every other character are refused.
        return true;
    }

private:
    QLineEdit* m_box;
};

} // namespace

void RestrictToAmountKeys(QLineEdit* box)
{
    // With no context menu, the menu's paste cannot slip text past the filter either.
    box->installEventFilter(new AmountKeyFilter(box));
    box->setContextMenuPolicy(Qt::NoContextMenu);
}

} // namespace mzt
