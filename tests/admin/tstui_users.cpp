/*
 * Tests the user/rights window and the password window by driving them with keys and clicks, then
 * checking widget state, prompter messages and what lands in the 权限密码 and 日志 tables. Helpers seed
 * users with chosen rights and read back stored rights, ticked boxes and log lines. Each test
 * opens a fresh TestSession, so no state carries between tests. The user window has a viewing
 * state and an editing state, entered by F2 for a new user or F3 to modify, and the tests check
 * which controls and ways of closing each state allows.
 */
#include "keyboard.h"
#include "testdb.h"

#include "datagrid.h"
#include "modify_password_frm.h"
#include "passwords.h"
#include "rights.h"
#include "useradd_frm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace mzt;
using namespace mzt::test;

namespace {

// Seeds a 销售员 with an empty password and site 未设站点, then sets each named right to 1 in its own
// statement. The right is a column name spliced into the SQL, not a bound value, hence
// quoteIdentifier.
void addUser(Database& db, const QString& job, const QString& name, const QStringList& rights)
{
    db.exec(QStringLiteral("insert into 权限密码(工号,姓名,密码,级别,登陆站点) values(?,?,'','销售员','未设站点')"),
            {job, name});
    for (const QString& r : rights)
        db.exec(QStringLiteral("update 权限密码 set ") + quoteIdentifier(r) + QStringLiteral("=1 where 工号=?"),
                {job});
}

// Returns the right columns stored as 1 for the job. An unknown job gives no rows and so an empty
// set.
QSet<QString> storedRights(Database& db, const QString& job)
{
    QSet<QString> rights;
    const Rows rows = db.query(QStringLiteral("select * from 权限密码 where 工号=?"), {job});
    for (const QString& r : allRightColumns())
        if (!rows.isEmpty() && rows.first().value(r).toInt() == 1)
            rights.insert(r);
    return rights;
}

// Sorted by date, then time, so last() is the newest entry.
QStringList logContents(Database& db)
{
    return db.column(QStringLiteral("select 操作内容 from 日志 order by 日期,时间"));
}

// The right check boxes of the window, by caption.
QHash<QString, QCheckBox*> rightBoxes(TFrm_UserAdd& w)
{
    QHash<QString, QCheckBox*> boxes;
    // Only boxes whose objectName is a right column count, so group boxes are skipped. Keying by
    // caption lets the tests check that every column's caption is the column name itself.
    for (QCheckBox* box : w.findChildren<QCheckBox*>())
        if (allRightColumns().contains(box->objectName()))
            boxes.insert(box->text(), box);
    return boxes;
}

// Goes through the window's own rightBox lookup by column name, unlike rightBoxes, which scans the
// child widgets.
QSet<QString> ticked(TFrm_UserAdd& w)
{
    QSet<QString> out;
    for (const QString& r : allRightColumns())
        if (w.rightBox(r)->isChecked())
            out.insert(r);
    return out;
}

} // namespace

class TestUserWindows final : public QObject
{
    Q_OBJECT

private slots:
    void opensViewingWithEveryRight();
    void newUserByKeyboard();
    void groupAndAllChecks();
    void escapeWhileEditingIsRefused();
    void passwordByKeyboard();
    void passwordRefusalsClearBoxes();
};

