/*
 * Tests the Settlement logic for receivables and payables, running each case once per side through
 * that side's config (ReceivablesConfig or PayablesConfig). Fixture gives a TestDatabase with the
 * cash account holding 1000 and a Station logged in as 888. Its addDebt writes debt rows the way a
 * bill's audit would, and its debts() and payments() turn the tables into short strings that the
 * expected lists compare. The usual flow is OpenCashier on a (document, code) row to get the
 * figures, then TakePayment to write a payment or a netting, then AuditPayment to post the money
 * to the ledger. DeletePayment and DeleteDebt undo that work. A second Station on
 * secondConnection(), or Desk's onAsk hook, plays another workstation.
 */
#include "testdb.h"

#include "ledgertestkit.h"
#include "settlement.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

using namespace mzt;
using namespace mzt::test;

namespace {

// Name of the account the fixture creates with 1000 in it. The desk header pays into it.
const QString cash = QStringLiteral("现金");
// The party every debt belongs to unless a row names another one.
const QString party = QStringLiteral("甲商店");
// Today as yyyy-MM-dd, the form the debt rows store their dates in. It is read once, when the
// namespace's statics are set up.
const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

// true picks the receivables config, false the payables one.
const SettlementConfig& side(bool receivables)
{
    return receivables ? ReceivablesConfig() : PayablesConfig();
}

// A prompter that records like the scripted one and can act while its question is open, as
// another workstation would between the question and the action.
class Desk final : public Prompter
{
public:
    // Forwards straight to the scripted prompter, so texts and titles are recorded the same way.
    void message(const QString& t, const QString& title, MessageKind k) override
    {
        script.message(t, title, k);
    }
    // std::exchange empties onAsk before calling it, so the hook runs at most once, on the first
    // question. Later questions, including one asked from within the hook on this same desk, do
    // not run it again. The answer then comes from the script.
    bool ask(const QString& t, const QString& title) override
    {
        // The hook runs before the script answers, so whatever it changes is already in the
        // database when the asking action continues.
        if (onAsk)
            std::exchange(onAsk, {})();
        return script.ask(t, title);
    }
    // Holds the recorded messages and the scripted answers the tests set.
    ScriptedPrompter script;
    // Set by a test to act on another connection while this desk's question is open.
    std::function<void()> onAsk;
};

// "888" with every right, on a connection of its own.
struct Station
{
    Desk prompter;
    LoginContext login;
    BdChangeSettings settings;
    Session session;
    Settlement logic;

    // Members are built in declaration order, so the prompter, login and settings exist before
    // session is built from them, and logic is built last on that session. The login's job number,
    // name and logged-in flag are set in the body, after both have been built.
    Station(Database& db, const QString& folder, const SettlementConfig& c)
        : settings(folder), session{db, prompter, login, settings, folder}, logic(session, c)
    {
        login.JobNo = QStringLiteral("888");
        login.OperatorName = QStringLiteral("系统管理员");
        login.loggedIn = true;
    }
    ScriptedPrompter& shown() { return prompter.script; }
};

// One side's tables with the account "现金" holding 1000.
struct Fixture
{
    // Declared before ws, as is tdb, because ws's initializer reads both. With another order, ws
    // would read them uninitialized.
    const SettlementConfig& c;
    TestDatabase tdb;
    // The fixture's own workstation, on the test database's main connection.
    Station ws{tdb.db(), tdb.folder(), c};

    // Creates the cash account with 1000 on this side's tables. Every balance the tests compare
    // starts from that figure.
    explicit Fixture(bool receivables) : c(side(receivables))
    {
        addAccount(db(), cash, QStringLiteral("1000"));
    }
    Database& db() { return tdb.db(); }
    Settlement& logic() { return ws.logic; }
    ScriptedPrompter& shown() { return ws.shown(); }

    // A debt row as a bill's audit writes it: open, nothing paid, code "C" + document.
    void addDebt(const QString& document, const QString& amount,
                 const QString& rounding = QStringLiteral("0"), const QString& who = party)
    {
        // What is owed is the amount less the rounding: 500 with rounding 0 owes 500, and 100 with
        // 2.5 would owe 97.5.
        const Decimal owed = Decimal::fromText(amount) - Decimal::fromText(rounding);
        // The row is open, with nothing paid, status 未付清, an empty order number and today's date
        // in every date column. Its code is "C" + document, so X1 gets CX1, the code the tests
        // pass to OpenCashier and DeleteDebt. Column names come from the side's config and are
        // quoted.
        db().exec(QStringLiteral("insert into ") + quoteIdentifier(c.debtTable) +
                      QStringLiteral("(处理单据,") + quoteIdentifier(c.debtParty) + QLatin1Char(',') +
                      quoteIdentifier(c.debtCode) + QStringLiteral(",发生日期,") +
                      quoteIdentifier(c.dueDate) + QLatin1Char(',') + quoteIdentifier(c.amount) +
                      QStringLiteral(",去零头,") + quoteIdentifier(c.paid) + QLatin1Char(',') +
                      quoteIdentifier(c.owed) +
                      QStringLiteral(",录入日期,付清状态,订单号) values(?,?,?,?,?,?,?,0,?,?,'未付清','')"),
                  {document, who, QString(QStringLiteral("C") + document), today, today, amount, rounding,
                   owed.toVariant(), today});
    }

    // Every debt row as "处理单据 应收/已收/欠款/付清状态"; a row made by netting as "new:" + its remark.
    QStringList debts()
    {
        // Rows come back in 处理单据 order. Each is rendered as "document amount/paid/owed/status",
        // with Decimal's toString dropping trailing zeros, so "X1 500/428/0/正待审核".
        QStringList out;
        for (const Row& r : db().query(QStringLiteral("select 处理单据,") + quoteIdentifier(c.amount) +
                                       QLatin1Char(',') + quoteIdentifier(c.paid) + QLatin1Char(',') +
                                       quoteIdentifier(c.owed) + QStringLiteral(",付清状态,备注,") +
                                       quoteIdentifier(c.debtCode) + QStringLiteral(" from ") +
                                       quoteIdentifier(c.debtTable) + QStringLiteral(" order by 处理单据"))) {
            QString document = r.value(0).toString();
            // A row carrying this remark was made by a netting. Its document is generated, so it
            // is shown by the remark instead, which lets expected lists name it.
            if (r.value(5).toString() == QStringLiteral("抵扣负数欠款所生成单据")) {
                // The generated row must have a document with the side's manual prefix and a code
                // with its debt prefix. Otherwise "(bad code)" is added and the comparison fails.
                const bool codes =
                    document.startsWith(c.manualPrefix) && r.value(6).toString().startsWith(c.debtPrefix);
                document = QStringLiteral("new:") + r.value(5).toString() +
                           (codes ? QString() : QStringLiteral("(bad code)"));
            }
            out << QStringLiteral("%1 %2/%3/%4/%5")
                       .arg(document, Decimal::fromVariant(r.value(1)).toString(),
                            Decimal::fromVariant(r.value(2)).toString(),
                            Decimal::fromVariant(r.value(3)).toString(), r.value(4).toString());
        }
        return out;
    }

    // Every payment as "金额/审核标志/处理单据", codes checked for the prefix.
    QStringList payments()
    {
        // Rows come back in payment-code order, each as "amount/审核标志/document", for example
        // "428/0/X1".
        QStringList out;
        // When the code lacks the side's payment prefix, " bad code" is added so the comparison
        // fails.
        for (const Row& r :
             db().query(QStringLiteral("select ") + quoteIdentifier(c.payAmount) +
                        QStringLiteral(",审核标志,") + quoteIdentifier(c.payDocument) + QLatin1Char(',') +
                        quoteIdentifier(c.payCode) + QStringLiteral(" from ") + quoteIdentifier(c.payTable) +
                        QLatin1Char(' ') + QStringLiteral("order by ") + quoteIdentifier(c.payCode)))
            out << QStringLiteral("%1/%2/%3%4")
                       .arg(Decimal::fromVariant(r.value(0)).toString(), r.value(1).toString(),
                            r.value(2).toString(),
                            r.value(3).toString().startsWith(c.payPrefix) ? QString()
                                                                          : QStringLiteral(" bad code"));
        return out;
    }

    // The rows 往来核销 holds for this side.
    qint64 recordedChanges()
    {
        // Counts the rows 往来核销 keeps for this side's debt table, the record of which rows a desk
        // action changed. The tests expect 0 once everything is taken back.
        return db()
            .scalar(QStringLiteral("select count(*) from 往来核销 where 往来表=?"), {c.debtTable})
            ->toLongLong();
    }

    // Every column of one debt row, as stored.
    QStringList storedRow(const QString& document)
    {
        // Every column as name=value, in the order select * returns them, so a save that rewrote
        // any column at all, such as 录入日期, shows up.
        const Rows rows = db().query(QStringLiteral("select * from ") + quoteIdentifier(c.debtTable) +
                                         QStringLiteral(" where 处理单据=?"),
                                     {document});
        QStringList out;
        for (const Row& r : rows)
            for (const QString& name : r.fieldNames())
                out << name + QLatin1Char('=') + r.value(name).toString();
        return out;
    }

    // The highest payment code, which the tests use as the code of the payment just taken.
    // value_or gives an empty string when the table is empty, instead of dereferencing an empty
    // optional.
    QString lastPaymentCode()
    {
        return db()
            .scalar(QStringLiteral("select max(") + quoteIdentifier(c.payCode) + QStringLiteral(") from ") +
                    quoteIdentifier(c.payTable))
            .value_or(QVariant())
            .toString();
    }

    // Counts log rows with exactly this text and 性质 '重要'.
    qint64 logRows(const QString& text)
    {
        return db()
            .scalar(QStringLiteral("select count(*) from 日志 where 操作内容=? and 性质='重要'"), {text})
            ->toLongLong();
    }

