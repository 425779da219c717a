/*
 * Checks the application's windows as users meet them. Every window the function table names must
 * open on an empty database without an error prompt. FitIntoScreen and ScreenFitter must place
 * windows by the rules of a data table. Each window, including ones opened only from other
 * windows, must fit a 1024×768 screen with no push or tool button cut off. Window makers come from
 * the registry through registered, from registeredSubWindows, or from the constructors listed in
 * subWindows. checkFitsSmallScreen shows a window, settles its layout, checks its least size, fits
 * it from an off-centre spot and then looks for clipped buttons.
 */
#include "testdb.h"

#include "bank_add_frm.h"
#include "check_khzl_frm.h"
#include "functiontable.h"
#include "gyshz_check_frm.h"
#include "lock_system_frm.h"
#include "main_frm.h"
#include "other_money_inadd_frm.h"
#include "other_money_outadd_frm.h"
#include "screenfit.h"
#include "userlogin_frm.h"
#include "windowregistry.h"

#include <QDialog>
#include <QDir>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>

#include <functional>

using namespace mzt;

namespace {

// A shop counter's screen, and what is left of it for a window's inside below a title bar.
const QRect smallScreen(0, 0, 1024, 768);
// The area starts assumedTitleBarHeight down and loses that much height; fitIntoScreen_data
// expects framed windows to be placed within it and frameless ones within the whole smallScreen.
const QRect smallScreenClientArea(0, assumedTitleBarHeight, 1024, 768 - assumedTitleBarHeight);

using WindowMaker = std::function<QWidget*(Session&)>;

// A registered window as the main window's dispatch makes it.
QWidget* registered(Session& s, const QString& windowClass, int setupPage = -1)
{
    // An unregistered class gives an empty factory and so a null window; when the caller names no
    // setup page, -1 is passed.
    const auto make = WindowRegistry::instance().factory(windowClass);
    return make ? make(s, nullptr, setupPage) : nullptr;
}

// Windows opened from the registered ones that users meet daily, built as their openers build them.
const QList<std::pair<QString, WindowMaker>>& subWindows()
{
    // Built once on first call; each entry builds its window through its own constructor rather
    // than through the registry.
    static const QList<std::pair<QString, WindowMaker>> windows{
        {QStringLiteral("Tfrm_check_khzl"), [](Session& s) { return new Tfrm_check_khzl(s); }},
        {QStringLiteral("Tfrm_gyshz_check"), [](Session& s) { return new Tfrm_gyshz_check(s); }},
        {QStringLiteral("Tfrm_bank_add"), [](Session& s) { return new Tfrm_bank_add(s); }},
        {QStringLiteral("Tfrm_other_money_inadd"),
         [](Session& s) { return new Tfrm_other_money_inadd(s, std::nullopt); }},
        {QStringLiteral("Tfrm_other_money_outadd"),
         [](Session& s) { return new Tfrm_other_money_outadd(s, std::nullopt); }},
        {QStringLiteral("TFrmUserLogin"),
         [](Session& s) {
             // The login window is prepared with 0 before it is returned, so it is measured in its
             // prepared state.
             auto* w = new TFrmUserLogin(s);
             w->prepare(0);
             return w;
         }},
        {QStringLiteral("Tfrm_lock_system"), [](Session& s) { return new Tfrm_lock_system(s); }},
    };
    return windows;
}

// Registered windows that no menu entry opens but other windows do.
const QStringList registeredSubWindows{
    QStringLiteral("TFrm_product"),           QStringLiteral("Tfrm_splebei_new"),
    QStringLiteral("Tfrm_tree_check"),        QStringLiteral("Tfrm_locate_sell"),
    QStringLiteral("Tfrm_xsthgl_modi_loc"),   QStringLiteral("Tfrm_locate_modi_input"),
    QStringLiteral("Tfrm_locate_retrn_modi"), QStringLiteral("Tfrm_other_input_loca"),
    QStringLiteral("Tfrm_khth_loc"),          QStringLiteral("Tfrm_other_input_loc"),
    QStringLiteral("Tfrm_other_out_loc"),     QStringLiteral("Tfrm_yskgl_add"),
    QStringLiteral("Tfrm_yfkgl_add"),         QStringLiteral("Tfrm_xsskgl_addsk"),
    QStringLiteral("Tfrm_fkgl_add"),
};

// The first shown widget of the list that the window does not show whole: cut by the window's
// edge or by a part of the window it sits in.
QString firstCutOff(QWidget* window, const QList<QWidget*>& widgets)
{
    // Widgets hidden within window are skipped. For each shown one, its rect is carried up one
    // parent at a time and must lie inside that parent's rect at every step. Example: a 100×30
    // button at (10,10) in a frame 90 wide becomes (10,10,100,30) in frame coordinates, which
    // (0,0,90,h) does not contain, so the button is reported with the frame's class. Each widget
    // must be a descendant of window, since the walk stops only on reaching it.
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(window))
            continue;
        QRect r = w->rect();
        for (QWidget* inner = w; inner != window; inner = inner->parentWidget()) {
            // Moving by the child's position turns the rect into its parent's coordinates before
            // the parent is checked.
            r.translate(inner->pos());
            if (!inner->parentWidget()->rect().contains(r)) {
                const auto* b = qobject_cast<QAbstractButton*>(w);
                // Buttons are named by their text and other widgets by object name, followed by
                // the class of the widget that clips them.
                return w->metaObject()->className() + QStringLiteral(" ") +
                       (b ? b->text() : w->objectName()) + QStringLiteral(" cut by ") +
                       inner->parentWidget()->metaObject()->className();
            }
        }
    }
    // An empty string means nothing in the list is cut off.
    return {};
}

