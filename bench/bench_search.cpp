// Goods look-ups at a distributor's size (100,000 goods): the exact code and barcode look-ups of
// the bill lines, SearchGoods per keystroke for rare terms (one and two characters too, against
// the plain scan), and the first screen of the search list for terms that match almost every
// goods item. Runs on SQLite, then on PostgreSQL when
// MZT_TEST_PG holds a connection URL. Usage: bench_search [goods]
#include "lists.h"
#include "testdb.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace mzt;

namespace {

// Goods count, replaced by main when the first argument is a positive number.
int g_goods = 100000;

// The median of a number of runs, in milliseconds.
double median(int runs, const std::function<void()>& step)
{
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        t.start();
        step();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    // After sorting, the middle element is taken: index 10 for 21 runs, and the upper of the two
    // middle values for an even count. runs must be at least 1.
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void report(const QString& what, double ms, qsizetype rows)
{
    // Times print with three decimals. The row count is printed as given, with 0 where no rows
    // apply.
    std::printf("  %-58s %9.3f ms  (%lld rows)\n", qPrintable(what), ms, static_cast<long long>(rows));
    std::fflush(stdout);
}

// A quick code of letters, as the goods window makes them from the name.
QString quickCode(int i)
{
    QString s = QStringLiteral("SP");
    for (int k = 0; k < 4; ++k) {
        // Four base-26 letters of i, lowest first: i=0 gives SPAAAA and i=27 gives SPBBAA. Codes
        // repeat after 456,976 goods.
        s += QChar(u'A' + i % 26);
        i /= 26;
    }
    return s;
}

// A 13-digit barcode beginning with 69, the digits spread as real ones are.
QString barcode(int i)
{
    // A deterministic mix of i, so barcode(54321) in the slot rebuilds the value stored for goods
    // 54321. Each digit is taken from the high bits of the next step.
    quint64 x = quint64(i) * 2654435761u + 12345;
    QString s = QStringLiteral("69");
    for (int k = 0; k < 11; ++k) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        s += QChar(u'0' + int((x >> 33) % 10));
    }
    return s;
}

QString code(int i)
{
    // code(12345) gives B0101012345.
    return QStringLiteral("B0101%1").arg(i, 6, 10, QLatin1Char('0'));
}

} // namespace