    // Counts every log row, whatever its text, for checking that nothing was logged.
    qint64 allLogRows() { return db().scalar(QStringLiteral("select count(*) from 日志"))->toLongLong(); }

    // The desk on one row, then its confirmation with the amount typed.
    TakeResult take(const QString& document, const QString& amount, Station* at = nullptr)
    {
        // Uses the fixture's own station unless another one is passed. The party is always the
        // fixture's party.
        Station& s = at ? *at : ws;
        // Opens the desk on the row named by document and "C" + document, the key addDebt gives
        // it.
        const auto figures = s.logic.OpenCashier(party, {document, QStringLiteral("C") + document});
        // Reports a desk that would not open as Refused, so callers compare only a TakeResult.
        if (!figures)
            return TakeResult::Refused;
        return s.logic.TakePayment(header(), party, *figures, amount);
    }

    // Today's date, with cash as both the method and the account.
    static DeskHeader header()
    {
        DeskHeader h;
        h.date = QDate::currentDate();
        h.method = cash;
        h.account = cash;
        return h;
    }
};

// Both sides for every case of a table; the side is the first column.
template <typename AddCase> void bothSides(AddCase add)
{
    // Adds the side column, then calls add once for receivables and once for payables, passing the
    // matching name prefix for the row name.
    QTest::addColumn<bool>("receivables");
    for (bool receivables : {true, false})
        add(receivables, receivables ? "receivable: " : "payable: ");
}

// Row names such as "receivable: ..." keep the two sides' rows apart in test output.
QByteArray rowName(const char* sideName, const char* name)
{
    return QByteArray(sideName) + name;
}

} // namespace

class TestSettlement final : public QObject
{
    Q_OBJECT

private slots:
    void takePayment_data()
    {
        QTest::addColumn<bool>("receivables");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("owedNow");
        QTest::addColumn<QString>("deduction");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("debtsAfter");
        QTest::addColumn<QStringList>("paymentsAfter");
        // X1 is a debt of 500 and XT1 a credit of −72 for the same party.
        const QStringList debtAndCredit{QStringLiteral("X1 500"), QStringLiteral("XT1 -72")};
        for (bool r : {true, false}) {
            const char* n = r ? "receivable: " : "payable: ";
            // The desk on X1 deducts the credit: 500 − 72 = 428 owed now, with a deduction of −72.
            // Taking 428 records paid 428 and owed 0 on X1 and sets it to 正待审核 until the audit,
            // and uses up the whole credit. One unaudited payment of 428 names X1.
            QTest::newRow(rowName(n, "500 less a credit of 72, 428 taken"))
                << r << debtAndCredit << "X1"
                << "428"
                << "-72"
                << "428" << int(TakeResult::Paid)
                << QStringList{"X1 500/428/0/正待审核", "XT1 -72/-72/0/已付清"} << QStringList{"428/0/X1"};
            QTest::newRow(rowName(n, "428.00 typed settles 428"))
                << r << debtAndCredit << "X1"
                << "428"
                << "-72"
                << "428.00" << int(TakeResult::Paid)
                << QStringList{"X1 500/428/0/正待审核", "XT1 -72/-72/0/已付清"} << QStringList{"428/0/X1"};
            // Without a credit, 200 of 500 leaves 300 owed and the row stays 未付清.
            QTest::newRow(rowName(n, "500 paid 200"))
                << r << QStringList{"X1 500"} << "X1"
                << "500"
                << "0"
                << "200" << int(TakeResult::Paid) << QStringList{"X1 500/200/300/未付清"}
                << QStringList{"200/0/X1"};
            // A partial payment still uses the whole credit: 500 − 72 − 200 = 228 stays owed on
            // X1.
            QTest::newRow(rowName(n, "part of 428 uses the whole credit"))
                << r << debtAndCredit << "X1"
                << "428"
                << "-72"
                << "200" << int(TakeResult::Paid)
                << QStringList{"X1 500/200/228/未付清", "XT1 -72/-72/0/已付清"} << QStringList{"200/0/X1"};
            // The credit of 72 exceeds the debt of 50, so 50 − 72 = −22. Typing −22 nets instead
            // of paying: both rows close, a new row owes the remaining −22, and no payment is
            // written.
            QTest::newRow(rowName(n, "debt 50 netted by a credit of 72"))
                << r << QStringList{"X1 50", "XT1 -72"} << "X1"
                << "-22"
                << "-72"
                << "-22" << int(TakeResult::Netted)
                << QStringList{"X1 50/50/0/已付清", "XT1 -72/-72/0/已付清",
                               "new:抵扣负数欠款所生成单据 -22/0/-22/未付清"}
                << QStringList{};
            // Opened on the credit row itself, nothing is deducted, so it is paid out at −72. X1
            // is left untouched.
            QTest::newRow(rowName(n, "the credit row itself paid out"))
                << r << debtAndCredit << "XT1"
                << "-72"
                << "0"
                << "-72" << int(TakeResult::Paid)
                << QStringList{"X1 500/0/500/未付清", "XT1 -72/-72/0/正待审核"} << QStringList{"-72/0/XT1"};
            // The credit cancels the debt exactly, so 0 is owed. Taking 0 gives PaidAudited: a
            // payment of 0 is written already audited, and both rows are settled at once.
            QTest::newRow(rowName(n, "debt 100 against a credit of 100"))
                << r << QStringList{"X1 100", "XT1 -100"} << "X1"
                << "0"
                << "-100"
                << "0" << int(TakeResult::PaidAudited)
                << QStringList{"X1 100/100/0/已付清", "XT1 -100/-100/0/已付清"} << QStringList{"0/1/X1"};
            // The third field marks the row as another party's. That credit is neither deducted
            // nor touched.
            QTest::newRow(rowName(n, "another party's credit stays"))
                << r << QStringList{"X1 500", "Y1 -72 other"} << "X1"
                << "500"
                << "0"
                << "500" << int(TakeResult::Paid)
                << QStringList{"X1 500/500/0/正待审核", "Y1 -72/0/-72/未付清"} << QStringList{"500/0/X1"};
        }
    }

    // For each row of text, the first field is the document and the second the amount. Any third
    // field puts the row under the party 乙商店.
    void takePayment()
    {
        QFETCH(bool, receivables);
        QFETCH(QStringList, rows);
        QFETCH(QString, chosen);
        QFETCH(QString, owedNow);
        QFETCH(QString, deduction);
        QFETCH(QString, amount);
        QFETCH(int, result);
        QFETCH(QStringList, debtsAfter);
        QFETCH(QStringList, paymentsAfter);
        Fixture f(receivables);
        for (const QString& row : rows) {
            const QStringList p = row.split(QLatin1Char(' '));
            f.addDebt(p.at(0), p.at(1), QStringLiteral("0"), p.size() > 2 ? QStringLiteral("乙商店") : party);
        }
        // The figures are checked against the data before anything is taken, so a wrong deduction
        // shows as wrong figures rather than as a wrong write.
        const auto figures = f.logic().OpenCashier(party, {chosen, QStringLiteral("C") + chosen});
        QVERIFY(figures);
        QCOMPARE(figures->owedNow, Decimal::fromText(owedNow));
        QCOMPARE(figures->deduction, Decimal::fromText(deduction));
        const qint64 logsBefore = f.allLogRows();

        // The result is compared as int because the data column holds the TakeResult as int. No
        // message may be shown.
        QCOMPARE(int(f.logic().TakePayment(Fixture::header(), party, *figures, amount)), result);
        QCOMPARE(f.shown().texts(), QStringList());
        QCOMPARE(f.debts(), debtsAfter);
        QCOMPARE(f.payments(), paymentsAfter);
        // A payment leaves its log row; netting none. No money moves before an audit.
        QCOMPARE(f.allLogRows() - logsBefore, qint64(paymentsAfter.size()));
        if (!paymentsAfter.isEmpty())
            QCOMPARE(f.logRows(f.c.logAddPay + f.lastPaymentCode()), 1);
        // Taking money only records it. The balance and the ledger change only when the payment is
        // audited.
        QCOMPARE(accountBalance(f.db(), cash), Decimal(1000));
        QCOMPARE(ledgerRowCount(f.db()), 0);
    }

    void refusedPaymentWritesNothing_data()
    {
        QTest::addColumn<bool>("receivables");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message"); // "bad", "negative", "method"
        for (bool r : {true, false}) {
            const char* n = r ? "receivable: " : "payable: ";
            // X1 owes 500, so 500.01 is more than owed.
            const QStringList debt{QStringLiteral("X1 500")};
            // Here the desk on X1 owes −22. The refusals below show that −10, short of −22, counts
            // as a bad amount, and −30, beyond it, as a negative-amount error.
            const QStringList netting{QStringLiteral("X1 50"), QStringLiteral("XT1 -72")};
            QTest::newRow(rowName(n, "more than owed")) << r << debt << cash << "500.01"
                                                        << "bad";
            QTest::newRow(rowName(n, "zero while owed")) << r << debt << cash << "0"
                                                         << "bad";
            QTest::newRow(rowName(n, "empty box")) << r << debt << cash << ""
                                                   << "bad";
            QTest::newRow(rowName(n, "no number")) << r << debt << cash << "12a"
                                                   << "bad";
            // A negative amount against a positive debt gets its own text, not the bad-amount
            // text.
            QTest::newRow(rowName(n, "negative against a debt")) << r << debt << cash << "-5"
                                                                 << "negative";
            QTest::newRow(rowName(n, "netting less than the rest")) << r << netting << cash << "-10"
                                                                    << "bad";
            QTest::newRow(rowName(n, "netting more than the rest")) << r << netting << cash << "-30"
                                                                    << "negative";
            // An empty method is refused even though the amount of 200 would pass.
            QTest::newRow(rowName(n, "no method")) << r << debt << ""
                                                   << "200"
                                                   << "method";
        }
    }

