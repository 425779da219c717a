/*
 * Builds the sales and purchase statistics as rows of named columns from bills whose 审核标志 is 1 and
 * whose date lies in the filter's period. Each public Statistics method describes a grouped query
 * with a LineQuery. grouped adds the filter's conditions and sums quantity and amount per group,
 * and the caller turns each result row into a RowBuilder row of decimal text. Costed reports take
 * the unit cost either from the lines' recorded cost column (first in, first out) or from
 * weightedPrices, and profitOf derives cost, profit and rate from it. partnerSummary merges sold,
 * free and returned figures per partner and goods code.
 */
#include "statistics.h"

#include "decimal.h"
#include "filters.h"

#include <QHash>
#include <QMap>

#include <optional>

namespace mzt {

namespace {

// An absent decimal becomes a null QVariant, so the report cell stays empty instead of showing 0;
// a present one becomes its decimal text.
QVariant number(const std::optional<Decimal>& d)
{
    return d ? QVariant(d->toString()) : QVariant();
}

Decimal dec(const QVariant& v)
{
    return Decimal::fromVariant(v);
}

// Money worked out from a quantity and a unit price: to the cent.
Decimal money(const Decimal& d)
{
    return d.round(2);
}

// The two conditions in grouped split the lines between them: amount above 0 is sold, while amount
// 0 or below, or a null amount, is free.
enum class Lines
{
    Sold, // amount above 0
    Free, // amount 0 or less
};

// The grouped lines of audited bills of the period: the group columns, then Σ数量 as q and Σ金额
// as a. header/lines name the bill tables; partner is the header's partner-name column.
struct LineQuery
{
    QString header;
    QString lines;
    QStringList group; // expressions over h (header), l (lines), g (goods)
    Lines which = Lines::Sold;
    bool customerFilters = false; // area, street (sales only)
    bool salesperson = false;
    QString partnerColumn; // h.客户名称 or h.公司名; filtered by the partner text when given
    QString partnerText;
};

// The result columns are the group expressions at indexes 0 to n-1, then q and a. Callers that
// append an extra group expression, such as a cost column, read it back at index n. The audit
// flag, date range and goods-name conditions always apply; salesperson and partner conditions
// apply only when the query asks for them.
Rows grouped(Database& db, const LineQuery& q, const StatisticsFilter& f)
{
    FilterBuilder w(db.dialect());
    w.compare(QStringLiteral("h.审核标志"), "=", 1);
    w.dateRange(QStringLiteral("h.日期"), f.from, f.to);
    // coalesce makes a line with a null amount count as free rather than fall out of both sets.
    w.raw(q.which == Lines::Sold ? QStringLiteral("l.金额>0") : QStringLiteral("coalesce(l.金额,0)<=0"));
    w.contains(QStringLiteral("l.品名"), f.goods);
    if (q.salesperson)
        w.equalsChoice(QStringLiteral("h.业务员"), f.salesperson);
    if (!q.partnerColumn.isEmpty())
        w.contains(q.partnerColumn, q.partnerText);
    QString join;
    // The area and street values are trimmed before the test, so a filter of blanks adds neither
    // the join nor the conditions.
    if (q.customerFilters && (!f.area.trimmed().isEmpty() || !f.street.trimmed().isEmpty())) {
        // Only a filter by the customer's area or street needs the customer; a counter sale
        // to a walk-in customer is otherwise counted like any sale.
        join = QStringLiteral(" join 客户 c on c.编码=h.客户编码");
        w.equalsChoice(QStringLiteral("c.所处片区"), f.area);
        w.equalsChoice(QStringLiteral("c.所处街区"), f.street);
    }
    // The same list drives select, group by and order by, so rows come back sorted by the group
    // columns in their given order.
    const QString groups = q.group.join(QLatin1Char(','));
    const QString sql = QStringLiteral("select ") + groups + QStringLiteral(",sum(l.数量) as q,sum(l.金额) as a from ") +
                        q.header + QStringLiteral(" h join ") + q.lines + QStringLiteral(" l on l.单号=h.单号") +
                        QStringLiteral(" left join 商品 g on g.编码=l.编码") + join + w.where() +
                        QStringLiteral(" group by ") + groups + QStringLiteral(" order by ") + groups;
    // The filter values are bound as query parameters in the order FilterBuilder collected them.
    return db.query(sql, w.values());
}

// The weighted average purchase price of each goods name: Σ金额 ÷ Σ数量 of every line of every
// audited goods receipt of that name, whatever its date; none when nothing came in.
QHash<QString, std::optional<Decimal>> weightedPrices(Database& db)
{
    QHash<QString, std::optional<Decimal>> out;
    // This query takes no date or filter condition and is keyed by goods name (品名), not code, so
    // two codes sharing a name share a price.
    for (const Row& r : db.query(QStringLiteral("select l.品名,sum(l.金额),sum(l.数量) from 进货主 h join 进货子 l "
                                                "on l.单号=h.单号 where h.审核标志=1 group by l.品名"))) {
        const Decimal q = dec(r.value(2));
        // A zero total quantity gives no price instead of dividing by zero. For example, Σ金额 100
        // over Σ数量 40 gives 2.5.
        out.insert(r.value(0).toString(), q.isZero() ? std::nullopt : std::optional<Decimal>(dec(r.value(1)) / q));
    }
    return out;
}

struct Profit
{
    std::optional<Decimal> cost;
    std::optional<Decimal> profit;
    std::optional<Decimal> rate;
};

Profit profitOf(const Decimal& quantity, const Decimal& amount, const std::optional<Decimal>& unitCost)
{
    Profit p;
    if (!unitCost)
        return p;
    p.cost = money(quantity * *unitCost);
    p.profit = amount - *p.cost;
    if (!amount.isZero())
        p.rate = (*p.profit * Decimal(100) / amount).round(3);
    return p;
}

} // namespace

// Returns a warning text when the goods filter holds a square bracket, and an empty string when
// there is nothing to warn about.
QString Statistics::BracketProblem(const QString& goods)
{
    if (goods.contains(QLatin1Char('[')) || goods.contains(QLatin1Char(']')))
        return QStringLiteral("如果你要模糊汇总商品，请先将商品的(中括号)[  ]和括号里面的内容删除再进行商品汇总!");
    return {};
}

namespace {

// Sales lines grouped by the given columns (the goods name at nameIndex) with the cost of their
// quantity by the filter's method: the recorded 进价 of the lines (then one row per recorded
// cost) or the weighted purchase price of the goods name. Sold lines get their amount, gross
// profit and rate as well; free lines only their cost.
Rows costedSales(Database& db, const StatisticsFilter& f, const QStringList& group, const QStringList& names,
                 int nameIndex, Lines which, bool byCustomer)
{
    // With first in, first out, the recorded 成本价 becomes an extra group column, so one goods item
    // can yield several rows, one per recorded cost. Weighted prices are loaded only on the other
    // path.
    const bool fifo = f.cost == CostMethod::FirstInFirstOut;
    LineQuery q{QStringLiteral("销售主"), QStringLiteral("销售子"), group, which};
    if (fifo)
        q.group << QStringLiteral("l.成本价");
    q.customerFilters = true;
    q.salesperson = true;
    if (byCustomer) {
        q.partnerColumn = QStringLiteral("h.客户名称");
        q.partnerText = f.someCustomers ? f.customer : QString();
    }
    const bool sold = which == Lines::Sold;
    const auto prices = fifo ? QHash<QString, std::optional<Decimal>>() : weightedPrices(db);
    // The output column order is: the names, 数量, 金额 (sold only), 成本价, then 毛利 and 毛利率 (sold only).
    // The values appended in the loop below must follow the same order.
    QStringList columns = names;
    columns << QStringLiteral("数量");
    if (sold)
        columns << QStringLiteral("金额");
    columns << QStringLiteral("成本价");
    if (sold)
        columns << QStringLiteral("毛利") << QStringLiteral("毛利率");
    RowBuilder b(columns);
    const int n = int(group.size());
    Rows out;
    for (const Row& r : grouped(db, q, f)) {
        const Decimal quantity = dec(r.value(QStringLiteral("q")));
        const Decimal amount = dec(r.value(QStringLiteral("a")));
        // A goods name missing from the price table yields an empty optional, so its cost, profit
        // and rate stay empty.
        const std::optional<Decimal> unit =
            fifo ? std::optional<Decimal>(dec(r.value(n))) : prices.value(r.value(nameIndex).toString());
        QVariantList values;
        for (int i = 0; i < n; ++i)
            values << r.value(i);
        values << quantity.toString();
        if (sold) {
            const Profit p = profitOf(quantity, amount, unit);
            values << amount.toString() << number(p.cost) << number(p.profit) << number(p.rate);
        } else {
            // Free lines have no amount, so only the cost of their quantity is shown, or nothing
            // when there is no unit cost.
            values << number(unit ? std::optional<Decimal>(money(quantity * *unit)) : std::nullopt);
        }
        out << b.make(values);
    }
    return out;
}

} // namespace

Rows Statistics::CustomerGrossProfit(const StatisticsFilter& f)
{
    // The index 2 points at l.品名, the third group expression, which the weighted price look-up
    // needs.
    return costedSales(m_db, f,
                       {QStringLiteral("h.客户名称"), QStringLiteral("l.编码"), QStringLiteral("l.品名"), QStringLiteral("g.单位")},
                       {QStringLiteral("客户名称"), QStringLiteral("编码"), QStringLiteral("品名"), QStringLiteral("单位")}, 2,
                       Lines::Sold, true);
}

Rows Statistics::GoodsGrossProfit(const StatisticsFilter& f)
{
    // Here 品名 is the second group expression, so the index is 1.
    return costedSales(m_db, f, {QStringLiteral("l.编码"), QStringLiteral("l.品名"), QStringLiteral("g.单位")},
                       {QStringLiteral("编码"), QStringLiteral("品名"), QStringLiteral("单位")}, 1, Lines::Sold, false);
}

Rows Statistics::CustomerPromotions(const StatisticsFilter& f)
{
    // The grouping is the same as in CustomerGrossProfit, but over free lines, so each row carries
    // only quantity and cost.
    return costedSales(m_db, f,
                       {QStringLiteral("h.客户名称"), QStringLiteral("l.编码"), QStringLiteral("l.品名"), QStringLiteral("g.单位")},
                       {QStringLiteral("客户名称"), QStringLiteral("编码"), QStringLiteral("品名"), QStringLiteral("单位")}, 2,
                       Lines::Free, true);
}

namespace {

// Sales (or receipts) and returns of each partner and goods item, with the free quantities of
// that partner: what both summaries share.
Rows partnerSummary(Database& db, const StatisticsFilter& f, bool sales)
{
    const QString header = sales ? QStringLiteral("销售主") : QStringLiteral("进货主");
    const QString lines = sales ? QStringLiteral("销售子") : QStringLiteral("进货子");
    const QString returnHeader = sales ? QStringLiteral("销售退货主") : QStringLiteral("退货主");
    const QString returnLines = sales ? QStringLiteral("销售退货子") : QStringLiteral("退货子");
    const QString partner = sales ? QStringLiteral("h.客户名称") : QStringLiteral("h.公司名");
    const QString partnerText = sales ? (f.someCustomers ? f.customer : QString()) : (f.someSuppliers ? f.supplier : QString());
    const QStringList group{partner, QStringLiteral("l.编码"), QStringLiteral("l.品名"), QStringLiteral("g.单位")};

    struct Figures
    {
        QVariant name, code, goods, unit;
        Decimal q, a, rq, ra, free;
    };
    // The QMap keeps its keys sorted, so the output is ordered by partner and then code. The 0x1F
    // separator keeps a partner "AB" with code "C" apart from "A" with "BC".
    QMap<QString, Figures> rows; // by partner and code, in that order
    auto key = [](const Row& r) -> QString { return r.value(0).toString() + QChar(0x1F) + r.value(1).toString(); };
    // The first row seen for a key fills the descriptive columns; a code that is still invalid
    // marks an entry not yet filled. A later row with the same partner and code but a different
    // name or unit adds to those figures and keeps the first name.
    auto figures = [&](const Row& r) -> Figures& {
        Figures& x = rows[key(r)];
        if (!x.code.isValid()) {
            x.name = r.value(0);
            x.code = r.value(1);
            x.goods = r.value(2);
            x.unit = r.value(3);
        }
        return x;
    };
    // Area, street and salesperson filters apply only to sales, since the customerFilters and
    // salesperson flags take the value of sales.
    LineQuery sold{header, lines, group, Lines::Sold, sales, sales, partner, partnerText};
    for (const Row& r : grouped(db, sold, f)) {
        Figures& x = figures(r);
        x.q += dec(r.value(QStringLiteral("q")));
        x.a += dec(r.value(QStringLiteral("a")));
    }
    // Free lines pass through the same filters as the sold ones, so their quantities line up with
    // the same keys.
    LineQuery free = sold;
    free.which = Lines::Free;
    for (const Row& r : grouped(db, free, f))
        figures(r).free += dec(r.value(QStringLiteral("q")));
    // Returns: every audited return line of the period, free ones too.
    FilterBuilder w(db.dialect());
    w.compare(QStringLiteral("h.审核标志"), "=", 1);
    w.dateRange(QStringLiteral("h.日期"), f.from, f.to);
    w.contains(QStringLiteral("l.品名"), f.goods);
    w.contains(partner, partnerText);
    QString join;
    if (sales && (!f.area.trimmed().isEmpty() || !f.street.trimmed().isEmpty())) {
        join = QStringLiteral(" join 客户 c on c.编码=h.客户编码");
        w.equalsChoice(QStringLiteral("c.所处片区"), f.area);
        w.equalsChoice(QStringLiteral("c.所处街区"), f.street);
    }
    if (sales)
        w.equalsChoice(QStringLiteral("h.业务员"), f.salesperson);
    const QString groups = group.join(QLatin1Char(','));
    // The sums carry no aliases, so they are read by position: quantity at 4 and amount at 5,
    // right after the four group columns.
    for (const Row& r : db.query(QStringLiteral("select ") + groups + QStringLiteral(",sum(l.数量),sum(l.金额) from ") +
                                     returnHeader + QStringLiteral(" h join ") + returnLines +
                                     QStringLiteral(" l on l.单号=h.单号 left join 商品 g on g.编码=l.编码") + join +
                                     w.where() + QStringLiteral(" group by ") + groups,
                                 w.values())) {
        Figures& x = figures(r);
        x.rq += dec(r.value(4));
        x.ra += dec(r.value(5));
    }
    RowBuilder b(QStringList{sales ? QStringLiteral("客户名称") : QStringLiteral("供商名称"), QStringLiteral("编码"),
                             QStringLiteral("品名"), QStringLiteral("单位"),
                             sales ? QStringLiteral("销售数量") : QStringLiteral("进货数量"),
                             sales ? QStringLiteral("销售金额") : QStringLiteral("进货金额"), QStringLiteral("退货数量"),
                             QStringLiteral("退货金额"), QStringLiteral("赠送数量")});
    Rows out;
    // Rows come out in key order. Partners that appear only in returns or only as free lines still
    // get a row, with zeros elsewhere.
    for (const Figures& x : std::as_const(rows))
        out << b.make({x.name, x.code, x.goods, x.unit, x.q.toString(), x.a.toString(), x.rq.toString(), x.ra.toString(),
                       x.free.toString()});
    return out;
}

} // namespace

Rows Statistics::CustomerSales(const StatisticsFilter& f)
{
    return partnerSummary(m_db, f, true);
}

Rows Statistics::SupplierPurchases(const StatisticsFilter& f)
{
    return partnerSummary(m_db, f, false);
}

// Lists free receipt lines per supplier, date, goods code, unit and name, and prices their
// quantity as 促销金额. With first in, first out, l.原进价 is appended as group column 5 and used as the
// unit cost. Otherwise the weighted price of the name at index 4 is used.
Rows Statistics::SupplierPromotions(const StatisticsFilter& f)
{
    const bool fifo = f.cost == CostMethod::FirstInFirstOut;
    LineQuery q{QStringLiteral("进货主"), QStringLiteral("进货子"),
                {QStringLiteral("h.公司名"), QStringLiteral("h.日期"), QStringLiteral("l.编码"), QStringLiteral("g.单位"),
                 QStringLiteral("l.品名")},
                Lines::Free};
    if (fifo)
        q.group << QStringLiteral("l.原进价");
    q.partnerColumn = QStringLiteral("h.公司名");
    q.partnerText = f.someSuppliers ? f.supplier : QString();
    const auto prices = fifo ? QHash<QString, std::optional<Decimal>>() : weightedPrices(m_db);
    RowBuilder b(QStringList{QStringLiteral("公司名"), QStringLiteral("日期"), QStringLiteral("编码"), QStringLiteral("单位"),
                             QStringLiteral("进货品名"), QStringLiteral("数量"), QStringLiteral("促销金额")});
    Rows out;
    for (const Row& r : grouped(m_db, q, f)) {
        const Decimal quantity = dec(r.value(QStringLiteral("q")));
        const std::optional<Decimal> unit =
            fifo ? std::optional<Decimal>(dec(r.value(5))) : prices.value(r.value(4).toString());
        out << b.make({r.value(0), r.value(1), r.value(2), r.value(3), r.value(4), quantity.toString(),
                       number(unit ? std::optional<Decimal>(money(quantity * *unit)) : std::nullopt)});
    }
    return out;
}

// Totals sold quantity and amount per salesperson, customer and goods item, with no cost. The
// LineQuery's which keeps its default of sold lines, so free lines are left out.
Rows Statistics::SalespersonResults(const StatisticsFilter& f)
{
    LineQuery q{QStringLiteral("销售主"), QStringLiteral("销售子"),
                {QStringLiteral("h.业务员"), QStringLiteral("h.客户名称"), QStringLiteral("l.编码"), QStringLiteral("l.品名"),
                 QStringLiteral("g.单位")}};
    q.customerFilters = true;
    q.salesperson = true;
    q.partnerColumn = QStringLiteral("h.客户名称");
    q.partnerText = f.someCustomers ? f.customer : QString();
    RowBuilder b(QStringList{QStringLiteral("业务员"), QStringLiteral("客户名称"), QStringLiteral("编码"), QStringLiteral("品名"),
                             QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("金额")});
    Rows out;
    for (const Row& r : grouped(m_db, q, f))
        out << b.make({r.value(0), r.value(1), r.value(2), r.value(3), r.value(4), dec(r.value(QStringLiteral("q"))).toString(),
                       dec(r.value(QStringLiteral("a"))).toString()});
    return out;
}

} // namespace mzt
