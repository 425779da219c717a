/*
 * Opens dialogs by class name through one process-wide look-up function that SetWindowLookup
 * replaces. OpenWindowModal asks the look-up for a factory, makes the dialog, runs the optional
 * prepare step and then runs the dialog modally. A unique_ptr owns the dialog and deletes it on
 * every return, and a DbError from making or preparing it is shown through the session's prompter.
 */
#include "windowopener.h"

#include "database.h"
#include "prompter.h"
#include "session.h"

#include <QDialog>

#include <memory>

namespace mzt {

namespace {

WindowLookup& lookup()
{
    static WindowLookup theLookup;
    return theLookup;
}

} // namespace

void SetWindowLookup(WindowLookup l)
{
    lookup() = std::move(l);
}

bool CanOpenWindow(const QString& windowClass)
{
    // True only when a look-up is set and it returns a non-empty factory for the class.
    return lookup() && lookup()(windowClass);
}

bool OpenWindowModal(Session& session, QWidget* parent, const QString& windowClass)
{
    return OpenWindowModal(session, parent, windowClass, {});
}

bool OpenWindowModal(Session& session, QWidget* parent, const QString& windowClass,
                     const std::function<bool(QDialog*)>& prepare)
{
    if (!lookup())
        return false;
    const WindowFactory make = lookup()(windowClass);
    if (!make)
        return false;
    std::unique_ptr<QDialog> w;
    try {
        w.reset(make(session, parent));
    } catch (const DbError& e) {
        session.prompter.error(e.message());
        return false;
    }
    if (!w)
        return false;
    try {
        if (prepare && !prepare(w.get()))
            return false;
    } catch (const DbError& e) {
        session.prompter.error(e.message());
        return false;
    }
    w->exec();
    return true;
}

} // namespace mzt
