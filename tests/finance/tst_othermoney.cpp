/*
 * Tests the income and expense record logic, OtherMoney, for every kind that otherMoneyKinds()
 * yields. Most tests build a fresh TestSession, fill the lists with fillOtherMoneyLists, then
 * build OtherMoney on that session. They drive saving, changing, deleting, auditing, un-auditing,
 * listing and querying, and check the prompter's texts, the record table, the log table 日志, the
 * cash ledger and the account balances. ActingFixture swaps in an ActingPrompter whose onAsk hook
 * changes the database while a question is open, which is how another workstation acting between
 * the question and the action is played out. The helpers build records dated 2024-05-06 on the
 * cash account.
 */
#include "testdb.h"

#include "othermoneytestkit.h"
#include "prompter.h"
#include "session.h"

#include <functional>

using namespace mzt;
using namespace mzt::test;

// Registers AuditFilter with the meta-type system so listFilters_data can use it as a column type
// and listFilters can QFETCH it.
Q_DECLARE_METATYPE(mzt::AuditFilter)

namespace {

// References to the kit's two account names. The tests expect each of them to hold 1000 before
// anything is audited.
const QString& cash = otherMoneyCash;
const QString& bank = otherMoneyBank;

// n picks the kind's nth item. Index 0 is the default, and index 1 is the second item used by the
// item filter and query tests.
QString itemOf(OtherMoneyKind kind, int n = 0)
{
    return otherMoneyItem(kind, n);
}

// Builds the kit's entry for the kind, dated 2024-05-06, and then sets the account.
// newRecordStored shows the other fields the kit fills: method, handler, remark, related document
// and paying customer.
OtherMoneyRecord entry(OtherMoneyKind kind, const QString& amount, const QString& account = cash)
{
    OtherMoneyRecord r = otherMoneyEntry(kind, amount, QDate(2024, 5, 6));
    r.account = account;
    return r;
}

// Records saved, and audited where asked, in their order.
struct Saved
{
    // Replaces the entry's date.
    QDate date;
    // Index passed to itemOf for the logic's kind.
    int item;
    // Amount text, read as Latin-1.
    const char* amount;
    // Remark text, read as UTF-8 so Chinese remarks keep their characters.
    const char* remark;
    // When true, the record is audited right after it is saved, so it counts for audited-only
    // filters, details and totals.
    bool audited;
};

// Saves each record in list order through the same OtherMoney. Every record starts from entry()
// for the logic's own kind.
void saveAll(OtherMoney& logic, std::initializer_list<Saved> records)
{
    for (const Saved& r : records) {
        OtherMoneyRecord e = entry(logic.config().kind, QString::fromLatin1(r.amount));
        e.date = r.date;
        e.item = itemOf(logic.config().kind, r.item);
        e.remark = QString::fromUtf8(r.remark);
        // value() throws if the save was refused, so a refused save stops the calling test instead
        // of passing silently.
        const QString code = logic.SaveRecord(e).value();
        // QVERIFY returns from saveAll, not from the caller, so a failed audit leaves the later
        // records unsaved while the test still records the failure.
        if (r.audited)
            QVERIFY(logic.AuditRecord(code));
    }
}

// Number of rows in the named table, used to prove that refused actions wrote nothing.
qint64 countOf(Database& db, const QString& table)
{
    return db.countRows(table);
}

// The log texts, sorted (rows written in one second have no order of their own).
QStringList logTexts(Database& db)
{
    // Reads the 操作内容 column of every row in 日志.
    QStringList texts = db.column(QStringLiteral("select 操作内容 from 日志"));
    texts.sort();
    return texts;
}

// Clears one right of job number 888, the login these sessions use. The right names a column of
// 权限密码, so it goes through quoteIdentifier before it is spliced into the statement.
void revoke(Database& db, const QString& right)
{
    db.exec(QStringLiteral("update 权限密码 set ") + quoteIdentifier(right) +
            QStringLiteral("='0' where 工号='888'"));
}

// A record of 200 saved through a prompter that can act as another workstation while a
// question is open.
struct ActingFixture
{
    // logic is built on the session member, so every question it asks goes through the
    // ActingPrompter and its onAsk hook. Members are declared in the order they depend on each
    // other: the test session, the prompter, the session built from both, then the logic. The
    // constructor body fills the lists and then saves a record of 200 whose code the tests use.
    explicit ActingFixture(OtherMoneyKind kind) : logic(session, kind)
    {
        fillOtherMoneyLists(s.db());
        code = logic.SaveRecord(entry(kind, QStringLiteral("200"))).value();
    }

