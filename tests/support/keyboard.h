#pragma once

// Keyboard work in widget tests: what a user types and presses reaches the widget that has the
// focus, as it would on screen. Header-only, for widget tests.

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace mzt::test {

inline void showActive(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

inline QWidget* focused()
{
    return QApplication::focusWidget();
}

// Types text into whatever has the focus, as a scanner or an input method hands it over.
inline void typeText(const QString& text)
{
    for (const QChar c : text) {
        QWidget* w = focused();
        QVERIFY(w);
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* w = focused();
    QVERIFY(w);
    QTest::keyClick(w, key, modifiers);
}

} // namespace mzt::test
