/*
 * Tests the StockTables helpers against a live test database: creating a warehouse stock table
 * seeded from 库存, refusing bad names, dropping only real warehouse tables, adding, deleting and
 * resetting goods rows across 库存, 库存2 and every warehouse table, and creating a warehouse and a
 * goods item at the same moment from two connections. Each test builds a fresh test::TestDatabase
 * and seeds it with addTotals or addWarehouse. It then checks the outcome with plain SQL:
 * rowsWithCode, stockSum and totalsFingerprint. SecondWorkstation runs one step on a second
 * connection so two open transactions can meet on Postgres locks.
 */
#include "testdb.h"

#include "decimal.h"
#include "stocktables.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <thread>

using namespace mzt;

namespace {

// The sum of a stock table's quantities, exact on both engines.
Decimal stockSum(Database& db, const QString& fromClause)
{
    // scalar yields an optional; when it holds no value an invalid QVariant goes to
    // Decimal::fromVariant instead of dereferencing an empty optional.
    return Decimal::fromVariant(
        db.scalar(QStringLiteral("select sum(数量) from ") + fromClause).value_or(QVariant()));
}

// The date stamped on every goods row these tests add, compared back from the 日期 column.
const QDate today(2024, 5, 6);

// Seeds 库存 with count goods rows coded G0001, G0002 and so on, each at quantity 5 and amount 12.5,
// with the warehouse column set to the literal '库存'. The 4-digit zero padding keeps text order
// equal to numeric order up to 9999 rows; i=7 gives "G0007".
void addTotals(Database& db, int count)
{
    // One prepared statement reused for every row; only the code varies between executions.
    Statement st(
        db, QStringLiteral(
                "insert into 库存(货位,编码,数量,金额,日期,标记,组合库存) values('库存',?,?,?,?,0,'0')"));
    for (int i = 1; i <= count; ++i)
        st.exec({QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0')), 5, QStringLiteral("12.5"),
                 QStringLiteral("2024-01-01")});
}

// A warehouse as the warehouse window makes it: its table and its 货位 row.
void addWarehouse(Database& db, const QString& name)
{
    // The table is created before its 货位 row exists, so the creation step cannot rely on 货位
    // listing the new name.
    StockTables::CreateWarehouseTable(db, name);
    // 货位编码 is the name prefixed with "C-", so each warehouse added here gets a distinct code.
    db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values(?,?)"),
            {QString(QStringLiteral("C-") + name), name});
}

// Counts one code's rows in a table whose name is passed through quoteIdentifier, so names like
// "select" or "it's 2" work; the code itself is a bound parameter.
qint64 rowsWithCode(Database& db, const QString& table, const QString& code)
{
    return db
        .scalar(QStringLiteral("select count(*) from ") + quoteIdentifier(table) +
                    QStringLiteral(" where 编码=?"),
                {code})
        ->toLongLong();
}

// A text snapshot of every 库存 row as code=quantity/amount joined by ';', ordered by 编码, compared
// before and after an operation to prove 库存 was not touched.
QString totalsFingerprint(Database& db)
{
    QStringList out;
    // The Decimal round trip makes the text the same on both engines, whatever type each returns
    // for the numeric columns.
    for (const Row& r : db.query(QStringLiteral("select 编码,数量,金额 from 库存 order by 编码")))
        out << r.value(0).toString() + QLatin1Char('=') + Decimal::fromVariant(r.value(1)).toString() +
                   QLatin1Char('/') + Decimal::fromVariant(r.value(2)).toString();
    return out.join(QLatin1Char(';'));
}

