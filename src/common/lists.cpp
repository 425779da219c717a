#include "lists.h"

#include <QDate>

#include <limits>
#include <optional>

namespace mzt {

void FillNameList(Database& db, int kind, QStringList& list)
{
    QString sql;
    switch (kind) {
    case 0:
    case 3:
        sql = QStringLiteral("select 货位名称 from 货位 order by 货位名称");
        break;
    case 1:
        sql = QStringLiteral("select 业务员姓名 from 业务员 order by 业务员姓名");
        break;
    case 2:
        sql = QStringLiteral("select 科目名称 from 银行账户");
        break;
    default:
        return;
    }
    list += db.column(sql);
}

void FillFinanceList(Database& db, int kind, QStringList& list)
{
    static const char* const statements[] = {
        "select 经手人 from 经手人 order by 经手人",
        "select 账户名称 from 银行帐户表 order by 账户名称",
        "select 账户名称 from 其它收入 order by 账户名称",
        "select 账户名称 from 其它支出 order by 账户名称",
        "select 科目名称 from 银行账户 order by 科目名称",
    };
    list.clear();
    if (kind < 0 || kind > 4)
        return;
    try {
        list = db.column(QString::fromUtf8(statements[kind]));
    } catch (const DbError&) {
        // An unreadable list stays as far as it was read: here, empty.
    }
}

void FillSiteList(Database& db, QStringList& list)
{
    list += db.column(QStringLiteral("select 站点名称 from 站点 order by 站点名称"));
    list.append(QStringLiteral("所有站点"));
}

namespace {

const QString activeFlag = QStringLiteral("否");
const QString goodsOrder = QStringLiteral(" order by 条码, 编码");

// More candidates than this from the trigram index mean a common term: walking the goods in
// 条码 order then fills a page sooner than sorting every match.
constexpr int candidateLimit = 1000;

struct TextColumn
{
    const char* name;
    GoodsTextMatch match;
    bool activeOnly;
    bool pairIndexed; // in the character pair index 商品字组
};

QList<TextColumn> textColumns(const GoodsTextSearch& s)
{
    return {{"条码", s.quickCode, true, true},
            {"品名", s.name, false, true},
            {"编码", s.code, false, true},
            {"备注", s.barcode, false, false}};
}

// The longest run of characters of a like pattern that are no wildcards, in code points as the
// databases count them: the trigram indexes serve a pattern only through a run of three or more.
int longestLiteralRun(const QString& text)
{
    int longest = 0;
    int run = 0;
    for (const uint c : text.toUcs4()) {
        run = (c == u'%' || c == u'_') ? 0 : run + 1;
        longest = qMax(longest, run);
    }
    return longest;
}

QString page(int limit, int offset, QVariantList& values)
{
    if (limit <= 0 && offset <= 0)
        return {};
    values << (limit > 0 ? qint64(limit) : std::numeric_limits<qint64>::max()) << qint64(qMax(offset, 0));
    return QStringLiteral(" limit ? offset ?");
}

QString placeholders(qsizetype n)
{
    QString s;
    s.reserve(n * 2);
    for (qsizetype i = 0; i < n; ++i)
        s += i ? QStringLiteral(",?") : QStringLiteral("?");
    return s;
}

// The plain statement: every term tested on the goods row itself, walking the goods in 条码
// order, so that a page of a common term is found after a few rows.
Rows scanGoods(Database& db, const GoodsTextSearch& search, const QString& text, int limit, int offset)
{
    const Dialect& d = db.dialect();
    const QString pattern = QLatin1Char('%') + text.trimmed() + QLatin1Char('%');
    QStringList terms;
    QVariantList values;
    for (const TextColumn& c : textColumns(search)) {
        if (c.match == GoodsTextMatch::None)
            continue;
        const QString column = QString::fromUtf8(c.name);
        QString term =
            c.match == GoodsTextMatch::Contains ? d.likeInsensitive(column) : column + QStringLiteral(" = ?");
        if (c.activeOnly) {
            term = QStringLiteral("(淘汰否 = ? and ") + term + QLatin1Char(')');
            values << activeFlag;
        }
        values << (c.match == GoodsTextMatch::Contains ? pattern : text);
        terms << term;
    }
    if (terms.isEmpty())
        return {};
    QString sql = QStringLiteral("select ") + search.columns + QStringLiteral(" from 商品 where ") +
                  terms.join(QStringLiteral(" or ")) + goodsOrder;
    sql += page(limit, offset, values);
    return db.query(sql, values);
}

// The full-text query of a like pattern: each run of three or more characters without
// wildcards as a phrase (a phrase of trigrams is a substring), in the given columns.
QString matchQuery(const QString& text, const QStringList& columns)
{
    QStringList phrases;
    QString run;
    auto flush = [&] {
        if (run.toUcs4().size() >= 3)
            phrases << QLatin1Char('"') + QString(run).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                           QLatin1Char('"');
        run.clear();
    };
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_'))
            flush();
        else
            run += c;
    }
    flush();
    return QLatin1Char('{') + columns.join(QLatin1Char(' ')) + QStringLiteral("} : (") +
           phrases.join(QStringLiteral(" AND ")) + QLatin1Char(')');
}

// The longest run of a like pattern's characters that are no wildcards and no backslash (an
// escape on PostgreSQL), counted in code points as the databases count them. Every goods text
// that matches the pattern holds it.
QString longestLiteral(const QString& text)
{
    QString longest;
    QString run;
    const QList<uint> points = text.toUcs4();
    qsizetype longestPoints = 0;
    qsizetype runPoints = 0;
    for (const uint c : points) {
        if (c == u'%' || c == u'_' || c == u'\\') {
            run.clear();
            runPoints = 0;
            continue;
        }
        run += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        if (++runPoints > longestPoints) {
            longestPoints = runPoints;
            longest = run;
        }
    }
    return longest;
}

// The contains and equals terms of a search, each in brackets, and their values.
struct GoodsTerms
{
    QStringList contains;
    QStringList equals;
    QVariantList containValues;
    QVariantList equalValues;
};

GoodsTerms goodsTerms(const Dialect& d, const QList<TextColumn>& columns, const QString& text,
                      const QString& pattern)
{
    GoodsTerms t;
    for (const TextColumn& c : columns) {
        if (c.match == GoodsTextMatch::None)
            continue;
        const QString column = QString::fromUtf8(c.name);
        QVariantList& values = c.match == GoodsTextMatch::Contains ? t.containValues : t.equalValues;
        QString term;
        if (c.activeOnly) {
            term = QStringLiteral("淘汰否 = ? and ");
            values << activeFlag;
        }
        if (c.match == GoodsTextMatch::Contains) {
            term += d.likeInsensitive(column);
            values << pattern;
            t.contains << QLatin1Char('(') + term + QLatin1Char(')');
        } else {
            term += column + QStringLiteral(" = ?");
            values << text;
            t.equals << QLatin1Char('(') + term + QLatin1Char(')');
        }
    }
    return t;
}

// A term whose longest literal run has one or two characters, from the character pair index
// 商品字组: the rows of the run's upper-case text walked in 条码, 编码 order (they carry both),
// each goods row tested on its own text, so that a page costs its rows however many goods
// match. nullopt when a column outside the index (备注) is searched by containing, or when
// a goods item's 备注 equals the term: it could stand anywhere in the list, and the plain scan
// finds it.
std::optional<Rows> pairIndexedGoods(Database& db, const GoodsTextSearch& search, const QString& text,
                                     const QString& run, int limit, int offset)
{
    const QList<TextColumn> columns = textColumns(search);
    for (const TextColumn& c : columns)
        if (c.match == GoodsTextMatch::Contains && !c.pairIndexed)
            return std::nullopt;
    const GoodsTerms t =
        goodsTerms(db.dialect(), columns, text, QLatin1Char('%') + text.trimmed() + QLatin1Char('%'));
    if (t.contains.isEmpty())
        return std::nullopt;
    if (!t.equals.isEmpty() &&
        db.exists(QStringLiteral("select 1 from 商品 where ") + t.equals.join(QStringLiteral(" or ")),
                  t.equalValues))
        return std::nullopt;
    // PostgreSQL gets the goods row in a subquery it cannot flatten: with the goods' test in
    // the join, it estimates that test from the trigram indexes' statistics as rare and reads
    // every goods row first.
    const QString test = t.contains.join(QStringLiteral(" or "));
    QVariantList values;
    QString sql;
    if (db.dialect().isSqlite()) {
        sql =
            QStringLiteral("select ") + search.columns +
            QStringLiteral(" from 商品字组 z join 商品 on 商品.ID = z.商品ID where z.字组 = upper(?) and (") +
            test + QLatin1Char(')');
        values << run << t.containValues;
    } else {
        sql = QStringLiteral("select g.* from 商品字组 z cross join lateral (select ") + search.columns +
              QStringLiteral(" from 商品 where 商品.ID = z.商品ID and (") + test +
              QStringLiteral(") offset 0) g where z.字组 = upper(?)");
        values << t.containValues << run;
    }
    sql += QStringLiteral(" order by z.键条码, z.键编码, z.商品ID");
    sql += page(limit, offset, values);
    return db.query(sql, values);
}

// The goods rows worth reading for a contains term, from the indexes of the goods text: the
// trigram indexes for a run of three or more characters (the FTS5 table 商品检索 on SQLite,
// the pg_trgm indexes on PostgreSQL, which the planner picks for a query without an order),
// the character pair index 商品字组 for a shorter one. nullopt when the term has no run, or
// when the index does not serve it or names too many rows for that to pay.
std::optional<Rows> indexedGoods(Database& db, const GoodsTextSearch& search, const QString& text, int limit,
                                 int offset)
{
    const QString trimmed = text.trimmed();
    if (longestLiteralRun(trimmed) < 3) {
        const QString run = longestLiteral(trimmed);
        if (run.isEmpty())
            return std::nullopt;
        return pairIndexedGoods(db, search, text, run, limit, offset);
    }
    const QString pattern = QLatin1Char('%') + trimmed + QLatin1Char('%');
    const QList<TextColumn> columns = textColumns(search);
    const Dialect& d = db.dialect();
    QStringList indexed;
    QStringList likes;
    QVariantList likeValues;
    for (const TextColumn& c : columns) {
        if (c.match != GoodsTextMatch::Contains)
            continue;
        indexed << QString::fromUtf8(c.name);
        likes << d.likeInsensitive(indexed.last());
        likeValues << pattern;
    }
    if (indexed.isEmpty())
        return std::nullopt;
    const Rows candidates =
        d.isSqlite() ? db.query(QStringLiteral("select rowid from 商品检索 where 商品检索 match ? limit ?"),
                                {matchQuery(trimmed, indexed), candidateLimit + 1})
                     : db.query(QStringLiteral("select ID from 商品 where ") +
                                    likes.join(QStringLiteral(" or ")) + QStringLiteral(" limit ?"),
                                likeValues << candidateLimit + 1);
    if (candidates.size() > candidateLimit)
        return std::nullopt;

    const GoodsTerms t = goodsTerms(d, columns, text, pattern);
    // The row's own text decides; the index only names the rows worth reading.
    QStringList terms;
    QVariantList values;
    if (!candidates.isEmpty()) {
        terms << QStringLiteral("(ID in (") + placeholders(candidates.size()) + QStringLiteral(") and (") +
                     t.contains.join(QStringLiteral(" or ")) + QStringLiteral("))");
        for (const Row& r : candidates)
            values << r.value(0);
        values << t.containValues;
    }
    terms << t.equals;
    values << t.equalValues;
    if (terms.isEmpty())
        return Rows{};
    QString sql = QStringLiteral("select ") + search.columns + QStringLiteral(" from 商品 where ") +
                  terms.join(QStringLiteral(" or ")) + goodsOrder;
    sql += page(limit, offset, values);
    return db.query(sql, values);
}

} // namespace