    // Every row must be refused with exactly one text, chosen by the message key. No debt may
    // change, no payment may be written, and no log row may exist at all.
    void refusedPaymentWritesNothing()
    {
        QFETCH(bool, receivables);
        QFETCH(QStringList, rows);
        QFETCH(QString, method);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        Fixture f(receivables);
        for (const QString& row : rows)
            f.addDebt(row.section(QLatin1Char(' '), 0, 0), row.section(QLatin1Char(' '), 1, 1));
        const QStringList before = f.debts();
        const auto figures = f.logic().OpenCashier(party, {QStringLiteral("X1"), QStringLiteral("CX1")});
        QVERIFY(figures);
        DeskHeader h = Fixture::header();
        h.method = method;
        QCOMPARE(f.logic().TakePayment(h, party, *figures, amount), TakeResult::Refused);
        // Maps the key to the side's text. Any key other than bad or negative means the method
        // text.
        const QString expected = message == QLatin1String("bad")        ? f.c.badAmount
                                 : message == QLatin1String("negative") ? f.c.negativeAmount
                                                                        : f.c.methodEmpty;
        QCOMPARE(f.shown().texts(), QStringList{expected});
        QCOMPARE(f.debts(), before);
        QCOMPARE(f.payments(), QStringList());
        QCOMPARE(f.allLogRows(), 0);
    }

    void deskOfAnEmptyPartyOrNoDebts_data()
    {
        bothSides([](bool r, const char* n) { QTest::newRow(n) << r; });
    }
    void deskOfAnEmptyPartyOrNoDebts()
    {
        QFETCH(bool, receivables);
        Fixture f(receivables);
        // A party of only spaces counts as no party. The refusal comes with the 操作提示 title.
        QVERIFY(!f.logic().OpenCashier(QStringLiteral("  "), {QStringLiteral("X1"), QStringLiteral("CX1")}));
        QCOMPARE(f.shown().shown.last().title, QStringLiteral("操作提示"));
        // With no debts the list is empty and the side's no-open-debts text follows the
        // choose-party text.
        QVERIFY(f.logic().OpenDebts(party).isEmpty());
        QCOMPARE(f.shown().texts(), (QStringList{f.c.choosePartyFirst, f.c.noOpenDebts}));
        f.addDebt(QStringLiteral("X1"), QStringLiteral("500"));
        f.addDebt(QStringLiteral("XT1"), QStringLiteral("-72"));
        // The party is padded with spaces and both rows are still found, so the party is trimmed
        // before it is matched. The rows carry the side's desk columns.
        const Rows open = f.logic().OpenDebts(QStringLiteral(" 甲商店 "));
        QCOMPARE(open.size(), 2);
        QCOMPARE(open.first().fieldNames(), f.c.deskColumns);
        // The party's credit is the sum of its negative rows, here the single −72.
        QCOMPARE(f.logic().Credit(party), Decimal(-72));
    }

    // The desk showed figures that another workstation has changed since: nothing is written.
    void figuresChangedAtAnotherWorkstation_data()
    {
        QTest::addColumn<bool>("receivables");
        QTest::addColumn<QString>("meanwhile");
        for (bool r : {true, false}) {
            const char* n = r ? "receivable: " : "payable: ";
            QTest::newRow(rowName(n, "the row was paid in part")) << r << "pay";
            QTest::newRow(rowName(n, "a credit arrived")) << r << "credit";
            QTest::newRow(rowName(n, "the row was deleted")) << r << "delete";
        }
    }

    // The desk opens on X1 owing 500 with no deduction. Then a second station on its own
    // connection pays part of X1, a credit arrives for the party, or X1 is deleted. Taking 500 on
    // the stale figures must be refused with the changed-elsewhere text, and must write nothing.
    void figuresChangedAtAnotherWorkstation()
    {
        QFETCH(bool, receivables);
        QFETCH(QString, meanwhile);
        Fixture f(receivables);
        f.addDebt(QStringLiteral("X1"), QStringLiteral("500"));
        f.addDebt(QStringLiteral("X2"), QStringLiteral("300"));
        const auto figures = f.logic().OpenCashier(party, {QStringLiteral("X1"), QStringLiteral("CX1")});
        QVERIFY(figures);

        // A connection of its own, so its writes are committed apart from the first station's.
        std::unique_ptr<Database> other = f.tdb.secondConnection();
        // Shares the test folder and the side's config, like a second workstation on the same
        // data.
        Station second(*other, f.tdb.folder(), f.c);
        if (meanwhile == QLatin1String("pay")) {
            QCOMPARE(f.take(QStringLiteral("X1"), QStringLiteral("200"), &second), TakeResult::Paid);
        } else if (meanwhile == QLatin1String("credit")) {
            // The new credit is written in a transaction on the second connection and committed,
            // so the first station's connection sees it.
            TransactionGuard tx(*other);
            other->exec(QStringLiteral("insert into ") + quoteIdentifier(f.c.debtTable) +
                            QStringLiteral("(处理单据,") + quoteIdentifier(f.c.debtParty) + QLatin1Char(',') +
                            quoteIdentifier(f.c.debtCode) + QLatin1Char(',') + quoteIdentifier(f.c.owed) +
                            QStringLiteral(",付清状态) values(?,?,?,?,?)"),
                        {QStringLiteral("XT9"), party, QStringLiteral("CXT9"), QStringLiteral("-30"),
                         QStringLiteral("未付清")});
            tx.commit();
        } else {
            // The second station's delete question is answered Yes.
            second.shown().answers = {true};
            QVERIFY(second.logic.DeleteDebt({QStringLiteral("X1"), QStringLiteral("CX1")}));
        }
        // Taken after the other station's change, so the comparison shows that only the refused
        // take wrote nothing.
        const QStringList before = f.debts();
        const QStringList paymentsBefore = f.payments();

        QCOMPARE(f.logic().TakePayment(Fixture::header(), party, *figures, QStringLiteral("500")),
                 TakeResult::Refused);
        QCOMPARE(f.shown().texts(), QStringList{f.c.changedElsewhere});
        QCOMPARE(f.debts(), before);
        QCOMPARE(f.payments(), paymentsBefore);
    }

    void auditPostsTheMoney_data()
    {
        QTest::addColumn<bool>("receivables");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("ledger"); // the ledger row of the payment
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QStringList>("debtsAfter");
        const QStringList debtAndCredit{QStringLiteral("X1 500"), QStringLiteral("XT1 -72")};
        // Each row's ledger line is what the audit posts. A receivable puts 428 into cash, 1000 +
        // 428 = 1428. A payable takes it out, 1000 − 428 = 572.
        QTest::newRow("receivable: 500 less 72, 428 received")
            << true << debtAndCredit << "X1"
            << "428"
            << "销售收款出入 现金 428.00/0.00/1428.00 1"
            << "1428" << QStringList{"X1 500/428/0/已付清", "XT1 -72/-72/0/已付清"};
        QTest::newRow("payable: 500 less 72, 428 paid")
            << false << debtAndCredit << "X1"
            << "428"
            << "采购付款支出 现金 0.00/428.00/572.00 1"
            << "572" << QStringList{"X1 500/428/0/已付清", "XT1 -72/-72/0/已付清"};
        // Partial payments leave the debt 未付清 after the audit and move only the 200 paid.
        QTest::newRow("receivable: 200 of 500 keeps the row open")
            << true << QStringList{"X1 500"} << "X1"
            << "200"
            << "销售收款出入 现金 200.00/0.00/1200.00 1"
            << "1200" << QStringList{"X1 500/200/300/未付清"};
        QTest::newRow("payable: 200 of 500 from 1000 leaves 800")
            << false << QStringList{"X1 500"} << "X1"
            << "200"
            << "采购付款支出 现金 0.00/200.00/800.00 1"
            << "800" << QStringList{"X1 500/200/300/未付清"};
        // Paying back a receivable credit takes 72 out of cash (928), and paying back a payable
        // credit brings it in (1072). Each gets its own summary text.
        QTest::newRow("receivable: a credit of 72 paid back")
            << true << debtAndCredit << "XT1"
            << "-72"
            << "客户退货支出 现金 0.00/72.00/928.00 1"
            << "928" << QStringList{"X1 500/0/500/未付清", "XT1 -72/-72/0/已付清"};
        QTest::newRow("payable: a credit of 72 paid back")
            << false << debtAndCredit << "XT1"
            << "-72"
            << "采购退货款收入 现金 72.00/0.00/1072.00 1"
            << "1072" << QStringList{"X1 500/0/500/未付清", "XT1 -72/-72/0/已付清"};
    }

