/*
 * Lists stock from the totals table 库存 or from one warehouse's stock table, joined to 商品, as
 * report rows whose columns follow StockListFields. stockStatement builds the SQL and its bound
 * values, and QueryStock and StockListSql both run it. With weighted-average costing, each row is
 * priced from the sums of audited receipts for the same goods name. When the sort is by a value
 * computed while reading, QueryStock sorts after reading. StockDistribution shows one code across
 * warehouses, and FindGoodsForStock picks a search from the shape of the typed text.
 */
#include "stockquery.h"

#include "packs.h"

#include "decimal.h"
#include "stocktables.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace mzt {

namespace {

const QString totalTable = QStringLiteral("库存");

// Indexes into a result row; each entry's position matches its field's position in
// StockListFields, 15 in all.
enum Field
{
    Code,
    Barcode,
    Name,
    Unit,
    Quantity,
    WeightedPrice,
    Value,
    Cost,
    Wholesale,
    Retail,
    Supplier,
    CostNote,
    Packing,
    PackNames,
    Packs
};

// "!" escapes the wildcards of a typed text in "like ? escape '!'".
QString likeLiteral(const QString& text)
{
    // Example: 10%_! becomes 10!%!_!!, so each typed wildcard matches only itself.
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == u'!' || c == u'%' || c == u'_')
            out += u'!';
        out += c;
    }
    return out;
}

QString containsPattern(const QString& text)
{
    return QLatin1Char('%') + likeLiteral(text) + QLatin1Char('%');
}

QString likeTerm(const Dialect& d, const QString& column)
{
    // The dialect's case-insensitive like, with the same "!" escape that likeLiteral writes.
    return d.likeInsensitive(column) + QStringLiteral(" escape '!'");
}

// The SQL expression a stored field sorts by.
QString orderExpression(const QString& field, const QString& table)
{
    static const QHash<QString, QString> goodsColumns = {
        {QStringLiteral("备注"), QStringLiteral("商品.备注")},
        {QStringLiteral("品名"), QStringLiteral("商品.品名")},
        {QStringLiteral("单位"), QStringLiteral("商品.单位")},
        {QStringLiteral("进价"), QStringLiteral("商品.进价")},
        {QStringLiteral("批价"), QStringLiteral("商品.批价")},
        {QStringLiteral("售价"), QStringLiteral("商品.售价")},
        {QStringLiteral("公司名"), QStringLiteral("商品.公司名")},
    };
    // Only these three fields are read from the stock table itself. Any field in neither place
    // gives an empty string, which stockStatement rejects unless it sorts after reading.
    if (field == QStringLiteral("编码") || field == QStringLiteral("数量") || field == QStringLiteral("金额"))
        return table + QLatin1Char('.') + field;
    return goodsColumns.value(field);
}

int compareValues(const QVariant& a, const QVariant& b)
{
    // Empty values first, as an ascending list shows them.
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    const Decimal x = Decimal::fromVariant(a);
    const Decimal y = Decimal::fromVariant(b);
    return x < y ? -1 : (y < x ? 1 : 0);
}

Rows finderQuery(Database& db, const QString& condition, const QVariantList& values)
{
    // The first placeholder is 淘汰否, so condition must begin with " and" and bind its values after
    // it.
    QVariantList all = {QStringLiteral("否")};
    all << values;
    return db.query(QStringLiteral("select 编码,条码,品名,批价,售价 from 商品 where 淘汰否=?") + condition +
                        QStringLiteral(" order by 编码"),
                    all);
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isLatinLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

} // namespace

const QStringList& StockListFields()
{
    static const QStringList fields = {
        QStringLiteral("编码"), QStringLiteral("备注"),   QStringLiteral("品名"),   QStringLiteral("单位"),
        QStringLiteral("数量"), QStringLiteral("加权价"), QStringLiteral("金额"),   QStringLiteral("进价"),
        QStringLiteral("批价"), QStringLiteral("售价"),   QStringLiteral("公司名"), QStringLiteral("计价"),
        QStringLiteral("柜组"), QStringLiteral("换算数"), QStringLiteral("件数"),
    };
    return fields;
}

