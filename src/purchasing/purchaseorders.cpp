/*
 * Builds the purchase order's bill kind once and hands it out. makePurchaseOrder fills a BillKind
 * with the order's windows, tables, header and line columns, defaults, save hooks, audit texts,
 * print query and query settings. purchaseOrderKind keeps that result in a function-local static,
 * so every caller shares one instance. PurchaseOrderForReceipt reads a stored order through the
 * same kind, so a goods receipt taking an order reads the same tables and columns the order window
 * saves.
 */
#include "purchaseorders.h"

#include "billfamilies.h"
#include "prompter.h"
#include "session.h"

namespace mzt {

namespace {

// Being in an unnamed namespace, this is called only from purchaseOrderKind, whose static runs it
// at most once.
BillKind makePurchaseOrder()
{
    BillKind k;
    k.id.key = QStringLiteral("G");
    k.id.noun = QStringLiteral("采购订单");
    k.id.windowClass = QStringLiteral("Tfrm_cggl_modi");
    k.id.caption = QStringLiteral("采购订单管理");
    k.query.windowClass = QStringLiteral("Tfrm_cggl_locate_modi");
    k.query.caption = QStringLiteral("采购订单单据查询");
    k.query.buttonHint = QStringLiteral("进货订单查询");
    k.id.headerTable = QStringLiteral("采购订单主");
    k.id.lineTable = QStringLiteral("采购订单子");
    k.id.prefix = QStringLiteral("G");
    k.id.openRight = QStringLiteral("进货订单开票");

    // 摘要 is the urgency; 发票号, 货位, 备注 and 账户 stay empty.
    k.header.insertColumns = ColumnList("单号,发票号,货位,备注,供应商,公司名,摘要,账户,本次付款,发票号码,附加说明,"
                                        "数量合计,金额合计,审核标志,日期,时间,操作员,交货日期,完成标志");
    // 本次付款 and 数量合计 start at "0"; in the query 本次付款 is titled 去零头.
    k.header.defaults = {{QStringLiteral("本次付款"), QStringLiteral("0")},
                         {QStringLiteral("数量合计"), QStringLiteral("0")}};
    k.header.navigationColumns = {QStringLiteral("单号")};
    // The urgency and the delivery date stay as the window showed them for the next order.
    k.header.newBillKeeps = ColumnList("摘要,交货日期");
    // The four columns this bill leaves unused get empty strings rather than being left out, and
    // 完成标志 is set to 未完成.
    k.header.prepareHeader = [](Session&, HeaderValues& header) {
        for (const char* column : {"发票号", "货位", "备注", "账户"})
            header.insert(QString::fromUtf8(column), QString());
        header.insert(QStringLiteral("完成标志"), QStringLiteral("未完成"));
    };
    k.query.reloadByNumberAfterSave = true;

    // Binds each line role the editor knows to the caption of its column in this bill's line grid.
    k.lines.editor.layout.columns = {
        {LineRole::Code, QStringLiteral("速记码")},     {LineRole::Unit, QStringLiteral("单位")},
        {LineRole::Quantity, QStringLiteral("件数")},   {LineRole::Warehouse, QStringLiteral("存放仓库")},
        {LineRole::Discount, QStringLiteral("折扣")},   {LineRole::Price, QStringLiteral("件进价")},
        {LineRole::Amount, QStringLiteral("实进金额")}, {LineRole::Name, QStringLiteral("品名规格")},
    };
    // Line prices come from the goods' cost price.
    k.lines.editor.priceSource = PriceSource::CostPrice;
    k.lines.editor.pricePicture = QStringLiteral("0.00");
    k.lines.usePricePicture = false;
    k.lines.editor.defaultDiscount = QStringLiteral("1.00");
    k.lines.editor.defaultWarehouseOnly = true;
    k.lines.editor.recalcZeroQuantity = true;
    k.lines.editor.importGoods = false;
    k.lines.editor.unitHintPrefix = QStringLiteral("输入显示:按1为 ");
    k.lines.insertColumns = ColumnList("序号,单号,编码,条码,品名,单位,进价,入库仓库,数量,金额,新进,大单位,件数量,"
                                       "进率,件进价,原进价,完成数量,完成金额");
    // Only these columns are read back when stored lines are loaded, a subset of the 18 insert
    // columns.
    k.lines.loadColumns = ColumnList("编码,大单位,件数量,入库仓库,进率,件进价,金额,品名");
    // Delivery is not tracked per line.
    k.lines.values = [](const SaveLineContext& c) {
        // PurchaseLineValues fills the shared purchase line fields, with the warehouse stored
        // under 入库仓库; both completion columns then get -1 on every line.
        HeaderValues v = PurchaseLineValues(c, QStringLiteral("入库仓库"));
        v.insert(QStringLiteral("完成数量"), -1);
        v.insert(QStringLiteral("完成金额"), -1);
        return v;
    };
    // Both 公司名 and 供应商 must be non-blank after trimming; either one blank warns and refuses the
    // save.
    k.lines.checkBeforeSave = [](Session& s, const HeaderValues& header, BillLineModel& lines) {
        if (header.value(QStringLiteral("公司名")).toString().trimmed().isEmpty() ||
            header.value(QStringLiteral("供应商")).toString().trimmed().isEmpty()) {
            s.prompter.warn(QStringLiteral("请正确输入供应商名称!"));
            return false;
        }
        // Runs only after the supplier check passes, so a refused save leaves the lines exactly as
        // typed.
        lines.Recalculate();
        return true;
    };

    // No stock, no payable, no goods price: the audit closes the order by hand.
    k.texts.auditQuestion = QStringLiteral("此订单还没有完成,您确实要强制审核单据吗？");
    // No confirmation text is shown after an audit.
    k.texts.auditDone.clear();
    k.texts.unauditQuestion = QStringLiteral("此订单已经完成业务,您真的要反审单据吗？");
    k.texts.closeQuestion = QStringLiteral("您现正在录入采购订单,要退出吗？");

    k.print.templateFile = QStringLiteral("zcfrf/cggl_report_modi_new_1.frf");
    k.print.title = QStringLiteral("采购订单信息报表");
    // Joins the order header to its supplier (供应商 = 编码) and to its lines (same 单号) for the one
    // number bound to the placeholder, with lines in 序号 order.
    k.print.sql = QStringLiteral(
        "select DISTINCT 供应商.公司名,电话一,供应商.电话,采购订单主.单号,品名,大单位,件数量,采购订单子.件进价,采购订单子.金额 ,"
        "采购订单主.金额合计,操作员,序号,进率 from 采购订单主,供应商,采购订单子  where 采购订单主.单号=采购订单子.单号 "
        "and 采购订单主.供应商=供应商.编码 and 采购订单主.单号=? order by 序号");

    k.query.headerColumns =
        ColumnList("单号,发票号,备注,货位,供应商,公司名,数量合计,金额合计,审核标志,日期,交货日期,时间,操作员,"
                   "账户,本次付款,预发生款,发票号码,附加说明,摘要,完成标志");
    k.query.lineColumns = ColumnList("序号,单号,编码,条码,品名,单位,进价,入库仓库,数量,金额,新进,大单位,件数量,"
                                     "进率,件进价,原进价,颜色");
    // The query lists the supplier by code and name under their own titles.
    k.query.partnerCodeColumn = QStringLiteral("供应商");
    k.query.partnerNameColumn = QStringLiteral("公司名");
    k.query.partnerCodeTitle = QStringLiteral("供商编码");
    k.query.partnerNameTitle = QStringLiteral("供商名称");
    k.query.sortChoices = ColumnList("单号,备注,供应商,公司名,金额合计,审核标志,日期,时间,操作员");
    k.query.defaultSort = QStringLiteral("日期");
    // In the query 日期 shows as 下单日期 and 本次付款 as 去零头.
    k.query.headerTitles = {{QStringLiteral("日期"), QStringLiteral("下单日期")},
                            {QStringLiteral("本次付款"), QStringLiteral("去零头")}};
    return k;
}

} // namespace

const BillKind& purchaseOrderKind()
{
    // Built on the first call; C++ makes that initialisation happen once even with concurrent
    // callers.
    static const BillKind kind = makePurchaseOrder();
    return kind;
}

OrderForBill PurchaseOrderForReceipt(Database& db, const QString& number)
{
    // Reads through the order kind, so the tables and columns match those the order window saves.
    return ReadOrderForBill(db, purchaseOrderKind(), number);
}

} // namespace mzt
