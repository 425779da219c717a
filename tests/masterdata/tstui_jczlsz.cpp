/*
 * Drives the Tfrm_jczlsz settings window, with its seven tabs, its code list pages and its
 * defaults page, along with the Tfrm_reprot company window and the Tfrm_sell_node sites window,
 * through clicks, key presses and direct calls. Each test builds its own TestSession. Messages the
 * windows would show are caught by s.prompter(), whose shown list and texts are checked. Settings
 * land in bdchange.ini in the session folder and are read back with BdChangeSettings or iniText.
 * shoot saves a screenshot of a window as it stands, and typeText feeds characters one at a time
 * the way an input method does.
 */
#include "codelistpage.h"
#include "datagrid.h"
#include "jczlsz_frm.h"
#include "reprot_frm.h"
#include "sell_node_frm.h"
#include "testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

using namespace mzt;

namespace {

// Three warehouses, so each warehouse box lists three entries. 门市 is the one the defaults and site
// tests pick.
void addWarehouses(Database& db)
{
    const QString insert = QStringLiteral("insert into 货位(货位编码,货位名称) values (?,?)");
    db.exec(insert, {QStringLiteral("01"), QStringLiteral("一号仓")});
    db.exec(insert, {QStringLiteral("02"), QStringLiteral("二号仓")});
    db.exec(insert, {QStringLiteral("03"), QStringLiteral("门市")});
}

// Shows the window, waits until it is exposed and saves a grab under /tmp, named after the shot
// and the test backend. A failing QVERIFY here returns from this helper only, while the test still
// records the failure.
void shoot(QWidget* w, const QString& name)
{
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QString file = QStringLiteral("/tmp/h8-%1-%2.png").arg(name, test::backendName());
    QVERIFY(w->grab().save(file));
}

// Types each character as its own key press, as an input method hands them over.
void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        // With Key_unknown, the widget receives the character only through the event's text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Returns the index of the first row whose 站点名称 equals site, or -1 when none does.
int rowOf(DataGrid* grid, const QString& site)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->rowValue(r, QStringLiteral("站点名称")).toString() == site)
            return r;
    return -1;
}

