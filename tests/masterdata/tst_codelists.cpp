/*
 * Runs CodeList against each list kind, such as units, handlers, income and expense items, bank
 * accounts and payment methods. A CodeListDefinition per kind names the table, code field, name
 * field and optional amount field. The helpers build SQL from that definition, so one test body
 * runs against every table, and addKindRows gives one data row per kind. The tests cover code
 * proposals from NextListCode, saving in Add and Change modes, and delete confirmation. They also
 * cover the bank-account side effects on the ledger and balance. Every test opens its own
 * TestSession, so the database and the prompter start empty.
 */
#include "codelists.h"
#include "decimal.h"
#include "testdb.h"

using namespace mzt;

// Without these declarations, QTest::addColumn and QFETCH could not carry the two enums in data
// tables.
Q_DECLARE_METATYPE(mzt::CodeListKind)
Q_DECLARE_METATYPE(mzt::CodeListMode)

namespace {

// Writes a row straight into the kind's table, bypassing CodeList's checks. Fixtures therefore can
// hold codes or names the class itself would refuse. The values are bound; the table and field
// names are joined in from the definition.
void insertCode(Database& db, CodeListKind kind, const QString& code, const QString& name)
{
    const CodeListDefinition& d = codeListDefinition(kind);
    db.exec(QStringLiteral("insert into ") + d.table + QLatin1Char('(') + d.codeField + QLatin1Char(',') +
                d.nameField + QStringLiteral(") values (?,?)"),
            {code, name});
}

// Dereferences the scalar's optional directly, relying on count(*) always returning a row.
int rowsWithCode(Database& db, CodeListKind kind, const QString& code)
{
    const CodeListDefinition& d = codeListDefinition(kind);
    return db
        .scalar(QStringLiteral("select count(*) from ") + d.table + QStringLiteral(" where ") + d.codeField +
                    QStringLiteral("=?"),
                {code})
        ->toInt();
}

// value_or turns a missing row into an empty string instead of dereferencing an empty optional.
QString nameOf(Database& db, CodeListKind kind, const QString& code)
{
    const CodeListDefinition& d = codeListDefinition(kind);
    return db
        .scalar(QStringLiteral("select ") + d.nameField + QStringLiteral(" from ") + d.table +
                    QStringLiteral(" where ") + d.codeField + QStringLiteral("=?"),
                {code})
        .value_or(QVariant())
        .toString();
}

// This is the shared _data body for the per-kind tests; each row is tagged with its table name.
// The qPrintable buffer lives until the end of the full expression, which includes the newRow
// call.
void addKindRows()
{
    QTest::addColumn<CodeListKind>("kind");
    for (CodeListKind k : allCodeListKinds())
        QTest::newRow(qPrintable(codeListDefinition(k).table)) << k;
}

} // namespace

