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
};

QList<TextColumn> textColumns(const GoodsTextSearch& s)
{
    return {{"条码", s.quickCode, true},
            {"品名", s.name, false},
            {"编码", s.code, false},
            {"备注", s.barcode, false}};
}

// The longest run of characters of a like pattern that are no wildcards: the trigram
// indexes serve a pattern only through a run of three or more.
int longestLiteralRun(const QString& text)
{
    int longest = 0;
    int run = 0;
    for (const QChar c : text) {
        run = (c == QLatin1Char('%') || c == QLatin1Char('_')) ? 0 : run + 1;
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
        if (run.size() >= 3)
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

// The goods rows worth reading for a contains term of three or more characters, from the
// trigram indexes: the FTS5 table 商品检索 on SQLite, the pg_trgm indexes on PostgreSQL (the
// planner picks them for a query without an order). nullopt when the term is too short for
// them or names too many rows for that to pay.
std::optional<Rows> indexedGoods(Database& db, const GoodsTextSearch& search, const QString& text, int limit,
                                 int offset)
{
    const QString trimmed = text.trimmed();
    if (longestLiteralRun(trimmed) < 3)
        return std::nullopt;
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

    QStringList contains;
    QStringList equals;
    QVariantList containValues;
    QVariantList equalValues;
    for (const TextColumn& c : columns) {
        const QString column = QString::fromUtf8(c.name);
        QString term;
        QVariantList& values = c.match == GoodsTextMatch::Contains ? containValues : equalValues;
        if (c.match == GoodsTextMatch::None)
            continue;
        if (c.activeOnly) {
            term = QStringLiteral("淘汰否 = ? and ");
            values << activeFlag;
        }
        if (c.match == GoodsTextMatch::Contains) {
            term += d.likeInsensitive(column);
            values << pattern;
            contains << QLatin1Char('(') + term + QLatin1Char(')');
        } else {
            term += column + QStringLiteral(" = ?");
            values << text;
            equals << QLatin1Char('(') + term + QLatin1Char(')');
        }
    }
    // The row's own text decides; the index only names the rows worth reading.
    QStringList terms;
    QVariantList values;
    if (!candidates.isEmpty()) {
        terms << QStringLiteral("(ID in (") + placeholders(candidates.size()) + QStringLiteral(") and (") +
                     contains.join(QStringLiteral(" or ")) + QStringLiteral("))");
        for (const Row& r : candidates)
            values << r.value(0);
        values << containValues;
    }
    terms << equals;
    values << equalValues;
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