// In viewing state all 72 right boxes are disabled, the first user's rights are shown ticked, and
// only the new, modify and delete buttons are live.
void TestUserWindows::opensViewingWithEveryRight()
{
    TestSession s;
    addUser(s.db(), QStringLiteral("101"), QStringLiteral("张三"), {QStringLiteral("库存查询"), QStringLiteral("会员折扣设置")});
    TFrm_UserAdd w(s.session());
    QCOMPARE(w.windowTitle(), QStringLiteral("用户/授权设置"));
    const QHash<QString, QCheckBox*> boxes = rightBoxes(w);
    QCOMPARE(boxes.size(), 72);
    for (const QString& r : allRightColumns()) {
        QVERIFY2(boxes.contains(r), qPrintable(r));
        QVERIFY2(!boxes.value(r)->isEnabled(), qPrintable(r));
    }
    QCOMPARE(w.rightBox(QStringLiteral("采购报表汇总"))->toolTip(), QStringLiteral("采购订单/进货/退货权限"));
    QCOMPARE(w.rightBox(QStringLiteral("销售报表汇总"))->toolTip(), QStringLiteral("客户销售报表汇总权限"));
    // The first user is loaded: its rights ticked, nobody else's.
    QCOMPARE(w.grid()->rowCount(), 1);
    QCOMPARE(w.jobBox()->text(), QStringLiteral("101"));
    QCOMPARE(w.levelBox()->currentText(), QStringLiteral("销售员"));
    QCOMPARE(w.siteBox()->currentText(), QStringLiteral("未设站点"));
    QCOMPARE(ticked(w), (QSet<QString>{QStringLiteral("库存查询"), QStringLiteral("会员折扣设置")}));
    QCOMPARE(w.levelBox()->count(), 8);
    QCOMPARE(w.levelBox()->itemText(6), QStringLiteral("POS前台销售员"));
    for (const QString& caption : {QStringLiteral("新增单据"), QStringLiteral("修改单据"), QStringLiteral("删除当前单据")})
        QVERIFY2(w.button(caption)->isEnabled(), qPrintable(caption));
    for (const QString& caption : {QStringLiteral("保存单据"), QStringLiteral("放弃此单据"), QStringLiteral("全选"),
                                   QStringLiteral("全不选")})
        QVERIFY2(!w.button(caption)->isEnabled(), qPrintable(caption));
    QVERIFY(!w.nameBox()->isEnabled());
}

// With no user besides the administrator, modify starts off. F2 starts a new user with job 0000
// and focus on the name. Its defaults tick 库存查询 but not the two sensitive rights, leaving 采购 fully
// checked and 基础资料 partly checked.
void TestUserWindows::newUserByKeyboard()
{
    TestSession s;
    auto w = std::make_unique<TFrm_UserAdd>(s.session());
    showActive(w.get());
    // No other user: nothing to modify.
    QVERIFY(!w->button(QStringLiteral("修改单据"))->isEnabled());
    press(Qt::Key_F2);
    QVERIFY(w->logic().isEditing());
    QCOMPARE(focused(), w->nameBox());
    QCOMPARE(w->jobBox()->text(), QStringLiteral("0000"));
    QVERIFY(!w->rightBox(QStringLiteral("POS前台销售"))->isChecked());
    QVERIFY(!w->rightBox(QStringLiteral("可查看商品进价"))->isChecked());
    QVERIFY(w->rightBox(QStringLiteral("库存查询"))->isChecked());
    QVERIFY(w->rightBox(QStringLiteral("库存查询"))->isEnabled());
    QCOMPARE(w->groupBox(QStringLiteral("采购"))->checkState(), Qt::Checked);
    QCOMPARE(w->groupBox(QStringLiteral("基础资料"))->checkState(), Qt::PartiallyChecked);

    typeText(QStringLiteral("李四"));
    press(Qt::Key_Return);
    QCOMPARE(focused(), w->jobBox());
    // Ctrl+A selects the default job text so typing replaces it. The box accepts digits only, so
    // 3a05 becomes 305.
    press(Qt::Key_A, Qt::ControlModifier);
    typeText(QStringLiteral("3a05")); // the letter is refused
    QCOMPARE(w->jobBox()->text(), QStringLiteral("305"));
    press(Qt::Key_Return);
    QCOMPARE(focused(), w->levelBox());
    // Two Down presses from the default level land on 销售员.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    QCOMPARE(w->levelBox()->currentText(), QStringLiteral("销售员"));
    press(Qt::Key_Return);
    QCOMPARE(focused(), w->siteBox());
    press(Qt::Key_Return);
    QCOMPARE(focused(), w->groupBox(QStringLiteral("采购")));
    // Space on a group box unticks every right in it.
    press(Qt::Key_Space); // the whole group cleared
    QCOMPARE(w->groupBox(QStringLiteral("采购"))->checkState(), Qt::Unchecked);
    press(Qt::Key_S, Qt::ControlModifier);

    QCOMPARE(s.prompter().last(), QStringLiteral("修改成功！"));
    QVERIFY(!w->logic().isEditing());
    QVERIFY(!w->rightBox(QStringLiteral("库存查询"))->isEnabled());
    // Expected: every right in rightColumns except the two off by default and the five cleared
    // with the 采购 group.
    QSet<QString> expected(rightColumns().cbegin(), rightColumns().cend());
    for (const QString& r : {"POS前台销售", "可查看商品进价", "进货订单开票", "采购进货开票", "采购退货开票", "采购付款管理",
                             "采购应付款管理"})
        expected.remove(r);
    QCOMPARE(storedRights(s.db(), QStringLiteral("305")), expected);
    QCOMPARE(s.db().scalar(QStringLiteral("select 姓名 from 权限密码 where 工号='305'"))->toString(),
             QStringLiteral("李四"));
    QCOMPARE(w->grid()->rowCount(), 1);
    QCOMPARE(w->grid()->currentValue(QStringLiteral("工号")).toString(), QStringLiteral("305"));
}

