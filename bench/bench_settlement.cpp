// Figures of the receivables at a distributor's size: 200,000 receivables of 2,000 customers,
// 100,000 receipts and a ledger of 100,000 rows. (a) Settlement::AuditPayment, a receipt with
// its ledger row and the account's balance, against the floor, the same statements run bare in
// one transaction; (b) the receivables list of one customer over a year, the desk's open rows
// of one customer and the list of today. Runs on SQLite, then on PostgreSQL when MZT_TEST_PG is
// set. Arguments: [receivables] [audits].
#include "benchkit.h"
#include "testdb.h"

#include "cashledger.h"
#include "decimal.h"
#include "numbers.h"
#include "rights.h"
#include "settlement.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace mzt;
using mzt::bench::median;
using mzt::bench::report;

namespace {

// The one account of the bench. Its name is used in four places: the 银行帐户表 row that build creates,
// the 收款去向 of every built receipt, the 备注 of every built ledger row, and the desk's method and
// account in openReceipts. Every audit therefore moves the same balance.
const QString cash = QStringLiteral("现金");
// The desk batches charge their debts to this name rather than to a customer(i) name, so those
// debts never enter the lists of customer(7) timed in part (b).
const QString benchCustomer = QStringLiteral("基准客户");

// The name carries a four-digit zero-padded number: customer(7) gives 客户0007. With build's i %
// 2000 there are 2,000 names, from 客户0000 to 客户1999.
QString customer(int i)
{
    return QStringLiteral("客户%1").arg(i, 4, 10, QLatin1Char('0'));
}

// Gives day d of the year as yyyy-MM-dd text, wrapping every 365 days. So d = 0 is the year's
// first day and d = 400 gives the same day as d = 35. Every built row therefore falls inside the
// year that the list filter covers.
QString dayOfYear(int d)
{
    return QDate(2025, 1, 1).addDays(d % 365).toString(QStringLiteral("yyyy-MM-dd"));
}

// Even receivables are paid: the debt carries its amount as 已收款, with 欠款 0 and 已付清, and gets a
// receipt and a ledger row. Odd receivables stay open with the whole amount as 欠款. The amount is
// 100 + i % 900, so i = 5 gives an open 105 and i = 6 a paid 106.
void build(Database& db, int receivables)
{
    QElapsedTimer t;
    t.start();
    // All inserts share one transaction, committed once at the end. The three statements are
    // prepared once and reused for every row.
    TransactionGuard tx(db);
    // The single account row whose 期未额 every later audit adds to.
    db.exec(
        QStringLiteral("insert into 银行帐户表(编号,账户名称,期初额,期未额) values('01',?,100000,100000)"),
        {cash});
    Statement debt(
        db, QStringLiteral("insert into 销售应收款表(订单号,处理单据,客户名称,应收款编码,发生日期,收款日期,"
                           "应收款,去零头,已收款,欠款,录入日期,付清状态,备注,发票号) "
                           "values('',?,?,?,?,?,?,0,?,?,?,?,'','')"));
    Statement receipt(
        db, QStringLiteral("insert into 销售收款表(客户名称,收款单编码,收款日期,收款金额,发票号,经手人,"
                           "收款方式,收款去向,审核标志,备注,处理单号) "
                           "values(?,?,?,?,'0001','系统操作员','现金',?,1,'',?)"));
    Statement ledger(
        db, QStringLiteral("insert into 现金明细表(自动编码,编码,日期,业务类型,借方发生,贷方发生,余额,"
                           "票据号码,备注,审核状态) values(?,?,?,'销售收款出入',?,0,?,'0001',?,1)"));
    for (int i = 0; i < receivables; ++i) {
        // The document number joins the debt (处理单据) with its receipt (处理单号); floorAudit and
        // AuditPayment follow this link.
        const QString document = QStringLiteral("X%1").arg(i, 9, 10, QLatin1Char('0'));
        const QString date = dayOfYear(i);
        const bool paid = i % 2 == 0;
        const QString amount = QString::number(100 + i % 900);
        // The values follow the placeholders in order: 处理单据, 客户名称, 应收款编码, 发生日期, 收款日期, 应收款, 已收款,
        // 欠款, 录入日期, 付清状态. All three dates are the same day.
        debt.exec({document, customer(i % 2000), QStringLiteral("YS%1").arg(i, 12, 10, QLatin1Char('0')),
                   date, date, amount, paid ? amount : QStringLiteral("0"),
                   paid ? QStringLiteral("0") : amount, date,
                   paid ? QStringLiteral("已付清") : QStringLiteral("未付清")});
        if (paid) {
            const QString code = QStringLiteral("SK%1").arg(i, 12, 10, QLatin1Char('0'));
            // The statement fixes 审核标志 at 1, so the built receipts are already audited and the
            // audits below never pick them up.
            receipt.exec({customer(i % 2000), code, date, amount, cash, document});
            // The ledger row's 编码 is the receipt code and its 备注 is the account name, the same
            // layout floorAudit uses for its own rows.
            ledger.exec({QStringLiteral("ZDBM%1").arg(i, 12, 10, QLatin1Char('0')), code, date, amount,
                         QString::number(100000 + i), cash});
        }
    }
    tx.commit();
    // On PostgreSQL the planner's statistics are refreshed after the bulk load and before any
    // timing. SQLite is left as loaded.
    if (!db.dialect().isSqlite())
        db.exec(QStringLiteral("analyze"));
    report(QStringLiteral("build %1 receivables, %2 receipts and ledger rows")
               .arg(receivables)
               .arg(receivables / 2),
           t.nsecsElapsed());
}

// Money codes take a two-digit suffix within one second: after 90 codes the bench waits for
// the next second (outside every timing).
void paceCodes()
{
    // The counter is static, so it counts across both openReceipts batches and the audit loop
    // together. The wait polls the epoch second every 5 ms until it changes.
    static int made = 0;
    if (++made % 90 != 0)
        return;
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() == second)
        QThread::msleep(5);
}

