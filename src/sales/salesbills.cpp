/*
 * Defines the two customer bill kinds, the sales outbound (销售) and the customer return (客户退货), as
 * BillKind settings, and hands each out as one shared instance built on first use. customerBill
 * fills in what both share: header and query columns, defaults, audit texts and the print refusal.
 * makeSalesOutbound and makeSalesReturn copy that base and add their tables, grid layout, stock
 * and receivable direction, and save checks. The sales kind also has an afterSave hook that
 * records each customer's last price per smallest unit in 客户售价. Its audit hooks mark the linked
 * customer order as completed or not completed. CustomerArrears adds up a customer's outstanding
 * 欠款 by customer name.
 */
#include "salesbills.h"

#include "billfamilies.h"

#include "numbers.h"
#include "prompter.h"
#include "session.h"

namespace mzt {

namespace {

// Trimmed, so a value made only of spaces counts as empty in the customer and print checks below.
QString text(const HeaderValues& header, const char* column)
{
    return header.value(QString::fromUtf8(column)).toString().trimmed();
}

Decimal number(const HeaderValues& header, const char* column)
{
    return Decimal::fromVariant(header.value(QString::fromUtf8(column)));
}

// The header columns written when a bill is inserted, for both kinds; the sales kind appends 结算标志.
// The query reads more columns than this (结算标志, 附加说明).
const QStringList customerHeaderColumns = ColumnList("单号,发票号,货位,客户编码,客户名称,数量合计,金额合计,"
                                                     "审核标志,日期,时间,操作员,业务员,帐户,本次收款,摘要,"
                                                     "备注,预发生款,发票号码");
// The line columns both kinds insert; the sales kind appends 有效期 to its own copy.
const QStringList salesLineColumns = ColumnList(
    "序号,单号,编码,品名,单位,售价,数量,金额,大单位,件数量,进率,件售价,原售价,出货仓库,备注,成本价,客户编码");
const QStringList sortChoices =
    ColumnList("单号,客户编码,客户名称,金额合计,审核标志,日期,时间,操作员,业务员");

// Saving needs only one of name or code. Printing needs both (see print.refusal).
bool customerGiven(Session& s, const HeaderValues& header)
{
    if (text(header, "客户名称").isEmpty() && text(header, "客户编码").isEmpty()) {
        s.prompter.warn(QStringLiteral("请正确输入客户名称!"));
        return false;
    }
    return true;
}

// Only a total above zero reports a generated receivable. With 金额合计 0, or a negative total, the
// "金额为零" text is shown instead.
QString doneText(const HeaderValues& header)
{
    return number(header, "金额合计") > Decimal() ? QStringLiteral("应收款已生成!审核成功.")
                                                  : QStringLiteral("金额为零,无应收款生成!审核成功.");
}

// What both kinds share: the customer header, the sales lines, the receivable and its checks.
BillKind customerBill()
{
    BillKind k;
    k.header.insertColumns = customerHeaderColumns;
    // New bills start with zero quantity, zero received and zero advance payment, as text values.
    k.header.defaults = {{QStringLiteral("数量合计"), QStringLiteral("0")},
                         {QStringLiteral("本次收款"), QStringLiteral("0")},
                         {QStringLiteral("预发生款"), QStringLiteral("0")}};
    // The pager keeps only the numbers of the unaudited bills: a bill is read whole when shown.
    k.header.navigationColumns = {QStringLiteral("单号")};
    k.lines.editor.priceSource = PriceSource::SalesPriceRule;
    k.stock.columns.warehouse = QStringLiteral("出货仓库");
    k.texts.auditDone = QStringLiteral("应收款已生成!审核成功.");
    k.texts.auditDoneText = doneText;
    k.texts.unauditQuestion = QStringLiteral("真的要反审单据吗？(如果存在相应的应收款也会被同时删除)");
    k.texts.logUnauditBeforeQuestion = false;
    k.stock.warnMissingWarehouse = false;

    // The query reads header columns (结算标志, 附加说明) and a line column (颜色) that customerBill does
    // not insert.
    k.query.headerColumns =
        ColumnList("单号,发票号,货位,客户编码,客户名称,数量合计,金额合计,审核标志,日期,时间,操作员,业务员,"
                   "帐户,本次收款,摘要,备注,结算标志,预发生款,发票号码,附加说明");
    k.query.lineColumns =
        ColumnList("序号,单号,编码,品名,单位,售价,数量,金额,大单位,件数量,进率,件售价,原售价,出货仓库,备注,"
                   "成本价,客户编码,颜色");
    k.query.partnerCodeColumn = QStringLiteral("客户编码");
    k.query.partnerNameColumn = QStringLiteral("客户名称");
    k.query.partnerCodeTitle = QStringLiteral("客户编码");
    k.query.partnerNameTitle = QStringLiteral("客户名称");
    k.query.sortChoices = sortChoices;
    k.query.defaultSort = QStringLiteral("客户名称");
    k.print.hasStatement = true;
    k.print.statementColumns = ColumnList("单号,发票号,客户名称,数量合计,金额合计");
    // A bill prints only with its customer's code and name (the print joins 客户 by code).
    k.print.refusal = [](const HeaderValues& header) {
        // A missing code also leaves the print query with no rows, because it joins 客户 by 客户编码.
        return text(header, "客户编码").isEmpty() || text(header, "客户名称").isEmpty()
                   ? QStringLiteral("对不起你客户资料没有正确输入，不能打印!")
                   : QString();
    };
    return k;
}

BillKind makeSalesOutbound()
{
    // A copy of the shared base; the settings below add to it or override it for sales only.
    BillKind k = customerBill();
    k.id.key = QStringLiteral("X");
    k.id.noun = QStringLiteral("销售");
    k.id.windowClass = QStringLiteral("Tfrm_sell");
    k.id.caption = QStringLiteral("商品销售出库");
    k.query.windowClass = QStringLiteral("Tfrm_locate_sell");
    k.query.caption = QStringLiteral("销售单据查询");
    k.query.buttonHint = QStringLiteral("销售单查询");
    k.id.headerTable = QStringLiteral("销售主");
    k.id.lineTable = QStringLiteral("销售子");
    k.id.prefix = QStringLiteral("X");
    // The counter's sales live in 销售主 too; they stay the counter's.
    k.id.foreignPrefix = QStringLiteral("POS");
    k.id.foreignText = QStringLiteral("此单据是前台POS销售单,只能在前台收银中处理!");
    k.id.openRight = QStringLiteral("出货单开票");
    k.id.auditRightTitle = QStringLiteral("提示");

    // Only sales bills store 结算标志; prepareHeader fills it in on every save.
    k.header.insertColumns << QStringLiteral("结算标志");
    k.lines.editor.layout.columns = {
        {LineRole::Code, QStringLiteral("速记码")},
        {LineRole::Unit, QStringLiteral("单位")},
        {LineRole::Quantity, QStringLiteral("数量")},
        {LineRole::Warehouse, QStringLiteral("出货仓库")},
        {LineRole::Discount, QStringLiteral("折扣")},
        {LineRole::Price, QStringLiteral("售价")},
        {LineRole::Amount, QStringLiteral("实收金额")},
        {LineRole::Name, QStringLiteral("品名规格")},
        {LineRole::ProductionDate, QStringLiteral("生产日期")},
        {LineRole::Remark, QStringLiteral("备注")},
    };
    k.lines.editor.defaultDiscount = QStringLiteral("1");
    k.lines.defaultDiscountKey = QStringLiteral("销售出货默认折扣");
    k.lines.defaultWarehouseKey = QStringLiteral("销售出货");
    // "允许零库存销售" starts ticked: no check until the window switches it on
    // (BillLineModel::setStockCheck); at save every line is then checked.
    k.lines.editor.stockCheck = false;
    k.lines.editor.fillProductionDate = true;
    k.lines.insertColumns = salesLineColumns;
    // Per the comment above, this column holds the line's remark rather than an expiry date.
    k.lines.insertColumns << QStringLiteral("有效期");
    k.lines.loadColumns = ColumnList("编码,大单位,件数量,出货仓库,进率,件售价,金额,品名,备注,有效期");
    // Other reports read the production date from 备注 and the remark from 有效期.
    k.lines.values = [](const SaveLineContext& c) {
        // The return kind passes Remark here; the sales kind passes ProductionDate and stores the
        // remark in 有效期 itself.
        HeaderValues v = CustomerLineValues(c, LineRole::ProductionDate);
        v.insert(QStringLiteral("有效期"), c.cell(LineRole::Remark));
        return v;
    };
    // The customer is checked first, so a bill with no customer is refused before lines are
    // recalculated. The stock check runs only while the window has switched it on.
    k.lines.checkBeforeSave = [](Session& s, const HeaderValues& header, BillLineModel& lines) {
        if (!customerGiven(s, header))
            return false;
        // Recalculating before the stock check lets the check see the current quantities.
        lines.Recalculate();
        return !lines.config().stockCheck || lines.CheckAllStock();
    };
    k.header.prepareHeader = [](Session&, HeaderValues& header) {
        // The comparison is exact. With 金额合计 100, a payment of 100 gives 已付清, while 60 or 120 both
        // give 未付清.
        header.insert(QStringLiteral("结算标志"), number(header, "本次收款") == number(header, "金额合计")
                                                      ? QStringLiteral("已付清")
                                                      : QStringLiteral("未付清"));
    };
    // The customer's last price per smallest unit, for each line sold at a price: one row per
    // customer and goods item (a unique key), written by one upsert so that two workstations
    // saving at once leave one row with the later price.
    k.lines.afterSave = [](Session& s, const HeaderValues& header, BillLineModel&) {
        const QString customerCode = text(header, "客户编码");
        // Without a customer name only a price already on file is moved.
        const bool mayAdd = !text(header, "客户名称").isEmpty();
        // The lines as stored: 数量 in smallest units beside 件数量 in the line's unit give the
        // unit's factor without reading the goods again. Rows are written in goods code order,
        // so that two workstations saving the same goods never wait on each other in a circle.
        const Rows stored = s.db.query(
            QStringLiteral("select 编码,件售价,件数量,数量,大单位 from 销售子 where 单号=? order by 编码,序号"),
            {header.value(QStringLiteral("单号"))});
        // The statement is prepared once, on the first line that qualifies. A bill with no priced
        // line prepares and writes nothing.
        std::optional<Statement> write;
        for (const Row& line : stored) {
            const QString code = line.value(0).toString().trimmed();
            const Decimal price = Decimal::fromVariant(line.value(1));
            // Lines with no positive price, or with an empty or "0" goods code, leave 客户售价
            // untouched.
            if (price <= Decimal() || code.isEmpty() || code == QStringLiteral("0"))
                continue;
            const Decimal quantity = Decimal::fromVariant(line.value(2));
            // 数量 divided by 件数量 gives the unit's factor; for example, 24 smallest units over 2
            // cases gives 12. A zero 件数量 gives a zero factor, and the goods record is then read
            // instead.
            Decimal factor = quantity.isZero() ? Decimal() : Decimal::fromVariant(line.value(3)) / quantity;
            if (factor.isZero()) {
                const std::optional<GoodsUnits> goods = GoodsUnits::read(s.db, code);
                // Goods not found in the goods table give no factor, so the line is skipped rather
                // than stored with a wrong price.
                if (!goods)
                    continue;
                factor = goods->factor(line.value(4).toString());
            }
            const Decimal perUnit = PricePerSmallestUnit(price, factor);
            if (!write)
                write.emplace(s.db, mayAdd
                                        ? QStringLiteral("insert into 客户售价(商品编码,客户编码,最近售价) "
                                                         "values(?,?,?) on conflict (客户编码,商品编码) "
                                                         "do update set 最近售价=excluded.最近售价")
                                        : QStringLiteral("update 客户售价 set 最近售价=? where 商品编码=? "
                                                         "and 客户编码=?"));
            // The two statements take their parameters in different orders: insert takes goods,
            // customer, price; update takes price, goods, customer.
            if (mayAdd)
                write->exec({code, customerCode, perUnit.toVariant()});
            else
                write->exec({perUnit.toVariant(), code, customerCode});
        }
    };

    // A sale is signed -1 against 出货仓库, valued at cost price; the return kind uses +1 on the same
    // column.
    k.stock.effect = StockRule{-1, StockValue::CostPrice, QStringLiteral("出货仓库")};
    // The receivable is signed +1 for a sale; the return kind signs it -1.
    k.money.debt = BillDebtRule{DebtSide::Receivable, +1, true};
    k.texts.auditQuestion = QStringLiteral("单据审核后将不能修改数据,您确实要审核单据吗？？");
    // The customer order named in 订单号 (kept in 发票号) is completed by the sale.
    k.order.afterAudit = [](AuditContext& c) {
        // A bill with no order number in 发票号 touches no order. Otherwise the order is marked
        // audited and completed, its date is set to the bill's date, and its 版本 is raised.
        const QString order = text(c.header, "发票号");
        if (!order.isEmpty())
            c.session.db.exec(QStringLiteral("update 客户订单主 set 审核标志=1, 完成标志='已完成', 日期=?, "
                                             "版本=版本+1 where 单号=?"),
                              {text(c.header, "日期"), order});
    };
    // The reverse of afterAudit, run before the unaudit. The order's date is left as the sale set
    // it.
    k.order.beforeUnaudit = [](AuditContext& c) {
        const QString order = text(c.header, "发票号");
        if (!order.isEmpty())
            c.session.db.exec(
                QStringLiteral("update 客户订单主 set 审核标志=0, 完成标志='未完成', 版本=版本+1 where 单号=?"),
                {order});
    };
    k.texts.closeQuestion = QStringLiteral("您现正在开销售单,要退出吗？");
    k.print.statementTemplate = QStringLiteral("zcfrf/printreport_main.frf");
    k.print.statementTitle = QStringLiteral("销售对账单");

    k.print.templateFile = QStringLiteral("zcfrf/printreport3_new.frf");
    k.print.title = QStringLiteral("商品销售信息报表");
    k.print.designCaption = QStringLiteral("设计销售报表");
    k.print.designTitle = true;
    k.query.opensEmpty = true;
    k.texts.keysHelp = QStringLiteral(
        "新增单据：点击［新增］按钮开始输入销售单.\r删除行：清空表格中的［速记码］内容,点［保存］按钮后即可完成删除.\r"
        "增加行：键盘一直按回车(Enter)换行.\r查找单据：点［查找］按钮可以打开查询窗口.\r");
    // Inner joins with 客户 and 商品: a line whose goods code is not in 商品, or a bill whose customer
    // code is not in 客户, prints no rows.
    k.print.sql = QStringLiteral(
        "select DISTINCT 客户.公司名,电话一,客户.负责人 as 客户电话,销售主.单号,销售子.品名,大单位,件数量,销售子.件售价,销售子.金额,"
        "销售主.帐户,销售主.金额合计,操作员,销售子.备注,序号,进率,商品.保质期 as 保质期1,销售主.备注 as "
        "主备注,"
        "销售子.出货仓库,有效期,商品.公司名 as 生产单位,销售主.业务员 as 业务员 "
        "from 销售主,客户,销售子,商品 where 销售主.单号=销售子.单号 and 销售主.客户编码=客户.编码 and "
        "销售主.单号=? and 销售子.编码=商品.编码 order by 序号");
    return k;
}

BillKind makeSalesReturn()
{
    // Shares the base with sales but adds neither 结算标志, 有效期, the price-recording hook nor the
    // customer-order hooks.
    BillKind k = customerBill();
    k.id.key = QStringLiteral("XT");
    k.id.noun = QStringLiteral("客户退货");
    k.id.windowClass = QStringLiteral("Tfrm_xsthgl_modi");
    k.id.caption = QStringLiteral("客户退货管理");
    k.query.windowClass = QStringLiteral("Tfrm_xsthgl_modi_loc");
    k.query.caption = QStringLiteral("退货单据查询");
    k.query.buttonHint = QStringLiteral("销售单查询");
    k.id.headerTable = QStringLiteral("销售退货主");
    k.id.lineTable = QStringLiteral("销售退货子");
    k.id.prefix = QStringLiteral("XT");
    k.id.openRight = QStringLiteral("销售退货开票");

    k.lines.editor.layout.columns = {
        {LineRole::Code, QStringLiteral("速记码")},        {LineRole::Unit, QStringLiteral("单位")},
        {LineRole::Quantity, QStringLiteral("数量")},      {LineRole::Warehouse, QStringLiteral("存放仓库")},
        {LineRole::Discount, QStringLiteral("折扣")},      {LineRole::Price, QStringLiteral("售价")},
        {LineRole::Amount, QStringLiteral("实退金额")},    {LineRole::Name, QStringLiteral("品名规格")},
        {LineRole::Remark, QStringLiteral("备注/条形码")},
    };
    k.lines.editor.defaultDiscount = QStringLiteral("1.00");
    k.lines.defaultWarehouseKey = QStringLiteral("销售退货");
    k.lines.editor.unitHintPrefix = QStringLiteral("输入显示:按1为 ");
    k.lines.insertColumns = salesLineColumns;
    // Unlike sales, 有效期 is neither inserted nor loaded for returns.
    k.lines.loadColumns = ColumnList("编码,大单位,件数量,出货仓库,进率,件售价,金额,品名,备注");
    // The grid's "存放仓库" is stored as 出货仓库.
    k.lines.values = [](const SaveLineContext& c) { return CustomerLineValues(c, LineRole::Remark); };
    // Returns run no stock check: they add stock rather than take it.
    k.lines.checkBeforeSave = [](Session& s, const HeaderValues& header, BillLineModel& lines) {
        if (!customerGiven(s, header))
            return false;
        lines.Recalculate();
        return true;
    };

    k.stock.effect = StockRule{+1, StockValue::CostPrice, QStringLiteral("出货仓库")};
    k.texts.auditQuestion = QStringLiteral("单据审核后将不能修改数据,您确实要审核单据吗？");
    k.money.debt = BillDebtRule{DebtSide::Receivable, -1, true};
    k.texts.closeQuestion = QStringLiteral("您现正在录入客户退货单,要退出吗？");
    k.print.statementTemplate = QStringLiteral("zcfrf/printreport_th_main.frf");
    k.print.statementTitle = QStringLiteral("客户退货对账单");

    k.print.templateFile = QStringLiteral("zcfrf/khthgl_report_modi_new_1.frf");
    k.print.title = QStringLiteral("客户退货信息报表");
    k.print.designCaption = QStringLiteral("设计销售报表");
    k.print.sql = QStringLiteral(
        "select DISTINCT "
        "公司名,电话一,客户.负责人 as 客户电话,销售退货主.单号,品名,大单位,件数量,件售价,金额,帐户,销售退货主.金额合计,"
        "操作员,销售退货主.备注,序号,进率 from 销售退货主,客户,销售退货子 where "
        "销售退货主.单号=销售退货子.单号 "
        "and 销售退货主.客户编码=客户.编码 and 销售退货主.单号=? order by 序号");
    // A second print statement that differs from sql by dropping 进率 and reading 金额合计 unqualified.
    k.print.querySql = QStringLiteral(
        "select DISTINCT 公司名,电话一,客户.负责人 as 客户电话,销售退货主.单号,品名,大单位,件数量,件售价,金额,帐户,金额合计,操作员,"
        "销售退货主.备注,序号 from 销售退货主,客户,销售退货子 where 销售退货主.单号=销售退货子.单号 and "
        "销售退货主.客户编码=客户.编码 and 销售退货主.单号=? order by 序号");
    return k;
}

} // namespace

// Keyed by customer name, not code, so two customers sharing a name are summed together.
Decimal CustomerArrears(Database& db, const QString& customerName)
{
    return Decimal::fromVariant(
        db.scalar(QStringLiteral("select sum(欠款) from 销售应收款表 where 客户名称=?"), {customerName})
            .value_or(QVariant()));
}

// Built on the first call and reused afterwards; callers keep the reference, which never changes.
const BillKind& salesOutboundKind()
{
    static const BillKind kind = makeSalesOutbound();
    return kind;
}

// Same as salesOutboundKind: one shared, unchanging instance per program.
const BillKind& salesReturnKind()
{
    static const BillKind kind = makeSalesReturn();
    return kind;
}

} // namespace mzt