    TestSession s;
    ActingPrompter prompter;
    // Uses the test session's database, login, settings and folder, but the acting prompter
    // instead of the session's own.
    Session session{s.db(), prompter, s.login(), s.settings(), s.folder()};
    OtherMoney logic;
    QString code;
};

// Data function body for the tests whose only column is the kind.
void addKindRows()
{
    addOtherMoneyKindRows();
}

} // namespace

class TestOtherMoney final : public QObject
{
    Q_OBJECT

private slots:
    void saveChecksInOrder_data()
    {
        QTest::addColumn<OtherMoneyKind>("kind");
        QTest::addColumn<QString>("field"); // the field emptied, or none
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        const QString blank = QStringLiteral("请确保：带红色*号的资料不为空!");
        const QString badAmount = QStringLiteral("请输入金额,且金额不能小于或等于零!");
        // One row set per kind. Each field row empties one required field while the amount would
        // pass, except the item row, whose zero amount would also fail. All the rows below the
        // field rows leave the fields filled and vary only the amount text: whitespace, zero in
        // two spellings, negative, non-numeric, a lone point, values that round to nothing, and a
        // value too large.
        for (OtherMoneyKind k : otherMoneyKinds()) {
            // The fields are checked before the amount.
            newKindRow(k, "no item, zero amount") << "item"
                                                  << "0" << blank;
            newKindRow(k, "blank account") << "account"
                                           << "10" << blank;
            newKindRow(k, "no handler") << "handler"
                                        << "10" << blank;
            newKindRow(k, "no subject") << "method"
                                        << "10" << blank;
            newKindRow(k, "empty amount") << ""
                                          << "  " << badAmount;
            newKindRow(k, "zero") << ""
                                  << "0" << badAmount;
            newKindRow(k, "zero with decimals") << ""
                                                << "0.00" << badAmount;
            newKindRow(k, "negative") << ""
                                      << "-5" << badAmount;
            newKindRow(k, "letters") << ""
                                     << "12a" << badAmount;
            newKindRow(k, "lone point") << ""
                                        << "." << badAmount;
            newKindRow(k, "below the column's decimals") << ""
                                                         << "0.00004" << badAmount;
            newKindRow(k, "below a cent") << ""
                                          << "0.004" << badAmount;
            newKindRow(k, "beyond the range") << ""
                                              << "99999999999999999999" << badAmount;
        }
    }
    // Each row must be refused with exactly one message, and neither the record table nor 日志 may
    // gain a row.
    void saveChecksInOrder()
    {
        QFETCH(OtherMoneyKind, kind);
        QFETCH(QString, field);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        TestSession s;
        fillOtherMoneyLists(s.db());
        OtherMoneyRecord r = entry(kind, amount);
        // The account is set to spaces rather than emptied, so the blank check has to trim before
        // it decides.
        if (field == QStringLiteral("item"))
            r.item.clear();
        else if (field == QStringLiteral("account"))
            r.account = QStringLiteral("   ");
        else if (field == QStringLiteral("handler"))
            r.handler.clear();
        else if (field == QStringLiteral("method"))
            r.method.clear();
        // Built after the record is prepared. The save is the only call, so the prompter shows
        // nothing but the refusal.
        OtherMoney logic(s.session(), kind);
        QVERIFY(!logic.SaveRecord(r));
        QCOMPARE(s.prompter().texts(), QStringList{message});
        // countOf returns qint64, so the zero is compared against that type.
        QCOMPARE(countOf(s.db(), logic.config().table), 0);
        QCOMPARE(countOf(s.db(), QStringLiteral("日志")), 0);
    }