// Debts of the bench customer, each taken whole at the desk: unaudited receipts to audit.
QStringList openReceipts(Settlement& logic, Database& db, int count, int first, std::vector<qint64>& times)
{
    {
        // The open debts are committed in their own transaction before the desk reads them. Each
        // owes 100 with nothing paid. Documents are B followed by a six-digit number counting up
        // from first: with first = 200 and count = 200 they run from B000200 to B000399, so the
        // two batches never share a document.
        TransactionGuard tx(db);
        for (int i = 0; i < count; ++i)
            db.exec(QStringLiteral(
                        "insert into 销售应收款表(订单号,处理单据,客户名称,应收款编码,发生日期,收款日期,"
                        "应收款,去零头,已收款,欠款,录入日期,付清状态) "
                        "values('',?,?,'YS',?,?,100,0,0,100,?,?)"),
                    {QStringLiteral("B%1").arg(first + i, 6, 10, QLatin1Char('0')), benchCustomer,
                     dayOfYear(0), dayOfYear(0), dayOfYear(0), QStringLiteral("未付清")});
        tx.commit();
    }
    // The desk header uses today's date, with the bench account as both method and account.
    DeskHeader h;
    h.date = QDate::currentDate();
    h.method = cash;
    h.account = cash;
    QStringList codes;
    QElapsedTimer t;
    for (int i = 0; i < count; ++i) {
        paceCodes();
        // The key matches the inserted row's 处理单据 and its 应收款编码 'YS'.
        const DebtKey key{QStringLiteral("B%1").arg(first + i, 6, 10, QLatin1Char('0')),
                          QStringLiteral("YS")};
        // The clock starts after paceCodes, so a wait for the next second is not measured.
        t.start();
        const auto figures = logic.OpenCashier(benchCustomer, key);
        // The payment is the whole 100. If the figures are missing, or the result is anything
        // other than Paid, the batch ends with an empty list; the caller sees the short list and
        // prints the prompter's last message.
        if (!figures ||
            logic.TakePayment(h, benchCustomer, *figures, QStringLiteral("100")) != TakeResult::Paid)
            return {};
        // Only OpenCashier and TakePayment are timed. The times of both batches go into the same
        // vector.
        times.push_back(t.nsecsElapsed());
        // The new receipt is found through its 处理单号, the document just paid. Its code is what
        // AuditPayment or floorAudit will take.
        codes << db.scalar(QStringLiteral("select 收款单编码 from 销售收款表 where 处理单号=?"),
                           {key.document})
                     ->toString();
    }
    return codes;
}

