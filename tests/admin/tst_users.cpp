/*
 * Exercises user administration, right storage and password changes against a test database.
 * Helpers write users straight into 权限密码 with chosen rights. Each test then drives a
 * UserAdministration or PasswordChange built on the TestSession and checks the prompter's last
 * message, the rows of 权限密码 (read whole through usersTable or storedRights) and the lines written
 * to 日志. AddUser or EditUser starts editing, and SaveUser or AbandonNewUser ends it for a new
 * user. select picks the listed row that EditUser and DeleteUser act on, with row 0 selected at
 * the start. Where concurrent changes matter, a second Session or direct SQL on the same database
 * plays another workstation.
 */
#include "passwords.h"
#include "rights.h"
#include "testdb.h"
#include "users.h"

#include <QSet>
#include <QTest>

using namespace mzt;
using namespace mzt::test;

namespace {

// A user row written directly, holding only the given rights.
void addUser(Database& db, const QString& job, const QString& name, const QStringList& rights = {},
             const QString& password = QString(), const QString& level = QStringLiteral("销售员"))
{
    // A null password is turned into an empty string, so seeded users hold an empty password
    // rather than NULL; changePassword sets NULL itself where that case is wanted.
    db.exec(QStringLiteral("insert into 权限密码(工号,姓名,密码,级别,登陆站点) values(?,?,?,?,'未设站点')"),
            {job, name, password.isNull() ? QStringLiteral("") : password, level});
    // Each right is its own column, named into the SQL text rather than bound, hence
    // quoteIdentifier; listed columns are set to 1 and the others keep the table's default.
    for (const QString& r : rights)
        db.exec(QStringLiteral("update 权限密码 set ") + quoteIdentifier(r) + QStringLiteral("=1 where 工号=?"),
                {job});
}

void loginAs(TestSession& s, const QString& job, const QString& name)
{
    // Changes only the session's login without checking that the user exists, so a job number with
    // blanks can be tried.
    s.login().JobNo = job;
    s.login().OperatorName = name;
}

QStringList listedJobs(const UserAdministration& admin)
{
    QStringList jobs;
    // Keeps the order of list(), which the listing tests compare as is.
    for (const Row& r : admin.list())
        jobs << r.value(QStringLiteral("工号")).toString();
    return jobs;
}

int rowOf(const UserAdministration& admin, const QString& job)
{
    // indexOf gives -1 when the job is not listed; the cast narrows the index to int.
    return int(listedJobs(admin).indexOf(job));
}

// The rights stored for a user, read column by column.
QSet<QString> storedRights(Database& db, const QString& job)
{
    QSet<QString> rights;
    const Rows rows = db.query(QStringLiteral("select * from 权限密码 where 工号=?"), {job});
    // A missing user gives an empty set, so comparisons with expected rights fail instead of
    // calling first() on no rows.
    if (rows.isEmpty())
        return rights;
    // Only columns named by allRightColumns are considered, and only the value 1 counts as held.
    for (const QString& r : allRightColumns())
        if (rows.first().value(r).toInt() == 1)
            rights.insert(r);
    return rights;
}

qint64 count(Database& db, const QString& sql, const QVariantList& values = {})
{
    // Uses scalar's result directly; the tests pass only count(*) queries, which always return one
    // row.
    return db.scalar(sql, values)->toLongLong();
}

QStringList logContents(Database& db)
{
    // Ordered by date and time; the tests that compare a whole list expect at most one entry.
    return db.column(QStringLiteral("select 操作内容 from 日志 order by 日期,时间"));
}

// A stable picture of 权限密码 (every column of every row), to see that a refusal wrote nothing.
QString usersTable(Database& db)
{
    QStringList out;
    // Rows are sorted by job number and each row's values joined by |, so two snapshots are equal
    // only when no column of any row changed.
    for (const Row& r : db.query(QStringLiteral("select * from 权限密码 order by 工号"))) {
        QStringList values;
        for (int i = 0; i < r.count(); ++i)
            values << r.value(i).toString();
        out << values.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char('\n'));
}

QSet<QString> rightsOf(const QStringList& list)
{
    // Drops order and duplicates, so lists of right names compare as sets.
    return QSet<QString>(list.cbegin(), list.cend());
}

} // namespace

