/*
 * Tests AdjustStock, which sets one goods' quantity in one warehouse, and AdjustmentList. fill
 * gives G1 5 in A and 7 in B at 进价 2, with 库存 and 库存2 both at 12/24. The expectations are: the
 * warehouse row is revalued at 进价, 库存 becomes the sum of the warehouses while 库存2 is left alone,
 * and each adjustment writes a journal row of its change and a log row. Refusals return a message
 * and change nothing. A run racing postings from a second connection must lose none of them.
 */
#include "decimal.h"
#include "stockadjust.h"
#include "stockledger.h"
#include "stocktables.h"
#include "testdb.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace mzt;
using namespace mzt::test;

namespace {

// Reads one column of G1's row from any table. An empty result is turned into an invalid QVariant
// before conversion.
Decimal value(Database& db, const QString& table, const char* column)
{
    // The column name is pasted into the SQL unquoted, so only fixed column names are passed. The
    // table name goes through quoteIdentifier.
    return Decimal::fromVariant(db.scalar(QStringLiteral("select ") + QString::fromUtf8(column) + QStringLiteral(" from ") +
                                              quoteIdentifier(table) + QStringLiteral(" where 编码='G1'"))
                                    .value_or(QVariant()));
}

// Goods G1 at 进价 2.00 with 5 in A and 7 in B, the totals their sum.
void fill(Database& db)
{
    // Each warehouse is a table of its own plus a 货位 row whose code and name are both the
    // warehouse name.
    for (const QString& w : {QStringLiteral("A"), QStringLiteral("B")}) {
        StockTables::CreateWarehouseTable(db, w);
        db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values(?,?)"), {w, w});
    }
    db.exec(QStringLiteral("insert into 商品(编码,条码,品名,单位,大包装,小包装,柜组,换算数,进价,淘汰否) "
                           "values('G1','G1','可乐','个*12','件',12,'1件*12个','件个',2,'否')"));
    StockTables::AddGoodsRows(db, QStringLiteral("G1"));
    db.exec(QStringLiteral("update ") + quoteIdentifier(QStringLiteral("A")) + QStringLiteral(" set 数量=5,金额=10"));
    db.exec(QStringLiteral("update ") + quoteIdentifier(QStringLiteral("B")) + QStringLiteral(" set 数量=7,金额=14"));
    // 12 = 5 + 7 and 24 = 10 + 14, so both totals start equal to the warehouse sums.
    db.exec(QStringLiteral("update 库存 set 数量=12,金额=24"));
    db.exec(QStringLiteral("update 库存2 set 数量=12,金额=24"));
}

} // namespace

class TestStockAdjust final : public QObject
{
    Q_OBJECT

private slots:
    // A set to 10 at 2.00: A 10/20, the totals B's and A's new figures, one journal row, one log row.
    void adjustsTheRowAndTheTotals()
    {
        TestSession t;
        Database& db = t.db();
        fill(db);
        // An empty string means the adjustment was done; any other text is the refusal message.
        QCOMPARE(AdjustStock(t.session(), QStringLiteral("A"), QStringLiteral("G1"), QStringLiteral("10")), QString());
        QCOMPARE(value(db, QStringLiteral("A"), "数量"), Decimal(10));
        QCOMPARE(value(db, QStringLiteral("A"), "金额"), Decimal(20));
        // With A at 10, 库存 is 10 + 7 = 17 in quantity and 20 + 14 = 34 in value.
        QCOMPARE(value(db, QStringLiteral("库存"), "数量"), Decimal(17));
        QCOMPARE(value(db, QStringLiteral("库存"), "金额"), Decimal(34));
        QCOMPARE(value(db, QStringLiteral("库存2"), "数量"), Decimal(12)); // the copy is not adjusted
        QCOMPARE(db.countRows(QStringLiteral("库存流水")) > 0, true);
        // The journal holds the change for A, 10 − 5 = 5, not the new level.
        QCOMPARE(Decimal::fromVariant(db.scalar(QStringLiteral("select sum(数量) from 库存流水 where 仓库='A'")).value_or(QVariant())),
                 Decimal(5));
        QCOMPARE(db.column(QStringLiteral("select 操作内容 from 日志")),
                 QStringList{QStringLiteral("执行库存调整操作!,调整的商品是: 可乐")});
        // To zero: the totals are what the other warehouse holds.
        QCOMPARE(AdjustStock(t.session(), QStringLiteral("A"), QStringLiteral("G1"), QStringLiteral("0")), QString());
        // A at 0 plus B's 7 gives 7, and 0 + 14 gives 14.
        QCOMPARE(value(db, QStringLiteral("库存"), "数量"), Decimal(7));
        QCOMPARE(value(db, QStringLiteral("库存"), "金额"), Decimal(14));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("text");
        // Three bad quantities share one message. An unknown warehouse gets a message naming it in
        // brackets.
        QTest::newRow("negative") << "A" << "-3" << "调整数量必须是不小于零的数字,请重新输入!";
        QTest::newRow("not a number") << "A" << "3..1" << "调整数量必须是不小于零的数字,请重新输入!";
        QTest::newRow("empty") << "A" << "" << "调整数量必须是不小于零的数字,请重新输入!";
        QTest::newRow("no such warehouse") << "C" << "3" << "仓库[C]不存在!";
    }
    void refusals()
    {
        QFETCH(QString, warehouse);
        QFETCH(QString, quantity);
        QFETCH(QString, text);
        TestSession t;
        fill(t.db());
        QCOMPARE(AdjustStock(t.session(), warehouse, QStringLiteral("G1"), quantity), text);
        // After a refusal, A still holds its 5 and the log is empty.
        QCOMPARE(value(t.db(), QStringLiteral("A"), "数量"), Decimal(5));
        QCOMPARE(t.db().countRows(QStringLiteral("日志")), 0);
    }