// Ticking before entering edit mode is refused with a prompt and changes nothing. Once editing, 采购
// shows partly checked because only one of its rights is set. Clicks then cycle between fully
// checked and cleared, never back to partial.
void TestUserWindows::groupAndAllChecks()
{
    TestSession s;
    addUser(s.db(), QStringLiteral("101"), QStringLiteral("张三"), {QStringLiteral("采购进货开票")});
    TFrm_UserAdd w(s.session());
    w.setAllRights(true);
    QCOMPARE(s.prompter().last(), QStringLiteral("对不起，请你选按修改按钮!"));
    QCOMPARE(ticked(w).size(), 1);

    w.editUser();
    QCheckBox* purchase = w.groupBox(QStringLiteral("采购"));
    QCOMPARE(purchase->checkState(), Qt::PartiallyChecked);
    purchase->click();
    QCOMPARE(purchase->checkState(), Qt::Checked);
    QVERIFY(w.rightBox(QStringLiteral("进货订单开票"))->isChecked());
    purchase->click();
    QCOMPARE(purchase->checkState(), Qt::Unchecked);
    QVERIFY(!w.rightBox(QStringLiteral("采购进货开票"))->isChecked());

    w.button(QStringLiteral("全选"))->click();
    QCOMPARE(ticked(w).size(), 72);
    QCOMPARE(w.groupBox(QStringLiteral("系统"))->checkState(), Qt::Checked);
    w.saveUser();
    // The rights a new row leaves out are granted as well.
    QCOMPARE(storedRights(s.db(), QStringLiteral("101")).size(), 72);

    w.editUser();
    w.button(QStringLiteral("全不选"))->click();
    QVERIFY(ticked(w).isEmpty());
    w.saveUser();
    QVERIFY(storedRights(s.db(), QStringLiteral("101")).isEmpty());
}