    // Takes the payment, answers No to the audit question, audits with the question answered, then
    // tries a second audit.
    void auditPostsTheMoney()
    {
        QFETCH(bool, receivables);
        QFETCH(QStringList, rows);
        QFETCH(QString, chosen);
        QFETCH(QString, amount);
        QFETCH(QString, ledger);
        QFETCH(QString, balance);
        QFETCH(QStringList, debtsAfter);
        Fixture f(receivables);
        for (const QString& row : rows)
            f.addDebt(row.section(QLatin1Char(' '), 0, 0), row.section(QLatin1Char(' '), 1, 1));
        QCOMPARE(f.take(chosen, amount), TakeResult::Paid);
        const QString code = f.lastPaymentCode();

        // No to the question changes nothing.
        f.shown().answers = {false};
        // Answered No, the audit returns false. The payment's audit flag stays 0, and no ledger
        // row or log row appears.
        QVERIFY(!f.logic().AuditPayment(code));
        QCOMPARE(f.shown().shown.last().text, f.c.askAudit);
        QCOMPARE(f.shown().shown.last().title, QStringLiteral("审核单据"));
        // Field 1 of the payments() string is the 审核标志 column.
        QCOMPARE(f.payments().first().section(QLatin1Char('/'), 1, 1), QStringLiteral("0"));
        QCOMPARE(ledgerRowCount(f.db()), 0);
        QCOMPARE(f.logRows(f.c.logAuditPay + code), 0);

        f.shown().clear();
        // With the script cleared, the question is asked once and the audit goes through. It posts
        // one ledger row, moves the balance and logs the audit. The debt closes when nothing is
        // owed.
        QVERIFY(f.logic().AuditPayment(code));
        QCOMPARE(f.shown().texts(), QStringList{f.c.askAudit});
        QCOMPARE(ledgerRows(f.db(), code), QStringList{ledger});
        QCOMPARE(accountBalance(f.db(), cash), Decimal::fromText(balance));
        verifyRunningBalance(f.db(), cash);
        QCOMPARE(f.debts(), debtsAfter);
        QCOMPARE(f.logRows(f.c.logAuditPay + code), 1);

        // Audited once only.
        f.shown().clear();
        // The second audit is refused with only the already-audited text, with no question asked,
        // and the ledger keeps its single row.
        QVERIFY(!f.logic().AuditPayment(code));
        QCOMPARE(f.shown().texts(), QStringList{f.c.auditedAlready});
        QCOMPARE(ledgerRowCount(f.db()), 1);
    }

    void auditNeedsTheRight_data()
    {
        bothSides([](bool r, const char* n) { QTest::newRow(n) << r; });
    }
    void auditNeedsTheRight()
    {
        QFETCH(bool, receivables);
        Fixture f(receivables);
        f.addDebt(QStringLiteral("X1"), QStringLiteral("500"));
        QCOMPARE(f.take(QStringLiteral("X1"), QStringLiteral("500")), TakeResult::Paid);
        // Clears the audit right of login 888 directly in 权限密码.
        f.db().exec(QStringLiteral("update 权限密码 set 审核单据=0 where 工号='888'"));
        QVERIFY(!f.logic().AuditPayment(f.lastPaymentCode()));
        QCOMPARE(f.shown().texts(), QStringList{noRightText()});
        QCOMPARE(f.shown().shown.last().title, QStringLiteral("操作提示"));
        QCOMPARE(ledgerRowCount(f.db()), 0);
        // The debt keeps the state the take left it in, 正待审核, because the audit did nothing.
        QCOMPARE(f.debts(), QStringList{"X1 500/500/0/正待审核"});
    }

    // The second payment of a document closes it only when it is the last one audited.
    void lastAuditClosesTheDebt_data()
    {
        // Each side's row carries only the side column.
        bothSides([](bool r, const char* n) { QTest::newRow(n) << r; });
    }
    void lastAuditClosesTheDebt()
    {
        QFETCH(bool, receivables);
        Fixture f(receivables);
        f.addDebt(QStringLiteral("X1"), QStringLiteral("500"));
        QCOMPARE(f.take(QStringLiteral("X1"), QStringLiteral("200")), TakeResult::Paid);
        const QString first = f.lastPaymentCode();
        QCOMPARE(f.take(QStringLiteral("X1"), QStringLiteral("300")), TakeResult::Paid);
        const QString second = f.lastPaymentCode();
        // 200 + 300 pays the full 500, but the row waits for the audits.
        QCOMPARE(f.debts(), QStringList{"X1 500/500/0/正待审核"});
        QVERIFY(f.logic().AuditPayment(second));
        // Auditing the later payment alone does not close the debt, because the earlier payment is
        // still unaudited.
        QCOMPARE(f.debts(), QStringList{"X1 500/500/0/正待审核"});
        QVERIFY(f.logic().AuditPayment(first));
        // Once the last unaudited payment is audited, the debt closes. The running balance must
        // agree after both postings.
        QCOMPARE(f.debts(), QStringList{"X1 500/500/0/已付清"});
        verifyRunningBalance(f.db(), cash);
    }

    // A list row read before another workstation audited the payment posts nothing again.
    void staleAuditPostsOnce_data()
    {
        bothSides([](bool r, const char* n) { QTest::newRow(n) << r; });
    }
    void staleAuditPostsOnce()
    {
        QFETCH(bool, receivables);
        Fixture f(receivables);
        f.addDebt(QStringLiteral("X1"), QStringLiteral("500"));
        QCOMPARE(f.take(QStringLiteral("X1"), QStringLiteral("500")), TakeResult::Paid);
        const QString code = f.lastPaymentCode();
        std::unique_ptr<Database> other = f.tdb.secondConnection();
        Station second(*other, f.tdb.folder(), f.c);
        // The second station audits while the first station's question is open. QVERIFY inside the
        // lambda returns only from the lambda.
        f.ws.prompter.onAsk = [&] { QVERIFY(second.logic.AuditPayment(code)); };

        // After the question, the audit must see that the payment is now audited and refuse, so
        // the money is posted once: 1000 + 500 for a receivable, 1000 − 500 for a payable.
        QVERIFY(!f.logic().AuditPayment(code));
        QCOMPARE(f.shown().texts(), (QStringList{f.c.askAudit, f.c.auditedAlready}));
        QCOMPARE(ledgerRows(f.db(), code).size(), 1);
        QCOMPARE(accountBalance(f.db(), cash), Decimal(receivables ? 1500 : 500));
        QCOMPARE(f.logRows(f.c.logAuditPay + code), 1);
    }

    void deletePaymentBooksBack_data()
    {
        QTest::addColumn<bool>("receivables");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("audited");
        QTest::addColumn<QStringList>("ledger"); // every ledger row of the payment
        QTest::addColumn<QString>("debtAfter");
        // Deleting an audited payment adds a reversal ledger row in the other column, which brings
        // cash back to 1000, and reopens the debt with nothing paid.
        QTest::newRow("receivable: audited 200")
            << true << "X1 500"
            << "200" << true
            << QStringList{"销售收款出入 现金 200.00/0.00/1200.00 1",
                           "销售收款收入反冲流 现金 0.00/200.00/1000.00 1"}
            << "X1 500/0/500/未付清";
        QTest::newRow("payable: audited 200") << false << "X1 500"
                                              << "200" << true
                                              << QStringList{"采购付款支出 现金 0.00/200.00/800.00 1",
                                                             "采购付款支出反冲流 现金 200.00/0.00/1000.00 1"}
                                              << "X1 500/0/500/未付清";
        // The credit rows reverse in the opposite direction from a debt payment on the same side.
        QTest::newRow("receivable: audited credit of 72")
            << true << "XT1 -72"
            << "-72" << true
            << QStringList{"客户退货支出 现金 0.00/72.00/928.00 1",
                           "客户退货支出反冲流 现金 72.00/0.00/1000.00 1"}
            << "XT1 -72/0/-72/未付清";
        QTest::newRow("payable: audited credit of 72")
            << false << "XT1 -72"
            << "-72" << true
            << QStringList{"采购退货款收入 现金 72.00/0.00/1072.00 1",
                           "采购退货款收入反冲流 现金 0.00/72.00/1000.00 1"}
            << "XT1 -72/0/-72/未付清";
        // An unaudited payment posted nothing, so deleting it writes no ledger row and only
        // reopens the debt.
        QTest::newRow("receivable: unaudited whole debt")
            << true << "X1 500"
            << "500" << false << QStringList{} << "X1 500/0/500/未付清";
        QTest::newRow("payable: unaudited whole debt")
            << false << "X1 500"
            << "500" << false << QStringList{} << "X1 500/0/500/未付清";
    }

    // Answers No first, which must leave the payment in place, then deletes it. The balance ends
    // at 1000 in every case, and the deletion is logged under the payment's code.
    void deletePaymentBooksBack()
    {
        QFETCH(bool, receivables);
        QFETCH(QString, row);
        QFETCH(QString, amount);
        QFETCH(bool, audited);
        QFETCH(QStringList, ledger);
        QFETCH(QString, debtAfter);
        Fixture f(receivables);
        const QString document = row.section(QLatin1Char(' '), 0, 0);
        f.addDebt(document, row.section(QLatin1Char(' '), 1, 1));
        QCOMPARE(f.take(document, amount), TakeResult::Paid);
        const QString code = f.lastPaymentCode();
        if (audited)
            QVERIFY(f.logic().AuditPayment(code));

        f.shown().clear();
        // The question comes with the 记录删除 title.
        f.shown().answers = {false};
        QVERIFY(!f.logic().DeletePayment(code));
        QCOMPARE(f.payments().size(), 1);
        QCOMPARE(f.shown().shown.last().title, QStringLiteral("记录删除"));

        f.shown().clear();
        // After clear() there is no scripted No left, and the deletion goes ahead.
        QVERIFY(f.logic().DeletePayment(code));
        QCOMPARE(f.shown().texts(), (QStringList{f.c.askDeletePay, QStringLiteral("删除成功！")}));
        QCOMPARE(f.payments(), QStringList());
        QCOMPARE(ledgerRows(f.db(), code), ledger);
        QCOMPARE(accountBalance(f.db(), cash), Decimal(1000));
        verifyRunningBalance(f.db(), cash);
        QCOMPARE(f.debts(), QStringList{debtAfter});
        QCOMPARE(f.logRows(f.c.logDeletePay + code), 1);
    }