// The audit's statements, bare: no right, no question, no pre-read.
void floorAudit(Database& db, const QString& code)
{
    // Every step runs in one transaction that is committed at the end, and LockMoney is called
    // before the first update.
    TransactionGuard tx(db);
    LockMoney(db);
    // The receipt is flagged only while its 审核标志 is still 0. The returning clause hands back 收款金额,
    // 收款日期, 收款去向, 发票号 and 处理单号 as values 0 to 4, which the steps below use.
    const Row pay =
        db.query(QStringLiteral("update 销售收款表 set 审核标志=1 where 收款单编码=? and 审核标志=0 "
                                "returning 收款金额,收款日期,收款去向,发票号,处理单号"),
                 {code})
            .first();
    WriteOperationLog(db, QStringLiteral("本地计算机"), QStringLiteral("系统管理员"), QStringLiteral("888"),
                      QStringLiteral("重要"), QStringLiteral("审核销售收款记录,收款单编码为:") + code);
    // The debt moves from 正待审核 to 已付清 only when no unaudited receipt of its document remains. The
    // document (value 4) is bound twice: once for the debt and once for the subquery.
    db.exec(
        QStringLiteral("update 销售应收款表 set 付清状态=? where 付清状态=? and 处理单据=? and not exists "
                       "(select 1 from 销售收款表 where 处理单号=? and 审核标志=0)"),
        {QStringLiteral("已付清"), QStringLiteral("正待审核"), pay.value(4), pay.value(4)});
    // A null 期未额 counts as 0. The new balance returned here becomes the ledger row's 余额.
    const Rows balance = db.query(
        QStringLiteral("update 银行帐户表 set 期未额=coalesce(期未额,0)+? where 账户名称=? returning 期未额"),
        {pay.value(0), pay.value(2)});
    // Codes of their own prefix, so that the audits' codes of the same second are not pushed on;
    // probed as the ledger probes.
    const QString base = MakeBillNumber(QStringLiteral("ZDBF"));
    // The probe's result is not used. The read is made so that the floor pays for the same query
    // as the ledger's numbering.
    db.scalar(QStringLiteral("select max(自动编码) from 现金明细表 where 自动编码>=? and 自动编码<=?"),
              {base, QString(base + QStringLiteral("99"))});
    // The row's code is the base followed by the last six characters of the receipt code, not the
    // probe's maximum plus one.
    const QString rowCode = base + code.right(6);
    // 借方发生 is the receipt amount and 贷方发生 is 0. 票据号码 takes the 发票号, and 备注 takes the account name.
    db.exec(QStringLiteral(
                "insert into 现金明细表(自动编码,编码,日期,业务类型,借方发生,贷方发生,余额,票据号码,备注,"
                "审核状态) values(?,?,?,?,?,0,?,?,?,1)"),
            {rowCode, code, pay.value(1), QStringLiteral("销售收款出入"), pay.value(0),
             balance.first().value(0), pay.value(3), pay.value(2)});
    tx.commit();
}