// F3 starts modifying the existing user. Escape and close() are both refused while editing. After
// 放弃此单据 the grid is enabled again, and Escape with focus there closes the dialog as rejected.
void TestUserWindows::escapeWhileEditingIsRefused()
{
    TestSession s;
    addUser(s.db(), QStringLiteral("101"), QStringLiteral("张三"), {});
    auto w = std::make_unique<TFrm_UserAdd>(s.session());
    showActive(w.get());
    press(Qt::Key_F3);
    QVERIFY(w->logic().isEditing());
    QCOMPARE(focused(), w->nameBox());
    press(Qt::Key_Escape);
    QVERIFY(w->isVisible());
    QCOMPARE(s.prompter().last(), QStringLiteral("你还有操作没有完成，不能关闭窗口"));
    w->close();
    QVERIFY(w->isVisible());
    w->button(QStringLiteral("放弃此单据"))->click();
    QVERIFY(!w->logic().isEditing());
    QVERIFY(w->grid()->isEnabled());
    w->grid()->view()->setFocus();
    press(Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    QCOMPARE(w->result(), int(QDialog::Rejected));
}

// The session's user is 888 with an empty password, so Return on the empty old box moves on.
// Matching new and confirm entries save, accept the dialog and write one log line.
void TestUserWindows::passwordByKeyboard()
{
    TestSession s;
    auto w = std::make_unique<Tfrm_modify_password>(s.session());
    showActive(w.get());
    QCOMPARE(w->windowTitle(), QStringLiteral("密码修改"));
    QCOMPARE(focused(), w->oldBox());
    QCOMPARE(w->newBox()->echoMode(), QLineEdit::Password);
    press(Qt::Key_Return); // the administrator's password is empty
    QCOMPARE(focused(), w->newBox());
    typeText(QStringLiteral("秘密9"));
    press(Qt::Key_Return);
    QCOMPARE(focused(), w->confirmBox());
    typeText(QStringLiteral("秘密9"));
    press(Qt::Key_Return);
    QCOMPARE(s.prompter().last(), QStringLiteral("密码修改成功！"));
    QVERIFY(!w->isVisible());
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QVERIFY(Passwords::checkUser(s.db(), QStringLiteral("888"), QStringLiteral("秘密9")));
    QCOMPARE(logContents(s.db()), QStringList{QStringLiteral("工号为：888 成功修改密码!")});

    // Back to an empty password: the two boxes are greyed and nothing more is logged.
    auto again = std::make_unique<Tfrm_modify_password>(s.session());
    showActive(again.get());
    // Focus starts in the old box, so this types the current password. Ticking the empty-password
    // box greys the other two, and OK then clears the password.
    typeText(QStringLiteral("秘密9"));
    again->emptyPasswordBox()->click();
    QVERIFY(!again->newBox()->isEnabled());
    QVERIFY(!again->confirmBox()->isEnabled());
    again->okButton()->click();
    QVERIFY(!again->isVisible());
    QVERIFY(Passwords::checkUser(s.db(), QStringLiteral("888"), QString()));
    QCOMPARE(logContents(s.db()).size(), 1);

    // Closing with Escape still writes a log line, recording the cancellation.
    auto cancelled = std::make_unique<Tfrm_modify_password>(s.session());
    showActive(cancelled.get());
    press(Qt::Key_Escape);
    QVERIFY(!cancelled->isVisible());
    QCOMPARE(logContents(s.db()).last(), QStringLiteral("工号为：888 放弃修改密码!"));
}

// A wrong old password clears all three boxes and refocuses the old one. A mismatch keeps the old
// entry, clears only new and confirm, refocuses new and keeps the window open. Neither changes the
// stored password.
void TestUserWindows::passwordRefusalsClearBoxes()
{
    TestSession s;
    Passwords::setPassword(s.db(), QStringLiteral("888"), QStringLiteral("abc"));
    auto w = std::make_unique<Tfrm_modify_password>(s.session());
    showActive(w.get());
    w->oldBox()->setText(QStringLiteral("abd"));
    w->newBox()->setText(QStringLiteral("x"));
    w->confirmBox()->setText(QStringLiteral("x"));
    w->okButton()->click();
    QCOMPARE(s.prompter().last(), QStringLiteral("旧密码错误!"));
    QVERIFY(w->oldBox()->text().isEmpty() && w->newBox()->text().isEmpty() && w->confirmBox()->text().isEmpty());
    QCOMPARE(focused(), w->oldBox());

    w->oldBox()->setText(QStringLiteral("abc"));
    w->newBox()->setText(QStringLiteral("x"));
    w->confirmBox()->setText(QStringLiteral("y"));
    w->okButton()->click();
    QCOMPARE(s.prompter().last(), QStringLiteral("输入有误！请重新输入密码"));
    QCOMPARE(w->oldBox()->text(), QStringLiteral("abc"));
    QVERIFY(w->newBox()->text().isEmpty() && w->confirmBox()->text().isEmpty());
    QCOMPARE(focused(), w->newBox());
    QVERIFY(w->isVisible());
    QVERIFY(Passwords::checkUser(s.db(), QStringLiteral("888"), QStringLiteral("abc")));
}

MZT_TEST_MAIN(TestUserWindows)
#include "tstui_users.moc"
