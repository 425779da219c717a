/*
 * Converts goods quantities between units and posts stock movements. GoodsUnits and UnitFactor
 * turn a line's unit into smallest units, from the goods row or from a packing text. StockPoster
 * stages lines through AddLine or AddJournalReversal. Post sums the staged lines per warehouse
 * row, updates those rows, then 库存 and 库存2 per code, writes the 组合库存 pack texts in batches and
 * finally the 库存流水 journal rows. setDocument must come before AddJournalReversal and before Post,
 * since both read the document. Prepared statements and goods rows are kept for the poster's
 * lifetime.
 */
#include "stockledger.h"

#include "packs.h"
#include "refusal.h"
#include "stocktables.h"

#include <QHash>

#include <QDateTime>

#include <map>
#include <unordered_map>

namespace mzt {

namespace {

// The warehouse() method refuses these two names, so a line never treats the totals or the copy as
// a warehouse.
const QString totalTable = QStringLiteral("库存");
const QString copyTable = QStringLiteral("库存2");

// The leading number of a text ("12", "12.5", "12袋" gives 12), nullopt when it starts otherwise.
std::optional<Decimal> leadingNumber(QStringView text)
{
    // Trimmed first, so leading spaces do not hide the number.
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
    // A text starting with anything but a digit or point gives nullopt.
    if (end == 0)
        return std::nullopt;
    return Decimal::parse(text.left(end));
}

struct PackingNumber
{
    // The index of the first digit.
    qsizetype position;
    // One past the last digit.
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
            // Only the first fifteen digits are accumulated, so a longer run cannot overflow
            // qint64. A run of 19 digits keeps the value of its first 15.
            if (digits < 15)
                value = value * 10 + (packing[i].unicode() - u'0');
            ++digits;
        }
        numbers.append({start, i, value});
    }
    return numbers;
}

// goodsFromRow reads these columns by position, so the two must change together.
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
    // 换算数 becomes names, and 柜组 above becomes packing.
    g.names = r.value(5).toString();
    g.cost = Decimal::fromVariant(r.value(6));
    return g;
}

QString packText(const Decimal& quantity, const GoodsUnits& goods)
{
    return StockPackText(quantity, goods.packing, goods.names);
}

} // namespace

QString StockPackText(const Decimal& quantity, const QString& packing, const QString& names)
{
    // A row at zero reads "0", as rows are created and reset.
    if (quantity.isZero())
        return QStringLiteral("0");
    // A nonzero quantity is split by packing and names.
    return SplitIntoPacks(quantity, packing, names);
}

QString GoodsUnits::smallestUnit() const
{
    return SmallestUnitOf(unit);
}

Decimal GoodsUnits::factor(const QString& lineUnit) const
{
    const QString u = lineUnit.trimmed();
    // An empty line unit skips both name tests and falls through to the '*' rule.
    if (!u.isEmpty() && u == smallestUnit())
        return Decimal(1);
    if (!u.isEmpty() && u == bigUnit.trimmed())
        return smallPack;
    const qsizetype star = unit.indexOf(u'*');
    if (star < 0)
        return Decimal(1);
    // The number after '*' in the goods unit text. For "A*12", a line unit matching neither name
    // gives 12; without '*' or a number after it, the factor is 1.
    return leadingNumber(QStringView(unit).mid(star + 1)).value_or(Decimal(1));
}

std::optional<GoodsUnits> GoodsUnits::read(Database& db, const QString& code)
{
    const Rows rows = db.query(goodsQuery, {code});
    // An unknown code gives nullopt.
    if (rows.isEmpty())
        return std::nullopt;
    return goodsFromRow(rows.first());
}

// Prepares the goods query once, for readers that look up many codes.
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
    // Example: 3 in the big unit with 小包装 12 gives 36 smallest units.
    return quantity * goods.factor(lineUnit);
}

bool PackingHasUnit(const QString& packing, const QString& unit)
{
    const QString u = unit.trimmed();
    if (u.isEmpty())
        return false;
    const QStringList names = PackUnitNames(packing, QString());
    // When PackUnitNames finds names, only a whole name matches. Otherwise any substring of the
    // packing text matches.
    return names.isEmpty() ? packing.contains(u) : names.contains(u);
}