    void newRecordStored_data() { addKindRows(); }
    void newRecordStored()
    {
        QFETCH(OtherMoneyKind, kind);
        TestSession s;
        fillOtherMoneyLists(s.db());
        OtherMoney logic(s.session(), kind);
        const OtherMoneyConfig& c = logic.config();
        // Kept to the cent: 200.5049 is 200.50.
        const std::optional<QString> code = logic.SaveRecord(entry(kind, QStringLiteral(" 200.5049 ")));
        // The padded text " 200.5049 " must be trimmed and then kept to the cent, so 200.5 is
        // stored.
        QVERIFY(code);
        QCOMPARE(s.prompter().texts(), QStringList{"增加成功!"});
        // The code carries the prefix and today's date, not the record's date of 2024-05-06.
        QVERIFY(code->startsWith(c.prefix + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));

        // Several column names come from the kind's config, so the select is assembled from it.
        // The indexes used below follow this column order.
        const Rows rows =
            s.db().query(QStringLiteral("select 编码,") + c.dateColumn + QLatin1Char(',') + c.itemColumn +
                         QStringLiteral(",金额,") + c.methodColumn + QLatin1Char(',') + c.accountColumn +
                         QStringLiteral(",经手人,审核状态,备注,相关单据,操作员,付款客户 from ") + c.table);
        QCOMPARE(rows.size(), 1);
        const Row& r = rows.first();
        QCOMPARE(r.value(0).toString(), *code);
        QCOMPARE(r.value(1).toString(), QStringLiteral("2024-05-06"));
        QCOMPARE(r.value(2).toString(), itemOf(kind));
        // Compared as Decimal, so how the database spells 200.50 does not matter.
        QCOMPARE(Decimal::fromVariant(r.value(3)), Decimal::parse(u"200.5").value());
        QCOMPARE(r.value(4).toString(), QStringLiteral("现金支付"));
        QCOMPARE(r.value(5).toString(), cash);
        QCOMPARE(r.value(6).toString(), QStringLiteral("张三"));
        QCOMPARE(r.value(7).toInt(), 0);
        QCOMPARE(r.value(8).toString(), QStringLiteral("五月"));
        QCOMPARE(r.value(9).toString(), QStringLiteral("XS001"));
        QCOMPARE(r.value(10).toString(), QStringLiteral("系统管理员"));
        QCOMPARE(r.value(11).toString(), QStringLiteral("李四商店"));
        QCOMPARE(logTexts(s.db()), QStringList{c.logAdd + *code});
        // Exactly one log row exists here, so the scalar reads that row's 性质 column.
        QCOMPARE(s.db().scalar(QStringLiteral("select 性质 from 日志"))->toString(), QStringLiteral("重要"));
        // Saving moves no money.
        QCOMPARE(accountBalance(s.db(), cash), Decimal(1000));
        // Checks that the save itself wrote no ledger row.
        QCOMPARE(ledgerRowCount(s.db()), 0);

        // Two records saved in one second get numbers of their own.
        const std::optional<QString> second = logic.SaveRecord(entry(kind, QStringLiteral("3")));
        QVERIFY(second && *second != *code);
    }

    void changeKeepsStateAndOperator_data() { addKindRows(); }
    // The operator name is changed before the change begins. The stored 操作员 must still be the
    // first saver's name, and a changed record must stay unaudited.
    void changeKeepsStateAndOperator()
    {
        QFETCH(OtherMoneyKind, kind);
        TestSession s;
        fillOtherMoneyLists(s.db());
        OtherMoney logic(s.session(), kind);
        const QString code = logic.SaveRecord(entry(kind, QStringLiteral("200"))).value();
        // Assigned on the login the session uses, so a save that copied the current operator would
        // show the new name.
        s.login().OperatorName = QStringLiteral("另一个人");
        std::optional<OtherMoneyRecord> r = logic.BeginChange(code);
        QVERIFY(r);
        QCOMPARE(r->amount, QStringLiteral("200"));
        r->amount = QStringLiteral("350");
        r->item = itemOf(kind, 1);
        r->account = bank;
        r->date = QDate(2024, 6, 1);
        s.prompter().clear();
        // The record from BeginChange carries its code, so SaveRecord updates it in place and
        // returns that same code rather than a new one.
        QCOMPARE(logic.SaveRecord(*r), std::optional<QString>(code));
        QCOMPARE(s.prompter().texts(), QStringList{"修改成功!"});
        const OtherMoneyRecord stored = logic.Load(code).value();
        QCOMPARE(stored.amount, QStringLiteral("350"));
        QCOMPARE(stored.item, itemOf(kind, 1));
        QCOMPARE(stored.account, bank);
        QCOMPARE(stored.date, QDate(2024, 6, 1));
        QCOMPARE(stored.operatorName, QStringLiteral("系统管理员"));
        QVERIFY(!stored.audited);
        QVERIFY(logTexts(s.db()).contains(logic.config().logChange + code));
    }