class TestUsers final : public QObject
{
    Q_OBJECT

private slots:
    void rightGroupsHoldEveryRightOnce();
    void listLeavesOutAdministratorAndSelf_data();
    void listLeavesOutAdministratorAndSelf();
    void newUserFromPlaceholder();
    void secondPlaceholderFails();
    void abandonRemovesPlaceholder();
    void saveRefused_data();
    void saveRefused();
    void saveMovesWholeRow();
    void saveOfUserGoneMeanwhile();
    void someoneKeepsUserAdministration_data();
    void someoneKeepsUserAdministration();
    void deleteUser();
    void editingGuards();
    void rightTakenAwayRefusedAtNextCheck();
    void changePassword_data();
    void changePassword();
    void cancelPasswordChangeLogs();
};

void TestUsers::rightGroupsHoldEveryRightOnce()
{
    QStringList grouped;
    QSet<QString> titles;
    // Each group must be non-empty, and titles go into a set, so a repeated title makes the set
    // smaller than the group count.
    for (const RightGroup& g : rightGroups()) {
        QVERIFY2(!g.rights.isEmpty(), qPrintable(g.title));
        titles.insert(g.title);
        grouped += g.rights;
    }
    QCOMPARE(titles.size(), rightGroups().size());
    // 72 entries in total, and as a set they equal allRightColumns, so no group names an unknown
    // column and no right is left ungrouped.
    QCOMPARE(grouped.size(), 72);
    QCOMPARE(rightsOf(grouped), rightsOf(allRightColumns()));
    // rightHint maps a right's column name to its description text.
    QCOMPARE(rightHint(QStringLiteral("采购报表汇总")), QStringLiteral("采购订单/进货/退货权限"));
    QCOMPARE(rightHint(QStringLiteral("销售报表汇总")), QStringLiteral("客户销售报表汇总权限"));
}

void TestUsers::listLeavesOutAdministratorAndSelf_data()
{
    QTest::addColumn<QString>("loggedIn");
    QTest::addColumn<QStringList>("listed");
    // 888 and the logged-in job number never appear; with 888 logged in only that one exclusion
    // touches the three seeded users.
    QTest::newRow("888 logged in") << "888" << QStringList{"101", "102", "103"};
    QTest::newRow("another user logged in") << "102" << QStringList{"101", "103"};
    // The logged-in job number is trimmed before it is compared, so 103 is still left out.
    QTest::newRow("job number typed with blanks") << " 103 " << QStringList{"101", "102"};
}

