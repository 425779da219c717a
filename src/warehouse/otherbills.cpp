/*
 * Describes two bill kinds for the bill engine, the other receipt and the other issue, each as a
 * BillKind built once. Both fill the same groups of fields: identity and rights, header and line
 * columns with defaults, the line editor, a stock effect, prompts, printing and the query window.
 * They differ in the direction and value of the stock effect and in the partner columns, supplier
 * against customer. The price source and the warehouse column also differ, and
 * logUnauditBeforeQuestion is true for the receipt and false for the issue.
 */
#include "otherbills.h"

#include "billfamilies.h"

namespace mzt {

namespace {

// Sort titles shared by both kinds' query windows; each kind chooses its own default.
const QStringList sortChoices = ColumnList("单号,金额合计,审核标志,日期,时间,操作员");

BillKind makeOtherReceipt()
{
    BillKind k;
    k.id.key = QStringLiteral("OJ");
    k.id.noun = QStringLiteral("其它入库");
    k.id.windowClass = QStringLiteral("Tfrm_other_input");
    k.id.caption = QStringLiteral("其它入库管理");
    k.query.windowClass = QStringLiteral("Tfrm_other_input_loca");
    k.query.caption = QStringLiteral("其它入库查询");
    k.query.buttonHint = QStringLiteral("其它入库单查询");
    k.id.headerTable = QStringLiteral("其它入库主");
    k.id.lineTable = QStringLiteral("其它入库子");
    k.id.prefix = QStringLiteral("OJ");
    k.id.openRight = QStringLiteral("其它入库开票");

    // The receipt header is supplier-side, with 供应商 and 公司名. It spells 账户 differently from the
    // issue's 帐户.
    k.header.insertColumns =
        ColumnList("单号,发票号,货位,备注,供应商,公司名,摘要,账户,本次付款,发票号码,附加说明,"
                   "数量合计,金额合计,审核标志,日期,时间,操作员");
    // 本次付款 is the hidden 去零头 field; the quantity total is never accumulated here.
    k.header.defaults = {{QStringLiteral("本次付款"), QStringLiteral("0")},
                         {QStringLiteral("数量合计"), QStringLiteral("0")}};
    k.header.navigationColumns =
        ColumnList("单号,发票号,货位,备注,供应商,公司名,摘要,本次付款,账户,发票号码,附加说明,"
                   "数量合计,金额合计,审核标志,日期,时间,操作员");

    // The editor shows the warehouse as 存放仓库, while lines are stored under 入库仓库. The stock rule
    // below uses the editor title, and stock.columns uses the stored one.
    k.lines.editor.layout.columns = {
        {LineRole::Code, QStringLiteral("速记码")},   {LineRole::Unit, QStringLiteral("单位")},
        {LineRole::Quantity, QStringLiteral("件数")}, {LineRole::Warehouse, QStringLiteral("存放仓库")},
        {LineRole::Discount, QStringLiteral("折扣")}, {LineRole::Price, QStringLiteral("进价")},
        {LineRole::Amount, QStringLiteral("金额")},   {LineRole::Name, QStringLiteral("品名规格")},
    };
    k.lines.editor.priceSource = PriceSource::CostPrice;
    k.lines.editor.defaultDiscount = QStringLiteral("1.00");
    k.lines.defaultWarehouseKey = QStringLiteral("其它入库");
    k.lines.insertColumns = ColumnList(
        "序号,单号,编码,条码,品名,单位,进价,入库仓库,数量,金额,新进,大单位,件数量,进率,件进价,原进价");
    k.lines.loadColumns = ColumnList("编码,大单位,件数量,入库仓库,进率,件进价,金额,品名");
    // Lines are saved as purchase lines, with 入库仓库 as the warehouse column.
    k.lines.values = [](const SaveLineContext& c) {
        return PurchaseLineValues(c, QStringLiteral("入库仓库"));
    };

    // Receipts add to stock (+1), valued by each line's amount.
    k.stock.effect = StockRule{+1, StockValue::LineAmount, QStringLiteral("存放仓库")};
    k.stock.columns.warehouse = QStringLiteral("入库仓库");
    k.texts.auditQuestion = QStringLiteral("单据审核后将不能修改数据,您确实要审核单据吗？");
    k.texts.auditDone = QStringLiteral("审核成功!");
    // The two kinds differ here: the receipt sets this true and the issue sets it false.
    k.texts.logUnauditBeforeQuestion = true;
    k.stock.warnMissingWarehouse = false; // "仓库不存在,系统不警告" is hidden and ticked
    k.texts.closeQuestion = QStringLiteral("您现正在录入其它入库单,要退出吗？");

    k.print.templateFile = QStringLiteral("zcfrf/printreport_other_input_modi_new_1.frf");
    k.print.title = QStringLiteral("其它入库信息报表");
    k.print.sql = QStringLiteral(
        "select DISTINCT "
        "其它入库主.单号,品名,大单位,件数量,其它入库子.件进价,其它入库子.金额,其它入库主.金额合计,"
        "操作员,序号,进率 from 其它入库主,其它入库子 where 其它入库主.单号=其它入库子.单号 and "
        "其它入库主.单号=? "
        "order by 序号");

    k.query.headerColumns =
        ColumnList("单号,发票号,备注,货位,供应商,公司名,数量合计,金额合计,审核标志,日期,时间,"
                   "操作员,账户,本次付款,预发生款,发票号码,附加说明,摘要");
    k.query.lineColumns = ColumnList(
        "序号,单号,编码,条码,品名,单位,进价,入库仓库,数量,金额,新进,大单位,件数量,进率,件进价,原进价");
    // The supplier filters are part of the statement but not shown, so they stay empty.
    k.query.partnerCodeColumn = QStringLiteral("供应商");
    k.query.partnerNameColumn = QStringLiteral("公司名");
    k.query.remarkTitle = QStringLiteral("备 注");
    k.query.sortChoices = sortChoices;
    k.query.defaultSort = QStringLiteral("日期");
    return k;
}

BillKind makeOtherIssue()
{
    BillKind k;
    k.id.key = QStringLiteral("QT");
    k.id.noun = QStringLiteral("其它出库");
    k.id.windowClass = QStringLiteral("Tfrm_other_out_sell");
    k.id.caption = QStringLiteral("其它出库管理");
    k.query.windowClass = QStringLiteral("Tfrm_khth_loc");
    k.query.caption = QStringLiteral("其它出库单据查询");
    k.query.buttonHint = QStringLiteral("其它出库单查询");
    k.id.headerTable = QStringLiteral("其它出库主");
    k.id.lineTable = QStringLiteral("其它出库子");
    k.id.prefix = QStringLiteral("QT");
    k.id.openRight = QStringLiteral("其它出库开票");

    k.header.insertColumns =
        ColumnList("单号,发票号,货位,客户编码,客户名称,数量合计,金额合计,审核标志,日期,时间,"
                   "操作员,业务员,帐户,本次收款,摘要,备注,预发生款,发票号码");
    k.header.defaults = {{QStringLiteral("数量合计"), QStringLiteral("0")},
                         {QStringLiteral("本次收款"), QStringLiteral("0")},
                         {QStringLiteral("预发生款"), QStringLiteral("0")}};
    k.header.navigationColumns =
        ColumnList("单号,客户名称,客户编码,操作员,业务员,审核标志,日期,时间,帐户,本次收款,"
                   "发票号码,摘要,发票号,货位,备注");

    k.lines.editor.layout.columns = {
        {LineRole::Code, QStringLiteral("速记码")},        {LineRole::Unit, QStringLiteral("单位")},
        {LineRole::Quantity, QStringLiteral("数量")},      {LineRole::Warehouse, QStringLiteral("出货仓库")},
        {LineRole::Discount, QStringLiteral("折扣")},      {LineRole::Price, QStringLiteral("售价")},
        {LineRole::Amount, QStringLiteral("实出金额")},    {LineRole::Name, QStringLiteral("品名规格")},
        {LineRole::Remark, QStringLiteral("备注/条形码")},
    };
    k.lines.editor.priceSource = PriceSource::RetailOrWholesale; // "使用售价"
    // The default discount is "1" here, where the receipt uses "1.00".
    k.lines.editor.defaultDiscount = QStringLiteral("1");
    k.lines.defaultWarehouseKey = QStringLiteral("其它出库");
    k.lines.insertColumns =
        ColumnList("序号,单号,编码,品名,单位,售价,数量,金额,大单位,件数量,进率,件售价,原售价,"
                   "出货仓库,备注,成本价,客户编码");
    k.lines.loadColumns = ColumnList("编码,大单位,件数量,出货仓库,进率,件售价,金额,品名,备注");
    // Issue lines are saved as customer lines with the Remark column, as on the lending bill.
    k.lines.values = [](const SaveLineContext& c) { return CustomerLineValues(c, LineRole::Remark); };

    // Issues take from stock (-1), valued by StockValue::CostPrice rather than by the line amount
    // as the receipt is.
    k.stock.effect = StockRule{-1, StockValue::CostPrice, QStringLiteral("出货仓库")};
    k.stock.columns.warehouse = QStringLiteral("出货仓库");
    k.texts.auditQuestion = QStringLiteral("单据审核后不能修改,您确实要审核单据吗？");
    k.texts.auditDone = QStringLiteral("审核成功!");
    k.texts.logUnauditBeforeQuestion = false;
    k.stock.warnMissingWarehouse = false; // "仓库不存在,系统不警告" is hidden and ticked
    k.texts.closeQuestion = QStringLiteral("您现正在录入其它出库单,要退出吗？");

    k.print.templateFile = QStringLiteral("zcfrf/printreport_other_sell_modi_new_1.frf");
    k.print.title = QStringLiteral("其它出库信息报表");
    k.print.sql = QStringLiteral(
        "select DISTINCT 其它出库主.单号,品名,大单位,件数量,件售价,金额,帐户,其它出库主.金额合计,操作员,"
        "其它出库子.备注,序号,进率 from 其它出库主,其它出库子 where 其它出库主.单号=其它出库子.单号 "
        "and 其它出库主.单号=? order by 序号");
    // The same statement as sql, except that 备注 is taken from the header table instead of the line
    // table.
    k.print.querySql = QStringLiteral(
        "select DISTINCT 其它出库主.单号,品名,大单位,件数量,件售价,金额,帐户,其它出库主.金额合计,操作员,"
        "其它出库主.备注,序号,进率 from 其它出库主,其它出库子 where 其它出库主.单号=其它出库子.单号 "
        "and 其它出库主.单号=? order by 序号");

    // The query window reads header columns, such as 结算标志 and 附加说明, that the insert list does not
    // write.
    k.query.headerColumns = ColumnList(
        "单号,发票号,货位,客户编码,客户名称,数量合计,金额合计,审核标志,日期,时间,操作员,业务员,帐户,"
        "本次收款,摘要,备注,结算标志,预发生款,发票号码,附加说明");
    k.query.lineColumns =
        ColumnList("序号,单号,编码,品名,单位,售价,数量,金额,大单位,件数量,进率,件售价,原售价,"
                   "出货仓库,备注,成本价,客户编码,颜色");
    k.query.partnerCodeColumn = QStringLiteral("客户编码");
    k.query.partnerNameColumn = QStringLiteral("客户名称");
    k.query.partnerCodeTitle = QStringLiteral("客户编码");
    k.query.partnerNameTitle = QStringLiteral("客户名称");
    k.query.remarkTitle = QStringLiteral("备注");
    k.query.sortChoices = sortChoices;
    k.query.defaultSort = QStringLiteral("客户名称");
    return k;
}

} // namespace

// Each kind is built on its first use, and the same object is returned afterwards.
const BillKind& otherReceiptKind()
{
    static const BillKind kind = makeOtherReceipt();
    return kind;
}

const BillKind& otherIssueKind()
{
    static const BillKind kind = makeOtherIssue();
    return kind;
}

} // namespace mzt