    // The list showed the record unaudited; another workstation audited it since.
    void auditedMeanwhileNeitherChangesNorDeletes_data() { addKindRows(); }
    // Flow: the record is opened for change, audited through a second OtherMoney, and the save is
    // refused. It is then un-audited, audited again from the hook while the delete question is
    // open, and the delete is refused after the question. Finally, both actions are refused before
    // any question while the record is audited.
    void auditedMeanwhileNeitherChangesNorDeletes()
    {
        QFETCH(OtherMoneyKind, kind);
        ActingFixture f(kind);
        const QString& code = f.code;
        const OtherMoneyRecord opened = f.logic.BeginChange(code).value();

        // A separate OtherMoney on the same session stands for the other workstation. Its result
        // is not checked here; the refusals below show that the audit happened.
        OtherMoney(f.session, kind).AuditRecord(code);
        OtherMoneyRecord changed = opened;
        changed.amount = QStringLiteral("999");
        // ActingPrompter exposes texts as a field, unlike the test session's prompter, which has a
        // texts() method.
        f.prompter.texts.clear();
        QVERIFY(!f.logic.SaveRecord(changed));
        QCOMPARE(f.prompter.texts, QStringList{"审核记录，不能修改!"});
        QCOMPARE(f.logic.Load(code)->amount, QStringLiteral("200"));

        // Unaudited again; audited at the other workstation while the delete question is open.
        QVERIFY(f.logic.UnauditRecord(code));
        // Counted after the un-audit, so the comparison below covers only the refused delete.
        const qint64 logRows = countOf(f.s.db(), QStringLiteral("日志"));
        f.prompter.texts.clear();
        // Runs while the delete question is open, between the check made before asking and the
        // delete itself. It writes 审核状态 straight to the table.
        f.prompter.onAsk = [&] {
            f.s.db().exec(QStringLiteral("update ") + f.logic.config().table +
                              QStringLiteral(" set 审核状态=1 where 编码=?"),
                          {code});
        };
        // The only texts are the question and the refusal, so the state must be read again after
        // the answer, before anything is deleted.
        QVERIFY(!f.logic.DeleteRecord(code));
        QCOMPARE(f.prompter.texts, (QStringList{"确实要删除当前选择的记录吗", "审核单据，不能删除!"}));
        QVERIFY(f.logic.Load(code));
        QCOMPARE(countOf(f.s.db(), QStringLiteral("日志")), logRows);

        // An audited record is refused before anything is asked.
        f.prompter.texts.clear();
        f.prompter.onAsk = nullptr;
        // With the hook cleared, both refusals come without a question, so BeginChange and
        // DeleteRecord check the audited state first.
        QVERIFY(!f.logic.BeginChange(code));
        QVERIFY(!f.logic.DeleteRecord(code));
        QCOMPARE(f.prompter.texts, (QStringList{"审核记录，不能修改!", "审核单据，不能删除!"}));
    }

    // Deleted at another workstation while the delete question is open: said so, nothing logged.
    void deletedWhileDeleteQuestionOpen_data() { addKindRows(); }
    void deletedWhileDeleteQuestionOpen()
    {
        QFETCH(OtherMoneyKind, kind);
        ActingFixture f(kind);
        const QString& code = f.code;
        const qint64 logRows = countOf(f.s.db(), QStringLiteral("日志"));
        f.prompter.texts.clear();
        f.prompter.onAsk = [&] {
            f.s.db().exec(QStringLiteral("delete from ") + f.logic.config().table +
                              QStringLiteral(" where 编码=?"),
                          {code});
        };
        // The record vanishes during the question, so the delete must report it as already deleted
        // rather than as a success, and must write no log row.
        QVERIFY(!f.logic.DeleteRecord(code));
        QCOMPARE(f.prompter.texts,
                 (QStringList{"确实要删除当前选择的记录吗", "该记录已被删除,请刷新后再试!"}));
        QCOMPARE(countOf(f.s.db(), QStringLiteral("日志")), logRows);
    }

