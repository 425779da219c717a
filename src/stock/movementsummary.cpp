/*
 * Builds one SQL statement over the goods list that sums, per goods item, the audited lines of six
 * bill kinds within a date range. It derives the closing stock from the current stock row less the
 * journal rows after the range, and the opening stock from that less the journal rows within the
 * range. Run reads each kind's sign from Movements() by the same index as the sources table, so
 * both lists must keep one order. Parameters are collected in the order their placeholders appear
 * in the statement: the journal subquery, then the six bill joins, then the goods name terms.
 */
#include "movementsummary.h"

#include "filters.h"
#include "session.h"
#include "stocktables.h"

namespace mzt {

namespace {

// Where one bill kind is stored: its header and line tables, the line column naming the warehouse,
// and the two output column names it fills.
struct KindSource
{
    const char* header;
    const char* lines;
    const char* warehouse;
    const char* quantity;
    const char* amount;
};

// Entry i pairs with Movements().at(i). Reordering one list without the other gives the wrong sign
// in 其它变动数量.
const KindSource sources[] = {
    {"进货主", "进货子", "入库仓库", "采购进货数量", "采购进货金额"},
    {"退货主", "退货子", "退货仓库", "采购退货数量", "采购退货金额"},
    {"销售主", "销售子", "出货仓库", "销售数量", "销售金额"},
    {"销售退货主", "销售退货子", "出货仓库", "销售退货数量", "销售退货金额"},
    {"其它出库主", "其它出库子", "出货仓库", "其它出库数量", "其它出库金额"},
    {"其它入库主", "其它入库子", "入库仓库", "其它入库数量", "其它入库金额"},
};

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

MovementSummary::MovementSummary(Session& session) : m_s(session) {}

const QList<MovementSummary::Movement>& MovementSummary::Movements()
{
    static const QList<Movement> list = {
        {QStringLiteral("采购进货数量"), QStringLiteral("采购进货金额"), +1},
        {QStringLiteral("采购退货数量"), QStringLiteral("采购退货金额"), -1},
        {QStringLiteral("销售数量"), QStringLiteral("销售金额"), -1},
        {QStringLiteral("销售退货数量"), QStringLiteral("销售退货金额"), +1},
        {QStringLiteral("其它出库数量"), QStringLiteral("其它出库金额"), -1},
        {QStringLiteral("其它入库数量"), QStringLiteral("其它入库金额"), +1},
    };
    return list;
}

QDate MovementSummary::JournalBegins()
{
    const std::optional<QVariant> first = m_s.db.scalar(QStringLiteral("select min(时间) from 库存流水"));
    // With no journal rows, or a NULL minimum, today is returned.
    if (!first || first->isNull())
        return QDate::currentDate();
    // Only the first ten characters of the stored time are parsed, as yyyy-MM-dd.
    return QDate::fromString(first->toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

Rows MovementSummary::Run(const MovementFilter& f)
{
    const Dialect& d = m_s.db.dialect();
    const QString from = FilterBuilder::day(f.from);
    const QString to = FilterBuilder::day(f.to);
    const QString warehouse = f.warehouse.trimmed();
    QVariantList values;
    QStringList joins;
    QStringList columns;

    // The stock at both ends of the period: the stock row as it stands less what the journal
    // moved since (a stock row always equals the sum of its journal rows), so that only the
    // journal rows from the first day on are read, not the whole history.
    QString journal = QStringLiteral(
        "select 编码,"
        "sum(case when 时间>=? then 数量 else 0 end) as qa,sum(case when 时间>=? then 金额 else 0 end) as aa,"
        "sum(case when 时间<? then 数量 else 0 end) as qp,sum(case when 时间<? then 金额 else 0 end) as ap "
        "from 库存流水 where 时间>=?");
    // The period is [begin, end), and end is midnight after the last day, so any time on the last
    // day falls inside. The four end values feed the four case tests in turn; begin feeds the
    // where.
    const QString begin = from + QStringLiteral(" 00:00:00");
    const QString end = f.to.addDays(1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    values << end << end << end << end << begin;
    if (!warehouse.isEmpty()) {
        journal += QStringLiteral(" and 仓库=?");
        values << warehouse;
    }
    journal += QStringLiteral(" group by 编码");
    // Example: a stock row of 100, journal moves of +10 after end and -30 within the period give a
    // closing 90 (100-10) and an opening 120 (90+30).
    joins << QStringLiteral(" left join (") + journal + QStringLiteral(") j on j.编码=g.编码");
    // The stock row: the warehouse's, or the totals.
    QString stock = QStringLiteral("库存");
    // A warehouse name that is not a stock table leaves stock empty. Both ends are then derived
    // from the journal alone, with the stock taken as 0.
    if (!warehouse.isEmpty())
        stock = StockTables::isWarehouseTable(m_s.db, warehouse) ? quoteIdentifier(warehouse) : QString();
    if (!stock.isEmpty())
        joins << QStringLiteral(" left join ") + stock + QStringLiteral(" s on s.编码=g.编码");

    int n = 0;
    QStringList moved;
    QStringList change;
    for (const KindSource& k : sources) {
        // The aliases run m0 to m5, one per bill kind, in sources order.
        const QString alias = QStringLiteral("m%1").arg(n++);
        FilterBuilder w(d);
        w.compare(QStringLiteral("h.审核标志"), "=", 1);
        w.compare(QStringLiteral("h.日期"), ">=", from);
        w.compare(QStringLiteral("h.日期"), "<=", to);
        // The warehouse filter applies to this kind's own warehouse column on the lines.
        w.equalsChoice(QStringLiteral("l.") + text(k.warehouse), warehouse);
        joins << QStringLiteral(" left join (select l.编码,sum(l.数量) as q,sum(l.金额) as a from ") + text(k.header) +
                     QStringLiteral(" h join ") + text(k.lines) + QStringLiteral(" l on l.单号=h.单号") + w.where() +
                     QStringLiteral(" group by l.编码) ") + alias + QStringLiteral(" on ") + alias +
                     QStringLiteral(".编码=g.编码");
        // Appended right after building the join, because its placeholders sit in the join text in
        // this order.
        values << w.values();
        columns << alias + QStringLiteral(".q as ") + text(k.quantity) << alias + QStringLiteral(".a as ") + text(k.amount);
        moved << alias + QStringLiteral(".q is not null");
        const int sign = Movements().at(n - 1).sign;
        // What the bills do not explain: the change less what came in, plus what went out.
        change << (sign > 0 ? QStringLiteral("-") : QStringLiteral("+")) + QStringLiteral("coalesce(") + alias +
                      QStringLiteral(".q,0)");
    }

    FilterBuilder goods(d);
    goods.contains(QStringLiteral("g.品名"), f.name);
    // These go last, because the name terms follow the joins in the where clause.
    values << goods.values();

    const QString sq = stock.isEmpty() ? QStringLiteral("0") : QStringLiteral("coalesce(s.数量,0)");
    const QString sa = stock.isEmpty() ? QStringLiteral("0") : QStringLiteral("coalesce(s.金额,0)");
    const QString q1 = QLatin1Char('(') + sq + QStringLiteral("-coalesce(j.qa,0))");
    const QString a1 = QLatin1Char('(') + sa + QStringLiteral("-coalesce(j.aa,0))");
    const QString q0 = QLatin1Char('(') + q1 + QStringLiteral("-coalesce(j.qp,0))");
    const QString a0 = QLatin1Char('(') + a1 + QStringLiteral("-coalesce(j.ap,0))");
    // The where clause keeps items that have any bill line in the period or nonzero stock at
    // either end. goods.andTerms() then narrows it by the name.
    const QString sql =
        QStringLiteral("select g.编码,g.单位,g.品名,") + q0 + QStringLiteral(" as 期初数量,") + a0 + QStringLiteral(" as 期初金额,") +
        columns.join(QLatin1Char(',')) + QLatin1Char(',') + q1 + QLatin1Char('-') + q0 + change.join(QString()) +
        QStringLiteral(" as 其它变动数量,") + q1 + QStringLiteral(" as 期末数量,") + a1 + QStringLiteral(" as 期末金额 from 商品 g") +
        joins.join(QString()) + QStringLiteral(" where (") + moved.join(QStringLiteral(" or ")) +
        QStringLiteral(" or ") + q0 + QStringLiteral("<>0 or ") + q1 + QStringLiteral("<>0)") + goods.andTerms() +
        QStringLiteral(" order by g.编码");
    return m_s.db.query(sql, values);
}

} // namespace mzt