    // Adjustments on this workstation while another posts receipts into the same row: no
    // posting is lost and 库存 stays the sum of the warehouses.
    void racesAPosting()
    {
        TestSession t;
        Database& db = t.db();
        fill(db);
        // posted is atomic because the other thread increments it. failure is written only by that
        // thread and read only after join.
        std::atomic<int> posted{0};
        QString failure;
        std::thread other([&] {
            try {
                // The second connection stands for the other workstation. Each of the 60 rounds
                // commits its own +1 个 worth 2 into A.
                std::unique_ptr<Database> second = t.database().secondConnection();
                for (int i = 0; i < 60; ++i) {
                    StockPoster poster(*second);
                    TransactionGuard tx(*second);
                    StockLine line;
                    line.warehouse = QStringLiteral("A");
                    line.code = QStringLiteral("G1");
                    line.unit = QStringLiteral("个");
                    line.quantity = Decimal(1);
                    line.amount = Decimal(2);
                    poster.PostStockLine(StockRule{+1, StockValue::LineAmount, QStringLiteral("存放仓库")},
                                         StockDirection::Audit, line);
                    tx.commit();
                    ++posted;
                }
            } catch (const DbError& e) {
                failure = e.message();
            }
        });
        QStringList refused;
        for (int i = 0; i < 30; ++i) {
            // Quantities cycle through 10, 11 and 12 on the main connection, so consecutive
            // adjustments each make a change.
            const QString r = AdjustStock(t.session(), QStringLiteral("A"), QStringLiteral("G1"), QString::number(10 + i % 3));
            if (!r.isEmpty())
                refused << r;
        }
        other.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(refused.isEmpty(), qPrintable(refused.join(QLatin1Char('\n'))));
        QCOMPARE(posted.load(), 60);
        // Every movement of A is in the journal: the row is its start plus what the journal holds.
        const Decimal journal = Decimal::fromVariant(
            db.scalar(QStringLiteral("select sum(数量) from 库存流水 where 仓库='A'")).value_or(QVariant()));
        // An adjustment that overwrote a concurrent posting would leave A's row apart from its
        // start plus the journal sum.
        QCOMPARE(value(db, QStringLiteral("A"), "数量"), Decimal(5) + journal);
        QCOMPARE(value(db, QStringLiteral("库存"), "数量"),
                 value(db, QStringLiteral("A"), "数量") + value(db, QStringLiteral("B"), "数量"));
        QCOMPARE(value(db, QStringLiteral("库存"), "金额"),
                 value(db, QStringLiteral("A"), "金额") + value(db, QStringLiteral("B"), "金额"));
    }

    void lists()
    {
        TestSession t;
        fill(t.db());
        // G1 holds 5 in A, so the Positive list has one row and the Zero list none.
        QCOMPARE(AdjustmentList(t.db(), QStringLiteral("A"), AdjustListFilter::Positive).size(), 1);
        QCOMPARE(AdjustmentList(t.db(), QStringLiteral("A"), AdjustListFilter::Zero).size(), 0);
        // 乐 is found inside 可乐. With the final argument false, the same text must find no row.
        QCOMPARE(AdjustmentList(t.db(), QStringLiteral("A"), AdjustListFilter::All, QStringLiteral("乐")).size(), 1);
        QCOMPARE(AdjustmentList(t.db(), QStringLiteral("A"), AdjustListFilter::All, QStringLiteral("乐"), false).size(), 0);
    }
};

MZT_TEST_MAIN(TestStockAdjust)
#include "tst_stockadjust.moc"
