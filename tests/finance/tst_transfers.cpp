/*
 * Tests bank-to-bank transfers through BankTransfers and the cash-flow reports through
 * CashFlowQuery, each against a fresh TestSession database. Every test seeds accounts and a
 * handler with fill, saves transfers, and then checks several things: the prompter's messages, the
 * 存取款表 row, the per-document ledger rows from ledgerRows, the account balances and the 日志 log.
 * Saving writes ledger rows in state 0 and leaves balances alone. Auditing sets them to 1 and
 * moves the balances. Unauditing keeps the posted rows, adds reversal rows and then adds fresh
 * pending ones. Each data-driven slot gets its rows from the _data slot of the same name.
 */
#include "testdb.h"

#include "cashflow.h"
#include "cashledger.h"
#include "ledgertestkit.h"
#include "transfers.h"

using namespace mzt;
using namespace mzt::test;

namespace {

// Names used as plain data. In fill, cash opens with 500 and the other two accounts open with 0.
const QString cash = QStringLiteral("现金");
const QString icbc = QStringLiteral("工商银行");
const QString bank = QStringLiteral("银行"); // part of "工商银行": one account never lists the other
const QString handler = QStringLiteral("张三");

// Seeds the three accounts, with opening balances given as strings, and one handler under code
// '01'. Every test calls it on a new TestSession before saving anything, so the handler and
// account lookups made by SaveTransfer can succeed.
void fill(Database& db)
{
    addAccount(db, cash, QStringLiteral("500"));
    addAccount(db, icbc, QStringLiteral("0"));
    addAccount(db, bank, QStringLiteral("0"));
    db.exec(QStringLiteral("insert into 经手人(编号,经手人) values('01',?)"), {handler});
}

// Builds a valid transfer that defaults to cash into icbc on one fixed day, with the shared
// handler, remark and related document. number is left default, so SaveTransfer treats the entry
// as new; lifecycle sets e.number to make a save edit an existing transfer.
TransferEntry entry(const QString& amount, const QString& from = cash, const QString& to = icbc,
                    const QDate& date = QDate(2024, 5, 6))
{
    TransferEntry e;
    e.date = date;
    e.amount = amount;
    e.from = from;
    e.to = to;
    e.handler = handler;
    e.remark = QStringLiteral("存现");
    e.related = QStringLiteral("XG001");
    return e;
}

// Renders the cash and icbc balances as "cash/icbc" to two decimals, for example "500.00/0.00"
// right after fill. The bank account is not part of the string.
QString balances(Database& db)
{
    return accountBalance(db, cash).toFixed(2) + QLatin1Char('/') + accountBalance(db, icbc).toFixed(2);
}

// The log rows as "性质:操作内容", sorted (rows of one second have no order of their own).
QStringList logTexts(Database& db)
{
    // The SQL concatenation yields one "性质:操作内容" string per log row. An empty log gives an empty
    // list, which saveChecksInOrder checks.
    QStringList texts = db.column(QStringLiteral("select 性质 || ':' || 操作内容 from 日志"));
    texts.sort();
    return texts;
}

// A missing row maps to -1, so a deleted transfer compares as -1 in lifecycle. The tests use 0 for
// pending and 1 for audited.
int transferState(Database& db, const QString& number)
{
    const auto v = db.scalar(QStringLiteral("select 审核状态 from 存取款表 where 单据=?"), {number});
    return v ? v->toInt() : -1;
}


} // namespace

