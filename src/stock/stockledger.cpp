#include "stockledger.h"

#include "packs.h"
#include "stocktables.h"

#include <QHash>

#include <unordered_map>

namespace mzt {

namespace {

const QString totalTable = QStringLiteral("库存");
const QString copyTable = QStringLiteral("库存2");

// The leading number of a text ("12", "12.5", "12袋" gives 12), nullopt when it starts otherwise.
std::optional<Decimal> leadingNumber(QStringView text)
{
    text = text.trimmed();
    qsizetype end = 0;
    bool point = false;
    while (end < text.size()) {
        const QChar c = text[end];
        if (c >= u'0' && c <= u'9') {
            ++end;
        } else if (c == u'.' && !point) {
            point = true;
            ++end;
        } else {
            break;
        }
    }
    if (end == 0)
        return std::nullopt;
    return Decimal::parse(text.left(end));
}

struct PackingNumber
{
    qsizetype position;
    qsizetype end;
    qint64 value;
};

// Every run of digits of a packing text with its place.
QList<PackingNumber> packingNumbers(const QString& packing)
{
    QList<PackingNumber> numbers;
    const qsizetype n = packing.size();
    qsizetype i = 0;
    while (i < n) {
        if (!(packing[i] >= u'0' && packing[i] <= u'9')) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        qint64 value = 0;
        int digits = 0;
        for (; i < n && packing[i] >= u'0' && packing[i] <= u'9'; ++i) {
            if (digits < 15)
                value = value * 10 + (packing[i].unicode() - u'0');
            ++digits;
        }
        numbers.append({start, i, value});
    }
    return numbers;
}

const QString goodsQuery =
    QStringLiteral("select 编码,单位,大包装,小包装,柜组,换算数,进价 from 商品 where 编码=?");

GoodsUnits goodsFromRow(const Row& r)
{
    GoodsUnits g;
    g.code = r.value(0).toString();
    g.unit = r.value(1).toString();
    g.bigUnit = r.value(2).toString();
    g.smallPack = Decimal::fromVariant(r.value(3));
    g.packing = r.value(4).toString();
    g.names = r.value(5).toString();
    g.cost = Decimal::fromVariant(r.value(6));
    return g;
}

QString packText(const Decimal& quantity, const GoodsUnits& goods)
{
    // A row at zero reads "0", as rows are created and reset.
    if (quantity.isZero())
        return QStringLiteral("0");
    return SplitIntoPacks(quantity, goods.packing, goods.names);
}

} // namespace

QString GoodsUnits::smallestUnit() const
{
    return unit.trimmed().left(1);
}

Decimal GoodsUnits::factor(const QString& lineUnit) const
{
    const QString u = lineUnit.trimmed();
    if (!u.isEmpty() && u == smallestUnit())
        return Decimal(1);
    if (!u.isEmpty() && u == bigUnit.trimmed())
        return smallPack;
    const qsizetype star = unit.indexOf(u'*');
    if (star < 0)
        return Decimal(1);
    return leadingNumber(QStringView(unit).mid(star + 1)).value_or(Decimal(1));
}

std::optional<GoodsUnits> GoodsUnits::read(Database& db, const QString& code)
{
    const Rows rows = db.query(goodsQuery, {code});
    if (rows.isEmpty())
        return std::nullopt;
    return goodsFromRow(rows.first());
}

GoodsUnitsReader::GoodsUnitsReader(Database& db) : m_statement(db, goodsQuery) {}

std::optional<GoodsUnits> GoodsUnitsReader::read(const QString& code)
{
    const Rows rows = m_statement.query({code});
    if (rows.isEmpty())
        return std::nullopt;
    return goodsFromRow(rows.first());
}

Decimal BaseQuantity(const GoodsUnits& goods, const QString& lineUnit, const Decimal& quantity)
{
    return quantity * goods.factor(lineUnit);
}

bool PackingHasUnit(const QString& packing, const QString& unit)
{
    return !unit.isEmpty() && packing.contains(unit);
}

Decimal UnitFactor(const QString& packing, const QString& unit)
{
    if (unit.isEmpty())
        return Decimal(1);
    const qsizetype at = packing.indexOf(unit);
    if (at < 0)
        return Decimal(1);
    Decimal factor(1);
    for (const PackingNumber& n : packingNumbers(packing)) {
        if (n.position < at + unit.size())
            continue;
        if (n.end == packing.size())
            break; // a trailing number names no unit
        factor *= Decimal(n.value);
    }
    return factor;
}

// The statements of one stock table, prepared at the table's first line.
struct TableStatements
{
    bool missing = false;
    std::unique_ptr<Statement> move;  // 数量 and 金额, giving back the new 数量
    std::unique_ptr<Statement> packs; // 组合库存 from that quantity
};

struct StockPoster::Impl
{
    Database& db;
    std::unique_ptr<Statement> goods;
    std::unique_ptr<Statement> copyMove;
    std::unordered_map<QString, TableStatements> tables;
    TableStatements totalStatements;

