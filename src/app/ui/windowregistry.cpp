/*
 * Maps window class names to factories in one process-wide registry, and opens those windows on
 * request. Dispatcher::open may first write an operation-log entry, then hands over to
 * ShowChildWindow. ShowChildWindow checks the right and looks up the factory. It then either runs
 * the dialog modally and deletes it, or shows it non-modally and remembers it in m_open, so a
 * repeated request raises that window instead of creating another. Factory exceptions are reported
 * through the session prompter and give nullptr.
 */
#include "windowregistry.h"

#include "database.h"
#include "prompter.h"
#include "rights.h"

#include <QDialog>

namespace mzt {

WindowRegistry& WindowRegistry::instance()
{
    // Function-local static, created on first use and shared by registration code and every
    // Dispatcher.
    static WindowRegistry registry;
    return registry;
}

void WindowRegistry::add(const QString& windowClass, Factory factory)
{
    // QHash::insert replaces any factory already stored under the same class name, so the later
    // registration wins.
    m_factories.insert(windowClass, std::move(factory));
}

bool Dispatcher::isOpen(const QString& windowClass) const
{
    // QPointer turns null when the window is destroyed, so a closed non-modal window
    // (WA_DeleteOnClose) reads as not open without being removed from m_open.
    return !m_open.value(windowClass).isNull();
}

QWidget* Dispatcher::ShowChildWindow(const QString& right, const QString& windowClass, OpenMode mode,
                                     int setupPage, QWidget* frame)
{
    // An empty right means the entry needs no right.
    if (!right.isEmpty() && !CheckRight(m_s, right))
        return nullptr;
    const WindowRegistry::Factory make = WindowRegistry::instance().factory(windowClass);
    // An unregistered class opens nothing and reports nothing.
    if (!make)
        return nullptr;
    if (mode == OpenMode::NonModal) {
        // Only non-modal requests reuse a window; a modal request always builds a new dialog.
        if (QWidget* w = m_open.value(windowClass)) {
            w->showNormal();
            w->raise();
            w->activateWindow();
            return w;
        }
    }
    QDialog* w = nullptr;
    try {
        w = make(m_s, frame, setupPage);
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return nullptr;
    } catch (const std::exception& e) {
        m_s.prompter.error(QString::fromUtf8(e.what()));
        return nullptr;
    }
    if (!w)
        return nullptr;
    if (mode == OpenMode::NonModal) {
        // Deletion on close is what nulls the QPointer kept in m_open.
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setModal(false);
        if (frame)
            w->move(frame->mapToGlobal(QPoint(0, 0)));
        m_open.insert(windowClass, w);
        w->show();
        return w;
    }
    // exec blocks until the dialog closes, and the dialog is deleted here, so modal opens always
    // return nullptr.
    w->exec();
    delete w;
    return nullptr;
}

QWidget* Dispatcher::open(const FunctionEntry& entry, QWidget* frame)
{
    // The right is checked before logging so a refused entry writes no log; ShowChildWindow checks
    // the same right again afterwards.
    if (!entry.logText.isEmpty()) {
        // These entries log the opening once the right is known to be there.
        if (!entry.right.isEmpty() && !CheckRight(m_s, entry.right))
            return nullptr;
        try {
            WriteOperationLog(m_s.db, m_s.login.ComputerName, m_s.login.OperatorName, m_s.login.JobNo,
                              entry.logNature, entry.logText);
        } catch (const DbError& e) {
            m_s.prompter.error(e.message());
            return nullptr;
        }
    }
    return ShowChildWindow(entry.right, entry.window, entry.mode, entry.setupPage, frame);
}

} // namespace mzt
