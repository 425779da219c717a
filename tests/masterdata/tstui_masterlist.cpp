/*
 * Drives the 业务员, 货位 and 会员 list windows through simulated mouse and keyboard input against a
 * fresh test database, checking modes, box contents, focus, filtering, saving, deleting and the
 * texts the windows hand to the prompter. Each test builds its own test::TestSession, seeds tables
 * with SQL, constructs a window over s.session(), and reads s.prompter() to see which messages or
 * questions were raised. The helpers click a grid row at its on-screen cell, collect one field
 * over the rows the grid currently shows, and save a grab of a window. Tests that check focus or
 * key handling first show and activate the window and wait for it, because
 * QApplication::focusWidget() and key delivery depend on an active window.
 */
#include "testdb.h"

#include "datagrid.h"
#include "hwxx_info_frm.h"
#include "hyxx_frm.h"
#include "ywy_info_frm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace mzt;

namespace {

// Clicks at the centre of the row's first cell on the viewport, so the grid's own click handling
// runs instead of a selection being set directly; with twice, a double-click at the same point
// follows the single click.
void clickRow(DataGrid* grid, int row, bool twice = false)
{
    QTableView* v = grid->view();
    // visualRect returns viewport coordinates, which is why both clicks go to viewport() rather
    // than to the view itself.
    const QRect r = v->visualRect(v->model()->index(row, 0));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
    if (twice)
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, r.center());
}

// Reads the given field from every row the grid shows at this moment, so the list reflects any
// filter or sort in force; an empty grid gives an empty list.
QStringList shownColumn(DataGrid* grid, const QString& field)
{
    QStringList out;
    for (int i = 0; i < grid->rowCount(); ++i)
        out << grid->rowValue(i, field).toString();
    return out;
}