QString iniText(const QString& folder)
{
    // Returns an empty string when the file cannot be opened, so a file that is absent both before
    // and after still compares equal.
    QFile f(QDir(folder).filePath(QStringLiteral("bdchange.ini")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestJczlszUi final : public QObject
{
    Q_OBJECT

private slots:
    void opensOnThePage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("caption");
        // page is what the constructor gets and shown is the tab expected to be current. The two
        // differ only in the last row.
        QTest::newRow("units") << 0 << 0 << "计量单位";
        QTest::newRow("handlers") << 1 << 1 << "经手人";
        QTest::newRow("other expense") << 2 << 2 << "其它支出项目";
        QTest::newRow("other income") << 3 << 3 << "其它收入项目";
        QTest::newRow("bank accounts") << 4 << 4 << "银行账户资料";
        QTest::newRow("payment methods") << 5 << 5 << "付款方式";
        QTest::newRow("defaults") << 6 << 6 << "默认资料设置";
        // A page of -1 opens on the units tab.
        QTest::newRow("none chosen") << -1 << 0 << "计量单位";
    }
    void opensOnThePage()
    {
        QFETCH(int, page);
        QFETCH(int, shown);
        QFETCH(QString, caption);
        test::TestSession s;
        addWarehouses(s.db());
        // The third argument picks the starting tab.
        Tfrm_jczlsz w(s.session(), nullptr, page);
        QCOMPARE(w.windowTitle(), QStringLiteral("基础资料设置"));
        QCOMPARE(w.tabs()->count(), 7);
        QCOMPARE(w.currentPage(), shown);
        QCOMPARE(w.tabs()->tabText(shown), caption);
        // No setting has changed yet, so 应用 starts disabled.
        QVERIFY(!w.applyButton()->isEnabled());
        if (page >= 0)
            shoot(&w, QStringLiteral("jczlsz-page%1").arg(page));
        // Opening any page shows no message.
        QVERIFY(s.prompter().shown.isEmpty());
    }

    void listPageAddChangeDelete()
    {
        test::TestSession s;
        // One unit, coded 09, so the add below proposes the code that follows it.
        s.db().exec(QStringLiteral("insert into 单位(编号,单位名,进制) values ('09','箱',1)"));
        Tfrm_jczlsz w(s.session(), nullptr, Tfrm_jczlsz::UnitsPage);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        CodeListPage* page = w.codeListPage(Tfrm_jczlsz::UnitsPage);
        QVERIFY(!page->isEditing());
        QCOMPARE(page->grid()->rowCount(), 1);

        QTest::mouseClick(page->button(QStringLiteral("增加")), Qt::LeftButton);
        QVERIFY(page->isEditing());
        // With the single code 09, the new code offered is 010. The code box cannot be typed into,
        // and focus goes straight to the name box.
        QCOMPARE(page->codeBox()->text(), QStringLiteral("010"));
        QVERIFY(page->codeBox()->isReadOnly());
        QVERIFY(page->nameBox()->hasFocus());
        // Enter with an empty name names the missing box and stays.
        QTest::keyClick(page->nameBox(), Qt::Key_Return);
        QVERIFY(page->isEditing());
        // The check names the empty box and is the only message. The prompter is then cleared so
        // that later checks count afresh.
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("请输入单位名称!")});
        s.prompter().clear();
        // Typed through the text path, so the Enter below acts on text as an input method would
        // deliver it.
        typeText(page->nameBox(), QStringLiteral("件"));
        QTest::keyClick(page->nameBox(), Qt::Key_Return);
        // Enter with a name saves: editing ends, a second row appears, and the grid's current row
        // is the new 010.
        QVERIFY(!page->isEditing());
        QCOMPARE(page->grid()->rowCount(), 2);
        QCOMPARE(page->grid()->currentValue(QStringLiteral("编号")).toString(), QStringLiteral("010"));
        QVERIFY(w.isVisible()); // Enter never reached a button of the window

        // startChange edits the current row, which is the one just added, so the name box starts
        // with 件.
        page->startChange();
        QVERIFY(page->isEditing());
        QCOMPARE(page->mode(), CodeListMode::Change);
        QCOMPARE(page->nameBox()->text(), QStringLiteral("件"));
        page->nameBox()->setText(QStringLiteral("个"));
        QTest::mouseClick(page->button(QStringLiteral("保存")), Qt::LeftButton);
        // Clicking 保存 writes the change straight to the 单位 table.
        QCOMPARE(s.db().column(QStringLiteral("select 单位名 from 单位 where 编号='010'")),
                 QStringList{"个"});

        page->startAdd();
        // 取消 leaves editing without adding a row, which is why the delete below starts from two
        // rows.
        QTest::mouseClick(page->button(QStringLiteral("取消")), Qt::LeftButton);
        QVERIFY(!page->isEditing());

        page->grid()->setCurrentRow(0);
        // Deleting asks first. That confirmation is the only message, and the grid drops from two
        // rows to one.
        QTest::mouseClick(page->button(QStringLiteral("删除")), Qt::LeftButton);
        QCOMPARE(s.prompter().last(), QStringLiteral("是否删除此单位？"));
        QCOMPARE(page->grid()->rowCount(), 1);
        QVERIFY(s.prompter().shown.size() == 1);
    }

    void accountPageLocksTheOpeningAmount()
    {
        test::TestSession s;
        Tfrm_jczlsz w(s.session(), nullptr, Tfrm_jczlsz::BankAccountsPage);
        CodeListPage* page = w.codeListPage(Tfrm_jczlsz::BankAccountsPage);
        // Only the bank accounts page has a 获取编码 button. For a caption a page lacks, button()
        // gives a null pointer.
        QVERIFY(page->button(QStringLiteral("获取编码")));
        QVERIFY(!w.codeListPage(Tfrm_jczlsz::HandlersPage)->button(QStringLiteral("获取编码")));
        page->startAdd();
        // A new account starts with an opening amount of 0, which may be edited.
        QCOMPARE(page->amountBox()->text(), QStringLiteral("0"));
        QVERIFY(!page->amountBox()->isReadOnly());
        page->nameBox()->setText(QStringLiteral("现金"));
        page->amountBox()->setText(QStringLiteral("200"));
        shoot(&w, QStringLiteral("jczlsz-account-editing"));
        // Saving adds the first row to the empty list.
        page->save();
        QCOMPARE(page->grid()->rowCount(), 1);
        page->startChange();
        // Once an account is saved, its opening amount is locked: in change mode the amount box is
        // read-only and 获取编码 is disabled.
        QVERIFY(page->amountBox()->isReadOnly());
        QVERIFY(!page->button(QStringLiteral("获取编码"))->isEnabled());
        QVERIFY(s.prompter().shown.isEmpty());
    }

    void changeWithoutRowsIsRefused()
    {
        test::TestSession s;
        Tfrm_jczlsz w(s.session(), nullptr, Tfrm_jczlsz::HandlersPage);
        CodeListPage* page = w.codeListPage(Tfrm_jczlsz::HandlersPage);
        // With no handler rows, 修改 refuses with a message and never enters editing.
        QTest::mouseClick(page->button(QStringLiteral("修改")), Qt::LeftButton);
        QVERIFY(!page->isEditing());
        QCOMPARE(s.prompter().texts(), QStringList{"当前没有记录可修改!"});
    }

    void defaultsPage()
    {
        test::TestSession s;
        addWarehouses(s.db());
        // The file is written before the window opens, and reload makes the session's settings
        // read it.
        QFile f(QDir(s.folder()).filePath(QStringLiteral("bdchange.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Under [currensys]: 销售出货 names an existing warehouse, 采购入库 names one that is not among
        // the three, the discount is 0.9 and the decimals are 3.
        f.write(QStringLiteral(
                    "[currensys]\n销售出货=门市\n采购入库=旧仓库\n销售出货默认折扣=0.9\n小数点位数1=3\n")
                    .toUtf8());
        f.close();
        s.settings().reload();

        Tfrm_jczlsz w(s.session(), nullptr, Tfrm_jczlsz::DefaultsPage);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.warehouseBox(QStringLiteral("销售出货"))->currentText(), QStringLiteral("门市"));
        // A stored warehouse that is not in the list selects nothing.
        QCOMPARE(w.warehouseBox(QStringLiteral("采购入库"))->currentIndex(), -1);
        QCOMPARE(w.warehouseBox(QStringLiteral("其它出库"))->count(), 3);
        QCOMPARE(w.decimalsBox()->value(), 3);
        // The box shows the discount in tenths, so 0.9 reads as 9.
        QCOMPARE(w.discountBox()->text(), QStringLiteral("9"));
        QVERIFY(!w.startupBox()->isChecked()); // never set: the window opens at start-up
        QVERIFY(!w.applyButton()->isEnabled());
        // Kept to prove that edits alone leave the file untouched.
        const QString before = iniText(s.folder());

        w.decimalsBox()->setValue(1);
        QVERIFY(w.applyButton()->isEnabled());
        QCOMPARE(iniText(s.folder()), before); // nothing written before "应用"

        // Checking no-discount sets the box to 0 and disables it. Clearing the check enables the
        // box again.
        w.noDiscountBox()->setChecked(true);
        QCOMPARE(w.discountBox()->text(), QStringLiteral("0"));
        QVERIFY(!w.discountBox()->isEnabled());
        w.noDiscountBox()->setChecked(false);
        QVERIFY(w.discountBox()->isEnabled());

        QTest::mouseClick(w.applyButton(), Qt::LeftButton);
        QVERIFY(!w.applyButton()->isEnabled());
        // Read back from disk after 应用, which disables the button again.
        const BdChangeSettings written(s.folder());
        // Decimals 1 is stored twice: as the pattern 0.0 under 小数点位数 and as the count 1 under
        // 小数点位数1. The discount is written as 1 after the no-discount box was set and cleared, and
        // the untouched 销售出货 is written as it was.
        QCOMPARE(written.value(QStringLiteral("小数点位数"), {}), QStringLiteral("0.0"));
        QCOMPARE(written.value(QStringLiteral("小数点位数1"), {}), QStringLiteral("1"));
        QCOMPARE(written.value(QStringLiteral("销售出货默认折扣"), {}), QStringLiteral("1"));
        QCOMPARE(written.value(QStringLiteral("销售出货"), {}), QStringLiteral("门市"));
        QVERIFY(s.prompter().shown.isEmpty());

        w.discountBox()->setText(QStringLiteral("8.8"));
        QVERIFY(w.applyButton()->isEnabled());
        // While "设置成功!" is up, "应用" already shows there is nothing left to apply.
        bool applyWhileSaying = true;
        // The hook runs while the success message is up and records whether 应用 is enabled at that
        // moment.
        s.prompter().onMessage = [&](const QString&) { applyWhileSaying = w.applyButton()->isEnabled(); };
        // Saving writes the box's 8.8 as 0.88, the reverse of 0.9 reading as 9.
        QTest::mouseClick(w.saveSettingsButton(), Qt::LeftButton);
        // The hook is dropped before the checks, so later messages cannot overwrite the flag.
        s.prompter().onMessage = {};
        QVERIFY(!applyWhileSaying);
        QCOMPARE(s.prompter().texts(), QStringList{"设置成功!"});
        QCOMPARE(BdChangeSettings(s.folder()).value(QStringLiteral("销售出货默认折扣"), {}),
                 QStringLiteral("0.88"));
    }

    void discountBoxTakesOnlyZhe()
    {
        test::TestSession s;
        Tfrm_jczlsz w(s.session(), nullptr, Tfrm_jczlsz::DefaultsPage);
        w.discountBox()->clear();
        // The letter is rejected, leaving 8.8.
        QTest::keyClicks(w.discountBox(), QStringLiteral("8a.8"));
        QCOMPARE(w.discountBox()->text(), QStringLiteral("8.8"));
        w.discountBox()->clear();
        // Of 12, only the 1 is accepted.
        QTest::keyClicks(w.discountBox(), QStringLiteral("12"));
        QCOMPARE(w.discountBox()->text(), QStringLiteral("1"));
    }

    void startupBoxWritesAtOnce()
    {
        test::TestSession s;
        Tfrm_jczlsz w(s.session(), nullptr, Tfrm_jczlsz::UnitsPage);
        QVERIFY(!w.startupBox()->isChecked());
        // No bdchange.ini exists before the box is touched.
        QVERIFY(!QFile::exists(QDir(s.folder()).filePath(QStringLiteral("bdchange.ini"))));
        // Each toggle writes 启动提示设置 at once, 1 for checked and 0 for unchecked, without going
        // through 应用, which stays disabled.
        w.startupBox()->setChecked(true);
        QCOMPARE(BdChangeSettings(s.folder()).value(QStringLiteral("启动提示设置"), {}), QStringLiteral("1"));
        w.startupBox()->setChecked(false);
        QCOMPARE(BdChangeSettings(s.folder()).value(QStringLiteral("启动提示设置"), {}), QStringLiteral("0"));
        QVERIFY(!w.applyButton()->isEnabled());
    }

    // The box shows what start-up will do, and closing the window stores what the box shows.
    void startupBoxMatchesStartUp_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("escape");
        // An empty stored value means nothing is written before the window opens.
        QTest::newRow("never set, 关闭") << "" << false << false;
        QTest::newRow("never set, Escape") << "" << false << true;
        QTest::newRow("opens at start-up") << "0" << false << false;
        // Only a stored 1 checks the box. Escape and 关闭 are each tried across the rows.
        QTest::newRow("stays closed at start-up") << "1" << true << true;
    }
    void startupBoxMatchesStartUp()
    {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        QFETCH(bool, escape);
        test::TestSession s;
        if (!stored.isEmpty())
            s.settings().setStartupPrompt(stored == QStringLiteral("1"));
        Tfrm_jczlsz w(s.session(), nullptr, Tfrm_jczlsz::DefaultsPage);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.startupBox()->isChecked(), shown);
        if (escape)
            QTest::keyClick(&w, Qt::Key_Escape);
        else
            QTest::mouseClick(w.closeButton(), Qt::LeftButton);
        // Either way of closing hides the window and writes the box's state, so even a prompt that
        // was never set is written as 0.
        QVERIFY(!w.isVisible());
        const QString expected = shown ? QStringLiteral("1") : QStringLiteral("0");
        QCOMPARE(BdChangeSettings(s.folder()).value(QStringLiteral("启动提示设置"), {}), expected);
        // The session's settings read 1 exactly when the box was checked.
        QCOMPARE(s.settings().startupPrompt(QStringLiteral("0")) == QStringLiteral("1"), shown);
    }

    void companyWindow()
    {
        test::TestSession s;
        {
            Tfrm_reprot w(s.session());
            QCOMPARE(w.windowTitle(), QStringLiteral("公司信息设置"));
            // A fresh company window offers this default name.
            QCOMPARE(w.nameBox()->text(), QStringLiteral("XXXX贸易有限公司"));
            shoot(&w, QStringLiteral("reprot"));
            // Without a telephone the window says so, stays open and stores nothing.
            w.show();
            // OK with no telephone keeps the dialog open, leaves its result Rejected, asks for
            // 销售电话 and leaves 报表参数 empty.
            QTest::mouseClick(w.okButton(), Qt::LeftButton);
            QVERIFY(w.isVisible());
            QCOMPARE(w.result(), int(QDialog::Rejected));
            QCOMPARE(s.prompter().last(), QStringLiteral("请输入销售电话!"));
            QCOMPARE(s.db().countRows(QStringLiteral("报表参数")), 0);
            // Cleared so that the final check covers only the second and third windows.
            s.prompter().clear();
        }
        {
            Tfrm_reprot w(s.session());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.nameBox()->setFocus();
            // Enter in the name box moves focus to the telephone box instead of accepting the
            // dialog.
            QTest::keyClick(w.nameBox(), Qt::Key_Return);
            QVERIFY(w.phoneBox()->hasFocus());
            QTest::keyClicks(w.phoneBox(), QStringLiteral("0571-1234"));
            QTest::mouseClick(w.okButton(), Qt::LeftButton);
            // With a telephone given, OK closes the dialog and stores both fields, which the next
            // window loads.
            QVERIFY(!w.isVisible());
        }
        Tfrm_reprot again(s.session());
        QCOMPARE(again.phoneBox()->text(), QStringLiteral("0571-1234"));
        QCOMPARE(again.nameBox()->text(), QStringLiteral("XXXX贸易有限公司"));
        QVERIFY(s.prompter().shown.isEmpty());
    }

    void sitesWindowAdd()
    {
        test::TestSession s;
        addWarehouses(s.db());
        Tfrm_sell_node w(s.session());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.windowTitle(), QStringLiteral("销售站点设置"));
        // Outside adding, the site name cannot be edited.
        QVERIFY(w.nameBox()->isReadOnly());
        QCOMPARE(w.warehouseBox()->count(), 3);

        // 增加 starts adding and relabels itself 保存. Change, delete and the grid are disabled
        // meanwhile.
        w.addButton()->click();
        QCOMPARE(w.mode(), Tfrm_sell_node::Mode::Adding);
        QCOMPARE(w.addButton()->text(), QStringLiteral("保存"));
        QVERIFY(!w.changeButton()->isEnabled());
        QVERIFY(!w.deleteButton()->isEnabled());
        QVERIFY(!w.grid()->isEnabled());
        QVERIFY(!w.nameBox()->isReadOnly());

        // A fifth character does not fit in eight bytes.
        typeText(w.nameBox(), QStringLiteral("杭州第一店"));
        // The box stops at four of the five characters.
        QCOMPARE(w.nameBox()->text(), QStringLiteral("杭州第一"));
        w.natureBox()->setText(QStringLiteral("直营"));
        w.warehouseBox()->setCurrentIndex(w.warehouseBox()->findText(QStringLiteral("门市")));
        w.remarkBox()->setPlainText(QStringLiteral("城西"));
        shoot(&w, QStringLiteral("sell_node-adding"));
        // A second click on the same button saves. It shows a success message, returns to Normal
        // with the 增加 caption, clears and locks the name, and leaves one grid row.
        w.addButton()->click();
        QCOMPARE(s.prompter().last(), QStringLiteral("站点增加成功!若要生效，请退出重新登入进销存软件系统!"));
        QCOMPARE(w.mode(), Tfrm_sell_node::Mode::Normal);
        QCOMPARE(w.addButton()->text(), QStringLiteral("增加"));
        QVERIFY(w.nameBox()->text().isEmpty());
        QVERIFY(w.nameBox()->isReadOnly());
        QCOMPARE(w.grid()->rowCount(), 1);

        // The same name again: still adding.
        w.addButton()->click();
        w.nameBox()->setText(QStringLiteral("杭州第一"));
        // A name already in use is refused with a message. The window stays in adding and puts
        // focus on the name box.
        w.addButton()->click();
        QCOMPARE(s.prompter().last(), QStringLiteral("已经有此站点了，请用其它的站点名!"));
        QCOMPARE(w.mode(), Tfrm_sell_node::Mode::Adding);
        QVERIFY(w.nameBox()->hasFocus());
        w.nameBox()->clear();
        // An empty name is refused too, so the table still holds only the first site.
        w.addButton()->click();
        QCOMPARE(s.prompter().last(), QStringLiteral("站点名称不能为空!"));
        QCOMPARE(s.db().countRows(QStringLiteral("站点")), 1);
    }

    void sitesWindowChange()
    {
        test::TestSession s;
        addWarehouses(s.db());
        // The 管理人员 of 分店 names a warehouse that is not among the three.
        s.db().exec(QStringLiteral("insert into 站点(站点名称,站点性质,管理人员,备注) values "
                                   "('总店','直营','一号仓','一楼'),('分店','加盟','已撤仓库','')"));
        Tfrm_sell_node w(s.session());
        QCOMPARE(w.grid()->rowCount(), 2);
        shoot(&w, QStringLiteral("sell_node"));

        // A double-click loads the row and starts the change.
        w.rowActivated(rowOf(w.grid(), QStringLiteral("总店")));
        QCOMPARE(w.nameBox()->text(), QStringLiteral("总店"));
        QCOMPARE(w.warehouseBox()->currentText(), QStringLiteral("一号仓"));
        QCOMPARE(w.mode(), Tfrm_sell_node::Mode::Changing);
        QCOMPARE(w.changeButton()->text(), QStringLiteral("保存"));
        QVERIFY(!w.addButton()->isEnabled());
        QVERIFY(!w.deleteButton()->isEnabled());
        // While changing, the name stays read-only, so only the other fields can change.
        QVERIFY(w.nameBox()->isReadOnly());
        w.natureBox()->setText(QStringLiteral("旗舰"));
        // The change button now reads 保存. Clicking it stores 旗舰 and turns the caption back to 修改.
        w.changeButton()->click();
        QCOMPARE(s.prompter().last(), QStringLiteral("修改成功!"));
        QCOMPARE(w.changeButton()->text(), QStringLiteral("修改"));
        QCOMPARE(s.db().column(QStringLiteral("select 站点性质 from 站点 where 站点名称='总店'")),
                 QStringList{"旗舰"});

        // A site whose warehouse is gone keeps it through a change.
        w.rowActivated(rowOf(w.grid(), QStringLiteral("分店")));
        // The box shows 已撤仓库 even though it is not among the listed warehouses, and saving writes
        // it back unchanged.
        QCOMPARE(w.warehouseBox()->currentText(), QStringLiteral("已撤仓库"));
        w.changeButton()->click();
        QCOMPARE(s.db().column(QStringLiteral("select 管理人员 from 站点 where 站点名称='分店'")),
                 QStringList{"已撤仓库"});
    }

    void sitesWindowDelete()
    {
        test::TestSession s;
        Tfrm_sell_node w(s.session());
        // With no sites, change and delete each refuse with a message, and the mode stays Normal.
        w.changeButton()->click();
        QCOMPARE(s.prompter().last(), QStringLiteral("当前没有记录可以修改!"));
        QCOMPARE(w.mode(), Tfrm_sell_node::Mode::Normal);
        w.deleteButton()->click();
        QCOMPARE(s.prompter().last(), QStringLiteral("当前没有站点可以供删除!"));

        s.db().exec(QStringLiteral("insert into 站点(站点名称) values ('总店')"));
        // This window loads the one inserted site. Dropping the table afterwards makes its delete
        // fail in the database.
        Tfrm_sell_node filled(s.session());
        s.prompter().clear();
        s.db().exec(QStringLiteral("drop table 站点"));
        filled.deleteButton()->click();
        // The failure gives exactly one message, of the error kind, and no success message.
        QCOMPARE(s.prompter().shown.size(), 1);
        QCOMPARE(s.prompter().shown.first().kind, MessageKind::Error);
        QVERIFY(!s.prompter().texts().contains(QStringLiteral("删除成功!")));
    }
};

MZT_TEST_MAIN(TestJczlszUi)
#include "tstui_jczlsz.moc"
