/*
 * Builds the BillKind for the customer order once and hands it out from a function-local static,
 * so every caller shares one unchanging configuration. The kind names the header and line tables
 * and the columns each save writes and each load reads. It also names the line editor layout and
 * pricing, the checks before saving and printing, the step after the audit, and the columns and
 * titles of the query screen. CustomerOrderForSale reads a stored order through the same kind.
 */
#include "orderbills.h"

#include "billfamilies.h"
#include "numbers.h"
#include "prompter.h"
#include "session.h"

namespace mzt {

namespace {

// A column absent from the header gives an empty string, because an invalid QVariant converts to
// empty text.
QString text(const HeaderValues& header, const char* column)
{
    return header.value(QString::fromUtf8(column)).toString().trimmed();
}

BillKind makeCustomerOrder()
{
    BillKind k;
    k.id.key = QStringLiteral("DD");
    k.id.noun = QStringLiteral("销售订单");
    k.id.windowClass = QStringLiteral("Tfrm_xsdjgl_modi");
    k.id.caption = QStringLiteral("客户订单管理");
    k.query.windowClass = QStringLiteral("Tfrm_xsdjgl_sublocate_modi");
    k.query.caption = QStringLiteral("客户订单查询");
    k.query.buttonHint = QStringLiteral("客户订单查询");
    k.id.headerTable = QStringLiteral("客户订单主");
    k.id.lineTable = QStringLiteral("客户订单子");
    k.id.prefix = QStringLiteral("DD");
    k.id.openRight = QStringLiteral("出货订单开票");

    // 摘要 is the "订单性质", 交货日期 the "交货时间"; 发票号 stays empty (the order names no order).
    k.header.insertColumns = ColumnList("单号,发票号,货位,客户编码,客户名称,数量合计,金额合计,审核标志,日期,时间,"
                                        "交货日期,操作员,业务员,帐户,本次收款,摘要,备注,预发生款,发票号码,"
                                        "结算标志,完成标志");
    k.header.defaults = {{QStringLiteral("数量合计"), QStringLiteral("0")},
                         {QStringLiteral("本次收款"), QStringLiteral("0")},
                         {QStringLiteral("预发生款"), QStringLiteral("0")}};
    k.header.navigationColumns = {QStringLiteral("单号")};
    // A new order keeps what the window showed of these.
    k.header.newBillKeeps = ColumnList("交货日期,帐户,发票号码,摘要,备注");
    // Sets the stored-only columns. 发票号 is always blank and 完成标志 always starts as 未完成. 结算标志 is 已付清
    // only when 本次收款 equals 金额合计 as decimals; for example, 50 received on 120 gives 未付清.
    k.header.prepareHeader = [](Session& s, HeaderValues& header) {
        header.insert(QStringLiteral("发票号"), QString());
        header.insert(QStringLiteral("完成标志"), QStringLiteral("未完成"));
        header.insert(QStringLiteral("结算标志"),
                      Decimal::fromVariant(header.value(QStringLiteral("本次收款"))) ==
                              Decimal::fromVariant(header.value(QStringLiteral("金额合计")))
                          ? QStringLiteral("已付清")
                          : QStringLiteral("未付清"));
        // An empty 货位 takes the first 货位名称 in that column's sort order. With no rows in 货位,
        // value_or keeps it an empty string.
        if (text(header, "货位").isEmpty())
            header.insert(QStringLiteral("货位"),
                          s.db.scalar(QStringLiteral("select 货位名称 from 货位 order by 货位名称 limit 1"))
                              .value_or(QVariant(QString()))
                              .toString());
    };

    k.lines.editor.layout.columns = {
        {LineRole::Code, QStringLiteral("速记码")},     {LineRole::Unit, QStringLiteral("单位")},
        {LineRole::Quantity, QStringLiteral("数量")},   {LineRole::Warehouse, QStringLiteral("出货仓库")},
        {LineRole::Discount, QStringLiteral("折扣")},   {LineRole::Price, QStringLiteral("售价")},
        {LineRole::Amount, QStringLiteral("实收金额")}, {LineRole::Name, QStringLiteral("品名规格")},
        {LineRole::Remark, QStringLiteral("备注/条形码")},
    };
    // Prices come from the sales price rule for orders and start at a discount of 1.00. Lines
    // offer only the default warehouse.
    k.lines.editor.priceSource = PriceSource::SalesPriceRuleOrder;
    k.lines.editor.pricePicture = QStringLiteral("0.00");
    k.lines.usePricePicture = false;
    k.lines.editor.defaultDiscount = QStringLiteral("1.00");
    k.lines.editor.defaultWarehouseOnly = true;
    k.lines.modifyAppendLimit = 12;
    k.lines.insertColumns = ColumnList("序号,单号,编码,品名,单位,售价,数量,金额,大单位,件数量,进率,件售价,原售价,"
                                       "出货仓库,备注,成本价,客户编码");
    k.lines.loadColumns = ColumnList("编码,大单位,件数量,出货仓库,进率,件售价,金额,品名,备注");
    // Line columns are filled by the shared customer-line routine, with the remark cell as the
    // source of 备注.
    k.lines.values = [](const SaveLineContext& c) { return CustomerLineValues(c, LineRole::Remark); };
    // Either the customer name or the customer code is enough to save. Recalculate runs before the
    // save so the stored totals match the lines.
    k.lines.checkBeforeSave = [](Session& s, const HeaderValues& header, BillLineModel& lines) {
        if (text(header, "客户名称").isEmpty() && text(header, "客户编码").isEmpty()) {
            s.prompter.warn(QStringLiteral("请正确输入客户名称!"));
            return false;
        }
        lines.Recalculate();
        return true;
    };

    // No stock, no money, no price history: the audit closes the order by hand, not complete.
    k.order.afterAudit = [](AuditContext& c) {
        // The audit context carries the order number. The flag is written back to 未完成, so an
        // audited order still counts as open for a sales outbound to complete.
        c.session.db.exec(QStringLiteral("update 客户订单主 set 完成标志=? where 单号=?"),
                          {QStringLiteral("未完成"), c.number});
    };
    k.texts.auditQuestion = QStringLiteral("此订单还没有完成,你要强制审核吗？？");
    k.texts.auditDone = QStringLiteral("审核成功！");
    k.texts.unauditQuestion = QStringLiteral("此单据已完成,你真的要反审单据吗？");
    k.texts.closeQuestion = QStringLiteral("您现正在录入客户订单,要退出吗？");

    k.print.templateFile = QStringLiteral("zcfrf/khspddgl_report_modi_new_1.frf");
    k.print.title = QStringLiteral("客户订单信息报表");
    // The inner join on 客户 by 客户编码 means an order whose code has no customer row prints no lines.
    // The print refusal below asks for both code and name for that reason.
    k.print.sql = QStringLiteral(
        "select DISTINCT 公司名,电话一,客户.负责人 as 客户电话,客户订单主.单号,品名,大单位,件数量,客户订单子.件售价,客户订单子.金额 ,"
        "客户订单主.帐户 ,客户订单主.金额合计,操作员,客户订单子.备注,进率,序号 from 客户订单主,客户,客户订单子  "
        "where 客户订单主.单号=客户订单子.单号 and 客户订单主.客户编码=客户.编码 and 客户订单主.单号=? "
        "order by 序号");
    k.print.refusal = [](const HeaderValues& header) {
        return text(header, "客户编码").isEmpty() || text(header, "客户名称").isEmpty()
                   ? QStringLiteral("对不起你客户资料没有正确输入，不能打印!")
                   : QString();
    };

    // The query screen shows more columns than the save writes, for example 附加说明 in the header and
    // 颜色 in the lines.
    k.query.headerColumns =
        ColumnList("单号,发票号,货位,客户编码,客户名称,数量合计,金额合计,审核标志,日期,时间,操作员,业务员,"
                   "帐户,本次收款,摘要,备注,结算标志,预发生款,发票号码,附加说明,交货日期,完成标志");
    k.query.lineColumns =
        ColumnList("序号,单号,编码,品名,单位,售价,数量,金额,大单位,件数量,进率,件售价,原售价,出货仓库,备注,"
                   "成本价,客户编码,颜色");
    k.query.partnerCodeColumn = QStringLiteral("客户编码");
    k.query.partnerNameColumn = QStringLiteral("客户名称");
    k.query.partnerCodeTitle = QStringLiteral("客户编码");
    k.query.partnerNameTitle = QStringLiteral("客户名称");
    k.query.sortChoices = ColumnList("单号,客户编码,客户名称,金额合计,审核标志,日期,时间,操作员,业务员");
    k.query.defaultSort = QStringLiteral("客户名称");
    // Only the captions change: 摘要 is shown as 订单性质 and 交货日期 as 交货时间.
    k.query.headerTitles = {{QStringLiteral("摘要"), QStringLiteral("订单性质")},
                            {QStringLiteral("交货日期"), QStringLiteral("交货时间")}};
    return k;
}

} // namespace

const BillKind& customerOrderKind()
{
    // The static is built on first use, and C++ makes that construction happen once even with
    // concurrent callers.
    static const BillKind kind = makeCustomerOrder();
    return kind;
}

OrderForBill CustomerOrderForSale(Database& db, const QString& number)
{
    // The order is read through the same kind that saves it, so tables and columns agree with what
    // was stored.
    return ReadOrderForBill(db, customerOrderKind(), number);
}

} // namespace mzt