    void deleteUnaudited_data() { addKindRows(); }
    void deleteUnaudited()
    {
        QFETCH(OtherMoneyKind, kind);
        TestSession s;
        fillOtherMoneyLists(s.db());
        OtherMoney logic(s.session(), kind);
        const QString code = logic.SaveRecord(entry(kind, QStringLiteral("200"))).value();
        s.prompter().clear();
        // First answer No, then Yes. The first call must leave the record in place; the second
        // deletes it.
        s.prompter().answers = {false, true};
        QVERIFY(!logic.DeleteRecord(code));
        QVERIFY(logic.Load(code));
        QVERIFY(logic.DeleteRecord(code));
        QCOMPARE(s.prompter().texts(),
                 (QStringList{"确实要删除当前选择的记录吗", "确实要删除当前选择的记录吗", "删除成功!"}));
        // The first shown entry is the first delete question, and it carries the 记录删除 title.
        QCOMPARE(s.prompter().shown.first().title, QStringLiteral("记录删除"));
        QVERIFY(!logic.Load(code));
        QVERIFY(logTexts(s.db()).contains(logic.config().logDelete + code));
    }

    // Audit books the kind's column; the un-audit's reversal books the other one, so that the
    // ledger's sums and every 余额 agree with the account's balance.
    void auditAndUnauditPost_data()
    {
        QTest::addColumn<OtherMoneyKind>("kind");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("afterAudit");
        QTest::addColumn<QString>("auditRow");
        QTest::addColumn<QString>("reversalRow");
        // Ledger rows are in the kit's ledgerRows form: summary, account, in/out/running balance,
        // and a last field. For income of 200: 1000 + 200 = 1200 on audit, and the reversal books
        // 200 out, back to 1000. For the expense of 1500.25: 1000 − 1500.25 = −500.25. The audit
        // is expected to go through even though the balance turns negative.
        QTest::newRow("income of 200") << OtherMoneyKind::Income << "200"
                                       << "1200.00"
                                       << "房租收入 现金 200.00/0.00/1200.00 1"
                                       << "房租收入反冲现金流 现金 0.00/200.00/1000.00 1";
        QTest::newRow("expense of 50") << OtherMoneyKind::Expense << "50"
                                       << "950.00"
                                       << "水电费 现金 0.00/50.00/950.00 1"
                                       << "水电费反冲现金流 现金 50.00/0.00/1000.00 1";
        QTest::newRow("expense beyond the balance") << OtherMoneyKind::Expense << "1500.25"
                                                    << "-500.25"
                                                    << "水电费 现金 0.00/1500.25/-500.25 1"
                                                    << "水电费反冲现金流 现金 1500.25/0.00/1000.00 1";
    }
    // The prompter is cleared after the save, so the audit and un-audit must show no message at
    // all when they succeed. Only cash may move; bank stays at 1000.
    void auditAndUnauditPost()
    {
        QFETCH(OtherMoneyKind, kind);
        QFETCH(QString, amount);
        QFETCH(QString, afterAudit);
        QFETCH(QString, auditRow);
        QFETCH(QString, reversalRow);
        TestSession s;
        fillOtherMoneyLists(s.db());
        OtherMoney logic(s.session(), kind);
        const OtherMoneyConfig& c = logic.config();
        const QString code = logic.SaveRecord(entry(kind, amount)).value();
        s.prompter().clear();

        QVERIFY(logic.AuditRecord(code));
        // toFixed(2) matches the two-decimal form of afterAudit.
        QCOMPARE(accountBalance(s.db(), cash).toFixed(2), afterAudit);
        QCOMPARE(ledgerRows(s.db(), code), QStringList{auditRow});
        QVERIFY(logic.Load(code)->audited);
        QCOMPARE(accountBalance(s.db(), bank), Decimal(1000));
        // The ledger row takes the record's own date and its related document, not today's date.
        const Rows row =
            s.db().query(QStringLiteral("select 日期,票据号码 from 现金明细表 where 编码=?"), {code});
        QCOMPARE(row.first().value(0).toString(), QStringLiteral("2024-05-06"));
        QCOMPARE(row.first().value(1).toString(), QStringLiteral("XS001"));

        QVERIFY(logic.UnauditRecord(code));
        // After the un-audit the original row stays and a reversal row is added. The balance
        // returns to 1000.
        QCOMPARE(accountBalance(s.db(), cash), Decimal(1000));
        QCOMPARE(ledgerRows(s.db(), code), (QStringList{auditRow, reversalRow}));
        QVERIFY(!logic.Load(code)->audited);
        verifyRunningBalance(s.db(), cash);
        QVERIFY(s.prompter().shown.isEmpty());
        // Add, audit and un-audit each leave one log row. The list is sorted because logTexts
        // sorts.
        QStringList logged{c.logAdd + code, c.logAudit + code, c.logUnaudit + code};
        logged.sort();
        QCOMPARE(logTexts(s.db()), logged);

        // Audited again after the un-audit, it posts again.
        QVERIFY(logic.AuditRecord(code));
        // A second audit posts again, so the balance comes back to the after-audit figure and the
        // running balance still agrees.
        QCOMPARE(accountBalance(s.db(), cash).toFixed(2), afterAudit);
        verifyRunningBalance(s.db(), cash);
    }

