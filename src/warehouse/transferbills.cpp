/*
 * Builds the one description of the stock-transfer bill that the generic bill code reads: its
 * tables and number prefix, the header and line columns it writes and loads, how line prices are
 * filled, the check run before saving, the stock effect, and its print and query setup.
 * makeTransfer fills a BillKind field by field. stockTransferKind keeps the result in a
 * function-local static, so it is built on the first call and every caller then shares that same
 * object.
 */
#include "transferbills.h"

#include "billfamilies.h"
#include "billlines.h"
#include "stockledger.h"

namespace mzt {

namespace {

BillKind makeTransfer()
{
    BillKind k;
    k.id.key = QStringLiteral("DBd");
    k.id.noun = QStringLiteral("库存调拨");
    k.id.windowClass = QStringLiteral("Tfrm_kcdb");
    k.id.caption = QStringLiteral("库存调拨管理");
    k.query.windowClass = QStringLiteral("Tfrm_kcdb_loc");
    k.query.caption = QStringLiteral("调拨单据查询");
    k.query.buttonHint = QStringLiteral("其它出库单查询");
    k.id.headerTable = QStringLiteral("库存调拨主");
    k.id.lineTable = QStringLiteral("库存调拨子");
    k.id.prefix = QStringLiteral("DBd");
    k.id.openRight = QStringLiteral("库存调拨");

    k.header.insertColumns = ColumnList("单号,发票号,货位,客户编码,客户名称,数量合计,金额合计,审核标志,日期,时间,"
                                        "操作员,业务员,帐户,本次收款,摘要,备注,预发生款,发票号码");
    k.header.defaults = {{QStringLiteral("数量合计"), QStringLiteral("0")},
                         {QStringLiteral("本次收款"), QStringLiteral("0")},
                         {QStringLiteral("预发生款"), QStringLiteral("0")}};
    k.header.navigationColumns = ColumnList("单号,客户名称,客户编码,操作员,业务员,审核标志,日期,时间,帐户,本次收款,"
                                            "发票号码,摘要,发票号,货位,备注");

    // Each role is shown under its title here; the cell of the TargetWarehouse role is what the
    // values lambda below stores as 入库仓库.
    k.lines.editor.layout.columns = {
        {LineRole::Code, QStringLiteral("速记码")},           {LineRole::Unit, QStringLiteral("单位")},
        {LineRole::Quantity, QStringLiteral("数量")},         {LineRole::Warehouse, QStringLiteral("调出仓库")},
        {LineRole::TargetWarehouse, QStringLiteral("调入仓库")}, {LineRole::Price, QStringLiteral("调拨价")},
        {LineRole::Amount, QStringLiteral("调拨金额")},       {LineRole::Name, QStringLiteral("品名规格")},
    };
    // The goods move at their purchase price, which is not typed over.
    k.lines.editor.priceSource = PriceSource::CostPrice;
    k.lines.editor.priceEditable = false;
    k.lines.editor.pricePicture = QStringLiteral("0.00");
    k.lines.usePricePicture = false;
    k.lines.editor.stockCheck = true;
    k.lines.insertColumns = ColumnList("序号,单号,编码,品名,单位,入库仓库,数量,金额,大单位,件数量,进率,件售价,原售价,"
                                       "出货仓库,备注,成本价,客户编码");
    k.lines.loadColumns = ColumnList("编码,大单位,件数量,出货仓库,入库仓库,件售价,金额,品名");
    // Starts from the shared customer line values (with Remark as the remark role), then sets 入库仓库
    // from the trimmed destination cell and inserts "0" for 进率 and 备注, so those two stored columns
    // hold "0" whatever the shared values gave them.
    k.lines.values = [](const SaveLineContext& c) {
        HeaderValues v = CustomerLineValues(c, LineRole::Remark);
        v.insert(QStringLiteral("入库仓库"), c.cell(LineRole::TargetWarehouse).trimmed());
        v.insert(QStringLiteral("进率"), QStringLiteral("0"));
        v.insert(QStringLiteral("备注"), QStringLiteral("0"));
        return v;
    };

    // Every line's source must hold what the bill takes out of it.
    k.lines.checkBeforeSave = [](Session&, const HeaderValues&, BillLineModel& lines) {
        // Recalculate runs first so that the stock check sees figures derived from the cells as
        // they are now, not from before the last edit.
        lines.Recalculate();
        return lines.CheckAllStock();
    };
    // stock.columns name the stored line columns that the transfer effect reads its source and
    // destination warehouse from.
    k.stock.effect = StockEffect::transfer();
    k.stock.columns.warehouse = QStringLiteral("出货仓库");
    k.stock.columns.targetWarehouse = QStringLiteral("入库仓库");
    k.stock.warnMissingWarehouse = false;
    k.texts.auditQuestion = QStringLiteral("单据审核后不能修改,您确实要审核单据吗？");
    k.texts.auditDone = QStringLiteral("审核成功!");
    k.texts.closeQuestion = QStringLiteral("您现正在录入库存调拨单,要退出吗？");

    k.print.templateFile = QStringLiteral("zcfrf/printreport_dbd.frf");
    k.print.title = QStringLiteral("库存调拨信息报表");
    // Joins one bill's header to its lines on 单号, with the number bound to the parameter and the
    // lines in 序号 order; the header's 备注 is renamed 主备注 because it would otherwise share a name
    // with the line table's 备注.
    k.print.sql = QStringLiteral("select 库存调拨主.单号,品名,大单位,件数量,件售价,金额,出货仓库,入库仓库,库存调拨主.金额合计,"
                                 "操作员,库存调拨主.备注 as 主备注,序号 from 库存调拨主,库存调拨子 where "
                                 "库存调拨主.单号=库存调拨子.单号 and 库存调拨主.单号=? order by 序号");

    // The query also shows 结算标志 and 附加说明, which are not among the columns this bill writes.
    k.query.headerColumns = ColumnList("单号,发票号,货位,客户编码,客户名称,数量合计,金额合计,审核标志,日期,时间,操作员,"
                                       "业务员,帐户,本次收款,摘要,备注,结算标志,预发生款,发票号码,附加说明");
    k.query.lineColumns = ColumnList("序号,单号,编码,品名,单位,入库仓库,数量,金额,大单位,件数量,件售价,出货仓库,成本价");
    k.query.remarkTitle = QStringLiteral("备注");
    k.query.sortChoices = ColumnList("单号,数量合计,金额合计,审核标志,日期,时间,操作员");
    k.query.defaultSort = QStringLiteral("单号");
    return k;
}

} // namespace

const BillKind& stockTransferKind()
{
    // A function-local static is initialised once, on first use, and that initialisation is
    // thread-safe in C++11 and later.
    static const BillKind kind = makeTransfer();
    return kind;
}

} // namespace mzt
