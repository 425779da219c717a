/*
 * Registers every window once, then finds each order caption's function-table entry and opens it
 * through Dispatcher::open, checking the window class, title, visibility and that it is not modal.
 * A second open, after another widget became active, returns the same window, activates it and
 * leaves one visible top-level of its class. After close the QPointer goes null, and the next open
 * builds a new window.
 */
#include "keyboard.h"
#include "testdb.h"

#include "functiontable.h"
#include "windowregistry.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <algorithm>

using namespace mzt;

namespace {

// Searches the table in order and returns the first entry with that caption, or nullptr when none
// matches.
const FunctionEntry* entryOf(const QString& caption)
{
    for (const FunctionEntry& e : functionTable()) {
        if (e.caption == caption)
            return &e;
    }
    return nullptr;
}

} // namespace

// The order windows open from the menu without blocking it, once: a second open brings the
// open window to the front.
class TestOrderWindowOpening final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the whole case, so the full registry stays in place across all rows.
    void initTestCase()
    {
        WindowRegistry::instance().clear();
        registerAllWindows();
    }

    void openOnceAndComeToTheFront_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("title");
        QTest::newRow("customer orders") << QStringLiteral("销售订单") << QStringLiteral("Tfrm_xsdjgl_modi")
                                         << QStringLiteral("客户订单管理");
        QTest::newRow("purchase orders") << QStringLiteral("采购订货开票") << QStringLiteral("Tfrm_cggl_modi")
                                         << QStringLiteral("采购订单管理");
    }
    void openOnceAndComeToTheFront()
    {
        QFETCH(QString, caption);
        QFETCH(QString, windowClass);
        QFETCH(QString, title);
        test::TestSession s;
        const FunctionEntry* entry = entryOf(caption);
        QVERIFY(entry);
        QCOMPARE(entry->window, windowClass);
        QCOMPARE(entry->mode, OpenMode::NonModal);
        Dispatcher d(s.session());
        QPointer<QWidget> first = d.open(*entry, nullptr);
        QVERIFY(first);
        // The meta-object class name carries the "mzt::" namespace prefix.
        QCOMPARE(QString::fromUtf8(first->metaObject()->className()), QStringLiteral("mzt::") + windowClass);
        QCOMPARE(first->windowTitle(), title);
        QVERIFY(first->isVisible());
        QVERIFY(!qobject_cast<QDialog*>(first.data())->isModal());

        // Another window in front; the menu entry again brings the order window back.
        QWidget other;
        test::showActive(&other);
        QCOMPARE(QApplication::activeWindow(), &other);
        QCOMPARE(d.open(*entry, nullptr), first.data());
        QTRY_COMPARE(QApplication::activeWindow(), first.data());
        const QWidgetList tops = QApplication::topLevelWidgets();
        QCOMPARE(std::count_if(tops.begin(), tops.end(),
                               [&](QWidget* w) { return w->isVisible() && w->metaObject() == first->metaObject(); }),
                 1);

        // Closed, it is gone; the next open makes a new one.
        first->close();
        // A null QPointer shows the window was deleted, not only hidden; QTRY waits for that
        // deletion.
        QTRY_VERIFY(first.isNull());
        QVERIFY(!d.isOpen(windowClass));
        QWidget* again = d.open(*entry, nullptr);
        QVERIFY(again);
        QVERIFY(d.isOpen(windowClass));
        again->close();
        QTRY_VERIFY(!d.isOpen(windowClass));
    }
};

MZT_TEST_MAIN(TestOrderWindowOpening)
#include "tstui_orderwindows.moc"