    // A state change that does not change exactly one row moves nothing.
    void staleStateChangeRefused_data()
    {
        // step is a comma-separated list of actions run after the save. The word none matches no
        // branch, so nothing is done, which leaves the record saved and unaudited.
        QTest::addColumn<OtherMoneyKind>("kind");
        QTest::addColumn<QString>("step"); // what happened since the list was read
        QTest::addColumn<bool>("audit");
        QTest::addColumn<QString>("message");
        // The audit refusal covers both an audited record and a deleted one.
        const QString audited = QStringLiteral("该记录已经审核或已被删除,请刷新后再试!");
        const QString unaudited = QStringLiteral("该记录没有审核或已被删除,请刷新后再试!");
        for (OtherMoneyKind k : otherMoneyKinds()) {
            // audit: audit is done once in the steps, and the tested call audits again.
            newKindRow(k, "audited twice") << "audit" << true << audited;
            newKindRow(k, "audit of a deleted record") << "delete" << true << audited;
            // The record was never audited, so the un-audit changes no row.
            newKindRow(k, "un-audit of an unaudited record") << "none" << false << unaudited;
            newKindRow(k, "un-audited twice") << "audit,unaudit" << false << unaudited;
        }
    }
    // Balance, ledger row count and log row count are taken after the steps and must be unchanged
    // by the refused call, which shows exactly one message.
    void staleStateChangeRefused()
    {
        QFETCH(OtherMoneyKind, kind);
        QFETCH(QString, step);
        QFETCH(bool, audit);
        QFETCH(QString, message);
        TestSession s;
        fillOtherMoneyLists(s.db());
        OtherMoney logic(s.session(), kind);
        const QString code = logic.SaveRecord(entry(kind, QStringLiteral("200"))).value();
        // "audit,unaudit" audits and then un-audits, leaving the record unaudited for a second
        // un-audit.
        for (const QString& st : step.split(QLatin1Char(','))) {
            if (st == QStringLiteral("audit"))
                QVERIFY(logic.AuditRecord(code));
            else if (st == QStringLiteral("unaudit"))
                QVERIFY(logic.UnauditRecord(code));
            else if (st == QStringLiteral("delete"))
                s.db().exec(QStringLiteral("delete from ") + logic.config().table +
                                QStringLiteral(" where 编码=?"),
                            {code});
        }
        const Decimal balance = accountBalance(s.db(), cash);
        const qint64 ledger = ledgerRowCount(s.db());
        const qint64 logRows = countOf(s.db(), QStringLiteral("日志"));
        s.prompter().clear();
        // audit picks which state change is attempted. Either one must return false.
        QVERIFY(!(audit ? logic.AuditRecord(code) : logic.UnauditRecord(code)));
        QCOMPARE(s.prompter().texts(), QStringList{message});
        QCOMPARE(accountBalance(s.db(), cash), balance);
        QCOMPARE(ledgerRowCount(s.db()), ledger);
        QCOMPARE(countOf(s.db(), QStringLiteral("日志")), logRows);
    }