class TestCodeLists final : public QObject
{
    Q_OBJECT

private slots:
    // The expectations show the rule: codes that still hold a non-digit after trimming are
    // ignored, and blanks are ignored too. The largest value among the rest gets one added and a
    // leading "0". Examples: max 5 gives "06", max 9 gives "010", and 099 with 0100 gives max 100
    // and "0101". No numeric code at all, or only zeros, gives "01". Twenty nines give "0"
    // followed by 1 and twenty zeros, so the arithmetic is not bound to 64 bits.
    void nextListCode_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("next");
        QTest::newRow("empty table") << QStringList{} << "01";
        QTest::newRow("after 05") << QStringList{"01", "05", "03"} << "06";
        QTest::newRow("after 09") << QStringList{"01", "09"} << "010";
        // Sorted as text "09" > "010": the proposal must still move past 010.
        QTest::newRow("after 010") << QStringList{"09", "010", "01"} << "011";
        QTest::newRow("after 099") << QStringList{"099", "0100"} << "0101";
        QTest::newRow("only letters") << QStringList{"A1", "X"} << "01";
        QTest::newRow("letters beside digits") << QStringList{"Z9", "03", "B12"} << "04";
        QTest::newRow("zero codes") << QStringList{"0", "00"} << "01";
        QTest::newRow("blanks around") << QStringList{" 07 ", ""} << "08";
        QTest::newRow("carry") << QStringList{"99"} << "0100";
        QTest::newRow("beyond 64 bits") << QStringList{"99999999999999999999"} << "0100000000000000000000";
    }
    // This also checks that the proposal never repeats an existing code.
    void nextListCode()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, next);
        QCOMPARE(NextListCode(codes), next);
        QVERIFY(!codes.contains(next));
    }

    // These are the core proposal cases crossed with each kind, so every table's code field is
    // exercised. Each tag joins the table name and the case.
    void proposeOnEveryPage_data()
    {
        QTest::addColumn<CodeListKind>("kind");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("next");
        for (CodeListKind k : allCodeListKinds()) {
            const QByteArray t = codeListDefinition(k).table.toUtf8();
            QTest::newRow(QByteArray(t + " empty").constData()) << k << QStringList{} << "01";
            QTest::newRow(QByteArray(t + " after 09").constData()) << k << QStringList{"08", "09"} << "010";
            QTest::newRow(QByteArray(t + " after 010").constData()) << k << QStringList{"09", "010"} << "011";
            QTest::newRow(QByteArray(t + " letters").constData()) << k << QStringList{"现金", "A"} << "01";
        }
    }
    // Fixture names are numbered 名称1, 名称2 and so on, so no two rows share a name. Saving the
    // proposal must succeed silently. The next proposal must then differ, which shows that
    // ProposeListCode reads the table again instead of reusing its earlier answer.
    void proposeOnEveryPage()
    {
        QFETCH(CodeListKind, kind);
        QFETCH(QStringList, codes);
        QFETCH(QString, next);
        test::TestSession s;
        int n = 0;
        for (const QString& c : codes)
            insertCode(s.db(), kind, c, QStringLiteral("名称%1").arg(++n));
        CodeList list(s.session(), kind);
        QCOMPARE(list.ProposeListCode(), next);
        // The proposal saves, and the next one moves on.
        QCOMPARE(list.SaveListEntry({next, QStringLiteral("新名称"), {}}, CodeListMode::Add),
                 ListSaveResult::Saved);
        QVERIFY(list.ProposeListCode() != next);
        QVERIFY(s.prompter().shown.isEmpty());
    }

    void addThenChange_data() { addKindRows(); }
    // The padded Add stores the trimmed "01" and "件". The Change on the same code replaces the
    // name without adding a row. The flags in the definition decide which extra checks apply:
    // fixedBase kinds store 1 in 进制, and amount kinds are checked according to
    // amountOnlyWhenAdding.
    void addThenChange()
    {
        QFETCH(CodeListKind, kind);
        test::TestSession s;
        CodeList list(s.session(), kind);
        const CodeListDefinition& d = list.definition();
        QCOMPARE(
            list.SaveListEntry({QStringLiteral(" 01 "), QStringLiteral("  件  "), QStringLiteral("100.5")},
                               CodeListMode::Add),
            ListSaveResult::Saved);
        QCOMPARE(nameOf(s.db(), kind, QStringLiteral("01")), QStringLiteral("件"));
        QCOMPARE(list.SaveListEntry({QStringLiteral("01"), QStringLiteral("箱"), QStringLiteral("7")},
                                    CodeListMode::Change),
                 ListSaveResult::Saved);
        QCOMPARE(nameOf(s.db(), kind, QStringLiteral("01")), QStringLiteral("箱"));
        QCOMPARE(rowsWithCode(s.db(), kind, QStringLiteral("01")), 1);

        const Rows rows = list.list();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().value(d.codeField).toString(), QStringLiteral("01"));
        if (d.fixedBase)
            QCOMPARE(rows.first().value(QStringLiteral("进制")).toInt(), 1);
        if (!d.amountField.isEmpty()) {
            // An account keeps its opening amount; a payment subject takes the new one.
            const Decimal opening = Decimal::fromVariant(rows.first().value(d.amountField));
            QCOMPARE(opening.toString(),
                     d.amountOnlyWhenAdding ? QStringLiteral("100.5") : QStringLiteral("7"));
        }
        // The balance in 期未额 is seeded from the opening 100.5 at Add, and the later Change with 7
        // leaves it there.
        if (d.balanceFromOpening) {
            const QVariant balance =
                s.db()
                    .scalar(QStringLiteral("select 期未额 from 银行帐户表 where 编号='01'"))
                    .value_or(QVariant());
            QCOMPARE(Decimal::fromVariant(balance).toString(), QStringLiteral("100.5"));
        }
        QVERIFY(s.prompter().shown.isEmpty());
    }

    // list() orders by numeric value, so 010 comes after 09 although it sorts before 02 as text.
    // For handlers the code field is 编号.
    void listOrderFollowsValue()
    {
        test::TestSession s;
        for (const char* c : {"010", "02", "09", "01"})
            insertCode(s.db(), CodeListKind::Handlers, QString::fromLatin1(c), QStringLiteral("张"));
        QStringList order;
        for (const Row& r : CodeList(s.session(), CodeListKind::Handlers).list())
            order.append(r.value(QStringLiteral("编号")).toString());
        QCOMPARE(order, (QStringList{"01", "02", "09", "010"}));
    }

    void duplicateCodeRefused_data() { addKindRows(); }
    // A clashing code in Add mode is refused. The existing row keeps its old name, and no second
    // row appears.
    void duplicateCodeRefused()
    {
        QFETCH(CodeListKind, kind);
        test::TestSession s;
        insertCode(s.db(), kind, QStringLiteral("03"), QStringLiteral("原名"));
        CodeList list(s.session(), kind);
        QCOMPARE(list.SaveListEntry({QStringLiteral("03"), QStringLiteral("新名"), {}}, CodeListMode::Add),
                 ListSaveResult::Refused);
        QCOMPARE(s.prompter().last(), QStringLiteral("已经有此编码,请重新获取编码!"));
        QCOMPARE(rowsWithCode(s.db(), kind, QStringLiteral("03")), 1);
        QCOMPARE(nameOf(s.db(), kind, QStringLiteral("03")), QStringLiteral("原名"));
    }

    void emptyNameIsNamed_data() { addKindRows(); }
    // A name of only spaces gives Ignored, not Refused, and nothing is written. The one message is
    // built from the kind's nameLabel.
    void emptyNameIsNamed()
    {
        QFETCH(CodeListKind, kind);
        test::TestSession s;
        CodeList list(s.session(), kind);
        QCOMPARE(list.SaveListEntry({QStringLiteral("01"), QStringLiteral("   "), {}}, CodeListMode::Add),
                 ListSaveResult::Ignored);
        QCOMPARE(rowsWithCode(s.db(), kind, QStringLiteral("01")), 0);
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("请输入") +
                                                   codeListDefinition(kind).nameLabel + QStringLiteral("!")});
    }

    // The name " 件 " is trimmed before it is compared, so it clashes with the stored 件.
    void takenNameRefused_data()
    {
        QTest::addColumn<CodeListKind>("kind");
        QTest::addColumn<CodeListMode>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("unit added twice")
            << CodeListKind::Units << CodeListMode::Add << "已经有此单位名称,请用其它的名称!";
        QTest::newRow("unit renamed to another")
            << CodeListKind::Units << CodeListMode::Change << "已经有此单位名称,请用其它的名称!";
        QTest::newRow("bank account added twice")
            << CodeListKind::BankAccounts << CodeListMode::Add << "已经有此账户名称,请用其它的名称!";
    }
    // In Change mode, 02 is renamed to 01's name, and the refusal leaves 02 as 箱. In Add mode, the
    // refused code 03 is never created.
    void takenNameRefused()
    {
        QFETCH(CodeListKind, kind);
        QFETCH(CodeListMode, mode);
        QFETCH(QString, message);
        test::TestSession s;
        insertCode(s.db(), kind, QStringLiteral("01"), QStringLiteral("件"));
        insertCode(s.db(), kind, QStringLiteral("02"), QStringLiteral("箱"));
        CodeList list(s.session(), kind);
        const QString code = mode == CodeListMode::Add ? QStringLiteral("03") : QStringLiteral("02");
        QCOMPARE(list.SaveListEntry({code, QStringLiteral(" 件 "), {}}, mode), ListSaveResult::Refused);
        QCOMPARE(s.prompter().last(), message);
        QCOMPARE(rowsWithCode(s.db(), kind, QStringLiteral("03")), 0);
        QCOMPARE(nameOf(s.db(), kind, QStringLiteral("02")), QStringLiteral("箱"));
    }

    void deleteAsksThePagesQuestion_data()
    {
        QTest::addColumn<CodeListKind>("kind");
        QTest::addColumn<QString>("question");
        QTest::newRow("units") << CodeListKind::Units << "是否删除此单位？";
        QTest::newRow("handlers") << CodeListKind::Handlers << "是否删除此经手人？";
        QTest::newRow("other expense") << CodeListKind::OtherExpense << "是否删除此项目名称？";
        QTest::newRow("other income") << CodeListKind::OtherIncome << "是否删除此项目名称？";
        QTest::newRow("bank accounts") << CodeListKind::BankAccounts << "是否删除此账户？";
        QTest::newRow("payment methods") << CodeListKind::PaymentMethods << "是否删除此账户编码？";
    }
    // The single queued answer of false turns down the first confirmation. That delete returns
    // Cancelled and keeps the row. The record holds the page's own question, the title 删除提示 and
    // the question flag. The later deletes are expected to return Deleted once that answer has
    // been used.
    void deleteAsksThePagesQuestion()
    {
        QFETCH(CodeListKind, kind);
        QFETCH(QString, question);
        test::TestSession s;
        insertCode(s.db(), kind, QStringLiteral("01"), QStringLiteral("甲"));
        insertCode(s.db(), kind, QStringLiteral("02"), QStringLiteral("乙"));
        CodeList list(s.session(), kind);

        s.prompter().answers = {false};
        QCOMPARE(list.DeleteListEntry(CodeListEntry{QStringLiteral("01"), QStringLiteral("甲"), {}}),
                 ListDeleteResult::Cancelled);
        QCOMPARE(rowsWithCode(s.db(), kind, QStringLiteral("01")), 1);
        QCOMPARE(s.prompter().shown.size(), 1);
        QCOMPARE(s.prompter().shown.first().text, question);
        QCOMPARE(s.prompter().shown.first().title, QStringLiteral("删除提示"));
        QVERIFY(s.prompter().shown.first().question);

        // Code and name must both match the row.
        QCOMPARE(list.DeleteListEntry(CodeListEntry{QStringLiteral("01"), QStringLiteral("乙"), {}}),
                 ListDeleteResult::Deleted);
        QCOMPARE(rowsWithCode(s.db(), kind, QStringLiteral("01")), 1);
        QCOMPARE(list.DeleteListEntry(CodeListEntry{QStringLiteral(" 01 "), QStringLiteral(" 甲 "), {}}),
                 ListDeleteResult::Deleted);
        QCOMPARE(rowsWithCode(s.db(), kind, QStringLiteral("01")), 0);
        QCOMPARE(rowsWithCode(s.db(), kind, QStringLiteral("02")), 1);
    }

    // With no row, both actions are refused with their own message. Exactly two prompts appear, so
    // no confirmation is asked.
    void withoutRowNothingToChangeOrDelete()
    {
        test::TestSession s;
        CodeList list(s.session(), CodeListKind::Handlers);
        QVERIFY(!list.BeginChange(std::nullopt));
        QCOMPARE(s.prompter().last(), QStringLiteral("当前没有记录可修改!"));
        QCOMPARE(list.DeleteListEntry(std::nullopt), ListDeleteResult::NoRow);
        QCOMPARE(s.prompter().last(), QStringLiteral("当前没有记录可删除!"));
        QCOMPARE(s.prompter().shown.size(), 2);
    }

    // Deleting an account also removes the 现金明细表 rows whose 备注 equals the account's name. A code
    // and name pair that matches no account removes nothing from either table. ZDBM2 survives
    // because its 备注 names another account.
    void accountDeleteTakesItsLedgerRows()
    {
        test::TestSession s;
        Database& db = s.db();
        CodeList list(s.session(), CodeListKind::BankAccounts);
        QCOMPARE(list.SaveListEntry({QStringLiteral("01"), QStringLiteral("现金"), QStringLiteral("50")},
                                    CodeListMode::Add),
                 ListSaveResult::Saved);
        const QString ledger = QStringLiteral("insert into 现金明细表(自动编码,备注) values (?,?)");
        db.exec(ledger, {QStringLiteral("ZDBM1"), QStringLiteral("现金")});
        db.exec(ledger, {QStringLiteral("ZDBM2"), QStringLiteral("工商银行")});

        // A row that does not match leaves the ledger alone.
        QCOMPARE(list.DeleteListEntry(CodeListEntry{QStringLiteral("01"), QStringLiteral("工商银行"), {}}),
                 ListDeleteResult::Deleted);
        QCOMPARE(db.countRows(QStringLiteral("现金明细表")), 2);

        QCOMPARE(list.DeleteListEntry(CodeListEntry{QStringLiteral("01"), QStringLiteral("现金"), {}}),
                 ListDeleteResult::Deleted);
        QCOMPARE(db.countRows(QStringLiteral("银行帐户表")), 0);
        QCOMPARE(db.column(QStringLiteral("select 自动编码 from 现金明细表")), QStringList{"ZDBM2"});
    }

    // Dropping the ledger table makes the second delete fail. The result is Failed with an error
    // prompt, and the account row is still there. The account delete and the ledger delete
    // therefore commit or roll back together.
    void accountDeleteIsAllOrNothing()
    {
        test::TestSession s;
        Database& db = s.db();
        CodeList list(s.session(), CodeListKind::BankAccounts);
        QCOMPARE(list.SaveListEntry({QStringLiteral("01"), QStringLiteral("现金"), {}}, CodeListMode::Add),
                 ListSaveResult::Saved);
        db.exec(QStringLiteral("drop table 现金明细表"));
        QCOMPARE(list.DeleteListEntry(CodeListEntry{QStringLiteral("01"), QStringLiteral("现金"), {}}),
                 ListDeleteResult::Failed);
        QCOMPARE(s.prompter().shown.last().kind, MessageKind::Error);
        QCOMPARE(db.countRows(QStringLiteral("银行帐户表")), 1);
    }

    // Account names are unique in both modes. Change compares against the other rows only, so
    // saving 02 under its own name 银行 succeeds.
    void accountNamesStayUnique()
    {
        test::TestSession s;
        CodeList list(s.session(), CodeListKind::BankAccounts);
        QCOMPARE(list.SaveListEntry({QStringLiteral("01"), QStringLiteral("现金"), {}}, CodeListMode::Add),
                 ListSaveResult::Saved);
        QCOMPARE(list.SaveListEntry({QStringLiteral("02"), QStringLiteral("银行"), {}}, CodeListMode::Add),
                 ListSaveResult::Saved);
        QCOMPARE(list.SaveListEntry({QStringLiteral("03"), QStringLiteral("现金"), {}}, CodeListMode::Add),
                 ListSaveResult::Refused);
        QCOMPARE(s.prompter().last(), QStringLiteral("已经有此账户名称,请用其它的名称!"));
        QCOMPARE(list.SaveListEntry({QStringLiteral("02"), QStringLiteral("现金"), {}}, CodeListMode::Change),
                 ListSaveResult::Refused);
        QCOMPARE(nameOf(s.db(), CodeListKind::BankAccounts, QStringLiteral("02")), QStringLiteral("银行"));
        // Keeping its own name is no clash.
        QCOMPARE(list.SaveListEntry({QStringLiteral("02"), QStringLiteral("银行"), {}}, CodeListMode::Change),
                 ListSaveResult::Saved);
    }

    // An empty string and a lone "." are both stored as 0. "1234.5" is kept as written, and "12a"
    // is refused; an empty stored value marks the refusal cases.
    void openingAmount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::newRow("empty") << ""
                               << "0";
        QTest::newRow("dot") << "."
                             << "0";
        QTest::newRow("decimal") << "1234.5"
                                 << "1234.5";
        QTest::newRow("not a number") << "12a"
                                      << "";
    }
    // A refused amount writes no row to 银行账户. An accepted one is read back through Decimal, so "0"
    // and "1234.5" compare as text.
    void openingAmount()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        test::TestSession s;
        CodeList list(s.session(), CodeListKind::PaymentMethods);
        const ListSaveResult r =
            list.SaveListEntry({QStringLiteral("01"), QStringLiteral("现金"), typed}, CodeListMode::Add);
        if (stored.isEmpty()) {
            QCOMPARE(r, ListSaveResult::Refused);
            QCOMPARE(s.prompter().last(), QStringLiteral("请输入正确的期初金额!"));
            QCOMPARE(s.db().countRows(QStringLiteral("银行账户")), 0);
            return;
        }
        QCOMPARE(r, ListSaveResult::Saved);
        const QVariant v = s.db().scalar(QStringLiteral("select 期初额 from 银行账户")).value_or(QVariant());
        QCOMPARE(Decimal::fromVariant(v).toString(), stored);
    }

    // The name holds a quote and SQL text, and it is read back unchanged. That only holds if the
    // name reaches the database as a value, not as part of the statement text.
    void textsAreValuesNotSql()
    {
        test::TestSession s;
        CodeList list(s.session(), CodeListKind::OtherIncome);
        const QString name = QStringLiteral("房租'); delete from 其它收入; --");
        QCOMPARE(list.SaveListEntry({QStringLiteral("01"), name, {}}, CodeListMode::Add),
                 ListSaveResult::Saved);
        QCOMPARE(nameOf(s.db(), CodeListKind::OtherIncome, QStringLiteral("01")), name);
    }
};

MZT_TEST_MAIN(TestCodeLists)
#include "tst_codelists.moc"