    // Money cannot reach an account that is gone: the audit is refused and nothing changes.
    void auditToAMissingAccountIsRefused_data()
    {
        bothSides([](bool r, const char* n) { QTest::newRow(n) << r; });
    }
    void auditToAMissingAccountIsRefused()
    {
        QFETCH(bool, receivables);
        Fixture f(receivables);
        f.addDebt(QStringLiteral("X1"), QStringLiteral("500"));
        DeskHeader h = Fixture::header();
        // This account is never created, yet taking the payment is accepted. The missing account
        // is only caught at the audit.
        h.account = QStringLiteral("已撤销的账户");
        const auto figures = f.logic().OpenCashier(party, {QStringLiteral("X1"), QStringLiteral("CX1")});
        QCOMPARE(f.logic().TakePayment(h, party, *figures, QStringLiteral("500")), TakeResult::Paid);
        const QString code = f.lastPaymentCode();
        f.shown().clear();
        // Two texts appear, the audit question and a refusal naming the account. Payment, debt,
        // log and ledger are as the take left them.
        QVERIFY(!f.logic().AuditPayment(code));
        QCOMPARE(f.shown().texts().size(), 2);
        QVERIFY(f.shown().last().contains(QStringLiteral("已撤销的账户")));
        QCOMPARE(f.payments(), QStringList{"500/0/X1"});
        QCOMPARE(f.debts(), QStringList{"X1 500/500/0/正待审核"});
        QCOMPARE(f.logRows(f.c.logAuditPay + code), 0);
        QCOMPARE(ledgerRowCount(f.db()), 0);
    }

    // A statement that fails late in an action takes the earlier ones with it and shows the
    // server's text.
    void failureLeavesNoTrace_data()
    {
        QTest::addColumn<bool>("receivables");
        QTest::addColumn<QString>("action");
        for (bool r : {true, false}) {
            const char* n = r ? "receivable: " : "payable: ";
            QTest::newRow(rowName(n, "payment row not written")) << r << "take";
            QTest::newRow(rowName(n, "ledger row not written")) << r << "audit";
        }
    }

    // Renames a table so that a statement late in the action fails. For take it is the payment
    // table. For audit it is 现金明细表, after a payment has been taken.
    void failureLeavesNoTrace()
    {
        QFETCH(bool, receivables);
        QFETCH(QString, action);
        Fixture f(receivables);
        f.addDebt(QStringLiteral("X1"), QStringLiteral("500"));
        f.addDebt(QStringLiteral("XT1"), QStringLiteral("-72"));
        // The payment for the audit row is taken before the tables are broken, and before the
        // snapshots below.
        if (action == QLatin1String("audit"))
            QCOMPARE(f.take(QStringLiteral("X1"), QStringLiteral("428")), TakeResult::Paid);
        const QStringList debts = f.debts();
        const QStringList payments = f.payments();
        const qint64 logs = f.allLogRows();
        const QString broken = action == QLatin1String("take") ? f.c.payTable : QStringLiteral("现金明细表");
        // The table is renamed rather than dropped so it can be given back its name afterwards.
        f.db().exec(QStringLiteral("alter table ") + quoteIdentifier(broken) + QStringLiteral(" rename to ") +
                    quoteIdentifier(broken + QStringLiteral("_gone")));
        f.shown().clear();
        if (action == QLatin1String("take"))
            QCOMPARE(f.take(QStringLiteral("X1"), QStringLiteral("428")), TakeResult::Refused);
        else
            QVERIFY(!f.logic().AuditPayment(f.lastPaymentCode()));
        // The failure shows an error message with the database's own text.
        QCOMPARE(f.shown().shown.last().kind, MessageKind::Error);
        QVERIFY(!f.shown().last().isEmpty());
        // The table gets its name back before the checks, because payments() reads the payment
        // table.
        f.db().exec(QStringLiteral("alter table ") + quoteIdentifier(broken + QStringLiteral("_gone")) +
                    QStringLiteral(" rename to ") + quoteIdentifier(broken));
        // The earlier statements of the failed action must be gone as well: debts, payments, logs
        // and balance are as they were.
        QCOMPARE(f.debts(), debts);
        QCOMPARE(f.payments(), payments);
        QCOMPARE(f.allLogRows(), logs);
        QCOMPARE(accountBalance(f.db(), cash), Decimal(1000));
    }

    // A receipt or payment deleted gives back everything the desk did with it: the debt and
    // the credits it netted are as their bills' audits wrote them, whatever the order in
    // which payments on one debt are deleted. A payment made before the desk recorded its
    // changes reopens its debt by its amount only.
    void deletePaymentGivesBackNettedCredits_data()
    {
        QTest::addColumn<bool>("receivables");
        QTest::addColumn<QStringList>("amounts"); // taken at the desk on S1, in this order
        QTest::addColumn<bool>("audited");
        QTest::addColumn<bool>("firstDeletedFirst");
        QTest::addColumn<bool>("recorded"); // false: as made before 往来核销 was kept
        QTest::addColumn<QStringList>("afterTaking");
        QTest::addColumn<QStringList>("afterFirstDelete");
        QTest::addColumn<QStringList>("afterAll");
        const QStringList asAudited{"R1 -20/0/-20/未付清", "S1 420/0/420/未付清"};
        // S1 owes 420 and R1 is a credit of −20, so the desk owes 400. One payment of 400 uses the
        // credit, and deleting it puts both rows back as addDebt wrote them.
        QTest::newRow("receivable: 420 less a return of 20, 400 received, unaudited")
            << true << QStringList{"400"} << false << true << true
            << QStringList{"R1 -20/-20/0/已付清", "S1 420/400/0/正待审核"} << asAudited << asAudited;
        QTest::newRow("payable: 420 less a return of 20, 400 paid, audited")
            << false << QStringList{"400"} << true << true << true
            << QStringList{"R1 -20/-20/0/已付清", "S1 420/400/0/已付清"} << asAudited << asAudited;
        // The first payment of 100 uses the credit, leaving 300 owed, and the second pays 300.
        // Deleting the first takes back 100 and the credit: 420 − 300 = 120 owed, and R1 is open
        // again.
        QTest::newRow("receivable: 100 with the credit, then 300, first deleted first")
            << true << QStringList{"100", "300"} << true << true << true
            << QStringList{"R1 -20/-20/0/已付清", "S1 420/400/0/已付清"}
            << QStringList{"R1 -20/0/-20/未付清", "S1 420/300/120/未付清"} << asAudited;
        // Deleting the later payment first takes back only its 300. The credit stays used, because
        // the first payment used it.
        QTest::newRow("payable: 100 with the credit, then 300, last deleted first")
            << false << QStringList{"100", "300"} << false << false << true
            << QStringList{"R1 -20/-20/0/已付清", "S1 420/400/0/正待审核"}
            << QStringList{"R1 -20/-20/0/已付清", "S1 420/100/300/未付清"} << asAudited;
        // With 往来核销 emptied, the deletion knows only the payment's amount. S1 goes back to paid 0
        // and owed 400, and R1 stays settled.
        QTest::newRow("receivable: a payment made before the record reopens by its amount")
            << true << QStringList{"400"} << false << true << false
            << QStringList{"R1 -20/-20/0/已付清", "S1 420/400/0/正待审核"}
            << QStringList{"R1 -20/-20/0/已付清", "S1 420/0/400/未付清"}
            << QStringList{"R1 -20/-20/0/已付清", "S1 420/0/400/未付清"};
    }

    // Takes each amount on S1 in turn, auditing each when the row asks for it. It then deletes the
    // payments in the chosen order and checks the rows after the first deletion and after the
    // last.
    void deletePaymentGivesBackNettedCredits()
    {
        QFETCH(bool, receivables);
        QFETCH(QStringList, amounts);
        QFETCH(bool, audited);
        QFETCH(bool, firstDeletedFirst);
        QFETCH(bool, recorded);
        QFETCH(QStringList, afterTaking);
        QFETCH(QStringList, afterFirstDelete);
        QFETCH(QStringList, afterAll);
        Fixture f(receivables);
        f.addDebt(QStringLiteral("S1"), QStringLiteral("420"));
        f.addDebt(QStringLiteral("R1"), QStringLiteral("-20"));
        QStringList codes;
        for (const QString& amount : amounts) {
            QCOMPARE(f.take(QStringLiteral("S1"), amount), TakeResult::Paid);
            codes << f.lastPaymentCode();
            if (audited)
                QVERIFY(f.logic().AuditPayment(codes.last()));
        }
        QCOMPARE(f.debts(), afterTaking);
        // Empties the whole table for both sides. This fixture only ever writes to one side.
        if (!recorded)
            f.db().exec(QStringLiteral("delete from 往来核销"));
        // Reversing the codes deletes the newest payment first.
        if (!firstDeletedFirst)
            std::reverse(codes.begin(), codes.end());

        for (qsizetype i = 0; i < codes.size(); ++i) {
            f.shown().clear();
            QVERIFY(f.logic().DeletePayment(codes.at(i)));
            QCOMPARE(f.shown().texts(), (QStringList{f.c.askDeletePay, QStringLiteral("删除成功！")}));
            if (i == 0)
                QCOMPARE(f.debts(), afterFirstDelete);
        }
        QCOMPARE(f.debts(), afterAll);
        QCOMPARE(f.payments(), QStringList());
        // Every change the desk recorded is removed with the payments that made it, and any
        // audited payment's money is booked back.
        QCOMPARE(f.recordedChanges(), 0);
        QCOMPARE(accountBalance(f.db(), cash), Decimal(1000));
        verifyRunningBalance(f.db(), cash);
    }

