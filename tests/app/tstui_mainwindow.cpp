/*
 * Tests the main window's dispatcher, menus, page buttons, close handling, lock window and login
 * dialog by driving the widgets directly. Before every test, init empties the window registry,
 * registers two probe factories and resets the creation counter, so each window the dispatcher
 * builds is counted. ShowChildWindow checks the caption's right first, builds a new modal window
 * on every call and returns the open non-modal window instead of building another. The dialog
 * tests wait until the window is exposed and active, because focus changes and key clicks trigger
 * the job lookups.
 */
#include "testdb.h"

#include "functiontable.h"
#include "lock_system_frm.h"
#include "main_frm.h"
#include "userlogin_frm.h"
#include "windowregistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

using namespace mzt;

namespace {

// Counts ProbeWindow constructions since the last init; 0 after a refusal shows that the factory
// never ran.
int g_created = 0;

// A window that closes itself as soon as it is shown modally.
class ProbeWindow final : public QDialog
{
public:
    // With closeAtOnce, accept() is queued on a zero timer, so a modal window returns as soon as
    // its event loop starts instead of blocking the test.
    ProbeWindow(QWidget* parent, bool closeAtOnce) : QDialog(parent)
    {
        ++g_created;
        if (closeAtOnce)
            QTimer::singleShot(0, this, &QDialog::accept);
    }
};

} // namespace