Decimal UnitFactor(const QString& packing, const QString& unit)
{
    // An empty unit gives 1 before any parsing; a blank unit is not caught here.
    if (unit.isEmpty())
        return Decimal(1);
    const QStringList names = PackUnitNames(packing, QString());
    if (!names.isEmpty()) {
        // Whole names: 斤 is not 公斤. The count of each unit is written before its name.
        const qsizetype index = names.indexOf(unit.trimmed());
        if (index < 0)
            return Decimal(1);
        const auto numbers = packingNumbers(packing);
        Decimal factor(1);
        // The factor is the product of the counts after the unit's own name. With names A, B, C
        // and counts n0, n1, n2, A gives n1*n2 and C gives 1. Missing counts end the product
        // early.
        for (qsizetype i = index + 1; i < names.size() && i < numbers.size(); ++i)
            factor *= Decimal(numbers.at(i).value);
        return factor;
    }
    const qsizetype at = packing.indexOf(unit);
    if (at < 0)
        return Decimal(1);
    Decimal factor(1);
    for (const PackingNumber& n : packingNumbers(packing)) {
        // Numbers that start before the end of the unit's text are skipped.
        if (n.position < at + unit.size())
            continue;
        if (n.end == packing.size())
            break; // a trailing number names no unit
        // Example: packing "A10B5" and unit A give 10. The 5 ends the text and is not used.
        factor *= Decimal(n.value);
    }
    return factor;
}

namespace {

// The statements of one stock table, prepared at the table's first line.
struct TableStatements
{
    // Set when the name is not a stock table. Lines for it skip the warehouse update but may still
    // move the totals.
    bool missing = false;
    std::unique_ptr<Statement> move;  // 数量 and 金额, giving back the new 数量
    std::unique_ptr<Statement> read;  // 数量 and 金额, the row locked (counts)
    std::unique_ptr<Statement> packChunk; // 组合库存 of packChunkRows rows at once
    QString quoted;                       // the table's quoted name
    QList<std::pair<QString, QString>> pendingPacks; // (code, 组合库存) of rows moved, written at the end
};

// One staged line of a posting.
struct StagedLine
{
    QString warehouse;
    QString code;
    int sequence = 0;
    Decimal quantity; // signed change; a count's is known at Post
    Decimal value;
    // False for transfers, which leave 库存 unchanged.
    bool movesTotals = true;
    bool movesCopy = true; // 库存2 follows 库存 (a count leaves it alone)
    bool counted = false; // a count: quantity is the counted quantity, not a change
    // Copied from the warehouse's TableStatements at staging.
    bool missing = false;
    qsizetype goods = -1; // index into the goods read
    // Index into outcomes, whose entry Post fills in.
    qsizetype outcome = -1;
};

// The lines of one stock row, summed.
struct RowChange
{
    // Sum of the non-count lines. For a count, Post adds counted minus book to it.
    Decimal quantity;
    Decimal value;
    // Sum of the counted quantities of count lines.
    Decimal counted;
    bool counts = false;
    bool missing = false;
    // True only when the warehouse row update found a row.
    bool posted = false;
    qsizetype goods = -1;
    // Indexes into staged, in staging order.
    QList<qsizetype> lines;
};

// The seven values built in Post, plus the time and operator added by writeJournal.
constexpr int journalColumnCount = 9;
// Full chunks reuse one prepared statement, and the remainder runs as a one-off statement.
constexpr int packChunkRows = 50;
constexpr int journalChunk = 40;

} // namespace

// A transfer values stock at cost price; rule.warehouseWord feeds missingWarehouseText.
StockEffect StockEffect::transfer(const QString& warehouseWord)
{
    StockEffect e;
    e.kind = StockEffectKind::Transfer;
    e.rule.value = StockValue::CostPrice;
    e.rule.warehouseWord = warehouseWord;
    return e;
}