Rows FindGoodsByText(Database& db, const GoodsTextSearch& search, const QString& text, int limit, int offset)
{
    if (auto rows = indexedGoods(db, search, text, limit, offset))
        return *rows;
    return scanGoods(db, search, text, limit, offset);
}

Rows ScanGoodsByText(Database& db, const GoodsTextSearch& search, const QString& text, int limit, int offset)
{
    return scanGoods(db, search, text, limit, offset);
}

Rows SearchGoods(Database& db, const QString& text, int limit, int offset)
{
    return FindGoodsByText(db, GoodsTextSearch{}, text, limit, offset);
}

Rows ActiveGoods(Database& db, int limit, int offset)
{
    QVariantList values{activeFlag};
    QString sql =
        QStringLiteral("select 编码,条码,品名,批价,售价,进价,单位 from 商品 where 淘汰否 = ?") + goodsOrder;
    sql += page(limit, offset, values);
    return db.query(sql, values);
}

qint64 CountRows(Database& db, const QString& table)
{
    return db.countRows(table);
}

void StockSnapshotTable(Database& db, int action, const QString& warehouse)
{
    const QString t = quoteIdentifier(warehouse);
    switch (action) {
    case 1:
        db.exec(QStringLiteral("create table ") + t +
                QStringLiteral(" (货位 TEXT, 编码 TEXT NOT NULL UNIQUE, 数量 NUMERIC(30,6) DEFAULT 0, "
                               "金额 NUMERIC(19,4) DEFAULT 0, 日期 TIMESTAMP, 标记 SMALLINT DEFAULT 0, "
                               "组合库存 TEXT)"));
        break;
    case 2:
        db.exec(QStringLiteral("drop table ") + t);
        break;
    case 3:
        db.exec(
            QStringLiteral("insert into ") + t +
                QStringLiteral(" (货位,编码,数量,金额,日期,标记,组合库存) "
                               "select ?, 编码, 0, 0, ?, 标记, ? from 库存"),
            {warehouse, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), QStringLiteral("0")});
        break;
    default:
        break;
    }
}

} // namespace mzt