    // A row the payment changed that no longer stands as the payment left it (here gone) stops
    // the deletion: nothing is taken back, no money moves.
    void deletePaymentRefusedWhenARowIsGone_data()
    {
        bothSides([](bool r, const char* n) { QTest::newRow(n) << r; });
    }
    void deletePaymentRefusedWhenARowIsGone()
    {
        QFETCH(bool, receivables);
        Fixture f(receivables);
        f.addDebt(QStringLiteral("S1"), QStringLiteral("420"));
        f.addDebt(QStringLiteral("R1"), QStringLiteral("-20"));
        QCOMPARE(f.take(QStringLiteral("S1"), QStringLiteral("400")), TakeResult::Paid);
        const QString code = f.lastPaymentCode();
        QVERIFY(f.logic().AuditPayment(code));
        // Deletes the credit the payment used, straight from the table.
        f.db().exec(QStringLiteral("delete from ") + quoteIdentifier(f.c.debtTable) +
                    QStringLiteral(" where 处理单据='R1'"));
        const qint64 logs = f.allLogRows();
        f.shown().clear();
        // The deletion asks first, then finds R1 gone and refuses with the changed-elsewhere text.
        // The payment stays audited, S1 stays settled, and both recorded changes remain.
        QVERIFY(!f.logic().DeletePayment(code));
        QCOMPARE(f.shown().texts(), (QStringList{f.c.askDeletePay, f.c.changedElsewhere}));
        QCOMPARE(f.debts(), QStringList{"S1 420/400/0/已付清"});
        QCOMPARE(f.payments(), QStringList{"400/1/S1"});
        QCOMPARE(f.recordedChanges(), 2);
        QCOMPARE(f.allLogRows(), logs);
        QCOMPARE(ledgerRows(f.db(), code).size(), 1);
        // Only the audit's ledger row exists, so the money stays booked: 1000 + 400 for a
        // receivable, 1000 − 400 for a payable.
        QCOMPARE(accountBalance(f.db(), cash), Decimal(receivables ? 1400 : 600));
    }

    // A netting is taken back by deleting the row it made: its debt and credits open again as
    // they were. When that row was paid out, deleting the payment opens it again first.
    void deleteNettingRowTakesTheNettingBack_data()
    {
        QTest::addColumn<bool>("receivables");
        QTest::addColumn<bool>("paidOut");
        for (bool r : {true, false}) {
            const char* n = r ? "receivable: " : "payable: ";
            QTest::newRow(rowName(n, "netting row deleted")) << r << false;
            QTest::newRow(rowName(n, "netting row paid out, payment and row deleted")) << r << true;
        }
    }
    void deleteNettingRowTakesTheNettingBack()
    {
        QFETCH(bool, receivables);
        QFETCH(bool, paidOut);
        Fixture f(receivables);
        f.addDebt(QStringLiteral("X1"), QStringLiteral("50"));
        f.addDebt(QStringLiteral("XT1"), QStringLiteral("-72"));
        // Netting 50 against −72 makes one new row owing −22, and no payment.
        QCOMPARE(f.take(QStringLiteral("X1"), QStringLiteral("-22")), TakeResult::Netted);
        // The netting's row is the only one whose document starts with the side's manual prefix.
        // The prefix and % form the LIKE pattern.
        const Rows made = f.db().query(QStringLiteral("select 处理单据,") + quoteIdentifier(f.c.debtCode) +
                                           QStringLiteral(" from ") + quoteIdentifier(f.c.debtTable) +
                                           QStringLiteral(" where 处理单据 like ?"),
                                       {QString(f.c.manualPrefix + QLatin1Char('%'))});
        QCOMPARE(made.size(), 1);
        // The netting row's own document and code, the key OpenCashier and DeleteDebt take.
        const DebtKey remainder{made.first().value(0).toString(), made.first().value(1).toString()};
        // In the paid-out case the remainder of −22 is paid out and audited. The row then cannot
        // be deleted, because a payment names it. Deleting the payment reopens it at −22, and the
        // rows look as right after the netting.
        if (paidOut) {
            const auto figures = f.logic().OpenCashier(party, remainder);
            QVERIFY(figures);
            QCOMPARE(f.logic().TakePayment(Fixture::header(), party, *figures, QStringLiteral("-22")),
                     TakeResult::Paid);
            QVERIFY(f.logic().AuditPayment(f.lastPaymentCode()));
            f.shown().clear();
            f.shown().answers = {true};
            QVERIFY(!f.logic().DeleteDebt(remainder));
            QCOMPARE(f.shown().texts(), QStringList{f.c.cannotDelete});
            QVERIFY(f.logic().DeletePayment(f.lastPaymentCode()));
            QCOMPARE(f.debts(), (QStringList{"X1 50/50/0/已付清", "XT1 -72/-72/0/已付清",
                                             "new:抵扣负数欠款所生成单据 -22/0/-22/未付清"}));
        }
        f.shown().clear();
        f.shown().answers = {true};
        // Deleting the netting row reopens X1 and XT1 as addDebt wrote them, removes the recorded
        // changes, and leaves cash at 1000.
        QVERIFY(f.logic().DeleteDebt(remainder));
        QCOMPARE(f.shown().texts(), (QStringList{f.c.askDeleteDebt, QStringLiteral("删除成功！")}));
        QCOMPARE(f.debts(), (QStringList{"X1 50/0/50/未付清", "XT1 -72/0/-72/未付清"}));
        QCOMPARE(f.recordedChanges(), 0);
        QCOMPARE(accountBalance(f.db(), cash), Decimal(1000));
    }

    // The editor moves what is owed only by the change of amount and rounding typed in; saved
    // as shown, nothing is written. S1 owes 400 of 420 with nothing paid: a credit of 20 was
    // netted with it by a payment deleted before the desk recorded its changes.
    void editorKeepsWhatNobodyChanged_data()
    {
        QTest::addColumn<bool>("receivables");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("amount");   // "" keeps the stored one
        QTest::addColumn<QString>("rounding"); // "" keeps the stored one
        QTest::addColumn<QString>("after");    // the row as debts() shows it; "" unchanged
        for (bool r : {true, false}) {
            const char* n = r ? "receivable: " : "payable: ";
            // Document of the hand-entered row: the side's manual prefix followed by 1.
            const QString manual = side(r).manualPrefix + QStringLiteral("1");
            QTest::newRow(rowName(n, "a bill's row saved untouched")) << r << "S1" << "" << "" << "";
            QTest::newRow(rowName(n, "a hand-entered row saved untouched")) << r << manual << "" << "" << "";
            // Raising the rounding from 0 to 10 lowers what is owed by 10: 400 − 10 = 390. The
            // paid column stays 0.
            QTest::newRow(rowName(n, "rounding of 10 owes 10 less"))
                << r << "S1" << "" << "10" << "S1 420/0/390/未付清";
            // A hand-entered row's amount rises from 420 to 450, so what is owed rises by 30: 400
            // + 30 = 430.
            QTest::newRow(rowName(n, "a hand-entered amount 30 more owes 30 more"))
                << r << manual << "450" << "" << manual + QStringLiteral(" 450/0/430/未付清");
        }
    }
    void editorKeepsWhatNobodyChanged()
    {
        QFETCH(bool, receivables);
        QFETCH(QString, document);
        QFETCH(QString, amount);
        QFETCH(QString, rounding);
        QFETCH(QString, after);
        Fixture f(receivables);
        // Both rows are made to owe 400 of 420 with nothing paid, with an old entry date and a
        // remark, so that a save that recomputed the owed amount from the amount or rewrote any
        // column would show.
        for (const QString& d : {QStringLiteral("S1"), QString(f.c.manualPrefix + QStringLiteral("1"))}) {
            f.addDebt(d, QStringLiteral("420"));
            // Written straight to the table after addDebt, so the row is in a state no payment
            // explains.
            f.db().exec(QStringLiteral("update ") + quoteIdentifier(f.c.debtTable) + QStringLiteral(" set ") +
                            quoteIdentifier(f.c.owed) + QStringLiteral("=400,录入日期='2020-01-02',备注='旧' "
                                                                       "where 处理单据=?"),
                        {d});
        }
        // The key is built the way addDebt builds the code.
        const DebtKey key{document, QStringLiteral("C") + document};
        const std::optional<Row> row = f.logic().DebtRow(key);
        QVERIFY(row);
        const QStringList before = f.storedRow(document);
        const QStringList debtsBefore = f.debts();
        const qint64 logs = f.allLogRows();

        // The input is filled from the row as DebtRow returned it, with only the amount or
        // rounding replaced, as the editor would submit it.
        DebtInput in;
        in.key = key;
        in.party = row->value(f.c.debtParty).toString();
        in.date = QDate::fromString(row->value(QStringLiteral("发生日期")).toString(), Qt::ISODate);
        in.due = QDate::fromString(row->value(f.c.dueDate).toString(), Qt::ISODate);
        in.amount = amount.isEmpty() ? Decimal::fromVariant(row->value(f.c.amount)).toString() : amount;
        in.rounding =
            rounding.isEmpty() ? Decimal::fromVariant(row->value(QStringLiteral("去零头"))).toString() : rounding;
        in.remark = row->value(QStringLiteral("备注")).toString();
        in.order = row->value(QStringLiteral("订单号")).toString();
        // OwedOf takes the new amount and rounding, then the stored amount, rounding and owed
        // amount. Its result must equal the owed figure the save then stores: 400 when nothing
        // changed, otherwise the third field of the expected row.
        QCOMPARE(Settlement::OwedOf(in.amount, in.rounding, Decimal(420),
                                    Decimal::fromVariant(row->value(QStringLiteral("去零头"))), Decimal(400)),
                 after.isEmpty() ? Decimal(400) : Decimal::fromText(after.section(QLatin1Char('/'), 2, 2)));

        f.shown().clear();
        // The save reports success even when nothing changed.
        QVERIFY(f.logic().SaveDebt(in));
        QCOMPARE(f.shown().texts(), QStringList{QStringLiteral("修改成功！")});
        // Untouched, every stored column, every debt and the log stay as they were. Changed, the
        // row matches and one change log row names the code.
        if (after.isEmpty()) {
            QCOMPARE(f.storedRow(document), before);
            QCOMPARE(f.debts(), debtsBefore);
            QCOMPARE(f.allLogRows(), logs);
        } else {
            QVERIFY(f.debts().contains(after));
            QCOMPARE(f.logRows(f.c.logChangeDebt + key.code), 1);
        }
    }