// QtTest runs each private slot as a test. A slot ending in _data feeds rows to the slot without
// the suffix, and that slot reads them with QFETCH.
class TestTransfers final : public QObject
{
    Q_OBJECT

private slots:
    // Each row is a bad entry plus the single refusal it must produce. Several rows pair an
    // earlier fault with an empty or zero amount, which proves the account and handler checks run
    // before the amount check. For example, the same-account row has an empty amount and still
    // expects the same-account message.
    void saveChecksInOrder_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("refusal");
        const QString same = QStringLiteral("转出账户不能和转入账户相同!");
        const QString empty = QStringLiteral("请确保：转入转出账户和经手人资料不为空!");
        const QString badAmount = QStringLiteral("请输入金额,且金额不能小于或等于零!");
        QTest::newRow("same account, before the amount") << cash << cash << handler << "" << same;
        QTest::newRow("no leaving account") << "" << icbc << handler << "100" << empty;
        // A lone space counts as no account, so blank names are refused before any account lookup.
        QTest::newRow("no entering account") << cash << " " << handler << "100" << empty;
        QTest::newRow("no handler, before the amount") << cash << icbc << ""
                                                       << "0" << empty;
        // The unknown-account message wins over the empty amount, so account existence is checked
        // before the amount.
        QTest::newRow("unknown account, before the amount")
            << cash << QStringLiteral("农业银行") << handler << ""
            << QStringLiteral("账户\"农业银行\"不存在,请先在基础资料中设置!");
        QTest::newRow("no amount") << cash << icbc << handler << "" << badAmount;
        QTest::newRow("zero") << cash << icbc << handler << "0" << badAmount;
        QTest::newRow("zero with decimals") << cash << icbc << handler << "0.00" << badAmount;
        QTest::newRow("a point alone") << cash << icbc << handler << "." << badAmount;
        // 0.004 is refused like zero, because at two decimals it becomes 0.00.
        QTest::newRow("rounds to zero cents") << cash << icbc << handler << "0.004" << badAmount;
        QTest::newRow("negative") << cash << icbc << handler << "-5" << badAmount;
        QTest::newRow("not a number") << cash << icbc << handler << "12a" << badAmount;
    }
    // A refused save must return an empty number, show exactly one message, and write nothing to
    // 存取款表, the ledger or the log.
    void saveChecksInOrder()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, handler);
        QFETCH(QString, amount);
        QFETCH(QString, refusal);
        TestSession s;
        fill(s.db());
        TransferEntry e = entry(amount, from, to);
        // Set after entry(), because entry() always fills in the shared handler.
        e.handler = handler;
        QCOMPARE(BankTransfers(s.session()).SaveTransfer(e), QString());
        QCOMPARE(s.prompter().texts(), QStringList{refusal});
        QCOMPARE(s.db().scalar(QStringLiteral("select count(*) from 存取款表"))->toInt(), 0);
        QCOMPARE(ledgerRowCount(s.db()), qint64(0));
        QVERIFY(logTexts(s.db()).isEmpty());
    }

    void newTransferHoldsPendingRows()
    {
        // 100 from an account holding 500 to one holding 0: rows with 余额 400 and 100,
        // balances untouched until the audit.
        TestSession s;
        fill(s.db());
        // The login's operator name is stored in 操作员, which the check on column 8 below confirms.
        s.login().OperatorName = QStringLiteral("李四");
        TransferEntry e = entry(QStringLiteral("100"));
        const QString number = BankTransfers(s.session()).SaveTransfer(e);
        // The prefix comes from the current clock date, not from the transfer's own date.
        QVERIFY(number.startsWith(QStringLiteral("BK") +
                                  QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("增加成功!")});
        const Row r =
            s.db()
                .query(
                    QStringLiteral("select 日期,金额,转出帐户,转入帐户,经手人,审核状态,备注,相关单据,操作员 "
                                   "from 存取款表 where 单据=?"),
                    {number})
                .first();
        QCOMPARE(r.value(0).toString(), QStringLiteral("2024-05-06"));
        QCOMPARE(Decimal::fromVariant(r.value(1)), Decimal(100));
        QCOMPARE(r.value(2).toString(), cash);
        QCOMPARE(r.value(3).toString(), icbc);
        QCOMPARE(r.value(4).toString(), handler);
        QCOMPARE(r.value(5).toInt(), 0);
        QCOMPARE(r.value(6).toString(), QStringLiteral("存现"));
        QCOMPARE(r.value(7).toString(), QStringLiteral("XG001"));
        QCOMPARE(r.value(8).toString(), QStringLiteral("李四"));
        // The third amount in each string is the 余额 named above, for example 500−100=400 for cash.
        // The last field is state 0, pending.
        QCOMPARE(ledgerRows(s.db(), number), (QStringList{"银行存取款(转出) 现金 0.00/100.00/400.00 0",
                                                          "银行存取款(转入) 工商银行 100.00/0.00/100.00 0"}));
        // Both ledger rows carry the entry's date followed by its related document in 票据号码, so
        // distinct yields one value.
        QCOMPARE(s.db().column(QStringLiteral("select distinct 日期 || 票据号码 from 现金明细表")),
                 QStringList{QStringLiteral("2024-05-06XG001")});
        // Still 500/0, because saving writes only pending rows and balances move only on audit.
        QCOMPARE(balances(s.db()), QStringLiteral("500.00/0.00"));
        QCOMPARE(logTexts(s.db()), QStringList{QStringLiteral("重要:新增银行存取款记录,单据号为:") + number});

        // Two transfers saved in the same second get numbers of their own.
        const QString second = BankTransfers(s.session()).SaveTransfer(entry(QStringLiteral("1.25")));
        QVERIFY(!second.isEmpty() && second != number);
        // Loading the second number gives back its own amount, so it got a row of its own and did
        // not overwrite the first.
        QCOMPARE(BankTransfers(s.session()).LoadTransfer(second)->amount, QStringLiteral("1.25"));
    }

    void lifecycle_data()
    {
        // Each transfer starts as 100 from 现金 (500) to 工商银行 (0), saved. Steps: "audit",
        // "unaudit", "delete", "keep" (delete answered No), "change" (to 250).
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("balances");
        QTest::addColumn<int>("state"); // 审核状态 after, -1 when deleted
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("logs"); // after "新增…"

        // Pending and posted strings differ only in the trailing state. A reversal swaps the two
        // amounts and restores the 余额: the cash reversal puts 100 back in for 500, and the icbc
        // reversal takes 100 out for 0.
        const QString outPending = QStringLiteral("银行存取款(转出) 现金 0.00/100.00/400.00 0");
        const QString inPending = QStringLiteral("银行存取款(转入) 工商银行 100.00/0.00/100.00 0");
        const QString outPosted = QStringLiteral("银行存取款(转出) 现金 0.00/100.00/400.00 1");
        const QString inPosted = QStringLiteral("银行存取款(转入) 工商银行 100.00/0.00/100.00 1");
        const QString outReversal = QStringLiteral("银行存取款(转出)反冲现金流 现金 100.00/0.00/500.00 1");
        const QString inReversal = QStringLiteral("银行存取款(转入)反冲现金流 工商银行 0.00/100.00/0.00 1");
        const QString ask = QStringLiteral("确实要删除当前选择的记录吗");
        const QString audit = QStringLiteral("审核银行存取款,单据号为:");
        const QString unaudit = QStringLiteral("反审核银行存取款,单据号为:");

        QTest::newRow("saved") << QStringList{} << QStringList{} << "500.00/0.00" << 0
                               << QStringList{outPending, inPending} << QStringList{};
        QTest::newRow("audited") << QStringList{"audit"} << QStringList{} << "400.00/100.00" << 1
                                 << QStringList{outPosted, inPosted} << QStringList{audit};
        QTest::newRow("audited twice")
            << QStringList{"audit", "audit"} << QStringList{"此单据已经审核,不能重复审核!"} << "400.00/100.00"
            << 1 << QStringList{outPosted, inPosted} << QStringList{audit};
        // Unaudit removes nothing. It appends posted reversal rows and then new pending rows, so
        // the ledger holds six rows.
        QTest::newRow("unaudited: posted rows stay, reversals and fresh pending rows")
            << QStringList{"audit", "unaudit"} << QStringList{} << "500.00/0.00" << 0
            << QStringList{outPosted, inPosted, outReversal, inReversal, outPending, inPending}
            << QStringList{audit, unaudit};
        QTest::newRow("unaudited twice")
            << QStringList{"audit", "unaudit", "unaudit"} << QStringList{"此单据已经反审核,不能重复反审核!"}
            << "500.00/0.00" << 0
            << QStringList{outPosted, inPosted, outReversal, inReversal, outPending, inPending}
            << QStringList{audit, unaudit};
        // Auditing again posts the fresh pending pair instead of adding rows, so there are still
        // six rows and the last two turn to state 1.
        QTest::newRow("audited again")
            << QStringList{"audit", "unaudit", "audit"} << QStringList{} << "400.00/100.00" << 1
            << QStringList{outPosted, inPosted, outReversal, inReversal, outPosted, inPosted}
            << QStringList{audit, unaudit, audit};
        // A change on a pending transfer replaces its pending pair. With 250 leaving 500, the cash
        // 余额 is 500−250=250.
        QTest::newRow("changed: pending rows replaced")
            << QStringList{"change"} << QStringList{"修改成功!"} << "500.00/0.00" << 0
            << QStringList{"银行存取款(转出) 现金 0.00/250.00/250.00 0",
                           "银行存取款(转入) 工商银行 250.00/0.00/250.00 0"}
            << QStringList{"修改银行存取款记录,单据号为:"};
        QTest::newRow("changed, audited and unaudited")
            << QStringList{"change", "audit", "unaudit"} << QStringList{"修改成功!"} << "500.00/0.00" << 0
            << QStringList{"银行存取款(转出) 现金 0.00/250.00/250.00 1",
                           "银行存取款(转入) 工商银行 250.00/0.00/250.00 1",
                           "银行存取款(转出)反冲现金流 现金 250.00/0.00/500.00 1",
                           "银行存取款(转入)反冲现金流 工商银行 0.00/250.00/0.00 1",
                           "银行存取款(转出) 现金 0.00/250.00/250.00 0",
                           "银行存取款(转入) 工商银行 250.00/0.00/250.00 0"}
            << QStringList{"修改银行存取款记录,单据号为:", audit, unaudit};
        QTest::newRow("audited refuses a change")
            << QStringList{"audit", "change"} << QStringList{"审核记录，不能修改!"} << "400.00/100.00" << 1
            << QStringList{outPosted, inPosted} << QStringList{audit};
        QTest::newRow("deleted") << QStringList{"delete"} << QStringList{ask, "删除成功!"} << "500.00/0.00"
                                 << -1 << QStringList{} << QStringList{"删除银行存取款,单据号为:"};
        QTest::newRow("delete declined") << QStringList{"keep"} << QStringList{ask} << "500.00/0.00" << 0
                                         << QStringList{outPending, inPending} << QStringList{};
        QTest::newRow("audited refuses deletion")
            << QStringList{"audit", "delete"} << QStringList{"审核单据，不能删除!"} << "400.00/100.00" << 1
            << QStringList{outPosted, inPosted} << QStringList{audit};
        // Delete after unaudit drops only the pending pair. The posted and reversal rows stay, and
        // since they net to zero the balances return to 500/0.
        QTest::newRow("deleted after un-audit: only pending rows go")
            << QStringList{"audit", "unaudit", "delete"} << QStringList{ask, "删除成功!"} << "500.00/0.00"
            << -1 << QStringList{outPosted, inPosted, outReversal, inReversal}
            << QStringList{audit, unaudit, "删除银行存取款,单据号为:"};
    }
    // Saves a transfer of 100, then applies the listed steps in order to the same BankTransfers
    // object. Afterwards it compares messages, balances, state, ledger rows and logs, and runs
    // verifyRunningBalance on both accounts.
    void lifecycle()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, messages);
        QFETCH(QString, balances);
        QFETCH(int, state);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, logs);
        TestSession s;
        fill(s.db());
        BankTransfers transfers(s.session());
        const QString number = transfers.SaveTransfer(entry(QStringLiteral("100")));
        QVERIFY(!number.isEmpty());
        // Drops the save's success message, so messages holds only what the steps prompt.
        s.prompter().clear();
        for (const QString& step : steps) {
            if (step == QStringLiteral("audit")) {
                transfers.AuditTransfer(number);
            } else if (step == QStringLiteral("unaudit")) {
                transfers.UnauditTransfer(number);
            } else if (step == QStringLiteral("delete") || step == QStringLiteral("keep")) {
                // Queues one answer for the delete confirmation: yes for "delete", no for "keep".
                s.prompter().answers = {step == QStringLiteral("delete")};
                transfers.DeleteTransfer(number);
            } else if (step == QStringLiteral("change")) {
                TransferEntry e = entry(QStringLiteral("250"));
                // A number on the entry makes SaveTransfer edit this transfer rather than add one.
                e.number = number;
                transfers.SaveTransfer(e);
            }
        }
        QCOMPARE(s.prompter().texts(), messages);
        // The :: reaches the free function, because the fetched local named balances hides it.
        QCOMPARE(::balances(s.db()), balances);
        QCOMPARE(transferState(s.db(), number), state);
        QCOMPARE(ledgerRows(s.db(), number), rows);
        // The log from the initial save is always expected. Each listed text becomes "重要:" + text
        // + number, and the list is sorted to match logTexts.
        QStringList expectedLogs{QStringLiteral("重要:新增银行存取款记录,单据号为:") + number};
        for (const QString& l : logs)
            expectedLogs << QStringLiteral("重要:") + l + number;
        expectedLogs.sort();
        QCOMPARE(logTexts(s.db()), expectedLogs);
        verifyRunningBalance(s.db(), cash);
        verifyRunningBalance(s.db(), icbc);
    }

    // Each row has an action, whether to audit first, a 权限密码 column to set to 0, whether to pass
    // the number, and the one message expected.
    void refusals_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("audited");    // the transfer audited first
        QTest::addColumn<QString>("noRight"); // right taken from the user
        QTest::addColumn<bool>("selected");   // a row chosen
        QTest::addColumn<QString>("message");
        QTest::newRow("audit without the right") << "audit" << false << "审核单据" << true << noRightText();
        QTest::newRow("un-audit without the right")
            << "unaudit" << true << "反审单据" << true << noRightText();
        QTest::newRow("audit, no row") << "audit" << false << "" << false << "当前无记录可审核";
        QTest::newRow("un-audit, no row") << "unaudit" << true << "" << false << "当前无记录可反审核";
        QTest::newRow("delete, no row") << "delete" << false << "" << false << "当前没有记录可删除!";
        // "open" stands for OpenForChange, refused both with no row and for an audited transfer.
        QTest::newRow("change, no row") << "open" << false << "" << false << "当前没有记录可修改!";
        QTest::newRow("change an audited one") << "open" << true << "" << true << "审核记录，不能修改!";
        QTest::newRow("lists without the right")
            << "lists" << false << "银行账户信息增加" << true << noRightText();
    }
    // The balances, ledger rows and log count are snapshotted before the refused action and must
    // match afterwards.
    void refusals()
    {
        QFETCH(QString, action);
        QFETCH(bool, audited);
        QFETCH(QString, noRight);
        QFETCH(bool, selected);
        QFETCH(QString, message);
        TestSession s;
        fill(s.db());
        BankTransfers transfers(s.session());
        const QString number = transfers.SaveTransfer(entry(QStringLiteral("100")));
        if (audited)
            QVERIFY(transfers.AuditTransfer(number));
        // The right's column name goes through quoteIdentifier, because it is placed into the SQL
        // text rather than bound as a value.
        if (!noRight.isEmpty())
            s.db().exec(QStringLiteral("update 权限密码 set ") + quoteIdentifier(noRight) +
                        QStringLiteral("=0 where 工号='888'"));
        const QString before = balances(s.db());
        const QStringList rowsBefore = ledgerRows(s.db(), number);
        const qint64 logsBefore = logTexts(s.db()).size();
        s.prompter().clear();
        // An empty number stands for no row being selected.
        const QString chosen = selected ? number : QString();
        // Starts true, so an action name that matches no branch fails the QVERIFY below.
        bool done = true;
        if (action == QStringLiteral("audit"))
            done = transfers.AuditTransfer(chosen);
        else if (action == QStringLiteral("unaudit"))
            done = transfers.UnauditTransfer(chosen);
        else if (action == QStringLiteral("delete"))
            done = transfers.DeleteTransfer(chosen);
        else if (action == QStringLiteral("open"))
            done = transfers.OpenForChange(chosen).has_value();
        else if (action == QStringLiteral("lists"))
            done = transfers.MayAddListEntries();
        QVERIFY(!done);
        QCOMPARE(s.prompter().texts(), QStringList{message});
        QCOMPARE(balances(s.db()), before);
        QCOMPARE(ledgerRows(s.db(), number), rowsBefore);
        // The audit state must be exactly what it was before the refused action.
        QCOMPARE(transferState(s.db(), number), audited ? 1 : 0);
        QCOMPARE(logTexts(s.db()).size(), logsBefore);
    }

    void auditedAtAnotherWorkstationWhileAskingToDelete()
    {
        // The question is open while another workstation audits the transfer: nothing is deleted.
        TestSession s;
        fill(s.db());
        const QString number = BankTransfers(s.session()).SaveTransfer(entry(QStringLiteral("100")));
        // A second connection on the same settings acts as the other workstation.
        auto other = std::make_unique<Database>(s.db().settings());
        ScriptedPrompter otherPrompter;
        Session otherSession{*other, otherPrompter, s.login(), s.settings(), s.folder()};
        ActingPrompter prompter;
        // Runs while the delete question is open. DeleteTransfer must re-read the state after the
        // answer and refuse, which gives the question and then the audited refusal, in that order.
        prompter.onAsk = [&] { QVERIFY(BankTransfers(otherSession).AuditTransfer(number)); };
        Session session{s.db(), prompter, s.login(), s.settings(), s.folder()};
        QVERIFY(!BankTransfers(session).DeleteTransfer(number));
        QCOMPARE(prompter.texts, (QStringList{"确实要删除当前选择的记录吗", "审核单据，不能删除!"}));
        QCOMPARE(transferState(s.db(), number), 1);
        QCOMPARE(balances(s.db()), QStringLiteral("400.00/100.00"));
        QCOMPARE(ledgerRows(s.db(), number).size(), 2);
        // No log text mentions 删除, so neither the delete nor its log entry happened.
        QVERIFY(!logTexts(s.db()).join(QLatin1Char(' ')).contains(QStringLiteral("删除")));
    }

    void auditRefusedWhenAnAccountIsGone()
    {
        // Removing an account removes its ledger rows: the transfer cannot be posted half.
        TestSession s;
        fill(s.db());
        BankTransfers transfers(s.session());
        const QString number = transfers.SaveTransfer(entry(QStringLiteral("100")));
        // The ledger rows name their account in 备注, so this removes icbc's pending row. The
        // account itself is removed next.
        s.db().exec(QStringLiteral("delete from 现金明细表 where 备注=?"), {icbc});
        s.db().exec(QStringLiteral("delete from 银行帐户表 where 账户名称=?"), {icbc});
        s.prompter().clear();
        QVERIFY(!transfers.AuditTransfer(number));
        // The audit sees that the document's ledger rows are incomplete and refuses. The state
        // stays 0, cash keeps 500, and only the save's log remains.
        QCOMPARE(s.prompter().texts(), QStringList{"此单据的现金明细记录不完整,请重新保存后再审核!"});
        QCOMPARE(transferState(s.db(), number), 0);
        QCOMPARE(accountBalance(s.db(), cash), Decimal(500));
        QCOMPARE(logTexts(s.db()).size(), 1);
    }

    void listFilters_data()
    {
        // Transfers: 0 现金→工商银行 05-01 audited "房租"; 1 工商银行→银行 05-10 "100%"; 2 现金→银行 05-20.
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("audit");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QList<int>>("shown");
        const QDate may1(2024, 5, 1), may31(2024, 5, 31);
        // direction chooses whether account is matched against the leaving or the entering side.
        // With 全部 it selects every transfer either way.
        const int out = int(TransferDirection::Out), in = int(TransferDirection::In);
        const int all = int(TransferAuditFilter::All);
        QTest::newRow("every transfer of May")
            << may1 << may31 << out << "全部" << all << "" << QList<int>{0, 1, 2};
        QTest::newRow("one day") << QDate(2024, 5, 10) << QDate(2024, 5, 10) << out << "全部" << all << ""
                                 << QList<int>{1};
        QTest::newRow("leaving 现金") << may1 << may31 << out << "现金" << all << "" << QList<int>{0, 2};
        // Account matching is by whole name: 银行 does not pick up transfer 0, whose entering
        // account only contains it.
        QTest::newRow("entering 银行, not 工商银行")
            << may1 << may31 << in << "银行" << all << "" << QList<int>{1, 2};
        QTest::newRow("entering 工商银行") << may1 << may31 << in << "工商银行" << all << "" << QList<int>{0};
        QTest::newRow("audited") << may1 << may31 << out << "全部" << int(TransferAuditFilter::Audited) << ""
                                 << QList<int>{0};
        QTest::newRow("unaudited leaving 现金")
            << may1 << may31 << out << "现金" << int(TransferAuditFilter::Unaudited) << "" << QList<int>{2};
        QTest::newRow("remark part") << may1 << may31 << out << "全部" << all << "房" << QList<int>{0};
        // The % is matched literally. As a wildcard it would also match "1000", but only "100%" is
        // expected.
        QTest::newRow("remark with a percent sign")
            << may1 << may31 << out << "全部" << all << "0%" << QList<int>{1};
    }
    // Saves three transfers of 10 with the accounts, days and remarks of made[] and audits only
    // the first. It then checks that ListTransfers returns the expected numbers in save order,
    // with 审核状态 as the text label.
    void listFilters()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, direction);
        QFETCH(QString, account);
        QFETCH(int, audit);
        QFETCH(QString, remark);
        QFETCH(QList<int>, shown);
        TestSession s;
        fill(s.db());
        BankTransfers transfers(s.session());
        const struct
        {
            QString from, to, remark;
            QDate date;
        } made[] = {{cash, icbc, QStringLiteral("房租"), QDate(2024, 5, 1)},
                    {icbc, bank, QStringLiteral("100%"), QDate(2024, 5, 10)},
                    {cash, bank, QStringLiteral("1000"), QDate(2024, 5, 20)}};
        QStringList numbers;
        for (const auto& m : made) {
            TransferEntry e = entry(QStringLiteral("10"), m.from, m.to, m.date);
            e.remark = m.remark;
            numbers << transfers.SaveTransfer(e);
        }
        QVERIFY(transfers.AuditTransfer(numbers[0]));

        TransferFilter f;
        f.from = from;
        f.to = to;
        f.direction = TransferDirection(direction);
        f.account = account;
        f.audit = TransferAuditFilter(audit);
        f.remark = remark;
        QStringList expected;
        for (int i : shown)
            expected << numbers[i];
        QStringList got;
        for (const Row& r : transfers.ListTransfers(f)) {
            got << r.value(QStringLiteral("单据")).toString();
            QCOMPARE(r.value(QStringLiteral("审核状态")).toString(),
                     r.value(QStringLiteral("单据")).toString() == numbers[0] ? QStringLiteral("已审核")
                                                                              : QStringLiteral("未审核"));
        }
        QCOMPARE(got, expected);
    }

    void cashFlowShowsPostedRowsOnly_data()
    {
        // Ledger: a posting of 04-30 on 现金; T1 现金→工商银行 50 (05-01) and T2 工商银行→银行 30
        // (05-10), both audited; T3 现金→银行 7 (05-15) unaudited.
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QStringList>("rows"); // newest first: document, account, 余额
        // 余额 follows posting order: cash 500+20 from P0 = 520, then −50 gives 470; icbc +50 = 50,
        // then −30 gives 20; bank +30 = 30. T3 is unaudited and absent.
        QTest::newRow("May, every account")
            << QDate(2024, 5, 1) << QDate(2024, 5, 31) << "全部"
            << QStringList{"T2 银行 30.00", "T2 工商银行 20.00", "T1 工商银行 50.00", "T1 现金 470.00"};
        QTest::newRow("May, 银行 alone")
            << QDate(2024, 5, 1) << QDate(2024, 5, 31) << "银行" << QStringList{"T2 银行 30.00"};
        QTest::newRow("first days of May") << QDate(2024, 5, 1) << QDate(2024, 5, 9) << "全部"
                                           << QStringList{"T1 工商银行 50.00", "T1 现金 470.00"};
        QTest::newRow("April, 现金") << QDate(2024, 4, 1) << QDate(2024, 4, 30) << "现金"
                                     << QStringList{"P0 现金 520.00"};
        QTest::newRow("nothing") << QDate(2024, 6, 1) << QDate(2024, 6, 30) << "全部" << QStringList{};
    }
    // P0 is posted straight through CashLedger before any transfer, then T1 to T3 are saved and
    // only T1 and T2 are audited. The same filter must give identical rows through Detail and
    // through StreamDetail.
    void cashFlowShowsPostedRowsOnly()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, account);
        QFETCH(QStringList, rows);
        TestSession s;
        fill(s.db());
        {
            TransactionGuard tx(s.db());
            // The money lock is taken inside the transaction, before the posting, and the guard is
            // committed afterwards.
            LockMoney(s.db());
            CashLedger(s.db()).Post({QStringLiteral("P0"), QStringLiteral("2024-04-30"),
                                     QStringLiteral("销售收款出入"), CashSide::Debit, Decimal(20), QString(),
                                     cash});
            tx.commit();
        }
        BankTransfers transfers(s.session());
        const QString t1 = transfers.SaveTransfer(entry(QStringLiteral("50"), cash, icbc, QDate(2024, 5, 1)));
        const QString t2 =
            transfers.SaveTransfer(entry(QStringLiteral("30"), icbc, bank, QDate(2024, 5, 10)));
        const QString t3 = transfers.SaveTransfer(entry(QStringLiteral("7"), cash, bank, QDate(2024, 5, 15)));
        QVERIFY(transfers.AuditTransfer(t1));
        QVERIFY(transfers.AuditTransfer(t2));

        CashFlowQuery query(s.session());
        CashFlowFilter f{from, to, account};
        const auto describe = [&](const Rows& got) {
            QStringList out;
            for (const Row& r : got) {
                // Any row whose state is not 1 adds a marker, so the comparison fails when pending
                // rows leak in.
                if (r.value(QStringLiteral("审核状态")).toInt() != 1)
                    out << QStringLiteral("pending row listed");
                const QString doc = r.value(QStringLiteral("编码")).toString();
                out << (doc == t1   ? QStringLiteral("T1")
                        : doc == t2 ? QStringLiteral("T2")
                        : doc == t3 ? "T3"
                                    : doc) +
                           QLatin1Char(' ') + r.value(QStringLiteral("备注")).toString() + QLatin1Char(' ') +
                           Decimal::fromVariant(r.value(QStringLiteral("余额"))).toFixed(2);
            }
            return out;
        };
        QCOMPARE(describe(query.Detail(f)), rows);
        // Streamed a row at a time, the same rows in the same order.
        std::unique_ptr<RowStream> stream = query.StreamDetail(f);
        Rows streamed;
        // Reads one row per fetch until an empty part ends the stream.
        for (Rows part = stream->fetch(1); !part.isEmpty(); part = stream->fetch(1))
            streamed += part;
        QCOMPARE(describe(streamed), rows);

        QStringList accounts;
        for (const Row& r : query.Balances())
            accounts << r.value(QStringLiteral("账户名称")).toString() + QLatin1Char(' ') +
                            Decimal::fromVariant(r.value(QStringLiteral("期初额"))).toFixed(2) +
                            QLatin1Char(' ') +
                            Decimal::fromVariant(r.value(QStringLiteral("期未额"))).toFixed(2);
        // 期初额 is each account's opening amount from fill. 期未额 applies only posted rows of any
        // date: cash 500+20−50=470, icbc 50−30=20, bank 30. T3's 7 is excluded.
        QCOMPARE(accounts, (QStringList{"现金 500.00 470.00", "工商银行 0.00 20.00", "银行 0.00 30.00"}));
        // 全部 comes first, then the three accounts in the order shown.
        QCOMPARE(query.AccountChoices(), (QStringList{"全部", "工商银行", "现金", "银行"}));
    }
};

// The .moc include below is needed because this Q_OBJECT class is declared in the .cpp file.
MZT_TEST_MAIN(TestTransfers)
#include "tst_transfers.moc"
