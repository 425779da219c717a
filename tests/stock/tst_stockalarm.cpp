/*
 * Tests StockAlarm, which lists goods whose stock lies outside their 上限 and 下限, either in the
 * totals or in one warehouse. The list can be narrowed to above or below and capped to a first
 * screen. Limits count big units (件 of 12 包) while stock counts 包, so 上限 10 is 120 包 and 下限 2 is
 * 24 包. Each row gives code, name, unit, stock, both limits, the excess over the upper limit and
 * the shortfall under the lower. A second test reads both views from two connections at once.
 */
#include "stockalarm.h"
#include "stocktables.h"
#include "testdb.h"

#include <QTest>

#include <thread>

using namespace mzt;
using namespace mzt::test;

namespace {

// Goods with 上限 10, 下限 2, 小包装 12 and 单位 包*12 (a 件 of 12 包), its stock in the totals and
// in one warehouse.
void goods(Database& db, const QString& code, int total, int inWarehouse, int upper = 10, int lower = 2)
{
    // The name is 商品 followed by the code. 上限 and 下限 come from the arguments, in 件.
    db.exec(QStringLiteral("insert into 商品(编码,条码,品名,单位,大包装,小包装,柜组,换算数,上限,下限,淘汰否) "
                           "values(?,?,?,'包*12','件',12,'1件*12包','件包',?,?,'否')"),
            {code, code, QString(QStringLiteral("商品") + code), upper, lower});
    StockTables::AddGoodsRows(db, code);
    // The totals and the warehouse are set separately so that they can disagree, as the cases
    // need.
    db.exec(QStringLiteral("update 库存 set 数量=? where 编码=?"), {total, code});
    db.exec(QStringLiteral("update ") + quoteIdentifier(QStringLiteral("一号仓")) + QStringLiteral(" set 数量=? where 编码=?"),
            {inWarehouse, code});
}

// Keeps the first eight columns of each row, joined by '|'. The expected strings depend on that
// column order.
QStringList print(const Rows& rows)
{
    QStringList out;
    for (const Row& r : rows) {
        QStringList cells;
        for (int i = 0; i < 8; ++i)
            cells << r.value(i).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

class TestStockAlarm final : public QObject
{
    Q_OBJECT

private slots:
    void limits()
    {
        TestDatabase t;
        Database& db = t.db();
        StockTables::CreateWarehouseTable(db, QStringLiteral("一号仓"));
        db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values('01','一号仓')"));
        goods(db, QStringLiteral("A"), 150, 20);  // above; in the warehouse below
        goods(db, QStringLiteral("B"), 20, 120);  // below; in the warehouse at the upper limit
        goods(db, QStringLiteral("C"), 0, 24);    // nothing; in the warehouse at the lower limit
        goods(db, QStringLiteral("D"), 5, -3, 0, 0); // no limits: above; in the warehouse below
        // Over the totals: A is 150 − 120 = 30 over, B is 24 − 20 = 4 short, and C at zero is 24
        // short and shown as 零. D, with both limits 0, is 5 over.
        QCOMPARE(print(StockAlarm(db, {})), (QStringList{
                                                "A|商品A|包*12|150包|10件|2件|30包|0包",
                                                "B|商品B|包*12|20包|10件|2件|0包|4包",
                                                "C|商品C|包*12|零|10件|2件|0包|24包",
                                                "D|商品D|包*12|5包|0件|0件|5包|0包",
                                            }));
        // In the warehouse, A is 24 − 20 = 4 short and D is 3 short. B at 120 and C at 24 sit
        // exactly on a limit and are not listed.
        QCOMPARE(print(StockAlarm(db, QStringLiteral("一号仓"))), (QStringList{
                                                                     "A|商品A|包*12|20包|10件|2件|0包|4包",
                                                                     "D|商品D|包*12|-3包|0件|0件|0包|3包",
                                                                 }));
        // A and D are above, and B and C are below.
        QCOMPARE(print(StockAlarm(db, {}, AlarmFilter::AboveUpper)).size(), 2);
        QCOMPARE(print(StockAlarm(db, {}, AlarmFilter::BelowLower)).size(), 2);
        QCOMPARE(print(StockAlarm(db, {}, AlarmFilter::AboveUpper)),
                 (QStringList{"A|商品A|包*12|150包|10件|2件|30包|0包", "D|商品D|包*12|5包|0件|0件|5包|0包"}));
        QCOMPARE(print(StockAlarm(db, QStringLiteral("一号仓"), AlarmFilter::BelowLower)),
                 (QStringList{"A|商品A|包*12|20包|10件|2件|0包|4包", "D|商品D|包*12|-3包|0件|0件|0包|3包"}));
        QVERIFY(StockAlarm(db, QStringLiteral("一号仓"), AlarmFilter::AboveUpper).isEmpty());
        // A first screen: the first rows of the same list.
        QCOMPARE(print(StockAlarm(db, {}, AlarmFilter::All, 3)), print(StockAlarm(db, {})).mid(0, 3));
        QCOMPARE(print(StockAlarm(db, {}, AlarmFilter::BelowLower, 1)), print(StockAlarm(db, {}, AlarmFilter::BelowLower)).mid(0, 1));
        // An unknown warehouse gives an empty list rather than an error.
        QVERIFY(StockAlarm(db, QStringLiteral("没有这个仓")).isEmpty());
    }

    // Two workstations refreshing different views at the same time each see their own rows:
    // the list is computed per connection, nothing is shared between them.
    void twoConnectionsSeeTheirOwnRows()
    {
        TestDatabase t;
        Database& db = t.db();
        StockTables::CreateWarehouseTable(db, QStringLiteral("一号仓"));
        db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values('01','一号仓')"));
        for (int i = 0; i < 60; ++i)
            goods(db, QStringLiteral("G%1").arg(i, 2, 10, QLatin1Char('0')), i % 3 ? 150 : 0, i % 2 ? 200 : 1);
        // Both reference lists are computed once, before the thread starts.
        const QStringList above = print(StockAlarm(db, {}, AlarmFilter::AboveUpper));
        const QStringList below = print(StockAlarm(db, QStringLiteral("一号仓"), AlarmFilter::BelowLower));
        QVERIFY(!above.isEmpty() && !below.isEmpty() && above != below);
        QStringList failures;
        std::thread other([&] {
            // The second connection is created and owned inside the thread that uses it.
            std::unique_ptr<Database> second = t.secondConnection();
            for (int i = 0; i < 20; ++i)
                if (print(StockAlarm(*second, QStringLiteral("一号仓"), AlarmFilter::BelowLower)) != below)
                    failures << QStringLiteral("second connection, round %1").arg(i);
        });
        for (int i = 0; i < 20; ++i)
            if (print(StockAlarm(db, {}, AlarmFilter::AboveUpper)) != above)
                failures << QStringLiteral("first connection, round %1").arg(i);
        other.join();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char(','))));
    }
};

MZT_TEST_MAIN(TestStockAlarm)
#include "tst_stockalarm.moc"