// A test object whose single slot test::runOnEveryBackend runs once per backend. Both sizes come
// from the command line.
class SettlementBench final : public QObject
{
    Q_OBJECT

public:
    SettlementBench(int receivables, int audits) : m_receivables(receivables), m_audits(audits) {}

private slots:
    // Each backend gets a fresh session. The receivables are built before the Settlement is
    // created on it.
    void auditAndList()
    {
        std::printf("%s\n", qPrintable(test::backendName()));
        test::TestSession s;
        Database& db = s.db();
        build(db, m_receivables);
        Settlement logic(s.session(), ReceivablesConfig());

        // (a) the audit of a receipt
        std::vector<qint64> desk;
        // Two batches of equal size. The first is audited by AuditPayment, the second by
        // floorAudit. The second starts at document m_audits, so the two never share documents.
        const QStringList audited = openReceipts(logic, db, m_audits, 0, desk);
        const QStringList bare = openReceipts(logic, db, m_audits, m_audits, desk);
        if (audited.size() != m_audits || bare.size() != m_audits) {
            std::printf("the desk refused: %s\n", qPrintable(s.prompter().last()));
            return;
        }
        // The desk vector holds the times of both batches, so its median covers 2 × m_audits
        // receipts.
        report(QStringLiteral("OpenCashier and TakePayment, one receipt (median of %1)").arg(desk.size()),
               median(desk));
        std::vector<qint64> engine, floor;
        QElapsedTimer t;
        // The two audits alternate receipt by receipt, so both meet tables of about the same size
        // and warmth.
        for (int i = 0; i < m_audits; ++i) {
            paceCodes();
            t.start();
            if (!logic.AuditPayment(audited.at(i))) {
                std::printf("the audit refused: %s\n", qPrintable(s.prompter().last()));
                return;
            }
            engine.push_back(t.nsecsElapsed());
            // The engine's time is already stored, so restarting the clock here times the floor
            // alone.
            t.restart();
            floorAudit(db, bare.at(i));
            floor.push_back(t.nsecsElapsed());
        }
        const qint64 e = median(engine), f = median(floor);
        report(QStringLiteral("AuditPayment with its ledger row (median of %1)").arg(m_audits), e);
        report(QStringLiteral("floor: the same statements bare in one transaction"), f);
        std::printf("ratio AuditPayment / floor: %.2f   (goal <= 2)\n", double(e) / f);

        // (b) the lists
        auto timed = [&](const QString& what, const std::function<qsizetype()>& run) {
            // Each list runs five times. The row count shown is the last run's; the median of the
            // five runs is both reported and returned.
            std::vector<qint64> runs;
            qsizetype rows = 0;
            for (int i = 0; i < 5; ++i) {
                t.restart();
                rows = run();
                runs.push_back(t.nsecsElapsed());
            }
            report(what + QStringLiteral(", %1 rows (median of 5)").arg(rows), median(runs));
            return median(runs);
        };
        // Customer 7 holds receivables 7, 2007, 4007 and so on: 100 of them at 200,000. All these
        // indices are odd, so every one is open, and the open-only list below returns the same 100
        // rows.
        DebtFilter year;
        year.from = QDate(2025, 1, 1);
        year.to = QDate(2025, 12, 31);
        year.party = customer(7);
        const qint64 list = timed(QStringLiteral("receivables list of one customer over a year"),
                                  [&] { return logic.ListDebts(year).size(); });
        // The median is in nanoseconds, so dividing by 1e9 gives seconds.
        std::printf("receivables list of one customer among %d rows: %.3f s   (goal < 0.3 s)\n",
                    m_receivables, list / 1e9);
        // A copy of the year filter, narrowed to 付清状态 未付清.
        DebtFilter open = year;
        open.state = QStringLiteral("未付清");
        timed(QStringLiteral("the same, open rows only"), [&] { return logic.ListDebts(open).size(); });
        timed(QStringLiteral("the desk's open rows of one customer"),
              [&] { return logic.OpenDebts(customer(7)).size(); });
        // One day and no party. At 200,000 receivables, 548 built rows carry that day in every
        // date column: one for every index whose i % 365 equals that day's offset in the year.
        DebtFilter today;
        today.from = QDate(2025, 6, 1);
        today.to = today.from;
        timed(QStringLiteral("the list of one day, every customer"),
              [&] { return logic.ListDebts(today).size(); });
        std::fflush(stdout);
    }

private:
    int m_receivables;
    int m_audits;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The sizes come from the first two arguments, with defaults of 200,000 and 200. Text that is
    // not a number gives 0.
    const int receivables = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;
    const int audits = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200;
    SettlementBench bench(receivables, audits);
    // Only the program name goes to the test runner, so the size arguments are not read as Qt Test
    // options.
    char* args[] = {argv[0], nullptr};
    return test::runOnEveryBackend(&bench, 1, args);
}

#include "bench_settlement.moc"
