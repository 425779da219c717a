/*
 * Keeps top-level windows inside the usable area of a screen. ScreenFitter, as an event filter,
 * catches each window's own show event and passes the available geometry of the screen under the
 * window's centre to FitIntoScreen. That function takes the window frame off that area, shrinks
 * the window to it but not below its minimum size, and moves it inside. A window never placed
 * stays where Qt put it as long as its size fits.
 */
#include "screenfit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace mzt {

namespace {

// The frame the window manager puts around the window; before it has done so, room for a
// title bar.
QMargins frameOf(const QWidget* window)
{
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    if (frame != inner)
        return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                frame.bottom() - inner.bottom()};
    // Geometry and frame geometry are equal until the window manager has framed the window, so
    // only a title bar's height is kept free above it.
    return {0, assumedTitleBarHeight, 0, 0};
}

// Where a side of the window starts: a placed window moves no further than it must, one never
// placed is centred.
int startInRoom(bool placed, int start, int length, int roomStart, int roomLength)
{
    // last is the furthest start that still keeps the whole length in the room; when the length
    // exceeds the room it falls back to roomStart. Example: room 0 to 1024 and length 400: a
    // placed start of 900 becomes 624, and an unplaced window starts at 312.
    const int last = std::max(roomStart, roomStart + roomLength - length);
    return placed ? std::clamp(start, roomStart, last)
                  : std::max(roomStart, roomStart + (roomLength - length) / 2);
}

} // namespace

bool FitIntoScreen(QWidget* window, const QRect& available)
{
    if (!window || !window->isWindow() || available.isEmpty())
        return false;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return false;

    const QRect room = available.marginsRemoved(frameOf(window));
    const QRect now = window->geometry();
    const bool placed = window->testAttribute(Qt::WA_Moved);
    const bool sizeFits = now.width() <= room.width() && now.height() <= room.height();
    if (sizeFits && (room.contains(now) || !placed))
        return false;

    // The minimum size wins over the room. Example: 1024×768 available and frame margins 8, 31, 8,
    // 8 give a room of 1008×729 at (8, 31); a placed 1200×800 window at (100, 50) becomes 1008×729
    // at (8, 31).
    const QSize size = now.size().boundedTo(room.size()).expandedTo(window->minimumSize());
    const QRect fitted(QPoint(startInRoom(placed, now.x(), size.width(), room.x(), room.width()),
                              startInRoom(placed, now.y(), size.height(), room.y(), room.height())),
                       size);
    if (fitted == now)
        return false;
    window->setGeometry(fitted);
    return true;
}

bool ScreenFitter::eventFilter(QObject* watched, QEvent* event)
{
    // Only shows that Qt sends itself trigger a fit; spontaneous ones from the window system are
    // passed on as they are.
    if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        if (window->isWindow()) {
            QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
            if (!screen)
                screen = window->screen();
            if (screen)
                FitIntoScreen(window, screen->availableGeometry());
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mzt
