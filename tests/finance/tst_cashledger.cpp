/*
 * Tests CashLedger, which posts cash movements into 现金明细表 and moves 期未额 in 银行帐户表. The tests check
 * the balance written after each posting and that a refused movement leaves the tables unchanged.
 * They check that a pending row takes its place in posting order when posted, that row codes made
 * in the same second never collide, and that two workstations on separate connections are
 * serialised by LockMoney. movement builds a CashMovement with fixed date, type and bill number.
 * postAlone wraps one Post in its own locked transaction. Workstation runs a step on a second
 * connection in its own thread and returns any refusal or database error text from join.
 */
#include "testdb.h"

#include "cashledger.h"
#include "ledgertestkit.h"
#include "numbers.h"

#include <QThread>

#include <atomic>
#include <optional>
#include <thread>

using namespace mzt;
using namespace mzt::test;

namespace {

// The movements go to cash; bank only shows that another account's balance is left alone.
const QString cash = QStringLiteral("现金");
const QString bank = QStringLiteral("工商银行");

// The amount text must parse, since value() is taken from Decimal::parse directly.
CashMovement movement(const QString& account, CashSide side, const QString& amount,
                      const QString& document = QStringLiteral("DOC1"))
{
    return {document, QStringLiteral("2024-05-06"),   QStringLiteral("测试收支"),
            side,     Decimal::parse(amount).value(), QStringLiteral("PJ"),
            account};
}

// Posts one movement in a transaction of its own; the balance after it.
Decimal postAlone(Database& db, const CashMovement& m)
{
    // The order each posting needs: open the transaction, take LockMoney, post, commit.
    TransactionGuard tx(db);
    LockMoney(db);
    const Decimal balance = CashLedger(db).Post(m);
    tx.commit();
    return balance;
}

// True once a session of this database waits for a lock (PostgreSQL).
bool someoneWaits(Database& db)
{
    // Counts ungranted entries in PostgreSQL's pg_locks view for the current database, so it only
    // works on that server.
    return db.scalar(QStringLiteral("select count(*) from pg_locks where not granted and database="
                                    "(select oid from pg_database where datname=current_database())"))
               ->toInt() > 0;
}

// Runs transactions on a connection of its own in a thread of its own, as a second
// workstation would.
class Workstation final
{
public:
    using Step = std::function<void(Database&)>;
    // The TestDatabase is captured by reference and must outlive this object; the step is copied
    // into the thread.
    Workstation(const TestDatabase& t, Step step)
    {
        m_thread = std::thread([this, &t, step] {
            try {
                std::unique_ptr<Database> db = t.secondConnection();
                step(*db);
            } catch (const DbError& e) {
                m_error = e.message();
            } catch (const MoneyRefusal& r) {
                m_error = r.text();
            }
            // Set last, after any error text, so done() turns true only once the step is over.
            m_done = true;
        });
    }
    // Joining here keeps the thread from outliving m_error and m_done.
    ~Workstation() { join(); }
    bool done() const { return m_done; }
    // Can be called again safely through the joinable check; the text is empty when the step
    // neither threw a DbError nor a MoneyRefusal.
    QString join()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_error;
    }

private:
    std::thread m_thread;
    // Atomic because the test thread polls done() while the worker writes it.
    std::atomic<bool> m_done = false;
    QString m_error;
};

} // namespace