    void refusedPostingRollsBack_data()
    {
        QTest::addColumn<OtherMoneyKind>("kind");
        QTest::addColumn<QString>("refusal"); // "right" or "account"
        QTest::addColumn<bool>("audit");
        for (OtherMoneyKind k : otherMoneyKinds()) {
            // The refusal is the name of the right's column in 权限密码, handed to revoke. The only
            // other value is account.
            newKindRow(k, "no audit right") << "审核单据" << true;
            newKindRow(k, "no un-audit right") << "反审单据" << false;
            // The account rows delete the record's account from 银行帐户表 before the attempt.
            newKindRow(k, "account gone before the audit") << "account" << true;
            newKindRow(k, "account gone before the un-audit") << "account" << false;
        }
    }
    // The record is saved on its own account 旧账户 with a balance of 0, so deleting that account
    // leaves cash untouched. For the un-audit rows the record is audited first, while every right
    // is still held.
    void refusedPostingRollsBack()
    {
        QFETCH(OtherMoneyKind, kind);
        QFETCH(QString, refusal);
        QFETCH(bool, audit);
        TestSession s;
        fillOtherMoneyLists(s.db());
        addAccount(s.db(), QStringLiteral("旧账户"), QStringLiteral("0"));
        OtherMoney logic(s.session(), kind);
        const QString code =
            logic.SaveRecord(entry(kind, QStringLiteral("200"), QStringLiteral("旧账户"))).value();
        if (!audit)
            QVERIFY(logic.AuditRecord(code));
        QString expected = noRightText();
        // Each refusal has its own expected text: the account text names the missing account, and
        // the right text comes from noRightText().
        if (refusal == QStringLiteral("account")) {
            s.db().exec(QStringLiteral("delete from 银行帐户表 where 账户名称='旧账户'"));
            expected = QStringLiteral("账户\"旧账户\"不存在,请先在基础资料中设置!");
        } else {
            revoke(s.db(), refusal);
        }
        const qint64 ledger = ledgerRowCount(s.db());
        const qint64 logRows = countOf(s.db(), QStringLiteral("日志"));
        s.prompter().clear();
        QVERIFY(!(audit ? logic.AuditRecord(code) : logic.UnauditRecord(code)));
        QCOMPARE(s.prompter().texts(), QStringList{expected});
        // The audit state must be as before the attempt: still unaudited after a refused audit,
        // still audited after a refused un-audit. The ledger and the log must not grow either, so
        // any posting done before the refusal is undone.
        QCOMPARE(logic.Load(code)->audited, !audit);
        QCOMPARE(ledgerRowCount(s.db()), ledger);
        QCOMPARE(countOf(s.db(), QStringLiteral("日志")), logRows);
    }

