/*
 * Tests SalespersonList and MemberList against a TestSession database whose login writes 888 as
 * the last part of each log row. Helpers build FieldValues the way the form fills them: person and
 * member first put an empty entry for every field of the list config, then set the boxes a test
 * needs. personRow and bare maps stand for the current grid row. Results are read back with plain
 * SQL through persons, members, logRows and discounts, flattened to strings so a whole table
 * compares in one QCOMPARE. The prompter records each message and can be given answers, so tests
 * check both the dialogue and the stored rows.
 */
#include "testdb.h"

#include "decimal.h"
#include "members.h"
#include "salespersons.h"

using namespace mzt;

namespace {

// Starts from an empty value for every field in salespersonListConfig, so the save sees a complete
// form; the phone defaults to empty.
FieldValues person(const QString& code, const QString& name, const QString& phone = {})
{
    FieldValues v;
    for (const QString& f : salespersonListConfig().fields())
        v.insert(f, QString());
    v.insert(QStringLiteral("客服代号"), code);
    v.insert(QStringLiteral("业务员姓名"), name);
    v.insert(QStringLiteral("电话"), phone);
    return v;
}

// Only code and name, the two columns that stand for the grid row passed as the current or deleted
// row.
FieldValues personRow(const QString& code, const QString& name)
{
    return {{QStringLiteral("客服代号"), code}, {QStringLiteral("业务员姓名"), name}};
}

QStringList persons(Database& db)
{
    QStringList out;
    // Ordered by ID, that is in insertion order, and joined as code|name|phone; a NULL phone
    // becomes an empty string.
    for (const Row& r : db.query(QStringLiteral("select 客服代号,业务员姓名,电话 from 业务员 order by ID")))
        out << r.value(0).toString() + QLatin1Char('|') + r.value(1).toString() + QLatin1Char('|') +
                   r.value(2).toString();
    return out;
}

// Fills all six boxes that memberRequiredFields blanks one at a time, with card C1 and type 普通会员折扣
// unless given, so a plain member(key, name) always passes the required check.
FieldValues member(const QString& key, const QString& name, const QString& card = QStringLiteral("C1"),
                   const QString& type = QStringLiteral("普通会员折扣"))
{
    FieldValues v;
    for (const QString& f : memberListConfig().fields())
        v.insert(f, QString());
    v.insert(QStringLiteral("快捷码"), key);
    v.insert(QStringLiteral("持卡人姓名"), name);
    v.insert(QStringLiteral("身份证号"), QStringLiteral("110101199001011234"));
    v.insert(QStringLiteral("卡号"), card);
    v.insert(QStringLiteral("会员售价"), type);
    v.insert(QStringLiteral("性别"), QStringLiteral("女"));
    return v;
}

QStringList members(Database& db)
{
    QStringList out;
    // Ordered by 快捷码 so that the list does not depend on insertion order.
    for (const Row& r :
         db.query(QStringLiteral("select 快捷码,持卡人姓名,卡号,会员售价,性别 from 会员 order by 快捷码")))
        out << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                           r.value(3).toString(), r.value(4).toString()}
                   .join(QLatin1Char('|'));
    return out;
}

QStringList logRows(Database& db)
{
    QStringList out;
    // Each row as 性质:操作内容:工号, so a test checks the kind, the text and the login of a log entry in
    // one string.
    for (const Row& r : db.query(QStringLiteral("select 性质,操作内容,工号 from 日志")))
        out << r.value(0).toString() + QLatin1Char(':') + r.value(1).toString() + QLatin1Char(':') +
                   r.value(2).toString();
    return out;
}

QStringList column(const Rows& rows, const QString& field)
{
    QStringList out;
    for (const Row& r : rows)
        out << r.value(field).toString();
    return out;
}

QString discounts(Database& db)
{
    QStringList out;
    for (const Row& r : db.query(QStringLiteral("select 会员类型,折扣 from 会员活动 order by 会员类型")))
        out << r.value(0).toString() + QLatin1Char('=') + Decimal::fromVariant(r.value(1)).toString();
    return out.join(QLatin1Char(';'));
}

} // namespace