    void addDebt_data()
    {
        QTest::addColumn<bool>("receivables");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("rounding");
        QTest::addColumn<QString>("who");
        QTest::addColumn<int>("dueInDays");
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::addColumn<QString>("stored");  // 应收/去零头/欠款
        for (bool r : {true, false}) {
            const char* n = r ? "receivable: " : "payable: ";
            const SettlementConfig& c = side(r);
            // 100 less a rounding of 2.5 owes 97.5. The due date is 30 days after the date.
            QTest::newRow(rowName(n, "saved")) << r << "100"
                                               << "2.5" << party << 30 << ""
                                               << "100/2.5/97.5";
            QTest::newRow(rowName(n, "empty rounding counts 0")) << r << "100"
                                                                 << "" << party << 0 << ""
                                                                 << "100/0/100";
            // A rounding equal to the amount is refused. So are a missing amount and an amount
            // that is no number, which get the same text.
            QTest::newRow(rowName(n, "rounding as large as the amount"))
                << r << "100"
                << "100" << party << 0 << c.roundingTooLarge << "";
            QTest::newRow(rowName(n, "no amount")) << r << ""
                                                   << "" << party << 0 << c.roundingTooLarge << "";
            // A due date one day before the date is refused.
            QTest::newRow(rowName(n, "due before the date")) << r << "100"
                                                             << "0" << party << -1 << c.dueBeforeDate << "";
            // A party of one space counts as no party.
            QTest::newRow(rowName(n, "no party")) << r << "100"
                                                  << "0"
                                                  << " " << 0 << c.noParty << "";
            QTest::newRow(rowName(n, "amount no number")) << r << "1x"
                                                          << "0" << party << 0 << c.roundingTooLarge << "";
        }
    }

    void addDebt()
    {
        QFETCH(bool, receivables);
        QFETCH(QString, amount);
        QFETCH(QString, rounding);
        QFETCH(QString, who);
        QFETCH(int, dueInDays);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        Fixture f(receivables);
        // No key is set, so the save adds a new row.
        DebtInput in;
        in.party = who;
        in.date = QDate::currentDate();
        in.due = in.date.addDays(dueInDays);
        in.amount = amount;
        in.rounding = rounding;
        in.remark = QStringLiteral("手工");
        // The save must succeed exactly when no message is expected, and show either the save text
        // or that single message.
        QCOMPARE(f.logic().SaveDebt(in), message.isEmpty());
        QCOMPARE(f.shown().texts(), QStringList{message.isEmpty() ? QStringLiteral("保存成功！") : message});
        const Rows rows = f.db().query(QStringLiteral("select 处理单据,") + quoteIdentifier(f.c.debtCode) +
                                       QLatin1Char(',') + quoteIdentifier(f.c.amount) +
                                       QStringLiteral(",去零头,") + quoteIdentifier(f.c.owed) +
                                       QStringLiteral(",付清状态,") + quoteIdentifier(f.c.dueDate) +
                                       QStringLiteral(" from ") + quoteIdentifier(f.c.debtTable));
        if (message.isEmpty()) {
            QCOMPARE(rows.size(), 1);
            const Row& r = rows.first();
            // A new row's document carries the side's manual prefix and its code the debt prefix.
            // The add is logged under that code.
            QVERIFY(r.value(0).toString().startsWith(f.c.manualPrefix));
            QVERIFY(r.value(1).toString().startsWith(f.c.debtPrefix));
            QCOMPARE(QStringLiteral("%1/%2/%3")
                         .arg(Decimal::fromVariant(r.value(2)).toString(),
                              Decimal::fromVariant(r.value(3)).toString(),
                              Decimal::fromVariant(r.value(4)).toString()),
                     stored);
            QCOMPARE(r.value(5).toString(), QStringLiteral("未付清"));
            QCOMPARE(r.value(6).toString(), in.due.toString(QStringLiteral("yyyy-MM-dd")));
            QCOMPARE(f.logRows(f.c.logAddDebt + r.value(1).toString()), 1);
            // A hand-entered row's amount may be edited.
            QVERIFY(f.logic().AmountEditable({r.value(0).toString(), r.value(1).toString()}));
        } else {
            // A refused save writes no row and no log.
            QCOMPARE(rows.size(), 0);
            QCOMPARE(f.allLogRows(), 0);
        }
    }

    void changeDebt_data()
    {
        QTest::addColumn<bool>("receivables");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("before"); // "paid" when a payment names X1, "settled" when X1 owes 0
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("debtsAfter");
        for (bool r : {true, false}) {
            const char* n = r ? "receivable: " : "payable: ";
            const SettlementConfig& c = side(r);
            // The hand-entered row's prefix as debts() shows it, with the trailing space before
            // the figures.
            const QString manual = c.manualPrefix + QStringLiteral("1 ");
            // Amount 150 with rounding 10 on a row that owed 100: 100 + 50 − 10 = 140.
            QTest::newRow(rowName(n, "a hand-entered row changes its amount"))
                << r << c.manualPrefix + QStringLiteral("1") << "150"
                << ""
                << "修改成功！"
                << QStringList{"X1 500/0/500/未付清", manual + QStringLiteral("150/0/140/未付清")};
            // A bill's row ignores the typed 999 and keeps 500, but the rounding of 10 still
            // applies: 500 − 10 = 490.
            QTest::newRow(rowName(n, "a bill's row keeps its amount"))
                << r << "X1"
                << "999"
                << ""
                << "修改成功！"
                << QStringList{"X1 500/0/490/未付清", manual + QStringLiteral("100/0/100/未付清")};
            // A payment of 200 names X1, so the save is refused with a text that names the code
            // CX1.
            QTest::newRow(rowName(n, "named by a payment"))
                << r << "X1"
                << "500"
                << "paid" << c.namedByPayment.arg(QStringLiteral("CX1"))
                << QStringList{"X1 500/200/300/未付清", manual + QStringLiteral("100/0/100/未付清")};
            // X1 is fully paid, so the save is refused with the settled text.
            QTest::newRow(rowName(n, "owes nothing"))
                << r << "X1"
                << "500"
                << "settled" << c.settledNoChange
                << QStringList{"X1 500/500/0/正待审核", manual + QStringLiteral("100/0/100/未付清")};
        }
    }

    // Checks CanChangeDebt, AmountEditable and DebtRow on the key, then saves with rounding 10 and
    // compares the message, the rows and the change log.
    void changeDebt()
    {
        QFETCH(bool, receivables);
        QFETCH(QString, document);
        QFETCH(QString, amount);
        QFETCH(QString, before);
        QFETCH(QString, message);
        QFETCH(QStringList, debtsAfter);
        Fixture f(receivables);
        const QString manual = f.c.manualPrefix + QStringLiteral("1");
        f.addDebt(QStringLiteral("X1"), QStringLiteral("500"));
        f.addDebt(manual, QStringLiteral("100"));
        // Both rows carry the code CX1: only (处理单据, code) together name a row.
        f.db().exec(QStringLiteral("update ") + quoteIdentifier(f.c.debtTable) + QStringLiteral(" set ") +
                        quoteIdentifier(f.c.debtCode) + QStringLiteral("=? where 处理单据=?"),
                    {QStringLiteral("CX1"), manual});
        // paid takes 200 on X1, leaving it open. settled takes the full 500.
        if (before == QLatin1String("paid"))
            QCOMPARE(f.take(QStringLiteral("X1"), QStringLiteral("200")), TakeResult::Paid);
        else if (before == QLatin1String("settled"))
            QCOMPARE(f.take(QStringLiteral("X1"), QStringLiteral("500")), TakeResult::Paid);
        const DebtKey key{document, QStringLiteral("CX1")};
        f.shown().clear();
        // Only a settled row cannot be changed. A row named by a payment still passes this check,
        // and SaveDebt refuses it instead.
        QCOMPARE(f.logic().CanChangeDebt(key), before != QLatin1String("settled"));
        // Only the hand-entered row's amount is editable.
        QCOMPARE(f.logic().AmountEditable(key), document == manual);
        const std::optional<Row> row = f.logic().DebtRow(key);
        QVERIFY(row);
        QCOMPARE(row->fieldNames(), f.c.debtListColumns);
        QCOMPARE(row->value(QStringLiteral("处理单据")).toString(), document);

        f.shown().clear();
        DebtInput in;
        in.key = key;
        in.party = party;
        in.date = QDate::currentDate();
        in.due = in.date;
        in.amount = amount;
        // The rounding of 10 applies to every row, so a saved row owes 10 less.
        in.rounding = QStringLiteral("10");
        const bool saved = message == QStringLiteral("修改成功！");
        QCOMPARE(f.logic().SaveDebt(in), saved);
        QCOMPARE(f.shown().texts(), QStringList{message});
        QCOMPARE(f.debts(), debtsAfter);
        // The change log row is written only when the save succeeds.
        QCOMPARE(f.logRows(f.c.logChangeDebt + QStringLiteral("CX1")), saved ? 1 : 0);
    }

    void deleteDebt_data()
    {
        QTest::addColumn<bool>("receivables");
        QTest::addColumn<QString>("before"); // "", "paid", "settled"
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("left");
        for (bool r : {true, false}) {
            const char* n = r ? "receivable: " : "payable: ";
            const SettlementConfig& c = side(r);
            const QString deleted = QStringLiteral("删除成功！");
            // Answered Yes, X1 goes and X2, which shares its code, stays.
            QTest::newRow(rowName(n, "deleted")) << r << "" << true << QStringList{c.askDeleteDebt, deleted}
                                                 << QStringList{"X2 500/0/500/未付清"};
            QTest::newRow(rowName(n, "answered No"))
                << r << "" << false << QStringList{c.askDeleteDebt}
                << QStringList{"X1 300/0/300/未付清", "X2 500/0/500/未付清"};
            // A row with a payment of 100 against it is refused before any question is asked.
            QTest::newRow(rowName(n, "named by a payment"))
                << r << "paid" << true << QStringList{c.cannotDelete}
                << QStringList{"X1 300/100/200/未付清", "X2 500/0/500/未付清"};
            // A settled row, here set straight in the table, is refused before any question is
            // asked.
            QTest::newRow(rowName(n, "owes nothing"))
                << r << "settled" << true << QStringList{c.cannotDelete}
                << QStringList{"X1 300/300/0/已付清", "X2 500/0/500/未付清"};
        }
    }