// Only push and tool buttons are collected; other QAbstractButton kinds such as check boxes and
// radio buttons stay out of the clipping check.
QList<QWidget*> buttonsOf(QWidget* window)
{
    QList<QWidget*> buttons;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b))
            buttons.append(b);
    return buttons;
}

// Pending events are processed and the layout is activated, so that sizes and positions are final
// before anything measures them.
void settle(QWidget* window)
{
    QCoreApplication::processEvents();
    if (window->layout())
        window->layout()->activate();
}

// A window as it opens on a 1024×768 screen: its least size fits, and placed anywhere it is
// brought inside, with each of its buttons shown whole.
void checkFitsSmallScreen(QWidget* w)
{
    w->show();
    settle(w);
    // For each dimension the least size takes the larger of the layout's minimum hint and any
    // explicit minimum size.
    const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
    QVERIFY2(least.width() <= smallScreenClientArea.width() &&
                 least.height() <= smallScreenClientArea.height(),
             qPrintable(QStringLiteral("least size %1×%2").arg(least.width()).arg(least.height())));
    // At (300,200), any window wider than 724 or taller than 568 runs off the screen's right or
    // bottom edge, so FitIntoScreen has to bring it in for the next check to pass.
    w->move(300, 200);
    FitIntoScreen(w, smallScreen);
    settle(w);
    // The frame geometry, title bar included, must lie inside the whole screen.
    QVERIFY2(
        smallScreen.contains(w->frameGeometry()),
        qPrintable(
            QStringLiteral("at %1,%2 size %3×%4").arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())));
    // Clipping is checked after fitting, because a shrunk window can cut off buttons that its full
    // size showed.
    const QString cut = firstCutOff(w, buttonsOf(w));
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

// Pictures of the windows as a 1024×768 screen shows them, when MZT_SHOTS names a folder.
void saveShot(QWidget* w, const QString& name)
{
    // With MZT_SHOTS unset or empty, nothing is written. Otherwise the folder is created as needed
    // and the picture is saved as fit_<name>.png, and the test fails if the save does.
    const QString folder = qEnvironmentVariable("MZT_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QVERIFY(w->grab().save(folder + QStringLiteral("/fit_") + name + QStringLiteral(".png")));
}

} // namespace

// Lets a WindowMaker be stored in a QTest data column and read back with QFETCH.
Q_DECLARE_METATYPE(WindowMaker)

// Every registered window opens on an empty database without an error, and the main
// window shows each of its pages; every window fits a 1024×768 screen.
class TestWindows final : public QObject
{
    Q_OBJECT
private slots:
    // Windows must be registered before any test looks them up in the registry.
    void initTestCase() { registerAllWindows(); }

