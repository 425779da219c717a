#pragma once

// Modal windows in widget tests: a step that runs once the window that opens next is up,
// while the code under test waits in its exec(). Header-only, for widget tests.

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace mzt::test {

// Runs a step on the modal window that opens next, once it is up.
inline void onNextModal(std::function<void(QWidget*)> step)
{
    QTimer::singleShot(0, [step = std::move(step)] {
        if (QWidget* w = QApplication::activeModalWidget())
            step(w);
    });
}

// Closes the modal window that opens next; its class name lands in seenClass when given.
inline void closeNextModal(QString* seenClass = nullptr)
{
    onNextModal([seenClass](QWidget* w) {
        if (seenClass)
            *seenClass = QString::fromLatin1(w->metaObject()->className());
        w->close();
    });
}

} // namespace mzt::test