    explicit Impl(Database& d) : db(d) {}

    std::optional<GoodsUnits> readGoods(const QString& code)
    {
        if (!goods)
            goods = std::make_unique<Statement>(db, goodsQuery);
        const Rows rows = goods->query({code});
        if (rows.isEmpty())
            return std::nullopt;
        return goodsFromRow(rows.first());
    }

    // A warehouse's table is looked at once per poster, before any statement touches it: on
    // PostgreSQL a failed statement would abort the caller's transaction. Only a table with
    // the stock columns counts, so that a line never posts into 库存 or another table twice.
    TableStatements& warehouse(const QString& name)
    {
        auto it = tables.find(name);
        if (it != tables.end())
            return it->second;
        TableStatements t;
        const bool isStockTable =
            !name.trimmed().isEmpty() && name.compare(totalTable, Qt::CaseInsensitive) != 0 &&
            name.compare(copyTable, Qt::CaseInsensitive) != 0 && Dialect::identifierProblem(name).isEmpty() &&
            db.tableExists(name) && hasStockColumns(name);
        if (isStockTable)
            prepare(t, name);
        else
            t.missing = true;
        return tables.emplace(name, std::move(t)).first->second;
    }

    TableStatements& totals()
    {
        if (!totalStatements.move) {
            prepare(totalStatements, totalTable);
            copyMove = std::make_unique<Statement>(
                db, QStringLiteral("update 库存2 set 数量=数量+?,金额=金额+?,组合库存=? where 编码=?"));
        }
        return totalStatements;
    }

    bool hasStockColumns(const QString& name)
    {
        QStringList cols = db.columns(name);
        QStringList expected = StockTables::columns();
        for (QString& c : cols)
            c = c.toLower();
        for (QString& c : expected)
            c = c.toLower();
        return cols == expected;
    }

    void prepare(TableStatements& t, const QString& table)
    {
        const QString q = quoteIdentifier(table);
        t.move = std::make_unique<Statement>(
            db, QStringLiteral("update ") + q +
                    QStringLiteral(" set 数量=数量+?,金额=金额+? where 编码=? returning 数量"));
        t.packs = std::make_unique<Statement>(db, QStringLiteral("update ") + q +
                                                      QStringLiteral(" set 组合库存=? where 编码=?"));
    }

    // Moves one row; the quantity after the move, or nullopt when the table has no row for the code.
    std::optional<Decimal> move(TableStatements& t, const GoodsUnits& g, const Decimal& q, const Decimal& a)
    {
        const Rows rows = t.move->query({q.toVariant(), a.toVariant(), g.code});
        if (rows.isEmpty())
            return std::nullopt;
        const Decimal after = Decimal::fromVariant(rows.first().value(0));
        t.packs->exec({packText(after, g), g.code});
        return after;
    }
};

StockPoster::StockPoster(Database& db) : d(std::make_unique<Impl>(db)) {}

StockPoster::~StockPoster() = default;

PostOutcome StockPoster::PostStockLine(const StockRule& rule, StockDirection direction, const StockLine& line)
{
    PostOutcome out;
    const QString code = line.code.trimmed();
    if (code.isEmpty())
        return out;

    TableStatements& w = d->warehouse(line.warehouse);
    if (w.missing) {
        out.warehouseMissing = true;
        if (!m_missing.contains(line.warehouse))
            m_missing << line.warehouse;
    }

    const std::optional<GoodsUnits> goods = d->readGoods(code);
    if (!goods)
        return out;
    out.goodsFound = true;

    const Decimal q = line.baseQuantity ? *line.baseQuantity : BaseQuantity(*goods, line.unit, line.quantity);
    // 金额 is a money column: the value moves with the four decimals it can hold, so that
    // both engines store the same and an un-audit gives back exactly what was posted.
    const Decimal a = (rule.value == StockValue::LineAmount ? line.amount : q * goods->cost).round(4);
    const int sign = direction == StockDirection::Audit ? rule.auditSign : -rule.auditSign;
    out.quantity = sign < 0 ? -q : q;
    out.value = sign < 0 ? -a : a;

    if (!w.missing)
        out.warehousePosted = d->move(w, *goods, out.quantity, out.value).has_value();

    TableStatements& t = d->totals();
    if (const std::optional<Decimal> after = d->move(t, *goods, out.quantity, out.value)) {
        out.totalsPosted = true;
        d->copyMove->exec(
            {out.quantity.toVariant(), out.value.toVariant(), packText(*after, *goods), goods->code});
    }
    return out;
}

QString StockPoster::missingWarehouseText(const StockRule& rule, const QString& warehouse)
{
    return QStringLiteral("警告：下面的%1--[%2]已经被删除!").arg(rule.warehouseWord, warehouse);
}

} // namespace mzt