namespace {

// sql and values are ready to run; weighted tells QueryStock to read the two sum columns;
// orderField is used only when orderHere is set.
struct StockStatement
{
    QString sql;
    QVariantList values;
    bool weighted = false;
    bool orderHere = false; // ordered after reading, by a computed value
    QString orderField;
};

StockStatement stockStatement(Database& db, const StockQuery& query)
{
    const Dialect& d = db.dialect();
    // Without a warehouse the totals table is listed. The warehouse name is checked as a stock
    // table and quoted before it goes into the SQL text.
    QString table = totalTable;
    if (!query.warehouse.isEmpty()) {
        // Only a warehouse's own stock table may be listed.
        if (!StockTables::isWarehouseTable(db, query.warehouse))
            throw DbError(QStringLiteral("仓库“%1”的库存表不存在").arg(query.warehouse));
        table = quoteIdentifier(query.warehouse);
    }
    const bool weighted = query.cost == CostMethod::WeightedAverage;
    const QString orderField = query.orderField.isEmpty() ? QStringLiteral("品名") : query.orderField;
    // 金额 and 加权价 are computed in Decimal while reading under weighted costing, so SQL cannot sort
    // by them.
    const bool orderHere =
        weighted && (orderField == QStringLiteral("金额") || orderField == QStringLiteral("加权价"));
    const QString orderSql = orderHere ? QString() : orderExpression(orderField, table);
    if (!orderHere && orderSql.isEmpty())
        throw DbError(QStringLiteral("不能按“%1”排序").arg(orderField));

    // Column positions: 0 编码 through 9 公司名, then 10 and 11 for the weighted sums when present; 柜组
    // and 换算数 follow at 10 and 11, or at 12 and 13. QueryStock reads by these positions. The inner
    // join drops stock rows that have no 商品 row.
    QString sql = QStringLiteral("select ") + table + QStringLiteral(".编码,商品.备注,商品.品名,商品.单位,") +
                  table + QStringLiteral(".数量,") + table +
                  QStringLiteral(".金额,商品.进价,商品.批价,商品.售价,商品.公司名");
    if (weighted)
        sql += QStringLiteral(",w.金额合计,w.数量合计");
    sql += QStringLiteral(",商品.柜组,商品.换算数");
    sql += QStringLiteral(" from ") + table + QStringLiteral(" join 商品 on 商品.编码=") + table +
           QStringLiteral(".编码");
    QVariantList values;
    if (weighted) {
        // The sums per goods name; the division is done exactly in Decimal below.
        sql +=
            QStringLiteral(" left join (select 进货子.品名 as 品名,sum(进货子.金额) as 金额合计,"
                           "sum(进货子.数量) as 数量合计 from 进货主 join 进货子 on 进货子.单号=进货主.单号 "
                           "where 进货主.审核标志=? group by 进货子.品名) w on w.品名=商品.品名");
        values << 1;
    }
    sql += QStringLiteral(" where 1=1");
    // Compared at the six decimals quantities have: SQLite adds them as binary fractions,
    // and a row brought back to zero must not show as a tiny stock.
    switch (query.filter) {
    case StockFilter::Zero:
        sql += QStringLiteral(" and round(") + table + QStringLiteral(".数量,6)=0");
        break;
    case StockFilter::Negative:
        sql += QStringLiteral(" and round(") + table + QStringLiteral(".数量,6)<0");
        break;
    case StockFilter::Positive:
        sql += QStringLiteral(" and round(") + table + QStringLiteral(".数量,6)>0");
        break;
    case StockFilter::All:
        break;
    case StockFilter::Goods:
        // An empty name lists every goods item, also those without a name.
        if (query.fuzzy && !query.name.isEmpty()) {
            sql += QStringLiteral(" and 商品.品名 like ? escape '!'");
            values << containsPattern(query.name);
        } else if (!query.fuzzy && !query.name.isEmpty()) {
            sql += QStringLiteral(" and 商品.品名=?");
            values << query.name;
        }
        break;
    }
    // An empty supplier box matches goods without a supplier too.
    if (!query.supplier.isEmpty()) {
        sql += QStringLiteral(" and ") + likeTerm(d, QStringLiteral("商品.公司名"));
        values << containsPattern(query.supplier);
    }
    const QString direction = query.descending ? QStringLiteral(" desc") : QStringLiteral(" asc");
    // Ties in the chosen field are ordered by code in the same direction, which keeps the order
    // stable between runs.
    if (!orderHere)
        sql += QStringLiteral(" order by ") + orderSql + direction + QStringLiteral(",") + table +
               QStringLiteral(".编码") + direction;
    return StockStatement{sql, values, weighted, orderHere, orderField};
}

} // namespace