// QVERIFY inside this void helper returns from the helper only; the calling test goes on but is
// already marked as failed.
void screenshot(QWidget* w, const QString& name)
{
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The backend name is part of the file name so runs against different database backends keep
    // separate images.
    QVERIFY(w->grab().save(QStringLiteral("/tmp/h5-%1-%2.png").arg(name, test::backendName())));
}

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name without that suffix.
class TestMasterListUi final : public QObject
{
    Q_OBJECT

private slots:
    void modesOfTheListWindow()
    {
        test::TestSession s;
        // The second and third rows hold a single quote (doubled inside the SQL literal) and a
        // percent sign, so the find filter is tried with characters that are special in SQL
        // literals and LIKE patterns.
        s.db().exec(QStringLiteral("insert into 业务员(客服代号,业务员姓名,电话) values('001','张三','111'),"
                                   "('002','O''Neil','222'),('003','50%','333')"));
        Tfrm_ywy_info w(s.session());
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));

        // Opening: neither mode, boxes disabled, every row listed.
        QCOMPARE(w.mode(), ListMode::None);
        QVERIFY(!w.boxesEnabled());
        // All three seeded rows are listed at opening, with no filter applied.
        QCOMPARE(w.grid()->rowCount(), 3);

        // New: edit mode, boxes enabled and empty, the code box has the focus.
        w.lineEdit(QStringLiteral("备注"))->setText(QStringLiteral("x"));
        QTest::mouseClick(w.button(QStringLiteral("新增业务员资料")), Qt::LeftButton);
        QCOMPARE(w.mode(), ListMode::Edit);
        QVERIFY(w.boxesEnabled());
        QVERIFY(w.boxText(QStringLiteral("备注")).isEmpty());
        QCOMPARE(QApplication::focusWidget(), w.box(QStringLiteral("客服代号")));

        // A row click: edit mode with the row's values; typing does not filter.
        clickRow(w.grid(), 1);
        QCOMPARE(w.mode(), ListMode::Edit);
        QCOMPARE(w.boxText(QStringLiteral("客服代号")), QStringLiteral("002"));
        QCOMPARE(w.boxText(QStringLiteral("业务员姓名")), QStringLiteral("O'Neil"));
        QCOMPARE(w.boxText(QStringLiteral("电话")), QStringLiteral("222"));
        // In edit mode a changed box must leave the list alone: the count stays at 3.
        w.lineEdit(QStringLiteral("业务员姓名"))->setText(QStringLiteral("zzz"));
        QCOMPARE(w.grid()->rowCount(), 3);

        // Find: query mode, boxes emptied, every row; then each keystroke filters.
        QTest::mouseClick(w.button(QStringLiteral("开始查找业务员资料")), Qt::LeftButton);
        QCOMPARE(w.mode(), ListMode::Query);
        QVERIFY(w.boxText(QStringLiteral("业务员姓名")).isEmpty());
        QCOMPARE(w.grid()->rowCount(), 3);
        // A typed quote must match only row 002, so it is treated as a literal character and
        // breaks no query.
        QTest::keyClicks(w.lineEdit(QStringLiteral("业务员姓名")), QStringLiteral("'"));
        QCOMPARE(shownColumn(w.grid(), QStringLiteral("客服代号")), QStringList{QStringLiteral("002")});
        w.lineEdit(QStringLiteral("业务员姓名"))->clear();
        // A typed % must match only row 003 rather than act as a wildcard that would list every
        // row.
        QTest::keyClicks(w.lineEdit(QStringLiteral("业务员姓名")), QStringLiteral("%"));
        QCOMPARE(shownColumn(w.grid(), QStringLiteral("客服代号")), QStringList{QStringLiteral("003")});
        // The 电话 box adds a second condition to the 业务员姓名 one; no row meets both, so the list
        // empties.
        QTest::keyClicks(w.lineEdit(QStringLiteral("电话")), QStringLiteral("9"));
        QCOMPARE(w.grid()->rowCount(), 0);
        screenshot(&w, QStringLiteral("ywy_info"));
    }

    void saveThroughTheWindow()
    {
        test::TestSession s;
        Tfrm_ywy_info w(s.session());
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Saving with disabled boxes starts "new" first, so nothing is there to save.
        QTest::mouseClick(w.button(QStringLiteral("保存业务员资料")), Qt::LeftButton);
        // Since the boxes start empty, the required-field check names 客服代号 as the missing field.
        QCOMPARE(s.prompter().last(), QStringLiteral("请你确保:带[*]的资料不为空!\n未填写: 客服代号"));
        QVERIFY(w.boxesEnabled());

        QTest::keyClicks(w.lineEdit(QStringLiteral("客服代号")), QStringLiteral("007"));
        // Return in the code box moves focus to the next box instead of saving.
        QTest::keyClick(w.lineEdit(QStringLiteral("客服代号")), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w.box(QStringLiteral("业务员姓名")));
        w.lineEdit(QStringLiteral("业务员姓名"))->setText(QStringLiteral("赵六"));
        // Enter in 备注 saves.
        QTest::keyClick(w.lineEdit(QStringLiteral("备注")), Qt::Key_Return);
        QCOMPARE(s.prompter().last(), QStringLiteral("保存成功！"));
        QCOMPARE(shownColumn(w.grid(), QStringLiteral("业务员姓名")), QStringList{QStringLiteral("赵六")});
        // A successful save leaves the window open.
        QVERIFY(w.isVisible());
    }

    // Esc closes at once unless typed data would be lost; then it asks, and No keeps the window.
    void escapeAsksBeforeDiscarding_data()
    {
        // work picks the state built before Esc; answers feeds the prompter's replies; asked and
        // closed are the expected outcome.
        QTest::addColumn<QString>("work");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        QTest::newRow("nothing typed") << "none" << QList<bool>{} << false << true;
        QTest::newRow("new row typed, No") << "new" << QList<bool>{false} << true << false;
        QTest::newRow("new row typed, Yes") << "new" << QList<bool>{true} << true << true;
        QTest::newRow("clicked row changed, No") << "change" << QList<bool>{false} << true << false;
        QTest::newRow("clicked row only looked at") << "look" << QList<bool>{} << false << true;
        QTest::newRow("query boxes are no data") << "query" << QList<bool>{} << false << true;
        QTest::newRow("saved row") << "saved" << QList<bool>{} << false << true;
    }
    void escapeAsksBeforeDiscarding()
    {
        QFETCH(QString, work);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        test::TestSession s;
        s.db().exec(QStringLiteral("insert into 业务员(客服代号,业务员姓名) values('001','张三')"));
        Tfrm_ywy_info w(s.session());
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // new and saved both type a fresh row; saved then stores it, after which nothing typed is
        // unsaved.
        if (work == QLatin1String("new") || work == QLatin1String("saved")) {
            QTest::mouseClick(w.button(QStringLiteral("新增业务员资料")), Qt::LeftButton);
            QTest::keyClicks(w.lineEdit(QStringLiteral("客服代号")), QStringLiteral("002"));
            w.lineEdit(QStringLiteral("业务员姓名"))->setText(QStringLiteral("李四"));
            if (work == QLatin1String("saved"))
                w.save();
        } else if (work == QLatin1String("change") || work == QLatin1String("look")) {
            // 新增 first and then a row click, so the window is in edit mode on an existing row
            // rather than on a new one.
            QTest::mouseClick(w.button(QStringLiteral("新增业务员资料")), Qt::LeftButton);
            clickRow(w.grid(), 0);
            if (work == QLatin1String("change"))
                QTest::keyClicks(w.lineEdit(QStringLiteral("电话")), QStringLiteral("123"));
        } else if (work == QLatin1String("query")) {
            // Query mode through startFind; text typed into its boxes is search input, which the
            // data rows expect to close without asking.
            w.startFind();
            QTest::keyClicks(w.lineEdit(QStringLiteral("客服代号")), QStringLiteral("00"));
        }
        // Clearing the prompter here keeps only what Esc raises; rows with no answers expect no
        // question to be asked.
        s.prompter().clear();
        s.prompter().answers = answers;
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(s.prompter().texts(),
                 asked ? QStringList{QStringLiteral("当前输入的资料还没有保存,确定放弃吗?")} : QStringList{});
        // The window counts as closed when it is no longer visible.
        QCOMPARE(!w.isVisible(), closed);
    }

    // After "新增" the typed row is saved; the row still selected in the list is left alone.
    void newAfterARowClickKeepsThatRow()
    {
        test::TestSession s;
        s.db().exec(QStringLiteral("insert into 业务员(客服代号,业务员姓名) values('001','张三')"));
        Tfrm_ywy_info w(s.session());
        // The window is never shown here; the test relies on the grid still giving row 0 a
        // clickable rectangle.
        clickRow(w.grid(), 0);
        QCOMPARE(w.boxText(QStringLiteral("业务员姓名")), QStringLiteral("张三"));
        QTest::mouseClick(w.button(QStringLiteral("新增业务员资料")), Qt::LeftButton);
        // 新增 must not move the grid's current row away from the row clicked before.
        QCOMPARE(w.grid()->currentRow(), 0);
        // The typed code repeats the existing row's code, yet the save adds a second row instead
        // of updating the clicked one, as the two names in ID order show.
        w.lineEdit(QStringLiteral("客服代号"))->setText(QStringLiteral("001"));
        w.lineEdit(QStringLiteral("业务员姓名"))->setText(QStringLiteral("李四"));
        QTest::mouseClick(w.button(QStringLiteral("保存业务员资料")), Qt::LeftButton);
        QCOMPARE(s.prompter().last(), QStringLiteral("保存成功！"));
        QCOMPARE(s.db().column(QStringLiteral("select 业务员姓名 from 业务员 order by ID")),
                 (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));

        // A clicked row is still changed in place.
        const int first = shownColumn(w.grid(), QStringLiteral("业务员姓名")).indexOf(QStringLiteral("张三"));
        QVERIFY(first >= 0);
        clickRow(w.grid(), first);
        w.lineEdit(QStringLiteral("业务员姓名"))->setText(QStringLiteral("张三丰"));
        QTest::mouseClick(w.button(QStringLiteral("保存业务员资料")), Qt::LeftButton);
        // 修改成功 rather than 保存成功 shows that this save updated the existing row in place.
        QCOMPARE(s.prompter().last(), QStringLiteral("修改成功！"));
        QCOMPARE(s.db().column(QStringLiteral("select 业务员姓名 from 业务员 order by ID")),
                 (QStringList{QStringLiteral("张三丰"), QStringLiteral("李四")}));
    }

    void warehouseWindowFiltersOnTheCodeBox()
    {
        test::TestSession s;
        s.db().exec(
            QStringLiteral("insert into 货位(货位编码,货位名称) values('02','二号仓'),('01','一号仓')"));
        Tfrm_hwxx_info w(s.session());
        // The delete-ask box must exist and start checked.
        QVERIFY(w.deleteAskBox() && w.deleteAskBox()->isChecked());
        // Opening order is the table's; "排序资料" gives code order.
        QCOMPARE(shownColumn(w.grid(), QStringLiteral("货位编码")), (QStringList{"02", "01"}));
        QTest::mouseClick(w.button(QStringLiteral("排序资料")), Qt::LeftButton);
        QCOMPARE(shownColumn(w.grid(), QStringLiteral("货位编码")), (QStringList{"01", "02"}));

        QTest::mouseClick(w.button(QStringLiteral("开始查找货位资料")), Qt::LeftButton);
        QCOMPARE(w.mode(), ListMode::Query);
        // A change to 货位名称 alone leaves both rows listed.
        w.lineEdit(QStringLiteral("货位名称"))->setText(QStringLiteral("一"));
        QCOMPARE(w.grid()->rowCount(), 2);
        // After the code box changes the list narrows to 01.
        w.lineEdit(QStringLiteral("货位编码"))->setText(QStringLiteral("0"));
        QCOMPARE(shownColumn(w.grid(), QStringLiteral("货位编码")), QStringList{"01"});
        screenshot(&w, QStringLiteral("hwxx_info"));
    }

    void warehouseSaveAndDeleteThroughTheWindow()
    {
        test::TestSession s;
        Tfrm_hwxx_info w(s.session());
        QTest::mouseClick(w.button(QStringLiteral("新增货位资料")), Qt::LeftButton);
        w.lineEdit(QStringLiteral("货位编码"))->setText(QStringLiteral("09"));
        w.lineEdit(QStringLiteral("货位名称"))->setText(QStringLiteral("九号仓"));
        QTest::mouseClick(w.button(QStringLiteral("保存货位资料")), Qt::LeftButton);
        // A saved 货位 also has a table of the same name as its 货位名称.
        QVERIFY(s.db().tableExists(QStringLiteral("九号仓")));
        // After the save the boxes are emptied again and the list holds the one new row.
        QVERIFY(w.boxText(QStringLiteral("货位名称")).isEmpty());
        QCOMPARE(w.grid()->rowCount(), 1);

        // Without "删除提示" the delete asks nothing.
        w.deleteAskBox()->setChecked(false);
        s.prompter().clear();
        clickRow(w.grid(), 0);
        QTest::mouseClick(w.button(QStringLiteral("删除当前货位资料")), Qt::LeftButton);
        // The only text shown is the success message, with no confirmation question before it.
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("删除成功！")});
        // The delete also drops the table named after the 货位.
        QVERIFY(!s.db().tableExists(QStringLiteral("九号仓")));
        QCOMPARE(w.grid()->rowCount(), 0);
    }

    void memberWindow()
    {
        test::TestSession s;
        s.db().exec(QStringLiteral(
            "insert into 会员(快捷码,持卡人姓名,卡号,会员售价,性别) values"
            "('zs','张三','C001','黄金会员折扣','男'),('ls','李四','C002','普通会员折扣','女')"));
        Tfrm_hyxx w(s.session());
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Saving is disabled until 新增或查找开始 is pressed.
        QVERIFY(!w.button(QStringLiteral("保存会员资料"))->isEnabled());

        QTest::mouseClick(w.button(QStringLiteral("新增或查找开始")), Qt::LeftButton);
        QVERIFY(w.button(QStringLiteral("保存会员资料"))->isEnabled());
        // 性别 is set before the row click to show that the click leaves this combo box alone.
        w.comboBox(QStringLiteral("性别"))->setCurrentText(QStringLiteral("女"));
        clickRow(w.grid(), 0);
        QCOMPARE(w.boxText(QStringLiteral("卡号")), QStringLiteral("C001"));
        QCOMPARE(w.comboBox(QStringLiteral("会员售价"))->currentText(), QStringLiteral("黄金会员折扣"));
        // The sex keeps its own choice.
        QCOMPARE(w.comboBox(QStringLiteral("性别"))->currentText(), QStringLiteral("女"));
        // After a row click the focus goes to 快捷码.
        QCOMPARE(QApplication::focusWidget(), w.box(QStringLiteral("快捷码")));
        // Outside picker mode a double-click does nothing.
        clickRow(w.grid(), 1, true);
        QVERIFY(w.isVisible());
        QVERIFY(w.pickedCardNumber().isEmpty());

        // Find filters once with the boxes as they are.
        w.lineEdit(QStringLiteral("持卡人姓名"))->setText(QStringLiteral("李"));
        // Typing into a box does not filter in this window; both rows stay until the find button
        // is pressed.
        QCOMPARE(w.grid()->rowCount(), 2);
        QTest::mouseClick(w.button(QStringLiteral("开始查找会员资料")), Qt::LeftButton);
        QCOMPARE(shownColumn(w.grid(), QStringLiteral("快捷码")), QStringList{QStringLiteral("ls")});

        QTest::mouseClick(w.button(QStringLiteral("会员打折设置")), Qt::LeftButton);
        QVERIFY(w.discountPanel()->isVisible());
        // The gold discount box shows 0.0 before any discount has been set.
        QCOMPARE(w.goldDiscountBox()->text(), QStringLiteral("0.0"));
        screenshot(&w, QStringLiteral("hyxx"));
        w.goldDiscountBox()->setText(QStringLiteral("0.8"));
        w.normalDiscountBox()->setText(QStringLiteral("0.9"));
        // Return in the normal discount box stores the settings and hides the panel; 会员活动 then
        // holds two rows.
        QTest::keyClick(w.normalDiscountBox(), Qt::Key_Return);
        QVERIFY(!w.discountPanel()->isVisible());
        QCOMPARE(s.db().countRows(QStringLiteral("会员活动")), 2);

        QTest::mouseClick(w.button(QStringLiteral("排序资料")), Qt::LeftButton);
        QVERIFY(w.sortPanel()->isVisible());
        // The sort panel opens on 持卡人姓名 in 降序.
        QCOMPARE(w.sortFieldBox()->currentText(), QStringLiteral("持卡人姓名"));
        QCOMPARE(w.sortDirectionBox()->currentText(), QStringLiteral("降序"));
        w.sortFieldBox()->setCurrentText(QStringLiteral("卡号"));
        // Sorting by 卡号 in descending order puts C002 before C001, hence ls before zs.
        w.sortByPanel();
        QVERIFY(!w.sortPanel()->isVisible());
        QCOMPARE(shownColumn(w.grid(), QStringLiteral("快捷码")), (QStringList{"ls", "zs"}));
    }

    void memberDiscountsRefusedWithoutTheRight()
    {
        test::TestSession s;
        // Clearing 会员折扣设置 for 工号 888 must make the discount button refuse with noRightText() and
        // leave the panel hidden.
        s.db().exec(QStringLiteral("update 权限密码 set 会员折扣设置=0 where 工号='888'"));
        Tfrm_hyxx w(s.session());
        // The grab is taken at opening, before any button is pressed.
        screenshot(&w, QStringLiteral("hyxx-opening"));
        QTest::mouseClick(w.button(QStringLiteral("会员打折设置")), Qt::LeftButton);
        QCOMPARE(s.prompter().last(), noRightText());
        QVERIFY(!w.discountPanel()->isVisible());
    }

    void memberPicker()
    {
        test::TestSession s;
        s.db().exec(QStringLiteral(
            "insert into 会员(快捷码,持卡人姓名,卡号) values('zs','张三','C001'),('ls','李四','C002')"));
        // The third constructor argument opens the window in picker mode, where a double-click
        // picks a row.
        Tfrm_hyxx w(s.session(), nullptr, true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Double-clicking row 1 picks its card number and closes the dialog as accepted.
        clickRow(w.grid(), 1, true);
        QCOMPARE(w.pickedCardNumber(), QStringLiteral("C002"));
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
};

MZT_TEST_MAIN(TestMasterListUi)
#include "tstui_masterlist.moc"
