#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace mzt {

struct Session;

// Windows of another folder by class name ("Tfrm_reprot"), found through the program's window
// registry, which sets the look-up once at start-up. A folder's windows open each other's
// windows this way without linking to them.
using WindowFactory = std::function<QDialog*(Session&, QWidget* parent)>;
using WindowLookup = std::function<WindowFactory(const QString& windowClass)>;

void SetWindowLookup(WindowLookup lookup);
bool CanOpenWindow(const QString& windowClass);
// Runs the window modally and frees it; false when it is not available or could not be made
// (a database error while opening it is shown).
bool OpenWindowModal(Session& session, QWidget* parent, const QString& windowClass);
// The same with a step on the made window before it runs (a bill window told which bill to
// show); a false from it frees the window unshown and returns false.
bool OpenWindowModal(Session& session, QWidget* parent, const QString& windowClass,
                     const std::function<bool(QDialog*)>& prepare);

} // namespace mzt