QString StockUnitText(const QString& storedUnit)
{
    // The unit column shows only the smallest unit taken from the stored 单位.
    return SmallestUnitOf(storedUnit);
}

QString StockPackText(const QVariant& quantity, const QString& packing, const QString& names)
{
    // Goods with fewer than two unit names get an empty 件数 rather than a pack breakdown.
    if (PackUnitNames(packing, names).size() < 2)
        return QString();
    return SplitIntoPacks(Decimal::fromVariant(quantity), packing, names);
}

QString StockReportTitle(const StockQuery& query)
{
    const QString where = query.warehouse.isEmpty() ? QStringLiteral("全部仓库") : query.warehouse;
    return QStringLiteral("库存查询信息报表(") + where + QLatin1Char(')');
}

std::optional<StockListStatement> StockListSql(Database& db, const StockQuery& query)
{
    // For any cost method other than Fifo nothing is returned, because the weighted columns are
    // only filled in by QueryStock.
    if (query.cost != CostMethod::Fifo)
        return std::nullopt;
    const StockStatement st = stockStatement(db, query);
    return StockListStatement{st.sql, st.values};
}

ReportData QueryStock(Database& db, const StockQuery& query)
{
    const StockStatement st = stockStatement(db, query);
    const QString& sql = st.sql;
    const QVariantList& values = st.values;
    const bool weighted = st.weighted;
    const bool orderHere = st.orderHere;
    const QString& orderField = st.orderField;

    // Read straight off a forward-only cursor: a list of 100,000 goods must not build a
    // record per row before it is converted.
    QSqlQuery r(db.connection());
    // Prefers the driver's database text, and falls back to the generic error text when it is
    // blank.
    const auto fail = [&] {
        const QSqlError e = r.lastError();
        return DbError(e.databaseText().trimmed().isEmpty() ? e.text() : e.databaseText(), sql);
    };
    r.setForwardOnly(true);
    if (!r.prepare(sql))
        throw fail();
    for (int i = 0; i < values.size(); ++i)
        r.bindValue(i, values.at(i));
    if (!r.exec())
        throw fail();
    ReportData out;
    out.columns = StockListFields();
    while (r.next()) {
        QVariantList v(out.columns.size());
        v[Code] = r.value(0).toString();
        v[Barcode] = r.value(1).toString();
        v[Name] = r.value(2).toString();
        v[Unit] = StockUnitText(r.value(3).toString());
        const Decimal quantity = Decimal::fromVariant(r.value(4));
        v[Quantity] = QVariant::fromValue(quantity);
        if (weighted) {
            const Decimal sumQuantity = Decimal::fromVariant(r.value(11));
            // Example: audited receipts summing 120 over 10 units give a price of 12, so a stock
            // of 3 is valued at 36. A null or zero sum avoids dividing by zero.
            if (!r.value(10).isNull() && !sumQuantity.isZero()) {
                const Decimal price = Decimal::fromVariant(r.value(10)) / sumQuantity;
                v[WeightedPrice] = QVariant::fromValue(price);
                v[Value] = QVariant::fromValue(quantity * price);
            } else {
                // Brought in by other receipts only (or never): valued at today's 进价, and
                // said so, rather than left out of the total.
                const Decimal price = Decimal::fromVariant(r.value(6));
                v[WeightedPrice] = QVariant::fromValue(price);
                v[Value] = QVariant::fromValue(quantity * price);
                v[CostNote] = CurrentCostNote();
            }
        } else {
            // Without weighted costing, 金额 is the stock row's stored value and 加权价 stays empty.
            v[Value] = QVariant::fromValue(Decimal::fromVariant(r.value(5)));
        }
        v[Cost] = QVariant::fromValue(Decimal::fromVariant(r.value(6)));
        v[Wholesale] = QVariant::fromValue(Decimal::fromVariant(r.value(7)));
        v[Retail] = QVariant::fromValue(Decimal::fromVariant(r.value(8)));
        v[Supplier] = r.value(9).toString();
        // 柜组 moves two columns right when the weighted sums are selected.
        const int packing = weighted ? 12 : 10;
        v[Packing] = r.value(packing).toString();
        v[PackNames] = r.value(packing + 1).toString();
        v[Packs] = StockPackText(v[Quantity], v[Packing].toString(), v[PackNames].toString());
        out.rows.append(std::move(v));
    }
    // Releases the cursor before the in-memory sort.
    r.finish();
    if (orderHere) {
        const int column = orderField == QStringLiteral("金额") ? Value : WeightedPrice;
        const bool desc = query.descending;
        // Empty values sort first ascending and last descending, because desc flips every
        // comparison; equal values fall back to the code.
        std::stable_sort(out.rows.begin(), out.rows.end(), [&](const QVariantList& a, const QVariantList& b) {
            const int c = compareValues(a.at(column), b.at(column));
            if (c != 0)
                return desc ? c > 0 : c < 0;
            return desc ? a.at(Code).toString() > b.at(Code).toString()
                        : a.at(Code).toString() < b.at(Code).toString();
        });
    }
    return out;
}

