/*
 * Lists goods whose stock, in 库存 or in one warehouse table, is above 上限 or below 下限, each limit
 * multiplied by 小包装. The statement narrows the rows first, with an optional row limit. Each row is
 * then recomputed with Decimal and formatted with unit names through a RowBuilder. Example: 上限 5,
 * 小包装 12 and stock 70 give a bound of 60, so 超出数量 is 10.
 */
#include "stockalarm.h"

#include "decimal.h"
#include "packs.h"
#include "stocktables.h"

#include <QHash>

namespace mzt {

Rows StockAlarm(Database& db, const QString& warehouse, AlarmFilter filter, qsizetype limit)
{
    const QString w = warehouse.trimmed();
    QString table = QStringLiteral("库存");
    if (!w.isEmpty()) {
        // A name that is not a warehouse table gives no rows and is never queried.
        if (!StockTables::isWarehouseTable(db, w))
            return {};
        table = quoteIdentifier(w);
    }
    // The filter is applied by the statement already, so that only the rows listed are read
    // (and a first screen holds the first of them); each row is checked again below, exactly.
    const QString above = QStringLiteral("coalesce(s.数量,0)>coalesce(g.上限,0)*coalesce(g.小包装,1)");
    const QString below = QStringLiteral("coalesce(s.数量,0)<coalesce(g.下限,0)*coalesce(g.小包装,1)");
    const QString where = filter == AlarmFilter::AboveUpper   ? above
                          : filter == AlarmFilter::BelowLower ? below
                                                              : above + QStringLiteral(" or ") + below;
    QString sql = QStringLiteral("select g.编码,g.品名,g.单位,g.大包装,s.数量,g.上限,g.下限,g.小包装 from 商品 g join ") + table +
                  QStringLiteral(" s on s.编码=g.编码 where ") + where + QStringLiteral(" order by g.品名,g.编码");
    QVariantList values;
    // A negative limit reads every matching row.
    if (limit >= 0) {
        sql += QStringLiteral(" limit ?");
        values << qlonglong(limit);
    }
    const Rows rows = db.query(sql, values);
    RowBuilder b(QStringList{QStringLiteral("编码"), QStringLiteral("名称"), QStringLiteral("单位"), QStringLiteral("当前库存"),
                             QStringLiteral("库存上限"), QStringLiteral("库存下限"), QStringLiteral("超过库存上限"),
                             QStringLiteral("低于库存下限"), QStringLiteral("超出数量"), QStringLiteral("不足数量")});
    Rows out;
    out.reserve(rows.size());
    // A list holds few distinct unit texts: each is taken apart once.
    QHash<QString, QString> smallUnits, bigUnits;
    for (const Row& r : rows) {
        const Decimal q = Decimal::fromVariant(r.value(4));
        const Decimal upper = Decimal::fromVariant(r.value(5));
        const Decimal lower = Decimal::fromVariant(r.value(6));
        // A NULL 小包装 counts as 1, matching the statement's coalesce.
        const Decimal perBig = r.isNull(7) ? Decimal(1) : Decimal::fromVariant(r.value(7));
        const Decimal hi = upper * perBig;
        const Decimal lo = lower * perBig;
        // over and under stay zero within the limits, and a stock equal to a bound is within.
        const Decimal over = q > hi ? q - hi : Decimal();
        const Decimal under = q < lo ? lo - q : Decimal();
        // With All, no row is dropped here. The statement already kept only rows beyond either
        // bound.
        if ((filter == AlarmFilter::AboveUpper && over.isZero()) || (filter == AlarmFilter::BelowLower && under.isZero()))
            continue;
        const QString unit = r.value(2).toString();
        // SmallestUnitOf runs once per distinct 单位 text; later rows reuse the cached name.
        auto smallIt = smallUnits.constFind(unit);
        if (smallIt == smallUnits.cend())
            smallIt = smallUnits.insert(unit, SmallestUnitOf(unit));
        const QString& small = *smallIt;
        // The limits are counted in the largest unit, named as the goods name it.
        const QString bigText = r.value(3).toString();
        auto bigIt = bigUnits.constFind(bigText);
        if (bigIt == bigUnits.cend())
            bigIt = bigUnits.insert(bigText, bigText.trimmed().isEmpty() ? QStringLiteral("件") : bigText.trimmed());
        const QString& big = *bigIt;
        // Zero stock reads 零. Any other stock is the number followed by the smallest unit name.
        const QString stock = q.isZero() ? QStringLiteral("零") : QString(q.toString() + small);
        out << b.make({r.value(0), r.value(1), r.value(2), stock, QString(upper.toString() + big),
                       QString(lower.toString() + big), QString(over.toString() + small), QString(under.toString() + small),
                       over.toString(), under.toString()});
    }
    return out;
}

} // namespace mzt