    void everyRegisteredWindowOpens()
    {
        test::TestSession s;
        int opened = 0;
        // Function table entries whose window is not registered are skipped; one class can open
        // several times with different setup pages.
        for (const FunctionEntry& f : functionTable()) {
            const auto make = WindowRegistry::instance().factory(f.window);
            if (!make)
                continue;
            QDialog* w = make(s.session(), nullptr, f.setupPage);
            QVERIFY2(w, qPrintable(f.window));
            w->show();
            // Every window must set a title.
            QVERIFY2(!w->windowTitle().isEmpty(), qPrintable(f.window));
            // Pictures go to the temporary folder, named by class and setup page, except on the
            // Postgres run.
            if (!test::onPostgres())
                w->grab().save(
                    QDir::temp().filePath(QStringLiteral("mzt-%1-%2.png").arg(f.window).arg(f.setupPage)));
            delete w;
            ++opened;
        }
        // Fails when nothing was opened, which would otherwise let the loop pass without checking
        // any window.
        QVERIFY(opened > 0);
        // The scripted prompter records messages throughout the loop; a message of kind Error from
        // any window fails the test.
        for (const auto& shown : s.prompter().shown)
            QVERIFY2(shown.kind != MessageKind::Error, qPrintable(shown.text));
    }

    void fitIntoScreen_data()
    {
        QTest::addColumn<QRect>("before");
        QTest::addColumn<QSize>("least");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<bool>("frameless");
        QTest::addColumn<QRect>("after");
        // Each row gives the geometry before fitting, an optional minimum size, whether the window
        // was placed with setGeometry or only resized, whether it is frameless, and the expected
        // geometry. Example for off the right and bottom: 700+600 passes 1024, so x becomes
        // 1024-600 = 424; 600+400 passes 768, so y becomes 768-400 = 368.
        const QRect area = smallScreenClientArea;
        QTest::newRow("inside: untouched")
            << QRect(100, 100, 600, 400) << QSize() << true << false << QRect(100, 100, 600, 400);
        QTest::newRow("larger: shrinks into the area")
            << QRect(50, 50, 1200, 900) << QSize() << true << false << area;
        // Only the oversized dimension changes: the width of 1100 becomes 1024 and x moves to 0,
        // while y and the height stay.
        QTest::newRow("wider: only the width shrinks")
            << QRect(100, 100, 1100, 500) << QSize() << true << false << QRect(0, 100, 1024, 500);
        QTest::newRow("off the right and bottom: moves in")
            << QRect(700, 600, 600, 400) << QSize() << true << false << QRect(424, 368, 600, 400);
        QTest::newRow("under the title bar: moves down") << QRect(10, 0, 600, 400) << QSize() << true << false
                                                         << QRect(10, assumedTitleBarHeight, 600, 400);
        QTest::newRow("never placed, fitting: left to the window manager")
            << QRect(0, 0, 800, 600) << QSize() << false << false << QRect(0, 0, 800, 600);
        // An unplaced window too wide for the area has its width cut to 1024 and is centred
        // vertically in the area below the title bar.
        QTest::newRow("never placed, larger: centred") << QRect(0, 0, 1200, 600) << QSize() << false << false
                                                       << QRect(0, assumedTitleBarHeight + 70, 1024, 600);
        // The width shrinks from 1200 only down to the minimum of 1100, and the window goes to x
        // 0; the height of 400 already fits.
        QTest::newRow("least size wider than the area: kept, at the left")
            << QRect(10, 40, 1200, 400) << QSize(1100, 300) << true << false << QRect(0, 40, 1100, 400);
        // A frameless window gets the whole screen, including the strip kept for a title bar.
        QTest::newRow("frameless: no room for a title bar")
            << QRect(50, 50, 1200, 900) << QSize() << true << true << smallScreen;
    }

    void fitIntoScreen()
    {
        QFETCH(QRect, before);
        QFETCH(QSize, least);
        QFETCH(bool, placed);
        QFETCH(bool, frameless);
        QFETCH(QRect, after);
        QWidget w(nullptr, frameless ? Qt::FramelessWindowHint : Qt::WindowFlags());
        if (least.isValid())
            w.setMinimumSize(least);
        // An unplaced window is only resized and never given a position, which gives the never
        // placed rows.
        if (placed)
            w.setGeometry(before);
        else
            w.resize(before.size());
        // FitIntoScreen returns true exactly when it changed the geometry, which the row shows as
        // after differing from before.
        QCOMPARE(FitIntoScreen(&w, smallScreen), after != before);
        QCOMPARE(w.geometry(), after);
    }

