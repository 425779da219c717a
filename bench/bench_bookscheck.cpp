// The check of the books (数据校验) at a distributor's size: goods in every warehouse, audited
// other receipts whose lines the stock journal holds row for row, the warehouse rows and 库存
// at what the journal gives, and accounts with a long ledger of posted rows. Prints the time of
// the whole check and of each of its steps, and what it found (nothing, on these books).
// Arguments: [goods] [journal rows] [ledger rows] [warehouses] (100000 1000000 1000000 20).
// Runs on SQLite, then on PostgreSQL when MZT_TEST_PG is set.
#include "benchkit.h"
#include "testdb.h"

#include "bookscheck.h"
#include "decimal.h"
#include "stockledger.h"
#include "stocktables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <vector>

using namespace mzt;
using mzt::bench::BulkInsert;
using mzt::bench::report;

namespace {

// The size of the books. main sets it from the arguments before the bench runs, and fill reads it.
struct Size
{
    int goods = 100000;
    int journal = 1000000;
    int ledger = 1000000;
    int warehouses = 20;
};

Size size;

QString goodsCode(int i)
{
    // goodsCode(42) is "G000042".
    return QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0'));
}

QString warehouseName(int i)
{
    // The index is zero-based here: warehouseName(0) is "仓库01". fill stores the same name as both
    // 货位编码 and 货位名称.
    return QStringLiteral("仓库%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

void fill(Database& db)
{
    constexpr int linesPerBill = 10;
    // Rounds up, so 1,000,000 journal rows make 100,000 bills and 1,000,005 rows make 100,001.
    const int bills = (size.journal + linesPerBill - 1) / linesPerBill;
    // Quantities in smallest units and amounts in cents per (warehouse, goods).
    std::vector<qint64> quantity(size_t(size.goods) * size_t(size.warehouses), 0);
    // Both flat arrays index (w, g) as w*goods + g, which gives 2,000,000 entries each at the
    // default size.
    std::vector<qint64> cents(quantity.size(), 0);
    // One transaction spans the whole fill. Its commit is timed as a step of its own at the end.
    TransactionGuard tx(db);
    QElapsedTimer t;
    t.start();
    // The warehouse tables first, still empty: their rows are written below with their figures.
    for (int w = 0; w < size.warehouses; ++w) {
        StockTables::CreateWarehouseTable(db, warehouseName(w));
        db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values(?,?)"),
                {warehouseName(w), warehouseName(w)});
    }
    {
        BulkInsert goods(db, QStringLiteral("商品"),
                         {QStringLiteral("编码"), QStringLiteral("条码"), QStringLiteral("品名"),
                          QStringLiteral("单位"), QStringLiteral("大包装"), QStringLiteral("小包装"),
                          QStringLiteral("柜组"), QStringLiteral("换算数"), QStringLiteral("进价")});
        // 小包装 120 matches the pack text: a 件 of 12 盒 of 10 个.
        for (int g = 0; g < size.goods; ++g)
            goods.add({goodsCode(g), goodsCode(g), QStringLiteral("商品%1").arg(g), QStringLiteral("个*10"),
                       QStringLiteral("件"), 120, QStringLiteral("1件*12盒*10个"), QStringLiteral("件盒个"),
                       QStringLiteral("0.5")});
    }
    {
        BulkInsert headers(db, QStringLiteral("其它入库主"),
                           {QStringLiteral("单号"), QStringLiteral("审核标志"), QStringLiteral("日期"),
                            QStringLiteral("时间"), QStringLiteral("金额合计")});
        BulkInsert lines(db, QStringLiteral("其它入库子"),
                         {QStringLiteral("单号"), QStringLiteral("序号"), QStringLiteral("编码"),
                          QStringLiteral("入库仓库"), QStringLiteral("数量"), QStringLiteral("金额"),
                          QStringLiteral("大单位"), QStringLiteral("件数量")});
        BulkInsert journal(db, QStringLiteral("库存流水"),
                           {QStringLiteral("编码"), QStringLiteral("仓库"), QStringLiteral("单据类型"),
                            QStringLiteral("单号"), QStringLiteral("序号"), QStringLiteral("数量"),
                            QStringLiteral("金额"), QStringLiteral("时间")});
        int row = 0;
        for (int b = 0; b < bills; ++b) {
            const QString number = QStringLiteral("OJ%1").arg(b, 8, 10, QLatin1Char('0'));
            qint64 total = 0;
            // A bill stops taking lines when `row` reaches size.journal, so only the last bill can
            // be short.
            for (int l = 0; l < linesPerBill && row < size.journal; ++l, ++row) {
                // Multiplying by 7919 spreads consecutive rows over the goods: row 1 lands on
                // goods 7919.
                const int g = int((qint64(row) * 7919) % size.goods);
                // The warehouse shifts by one on each pass over the goods count. Row 0 goes to
                // warehouse 0, and row 100,000 to (1 + 100000) % 20 = 1.
                const int w = (row / size.goods + row) % size.warehouses;
                const int q = 1 + row % 50;
                // Amounts are in cents. Row 3 has q = 4 and c = 203, which stores as 2.03.
                const qint64 c = qint64(q) * 50 + row % 7;
                quantity[size_t(w) * size_t(size.goods) + size_t(g)] += q;
                cents[size_t(w) * size_t(size.goods) + size_t(g)] += c;
                total += c;
                // Multiplying cents by 10,000 gives millionths, which is what fromMillionths
                // takes.
                const QString amount = Decimal::fromMillionths(c * 10000).toString();
                lines.add(
                    {number, l + 1, goodsCode(g), warehouseName(w), q, amount, QStringLiteral("个"), q});
                // The journal row repeats the line's code, warehouse, number, sequence, quantity
                // and amount, row for row. The check can then match the journal against the bills
                // exactly.
                journal.add({goodsCode(g), warehouseName(w), QStringLiteral("OJ"), number, l + 1, q, amount,
                             QStringLiteral("2026-03-02 10:00:00")});
            }
            // Each header is audited and carries the sum of its lines' cents.
            headers.add({number, 1, QStringLiteral("2026-03-02"), QStringLiteral("10:00:00"),
                         Decimal::fromMillionths(total * 10000).toString()});
        }
    }
    report(QStringLiteral("fill: goods, %1 bills, %2 lines and journal rows").arg(bills).arg(size.journal),
           t.nsecsElapsed());
    t.restart();
    // Per-goods totals summed over the warehouses give the 库存 and 库存2 rows.
    std::vector<qint64> totalQuantity(size_t(size.goods), 0), totalCents(size_t(size.goods), 0);
    for (int w = 0; w < size.warehouses; ++w) {
        BulkInsert rows(db, warehouseName(w), StockTables::columns());
        for (int g = 0; g < size.goods; ++g) {
            const size_t i = size_t(w) * size_t(size.goods) + size_t(g);
            totalQuantity[size_t(g)] += quantity[i];
            totalCents[size_t(g)] += cents[i];
            // Every (warehouse, goods) pair gets a row with its accumulated figures, zero where no
            // line landed. Each row's pack text is derived from its quantity.
            rows.add({warehouseName(w), goodsCode(g), quantity[i],
                      Decimal::fromMillionths(cents[i] * 10000).toString(), QStringLiteral("2026-03-02"), 0,
                      StockPackText(Decimal(quantity[i]), QStringLiteral("1件*12盒*10个"),
                                    QStringLiteral("件盒个"))});
        }
    }
    for (const QString& table : {QStringLiteral("库存"), QStringLiteral("库存2")}) {
        BulkInsert rows(db, table, StockTables::columns());
        for (int g = 0; g < size.goods; ++g)
            rows.add({table, goodsCode(g), totalQuantity[size_t(g)],
                      Decimal::fromMillionths(totalCents[size_t(g)] * 10000).toString(),
                      QStringLiteral("2026-03-02"), 0,
                      StockPackText(Decimal(totalQuantity[size_t(g)]), QStringLiteral("1件*12盒*10个"),
                                    QStringLiteral("件盒个"))});
    }
    report(
        QStringLiteral("fill: %1 warehouse rows, 库存 and 库存2").arg(qint64(size.goods) * size.warehouses),
        t.nsecsElapsed());
    t.restart();
    // Five accounts, the ledger rows spread over them in posting order with their running 余额.
    constexpr int accounts = 5;
    std::vector<qint64> balance(accounts, 100000000); // 10000.0000 as ten-thousandths
    {
        BulkInsert ledger(db, QStringLiteral("现金明细表"),
                          {QStringLiteral("自动编码"), QStringLiteral("编码"), QStringLiteral("日期"),
                           QStringLiteral("业务类型"), QStringLiteral("借方发生"), QStringLiteral("贷方发生"),
                           QStringLiteral("余额"), QStringLiteral("备注"), QStringLiteral("审核状态")});
        for (int r = 0; r < size.ledger; ++r) {
            const int a = r % accounts;
            // Amounts are in ten-thousandths, from 100 to 500,099.
            const qint64 amount = 100 + (qint64(r) * 37) % 500000;
            // Every third row is a payout. Row 0 pays 0.01 out of account 1, leaving 9999.99.
            const bool in = r % 3 != 0;
            balance[size_t(a)] += in ? amount : -amount;
            // 余额 is the account's running balance after this row, in posting order.
            ledger.add({QStringLiteral("ZDBM%1").arg(r, 10, 10, QLatin1Char('0')),
                        QStringLiteral("QS%1").arg(r, 10, 10, QLatin1Char('0')), QStringLiteral("2026-03-02"),
                        in ? QStringLiteral("其它收入") : QStringLiteral("其它支出"),
                        in ? Decimal::fromMillionths(amount * 100).toString() : QStringLiteral("0"),
                        in ? QStringLiteral("0") : Decimal::fromMillionths(amount * 100).toString(),
                        Decimal::fromMillionths(balance[size_t(a)] * 100).toString(),
                        QStringLiteral("帐户%1").arg(a + 1), 1});
        }
    }
    // 期未额 holds each account's final running balance, so the account rows agree with their
    // ledgers.
    for (int a = 0; a < accounts; ++a)
        db.exec(QStringLiteral("insert into 银行帐户表(编号,账户名称,期初额,期未额) values(?,?,10000,?)"),
                {QString::number(a + 1), QStringLiteral("帐户%1").arg(a + 1),
                 Decimal::fromMillionths(balance[size_t(a)] * 100).toString()});
    report(QStringLiteral("fill: %1 ledger rows").arg(size.ledger), t.nsecsElapsed());
    t.restart();
    tx.commit();
    // On PostgreSQL, refreshes the statistics so the check is planned for the loaded tables.
    if (!db.dialect().isSqlite())
        db.exec(QStringLiteral("analyze"));
    report(QStringLiteral("fill: commit and statistics"), t.nsecsElapsed());
}

class BooksCheckBench final : public QObject
{
    Q_OBJECT

private slots:
    void wholeCheck()
    {
        std::printf("%s: %d goods, %d warehouses, %d journal rows, %d ledger rows\n",
                    qPrintable(test::backendName()), size.goods, size.warehouses, size.journal, size.ledger);
        test::TestDatabase tdb;
        Database& db = tdb.db();
        fill(db);

        QElapsedTimer whole, stepTimer;
        QString current;
        BooksCheckOptions o;
        int moves = 0;
        // Each progress call reports the step that just ended under its own text, then starts
        // timing the next. The final step's time shows only inside the whole check.
        o.progress = [&](double, const QString& text) {
            if (!current.isEmpty())
                report(QStringLiteral("  ") + current, stepTimer.nsecsElapsed());
            ++moves;
            current = text;
            stepTimer.restart();
        };
        whole.start();
        stepTimer.start();
        const BooksCheckResult r = BooksCheck(db).Run(o);
        const qint64 ns = whole.nsecsElapsed();
        qint64 rows = 0;
        // Adds up the rows checked by every rule.
        for (const BookRuleTally& t : r.tallies)
            rows += t.rowsChecked;
        report(QStringLiteral("whole check: %1 rules, %2 rows checked, %3 progress steps, %4 findings")
                   .arg(r.tallies.size())
                   .arg(rows)
                   .arg(moves)
                   .arg(r.findings.size()),
               ns);
        for (const QString& line : r.textLines())
            std::printf("%s\n", qPrintable(line));
        // The books are built to agree, so any finding fails the bench.
        QVERIFY2(r.clean(), "the books of the bench agree by construction");
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // std::max keeps zero, negative and non-numeric arguments at one.
    if (argc > 1)
        size.goods = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    if (argc > 2)
        size.journal = std::max(1, QString::fromLocal8Bit(argv[2]).toInt());
    if (argc > 3)
        size.ledger = std::max(1, QString::fromLocal8Bit(argv[3]).toInt());
    if (argc > 4)
        size.warehouses = std::max(1, QString::fromLocal8Bit(argv[4]).toInt());
    qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
    BooksCheckBench bench;
    std::vector<char*> rest{argv[0]};
    // Arguments from the sixth on follow argv[0] for the test runner.
    for (int i = 5; i < argc; ++i)
        rest.push_back(argv[i]);
    return test::runOnEveryBackend(&bench, int(rest.size()), rest.data());
}

#include "bench_bookscheck.moc"
