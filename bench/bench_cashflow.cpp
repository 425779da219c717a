// The cash-flow query over a ledger of 1,000,000 rows: five accounts over a year, one row
// every 31 seconds, 2 % of them pending. Prints the time of the detail list for one account
// and one month (whole and first screen streamed), for every account over a month and for one
// account over the year, and the plans of the engines. Runs on SQLite, then on PostgreSQL when
// MZT_TEST_PG is set.
//   bench_cashflow [rows]
#include "testdb.h"

#include "cashflow.h"
#include "datagrid.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace mzt;

namespace {

// Number of ledger rows to generate; main replaces it with the first argument when that is a
// positive number.
int g_rows = 1000000;

// The five account names. fillLedger inserts them with the codes 01 to 05, and the generated rows
// cycle through the same names with i % 5, so each account gets about a fifth of the ledger.
const QStringList accounts = {QStringLiteral("现金"), QStringLiteral("工商银行"), QStringLiteral("建设银行"),
                              QStringLiteral("农业银行"), QStringLiteral("支付宝")};

// One set-based insert per engine: a row every 31 seconds from 2023-01-01 on.
void fillLedger(Database& db, int rows)
{
    // The account rows and all the ledger rows go in under one transaction, which is committed
    // before the PostgreSQL analyze below.
    TransactionGuard tx(db);
    for (int i = 0; i < accounts.size(); ++i)
        db.exec(QStringLiteral("insert into 银行帐户表(编号,账户名称,期初额,期未额) values(?,?,0,0)"),
                {QStringLiteral("0%1").arg(i + 1), accounts[i]});
    // moment is an SQL expression of the row number i, so each engine computes the timestamp
    // itself. For example, i = 2 is 62 seconds after the start.
    const bool sqlite = db.dialect().isSqlite();
    const QString moment = sqlite ? QStringLiteral("1672531200 + i * 31, 'unixepoch'")
                                  : QStringLiteral("timestamp '2023-01-01' + i * interval '31 second'");
    // The 自动编码 value is 'ZDBM' followed by the timestamp to the second. Rows lie 31 seconds apart,
    // so no two rows share a code.
    const QString code =
        sqlite ? QString(QStringLiteral("'ZDBM' || strftime('%Y%m%d%H%M%S', ") + moment + QLatin1Char(')'))
               : QStringLiteral("'ZDBM' || to_char(") + moment + QStringLiteral(", 'YYYYMMDDHH24MISS')");
    const QString date = sqlite ? QString(QStringLiteral("date(") + moment + QLatin1Char(')'))
                                : QStringLiteral("to_char(") + moment + QStringLiteral(", 'YYYY-MM-DD')");
    // SQLite produces the row numbers with a recursive CTE and PostgreSQL with generate_series.
    // Both bind rows - 1 as their single parameter, so i runs from 0 to rows - 1 and exactly rows
    // rows are inserted.
    const QString numbers =
        sqlite ? QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n "
                                "where i < ?) ")
               : QString();
    const QString from =
        sqlite ? QStringLiteral(" from n") : QStringLiteral(" from generate_series(0, ?) as g(i)");
    // Row i works as follows. Every third row is an outflow of (i % 613) + 0.5 in 贷方发生. The others
    // are inflows of (i % 997) + 0.25 in 借方发生. Every 50th row gets 审核状态 0, which is the 2 %
    // pending. For example, i = 50 is an inflow of 50.25 on 现金, still pending.
    db.exec(QStringLiteral(
                "insert into 现金明细表(自动编码,编码,日期,业务类型,借方发生,贷方发生,余额,票据号码,备注,"
                "审核状态) ") +
                numbers + QStringLiteral("select ") + code + QStringLiteral(", 'SK' || i, ") + date +
                QStringLiteral(", case when i % 3 = 0 then '采购付款支出' else '销售收款出入' end, "
                               "case when i % 3 = 0 then 0 else (i % 997) + 0.25 end, "
                               "case when i % 3 = 0 then (i % 613) + 0.5 else 0 end, (i % 100003) - 5000, "
                               "'PJ' || (i % 1000), case i % 5 when 0 then '现金' when 1 then '工商银行' "
                               "when 2 then '建设银行' when 3 then '农业银行' else '支付宝' end, "
                               "case when i % 50 = 0 then 0 else 1 end") +
                from,
            {rows - 1});
    tx.commit();
    // PostgreSQL's autovacuum analyses a table that grew this much; SQLite keeps no statistics
    // unless asked, and the program never asks.
    if (!db.dialect().isSqlite())
        db.exec(QStringLiteral("analyze 现金明细表"));
}

// Runs f runs times and returns the middle timing in milliseconds after sorting. With 5 runs this
// is the third fastest; with 1 run it is that single run.
template <typename F> double medianMs(int runs, F f)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Prints one aligned line of label, time and row count. stdout is flushed so that each figure
// appears while the next, possibly long, step is still running.
void report(const QString& what, double ms, qsizetype rows)
{
    std::printf("  %-58s %9.1f ms  %8lld rows\n", qPrintable(what), ms, static_cast<long long>(rows));
    std::fflush(stdout);
}