class BenchSearch final : public QObject
{
    Q_OBJECT

private slots:
    void run()
    {
        test::TestSession s;
        Database& db = s.db();
        std::printf("%s, %d goods\n", qPrintable(test::backendName()), g_goods);

        QElapsedTimer t;
        t.start();
        {
            TransactionGuard tx(db);
            Statement insert(
                db, QStringLiteral(
                        "insert into 商品 (编码, 条码, 品名, 单位, 进价, 批价, 售价, 淘汰否, 柜组, 换算数, "
                        "小包装, 备注) values (?, ?, ?, '包*24', 1.5, 2, 2.5, '否', '1件*12袋*24包', "
                        "'件袋包', 288, ?)"));
            // All but 1,000 goods share the word 可乐, so that a broad term matches 99 % of them.
            for (int i = 0; i < g_goods; ++i) {
                // The last 1,000 goods get 新品…果汁 names and the rest get 商品…可乐 names, so 果汁 matches
                // 1,000 goods.
                const QString name = i < g_goods - 1000 ? QStringLiteral("商品%1号 可乐").arg(i)
                                                        : QStringLiteral("新品%1号 果汁").arg(i);
                // The parameters fill 编码, 条码, 品名 and 备注 in that order. So the quick code lands in
                // 条码 and the 13-digit barcode in 备注, which is why the barcode look-up queries 备注.
                insert.exec({code(i), quickCode(i), name, barcode(i)});
            }
            tx.commit();
        }
        report(QStringLiteral("insert goods (search indexes kept by triggers)"), t.nsecsElapsed() / 1e6,
               g_goods);
        // Row count of 商品字组 after the load, printed with a zero time.
        report(QStringLiteral("rows of the character pair index 商品字组"), 0,
               db.scalar(QStringLiteral("select count(*) from 商品字组"))->toLongLong());
        // The statistics the server's background analysis gathers after a bulk load.
        t.restart();
        db.exec(QStringLiteral("analyze 商品"));
        db.exec(QStringLiteral("analyze 商品字组"));
        // A single figure covers both analyze statements.
        report(QStringLiteral("analyze 商品"), t.nsecsElapsed() / 1e6, 0);

        // 21 runs per figure put the median at sorted index 10. The slower cases below use 5 or 3
        // runs.
        const int runs = 21;
        const int screen = 50;
        Rows rows;
        const QString someCode = code(12345);
        const QString someBarcode = barcode(54321);

        std::printf(" exact look-ups\n");
        double ms = median(runs, [&] {
            rows = db.query(QStringLiteral("select 编码,条码,品名,批价,售价,单位 from 商品 where 淘汰否 = ? "
                                           "and 编码 = ? order by 编码"),
                            {QStringLiteral("否"), someCode});
        });
        report(QStringLiteral("code = %1").arg(someCode), ms, rows.size());
        ms = median(runs, [&] {
            rows = db.query(QStringLiteral("select 编码,条码,品名,批价,售价,单位 from 商品 where 备注 = ?"),
                            {someBarcode});
        });
        report(QStringLiteral("barcode (备注) = %1").arg(someBarcode), ms, rows.size());

        std::printf(" SearchGoods, rare terms, first screen of %d\n", screen);
        // SPKTF is the start of the quick code of goods whose index leaves 3,884 after division by
        // 17,576: six goods at 100,000. No stored text contains 没有这个.
        const QStringList rare = {QStringLiteral("12345号"),
                                  someBarcode,
                                  someCode,
                                  QStringLiteral("SPKTF"),
                                  QStringLiteral("果汁") /* 1,000 matches, short */,
                                  QStringLiteral("号 果汁"),
                                  QStringLiteral("没有这个")};
        for (const QString& term : rare) {
            ms = median(runs, [&] { rows = SearchGoods(db, term, screen); });
            report(QStringLiteral("\"%1\"").arg(term), ms, rows.size());
        }

        std::printf(" SearchGoods per keystroke, typing 12345号\n");
        const QString typed = QStringLiteral("12345号");
        // Each prefix of 12345号 is searched as it would be typed: 1, 12, and so on up to the full
        // term.
        for (int n = 1; n <= typed.size(); ++n) {
            const QString term = typed.left(n);
            ms = median(runs, [&] { rows = SearchGoods(db, term, screen); });
            report(QStringLiteral("\"%1\"").arg(term), ms, rows.size());
        }

        // Terms of one or two characters: the plain statement that tests every goods row (the
        // only way they were served before the character pair index) against SearchGoods.
        std::printf(" short terms, first screen of %d: plain scan, then SearchGoods\n", screen);
        for (const QString& term : {QStringLiteral("汽"), QStringLiteral("Zq"), QStringLiteral("果汁"),
                                    QStringLiteral("果"), QStringLiteral("z"), QStringLiteral("新品"),
                                    QStringLiteral("可"), QStringLiteral("1"), QStringLiteral("sp")}) {
            // A default GoodsTextSearch drives the plain scan, which gets only 5 runs because it
            // tests every row.
            const GoodsTextSearch plain;
            ms = median(5, [&] { rows = ScanGoodsByText(db, plain, term, screen); });
            report(QStringLiteral("\"%1\" plain scan").arg(term), ms, rows.size());
            ms = median(runs, [&] { rows = SearchGoods(db, term, screen); });
            report(QStringLiteral("\"%1\" SearchGoods").arg(term), ms, rows.size());
            // The extra argument 50 is reported as the second screen.
            ms = median(runs, [&] { rows = SearchGoods(db, term, screen, screen); });
            report(QStringLiteral("\"%1\" SearchGoods, second screen").arg(term), ms, rows.size());
        }

        std::printf(" SearchGoods per keystroke, typing 汽水 then 果汁饮料\n");
        // 汽 appears in no stored name, so the 汽水 prefixes show the time for few or no matches. The
        // 果汁饮料 prefixes first match 1,000 goods.
        for (const QString& typedTerm : {QStringLiteral("汽水"), QStringLiteral("果汁饮料")}) {
            for (int n = 1; n <= typedTerm.size(); ++n) {
                const QString term = typedTerm.left(n);
                ms = median(runs, [&] { rows = SearchGoods(db, term, screen); });
                report(QStringLiteral("\"%1\"").arg(term), ms, rows.size());
            }
        }

        std::printf(" broad terms, first screen of %d, then further pages\n", screen);
        for (const QString& term :
             {QStringLiteral("可乐"), QStringLiteral("号 可乐"), QStringLiteral("B0101"), QString()}) {
            ms = median(runs, [&] { rows = SearchGoods(db, term, screen); });
            report(QStringLiteral("\"%1\" first screen").arg(term), ms, rows.size());
            ms = median(runs, [&] { rows = SearchGoods(db, term, screen, screen); });
            report(QStringLiteral("\"%1\" second screen").arg(term), ms, rows.size());
            ms = median(5, [&] { rows = SearchGoods(db, term, screen, 5000); });
            report(QStringLiteral("\"%1\" screen at row 5,000").arg(term), ms, rows.size());
        }
        ms = median(runs, [&] { rows = ActiveGoods(db, screen); });
        report(QStringLiteral("every active goods item (开始查找, empty box), first screen"), ms,
               rows.size());

        std::printf(" filling a bill line from a typed text (first match)\n");
        GoodsTextSearch fill;
        // The bill-line fill reads these columns, matches 编码 only whole and 条码 anywhere, and keeps
        // the first row only.
        fill.columns = QStringLiteral("编码,条码,品名,单位,柜组,换算数,生产日期");
        fill.code = GoodsTextMatch::Equals;
        fill.barcode = GoodsTextMatch::Contains;
        for (const QString& term : {QStringLiteral("12345号"), someBarcode, QStringLiteral("可乐")}) {
            ms = median(runs, [&] { rows = FindGoodsByText(db, fill, term, 1); });
            report(QStringLiteral("\"%1\"").arg(term), ms, rows.size());
        }

        std::printf(" for comparison: every match of a broad term at once\n");
        // No limit: at the default size, 99,000 goods carry 可乐. Only 3 runs are taken.
        ms = median(3, [&] { rows = SearchGoods(db, QStringLiteral("可乐")); });
        report(QStringLiteral("\"可乐\" unbounded"), ms, rows.size());
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A positive first argument is taken as the goods count and dropped. argv[1] gets the program
    // name and argv moves past it, so `bench_search 5000 -v2` hands QTest `bench_search -v2`. Any
    // other first argument goes to QTest unchanged.
    if (argc > 1 && QString::fromLocal8Bit(argv[1]).toInt() > 0) {
        g_goods = QString::fromLocal8Bit(argv[1]).toInt();
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    BenchSearch bench;
    return test::runOnEveryBackend(&bench, argc, argv);
}

#include "bench_search.moc"