    // Sets up X1 in the chosen state, answers the question as the row says, and deletes (X1, CX1).
    void deleteDebt()
    {
        QFETCH(bool, receivables);
        QFETCH(QString, before);
        QFETCH(bool, answer);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, left);
        Fixture f(receivables);
        f.addDebt(QStringLiteral("X1"), QStringLiteral("300"));
        f.addDebt(QStringLiteral("X2"), QStringLiteral("500"));
        // X2 shares X1's code: only (处理单据, code) together name a row.
        f.db().exec(QStringLiteral("update ") + quoteIdentifier(f.c.debtTable) + QStringLiteral(" set ") +
                    quoteIdentifier(f.c.debtCode) + QStringLiteral("='CX1' where 处理单据='X2'"));
        // Only paid goes through the desk. settled is written directly, so no payment names X1.
        if (before == QLatin1String("paid"))
            QCOMPARE(f.take(QStringLiteral("X1"), QStringLiteral("100")), TakeResult::Paid);
        else if (before == QLatin1String("settled"))
            f.db().exec(QStringLiteral("update ") + quoteIdentifier(f.c.debtTable) + QStringLiteral(" set ") +
                        quoteIdentifier(f.c.paid) + QStringLiteral("=300,") + quoteIdentifier(f.c.owed) +
                        QStringLiteral("=0,付清状态='已付清' where 处理单据='X1'"));
        f.shown().clear();
        f.shown().answers = {answer};
        const qint64 logs = f.allLogRows();
        // Success is expected exactly when the last text is the success text.
        QCOMPARE(f.logic().DeleteDebt({QStringLiteral("X1"), QStringLiteral("CX1")}),
                 texts.last() == QStringLiteral("删除成功！"));
        QCOMPARE(f.shown().texts(), texts);
        QCOMPARE(f.debts(), left);
        // Only a deletion that asked and then succeeded leaves one log row.
        QCOMPARE(f.allLogRows() - logs, qint64(texts.size() == 2 ? 1 : 0));
    }

    void debtList_data()
    {
        QTest::addColumn<bool>("receivables");
        QTest::addColumn<QString>("partyFilter");
        QTest::addColumn<QString>("documentFilter");
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("fromDays"); // from today
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("documents");
        for (bool r : {true, false}) {
            const char* n = r ? "receivable: " : "payable: ";
            // From today only A1, B1 and B2 fall in range. With no sort given, the list is in 处理单据
            // order.
            QTest::newRow(rowName(n, "today by 处理单据"))
                << r << ""
                << ""
                << "全部" << 0 << "" << QStringList{"A1", "B1", "B2"};
            QTest::newRow(rowName(n, "since yesterday"))
                << r << ""
                << ""
                << "全部" << -1 << "" << QStringList{"A1", "B1", "B2", "Z0"};
            // The padded " 乙 " is trimmed and matched as part of a party name, so it finds both
            // 乙公司 rows.
            QTest::newRow(rowName(n, "party contains")) << r << " 乙 "
                                                        << ""
                                                        << "全部" << -1 << "" << QStringList{"B1", "B2"};
            // % matches only the party that holds that character, so it is not used as a wildcard.
            QTest::newRow(rowName(n, "wildcards taken literally")) << r << "%"
                                                                   << ""
                                                                   << "全部" << -1 << "" << QStringList{"Z0"};
            // Lower-case b finds B1 and B2, so the match does not depend on case.
            QTest::newRow(rowName(n, "document contains")) << r << ""
                                                           << "b"
                                                           << "全部" << -1 << "" << QStringList{"B1", "B2"};
            QTest::newRow(rowName(n, "state")) << r << ""
                                               << ""
                                               << "已付清" << -1 << "" << QStringList{"B2"};
            // Descending by owed: B1 900, A1 500, Z0 50, B2 0.
            QTest::newRow(rowName(n, "sorted by a column descending"))
                << r << ""
                << ""
                << "全部" << -1 << QString(side(r).owed + QStringLiteral(" DESC"))
                << QStringList{"B1", "A1", "Z0", "B2"};
            // A sort text that is more than a column and a direction is not used. The order falls
            // back to 处理单据 ascending, not descending.
            QTest::newRow(rowName(n, "a sort that is no column falls back"))
                << r << ""
                << ""
                << "全部" << -1 << "处理单据 desc; drop table 日志" << QStringList{"A1", "B1", "B2", "Z0"};
        }
    }

    void debtList()
    {
        QFETCH(bool, receivables);
        QFETCH(QString, partyFilter);
        QFETCH(QString, documentFilter);
        QFETCH(QString, state);
        QFETCH(int, fromDays);
        QFETCH(QString, sort);
        QFETCH(QStringList, documents);
        Fixture f(receivables);
        // Rows are added out of document order so that the list's order is seen to come from the
        // sort.
        f.addDebt(QStringLiteral("B1"), QStringLiteral("900"), QStringLiteral("0"), QStringLiteral("乙公司"));
        f.addDebt(QStringLiteral("A1"), QStringLiteral("500"), QStringLiteral("0"), QStringLiteral("甲商店"));
        f.addDebt(QStringLiteral("B2"), QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("乙公司"));
        // Z0's party contains %, the case the wildcard row looks for.
        f.addDebt(QStringLiteral("Z0"), QStringLiteral("50"), QStringLiteral("0"),
                  QStringLiteral("百分%之百"));
        // B2 is made settled with nothing owed, for the state filter and the owed sort.
        const QString table = quoteIdentifier(f.c.debtTable);
        f.db().exec(QStringLiteral("update ") + table + QStringLiteral(" set 付清状态='已付清',") +
                    quoteIdentifier(f.c.owed) + QStringLiteral("=0 where 处理单据='B2'"));
        // Yesterday's row has no order number at all: an empty filter still lists it.
        f.db().exec(QStringLiteral("update ") + table +
                        QStringLiteral(" set 发生日期=?,订单号=null where 处理单据='Z0'"),
                    {QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"))});
        // The range ends today and starts fromDays away from it.
        DebtFilter filter;
        filter.from = QDate::currentDate().addDays(fromDays);
        filter.to = QDate::currentDate();
        filter.party = partyFilter;
        filter.document = documentFilter;
        filter.state = state;
        filter.sort = sort;
        QStringList listed;
        // The list must show no message, and its rows carry the side's list columns.
        const Rows rows = f.logic().ListDebts(filter);
        for (const Row& r : rows)
            listed << r.value(QStringLiteral("处理单据")).toString();
        QCOMPARE(listed, documents);
        QCOMPARE(f.shown().texts(), QStringList());
        if (!rows.isEmpty())
            QCOMPARE(rows.first().fieldNames(), f.c.debtListColumns);
    }

    void paymentList_data()
    {
        QTest::addColumn<bool>("receivables");
        QTest::addColumn<QString>("auditState");
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("amounts");
        for (bool r : {true, false}) {
            const char* n = r ? "receivable: " : "payable: ";
            // Payments 100 and 50 on X1, then 300 on X2. Code order is the order they were taken.
            QTest::newRow(rowName(n, "all in code order")) << r << "全部"
                                                           << ""
                                                           << "" << QStringList{"100", "50", "300"};
            // Only the 50 is audited.
            QTest::newRow(rowName(n, "audited")) << r << "已审核"
                                                 << ""
                                                 << "" << QStringList{"50"};
            QTest::newRow(rowName(n, "unaudited")) << r << "未审核"
                                                   << ""
                                                   << "" << QStringList{"100", "300"};
            // Lower-case x2 finds the payment on X2.
            QTest::newRow(rowName(n, "document")) << r << "全部"
                                                  << "x2"
                                                  << "" << QStringList{"300"};
            QTest::newRow(rowName(n, "by amount descending"))
                << r << "全部"
                << "" << QString(side(r).payAmount + QStringLiteral(" desc"))
                << QStringList{"300", "100", "50"};
        }
    }

    void paymentList()
    {
        QFETCH(bool, receivables);
        QFETCH(QString, auditState);
        QFETCH(QString, document);
        QFETCH(QString, sort);
        QFETCH(QStringList, amounts);
        Fixture f(receivables);
        f.addDebt(QStringLiteral("X1"), QStringLiteral("500"));
        f.addDebt(QStringLiteral("X2"), QStringLiteral("500"));
        // The audit below acts on the newest payment, the 50, so it is the one audited.
        QCOMPARE(f.take(QStringLiteral("X1"), QStringLiteral("100")), TakeResult::Paid);
        QCOMPARE(f.take(QStringLiteral("X1"), QStringLiteral("50")), TakeResult::Paid);
        QVERIFY(f.logic().AuditPayment(f.lastPaymentCode()));
        QCOMPARE(f.take(QStringLiteral("X2"), QStringLiteral("300")), TakeResult::Paid);
        // Every payment was taken today, so a range of today alone lists them all.
        PaymentFilter filter;
        filter.from = QDate::currentDate();
        filter.to = filter.from;
        filter.auditState = auditState;
        filter.document = document;
        filter.sort = sort;
        QStringList listed;
        const Rows rows = f.logic().ListPayments(filter);
        for (const Row& r : rows)
            listed << Decimal::fromVariant(r.value(f.c.payAmount)).toString();
        QCOMPARE(listed, amounts);
        // Every data row lists at least one payment, so the first row exists.
        QCOMPARE(rows.first().fieldNames(), f.c.payListColumns);
    }
};

MZT_TEST_MAIN(TestSettlement)
#include "tst_settlement.moc"