// The plan of the detail statement with its values bound. PostgreSQL cannot prepare an
// EXPLAIN, so there it runs inside a function that binds them.
void printPlan(Database& db, const CashFlowFilter& f)
{
    QVariantList values;
    // detailSql fills values with the parameters in the order of the ? marks in the returned
    // statement.
    QString sql = CashFlowQuery::detailSql(f, values);
    QStringList plan;
    if (db.dialect().isSqlite()) {
        // Only the last column of each plan row is kept, which is the readable detail text.
        for (const Row& r : db.query(QStringLiteral("explain query plan ") + sql, values))
            plan << r.value(r.count() - 1).toString();
    } else {
        QStringList params;
        // Rewrites each ? in turn as $i, so the i-th bound value lands on $i. It also names a text
        // parameter pi for it.
        for (int i = 1; i <= values.size(); ++i) {
            sql.replace(sql.indexOf(QLatin1Char('?')), 1, QStringLiteral("$%1").arg(i));
            params << QStringLiteral("p%1").arg(i);
        }
        // bench_plan declares every value as text, runs EXPLAIN on the statement with those values
        // through USING, and returns each plan line. Single quotes in the statement are doubled
        // because it sits inside a quoted literal. With two values, the header reads
        // "bench_plan(p1 text,p2 text)".
        db.exec(QStringLiteral("create or replace function bench_plan(") +
                params.join(QStringLiteral(" text,")) +
                QStringLiteral(" text) returns setof text language plpgsql as $f$ declare r text; begin "
                               "for r in execute 'explain ") +
                QString(sql).replace(QLatin1Char('\''), QStringLiteral("''")) + QStringLiteral("' using ") +
                params.join(QLatin1Char(',')) + QStringLiteral(" loop return next r; end loop; end $f$"));
        QStringList marks;
        for (int i = 0; i < values.size(); ++i)
            marks << QStringLiteral("?");
        // Calling the function through ? marks binds the same values by the ordinary query path.
        plan = db.column(QStringLiteral("select * from bench_plan(") + marks.join(QLatin1Char(',')) +
                             QLatin1Char(')'),
                         values);
    }
    for (const QString& line : plan)
        std::printf("    %s\n", qPrintable(line));
}

class BenchCashFlow final : public QObject
{
    Q_OBJECT

private slots:
    // Turns a DbError into a failure of the test function, carrying its message.
    void cashFlow()
    {
        try {
            run();
        } catch (const DbError& e) {
            QFAIL(qPrintable(e.message()));
        }
    }

private:
    void run()
    {
        // A new TestSession for each backend pass, so each engine starts from its own empty
        // database.
        test::TestSession s;
        Database& db = s.db();
        std::printf("%s: %d ledger rows\n", qPrintable(test::backendName()), g_rows);
        QElapsedTimer fill;
        fill.start();
        fillLedger(db, g_rows);
        // The row count comes from the database, so the report shows how many rows were actually
        // stored.
        report(QStringLiteral("filling the ledger"), fill.nsecsElapsed() / 1e6,
               db.scalar(QStringLiteral("select count(*) from 现金明细表"))->toLongLong());

        CashFlowQuery query(s.session());
        struct Case
        {
            const char* what;
            CashFlowFilter filter;
        };
        // The plans printed at the end come from cases[0] and cases[2], so new cases must not
        // shift those two.
        const Case cases[] = {
            {"one account, one month", {QDate(2023, 6, 1), QDate(2023, 6, 30), QStringLiteral("工商银行")}},
            {"one account, one day", {QDate(2023, 6, 15), QDate(2023, 6, 15), QStringLiteral("工商银行")}},
            {"every account, one month", {QDate(2023, 6, 1), QDate(2023, 6, 30), QStringLiteral("全部")}},
            {"one account, the whole year", {QDate(2023, 1, 1), QDate(2023, 12, 31), QStringLiteral("现金")}},
            {"every account, the whole year",
             {QDate(2023, 1, 1), QDate(2023, 12, 31), QStringLiteral("全部")}},
        };
        for (const Case& c : cases) {
            std::printf(" %s\n", c.what);
            Rows rows;
            // A span of more than 40 days runs once instead of five times. June spans 29 days, so
            // it counts as small.
            const bool big = c.filter.from.daysTo(c.filter.to) > 40;
            double ms = medianMs(big ? 1 : 5, [&] { rows = query.Detail(c.filter); });
            report(QStringLiteral("whole list"), ms, rows.size());
            // Times opening the stream and fetching only DataGridModel::firstRows rows. The stream
            // is destroyed when the lambda returns.
            ms = medianMs(5, [&] {
                std::unique_ptr<RowStream> stream = query.StreamDetail(c.filter);
                rows = stream->fetch(DataGridModel::firstRows);
            });
            report(QStringLiteral("first screen, streamed"), ms, rows.size());
            qsizetype shown = 0;
            // Times a model built on the stream. rowCount shows how many rows the model holds
            // right after setStream.
            ms = medianMs(5, [&] {
                DataGridModel model;
                model.setStream(query.StreamDetail(c.filter));
                shown = model.rowCount();
            });
            report(QStringLiteral("first screen in the grid's model"), ms, shown);
        }
        std::printf(" plan of one account, one month\n");
        printPlan(db, cases[0].filter);
        std::printf(" plan of every account, one month\n");
        printPlan(db, cases[2].filter);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && QString::fromLocal8Bit(argv[1]).toInt() > 0)
        g_rows = QString::fromLocal8Bit(argv[1]).toInt();
    BenchCashFlow bench;
    char* args[] = {argv[0], nullptr};
    return test::runOnEveryBackend(&bench, 1, args);
}

#include "bench_cashflow.moc"