// Runs a step on a second workstation's connection in a thread of its own, while this
// connection keeps its transaction open; returns once the step either finished or waits
// for a lock this connection holds.
class SecondWorkstation final
{
public:
    // step is copied into the thread, but t is captured by reference; the destructor's join keeps
    // the thread from outliving this object, and the caller must keep t alive as long.
    SecondWorkstation(const test::TestDatabase& t, std::function<void(Database&)> step)
    {
        // The thread starts in the constructor body, after m_done has already been initialised to
        // false by its member initialiser.
        m_thread = std::thread([this, &t, step] {
            try {
                // A separate connection, so its locks conflict with the first connection's open
                // transaction as another workstation's would.
                std::unique_ptr<Database> db = t.secondConnection();
                // The step runs in its own transaction and commits only if it got through without
                // throwing.
                TransactionGuard tx(*db);
                step(*db);
                tx.commit();
            } catch (const DbError& e) {
                // Only DbError is caught; its text is kept and read back by join, which
                // synchronises with the thread.
                m_error = e.message();
            }
            // Set on both success and failure so the poll loop stops waiting either way.
            m_done = true;
        });
    }
    ~SecondWorkstation() { join(); }
    // Polls every 10 ms for at most 1500 rounds, about 15 seconds. It returns as soon as the
    // current database shows an ungranted lock, meaning the second step is queued behind this
    // connection, or once the step has finished. On timeout it returns silently and the test goes
    // on.
    void waitUntilBlockedOrDone(Database& first)
    {
        for (int i = 0; i < 1500 && !m_done; ++i) {
            // Queries pg_locks on the first connection, so this only works on Postgres.
            if (first
                    .scalar(QStringLiteral("select count(*) from pg_locks where not granted and database="
                                           "(select oid from pg_database where datname=current_database())"))
                    ->toInt() > 0)
                return;
            QThread::msleep(10);
        }
    }
    // Safe to call more than once: later calls skip the join and return the same error text, empty
    // when the step committed.
    QString join()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_error;
    }

private:
    std::thread m_thread;
    std::atomic<bool> m_done = false;
    QString m_error;
};

} // namespace

