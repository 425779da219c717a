/*
 * Defines two purchase bill kinds, the goods receipt (进货) and the purchase return (采购退货), as
 * BillKind values. purchaseBase fills in what both share: header columns and defaults, the
 * supplier check before save, cost-price lines, the unaudit and audit texts, and the query and
 * statement settings. makeGoodsReceipt and makePurchaseReturn copy it, then add their tables, line
 * layout, stored columns, stock direction and debt sign. Only the receipt updates the goods' price
 * and production date after save, and marks its linked purchase order done or undone on audit and
 * unaudit. Each kind is built once, on first use, by the accessors at the end.
 */
#include "purchasebills.h"

#include "billfamilies.h"

#include "numbers.h"
#include "prompter.h"
#include "session.h"

#include <algorithm>

namespace mzt {

namespace {

// The message after audit depends on the header's 金额合计. A total above zero reports the payable as
// made; zero or less reports that no payment record arose.
QString auditDoneText(const HeaderValues& header)
{
    return Decimal::fromVariant(header.value(QStringLiteral("金额合计"))) > Decimal()
               ? QStringLiteral("应付款已生成!审核成功.")
               : QStringLiteral("金额为零,无付收款生成!审核成功.");
}

// Both the supplier name and the supplier code must be non-blank after trimming. Either one blank
// gives a warning and returns false. The line model is not used.
bool supplierGiven(Session& s, const HeaderValues& header, BillLineModel&)
{
    if (header.value(QStringLiteral("公司名")).toString().trimmed().isEmpty() ||
        header.value(QStringLiteral("供应商")).toString().trimmed().isEmpty()) {
        s.prompter.warn(QStringLiteral("请正确输入供应商名称!"));
        return false;
    }
    return true;
}

// What the receipt and the return share: the purchase header, the line layout's first eight
// columns, the price source and the hooks of the payable.
BillKind purchaseBase()
{
    BillKind k;
    // These are the header columns written on insert. Both bill kinds share them, and their own
    // tables differ only in name.
    k.header.insertColumns =
        ColumnList("单号,发票号,货位,备注,供应商,公司名,摘要,账户,本次付款,发票号码,附加说明,"
                   "数量合计,金额合计,审核标志,日期,时间,操作员");
    // 本次付款 is the hidden 去零头 field; the quantity total is never accumulated here.
    k.header.defaults = {{QStringLiteral("本次付款"), QStringLiteral("0")},
                         {QStringLiteral("数量合计"), QStringLiteral("0")}};
    // The pager keeps only the numbers of the unaudited bills: a bill is read whole when shown.
    k.header.navigationColumns = {QStringLiteral("单号")};
    // Line prices come from the goods' cost price, with a starting discount of 1.00.
    k.lines.editor.priceSource = PriceSource::CostPrice;
    k.lines.editor.defaultDiscount = QStringLiteral("1.00");
    k.lines.checkBeforeSave = supplierGiven;
    k.texts.unauditQuestion = QStringLiteral("真的要反审单据吗？(如果存在相应的应付款也会被同时删除)");
    k.texts.logUnauditBeforeQuestion = false;
    k.stock.warnMissingWarehouse = false; // "仓库不存在,系统不警告" is hidden and ticked
    k.texts.auditDoneText = auditDoneText;
    // After a save the bill is read back by its number.
    k.query.reloadByNumberAfterSave = true;
    k.query.partnerCodeColumn = QStringLiteral("供应商");
    k.query.partnerNameColumn = QStringLiteral("公司名");
    k.query.partnerCodeTitle = QStringLiteral("供商编码");
    k.query.partnerNameTitle = QStringLiteral("供商名称");
    // The query can sort by any of these columns and starts sorted by 日期.
    k.query.sortChoices = ColumnList("单号,备注,供应商,公司名,金额合计,审核标志,日期,时间,操作员");
    k.query.defaultSort = QStringLiteral("日期");
    k.print.hasStatement = true;
    k.print.statementColumns = ColumnList("单号,备注,公司名,数量合计,金额合计");
    k.query.headerColumns =
        ColumnList("单号,发票号,备注,货位,供应商,公司名,数量合计,金额合计,审核标志,日期,时间,"
                   "操作员,账户,本次付款,预发生款,发票号码,附加说明,摘要");
    return k;
}

// The stored values of a purchase line; `warehouseColumn` is 入库仓库 or 退货仓库.
QString orderNumberOf(const HeaderValues& header)
{
    // The receipt's trimmed 发票号 is used as the 单号 of a purchase order. A blank value means no
    // linked order, and the order hooks then skip the update.
    return header.value(QStringLiteral("发票号")).toString().trimmed();
}

BillKind makeGoodsReceipt()
{
    // The receipt starts from a copy of the shared base and overrides or adds its own settings.
    BillKind k = purchaseBase();
    k.id.key = QStringLiteral("J");
    k.id.noun = QStringLiteral("进货");
    k.id.windowClass = QStringLiteral("Tfrm_input_modi");
    k.id.caption = QStringLiteral("商品进货管理");
    k.query.windowClass = QStringLiteral("Tfrm_locate_modi_input");
    k.query.caption = QStringLiteral("进货单据查询");
    k.query.buttonHint = QStringLiteral("进货单查询");
    k.id.headerTable = QStringLiteral("进货主");
    k.id.lineTable = QStringLiteral("进货子");
    k.id.prefix = QStringLiteral("J");
    k.id.openRight = QStringLiteral("采购进货开票");

    // The receipt's ten line columns; unlike the return, it has a remark and a production date
    // column.
    k.lines.editor.layout.columns = {
        {LineRole::Code, QStringLiteral("速记码")},
        {LineRole::Unit, QStringLiteral("单位")},
        {LineRole::Quantity, QStringLiteral("件数")},
        {LineRole::Warehouse, QStringLiteral("存放仓库")},
        {LineRole::Discount, QStringLiteral("折扣")},
        {LineRole::Price, QStringLiteral("进价")},
        {LineRole::Amount, QStringLiteral("实进金额")},
        {LineRole::Name, QStringLiteral("品名规格")},
        {LineRole::Remark, QStringLiteral("备注")},
        {LineRole::ProductionDate, QStringLiteral("生产日期")},
    };
    // The default line warehouse is looked up under this key.
    k.lines.defaultWarehouseKey = QStringLiteral("采购入库");
    k.lines.editor.fillProductionDate = false; // typed by the user, never taken from the goods
    k.lines.insertColumns =
        ColumnList("序号,单号,编码,条码,品名,单位,进价,入库仓库,数量,金额,新进,大单位,件数量,进率,"
                   "件进价,原进价,保质期,生产日期");
    k.lines.loadColumns = ColumnList("编码,大单位,件数量,入库仓库,进率,件进价,金额,品名,保质期,生产日期");
    // The line's remark cell is stored as 保质期, and the production date cell is stored as typed.
    k.lines.values = [](const SaveLineContext& c) {
        HeaderValues v = PurchaseLineValues(c, QStringLiteral("入库仓库"));
        // The goods' purchase price as it was before this save changed it.
        v.insert(QStringLiteral("原进价"), c.goods.cost.toVariant());
        v.insert(QStringLiteral("保质期"), c.cell(LineRole::Remark));
        v.insert(QStringLiteral("生产日期"), c.cell(LineRole::ProductionDate));
        return v;
    };
    // The goods take the price just paid, and the production date the line names. A line
    // without a date leaves the date on file alone.
    // The goods rows are written in code order (lines of one code in line order, the last
    // one's price kept), so that two workstations saving the same goods never deadlock.
    k.lines.afterSave = [](Session& s, const HeaderValues&, BillLineModel& lines) {
        // Only the rows the line model counts as valid are written back to the goods.
        QList<int> rows = lines.validRows();
        // stable_sort keeps the line order within one code. For example, codes B, A, B on rows 0,
        // 1, 2 give the order 1, 0, 2, so row 2's price for B is written last and kept.
        std::stable_sort(rows.begin(), rows.end(), [&lines](int a, int b) {
            return lines.cell(a, LineRole::Code).trimmed() < lines.cell(b, LineRole::Code).trimmed();
        });
        for (const int row : rows) {
            const QString code = lines.cell(row, LineRole::Code).trimmed();
            // A code with no goods record is skipped and changes nothing.
            const std::optional<GoodsUnits> goods = GoodsUnits::read(s.db, code);
            if (!goods)
                continue;
            const Decimal price = Decimal::fromText(lines.cell(row, LineRole::Price).trimmed());
            // A price that is not above zero leaves the stored 进价 unchanged.
            if (price > Decimal()) {
                // The stored 进价 is PricePerSmallestUnit of the line price and of the factor
                // GoodsUnits gives for the line's unit.
                const Decimal perUnit =
                    PricePerSmallestUnit(price, goods->factor(lines.cell(row, LineRole::Unit)));
                s.db.exec(QStringLiteral("update 商品 set 进价=? where 编码=?"), {perUnit.toVariant(), code});
            }
            const QString date = lines.cell(row, LineRole::ProductionDate).trimmed();
            if (!date.isEmpty())
                s.db.exec(QStringLiteral("update 商品 set 生产日期=? where 编码=?"), {date, code});
        }
    };

    // The receipt adds the line amount to stock in the line's 存放仓库; the return uses -1.
    k.stock.effect = StockRule{+1, StockValue::LineAmount, QStringLiteral("存放仓库")};
    k.stock.columns.warehouse = QStringLiteral("入库仓库");
    // The payable carries the order flag, unlike the return's payable, and its sign is opposite to
    // the return's.
    k.money.debt = BillDebtRule{DebtSide::Payable, +1, true};
    k.texts.auditQuestion = QStringLiteral("单据审核后将不能修改数据,您确实要审核单据吗？");
    // After audit, the linked order is marked audited and 已完成, takes the receipt's date and gets
    // its 版本 raised by one.
    k.order.afterAudit = [](AuditContext& c) {
        const QString order = orderNumberOf(c.header);
        if (!order.isEmpty())
            c.session.db.exec(
                QStringLiteral("update 采购订单主 set 审核标志=1,完成标志=?,日期=?,版本=版本+1 where 单号=?"),
                {QStringLiteral("已完成"), c.header.value(QStringLiteral("日期")).toString(), order});
    };
    // Before unaudit, the order goes back to unaudited and 未完成. Its date is left as it is, and 版本
    // is raised again.
    k.order.beforeUnaudit = [](AuditContext& c) {
        const QString order = orderNumberOf(c.header);
        if (!order.isEmpty())
            c.session.db.exec(QStringLiteral("update 采购订单主 set 审核标志=0,完成标志=?,版本=版本+1 where 单号=?"),
                              {QStringLiteral("未完成"), order});
    };
    k.texts.closeQuestion = QStringLiteral("您现正在录入商品进货单,要退出吗？");
    // The statement template and title used when a receipt statement is printed.
    k.print.statementTemplate = QStringLiteral("zcfrf/printreport_sub_input.frf");
    k.print.statementTitle = QStringLiteral("进货对账单");

    k.print.templateFile = QStringLiteral("zcfrf/printreport_input_modi_new_1.frf");
    k.print.title = QStringLiteral("商品进货信息报表");
    // The print query takes a single bill number and lists that bill's lines in 序号 order, joined
    // with the supplier row by code.
    k.print.sql = QStringLiteral(
        "select DISTINCT 供应商.公司名,电话一,供应商.电话,进货主.单号,品名,大单位,件数量,进货子.件进价,进货子.金额,"
        "进货主.金额合计,操作员,序号,进率 from 进货主,供应商,进货子 where 进货主.单号=进货子.单号 and "
        "进货主.供应商=供应商.编码 and 进货主.单号=? order by 序号");
    // Query lines show 颜色 but not the 保质期 and 生产日期 the receipt stores.
    k.query.lineColumns =
        ColumnList("序号,单号,编码,条码,品名,单位,进价,入库仓库,数量,金额,新进,大单位,件数量,进率,"
                   "件进价,原进价,颜色");
    return k;
}

BillKind makePurchaseReturn()
{
    // The return starts from a copy of the same base as the receipt.
    BillKind k = purchaseBase();
    k.id.key = QStringLiteral("CH");
    k.id.noun = QStringLiteral("采购退货");
    k.id.windowClass = QStringLiteral("Tfrm_return_modi");
    k.id.caption = QStringLiteral("采购退货管理");
    k.query.windowClass = QStringLiteral("Tfrm_locate_retrn_modi");
    k.query.caption = QStringLiteral("采购退货单查询");
    k.query.buttonHint = QStringLiteral("采购退货单查询");
    k.id.headerTable = QStringLiteral("退货主");
    k.id.lineTable = QStringLiteral("退货子");
    k.id.prefix = QStringLiteral("CH");
    k.id.openRight = QStringLiteral("采购退货开票");

    // The return's eight line columns, without the remark and production date columns.
    k.lines.editor.layout.columns = {
        {LineRole::Code, QStringLiteral("速记码")},     {LineRole::Unit, QStringLiteral("单位")},
        {LineRole::Quantity, QStringLiteral("件数")},   {LineRole::Warehouse, QStringLiteral("存放仓库")},
        {LineRole::Discount, QStringLiteral("折扣")},   {LineRole::Price, QStringLiteral("进价")},
        {LineRole::Amount, QStringLiteral("实退金额")}, {LineRole::Name, QStringLiteral("品名规格")},
    };
    k.lines.defaultWarehouseKey = QStringLiteral("采购退货");
    k.lines.insertColumns = ColumnList(
        "序号,单号,编码,条码,品名,单位,进价,退货仓库,数量,金额,新进,大单位,件数量,进率,件进价,原进价");
    k.lines.loadColumns = ColumnList("编码,大单位,件数量,退货仓库,进率,件进价,金额,品名");
    // A return line stores only the shared purchase values, with 退货仓库 as its warehouse column.
    k.lines.values = [](const SaveLineContext& c) {
        return PurchaseLineValues(c, QStringLiteral("退货仓库"));
    };

    // A return takes the line amount out of stock in the line's 存放仓库.
    k.stock.effect = StockRule{-1, StockValue::LineAmount, QStringLiteral("存放仓库")};
    k.stock.columns.warehouse = QStringLiteral("退货仓库");
    k.texts.auditQuestion = QStringLiteral("审核单据后不能再修改数据,您确实要审核单据吗？");
    // A return refers to no order: its payable carries none.
    k.money.debt = BillDebtRule{DebtSide::Payable, -1, false};
    k.texts.closeQuestion = QStringLiteral("您现正在录入采购退货单,要退出吗？");
    k.print.statementTemplate = QStringLiteral("zcfrf/printreport_sub_input2.frf");
    k.print.statementTitle = QStringLiteral("采购退货对账单");

    k.print.templateFile = QStringLiteral("zcfrf/printreport_return_modi_new_1.frf");
    k.print.title = QStringLiteral("采购退货信息报表");
    k.print.sql = QStringLiteral(
        "select DISTINCT 供应商.公司名,电话一,供应商.电话,退货主.单号,品名,大单位,件数量,退货子.件进价,退货子.金额,"
        "退货主.金额合计,操作员,序号 from 退货主,供应商,退货子 where 退货主.单号=退货子.单号 and "
        "退货主.供应商=供应商.编码 and 退货主.单号=? order by 序号");
    k.query.lineColumns = ColumnList(
        "序号,单号,编码,条码,品名,单位,进价,退货仓库,数量,金额,新进,大单位,件数量,进率,件进价,原进价");
    return k;
}

} // namespace

const BillKind& goodsReceiptKind()
{
    // A function-local static is built once, on the first call, and the reference returned stays
    // valid for the rest of the program.
    static const BillKind kind = makeGoodsReceipt();
    return kind;
}

const BillKind& purchaseReturnKind()
{
    static const BillKind kind = makePurchaseReturn();
    return kind;
}

} // namespace mzt