class TestCashLedger final : public QObject
{
    Q_OBJECT

private slots:
    // For example, "moved elsewhere meanwhile" gives 1000+100 = 1100, then the other connection
    // adds 250 (1350), -50 gives 1300, the other connection subtracts 1000 (300), and +1 gives
    // 301. Post must therefore read the stored balance each time, and only the three postings
    // appear in balances.
    void postMovesBalanceAndWritesTheBalanceAfter_data()
    {
        // Each step: "+n" money in, "-n" money out, "*n" another workstation moves the balance
        // by n between two postings (a committed relative update of its own).
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("balances"); // 余额 of each posted row
        QTest::addColumn<QString>("final");
        QTest::newRow("in and out") << QStringLiteral("500") << QStringList{"+100", "-30.5", "+0.25"}
                                    << QStringList{"600.00", "569.50", "569.75"} << QStringLiteral("569.75");
        QTest::newRow("below zero") << QStringLiteral("50") << QStringList{"-80", "-20.01"}
                                    << QStringList{"-30.00", "-50.01"} << QStringLiteral("-50.01");
        // Decimal keeps 0.1 + 0.2 at exactly 0.30, where doubles would drift.
        QTest::newRow("cents add up exactly")
            << QStringLiteral("0") << QStringList{"+0.1", "+0.2", "+0.1", "+0.2", "-0.3", "+0.7"}
            << QStringList{"0.10", "0.30", "0.40", "0.60", "0.30", "1.00"} << QStringLiteral("1");
        QTest::newRow("moved elsewhere meanwhile")
            << QStringLiteral("1000") << QStringList{"+100", "*250", "-50", "*-1000", "+1"}
            << QStringList{"1100.00", "1300.00", "301.00"} << QStringLiteral("301");
        // Zero amounts still write rows, each with the balance unchanged.
        QTest::newRow("zero amount") << QStringLiteral("10") << QStringList{"+0", "-0"}
                                     << QStringList{"10.00", "10.00"} << QStringLiteral("10");
    }
    void postMovesBalanceAndWritesTheBalanceAfter()
    {
        QFETCH(QString, opening);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, balances);
        QFETCH(QString, final);
        TestDatabase t;
        addAccount(t.db(), cash, opening);
        addAccount(t.db(), bank, QStringLiteral("7"));
        std::unique_ptr<Database> other = t.secondConnection();
        QStringList returned;
        for (const QString& step : steps) {
            // Drops the step's first character; after '*' the rest keeps its own sign, so "*-1000"
            // updates by -1000.
            const QString amount = step.mid(1);
            if (step.startsWith(QLatin1Char('*'))) {
                other->exec(QStringLiteral("update 银行帐户表 set 期未额=期未额+? where 账户名称=?"),
                            {amount, cash});
                continue;
            }
            // '+' is money in (debit) and '-' is money out (credit), with the amount given as
            // positive text.
            const CashSide side = step.startsWith(QLatin1Char('+')) ? CashSide::Debit : CashSide::Credit;
            returned << postAlone(t.db(), movement(cash, side, amount)).toFixed(2);
        }
        QCOMPARE(returned, balances);
        QStringList stored;
        // Each stored row is posted (审核状态 1) and carries the type, bill number and date from
        // movement.
        for (const Row& r :
             t.db().query(QStringLiteral("select 余额,审核状态,业务类型,票据号码,日期 from 现金明细表 "
                                         "where 备注=? order by 自动编码"),
                          {cash})) {
            stored << Decimal::fromVariant(r.value(0)).toFixed(2);
            QCOMPARE(r.value(1).toInt(), 1);
            QCOMPARE(r.value(2).toString(), QStringLiteral("测试收支"));
            QCOMPARE(r.value(3).toString(), QStringLiteral("PJ"));
            QCOMPARE(r.value(4).toString(), QStringLiteral("2024-05-06"));
        }
        QCOMPARE(stored, balances);
        QCOMPARE(accountBalance(t.db(), cash), Decimal::parse(final).value());
        QCOMPARE(accountBalance(t.db(), bank), Decimal(7));
    }

    void refusedMovementWritesNothing_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("refusal");
        const QString missing = QStringLiteral("账户\"无此账户\"不存在,请先在基础资料中设置!");
        QTest::newRow("post to a missing account") << 0 << missing;
        QTest::newRow("pending row for a missing account") << 1 << missing;
        QTest::newRow("pending row whose account was removed") << 2 << missing;
        QTest::newRow("negative amount") << 3 << QStringLiteral("记账金额不能为负数!");
        // The refusal for this case names the pending code, so it is built once that code is
        // known.
        QTest::newRow("pending row posted twice") << 4 << QString();
    }
    void refusedMovementWritesNothing()
    {
        QFETCH(int, action);
        QFETCH(QString, refusal);
        TestDatabase t;
        Database& db = t.db();
        addAccount(db, cash, QStringLiteral("500"));
        addAccount(db, QStringLiteral("无此账户"), QStringLiteral("0"));
        QString pending;
        {
            TransactionGuard tx(db);
            LockMoney(db);
            pending = CashLedger(db).WritePending(movement(QStringLiteral("无此账户"), CashSide::Debit, "5"));
            tx.commit();
        }
        if (action != 2)
            db.exec(QStringLiteral("delete from 现金明细表 where 自动编码=?"), {pending});
        db.exec(QStringLiteral("delete from 银行帐户表 where 账户名称='无此账户'"));
        // Case 4 posts a new pending cash row once, with another posting in between; posting gives
        // the row a new code, so the second PostPending in the try no longer finds the old one.
        if (action == 4) {
            pending = CashLedger(db).WritePending(movement(cash, CashSide::Credit, "40"));
            postAlone(db, movement(cash, CashSide::Debit, "1"));
            TransactionGuard tx(db);
            LockMoney(db);
            CashLedger(db).PostPending(pending);
            tx.commit();
            refusal = QStringLiteral("现金明细记录%1已经记账或已被删除!").arg(pending);
        }
        // Taken outside the try, so the checks after it compare against the state before the
        // refused call.
        const qint64 rowsBefore = ledgerRowCount(db);
        const Decimal cashBefore = accountBalance(db, cash);

        // The refused call runs inside an open, locked transaction, and the checks after it run in
        // that same transaction.
        TransactionGuard tx(db);
        LockMoney(db);
        CashLedger ledger(db);
        QString shown;
        try {
            switch (action) {
            case 0:
                ledger.Post(movement(QStringLiteral("无此账户"), CashSide::Debit, "5"));
                break;
            case 1:
                ledger.WritePending(movement(QStringLiteral("无此账户"), CashSide::Credit, "5"));
                break;
            case 2:
                ledger.PostPending(pending);
                break;
            case 3:
                ledger.Post(movement(cash, CashSide::Debit, "-5"));
                break;
            case 4:
                ledger.PostPending(pending);
                break;
            }
        } catch (const MoneyRefusal& r) {
            shown = r.text();
        }
        QCOMPARE(shown, refusal);
        // Nothing written, nothing moved, and the transaction still usable.
        QCOMPARE(ledgerRowCount(db), rowsBefore);
        QCOMPARE(accountBalance(db, cash), cashBefore);
        // The refused pending row stays unposted, with status 0.
        if (action == 2)
            QCOMPARE(db.scalar(QStringLiteral("select 审核状态 from 现金明细表 where 自动编码=?"), {pending})
                         ->toInt(),
                     0);
    }

    // The pending row is written without LockMoney, with a provisional 余额 of 500 - 40 = 460.
    // Posting it after D's +100 gives 600 - 40 = 560 and a new code, so it sorts after D and
    // before E, and the running balances go 600, 560, 500.
    void pendingRowIsPostedInPostingOrder()
    {
        TestDatabase t;
        Database& db = t.db();
        addAccount(db, cash, QStringLiteral("500"));
        CashLedger ledger(db);
        QString pending;
        {
            TransactionGuard tx(db);
            pending = ledger.WritePending(movement(cash, CashSide::Credit, "40", QStringLiteral("P")));
            tx.commit();
        }
        // Provisional 余额, nothing moved.
        QCOMPARE(ledgerRows(db, QStringLiteral("P")), QStringList{"测试收支 现金 0.00/40.00/460.00 0"});
        QCOMPARE(accountBalance(db, cash), Decimal(500));
        postAlone(db, movement(cash, CashSide::Debit, "100", QStringLiteral("D")));
        {
            TransactionGuard tx(db);
            LockMoney(db);
            QCOMPARE(ledger.PostPending(pending), Decimal(560));
            tx.commit();
        }
        QCOMPARE(ledgerRows(db, QStringLiteral("P")), QStringList{"测试收支 现金 0.00/40.00/560.00 1"});
        // The code the pending row had is free now; a later posting still sorts last.
        postAlone(db, movement(cash, CashSide::Credit, "60", QStringLiteral("E")));
        const QStringList order =
            db.column(QStringLiteral("select 编码 from 现金明细表 where 备注=? order by 自动编码"), {cash});
        QCOMPARE(order, (QStringList{"D", "P", "E"}));
        QVERIFY(!db.exists(QStringLiteral("select 1 from 现金明细表 where 自动编码=?"), {pending}));
        verifyRunningBalance(db, cash);
    }

    void codesOfOneSecondDoNotCollide_data()
    {
        QTest::addColumn<int>("taken"); // codes of the second already there: plain, "01", "02" …
        QTest::newRow("free second") << 0;
        QTest::newRow("plain code taken") << 1;
        QTest::newRow("three taken") << 3;
        QTest::newRow("every two-digit suffix taken") << 100;
    }
    // Fills the same number of taken codes for now and for the next second, so either base gives
    // the same expected suffix. With taken = 3, the base code and the codes ending in 01 and 02
    // exist, and the new code must end in 03.
    void codesOfOneSecondDoNotCollide()
    {
        QFETCH(int, taken);
        TestDatabase t;
        Database& db = t.db();
        // The clock may tick between here and the code: the next second is filled alike.
        const QDateTime now = QDateTime::currentDateTime();
        const QString seconds[] = {MakeBillNumber(QStringLiteral("ZDBM"), now),
                                   MakeBillNumber(QStringLiteral("ZDBM"), now.addSecs(1))};
        // For n = 0 this gives the base itself, and for n = 5 the base followed by "05".
        const auto nth = [](const QString& base, int n) {
            return n == 0 ? base : base + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        };
        TransactionGuard tx(db);
        for (const QString& base : seconds) {
            for (int n = 0; n < taken; ++n)
                db.exec(QStringLiteral("insert into 现金明细表(自动编码,备注,审核状态) values(?,'x',1)"),
                        {nth(base, n)});
        }
        QString code;
        QString refusal;
        try {
            code = CashLedger(db).NewRowCode();
        } catch (const MoneyRefusal& r) {
            refusal = r.text();
        }
        QCOMPARE(refusal, QString());
        if (taken == 100) {
            // Every two-digit suffix taken: the codes go on with "9901", after all of them and
            // before the next second's.
            QVERIFY2(code == seconds[0] + QStringLiteral("9901") || code == seconds[1] + QStringLiteral("9901"),
                     qPrintable(code));
            // code.left(seconds[0].size()) recovers whichever base was used, which assumes both
            // seconds give codes of the same length.
            QVERIFY(code > nth(code.left(seconds[0].size()), 99));
            return;
        }
        QVERIFY2(code == nth(seconds[0], taken) || code == nth(seconds[1], taken), qPrintable(code));

        // Codes made one after another in one second sort in the order they were made.
        addAccount(db, cash, QStringLiteral("0"));
        QStringList made;
        for (int i = 0; i < 5; ++i) {
            CashLedger(db).Post(movement(cash, CashSide::Debit, QString::number(i + 1), QString::number(i)));
            made << QString::number(i);
        }
        QCOMPARE(
            db.column(QStringLiteral("select 编码 from 现金明细表 where 备注=? order by 自动编码"), {cash}),
            made);
        QCOMPARE(db.scalar(QStringLiteral("select count(distinct 自动编码) from 现金明细表"))->toInt(),
                 db.scalar(QStringLiteral("select count(*) from 现金明细表"))->toInt());
    }

    void secondWorkstationWaitsForTheFirst()
    {
        // The first workstation posts and keeps its transaction open: the second one's posting
        // to the same account waits until the first commits, then counts on top of it.
        TestDatabase t;
        Database& db = t.db();
        addAccount(db, cash, QStringLiteral("1000"));
        // Declared first, so that a failed check rolls the first transaction back before the
        // second workstation is waited for.
        std::optional<Workstation> second;
        TransactionGuard tx(db);
        LockMoney(db);
        CashLedger ledger(db);
        ledger.Post(movement(cash, CashSide::Debit, "100", QStringLiteral("A1")));

        Decimal secondBalance;
        // The second workstation posts a credit of 30.5 in its own locked transaction;
        // secondBalance is read only after join.
        second.emplace(t, [&secondBalance](Database& other) {
            TransactionGuard otx(other);
            LockMoney(other);
            secondBalance =
                CashLedger(other).Post(movement(cash, CashSide::Credit, "30.5", QStringLiteral("B1")));
            otx.commit();
        });
        bool blocked = false;
        // Polls every 10 ms, up to 5 s on PostgreSQL, where a waiter in pg_locks proves the block,
        // and up to 0.5 s elsewhere, where only the step not yet being done is checked.
        for (int i = 0; i < (onPostgres() ? 500 : 50) && !second->done(); ++i) {
            if (onPostgres() && someoneWaits(db)) {
                blocked = true;
                break;
            }
            QThread::msleep(10);
        }
        QVERIFY(!second->done());
        QVERIFY(blocked || !onPostgres());
        // Posted while the second still waits, so A2 sorts before B1. The balance is 1000 + 100 +
        // 5 = 1105 before B1's 30.5 and 1074.5 after it.
        ledger.Post(movement(cash, CashSide::Debit, "5", QStringLiteral("A2")));
        tx.commit();
        QCOMPARE(second->join(), QString());
        QCOMPARE(secondBalance, Decimal::parse(u"1074.5").value());
        QCOMPARE(accountBalance(db, cash), Decimal::parse(u"1074.5").value());
        QCOMPARE(db.column(QStringLiteral("select 编码 from 现金明细表 order by 自动编码")),
                 (QStringList{"A1", "A2", "B1"}));
        verifyRunningBalance(db, cash);
    }

    void workstationsPostingAtOnceLoseNothing()
    {
        // Two workstations post to two accounts at once, each in transactions of two
        // movements; every movement counts and each row's 余额 is the running balance.
        TestDatabase t;
        Database& db = t.db();
        addAccount(db, cash, QStringLiteral("100"));
        addAccount(db, bank, QStringLiteral("-20.5"));
        constexpr int rounds = 15;
        // Each round posts a debit of seed*10+i with i as its cents to cash on odd i and to bank
        // otherwise, then a credit of seed+i plus 0.05 to bank unless i is a multiple of 3. For
        // seed 1 and i = 3 that is 13.03 into cash and 4.05 out of cash.
        const auto work = [](int seed) {
            return [seed](Database& other) {
                for (int i = 0; i < rounds; ++i) {
                    TransactionGuard otx(other);
                    LockMoney(other);
                    CashLedger ledger(other);
                    const QString amount =
                        QStringLiteral("%1.%2").arg(seed * 10 + i).arg(i % 100, 2, 10, QLatin1Char('0'));
                    ledger.Post(movement(i % 2 ? cash : bank, CashSide::Debit, amount));
                    ledger.Post(movement(i % 3 ? bank : cash, CashSide::Credit,
                                         QStringLiteral("%1.05").arg(seed + i)));
                    otx.commit();
                }
            };
        };
        {
            // Both workstations run at once; the block's end joins them before any table is
            // checked.
            Workstation a(t, work(1));
            Workstation b(t, work(2));
            QCOMPARE(a.join(), QString());
            QCOMPARE(b.join(), QString());
        }
        // Two workstations × 15 rounds × 2 postings = 60 rows.
        QCOMPARE(ledgerRowCount(db), qint64(4 * rounds));
        for (const QString& account : {cash, bank}) {
            // 期未额 = 期初额 + Σ借方 − Σ贷方.
            const Row sums =
                db.query(QStringLiteral("select sum(借方发生),sum(贷方发生) from 现金明细表 where 备注=?"),
                         {account})
                    .first();
            const Decimal opening = Decimal::fromVariant(
                *db.scalar(QStringLiteral("select 期初额 from 银行帐户表 where 账户名称=?"), {account}));
            QCOMPARE(accountBalance(db, account),
                     opening + Decimal::fromVariant(sums.value(0)) - Decimal::fromVariant(sums.value(1)));
            verifyRunningBalance(db, account);
        }
    }
};

MZT_TEST_MAIN(TestCashLedger)
#include "tst_cashledger.moc"