class TestStockTables final : public QObject
{
    Q_OBJECT

private slots:
    // Names chosen to break naive SQL building: quotes, spaces, %, keywords, a leading digit and
    // an embedded statement separator.
    void newWarehouseGetsZeroRowPerCode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("chinese") << QStringLiteral("一号仓库");
        QTest::newRow("quote") << QStringLiteral("张三's仓");
        QTest::newRow("double quote") << QStringLiteral("东\"西\"仓");
        QTest::newRow("space") << QStringLiteral("南 仓");
        QTest::newRow("percent") << QStringLiteral("50%仓");
        QTest::newRow("keyword select") << QStringLiteral("select");
        QTest::newRow("keyword order") << QStringLiteral("order");
        QTest::newRow("keyword table") << QStringLiteral("table");
        QTest::newRow("digits first") << QStringLiteral("1号仓");
        QTest::newRow("semicolon") << QStringLiteral("a;drop table 库存");
    }
    void newWarehouseGetsZeroRowPerCode()
    {
        QFETCH(QString, name);
        test::TestDatabase t;
        Database& db = t.db();
        // 500 totals rows, so the warehouse table must receive one row for each of them.
        addTotals(db, 500);

        StockTables::CreateWarehouseTable(db, name);

        // Each seeded row must carry the warehouse's own name in 货位, zero quantity and amount,
        // 组合库存 '0' and 标记 0. The distinct count proves no code appears twice.
        QVERIFY(db.tableExists(name));
        QCOMPARE(db.countRows(name), 500);
        const QString table = quoteIdentifier(name);
        QCOMPARE(
            db.scalar(QStringLiteral("select count(*) from ") + table +
                          QStringLiteral(" where 货位=? and 数量=0 and 金额=0 and 组合库存='0' and 标记=0"),
                      {name})
                ->toLongLong(),
            500);
        QCOMPARE(db.scalar(QStringLiteral("select count(distinct 编码) from ") + table)->toLongLong(), 500);
        QCOMPARE(db.countRows(QStringLiteral("库存")), 500);

        // The table takes part in the goods rows like any other warehouse.
        db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values('X',?)"), {name});
        // Once the name is listed in 货位, AddGoodsRows must include this table among the stock
        // tables.
        StockTables::AddGoodsRows(db, QStringLiteral("NEW1"), today);
        QCOMPARE(rowsWithCode(db, name, QStringLiteral("NEW1")), 1);
        StockTables::DropWarehouseTable(db, name);
        QVERIFY(!db.tableExists(name));
        // 501 is the 500 seeded rows plus NEW1; dropping the warehouse leaves 库存 as it was.
        QCOMPARE(db.countRows(QStringLiteral("库存")), 501);
    }

    // Empty and blank names, and leading space. Names of the base tables and the unique index, the
    // index in other letter case. Engine-reserved prefixes, a name of 30 repeated characters, and
    // an embedded newline.
    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("blank") << QStringLiteral("   ");
        QTest::newRow("leading space") << QStringLiteral(" 仓库");
        QTest::newRow("base table 商品") << QStringLiteral("商品");
        QTest::newRow("base table 库存") << QStringLiteral("库存");
        QTest::newRow("base table 库存2") << QStringLiteral("库存2");
        QTest::newRow("base table 货位") << QStringLiteral("货位");
        QTest::newRow("base table 期初库存表") << QStringLiteral("期初库存表");
        QTest::newRow("index name") << QStringLiteral("ux_kucun_bianma");
        QTest::newRow("index name other case") << QStringLiteral("UX_KUCUN_BIANMA");
        QTest::newRow("engine prefix") << QStringLiteral("sqlite_仓");
        QTest::newRow("pg prefix") << QStringLiteral("pg_仓");
        QTest::newRow("too long") << QString(30, QChar(0x4ED3));
        QTest::newRow("control char") << QStringLiteral("仓\n库");
    }
    void refusedNames()
    {
        QFETCH(QString, name);
        test::TestDatabase t;
        Database& db = t.db();
        addTotals(db, 3);
        const qint64 goods = db.countRows(QStringLiteral("货位"));
        const QString before = totalsFingerprint(db);

        // The name check is exercised directly first, so the refusal must not depend on the create
        // call alone.
        QVERIFY(!StockTables::warehouseNameProblem(db, name).isEmpty());
        // refused stays false when nothing is thrown or the message is empty; any other exception
        // type escapes and fails the test.
        bool refused = false;
        try {
            StockTables::CreateWarehouseTable(db, name);
        } catch (const InvalidNameError& e) {
            refused = !e.message().isEmpty();
        }
        QVERIFY(refused);
        // After a refusal nothing has changed: 库存's contents, the 货位 row count and the 商品 table
        // are all as before.
        QCOMPARE(totalsFingerprint(db), before);
        QCOMPARE(db.countRows(QStringLiteral("货位")), goods);
        QVERIFY(db.tableExists(QStringLiteral("商品")));
    }

    void existingWarehouseNameRefused()
    {
        test::TestDatabase t;
        Database& db = t.db();
        addTotals(db, 2);
        addWarehouse(db, QStringLiteral("Main"));
        // Gives the existing table a state a re-creation would lose: 2 rows at 7 each.
        db.exec(QStringLiteral("update \"Main\" set 数量=7"));
        QVERIFY(!StockTables::warehouseNameProblem(db, QStringLiteral("Main")).isEmpty());
        // The same name in other letters is refused too: SQLite would take it as the same table.
        QVERIFY(!StockTables::warehouseNameProblem(db, QStringLiteral("MAIN")).isEmpty());
        QVERIFY_THROWS_EXCEPTION(InvalidNameError,
                                 StockTables::CreateWarehouseTable(db, QStringLiteral("Main")));
        // 2 rows × 7 = 14 proves the refused create neither emptied nor reseeded the existing
        // table.
        QCOMPARE(stockSum(db, QStringLiteral("\"Main\"")), Decimal(14));
    }

    void dropLeavesTotalsUnchanged()
    {
        test::TestDatabase t;
        Database& db = t.db();
        // Two warehouses seeded from 20 totals rows, so dropping one can be checked against the
        // other.
        addTotals(db, 20);
        addWarehouse(db, QStringLiteral("一号仓"));
        addWarehouse(db, QStringLiteral("二号仓"));
        const QString before = totalsFingerprint(db);

        StockTables::DropWarehouseTable(db, QStringLiteral("一号仓"));

        QVERIFY(!db.tableExists(QStringLiteral("一号仓")));
        QVERIFY(db.tableExists(QStringLiteral("二号仓")));
        QCOMPARE(totalsFingerprint(db), before);
        // 库存2 was never filled, and dropping a warehouse moves no rows into it.
        QCOMPARE(db.countRows(QStringLiteral("库存2")), 0);
    }

    void dropRefusesOtherTables_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withWarehouseRow");
        QTest::newRow("库存 named as a warehouse") << QStringLiteral("库存") << true;
        QTest::newRow("库存2 named as a warehouse") << QStringLiteral("库存2") << true;
        QTest::newRow("商品 named as a warehouse") << QStringLiteral("商品") << true;
        QTest::newRow("货位 itself") << QStringLiteral("货位") << true;
        // A warehouse-shaped table with no 货位 row is still not a warehouse; "无此仓" is the opposite
        // case, a 货位 row but no table.
        QTest::newRow("stock-like table without warehouse row") << QStringLiteral("孤表") << false;
        QTest::newRow("not a table") << QStringLiteral("无此仓") << true;
    }
    void dropRefusesOtherTables()
    {
        QFETCH(QString, name);
        QFETCH(bool, withWarehouseRow);
        test::TestDatabase t;
        Database& db = t.db();
        addTotals(db, 2);
        // Only this case gets a real table of warehouse shape; the base-table cases use tables the
        // test database already has.
        if (name == QStringLiteral("孤表"))
            StockTables::CreateWarehouseTable(db, name);
        if (withWarehouseRow)
            db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values('Z',?)"), {name});
        // Recorded so the check after the failed drop holds both for names that are tables and for
        // those that are not.
        const bool existed = db.tableExists(name);

        QVERIFY(!StockTables::isWarehouseTable(db, name));
        // Every case must throw DbError and leave the table, and 库存's 2 rows, in place.
        QVERIFY_THROWS_EXCEPTION(DbError, StockTables::DropWarehouseTable(db, name));
        QCOMPARE(db.tableExists(name), existed);
        QCOMPARE(db.countRows(QStringLiteral("库存")), 2);
    }

    void goodsRowsInEveryTable_data()
    {
        QTest::addColumn<bool>("imported");
        QTest::newRow("goods window") << false;
        QTest::newRow("spreadsheet import") << true;
    }
    void goodsRowsInEveryTable()
    {
        QFETCH(bool, imported);
        test::TestDatabase t;
        Database& db = t.db();
        addWarehouse(db, QStringLiteral("一号仓"));
        addWarehouse(db, QStringLiteral("it's 2"));

        // Both entry points must fill 库存 and every warehouse table; only the window path also
        // fills 库存2.
        if (imported)
            StockTables::AddImportedGoodsRows(db, QStringLiteral("A001"), today);
        else
            StockTables::AddGoodsRows(db, QStringLiteral("A001"), today);

        const QStringList tables = {QStringLiteral("库存"), QStringLiteral("库存2"), QStringLiteral("一号仓"),
                                    QStringLiteral("it's 2")};
        for (const QString& table : tables) {
            const Rows rows = db.query(QStringLiteral("select 货位,编码,数量,金额,日期,标记,组合库存 from ") +
                                       quoteIdentifier(table));
            // The imported path is expected to leave 库存2 without a row.
            if (imported && table == QStringLiteral("库存2")) {
                QVERIFY(rows.isEmpty());
                continue;
            }
            QCOMPARE(rows.size(), 1);
            const Row& r = rows.first();
            // 货位 holds each table's own name, including '库存' and '库存2' for the base tables.
            QCOMPARE(r.value(QStringLiteral("货位")).toString(), table);
            QCOMPARE(r.value(QStringLiteral("编码")).toString(), QStringLiteral("A001"));
            QVERIFY(Decimal::fromVariant(r.value(QStringLiteral("数量"))).isZero());
            QVERIFY(Decimal::fromVariant(r.value(QStringLiteral("金额"))).isZero());
            QCOMPARE(r.value(QStringLiteral("日期")).toDate(), today);
            QCOMPARE(r.value(QStringLiteral("标记")).toInt(), 0);
            QCOMPARE(r.value(QStringLiteral("组合库存")).toString(), QStringLiteral("0"));
        }
    }

    void onlyOneRowPerCode_data()
    {
        QTest::addColumn<QString>("existingIn");
        QTest::newRow("code already in 库存") << QStringLiteral("库存");
        QTest::newRow("code already in 库存2") << QStringLiteral("库存2");
        QTest::newRow("code already in a warehouse") << QStringLiteral("一号仓");
    }
    void onlyOneRowPerCode()
    {
        QFETCH(QString, existingIn);
        test::TestDatabase t;
        Database& db = t.db();
        addWarehouse(db, QStringLiteral("一号仓"));
        // Pre-inserts code A1 into just one table, named by the data row, at quantity 3.
        db.exec(QStringLiteral("insert into ") + quoteIdentifier(existingIn) +
                QStringLiteral("(货位,编码,数量,金额,标记,组合库存) values('x','A1',3,0,0,'0')"));

        {
            // The guard is left without commit, so the counts that follow expect only the row
            // inserted beforehand to remain.
            TransactionGuard tx(db);
            // One existing row for the code in any stock table is enough for AddGoodsRows to
            // throw.
            QVERIFY_THROWS_EXCEPTION(DbError, StockTables::AddGoodsRows(db, QStringLiteral("A1"), today));
        }
        // Exactly 1 row where A1 was pre-inserted and 0 everywhere else, so nothing the failed
        // call wrote survived.
        for (const QString& table :
             {QStringLiteral("库存"), QStringLiteral("库存2"), QStringLiteral("一号仓")})
            QCOMPARE(rowsWithCode(db, table, QStringLiteral("A1")), table == existingIn ? 1 : 0);
        // The table itself refuses a second row too.
        QVERIFY_THROWS_EXCEPTION(DbError,
                                 db.exec(QStringLiteral("insert into ") + quoteIdentifier(existingIn) +
                                         QStringLiteral("(货位,编码) values('x','A1')")));
    }

    void deleteGoodsRowsEverywhere()
    {
        test::TestDatabase t;
        Database& db = t.db();
        addWarehouse(db, QStringLiteral("一号仓"));
        addWarehouse(db, QStringLiteral("select"));
        StockTables::AddGoodsRows(db, QStringLiteral("K1"), today);
        StockTables::AddGoodsRows(db, QStringLiteral("K2"), today);
        // 期初库存表 holds opening stock per code and has no 货位 column, unlike the other stock tables.
        db.exec(QStringLiteral("insert into 期初库存表(编码,期初库存,期初金额) values('K1',1,1),('K2',2,2)"));

        // K1 must vanish from every stock table and from 期初库存表, while K2 stays untouched in each.
        StockTables::DeleteGoodsRows(db, QStringLiteral("K1"));

        for (const QString& table :
             {QStringLiteral("库存"), QStringLiteral("库存2"), QStringLiteral("一号仓"),
              QStringLiteral("select"), QStringLiteral("期初库存表")}) {
            QCOMPARE(rowsWithCode(db, table, QStringLiteral("K1")), 0);
            QCOMPARE(rowsWithCode(db, table, QStringLiteral("K2")), 1);
        }
    }

    // A warehouse created on one workstation while another saves a new goods item: whichever
    // comes first, the new table ends up with the new goods row.
    void warehouseAndGoodsCreatedAtOnce_data()
    {
        QTest::addColumn<bool>("goodsFirst");
        QTest::newRow("goods transaction open, warehouse created elsewhere") << true;
        QTest::newRow("warehouse transaction open, goods saved elsewhere") << false;
    }
    void warehouseAndGoodsCreatedAtOnce()
    {
        QFETCH(bool, goodsFirst);
        // Needs two open write transactions at once, which only Postgres allows here.
        if (!test::onPostgres())
            QSKIP("SQLite lets one writer at a time in (BEGIN IMMEDIATE)");
        test::TestDatabase t;
        Database& db = t.db();
        // Three totals rows, so a complete 新仓 holds 3 + NEW = 4 rows.
        addTotals(db, 3);
        // Adds the goods item and its stock rows; it only reaches 新仓 if that warehouse is visible
        // to it.
        const auto addGoods = [](Database& d) {
            d.exec(QStringLiteral("insert into 商品(编码,品名) values('NEW','新品')"));
            StockTables::AddGoodsRows(d, QStringLiteral("NEW"), today);
        };
        // Creates 新仓 and then its 货位 row, in that order.
        const auto addNewWarehouse = [](Database& d) {
            StockTables::CreateWarehouseTable(d, QStringLiteral("新仓"));
            d.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values('N','新仓')"));
        };
        QString error;
        {
            // The first connection runs its own step inside an open transaction; the second
            // workstation runs the other step against it.
            TransactionGuard tx(db);
            (goodsFirst ? addGoods : addNewWarehouse)(db);
            SecondWorkstation other(t, goodsFirst ? std::function<void(Database&)>(addNewWarehouse)
                                                  : std::function<void(Database&)>(addGoods));
            // Committing only after the second step blocks or finishes puts both steps in flight
            // together.
            other.waitUntilBlockedOrDone(db);
            tx.commit();
            // Joining after the commit lets a blocked second step go on; an empty result means it
            // committed without DbError.
            error = other.join();
        }
        QCOMPARE(error, QString());
        QCOMPARE(rowsWithCode(db, QStringLiteral("新仓"), QStringLiteral("NEW")), 1);
        // 4 rows: 3 seeded from 库存 and the NEW row, whichever side committed first.
        QCOMPARE(db.countRows(QStringLiteral("新仓")), 4);
        QCOMPARE(rowsWithCode(db, QStringLiteral("库存"), QStringLiteral("NEW")), 1);
    }

    void resetAllZeroesEveryTable()
    {
        test::TestDatabase t;
        Database& db = t.db();
        addWarehouse(db, QStringLiteral("一号仓"));
        StockTables::AddGoodsRows(db, QStringLiteral("R1"), today);
        // Every stock table's R1 row is set to 9 / 3 / '9箱' first, so the reset has something to
        // zero.
        for (const QString& table :
             {QStringLiteral("库存"), QStringLiteral("库存2"), QStringLiteral("一号仓")})
            db.exec(QStringLiteral("update ") + quoteIdentifier(table) +
                    QStringLiteral(" set 数量=9,金额=3,组合库存='9箱'"));

        // The date given to ResetAll is expected in every row's 日期 afterwards.
        StockTables::ResetAll(db, QDate(2025, 1, 2));

        for (const QString& table :
             {QStringLiteral("库存"), QStringLiteral("库存2"), QStringLiteral("一号仓")}) {
            // first() takes each table's only row, since R1 is the only goods item added.
            const Row r =
                db.query(QStringLiteral("select 数量,金额,组合库存,日期 from ") + quoteIdentifier(table))
                    .first();
            QVERIFY(Decimal::fromVariant(r.value(0)).isZero());
            QVERIFY(Decimal::fromVariant(r.value(1)).isZero());
            QCOMPARE(r.value(2).toString(), QStringLiteral("0"));
            QCOMPARE(r.value(3).toDate(), QDate(2025, 1, 2));
        }
        // The reset is in the stock journal: the warehouse row taken out, and 库存 as a whole
        // back at what the journal sums to.
        QCOMPARE(db.scalar(QStringLiteral("select count(*) from 库存流水 where 仓库='一号仓' and 单据类型='初始化' "
                                          "and 数量=-9"))
                     ->toInt(),
                 1);
        // The journal rows for R1 add up to zero, matching the zeroed totals.
        QVERIFY(Decimal::fromVariant(
                    db.scalar(QStringLiteral("select sum(数量) from 库存流水 where 编码='R1'")).value_or(QVariant()))
                    .isZero());
    }
};

MZT_TEST_MAIN(TestStockTables)
#include "tst_stocktables.moc"
