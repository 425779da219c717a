/*
 * Defines the stock-take bill kind and the book figures it shows beside each count. Before a save,
 * checkBeforeSave requires a known warehouse from the header's 货位. It then has
 * FillStockTakeFigures write the book quantity, book amount and gain or loss into grid columns 7
 * to 9, which lineValues stores with each line. At the audit the stock effect counts into the
 * header warehouse. recordAudit then works the replaced book figures back out of the posted ledger
 * rows and rewrites them into 盘点子. afterSave keeps a bill with no lines present in 盘点子 through a
 * row holding only its number.
 */
#include "stocktake.h"

#include "billfamilies.h"
#include "billlines.h"
#include "billservice.h"
#include "packs.h"
#include "prompter.h"
#include "schema.h"
#include "session.h"
#include "stockledger.h"

#include <algorithm>
#include <map>

namespace mzt {

namespace {

// Grid columns of the three figures the bill fills itself.
constexpr int bookQuantityColumn = 7;
// lineValues reads these same indexes back, so moving any of the three columns means changing both
// places.
constexpr int bookAmountColumn = 8;
constexpr int gainLossColumn = 9;

QString warehouseOf(const HeaderValues& header)
{
    return header.value(QStringLiteral("货位")).toString().trimmed();
}

// The header warehouse must be a row of 货位. Being a row there does not prove a table of that name
// exists, which ReadStockTakeBook checks separately.
bool isWarehouse(Database& db, const QString& name)
{
    return db.exists(QStringLiteral("select 1 from 货位 where 货位名称=?"), {name});
}

// The save is refused without a warehouse; the figures of every line are read then.
bool checkBeforeSave(Session& s, const HeaderValues& header, BillLineModel& lines)
{
    const QString warehouse = warehouseOf(header);
    if (warehouse.isEmpty()) {
        s.prompter.warn(QStringLiteral("请选择货位"));
        return false;
    }
    if (!isWarehouse(s.db, warehouse)) {
        s.prompter.warn(QStringLiteral("此货位不存在!"));
        return false;
    }
    // Figures are read at save time from the warehouse as it is then, and Recalculate runs after
    // the cells have been rewritten.
    FillStockTakeFigures(s.db, warehouse, lines);
    lines.Recalculate();
    return true;
}

// Builds the stored 盘点子 row of one line. 金额 and 盘存金额 get the same amount rounded to 2 places, and
// 售价, 个数 and 规格 are always 0. 备注 holds the gain or loss text from column 9, and an empty book
// quantity is stored as "0".
HeaderValues lineValues(const SaveLineContext& c)
{
    HeaderValues v;
    const QString name = c.cell(LineRole::Name);
    const Decimal amount = c.number(LineRole::Amount).round(2);
    v.insert(QStringLiteral("编码"), c.cell(LineRole::Code).trimmed());
    v.insert(QStringLiteral("品名"), name);
    v.insert(QStringLiteral("单位"), c.cell(LineRole::Unit).trimmed());
    v.insert(QStringLiteral("售价"), 0);
    v.insert(QStringLiteral("个数"), 0);
    v.insert(QStringLiteral("金额"), amount.toVariant());
    v.insert(QStringLiteral("盘存数量"), c.number(LineRole::Quantity).toString());
    const QString book = c.line.cells.value(bookQuantityColumn).trimmed();
    v.insert(QStringLiteral("帐面数量"), book.isEmpty() ? QStringLiteral("0") : book);
    v.insert(QStringLiteral("帐面金额"), Decimal::fromText(c.line.cells.value(bookAmountColumn)).round(2).toVariant());
    v.insert(QStringLiteral("规格"), 0);
    // The price of the counted unit, so that 金额 = 盘存数量 × 进价 as stored.
    v.insert(QStringLiteral("进价"), c.number(LineRole::Price).round(2).toVariant());
    v.insert(QStringLiteral("备注"), c.line.cells.value(gainLossColumn).trimmed());
    v.insert(QStringLiteral("盘存金额"), amount.toVariant());
    return v;
}

// A bill whose every line was dropped keeps one line holding only its number.
void afterSave(Session& s, const HeaderValues& header, BillLineModel&)
{
    const QString number = header.value(QStringLiteral("单号")).toString();
    // A row is inserted only when no row of the number exists. The print statement skips that row
    // because its 编码 is null.
    if (!s.db.exists(QStringLiteral("select 1 from 盘点子 where 单号=?"), {number}))
        s.db.exec(QStringLiteral("insert into 盘点子(单号) values(?)"), {number});
}

// What the audit found: the book figures it replaced and the gain or loss, per goods item,
// written into the bill's lines. The warehouse rows are already locked by the posting; a few
// statements for the whole bill, however many lines it has.
void recordAudit(AuditContext& c)
{
    Database& db = c.session.db;
    const QString warehouse = warehouseOf(c.header);
    // The warehouse name is spliced into the SQL as a table name, so a name with an identifier
    // problem skips the whole recording step.
    if (!Dialect::identifierProblem(warehouse).isEmpty())
        return;
    // For each goods code, reads the summed quantity and amount this bill posted to 库存流水, the
    // warehouse row as it stands after posting, and the goods unit.
    const Rows rows = db.query(
        QStringLiteral("select j.编码,sum(j.数量),sum(j.金额),w.数量,w.金额,g.单位 from 库存流水 j join ") +
            quoteIdentifier(warehouse) +
            QStringLiteral(" w on w.编码=j.编码 join 商品 g on g.编码=j.编码 where j.单号=? "
                           "group by j.编码,w.数量,w.金额,g.单位 order by j.编码"),
        {c.number});
    // Codes are updated 50 at a time. Each code binds seven values, two in each case expression
    // and one in the list, so a chunk binds at most 351 values including the number.
    constexpr qsizetype chunk = 50;
    for (qsizetype from = 0; from < rows.size(); from += chunk) {
        const qsizetype to = std::min(rows.size(), from + chunk);
        QString book = QStringLiteral("case 编码");
        QString value = QStringLiteral("case 编码");
        QString gain = QStringLiteral("case 编码");
        QVariantList bookValues, valueValues, gainValues, codes;
        for (qsizetype i = from; i < to; ++i) {
            const Row& r = rows.at(i);
            const QString code = r.value(0).toString();
            const Decimal delta = Decimal::fromVariant(r.value(1));
            StockTakeBook before;
            before.found = true;
            before.unit = SmallestUnitOf(r.value(5).toString());
            // The book before the audit is the stock now minus what this bill posted. Stock of 12
            // after a posted +2 gives a book of 10 and the gain text "2" with the smallest unit.
            before.quantity = Decimal::fromVariant(r.value(3)) - delta;
            before.amount = Decimal::fromVariant(r.value(4)) - Decimal::fromVariant(r.value(2));
            // Each case maps a code to its value. The bound lists are joined in the order book,
            // amount, gain, number, codes, to match the placeholders from left to right.
            book += QStringLiteral(" when ? then ?");
            value += QStringLiteral(" when ? then ?");
            gain += QStringLiteral(" when ? then ?");
            bookValues << code << before.quantityText();
            valueValues << code << before.amount.round(2).toVariant();
            gainValues << code << GainLossText(delta, before.unit);
            codes << code;
        }
        QStringList marks(codes.size(), QStringLiteral("?"));
        db.exec(QStringLiteral("update 盘点子 set 帐面数量=") + book + QStringLiteral(" end,帐面金额=cast(") + value +
                    QStringLiteral(" end as numeric(19,4)),备注=") + gain + QStringLiteral(" end where 单号=? and 编码 in (") +
                    marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                bookValues + valueValues + gainValues + QVariantList{c.number} + codes);
    }
}

BillKind makeStockTake()
{
    BillKind k;
    k.id.key = QStringLiteral("PD");
    k.id.noun = QStringLiteral("盘点");
    k.id.windowClass = QStringLiteral("Tfrm_kcpd_modi");
    k.id.caption = QStringLiteral("库存盘点管理");
    k.query.windowClass = QStringLiteral("Tfrm_kcpd_modi_loc");
    k.query.caption = QStringLiteral("库存盘点单据查询");
    k.query.buttonHint = QStringLiteral("盘点单据查询");
    k.id.headerTable = QStringLiteral("盘点主");
    k.id.lineTable = QStringLiteral("盘点子");
    k.id.prefix = QStringLiteral("PD");
    k.id.openRight = QStringLiteral("库存盘点调整");

    k.header.insertColumns = ColumnList("单号,货位,备注,附加说明,操作员,审核标志,盘点时间,盘点日期,盘点数量,盘点金额,"
                                        "审核日期,审核时间");
    k.header.defaults = {{QStringLiteral("盘点数量"), QStringLiteral("0")}};
    k.header.navigationColumns = ColumnList("单号,操作员,盘点日期,盘点时间,盘点数量,盘点金额,审核标志,货位,备注,附加说明");
    k.header.dateColumn = QStringLiteral("盘点日期");
    k.header.timeColumn = QStringLiteral("盘点时间");
    k.header.totalColumn = QStringLiteral("盘点金额");
    k.header.auditDateColumn = QStringLiteral("审核日期");
    k.header.prepareHeader = [](Session&, HeaderValues& h) {
        // Written equal to the bill's own date and time; the audit sets 审核日期 alone.
        h.insert(QStringLiteral("审核日期"), h.value(QStringLiteral("盘点日期")));
        h.insert(QStringLiteral("审核时间"), h.value(QStringLiteral("盘点时间")));
    };

    k.lines.editor.layout.columns = {
        {LineRole::Code, QStringLiteral("速记码")},     {LineRole::Unit, QStringLiteral("单位")},
        {LineRole::Quantity, QStringLiteral("盘存数量")}, {LineRole::Price, QStringLiteral("进价")},
        {LineRole::Amount, QStringLiteral("盘存金额")}, {LineRole::Name, QStringLiteral("品名规格")},
        {LineRole::Extra, QStringLiteral("帐面数量")},  {LineRole::Extra, QStringLiteral("帐面金额")},
        {LineRole::Extra, QStringLiteral("盘点赢亏")},
    };
    k.lines.editor.priceSource = PriceSource::CostPrice;
    k.lines.editor.priceEditable = false;
    k.lines.editor.pricePicture = QStringLiteral("0.00");
    k.lines.editor.keepZeroQuantity = true; // a count of nothing sets the row to 0
    k.lines.usePricePicture = false;
    k.lines.insertColumns = ColumnList("序号,单号,编码,品名,单位,售价,个数,金额,盘存数量,帐面数量,帐面金额,规格,进价,"
                                       "备注,盘存金额");
    k.lines.loadColumns = ColumnList("编码,单位,盘存数量,进价,金额,品名,帐面数量,帐面金额,备注");
    k.lines.values = lineValues;
    // With keepWithoutLines the bill stays when every line is dropped, and afterSave then writes
    // its placeholder line.
    k.lines.keepWithoutLines = true;
    k.lines.modifyAppendLimit = 32;
    k.lines.checkBeforeSave = checkBeforeSave;
    k.lines.afterSave = afterSave;

    // The count goes into the warehouse named by the header's 货位, because the line warehouse
    // column is cleared.
    k.stock.effect = StockEffect::count(QStringLiteral("盘点仓库"));
    k.stock.columns.warehouse.clear();
    k.stock.columns.headerWarehouse = QStringLiteral("货位");
    k.stock.columns.unit = QStringLiteral("单位");
    k.stock.columns.quantity = QStringLiteral("盘存数量");
    k.stock.columns.baseQuantity.clear(); // computed from the unit at the audit
    k.stock.columns.amount = QStringLiteral("金额");
    k.order.afterAudit = recordAudit;

    k.texts.auditQuestion = QStringLiteral("单据审核后将更新电脑账面库存,您确实要审核单据吗？");
    k.texts.auditDone = QStringLiteral("审核成功!库存已更新!");
    k.texts.closeQuestion = QStringLiteral("您现正在盘点库存,要退出盘点吗？");
    k.texts.saveNotice = QStringLiteral("正在计算盘点库存的赢亏......");

    k.print.templateFile = QStringLiteral("zcfrf/pdzl_report.frf");
    k.print.title = QStringLiteral("库存盘点信息报表");
    k.print.sql = QStringLiteral("select 序号,编码,品名,盘点主.单号,单位,货位,操作员,审核标志,盘点时间,盘点日期,盘存数量,盘存金额,"
                                 "售价,个数,金额,帐面数量,帐面金额,盘点子.备注 from 盘点主,盘点子 where "
                                 "盘点主.单号=盘点子.单号 and 盘点主.单号=? and 盘点子.编码 is not null order by 序号");

    k.query.headerColumns = ColumnList("单号,操作员,盘点日期,盘点时间,盘点数量,盘点金额,审核标志,货位,备注,附加说明");
    k.query.lineColumns = ColumnList("序号,单号,编码,单位,盘存数量,规格,进价,金额,品名,个数,帐面数量,帐面金额,售价,备注");
    // The second text filter is the free remark.
    k.query.partnerCodeColumn = QStringLiteral("附加说明");
    k.query.partnerCodeTitle = QStringLiteral("附加说明");
    k.query.remarkTitle = QStringLiteral("备注");
    k.query.sortChoices = ColumnList("单号,盘点数量,盘点金额,审核标志,盘点日期,盘点时间,操作员");
    k.query.defaultSort = QStringLiteral("盘点日期");
    return k;
}

} // namespace

// Built once on first use and shared.
const BillKind& stockTakeKind()
{
    static const BillKind kind = makeStockTake();
    return kind;
}

// An item not found in the warehouse shows "0" with no unit. Otherwise it shows the quantity
// followed by the smallest unit.
QString StockTakeBook::quantityText() const
{
    if (!found)
        return QStringLiteral("0");
    return quantity.toString() + unit;
}

QString StockTakeBook::amountText() const
{
    return amount.toFixed(2);
}

// Gain or loss as a signed quantity followed by the unit, so a loss carries the minus sign of the
// Decimal text.
QString GainLossText(const Decimal& quantity, const QString& unit)
{
    return quantity.toString() + unit;
}

// Reads one goods item's row from the warehouse table. It returns found false when the goods is
// unknown or the warehouse is blank, not a valid identifier or not a table. The unit is set before
// the row lookup, so an item absent from the warehouse keeps its unit but stays not found.
StockTakeBook ReadStockTakeBook(Database& db, const QString& warehouse, const QString& code)
{
    StockTakeBook book;
    const std::optional<GoodsUnits> goods = GoodsUnits::read(db, code);
    if (!goods || warehouse.trimmed().isEmpty() || !Dialect::identifierProblem(warehouse).isEmpty() ||
        !db.tableExists(warehouse))
        return book;
    book.unit = SmallestUnitOf(goods->unit);
    const Rows rows = db.query(QStringLiteral("select 数量,金额 from ") + quoteIdentifier(warehouse) +
                                   QStringLiteral(" where 编码=?"),
                               {code});
    if (rows.isEmpty())
        return book;
    book.found = true;
    book.quantity = Decimal::fromVariant(rows.first().value(0));
    book.amount = Decimal::fromVariant(rows.first().value(1));
    return book;
}

// Fills the three book columns of every line in two passes. The first pass adds up the counted
// quantity of all lines of each active goods code (淘汰否 is 否) in smallest units, reading each
// code's book once. The second pass writes the same book figures and total gain to every line of
// that code. Two lines of one code coming to 15 units against a book of 20 both show -5 and the
// unit.
void FillStockTakeFigures(Database& db, const QString& warehouse, BillLineModel& lines)
{
    const LineLayout& layout = lines.config().layout;
    const int code = layout.columnOf(LineRole::Code);
    const int unit = layout.columnOf(LineRole::Unit);
    const int quantity = layout.columnOf(LineRole::Quantity);
    // A warehouse that is blank, not a valid identifier or not a table leaves books empty, so no
    // line is touched.
    const bool readable = !warehouse.trimmed().isEmpty() && Dialect::identifierProblem(warehouse).isEmpty() &&
                          db.tableExists(warehouse);
    // The counted smallest units of every active goods item, over all its lines.
    GoodsUnitsReader reader(db);
    std::map<QString, Decimal> counted;
    std::map<QString, StockTakeBook> books;
    for (int row = 0; row < lines.lineCount(); ++row) {
        const QString c = lines.cell(row, code).trimmed();
        // Inactive goods and unknown codes add nothing and get no figures.
        if (!IsGoodsCode(c) || !db.exists(QStringLiteral("select 1 from 商品 where 编码=? and 淘汰否=?"),
                                          {c, QStringLiteral("否")}))
            continue;
        const std::optional<GoodsUnits> g = reader.read(c);
        if (!g)
            continue;
        counted[c] += BaseQuantity(*g, lines.cell(row, unit).trimmed(), Decimal::fromText(lines.cell(row, quantity)));
        if (readable && !books.contains(c))
            books.emplace(c, ReadStockTakeBook(db, warehouse, c));
    }
    for (int row = 0; row < lines.lineCount(); ++row) {
        const QString c = lines.cell(row, code).trimmed();
        const auto book = books.find(c);
        if (book == books.end())
            continue; // no goods, or a warehouse that cannot be read: the texts stay
        lines.setCell(row, bookQuantityColumn, book->second.quantityText());
        lines.setCell(row, bookAmountColumn, book->second.amountText());
        lines.setCell(row, gainLossColumn, GainLossText(counted[c] - book->second.quantity, book->second.unit));
    }
}

} // namespace mzt