class TestMainWindow final : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        g_created = 0;
        WindowRegistry::instance().clear();
        // The factories ignore the session and the int argument; only these two window classes are
        // registered for these tests.
        WindowRegistry::instance().add(QStringLiteral("Tfrm_kcloc_chose"), [](Session&, QWidget* p, int) {
            return new ProbeWindow(p, true);
        });
        WindowRegistry::instance().add(QStringLiteral("Tfrm_cggl_modi"), [](Session&, QWidget* p, int) {
            return new ProbeWindow(p, false);
        });
    }

    // Clearing 888's stock-query right makes ShowChildWindow return nullptr with a warning before
    // any window is built.
    void refusalWithoutRight()
    {
        test::TestSession s;
        s.db().exec(QStringLiteral("update 权限密码 set 库存查询 = 0 where 工号 = '888'"));
        Dispatcher d(s.session());
        QCOMPARE(d.ShowChildWindow(QStringLiteral("库存查询"), QStringLiteral("Tfrm_kcloc_chose"), OpenMode::Modal, -1, nullptr),
                 nullptr);
        QCOMPARE(g_created, 0);
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("对不起,你没有操作此功能的权限,请您联系-系统管理员")});
        QCOMPARE(s.prompter().shown.first().title, QStringLiteral("操作提示"));
        QCOMPARE(s.prompter().shown.first().kind, MessageKind::Warning);
    }

    // Modal windows are not reused: two calls build two windows and show no prompt.
    void modalWindowWithRight()
    {
        test::TestSession s;
        Dispatcher d(s.session());
        d.ShowChildWindow(QStringLiteral("库存查询"), QStringLiteral("Tfrm_kcloc_chose"), OpenMode::Modal, -1, nullptr);
        d.ShowChildWindow(QStringLiteral("库存查询"), QStringLiteral("Tfrm_kcloc_chose"), OpenMode::Modal, -1, nullptr);
        QCOMPARE(g_created, 2);
        QVERIFY(s.prompter().shown.isEmpty());
    }

    // The second non-modal call returns the same pointer without building another; after a close,
    // the dispatcher no longer reports the window open, and the next call builds a new one.
    void nonModalOpensOnce()
    {
        test::TestSession s;
        Dispatcher d(s.session());
        QWidget* first = d.ShowChildWindow(QStringLiteral("进货订单开票"), QStringLiteral("Tfrm_cggl_modi"),
                                           OpenMode::NonModal, -1, nullptr);
        QVERIFY(first);
        QWidget* second = d.ShowChildWindow(QStringLiteral("进货订单开票"), QStringLiteral("Tfrm_cggl_modi"),
                                            OpenMode::NonModal, -1, nullptr);
        QCOMPARE(second, first);
        QCOMPARE(g_created, 1);
        first->close();
        // Events are processed and a short wait follows, so that the close is handled before
        // isOpen is asked.
        QApplication::processEvents();
        QTest::qWait(10);
        QVERIFY(!d.isOpen(QStringLiteral("Tfrm_cggl_modi")));
        QVERIFY(d.ShowChildWindow(QStringLiteral("进货订单开票"), QStringLiteral("Tfrm_cggl_modi"), OpenMode::NonModal,
                                  -1, nullptr));
        QCOMPARE(g_created, 2);
    }

    // Menu groups and entries appear only for registered windows, so the about group and the
    // member list are absent.
    void menusShowOnlyRegisteredWindows()
    {
        test::TestSession s;
        Tfrm_main w(s.session());
        QCOMPARE(w.windowTitle(), QStringLiteral("铭泽通进销存财务一体化"));
        QStringList groups;
        for (QAction* a : w.menuBar()->actions())
            groups.append(a->text());
        QVERIFY(groups.contains(QStringLiteral("[仓库管理]")));
        QVERIFY(groups.contains(QStringLiteral("[系统控制]")));
        QVERIFY(!groups.contains(QStringLiteral("[关于软件]")));
        // The stock query shows on the purchase, sales and stock pages.
        for (int page : {PagePurchase, PageSales, PageStock}) {
            QStringList captions;
            for (auto* l : w.pageShortcuts(page))
                captions.append(l->text());
            QVERIFY2(captions.contains(QStringLiteral("商品库存")), qPrintable(captions.join(',')));
        }
        // None of the registered windows has a finance-page shortcut.
        QVERIFY(w.pageShortcuts(PageFinance).isEmpty());
        // The purchase order entry (its window registered here) is in the menu; the member
        // list stays out of it although its window exists.
        QStringList entries;
        for (QAction* group : w.menuBar()->actions())
            for (QAction* a : group->menu()->actions())
                entries << a->text();
        QVERIFY(entries.contains(QStringLiteral("采购订货开票")));
        QVERIFY(!entries.contains(QStringLiteral("会员资料设置")));
        QCOMPARE(w.shortcutMenu()->actions().size(), 1); // 锁定计算机
    }

    // The purchase page is shown first; showPage moves the ">>" mark from the old page's button to
    // the new one.
    void pageButtons()
    {
        test::TestSession s;
        Tfrm_main w(s.session());
        QCOMPARE(w.currentPage(), int(PagePurchase));
        QCOMPARE(w.pageButtonText(PagePurchase), QStringLiteral("      采购管理>>"));
        w.showPage(PageFinance);
        QCOMPARE(w.pageButtonText(PageFinance), QStringLiteral("      财务管理>>"));
        QCOMPARE(w.pageButtonText(PagePurchase), QStringLiteral("      采购管理"));
        QCOMPARE(w.currentPage(), int(PageFinance));
    }

    // close() is refused while locked, with a message; once unlocked, answering no to the exit
    // question also refuses it.
    void closingWhileLockedIsRefused()
    {
        test::TestSession s;
        Tfrm_main w(s.session());
        s.login().LockState = QStringLiteral("NO");
        w.show();
        QVERIFY(!w.close());
        QCOMPARE(s.prompter().last(), QStringLiteral("系统已经锁定，暂不能关闭系统,请解锁后再关闭系统!"));
        s.login().LockState = QStringLiteral("OK");
        s.prompter().answers = {false};
        QVERIFY(!w.close());
    }

    void lockWindow()
    {
        test::TestSession s;
        Tfrm_lock_system lock(s.session());
        QCOMPARE(lock.windowTitle(), QStringLiteral("鸿昇软件-系统锁定"));
        lock.show();
        if (!test::onPostgres())
            lock.grab().save(QDir::temp().filePath(QStringLiteral("mzt-lock.png")));
        // Escape does not unlock.
        QTest::keyClick(&lock, Qt::Key_Escape);
        QVERIFY(lock.isVisible());
        // Checking the admin box prompts for the administrator's password.
        lock.adminBox()->setChecked(true);
        QCOMPARE(s.prompter().last(), QStringLiteral("请输入系统管理员的密码解锁!"));
        lock.passwordBox()->setText(QStringLiteral("wrong"));
        // A wrong password shows the error, empties the box and keeps the window open.
        lock.unlock();
        QCOMPARE(s.prompter().last(), QStringLiteral("对不起,系统管理员密码错误!不能解锁!"));
        QVERIFY(lock.passwordBox()->text().isEmpty());
        QVERIFY(lock.isVisible());
        // An empty password unlocks, because 888's stored password is empty in the default
        // session.
        lock.passwordBox()->setText(QString());
        lock.unlock();
        QVERIFY(!lock.isVisible());
        QCOMPARE(lock.result(), int(QDialog::Accepted));
    }

    // Return in the job box or its line edit runs the lookup: an unknown number shows a message
    // and leaves the name empty, while a known one fills the name and moves focus to the password
    // box. It never logs in.
    void enterInJobBox_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<bool>("toLineEdit");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("unknown number") << "777" << false << "" << QStringList{"对不起，此工号不存在!"};
        QTest::newRow("unknown number, typed in the box") << "777" << true << "" << QStringList{"对不起，此工号不存在!"};
        QTest::newRow("known number") << "888" << false << "系统管理员" << QStringList{};
    }
    void enterInJobBox()
    {
        QFETCH(QString, job);
        QFETCH(bool, toLineEdit);
        QFETCH(QString, name);
        QFETCH(QStringList, messages);
        test::TestSession s;
        s.login() = LoginContext{};
        TFrmUserLogin dialog(s.session());
        dialog.prepare(0);
        dialog.show();
        // The dialog must be exposed and active so that setFocus and the key clicks reach the job
        // box.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        dialog.jobBox()->setFocus();
        dialog.jobBox()->setEditText(job);
        // Clears the prompts from setup so that only those caused by Return are compared.
        s.prompter().clear();
        QWidget* target = toLineEdit ? static_cast<QWidget*>(dialog.jobBox()->lineEdit()) : dialog.jobBox();
        QTest::keyClick(target, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(s.prompter().texts(), messages);
        QCOMPARE(dialog.nameBox()->text(), name);
        // Retried because the focus move can happen after queued events.
        QTRY_COMPARE(dialog.passwordBox()->hasFocus(), !name.isEmpty());
        QVERIFY(!s.login().loggedIn);
    }

    void loginDialog()
    {
        test::TestSession s;
        s.login() = LoginContext{};
        TFrmUserLogin dialog(s.session());
        dialog.prepare(0);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("用户登陆"));
        // The session holds only job 888, so the combo has one entry.
        QCOMPARE(dialog.jobBox()->count(), 1);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // An unknown job number: the message, the boxes emptied, no login.
        dialog.jobBox()->setEditText(QStringLiteral("777"));
        // Moving focus off the job box runs the lookup.
        dialog.passwordBox()->setFocus();
        QTRY_COMPARE(s.prompter().last(), QStringLiteral("对不起，此工号不存在!"));
        QVERIFY(dialog.nameBox()->text().isEmpty());
        dialog.loginButton()->click();
        QVERIFY(!s.login().loggedIn);
        // "888" with an empty password logs in.
        dialog.jobBox()->setEditText(QStringLiteral("888"));
        // Focus returns to the job box and leaves it again, so the lookup runs a second time, now
        // for 888.
        dialog.jobBox()->setFocus();
        QTRY_VERIFY(dialog.jobBox()->hasFocus());
        dialog.passwordBox()->setFocus();
        QTRY_COMPARE(dialog.nameBox()->text(), QStringLiteral("系统管理员"));
        // Return in the password box logs in and accepts the dialog.
        QTest::keyClick(dialog.passwordBox(), Qt::Key_Return);
        QVERIFY(s.login().loggedIn);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        dialog.grab().save(QDir::temp().filePath(QStringLiteral("mzt-login.png")));
    }
};

MZT_TEST_MAIN(TestMainWindow)
#include "tstui_mainwindow.moc"