// Same valuation as a transfer. AddLine stages a count only in audit direction.
StockEffect StockEffect::count(const QString& warehouseWord)
{
    StockEffect e;
    e.kind = StockEffectKind::Count;
    e.rule.value = StockValue::CostPrice;
    e.rule.warehouseWord = warehouseWord;
    return e;
}

struct StockPoster::Impl
{
    Database& db;
    std::unique_ptr<Statement> goodsStatement;
    std::unique_ptr<Statement> copyMove;
    std::unique_ptr<Statement> journalChunkInsert;
    // Keyed by the warehouse name exactly as given, untrimmed, including names that are not stock
    // tables.
    std::unordered_map<QString, TableStatements> tables;
    TableStatements totalStatements;
    StockDocument document;
    QList<GoodsUnits> goods;
    // Unknown codes are stored as -1, so they are not queried again.
    QHash<QString, qsizetype> goodsIndex;
    QList<StagedLine> staged;
    // Parallel to staged by StagedLine::outcome. It survives Post, so PostStockLine can read the
    // result, and is cleared on the next first stage.
    QList<PostOutcome> outcomes;

    // Empty strings rather than null, matching setDocument.
    explicit Impl(Database& d) : db(d), document{QString(""), QString(""), QString("")} {}

    // The goods item of a code, read once per poster; -1 when there is none.
    qsizetype readGoods(const QString& code)
    {
        if (const auto it = goodsIndex.constFind(code); it != goodsIndex.cend())
            return it.value();
        if (!goodsStatement)
            goodsStatement = std::make_unique<Statement>(db, goodsQuery);
        const Rows rows = goodsStatement->query({code});
        qsizetype index = -1;
        if (!rows.isEmpty()) {
            index = goods.size();
            goods.append(goodsFromRow(rows.first()));
        }
        // Records a miss as well as a hit.
        goodsIndex.insert(code, index);
        return index;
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
        // The identifier check comes before tableExists, so an unusable name is never sent to the
        // database.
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
        // The 库存 statement and the 库存2 update are prepared together. Post calls totals() before it
        // uses copyMove.
        if (!totalStatements.move) {
            prepare(totalStatements, totalTable);
            // 库存2 gets its 组合库存 directly in this statement, not through pendingPacks.
            copyMove = std::make_unique<Statement>(
                db, QStringLiteral("update 库存2 set ") + RoundedAdd(QStringLiteral("数量"), 6) + QLatin1Char(',') +
                        RoundedAdd(QStringLiteral("金额"), 4) + QStringLiteral(",组合库存=? where 编码=?"));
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
        // The comparison ignores case but not order: a table with an extra, missing or reordered
        // column is not a stock table.
        return cols == expected;
    }

    void prepare(TableStatements& t, const QString& table)
    {
        const QString q = quoteIdentifier(table);
        // The returning clause gives the new 数量. An empty result means the table has no row for
        // the code.
        t.move = std::make_unique<Statement>(
            db, QStringLiteral("update ") + q + QStringLiteral(" set ") + RoundedAdd(QStringLiteral("数量"), 6) +
                    QLatin1Char(',') + RoundedAdd(QStringLiteral("金额"), 4) +
                    QStringLiteral(" where 编码=? returning 数量"));
        t.quoted = q;
    }

    // The 组合库存 of n rows in one statement: the rows were moved (and so locked) before, so
    // this takes no lock of its own.
    static QString packUpdate(const QString& quoted, qsizetype n)
    {
        QString sql = QStringLiteral("update ") + quoted + QStringLiteral(" set 组合库存=case 编码");
        for (qsizetype i = 0; i < n; ++i)
            sql += QStringLiteral(" when ? then ?");
        sql += QStringLiteral(" end where 编码 in (");
        for (qsizetype i = 0; i < n; ++i)
            sql += i ? QStringLiteral(",?") : QStringLiteral("?");
        return sql + QLatin1Char(')');
    }

    void flushPacks(TableStatements& t)
    {
        const auto& rows = t.pendingPacks;
        qsizetype i = 0;
        auto valuesOf = [&rows](qsizetype from, qsizetype to) {
            QVariantList v;
            v.reserve((to - from) * 3);
            for (qsizetype j = from; j < to; ++j)
                v << rows.at(j).first << rows.at(j).second;
            for (qsizetype j = from; j < to; ++j)
                v << rows.at(j).first;
            return v;
        };
        // Example: 120 pending rows run the 50-row statement twice, then a 20-row one-off
        // statement.
        for (; i + packChunkRows <= rows.size(); i += packChunkRows) {
            if (!t.packChunk)
                t.packChunk = std::make_unique<Statement>(db, packUpdate(t.quoted, packChunkRows));
            t.packChunk->exec(valuesOf(i, i + packChunkRows));
        }
        if (i < rows.size())
            db.exec(packUpdate(t.quoted, rows.size() - i), valuesOf(i, rows.size()));
        t.pendingPacks.clear();
    }

    void flushAllPacks()
    {
        for (auto& [name, t] : tables)
            if (!t.pendingPacks.isEmpty())
                flushPacks(t);
        if (!totalStatements.pendingPacks.isEmpty())
            flushPacks(totalStatements);
    }

    // Moves one row; the quantity after the move, or nullopt when the table has no row for the code.
    std::optional<Decimal> move(TableStatements& t, const GoodsUnits& g, const Decimal& q, const Decimal& a)
    {
        const Rows rows = t.move->query({q.toVariant(), a.toVariant(), g.code});
        if (rows.isEmpty())
            return std::nullopt;
        const Decimal after = Decimal::fromVariant(rows.first().value(0));
        // The pack text uses the quantity after the move. It is written later by flushPacks.
        t.pendingPacks.append({g.code, packText(after, g)});
        return after;
    }

    // The row's 数量 and 金额, locked until the commit; nullopt when the table has no row.
    std::optional<std::pair<Decimal, Decimal>> readLocked(const QString& table, TableStatements& t,
                                                           const QString& code)
    {
        // Prepared per table on first use; dialect().forUpdate() holds the lock until commit.
        if (!t.read)
            t.read = std::make_unique<Statement>(db, QStringLiteral("select 数量,金额 from ") +
                                                         quoteIdentifier(table) + QStringLiteral(" where 编码=?") +
                                                         db.dialect().forUpdate());
        const Rows rows = t.read->query({code});
        if (rows.isEmpty())
            return std::nullopt;
        return std::make_pair(Decimal::fromVariant(rows.first().value(0)),
                              Decimal::fromVariant(rows.first().value(1)));
    }

    void stage(StagedLine line, PostOutcome& out)
    {
        // The first line after a Post restarts the outcome indexes at zero.
        if (staged.isEmpty())
            outcomes.clear();
        line.outcome = outcomes.size();
        // A copy is stored, so Post's updates do not reach the caller's PostOutcome.
        outcomes.append(out);
        staged.append(std::move(line));
    }

    void writeJournal(const QList<QVariantList>& rows)
    {
        // One timestamp for every row of this Post.
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        auto valuesOf = [&](const QVariantList& r) {
            QVariantList v = r;
            v << now << document.operatorName;
            return v;
        };
        auto insertText = [](int count) -> QString {
            QStringList marks;
            const QString one = QStringLiteral("(?,?,?,?,?,?,?,?,?)");
            for (int i = 0; i < count; ++i)
                marks << one;
            // The column order matches the rows Post builds: code, warehouse, kind, number,
            // sequence, quantity, amount.
            return QStringLiteral("insert into 库存流水(编码,仓库,单据类型,单号,序号,数量,金额,时间,操作员) values") +
                   marks.join(QLatin1Char(','));
        };
        qsizetype i = 0;
        for (; i + journalChunk <= rows.size(); i += journalChunk) {
            if (!journalChunkInsert)
                journalChunkInsert = std::make_unique<Statement>(db, insertText(journalChunk));
            QVariantList values;
            values.reserve(journalChunk * journalColumnCount);
            for (qsizetype j = i; j < i + journalChunk; ++j)
                values << valuesOf(rows.at(j));
            journalChunkInsert->exec(values);
        }
        if (i < rows.size()) {
            QVariantList values;
            for (qsizetype j = i; j < rows.size(); ++j)
                values << valuesOf(rows.at(j));
            db.exec(insertText(int(rows.size() - i)), values);
        }
    }
};

StockPoster::StockPoster(Database& db) : d(std::make_unique<Impl>(db)) {}

// Defined here, where Impl is complete, as unique_ptr needs for its deleter.
StockPoster::~StockPoster() = default;

void StockPoster::setDocument(const StockDocument& document)
{
    // Never NULL in the journal: a posting without a document names none.
    auto text = [](const QString& t) { return t.isNull() ? QString("") : t; };
    d->document = {text(document.kind), text(document.number), text(document.operatorName)};
}

PostOutcome StockPoster::AddLine(const StockEffect& effect, StockDirection direction, const StockLine& line)
{
    PostOutcome out;
    const QString code = line.code.trimmed();
    // An empty code stages nothing and returns with goodsFound false.
    if (code.isEmpty())
        return out;

    auto noteMissing = [this](const QString& w) {
        if (!m_missing.contains(w))
            m_missing << w;
    };
    // A missing warehouse does not stop the line: the line is staged and can still move the
    // totals.
    TableStatements& w = d->warehouse(line.warehouse);
    if (w.missing) {
        out.warehouseMissing = true;
        noteMissing(line.warehouse);
    }

    const qsizetype g = d->readGoods(code);
    // An unknown goods item stages nothing, though warehouseMissing may already be set.
    if (g < 0)
        return out;
    out.goodsFound = true;
    const GoodsUnits& goods = d->goods.at(g);

    const Decimal q = line.baseQuantity ? *line.baseQuantity : BaseQuantity(goods, line.unit, line.quantity);
    // 金额 is a money column: the value moves with the four decimals it can hold, so that
    // both engines store the same and an un-audit gives back exactly what was posted.
    const bool atLineAmount = effect.kind == StockEffectKind::Move && effect.rule.value == StockValue::LineAmount;
    // The line amount is used only for a Move whose rule asks for it. Otherwise the value is base
    // quantity times 进价, for example 36 at 1.25 giving 45.
    const Decimal a = (atLineAmount ? line.amount : q * goods.cost).round(4);

    StagedLine s;
    s.warehouse = line.warehouse;
    s.code = code;
    s.sequence = line.sequence;
    s.goods = g;
    s.missing = w.missing;
    switch (effect.kind) {
    case StockEffectKind::Move: {
        // An un-audit reverses the rule's audit sign, so a line posted out at audit comes back in.
        const int sign = direction == StockDirection::Audit ? effect.rule.auditSign : -effect.rule.auditSign;
        s.quantity = sign < 0 ? -q : q;
        s.value = sign < 0 ? -a : a;
        out.quantity = s.quantity;
        out.value = s.value;
        d->stage(s, out);
        break;
    }
    // At audit, the source warehouse loses q and the target gains it, and 库存 is untouched.
    // Un-audit swaps them. Two outcomes are staged and the source's is returned.
    case StockEffectKind::Transfer: {
        const bool audit = direction == StockDirection::Audit;
        s.movesTotals = false;
        s.quantity = audit ? -q : q;
        s.value = audit ? -a : a;
        out.quantity = s.quantity;
        out.value = s.value;
        d->stage(s, out);
        // The copy keeps movesTotals false and the same sequence.
        StagedLine into = s;
        TableStatements& target = d->warehouse(line.targetWarehouse);
        into.warehouse = line.targetWarehouse;
        into.missing = target.missing;
        if (target.missing)
            noteMissing(line.targetWarehouse);
        into.quantity = -s.quantity;
        into.value = -s.value;
        PostOutcome intoOut = out;
        intoOut.warehouseMissing = target.missing;
        intoOut.quantity = into.quantity;
        intoOut.value = into.value;
        d->stage(into, intoOut);
        break;
    }
    case StockEffectKind::Count:
        if (direction == StockDirection::Audit) {
            s.counted = true;
            // A count leaves 库存2 alone. Its value is set at Post from the book figure.
            s.movesCopy = false;
            s.quantity = q;
            d->stage(s, out);
        }
        // An un-audit gives back what the audit moved: AddJournalReversal.
        break;
    }
    return out;
}

// Stages the negation of every journal row of the current document number, summed per warehouse,
// code and sequence. It returns false only when the number has no journal rows at all.
bool StockPoster::AddJournalReversal(bool movesTotals, bool movesCopy)
{
    // A number names one document for ever, so its journal rows are the document's.
    const Rows rows = d->db.query(QStringLiteral("select 仓库,编码,序号,sum(数量),sum(金额),count(*) from 库存流水 "
                                                 "where 单号=? group by 仓库,编码,序号 order by 仓库,编码,序号"),
                                  {d->document.number});
    if (rows.isEmpty())
        return false;
    for (const Row& r : rows) {
        const Decimal q = Decimal::fromVariant(r.value(3));
        const Decimal a = Decimal::fromVariant(r.value(4)).round(4);
        // Groups that net to zero, such as a document already reversed, are skipped.
        if (q.isZero() && a.isZero())
            continue;
        StagedLine s;
        s.warehouse = r.value(0).toString();
        s.code = r.value(1).toString();
        s.sequence = r.value(2).toInt();
        s.goods = d->readGoods(s.code);
        if (s.goods < 0)
            continue; // the goods item and its stock rows are gone
        s.movesTotals = movesTotals;
        s.movesCopy = movesCopy;
        s.missing = d->warehouse(s.warehouse).missing;
        if (s.missing && !m_missing.contains(s.warehouse))
            m_missing << s.warehouse;
        // Staged as ordinary moves, never as counts, so a count is undone by the exact journal
        // figures.
        s.quantity = -q;
        s.value = -a;
        PostOutcome out;
        out.goodsFound = true;
        out.warehouseMissing = s.missing;
        out.quantity = s.quantity;
        out.value = s.value;
        d->stage(s, out);
    }
    return true;
}

void StockPoster::Post()
{
    // Summed per stock row, in (warehouse, code) order.
    std::map<std::pair<QString, QString>, RowChange> rows;
    for (qsizetype i = 0; i < d->staged.size(); ++i) {
        const StagedLine& s = d->staged.at(i);
        // The map orders rows by warehouse, then code, so rows are updated in one sorted order.
        RowChange& r = rows[{s.warehouse, s.code}];
        r.goods = s.goods;
        r.missing = s.missing;
        r.lines << i;
        if (s.counted) {
            r.counts = true;
            r.counted += s.quantity;
        } else {
            r.quantity += s.quantity;
            r.value += s.value;
        }
    }

    // Per goods item, what the totals move by; in code order.
    std::map<QString, std::pair<Decimal, Decimal>> totalChanges;
    std::map<QString, std::pair<Decimal, Decimal>> copyChanges;
    QList<QVariantList> journal;
    for (auto& [key, r] : rows) {
        const GoodsUnits& g = d->goods.at(r.goods);
        if (r.counts) {
            // The counted figure replaces the book figure: the row is locked and read first.
            TableStatements& t = d->warehouse(key.first);
            if (t.missing)
                throw ActionRefusal(QStringLiteral("盘点仓库[") + key.first +
                                    QStringLiteral("]已经不存在,不能更新库存!"));
            const auto book = d->readLocked(key.first, t, key.second);
            // Without a row for the code, the whole row is skipped: no totals change, and its
            // outcomes stay unposted.
            if (!book)
                continue;
            // Example: a book of 40 and a count of 35 at cost 2 give -5. With a book 金额 of 80, the
            // value is 70-80 = -10. Non-count lines on the same row add to this.
            r.quantity += r.counted - book->first;
            r.value += (r.counted * g.cost).round(4) - book->second;
        }
        // A missing warehouse and a zero net change both skip the update, so posted stays false.
        if (!r.missing && !(r.quantity.isZero() && r.value.isZero()))
            r.posted = d->move(d->warehouse(key.first), g, r.quantity, r.value).has_value();
        bool totals = false;
        bool copy = false;
        for (const qsizetype i : r.lines) {
            totals = totals || d->staged.at(i).movesTotals;
            // 库存2 moves only with lines that move 库存 and do not leave the copy alone.
            copy = copy || (d->staged.at(i).movesTotals && d->staged.at(i).movesCopy);
        }
        // Totals are summed whether or not the warehouse row was updated.
        if (totals) {
            auto& change = totalChanges[key.second];
            change.first += r.quantity;
            change.second += r.value;
        }
        if (copy) {
            auto& change = copyChanges[key.second];
            change.first += r.quantity;
            change.second += r.value;
        }
    }

    QHash<QString, bool> totalsPosted;
    if (!totalChanges.empty()) {
        TableStatements& t = d->totals();
        QList<std::pair<QString, Decimal>> after;
        for (const auto& [code, change] : totalChanges) {
            // A code whose lines net to zero across warehouses is not updated and is not marked
            // posted.
            if (change.first.isZero() && change.second.isZero())
                continue;
            const GoodsUnits& g = d->goods.at(d->goodsIndex.value(code));
            // A code without a 库存 row is neither updated nor marked.
            if (const std::optional<Decimal> q = d->move(t, g, change.first, change.second)) {
                after.append({code, *q});
                totalsPosted.insert(code, true);
            }
        }
        for (const auto& [code, q] : after) {
            const auto copy = copyChanges.find(code);
            if (copy == copyChanges.end() || (copy->second.first.isZero() && copy->second.second.isZero()))
                continue;
            const GoodsUnits& g = d->goods.at(d->goodsIndex.value(code));
            // Only codes whose 库存 row moved reach here. 库存2's 组合库存 is taken from 库存's new
            // quantity.
            d->copyMove->exec({copy->second.first.toVariant(), copy->second.second.toVariant(), packText(q, g), code});
        }
    }

    d->flushAllPacks();

    // The journal holds what moved: a count's one row per stock row, every other line its own.
    for (const auto& [key, r] : rows) {
        const bool totals = totalsPosted.value(key.second);
        for (const qsizetype i : r.lines) {
            const StagedLine& s = d->staged.at(i);
            PostOutcome& out = d->outcomes[s.outcome];
            // Every line's outcome is filled, including rows that moved nothing.
            out.warehousePosted = r.posted;
            out.totalsPosted = s.movesTotals && totals;
            if (r.counts) {
                out.quantity = r.quantity;
                out.value = r.value;
            }
        }
        // The journal is written when the warehouse row moved, or when the warehouse is gone but
        // 库存 moved. AddJournalReversal can then find those rows.
        const bool moved = r.posted || (r.missing && totals);
        if (!moved)
            continue;
        if (r.counts) {
            // A count writes one row with the row's net change, under its first line's sequence.
            journal.append(QVariantList{key.second, key.first, d->document.kind, d->document.number,
                            d->staged.at(r.lines.first()).sequence, r.quantity.toVariant(), r.value.toVariant()});
            continue;
        }
        for (const qsizetype i : r.lines) {
            const StagedLine& s = d->staged.at(i);
            // Lines of zero quantity and value leave no journal row.
            if (s.quantity.isZero() && s.value.isZero())
                continue;
            journal.append(QVariantList{s.code, s.warehouse, d->document.kind, d->document.number, s.sequence,
                            s.quantity.toVariant(), s.value.toVariant()});
        }
    }
    if (!journal.isEmpty())
        d->writeJournal(journal);
    // The staged lines are cleared, but outcomes stay until the next line is staged.
    d->staged.clear();
}

PostOutcome StockPoster::PostStockLine(const StockRule& rule, StockDirection direction, const StockLine& line)
{
    const PostOutcome staged = AddLine(StockEffect(rule), direction, line);
    if (!staged.goodsFound)
        return staged;
    // The last staged outcome. For a transfer, this is the target warehouse's line. Any lines
    // staged earlier are posted too.
    const qsizetype index = d->outcomes.size() - 1;
    Post();
    return d->outcomes.at(index);
}

QString StockPoster::missingWarehouseText(const StockRule& rule, const QString& warehouse)
{
    // The rule's warehouse word is the %1, and the warehouse name is the %2.
    return QStringLiteral("警告：下面的%1--[%2]已经被删除!").arg(rule.warehouseWord, warehouse);
}

} // namespace mzt