    void listFilters_data()
    {
        QTest::addColumn<OtherMoneyKind>("kind");
        QTest::addColumn<QString>("item");
        QTest::addColumn<AuditFilter>("status");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("amounts"); // the rows listed, by amount
        const QDate may1(2024, 5, 1);
        const QDate may31(2024, 5, 31);
        for (OtherMoneyKind k : otherMoneyKinds()) {
            // Records: 1 on May 1 with remark 房租, 2 on May 6 audited, 3 on May 6 with remark
            // 租金50%, 4 on May 31 under the second item and audited, 5 on June 1. May 1 to 31
            // therefore gives 1 to 4, and 5 falls outside.
            newKindRow(k, "all of May")
                << "全部" << AuditFilter::All << "" << may1 << may31 << QStringList{"1", "2", "3", "4"};
            // An empty item lists every item, just as 全部 does. May 6 alone gives 2 and 3.
            newKindRow(k, "one day") << "" << AuditFilter::All << "" << QDate(2024, 5, 6) << QDate(2024, 5, 6)
                                     << QStringList{"2", "3"};
            newKindRow(k, "second item")
                << itemOf(k, 1) << AuditFilter::All << "" << may1 << may31 << QStringList{"4"};
            newKindRow(k, "audited") << "全部" << AuditFilter::Audited << "" << may1 << may31
                                     << QStringList{"2", "4"};
            newKindRow(k, "unaudited")
                << "全部" << AuditFilter::Unaudited << "" << may1 << may31 << QStringList{"1", "3"};
            newKindRow(k, "remark part")
                << "全部" << AuditFilter::All << "租" << may1 << may31 << QStringList{"1", "3"};
            // A wildcard typed in the remark box is matched as itself.
            newKindRow(k, "percent sign literal")
                << "全部" << AuditFilter::All << "50%" << may1 << may31 << QStringList{"3"};
            // Every remark but an empty one would match _ as a wildcard. Taken literally, no
            // remark holds an underscore, so nothing is listed.
            newKindRow(k, "underscore literal")
                << "全部" << AuditFilter::All << "_" << may1 << may31 << QStringList{};
            // The June range picks only record 5, which shows the May ranges stop at the end date.
            newKindRow(k, "June") << "全部" << AuditFilter::All << "" << QDate(2024, 6, 1)
                                  << QDate(2024, 6, 30) << QStringList{"5"};
        }
    }
    // Rows come back in no order the test relies on, so the amounts are sorted before comparing.
    // The listing must show no message. When there are rows, the columns must follow a fixed
    // order, with the kind's own names in the date, item, account and method places.
    void listFilters()
    {
        QFETCH(OtherMoneyKind, kind);
        QFETCH(QString, item);
        QFETCH(AuditFilter, status);
        QFETCH(QString, remark);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, amounts);
        TestSession s;
        fillOtherMoneyLists(s.db());
        OtherMoney logic(s.session(), kind);
        // Five records saved in the order the data rows describe.
        saveAll(logic, {{QDate(2024, 5, 1), 0, "1", "房租", false},
                        {QDate(2024, 5, 6), 0, "2", "", true},
                        {QDate(2024, 5, 6), 0, "3", "租金50%", false},
                        {QDate(2024, 5, 31), 1, "4", "5-0", true},
                        {QDate(2024, 6, 1), 0, "5", "", false}});
        s.prompter().clear();
        // The filter is given in the order item, audit state, remark, from, to.
        const Rows rows = logic.ListRecords({item, status, remark, from, to});
        QStringList got;
        for (const Row& r : rows)
            got << Decimal::fromVariant(r.value(QStringLiteral("金额"))).toString();
        got.sort();
        QCOMPARE(got, amounts);
        QVERIFY(s.prompter().shown.isEmpty());
        if (!rows.isEmpty()) {
            const OtherMoneyConfig& c = logic.config();
            QCOMPARE(rows.first().fieldNames(),
                     (QStringList{"编码", "金额", c.dateColumn, "相关单据", c.itemColumn, c.accountColumn,
                                  c.methodColumn, "审核状态", "经手人", "付款客户", "操作员", "备注"}));
        }
    }

    // The detail follows the dates and the item; the totals take every audited record.
    void queries_data() { addKindRows(); }
    // Saves 100 on April 30, 20.5 on May 6 and 7 on May 7 under the second item, all audited, and
    // 1000 on May 8, unaudited.
    void queries()
    {
        QFETCH(OtherMoneyKind, kind);
        TestSession s;
        fillOtherMoneyLists(s.db());
        OtherMoney logic(s.session(), kind);
        saveAll(logic, {{QDate(2024, 4, 30), 0, "100", "", true},
                        {QDate(2024, 5, 6), 0, "20.5", "", true},
                        {QDate(2024, 5, 7), 1, "7", "", true},
                        {QDate(2024, 5, 8), 0, "1000", "", false}});
        // Turns each row into "column 0 = amount of the given column".
        const auto amounts = [](const Rows& rows, int column) {
            QStringList out;
            for (const Row& r : rows)
                out << r.value(0).toString() + QLatin1Char('=') +
                           Decimal::fromVariant(r.value(column)).toString();
            return out;
        };
        // May with every item gives 20.5 and 7. The unaudited 1000 is left out, as is April's 100.
        // The two rows come back in date order.
        const Rows all = logic.QueryDetail(QDate(2024, 5, 1), QDate(2024, 5, 31), allItemsText());
        QCOMPARE(all.size(), 2);
        QCOMPARE(Decimal::fromVariant(all.at(0).value(QStringLiteral("金额"))).toString(),
                 QStringLiteral("20.5"));
        QCOMPARE(Decimal::fromVariant(all.at(1).value(QStringLiteral("金额"))).toString(),
                 QStringLiteral("7"));
        // Only the 7 on May 7 is under the second item.
        QCOMPARE(logic.QueryDetail(QDate(2024, 5, 1), QDate(2024, 5, 31), itemOf(kind, 1)).size(), 1);
        // April 1 to May 6 under the first item gives 100 and 20.5, so the end date is included.
        QCOMPARE(logic.QueryDetail(QDate(2024, 4, 1), QDate(2024, 5, 6), itemOf(kind)).size(), 2);

        // The totals ignore dates but not the audit state: 100 + 20.5 = 120.5 under the first item
        // and 7 under the second. The unaudited 1000 is left out.
        const Rows totals = logic.QuerySummary();
        QStringList got = amounts(totals, 1);
        got.sort();
        QStringList expected{itemOf(kind) + QStringLiteral("=120.5"), itemOf(kind, 1) + QStringLiteral("=7")};
        expected.sort();
        QCOMPARE(got, expected);
    }
};

MZT_TEST_MAIN(TestOtherMoney)
#include "tst_othermoney.moc"