    // Installed on the application, the fitter fits each window into its screen as it shows.
    void screenFitterFitsShownWindows()
    {
        ScreenFitter fitter;
        // The filter is installed on the application for this one show and removed right after, so
        // later tests see no fitting they did not ask for.
        qApp->installEventFilter(&fitter);
        QWidget w;
        const QRect available = w.screen()->availableGeometry();
        // The window starts 40 in and is 300 wider and 200 taller than the available area, so the
        // fitter must both move it and shrink it.
        w.setGeometry(available.x() + 40, available.y() + 40, available.width() + 300,
                      available.height() + 200);
        w.show();
        qApp->removeEventFilter(&fitter);
        QVERIFY(available.contains(w.frameGeometry()));
        // The width equals the available width, so the window was shrunk to fit and not just
        // moved.
        QCOMPARE(w.frameGeometry().width(), available.width());
        // A maximised window is the window manager's.
        QWidget big;
        big.setGeometry(available.adjusted(0, 0, 400, 400));
        big.setWindowState(Qt::WindowMaximized);
        // FitIntoScreen leaves a maximised window alone and reports no change, even though its
        // geometry exceeds the area.
        QVERIFY(!FitIntoScreen(&big, available));
    }

    void windowsFitSmallScreen_data()
    {
        // Skipped on Postgres, where the rows would check the same layouts again.
        if (test::onPostgres())
            QSKIP("sizes are the same on both databases");
        QTest::addColumn<WindowMaker>("make");
        QStringList seen;
        for (const FunctionEntry& f : functionTable()) {
            // Rows are named by window class, with /page appended when the entry has a setup page,
            // so one class can give several rows.
            const QString name =
                f.setupPage < 0 ? f.window : f.window + QStringLiteral("/%1").arg(f.setupPage);
            // A name seen before, or a window not in the registry, gives no row; a repeat would
            // duplicate the data tag.
            if (seen.contains(name) || !WindowRegistry::instance().contains(f.window))
                continue;
            seen.append(name);
            // f is captured by value, so the maker outlives the loop variable.
            QTest::newRow(qPrintable(name))
                << WindowMaker([f](Session& s) { return registered(s, f.window, f.setupPage); });
        }
        // Sub-windows that a menu entry already covered are not added twice.
        for (const QString& name : registeredSubWindows) {
            if (seen.contains(name))
                continue;
            seen.append(name);
            QTest::newRow(qPrintable(name))
                << WindowMaker([name](Session& s) { return registered(s, name); });
        }
        // subWindows entries are added without the seen check.
        for (const auto& [name, make] : subWindows())
            QTest::newRow(qPrintable(name)) << make;
    }

    void windowsFitSmallScreen()
    {
        QFETCH(WindowMaker, make);
        test::TestSession s;
        // The unique_ptr deletes the window whatever the outcome.
        std::unique_ptr<QWidget> w(make(s.session()));
        QVERIFY(w);
        checkFitsSmallScreen(w.get());
        // A window that failed the check is not photographed.
        if (QTest::currentTestFailed())
            return;
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        // Only these three rows are saved as pictures.
        if (name == QStringLiteral("Tfrm_spzl") || name == QStringLiteral("TFrm_product") ||
            name == QStringLiteral("Tfrm_khzl"))
            saveShot(w.get(), name);
    }

    // The main window after login, fitted to a 1024×768 screen, on each of its pages.
    void mainWindowPages()
    {
        if (test::onPostgres())
            QSKIP("the pictures are the same on both databases");
        test::TestSession s;
        Tfrm_main w(s.session());
        // Started at 1280×800, larger than the small screen, so checkFitsSmallScreen has to shrink
        // it.
        w.resize(1280, 800);
        // Administrator visibility is applied before the logged-in state is shown, so the checks
        // run on what that visibility leaves shown.
        w.applyAdministratorVisibility();
        w.showLoggedIn();
        checkFitsSmallScreen(&w);
        if (QTest::currentTestFailed())
            return;
        // Pages 1 to 5 are shown in turn. The current page's button text must end in ">>", and the
        // page's shortcut labels join the buttons in the clipping check.
        for (int page = 1; page <= 5; ++page) {
            w.showPage(page);
            QVERIFY(w.pageButtonText(page).endsWith(QStringLiteral(">>")));
            settle(&w);
            QList<QWidget*> shown = buttonsOf(&w);
            for (ShortcutLabel* l : w.pageShortcuts(page))
                shown.append(l);
            const QString cut = firstCutOff(&w, shown);
            QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("page %1: ").arg(page) + cut));
            // Every page picture goes to the temporary folder; saveShot also saves one when
            // MZT_SHOTS is set.
            w.grab().save(QDir::temp().filePath(QStringLiteral("mzt-main-page%1.png").arg(page)));
            saveShot(&w, QStringLiteral("Tfrm_main_page%1").arg(page));
        }
    }
};

MZT_TEST_MAIN(TestWindows)
#include "tstui_windows.moc"
