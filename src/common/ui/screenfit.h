#pragma once

#include <QObject>

class QRect;
class QWidget;

namespace mzt {

// Room kept above a window for its title bar while the window manager has not framed it yet.
inline constexpr int assumedTitleBarHeight = 28;

// Shrinks a top-level window whose frame does not fit into the available area (never below its
// minimum size) and moves it inside. A window never placed keeps the placement of Qt and the
// window manager as long as its size fits; a maximised, full-screen or popup window is left
// alone. Returns whether the geometry changed.
bool FitIntoScreen(QWidget* window, const QRect& available);

// Installed on the application: fits every top-level window into the available area of its
// screen when it is shown, so that a shop's 1024×768 screen shows each window whole.
class ScreenFitter final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace mzt
