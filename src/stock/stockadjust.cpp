/*
 * Lists a warehouse's stock rows for adjustment. It also posts one adjustment as a stock count
 * through StockPoster, which reads the locked book figure and moves the warehouse row and 库存 by
 * the difference, and writes the journal row.
 */
#include "stockadjust.h"

#include "filters.h"
#include "rights.h"
#include "session.h"
#include "stockledger.h"
#include "stocktables.h"

#include <QDateTime>

namespace mzt {

Rows AdjustmentList(Database& db, const QString& warehouse, AdjustListFilter filter, const QString& name, bool fuzzy)
{
    const QString w = warehouse.trimmed();
    // Checked before the name is quoted into the statement. Any other name gives no rows.
    if (!StockTables::isWarehouseTable(db, w))
        return {};
    FilterBuilder f(db.dialect());
    switch (filter) {
    case AdjustListFilter::Zero:
        // The coalesce counts a NULL quantity as zero. Negative and Positive leave NULL rows out,
        // since a comparison with NULL is not true.
        f.raw(QStringLiteral("coalesce(s.数量,0)=0"));
        break;
    case AdjustListFilter::Negative:
        f.raw(QStringLiteral("s.数量<0"));
        break;
    case AdjustListFilter::Positive:
        f.raw(QStringLiteral("s.数量>0"));
        break;
    case AdjustListFilter::All:
        break;
    }
    if (fuzzy)
        f.contains(QStringLiteral("g.品名"), name);
    else
        f.equalsChoice(QStringLiteral("g.品名"), name);
    // The inner join drops stock rows whose goods item no longer exists.
    return db.query(QStringLiteral("select s.编码,g.备注,g.品名,g.单位,s.数量,s.金额,g.进价,g.批价,g.售价,g.公司名 from ") +
                        quoteIdentifier(w) + QStringLiteral(" s join 商品 g on g.编码=s.编码") + f.where() +
                        QStringLiteral(" order by g.品名,s.编码"),
                    f.values());
}

QString AdjustStock(Session& s, const QString& warehouse, const QString& code, const QString& quantity)
{
    const std::optional<Decimal> n = Decimal::parse(quantity.trimmed());
    // Text that does not parse and negative figures are refused; zero is accepted.
    if (!n || n->isNegative())
        return QStringLiteral("调整数量必须是不小于零的数字,请重新输入!");
    Database& db = s.db;
    const QString w = warehouse.trimmed();
    if (!StockTables::isWarehouseTable(db, w))
        return QStringLiteral("仓库[") + w + QStringLiteral("]不存在!");
    const auto goods = GoodsUnits::read(db, code);
    if (!goods)
        return QStringLiteral("此商品资料已经不存在!");
    const QString name = db.scalar(QStringLiteral("select 品名 from 商品 where 编码=?"), {code}).value_or(QVariant()).toString();

    // Declared before the guard, so it is destroyed after the guard.
    StockPoster poster(db); // its statements outlive the transaction
    TransactionGuard tx(db);
    WriteOperationLog(db, s.login.ComputerName, s.login.OperatorName, s.login.JobNo, QStringLiteral("重要"),
                      QStringLiteral("执行库存调整操作!,调整的商品是: ") + name);
    const QDateTime now = QDateTime::currentDateTime();
    // The number is TZ plus the current time to the millisecond. AddJournalReversal finds journal
    // rows by that number alone.
    poster.setDocument({QStringLiteral("TZ"), QStringLiteral("TZ") + now.toString(QStringLiteral("yyyyMMddHHmmsszzz")),
                        s.login.OperatorName});
    StockLine line;
    line.warehouse = w;
    line.code = code;
    line.unit = goods->smallestUnit();
    line.quantity = *n;
    // With baseQuantity set, the figure is taken as smallest units and is not converted by the
    // line unit.
    line.baseQuantity = *n;
    line.sequence = 1;
    // A count in audit direction: Post locks and reads the row and moves it by counted minus book.
    // A goods item with no row in this warehouse table is skipped, so nothing moves for it.
    poster.AddLine(StockEffect::count(QStringLiteral("调整仓库")), StockDirection::Audit, line);
    poster.Post();
    tx.commit();
    return {};
}

} // namespace mzt