void TestUsers::listLeavesOutAdministratorAndSelf()
{
    QFETCH(QString, loggedIn);
    QFETCH(QStringList, listed);
    TestSession s;
    for (const QString& job : {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103")})
        addUser(s.db(), job, QStringLiteral("员工") + job, {QStringLiteral("增加操作员")});
    loginAs(s, loggedIn, QStringLiteral("某人"));
    UserAdministration admin(s.session());
    QCOMPARE(listedJobs(admin), listed);
    // The first listed row is selected as soon as the administration opens.
    QCOMPARE(admin.selectedRow(), 0);
    QVERIFY(admin.isProtected(QStringLiteral("888")));
    // isProtected accepts the login's job number as typed, blanks included.
    QVERIFY(admin.isProtected(loggedIn));
    // The password is never read into the editor.
    QVERIFY(!admin.list().first().contains(QStringLiteral("密码")));
}

void TestUsers::newUserFromPlaceholder()
{
    TestSession s;
    addUser(s.db(), QStringLiteral("101"), QStringLiteral("张三"));
    UserAdministration admin(s.session());
    // AddUser writes a placeholder row with job number 0000 and switches to editing it.
    QVERIFY(admin.AddUser());
    QCOMPARE(s.prompter().last(), QStringLiteral("新的工号已经生成了,请及时更改密码和工号!"));
    QVERIFY(admin.isEditing());
    // While a new user is edited the listing holds only the placeholder; 101 comes back after the
    // save.
    QCOMPARE(listedJobs(admin), QStringList{QStringLiteral("0000")});
    // The placeholder holds every right a new row lists; editing starts without two of them.
    QCOMPARE(storedRights(s.db(), QStringLiteral("0000")), rightsOf(rightColumns()));
    std::optional<UserRecord> u = admin.editedUser();
    QVERIFY(u);
    // The defaults are values the save checks against: both the job number 0000 and the level 级别
    // must be changed.
    QCOMPARE(u->name, QStringLiteral("操作员"));
    QCOMPARE(u->level, QStringLiteral("级别"));
    QCOMPARE(u->site, QStringLiteral("未设站点"));
    QSet<QString> expected = rightsOf(rightColumns());
    expected.remove(QStringLiteral("POS前台销售"));
    expected.remove(QStringLiteral("可查看商品进价"));
    QCOMPARE(u->rights, expected);

    // Unchanged, then with only the job number changed, the save is refused.
    QVERIFY(!admin.SaveUser(*u));
    QCOMPARE(s.prompter().last(), QStringLiteral("如果是新增加的操作员请你先把工号修改后再保存!"));
    u->jobNo = QStringLiteral("105");
    QVERIFY(!admin.SaveUser(*u));
    QCOMPARE(s.prompter().last(), QStringLiteral("请先修改级别后再保存!"));
    // Refusals while adding carry the 增加操作员 title.
    QCOMPARE(s.prompter().shown.last().title, QStringLiteral("增加操作员"));

    // Blanks around the name are trimmed on save, so 李四 is stored.
    u->name = QStringLiteral(" 李四 ");
    u->level = QStringLiteral("POS前台销售员");
    // A right outside the new-row list can still be granted, and the stored set ends up exactly
    // the edited set.
    u->rights.insert(QStringLiteral("连锁站点增设"));
    expected.insert(QStringLiteral("连锁站点增设"));
    QVERIFY(admin.SaveUser(*u));
    QCOMPARE(s.prompter().last(), QStringLiteral("修改成功！"));
    QVERIFY(!admin.isEditing());
    // Saving renames the placeholder row, so 0000 disappears and the new user is listed and
    // selected.
    QCOMPARE(listedJobs(admin), (QStringList{QStringLiteral("101"), QStringLiteral("105")}));
    QCOMPARE(admin.selectedUser()->jobNo, QStringLiteral("105"));
    QCOMPARE(count(s.db(), QStringLiteral("select count(*) from 权限密码 where 工号='0000'")), 0);
    const Row row = s.db().query(QStringLiteral("select * from 权限密码 where 工号='105'")).first();
    QCOMPARE(row.value(QStringLiteral("姓名")).toString(), QStringLiteral("李四"));
    QCOMPARE(row.value(QStringLiteral("级别")).toString(), QStringLiteral("POS前台销售员"));
    QCOMPARE(storedRights(s.db(), QStringLiteral("105")), expected);
    // A new user logs in with an empty password box.
    QVERIFY(Passwords::checkUser(s.db(), QStringLiteral("105"), QString()));
    // The log line names both the old number 0000 and the new one.
    QCOMPARE(logContents(s.db()),
             QStringList{QStringLiteral("成功增加/修改一条操作员记录,将工号：0000 修改为：105")});
}

void TestUsers::secondPlaceholderFails()
{
    TestSession s;
    // Both administrations share one session and database, so the second finds 0000 already taken.
    UserAdministration first(s.session());
    QVERIFY(first.AddUser());
    UserAdministration second(s.session());
    s.prompter().clear();
    QVERIFY(!second.AddUser());
    QVERIFY(!second.isEditing());
    QCOMPARE(s.prompter().shown.size(), 1);
    // One error message and no editing, and the first placeholder stays the only 0000 row.
    QCOMPARE(s.prompter().shown.first().kind, MessageKind::Error);
    QCOMPARE(count(s.db(), QStringLiteral("select count(*) from 权限密码 where 工号='0000'")), 1);
}

void TestUsers::abandonRemovesPlaceholder()
{
    TestSession s;
    addUser(s.db(), QStringLiteral("101"), QStringLiteral("张三"));
    UserAdministration admin(s.session());
    QVERIFY(admin.AddUser());
    // Abandoning a new user deletes the placeholder row and writes one log line naming it.
    QVERIFY(admin.AbandonNewUser());
    QVERIFY(!admin.isEditing());
    QCOMPARE(listedJobs(admin), QStringList{QStringLiteral("101")});
    QCOMPARE(count(s.db(), QStringLiteral("select count(*) from 权限密码 where 工号='0000'")), 0);
    QCOMPARE(logContents(s.db()), QStringList{QStringLiteral("放弃新增的工号,放弃的工号为:0000")});

    // Giving up the change of an existing user removes nothing and logs nothing.
    QVERIFY(admin.EditUser());
    QVERIFY(admin.AbandonNewUser());
    QCOMPARE(count(s.db(), QStringLiteral("select count(*) from 权限密码 where 工号='101'")), 1);
    QCOMPARE(logContents(s.db()).size(), 1);
}

void TestUsers::saveRefused_data()
{
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("message");
    // Each row changes one thing on an otherwise valid edit of user 101 by 777, who holds 增加操作员.
    const QString exists = QStringLiteral("已经有相同的工号了，请你输入其它的工号!");
    const QString protectedText = UserAdministration::protectedText();
    // The placeholder job number is refused even when an existing user is edited.
    QTest::newRow("placeholder job number") << "0000" << "张三" << "销售员" << true
                                            << "如果是新增加的操作员请你先把工号修改后再保存!";
    QTest::newRow("placeholder level") << "101" << "张三" << "级别" << true << "请先修改级别后再保存!";
    // Blanks only: the job number is trimmed before the empty check.
    QTest::newRow("empty job number") << "  " << "张三" << "销售员" << true << UserAdministration::emptyJobNoText();
    QTest::newRow("job number of another user") << "102" << "张三" << "销售员" << true << exists;
    // 888 and the logged-in job number 777 are protected, so neither may be taken by another user.
    QTest::newRow("888 typed as the new job number") << "888" << "张三" << "销售员" << true << protectedText;
    QTest::newRow("own job number typed") << "777" << "张三" << "销售员" << true << protectedText;
    // A blank name gets the same text as having no user selected.
    QTest::newRow("empty name") << "101" << " " << "销售员" << true << "请选择一个用户！";
    // Here every check passes and the refusal comes from the final confirmation, so the last
    // message is that question.
    QTest::newRow("question answered No") << "109" << "张三" << "经理" << false << "确定修改资料吗？";
}

void TestUsers::saveRefused()
{
    QFETCH(QString, job);
    QFETCH(QString, name);
    QFETCH(QString, level);
    QFETCH(bool, answer);
    QFETCH(QString, message);
    TestSession s;
    addUser(s.db(), QStringLiteral("101"), QStringLiteral("张三"), {QStringLiteral("库存查询")});
    addUser(s.db(), QStringLiteral("102"), QStringLiteral("王五"));
    addUser(s.db(), QStringLiteral("777"), QStringLiteral("管理员"), {QStringLiteral("增加操作员")});
    loginAs(s, QStringLiteral("777"), QStringLiteral("管理员"));
    const QString before = usersTable(s.db());
    UserAdministration admin(s.session());
    admin.select(rowOf(admin, QStringLiteral("101")));
    QVERIFY(admin.EditUser());
    UserRecord u = *admin.editedUser();
    u.jobNo = job;
    u.name = name;
    u.level = level;
    // All rights, 增加操作员 included, so the last-administrator rule cannot be what refuses these
    // saves.
    u.rights = rightsOf(allRightColumns());
    s.prompter().answers = {answer};
    QVERIFY(!admin.SaveUser(u));
    QCOMPARE(s.prompter().last(), message);
    // A refused save keeps the editor open so the field can be corrected.
    QVERIFY(admin.isEditing());
    // Nothing is written: every column of every row matches the snapshot, and there is no log
    // line.
    QCOMPARE(usersTable(s.db()), before);
    QVERIFY(logContents(s.db()).isEmpty());
}

void TestUsers::saveMovesWholeRow()
{
    TestSession s;
    addUser(s.db(), QStringLiteral("101"), QStringLiteral("张三"), {QStringLiteral("库存查询")});
    // Stores a hashed password, which the save must carry over unchanged.
    Passwords::setPassword(s.db(), QStringLiteral("101"), QStringLiteral("abc"));
    s.db().exec(QStringLiteral("insert into 站点(站点名称) values('东店')"));
    UserAdministration admin(s.session());
    // Sites come from the 站点 table plus the 未设站点 entry, in this order.
    QCOMPARE(admin.sites(), (QStringList{QStringLiteral("东店"), QStringLiteral("未设站点")}));
    // No select call, so row 0, the only listed user 101, is edited.
    QVERIFY(admin.EditUser());
    UserRecord u = *admin.editedUser();
    u.jobNo = QStringLiteral("201");
    u.name = QStringLiteral("张三丰");
    u.level = QStringLiteral("经理");
    u.site = QStringLiteral("东店");
    // Every right of the editor is written, the four the new rows leave out too.
    u.rights = {QStringLiteral("经营统计"), QStringLiteral("允许跨站点登陆"), QStringLiteral("会员折扣设置")};
    QVERIFY(admin.SaveUser(u));
    // The old row is gone rather than copied, and job 201 now holds every field.
    QCOMPARE(count(s.db(), QStringLiteral("select count(*) from 权限密码 where 工号='101'")), 0);
    const Row row = s.db().query(QStringLiteral("select * from 权限密码 where 工号='201'")).first();
    QCOMPARE(row.value(QStringLiteral("姓名")).toString(), QStringLiteral("张三丰"));
    QCOMPARE(row.value(QStringLiteral("级别")).toString(), QStringLiteral("经理"));
    QCOMPARE(row.value(QStringLiteral("登陆站点")).toString(), QStringLiteral("东店"));
    // 库存查询, held before, is cleared: the stored set equals the three edited rights exactly.
    QCOMPARE(storedRights(s.db(), QStringLiteral("201")), u.rights);
    // The password moves with the row, untouched.
    QVERIFY(Passwords::checkUser(s.db(), QStringLiteral("201"), QStringLiteral("abc")));
    const Rows logged = s.db().query(QStringLiteral("select * from 日志"));
    QCOMPARE(logged.size(), 1);
    QCOMPARE(logged.first().value(QStringLiteral("操作内容")).toString(),
             QStringLiteral("成功增加/修改一条操作员记录,将工号：101 修改为：201"));
    QCOMPARE(logged.first().value(QStringLiteral("性质")).toString(), QStringLiteral("重要"));
    // Logged as 重要 under the administrator's job number 888.
    QCOMPARE(logged.first().value(QStringLiteral("工号")).toString(), QStringLiteral("888"));
}

void TestUsers::saveOfUserGoneMeanwhile()
{
    TestSession s;
    addUser(s.db(), QStringLiteral("101"), QStringLiteral("张三"));
    addUser(s.db(), QStringLiteral("102"), QStringLiteral("王五"));
    UserAdministration admin(s.session());
    QVERIFY(admin.EditUser());
    UserRecord u = *admin.editedUser();
    u.level = QStringLiteral("经理");
    // Another workstation moves the user to another number while it is edited here.
    s.db().exec(QStringLiteral("update 权限密码 set 工号='301' where 工号='101'"));
    // The edit still refers to 101, which no longer exists, so the save is refused and does not
    // recreate 101.
    QVERIFY(!admin.SaveUser(u));
    QCOMPARE(s.prompter().last(), UserAdministration::goneText());
    QVERIFY(logContents(s.db()).isEmpty());
    QCOMPARE(count(s.db(), QStringLiteral("select count(*) from 权限密码 where 工号='101'")), 0);

    UserAdministration other(s.session());
    other.select(rowOf(other, QStringLiteral("102")));
    // The row is deleted after it was selected, so DeleteUser must check that it still exists when
    // it runs.
    s.db().exec(QStringLiteral("delete from 权限密码 where 工号='102'"));
    QVERIFY(!other.DeleteUser());
    QCOMPARE(s.prompter().last(), UserAdministration::goneText());
    QVERIFY(logContents(s.db()).isEmpty());
}

void TestUsers::someoneKeepsUserAdministration_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::addColumn<bool>("anotherHolder");
    QTest::addColumn<bool>("done");
    // done says whether the operation goes through, which happens only when another user keeps
    // 增加操作员.
    QTest::newRow("save taking the last holder's right") << false << false << false;
    QTest::newRow("delete of the last holder") << true << false << false;
    QTest::newRow("save while another holds it") << false << true << true;
    QTest::newRow("delete while another holds it") << true << true << true;
}

void TestUsers::someoneKeepsUserAdministration()
{
    QFETCH(bool, deleting);
    QFETCH(bool, anotherHolder);
    QFETCH(bool, done);
    TestSession s;
    // Only 101 holds the right; the logged-in administrator lost it meanwhile.
    s.db().exec(QStringLiteral("update 权限密码 set 增加操作员=0 where 工号='888'"));
    addUser(s.db(), QStringLiteral("101"), QStringLiteral("张三"), {QStringLiteral("增加操作员")});
    if (anotherHolder)
        addUser(s.db(), QStringLiteral("102"), QStringLiteral("王五"), {QStringLiteral("增加操作员")});
    const QString before = usersTable(s.db());
    UserAdministration admin(s.session());
    admin.select(rowOf(admin, QStringLiteral("101")));
    if (deleting) {
        // Deleting 101 would leave no holder of 增加操作员.
        QCOMPARE(admin.DeleteUser(), done);
    } else {
        QVERIFY(admin.EditUser());
        UserRecord u = *admin.editedUser();
        // Taking the right away in an edit counts the same as deleting its holder.
        u.rights.remove(QStringLiteral("增加操作员"));
        QCOMPARE(admin.SaveUser(u), done);
    }
    if (done) {
        // Success writes exactly one log line, for the save or the deletion.
        QCOMPARE(logContents(s.db()).size(), 1);
        return;
    }
    // A refusal names the last-administrator rule and changes nothing.
    QCOMPARE(s.prompter().last(), UserAdministration::lastAdministratorText());
    QCOMPARE(usersTable(s.db()), before);
    QVERIFY(logContents(s.db()).isEmpty());
}

void TestUsers::deleteUser()
{
    TestSession s;
    addUser(s.db(), QStringLiteral("101"), QStringLiteral("张三"));
    addUser(s.db(), QStringLiteral("102"), QStringLiteral("王五"));
    UserAdministration admin(s.session());
    admin.select(rowOf(admin, QStringLiteral("102")));
    // With the one scripted No used up by the first delete, the next question is answered yes and
    // the second delete goes through.
    s.prompter().answers = {false};
    QVERIFY(!admin.DeleteUser());
    QCOMPARE(s.prompter().shown.last().title, QStringLiteral("用户删除"));
    // Three rows remain: 888, 101 and 102.
    QCOMPARE(count(s.db(), QStringLiteral("select count(*) from 权限密码")), 3);

    QVERIFY(admin.DeleteUser());
    QCOMPARE(s.prompter().last(), QStringLiteral("删除成功！"));
    QCOMPARE(listedJobs(admin), QStringList{QStringLiteral("101")});
    QCOMPARE(count(s.db(), QStringLiteral("select count(*) from 权限密码 where 工号='102'")), 0);
    // The log line names the deleted job number.
    QCOMPARE(logContents(s.db()), QStringList{QStringLiteral("成功删除操作员工号,删除的工号为:102")});
}

void TestUsers::editingGuards()
{
    TestSession s;
    UserAdministration admin(s.session());
    // Nobody else listed: nothing to edit or delete.
    QVERIFY(!admin.EditUser());
    QVERIFY(!admin.DeleteUser());
    QCOMPARE(s.prompter().last(), QStringLiteral("请选择一个用户！"));
    // Setting all rights is allowed only while editing; otherwise the user is told to press the
    // modify button first.
    QVERIFY(!admin.MaySetAllRights());
    QCOMPARE(s.prompter().last(), QStringLiteral("对不起，请你选按修改按钮!"));
    // Closing is allowed when idle, and refused with a warning while an added user is unsaved.
    QVERIFY(admin.MayClose());
    QVERIFY(admin.AddUser());
    QVERIFY(admin.MaySetAllRights());
    s.prompter().clear();
    QVERIFY(!admin.MayClose());
    QCOMPARE(s.prompter().last(), QStringLiteral("你还有操作没有完成，不能关闭窗口"));
    QCOMPARE(s.prompter().shown.last().title, QStringLiteral("增加操作员"));
    QCOMPARE(s.prompter().shown.last().kind, MessageKind::Warning);
}

void TestUsers::rightTakenAwayRefusedAtNextCheck()
{
    TestSession s;
    addUser(s.db(), QStringLiteral("101"), QStringLiteral("张三"), {QStringLiteral("库存查询")});
    // The clerk is logged in at another workstation on the same database.
    ScriptedPrompter clerkPrompter;
    LoginContext clerkLogin;
    clerkLogin.JobNo = QStringLiteral("101");
    clerkLogin.OperatorName = QStringLiteral("张三");
    clerkLogin.loggedIn = true;
    Session clerk{s.db(), clerkPrompter, clerkLogin, s.settings(), s.folder()};
    // CheckRight reads the clerk's rights from the database at each call, as the later checks
    // after the save show.
    QVERIFY(CheckRight(clerk, QStringLiteral("库存查询")));
    // HasRight checks a job number directly, without a session or a message.
    QVERIFY(!HasRight(s.db(), QStringLiteral("101"), QStringLiteral("经营统计")));

    UserAdministration admin(s.session());
    QVERIFY(admin.EditUser());
    UserRecord u = *admin.editedUser();
    u.level = QStringLiteral("仓库管理员");
    u.rights = {QStringLiteral("经营统计")};
    // The save replaces 101's rights with 经营统计 alone.
    QVERIFY(admin.SaveUser(u));

    // The clerk's next check sees the change: the removed right is refused with the no-right text
    // and the new one is granted.
    QVERIFY(!CheckRight(clerk, QStringLiteral("库存查询")));
    QCOMPARE(clerkPrompter.last(), noRightText());
    QVERIFY(CheckRight(clerk, QStringLiteral("经营统计")));
}

void TestUsers::changePassword_data()
{
    QTest::addColumn<QString>("stored"); // "<null>" for NULL
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("works"); // the password that logs in afterwards
    QTest::addColumn<QStringList>("logged");
    const int changed = int(PasswordChange::Outcome::Changed);
    const int wrong = int(PasswordChange::Outcome::WrongOldPassword);
    const int mismatch = int(PasswordChange::Outcome::Mismatch);
    const QString done = QStringLiteral("密码修改成功！");
    const QString wrongText = QStringLiteral("旧密码错误!");
    const QString mismatchText = QStringLiteral("输入有误！请重新输入密码");
    const QStringList changeLogged{QStringLiteral("工号为：101 成功修改密码!")};
    // In stored, a leading # means hashed through setPassword, <null> means SQL NULL, and anything
    // else is stored as plain text.
    QTest::newRow("hashed password changed") << "#abc" << "abc" << "x9" << "x9" << false << changed << done << "x9"
                                             << changeLogged;
    // Typed passwords are trimmed, so old, new and confirm all match once the blanks are removed.
    QTest::newRow("blanks around typed passwords") << "#abc" << " abc " << " x9" << "x9 " << false << changed
                                                   << done << "x9" << changeLogged;
    // A plain-text stored password is still accepted as the old one, and the check on now shows it
    // is replaced by a hash.
    QTest::newRow("plain old password changed") << "abc" << "abc" << "新密码" << "新密码" << false << changed << done
                                                << "新密码" << changeLogged;
    QTest::newRow("empty old password") << "" << "" << "x9" << "x9" << false << changed << done << "x9"
                                        << changeLogged;
    // An empty old box matches only an empty stored password.
    QTest::newRow("empty old box with a stored password") << "#abc" << "" << "x9" << "x9" << false << wrong
                                                          << wrongText << "abc" << QStringList{};
    QTest::newRow("wrong old password") << "#abc" << "abd" << "x9" << "x9" << false << wrong << wrongText << "abc"
                                        << QStringList{};
    QTest::newRow("new and confirm differ") << "#abc" << "abc" << "x9" << "x8" << false << mismatch << mismatchText
                                            << "abc" << QStringList{};
    // A new password of blanks trims to empty and counts as a mismatch unless empty is chosen.
    QTest::newRow("new password empty") << "#abc" << "abc" << " " << " " << false << mismatch << mismatchText
                                        << "abc" << QStringList{};
    // With empty chosen, the typed and confirm boxes are ignored even though they differ; the
    // password becomes empty and no log line is written.
    QTest::newRow("empty password chosen") << "#abc" << "abc" << "x9" << "x8" << true << changed << done << ""
                                           << QStringList{};
    QTest::newRow("no password stored, empty chosen") << "<null>" << "" << "" << "" << true << changed << done << ""
                                                      << QStringList{};
}

void TestUsers::changePassword()
{
    QFETCH(QString, stored);
    QFETCH(QString, old);
    QFETCH(QString, typed);
    QFETCH(QString, confirm);
    QFETCH(bool, empty);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    QFETCH(QString, works);
    QFETCH(QStringList, logged);
    TestSession s;
    addUser(s.db(), QStringLiteral("101"), QStringLiteral("张三"));
    if (stored == QStringLiteral("<null>"))
        s.db().exec(QStringLiteral("update 权限密码 set 密码=null where 工号='101'"));
    else if (stored.startsWith(QLatin1Char('#')))
        Passwords::setPassword(s.db(), QStringLiteral("101"), stored.mid(1));
    else
        s.db().exec(QStringLiteral("update 权限密码 set 密码=? where 工号='101'"), {stored});
    loginAs(s, QStringLiteral("101"), QStringLiteral("张三"));
    PasswordChange change(s.session());
    // The outcome enum is compared as int because the data table carries ints.
    QCOMPARE(int(change.ChangePassword(old, typed, confirm, empty)), outcome);
    QCOMPARE(s.prompter().last(), message);
    // works must log in afterwards: the new password on success, the old one after a refusal.
    QVERIFY(Passwords::checkUser(s.db(), QStringLiteral("101"), works));
    const QString now = s.db().scalar(QStringLiteral("select 密码 from 权限密码 where 工号='101'"))->toString();
    // A stored password is never the plain text.
    QVERIFY(now.isEmpty() || Passwords::isHashed(now));
    QCOMPARE(logContents(s.db()), logged);
}

void TestUsers::cancelPasswordChangeLogs()
{
    TestSession s;
    PasswordChange change(s.session());
    // Cancelling writes a 重要 log line even though nothing changed, naming the login's job number
    // 888.
    change.Cancel();
    const Rows rows = s.db().query(QStringLiteral("select 性质,操作内容 from 日志"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(QStringLiteral("操作内容")).toString(), QStringLiteral("工号为：888 放弃修改密码!"));
    QCOMPARE(rows.first().value(QStringLiteral("性质")).toString(), QStringLiteral("重要"));
}

MZT_TEST_MAIN(TestUsers)
#include "tst_users.moc"