class TestStaff final : public QObject
{
    Q_OBJECT

private slots:
    // Code and name come padded and the name holds a quote. The stored row and the log show them
    // trimmed with the quote kept, and an insert asks 是否保存此业务员？ under the title 系统提示 before
    // confirming 保存成功！.
    void salespersonInsertAskedAndLogged()
    {
        test::TestSession s;
        SalespersonList list(s.session());

        QCOMPARE(
            list.SaveSalesperson(
                person(QStringLiteral(" 001 "), QStringLiteral(" 王'五 "), QStringLiteral("5551234")), {}),
            SaveResult::Inserted);

        QCOMPARE(s.prompter().texts(),
                 (QStringList{QStringLiteral("是否保存此业务员？"), QStringLiteral("保存成功！")}));
        QCOMPARE(s.prompter().shown.first().title, QStringLiteral("系统提示"));
        QCOMPARE(persons(s.db()), QStringList{QStringLiteral("001|王'五|5551234")});
        QCOMPARE(logRows(s.db()), QStringList{QStringLiteral("重要:新增加业务员资料,业务员名为:王'五:888")});
    }

    void salespersonSaveMatchesCodeAndEditedRow_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("currentName");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("log");
        // The row of 001 张三 is current: a changed name renames it.
        QTest::newRow("rename current row")
            << QStringLiteral("001") << QStringLiteral("张三丰") << QStringLiteral("张三")
            << int(SaveResult::Updated) << QStringList{"001|张三丰|new", "002|李四|"}
            << QStringLiteral("重要:修改业务员资料,修改后的业务员名为:张三丰:888");
        // The current row belongs to another code: a further salesperson with that code.
        QTest::newRow("code of another row")
            << QStringLiteral("001") << QStringLiteral("张三") << QStringLiteral("李四")
            << int(SaveResult::Inserted) << QStringList{"001|张三|", "002|李四|", "001|张三|new"}
            << QStringLiteral("重要:新增加业务员资料,业务员名为:张三:888");
        // No row being edited (after "新增"): the typed code and name are looked up, so an
        // existing salesperson is changed, never doubled.
        QTest::newRow("no current row, typed one exists")
            << QStringLiteral("002") << QStringLiteral("李四") << QString() << int(SaveResult::Updated)
            << QStringList{"001|张三|", "002|李四|new"}
            << QStringLiteral("重要:修改业务员资料,修改后的业务员名为:李四:888");
        // Code 002 belongs to 李四, but with no current row the typed code and name together find no
        // stored row, so 王五 is added under the same code.
        QTest::newRow("no current row, new name for a used code")
            << QStringLiteral("002") << QStringLiteral("王五") << QString() << int(SaveResult::Inserted)
            << QStringList{"001|张三|", "002|李四|", "002|王五|new"}
            << QStringLiteral("重要:新增加业务员资料,业务员名为:王五:888");
    }
    void salespersonSaveMatchesCodeAndEditedRow()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, currentName);
        QFETCH(int, result);
        QFETCH(QStringList, expected);
        QFETCH(QString, log);
        test::TestSession s;
        s.db().exec(QStringLiteral(
            "insert into 业务员(客服代号,业务员姓名,电话) values('001','张三',''),('002','李四','')"));
        SalespersonList list(s.session());
        // The grid row is given by name only, with its code left empty.
        const FieldValues current = currentName.isEmpty() ? FieldValues{} : personRow(QString(), currentName);

        // Each save stores the phone new, which marks in expected the row that was written.
        QCOMPARE(int(list.SaveSalesperson(person(code, name, QStringLiteral("new")), current)), result);

        QCOMPARE(persons(s.db()), expected);
        QCOMPARE(logRows(s.db()), QStringList{log});
        // An update asks nothing.
        QCOMPARE(s.prompter().shown.first().question, result == int(SaveResult::Inserted));
    }

    // A code of one space counts as empty, so the check trims before it decides. The message names
    // the box that is missing.
    void salespersonRequiredBoxes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("named"); // the box the message names
        QTest::newRow("no code") << QStringLiteral(" ") << QStringLiteral("张三") << QStringLiteral("客服代号");
        QTest::newRow("no name") << QStringLiteral("001") << QString() << QStringLiteral("业务员姓名");
    }
    void salespersonRequiredBoxes()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, named);
        test::TestSession s;
        SalespersonList list(s.session());
        QCOMPARE(list.SaveSalesperson(person(code, name), {}), SaveResult::Refused);
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("请你确保:带[*]的资料不为空!\n未填写: ") + named});
        QVERIFY(persons(s.db()).isEmpty());
        QVERIFY(logRows(s.db()).isEmpty());
    }

    void salespersonDelete_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void salespersonDelete()
    {
        QFETCH(bool, answer);
        test::TestSession s;
        // Two rows share code 001. Only the one named 张三 may go, so deletion does not match by
        // code alone.
        s.db().exec(
            QStringLiteral("insert into 业务员(客服代号,业务员姓名) values('001','张三'),('001','张三2')"));
        // The one answer is the reply to the confirmation question.
        s.prompter().answers = {answer};
        SalespersonList list(s.session());

        const DeleteResult r = list.DeleteSalesperson(
            personRow(QStringLiteral("001 "), QStringLiteral("张三")), person({}, QStringLiteral(" 张三 ")));

        QCOMPARE(s.prompter().shown.first().text, QStringLiteral("是否删除当前业务员？"));
        QCOMPARE(s.prompter().shown.first().title, QStringLiteral("删除提示"));
        if (answer) {
            QCOMPARE(r, DeleteResult::Deleted);
            QCOMPARE(s.prompter().last(), QStringLiteral("删除成功！"));
            QCOMPARE(persons(s.db()), QStringList{QStringLiteral("001|张三2|")});
            QCOMPARE(logRows(s.db()),
                     QStringList{QStringLiteral("重要:删除业务员资料,删除的业务员名为:张三:888")});
        } else {
            // A no returns Cancelled, leaves both rows and writes no log.
            QCOMPARE(r, DeleteResult::Cancelled);
            QCOMPARE(persons(s.db()).size(), 2);
            QVERIFY(logRows(s.db()).isEmpty());
        }
    }

    // Typed text is matched anywhere in the field and whatever the case, with ', % and _ taken
    // literally. So 0% finds only 100% and not 1000, a_ finds a_b and not AXB, and empty text adds
    // no condition, giving all rows in ID order.
    void salespersonFilterIsLiteral_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all") << QStringLiteral("业务员姓名") << QString()
                             << QStringList{"O'Brien", "100%", "1000", "a_b", "AXB"};
        QTest::newRow("quote") << QStringLiteral("业务员姓名") << QStringLiteral("o'")
                               << QStringList{"O'Brien"};
        QTest::newRow("percent") << QStringLiteral("业务员姓名") << QStringLiteral("0%")
                                 << QStringList{"100%"};
        QTest::newRow("underscore") << QStringLiteral("业务员姓名") << QStringLiteral("a_")
                                    << QStringList{"a_b"};
        QTest::newRow("any case") << QStringLiteral("业务员姓名") << QStringLiteral("xb")
                                  << QStringList{"AXB"};
        QTest::newRow("phone") << QStringLiteral("电话") << QStringLiteral("88") << QStringList{"1000"};
        QTest::newRow("no match") << QStringLiteral("所属片区") << QStringLiteral("东") << QStringList{};
    }
    void salespersonFilterIsLiteral()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        test::TestSession s;
        const QStringList names = {"O'Brien", "100%", "1000", "a_b", "AXB"};
        // Codes 00 to 04 come from arg(i); only the third row, named 1000, gets the phone 88.
        for (int i = 0; i < names.size(); ++i)
            s.db().exec(
                QStringLiteral("insert into 业务员(客服代号,业务员姓名,电话) values(?,?,?)"),
                {QStringLiteral("0%1").arg(i), names.at(i), i == 2 ? QStringLiteral("88") : QString()});
        SalespersonList list(s.session());
        // A form with every box empty except the one under test, so only that box adds a
        // condition.
        FieldValues b = person({}, {});
        b.insert(field, typed);
        QCOMPARE(column(list.FilterSalespersons(b), QStringLiteral("业务员姓名")), expected);
        // The condition is kept for printing, with the text as a bound value.
        QVERIFY(!list.lastCondition().sql.contains(typed) || typed.isEmpty());
    }

    void memberSaveByQuickCode()
    {
        test::TestSession s;
        MemberList list(s.session());
        // An insert asks 是否保存此会员？ and then confirms, like the salesperson save.
        QCOMPARE(list.SaveMember(member(QStringLiteral("zs"), QStringLiteral("张三"))), SaveResult::Inserted);
        QCOMPARE(s.prompter().texts(),
                 (QStringList{QStringLiteral("是否保存此会员？"), QStringLiteral("保存成功！")}));
        s.prompter().clear();

        // The same 快捷码 changes that member, whatever the other fields hold.
        QCOMPARE(list.SaveMember(member(QStringLiteral("zs"), QStringLiteral("李四"), QStringLiteral("C9"),
                                        QStringLiteral("黄金会员折扣"))),
                 SaveResult::Updated);

        // The update asks no question and shows only 修改成功！, while the log keeps both the insert
        // and the update.
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("修改成功！")});
        QCOMPARE(members(s.db()), QStringList{QStringLiteral("zs|李四|C9|黄金会员折扣|女")});
        QCOMPARE(logRows(s.db()),
                 (QStringList{QStringLiteral("重要:新增加会员信息资料,新增加的会员名是:张三:888"),
                              QStringLiteral("重要:修改会员信息资料,修改后的会员名是:李四:888")}));
        // Looking up the new name finds zs, so the existing member was changed in place and not
        // doubled.
        QCOMPARE(column(list.loadWhereEquals(QStringLiteral("持卡人姓名"), QStringLiteral("李四")),
                        QStringLiteral("快捷码")),
                 QStringList{QStringLiteral("zs")});
    }

    void memberRequiredFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("named"); // the box the message names
        // The field key and the caption in the message differ for 卡号 and 会员售价, whose boxes are
        // labelled 会员卡号 and 会员打折类型.
        const QList<std::pair<QString, QString>> required = {
            {"快捷码", "快捷码"},     {"持卡人姓名", "持卡人姓名"}, {"身份证号", "身份证号"},
            {"卡号", "会员卡号"}, {"会员售价", "会员打折类型"}, {"性别", "性别"}};
        for (const auto& [f, caption] : required)
            QTest::newRow(qPrintable(f)) << f << caption;
    }
    void memberRequiredFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, named);
        test::TestSession s;
        MemberList list(s.session());
        FieldValues m = member(QStringLiteral("zs"), QStringLiteral("张三"));
        // Two spaces, so the required check must trim; the other five fields stay valid.
        m.insert(field, QStringLiteral("  "));
        QCOMPARE(list.SaveMember(m), SaveResult::Refused);
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("请你确保带 [*] 的资料不为空!\n未填写: ") + named});
        QVERIFY(members(s.db()).isEmpty());
    }

    void memberDelete()
    {
        test::TestSession s;
        s.db().exec(QStringLiteral("insert into 会员(快捷码,持卡人姓名) values('zs','张三'),('ls','李四')"));
        MemberList list(s.session());

        // The member delete shows no question here, only 删除成功！, and the list reopened by open()
        // holds just ls.
        QCOMPARE(list.DeleteMember({{QStringLiteral("快捷码"), QStringLiteral("zs")},
                                    {QStringLiteral("持卡人姓名"), QStringLiteral("张三")}}),
                 DeleteResult::Deleted);
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("删除成功！")});
        QCOMPARE(column(list.open(), QStringLiteral("快捷码")), QStringList{QStringLiteral("ls")});
        s.prompter().clear();

        // An empty list, or a row gone meanwhile.
        QCOMPARE(list.DeleteMember({}), DeleteResult::NoRow);
        QCOMPARE(list.DeleteMember({{QStringLiteral("快捷码"), QStringLiteral("zs")},
                                    {QStringLiteral("持卡人姓名"), QStringLiteral("张三")}}),
                 DeleteResult::NoRow);
        QCOMPARE(s.prompter().texts(),
                 (QStringList{QStringLiteral("当前无资料可删除！"), QStringLiteral("当前无资料可删除！")}));
        // Neither NoRow call removed anything: ls is still there.
        QCOMPARE(s.db().countRows(QStringLiteral("会员")), 1);
    }

    void memberFindAndSort()
    {
        test::TestSession s;
        MemberList list(s.session());
        // The cards reuse the literal-text cases: 100% and 1000 tell a literal % from a wildcard,
        // and C'3 holds a quote.
        list.SaveMember(member(QStringLiteral("a1"), QStringLiteral("Ann"), QStringLiteral("100%")));
        list.SaveMember(member(QStringLiteral("b2"), QStringLiteral("Bob"), QStringLiteral("1000")));
        list.SaveMember(member(QStringLiteral("c3"), QStringLiteral("Cid"), QStringLiteral("C'3"),
                               QStringLiteral("黄金会员折扣")));

        FieldValues find;
        find.insert(QStringLiteral("卡号"), QStringLiteral("0%"));
        // 0% matches only the card 100%, so % is literal here as in the salesperson filter.
        QCOMPARE(column(list.FindMembers(find), QStringLiteral("快捷码")), QStringList{QStringLiteral("a1")});
        find.insert(QStringLiteral("卡号"), QString());
        // Emptying 卡号 drops that condition, and 黄金 matches 黄金会员折扣 as part of the text.
        find.insert(QStringLiteral("会员售价"), QStringLiteral("黄金"));
        // 性别 takes no part in the search.
        find.insert(QStringLiteral("性别"), QStringLiteral("男"));
        QCOMPARE(column(list.FindMembers(find), QStringLiteral("快捷码")), QStringList{QStringLiteral("c3")});

        // Descending by name gives Cid, Bob, Ann, and so c3, b2, a1.
        QCOMPARE(column(list.SortMembers(QStringLiteral("持卡人姓名"), false), QStringLiteral("快捷码")),
                 (QStringList{QStringLiteral("c3"), QStringLiteral("b2"), QStringLiteral("a1")}));
        QCOMPARE(column(list.SortMembers(QStringLiteral("快捷码"), true), QStringLiteral("快捷码")),
                 (QStringList{QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("c3")}));
        // A sort field outside sortFields throws InvalidNameError, so the text never reaches the
        // SQL.
        QVERIFY_THROWS_EXCEPTION(InvalidNameError,
                                 list.SortMembers(QStringLiteral("1; drop table 会员"), true));
        // Eleven fields may be sorted on, and 性别 is not one of them.
        QCOMPARE(MemberList::sortFields().size(), 11);
        QVERIFY(!MemberList::sortFields().contains(QStringLiteral("性别")));
    }

    void memberDiscounts()
    {
        test::TestSession s;
        MemberList list(s.session());
        MemberDiscountTexts t = list.loadDiscounts();
        // With no 会员活动 rows yet, both boxes show 0.0.
        QCOMPARE(t.gold, QStringLiteral("0.0"));
        QCOMPARE(t.normal, QStringLiteral("0.0"));

        QVERIFY(list.mayEditDiscounts());
        // Both inputs are trimmed. The first argument is the gold discount and the second the
        // normal one, as the stored rows show, and factors up to 1 are stored unchanged.
        QVERIFY(list.SetMemberDiscounts(QStringLiteral(" 0.85"), QStringLiteral("0.95 ")));
        QCOMPARE(s.prompter().last(), QStringLiteral("设置成功!"));
        QCOMPARE(discounts(s.db()), QStringLiteral("普通会员折扣=0.95;黄金会员折扣=0.85"));
        // The boxes are labelled 折: they show the factors in 折.
        t = list.loadDiscounts();
        QCOMPARE(t.gold, QStringLiteral("8.5"));
        QCOMPARE(t.normal, QStringLiteral("9.5"));

        // Setting again keeps exactly the two rows.
        QVERIFY(list.SetMemberDiscounts(QStringLiteral("1"), QStringLiteral("0.9")));
        // 1 for gold stays 1, the full price.
        QCOMPARE(discounts(s.db()), QStringLiteral("普通会员折扣=0.9;黄金会员折扣=1"));

        // Typed in 折, as the labels ask: 9.5 is 0.95, never 9.5 times the price.
        QVERIFY(list.SetMemberDiscounts(QStringLiteral("8"), QStringLiteral("9.5")));
        // 8 is taken as 折 as well and stored as 0.8.
        QCOMPARE(discounts(s.db()), QStringLiteral("普通会员折扣=0.95;黄金会员折扣=0.8"));
        t = list.loadDiscounts();
        // A factor of 0.8 shows 8, not 8.0, although the empty table showed 0.0.
        QCOMPARE(t.gold, QStringLiteral("8"));
        QCOMPARE(t.normal, QStringLiteral("9.5"));
        // What the panel shows is saved back unchanged.
        QVERIFY(list.SetMemberDiscounts(t.gold, t.normal));
        QCOMPARE(discounts(s.db()), QStringLiteral("普通会员折扣=0.95;黄金会员折扣=0.8"));
    }

    // In each row only one value is bad and the other is valid, so both boxes are checked: empty
    // or blank, two points, negative, and above ten on either side.
    void memberDiscountsRefused_data()
    {
        QTest::addColumn<QString>("gold");
        QTest::addColumn<QString>("normal");
        QTest::newRow("gold empty") << QString() << QStringLiteral("0.9");
        QTest::newRow("normal empty") << QStringLiteral("0.9") << QStringLiteral(" ");
        QTest::newRow("two points") << QStringLiteral("0.8.5") << QStringLiteral("0.9");
        QTest::newRow("negative") << QStringLiteral("-1") << QStringLiteral("0.9");
        QTest::newRow("gold above ten") << QStringLiteral("12") << QStringLiteral("0.9");
        QTest::newRow("normal above ten") << QStringLiteral("9") << QStringLiteral("95");
    }
    void memberDiscountsRefused()
    {
        QFETCH(QString, gold);
        QFETCH(QString, normal);
        test::TestSession s;
        // The rows 0.8 and 0.9 already exist and must stay, so nothing is written when either
        // value is bad, and exactly one message is shown.
        s.db().exec(QStringLiteral(
            "insert into 会员活动(会员类型,折扣) values('黄金会员折扣',0.8),('普通会员折扣',0.9)"));
        MemberList list(s.session());
        QVERIFY(!list.SetMemberDiscounts(gold, normal));
        QCOMPARE(s.prompter().shown.size(), 1);
        QVERIFY(s.prompter().last() != QStringLiteral("设置成功!"));
        QCOMPARE(discounts(s.db()), QStringLiteral("普通会员折扣=0.9;黄金会员折扣=0.8"));
    }

    void memberDiscountsNeedTheRight()
    {
        test::TestSession s;
        // With the 会员折扣设置 right of login 888 cleared, mayEditDiscounts returns false and itself
        // shows the no-right text once.
        s.db().exec(QStringLiteral("update 权限密码 set 会员折扣设置=0 where 工号='888'"));
        MemberList list(s.session());
        QVERIFY(!list.mayEditDiscounts());
        QCOMPARE(s.prompter().texts(), QStringList{noRightText()});
    }
};

MZT_TEST_MAIN(TestStaff)
#include "tst_staff.moc"