Rows StockDistribution(Database& db, const QString& code)
{
    Rows out;
    // Warehouses are visited in 货位 ID order. A name without a stock table is skipped, not treated
    // as an error.
    for (const QString& w : db.column(QStringLiteral("select 货位名称 from 货位 order by ID"))) {
        if (!StockTables::isWarehouseTable(db, w))
            continue;
        const QString t = quoteIdentifier(w);
        // The warehouse name is bound as the 货位 column so that each row says where it came from.
        out << db.query(QStringLiteral("select 商品.编码,商品.备注,商品.品名,") + t +
                            QStringLiteral(".数量,") + t + QStringLiteral(".金额,? as 货位 from ") + t +
                            QStringLiteral(" join 商品 on ") + t +
                            QStringLiteral(".编码=商品.编码 where 商品.编码=?"),
                        {w, code});
    }
    return out;
}

Rows FindGoodsForStock(Database& db, const QString& rawText)
{
    const Dialect& d = db.dialect();
    const QString text = rawText.trimmed();
    try {
        // Empty input lists every goods item not retired.
        if (text.isEmpty())
            return finderQuery(db, {}, {});
        const QChar first = text.at(0);
        const QString pattern = containsPattern(text);
        Rows rows;
        // Digits decide by length: up to 6 digits searches names containing the text, exactly 7
        // digits is an exact 编码, and more is an exact 备注. For example, "123" finds names
        // containing 123.
        if (isDigit(first) && text.size() <= 6)
            rows = finderQuery(db, QStringLiteral(" and 品名 like ? escape '!'"), {pattern});
        else if (isDigit(first) && text.size() == 7)
            rows = finderQuery(db, QStringLiteral(" and 编码=?"), {text});
        else if (isDigit(first))
            rows = finderQuery(db, QStringLiteral(" and 备注=?"), {text});
        else if (isLatinLetter(first))
            rows = finderQuery(db, QStringLiteral(" and ") + likeTerm(d, QStringLiteral("条码")), {pattern});
        else
            // Bracketed so that retired goods stay out.
            rows = finderQuery(db,
                               QStringLiteral(" and (") + likeTerm(d, QStringLiteral("条码")) +
                                   QStringLiteral(" or 品名 like ? escape '!' or ") +
                                   likeTerm(d, QStringLiteral("编码")) + QStringLiteral(")"),
                               {pattern, pattern, pattern});
        if (!rows.isEmpty())
            return rows;
        // When the first search finds nothing, a wider one also tries the text as an exact 备注.
        return finderQuery(db,
                           QStringLiteral(" and (") + likeTerm(d, QStringLiteral("条码")) +
                               QStringLiteral(" or 品名 like ? escape '!' or ") +
                               likeTerm(d, QStringLiteral("编码")) + QStringLiteral(" or 备注=?)"),
                           {pattern, pattern, pattern, text});
    } catch (const DbError&) {
        // Any database error falls back to the full list of goods not retired, not to an error.
        return finderQuery(db, {}, {});
    }
}

} // namespace mzt
