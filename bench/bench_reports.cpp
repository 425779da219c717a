// The report screens over a year of bills: the period movement summary for a month and for the
// year, each statistics screen for a month, and a period report's detail for a month, on SQLite
// and (with MZT_TEST_PG) PostgreSQL.
//   bench_reports [goods] [sales lines] [receipt lines]   (defaults 100000 1000000 200000)

#include "benchkit.h"
#include "movementsummary.h"
#include "periodreports.h"
#include "statistics.h"
#include "stockalarm.h"
#include "stocktables.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <functional>

using namespace mzt;
using namespace mzt::test;
using namespace mzt::bench;

namespace {

// The single warehouse: its table is created, it is inserted as a 货位, and it is named on every
// bill line and journal row.
const QString warehouse = QStringLiteral("一号仓");
const QDate yearStart(2025, 1, 1);

QString code(int i)
{
    // code(42) gives G000042. The same text is stored as both 编码 and 条码.
    return QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0'));
}

QString day(int n)
{
    // Day n of the year as text, wrapping after 365 days: day(400) gives the same text as day(35).
    return yearStart.addDays(n % 365).toString(QStringLiteral("yyyy-MM-dd"));
}

void build(Database& db, int goods, int salesLines, int receiptLines)
{
    QElapsedTimer t;
    t.start();
    // The warehouse table and its 货位 row are written outside any transaction, before the goods.
    StockTables::CreateWarehouseTable(db, warehouse);
    db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values('01',?)"), {warehouse});
    {
        TransactionGuard tx(db);
        BulkInsert g(db, QStringLiteral("商品"), {QStringLiteral("编码"), QStringLiteral("条码"), QStringLiteral("品名"), QStringLiteral("单位"),
                                                QStringLiteral("大包装"), QStringLiteral("小包装"), QStringLiteral("柜组"),
                                                QStringLiteral("换算数"), QStringLiteral("进价"), QStringLiteral("淘汰否")});
        BulkInsert k(db, QStringLiteral("库存"), {QStringLiteral("编码"), QStringLiteral("数量"), QStringLiteral("金额")});
        BulkInsert w(db, warehouse, {QStringLiteral("货位"), QStringLiteral("编码"), QStringLiteral("数量"), QStringLiteral("金额")});
        // Each goods item starts with 1,000 units worth 2,000, in both 库存 and the warehouse's own
        // table.
        for (int i = 0; i < goods; ++i) {
            g.add({code(i), code(i), QStringLiteral("商品%1").arg(i), QStringLiteral("个*12"), QStringLiteral("件"), 12,
                   QStringLiteral("1件*12个"), QStringLiteral("件个"), 2, QStringLiteral("否")});
            k.add({code(i), 1000, 2000});
            w.add({warehouse, code(i), 1000, 2000});
        }
        // 200 customers spread over five areas (片区0 to 片区4). Sales bill b goes to customer b %
        // 200.
        for (int c = 0; c < 200; ++c)
            db.exec(QStringLiteral("insert into 客户(编码,公司名,性质,所处片区) values(?,?,'批价',?)"),
                    {QStringLiteral("K%1").arg(c), QStringLiteral("客户%1").arg(c), QStringLiteral("片区%1").arg(c % 5)});
        tx.commit();
    }
    // Bills of four lines, spread over the year; one line in 50 is free goods.
    auto bills = [&](const QString& header, const QString& lines, const QString& prefix, int count, bool sales) {
        TransactionGuard tx(db);
        BulkInsert h(db, header, sales ? QStringList{QStringLiteral("单号"), QStringLiteral("客户编码"), QStringLiteral("客户名称"), QStringLiteral("审核标志"),
                                                     QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("业务员")}
                                       : QStringList{QStringLiteral("单号"), QStringLiteral("供应商"), QStringLiteral("公司名"), QStringLiteral("审核标志"),
                                                     QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("摘要")});
        BulkInsert l(db, lines, {QStringLiteral("序号"), QStringLiteral("单号"), QStringLiteral("编码"), QStringLiteral("品名"),
                                 QStringLiteral("数量"), QStringLiteral("金额"), sales ? QStringLiteral("成本价") : QStringLiteral("原进价"),
                                 sales ? QStringLiteral("出货仓库") : QStringLiteral("入库仓库")});
        BulkInsert j(db, QStringLiteral("库存流水"), {QStringLiteral("编码"), QStringLiteral("仓库"), QStringLiteral("单据类型"), QStringLiteral("单号"),
                                                   QStringLiteral("序号"), QStringLiteral("数量"), QStringLiteral("金额"), QStringLiteral("时间")});
        // count lines make count/4 bills, so 1,000,000 sales lines give 250,000 bills. Dates are
        // spread evenly: bill 125,000 of 250,000 falls on day 182. std::max keeps the divisor at
        // least 1.
        for (int b = 0; b < count / 4; ++b) {
            const QString number = prefix + QString::number(b);
            const QString d = day(b * 365 / std::max(1, count / 4));
            const int c = b % 200;
            // Sales headers carry a customer and a salesperson (b % 200 % 7). Receipt headers all
            // name supplier S1 and leave 摘要 empty.
            h.add({number, sales ? QStringLiteral("K%1").arg(c) : QStringLiteral("S1"), sales ? QStringLiteral("客户%1").arg(c) : QStringLiteral("供应商"),
                   1, d, QStringLiteral("10:00:00"), sales ? QStringLiteral("业务员%1").arg(c % 7) : QString()});
            for (int n = 0; n < 4; ++n) {
                // Line n of bill b uses goods (b*7 + n*13) % goods and a quantity from 1 to 20;
                // for b=3, n=2 that is goods 47 with quantity 6. When b+n is a multiple of 50 the
                // amount is 0; otherwise it is 3 per unit, against a cost of 2.
                const int g = (b * 7 + n * 13) % goods;
                const int q = 1 + (b + n) % 20;
                const bool free = (b + n) % 50 == 0;
                l.add({n + 1, number, code(g), QString(QStringLiteral("商品%1").arg(g)), q, free ? 0 : q * 3, 2, warehouse});
                // One journal row per bill line, with a cost of 2 per unit. Sales take the
                // quantity and cost out, receipts put them in, each stamped at 10:00:00 on the
                // bill's day.
                j.add({code(g), warehouse, prefix, number, n + 1, sales ? -q : q, sales ? -q * 2 : q * 2,
                       QString(d + QStringLiteral(" 10:00:00"))});
            }
        }
        tx.commit();
    };
    // Sales are built before receipts with the same lambda; only the tables, the number prefix and
    // the sales flag differ.
    bills(QStringLiteral("销售主"), QStringLiteral("销售子"), QStringLiteral("X"), salesLines, true);
    bills(QStringLiteral("进货主"), QStringLiteral("进货子"), QStringLiteral("J"), receiptLines, false);
    report(QStringLiteral("build: %1 goods, %2 sales and %3 receipt lines").arg(goods).arg(salesLines).arg(receiptLines),
           t.nsecsElapsed());
}

// Runs f the given number of rounds and returns the median run in nanoseconds. The year summary
// passes 1, so its figure comes from a single run.
qint64 timed(const std::function<void()>& f, int rounds = 3)
{
    std::vector<qint64> runs;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        runs.push_back(t.nsecsElapsed());
    }
    return median(runs);
}

} // namespace

class ReportsBench final : public QObject
{
    Q_OBJECT
public:
    ReportsBench(int goods, int sales, int receipts) : m_goods(goods), m_sales(sales), m_receipts(receipts) {}

private slots:
    void figures()
    {
        TestSession s;
        Database& db = s.db();
        build(db, m_goods, m_sales, m_receipts);
        const QString engine = backendName();
        const QDate monthFrom(2025, 6, 1), monthTo(2025, 6, 30), yearTo(2025, 12, 31);
        qsizetype rows = 0;
        // rows is set inside the timed lambda and printed afterwards on its own line with a zero
        // time.
        report(engine + QStringLiteral(" 任意时间段进销存明细, a month"),
               timed([&] { rows = MovementSummary(s.session()).Run({monthFrom, monthTo, {}, {}}).size(); }));
        report(engine + QStringLiteral("   (%1 rows)").arg(rows), 0);
        report(engine + QStringLiteral(" 任意时间段进销存明细, the year"),
               timed([&] { rows = MovementSummary(s.session()).Run({yearStart, yearTo, {}, {}}).size(); }, 1));
        StatisticsFilter f;
        f.from = monthFrom;
        f.to = monthTo;
        Statistics st(db);
        // Each screen is called through a member function pointer, with the same filter object.
        const std::pair<const char*, Rows (Statistics::*)(const StatisticsFilter&)> screens[] = {
            {"客户销售毛利核算", &Statistics::CustomerGrossProfit}, {"商品销售毛利核算", &Statistics::GoodsGrossProfit},
            {"商品销售促销情况", &Statistics::CustomerPromotions},  {"客户销售汇总表", &Statistics::CustomerSales},
            {"供应商进货汇总表", &Statistics::SupplierPurchases},   {"供商进货促销情况", &Statistics::SupplierPromotions},
            {"业务员业绩", &Statistics::SalespersonResults}};
        for (const auto& [name, run] : screens) {
            report(engine + QLatin1Char(' ') + QString::fromUtf8(name) + QStringLiteral(", a month"),
                   timed([&] { rows = (st.*run)(f).size(); }));
            // The cost method is set after the first screen. So 客户销售毛利核算 runs with the filter's
            // initial cost method, and every later screen runs with WeightedAverage.
            f.cost = CostMethod::WeightedAverage;
        }
        // The fifth entry of PeriodReportKinds(), which the report below labels 商品销售报表.
        const PeriodReportKind& sales = PeriodReportKinds().at(4);
        report(engine + QStringLiteral(" 商品销售报表 detail, a month"),
               timed([&] { rows = RunPeriodReport(db, sales, {monthFrom, monthTo, {}, {}, {}, true, QStringLiteral("品名")}).size(); }));
        report(engine + QStringLiteral("   (%1 rows)").arg(rows), 0);
        // Every goods item is outside its (empty) limits: the alarm lists them all.
        report(engine + QStringLiteral(" 库存报警, the totals"), timed([&] { rows = StockAlarm(db, {}).size(); }));
        report(engine + QStringLiteral("   (%1 rows)").arg(rows), 0);
    }

private:
    int m_goods, m_sales, m_receipts;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int goods = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int sales = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000000;
    const int receipts = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 200000;
    // 86,400,000 ms raises QTest's per-function timeout to one day for the single long slot.
    qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
    ReportsBench bench(goods, sales, receipts);
    // Only the program name goes to the runner, so the count arguments are never read as QTest
    // options.
    char* args[] = {argv[0]};
    return runOnEveryBackend(&bench, 1, args);
}

#include "bench_reports.moc"
