#include "placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <QtMath>

#include <algorithm>

namespace ormali {

namespace {

// The start of a window of `length` on an axis whose usable span starts at `first` and is
// `span` long, when it asks for `wanted`, on a screen of `ratio` device pixels per pixel.
//
// Qt gives the span in logical pixels rounded to the nearest from the screen's device pixels,
// and puts a logical position at the nearest device pixel: at a fractional ratio a window at
// the span's first logical pixel may start a device pixel before the span does (under a
// panel), and one that ends on its last may end a device pixel after it. The window then keeps
// to the device pixels that are surely inside: its first at or after the last device pixel
// where the span may start, its last at or before the first where it may end.
int placeOnAxis(int first, int span, int length, int wanted, qreal ratio)
{
    const auto device = [ratio](int logical) { return qRound(logical * ratio); };
    const int spanStartsBy = qCeil((first + 0.5) * ratio) - 1;
    const int spanEndsFrom = qCeil((first - 0.5) * ratio) + qCeil((span - 0.5) * ratio);
    int low = first;
    while (device(low) < spanStartsBy)
        ++low;
    int high = first + span - length;
    while (high > low && device(high) + device(length) > spanEndsFrom)
        --high;
    if (length >= span || high < low)
        return low;
    return std::clamp(wanted, low, high);
}

} // namespace

QPoint placeInside(const QRect &available, QSize size, QPoint wanted, qreal ratio)
{
    return QPoint(
        placeOnAxis(available.left(), available.width(), size.width(), wanted.x(), ratio),
        placeOnAxis(available.top(), available.height(), size.height(), wanted.y(), ratio));
}

WindowPlacement::WindowPlacement(QWidget *window, QPoint wanted)
    : QObject(window), m_window(window), m_wanted(wanted)
{
    // The window is on another screen: Qt moved it there when its screen went away, or the
    // window system did. Heard once the window has its native window (eventFilter()).
    watchWindow();
    // A new screen may hold the wanted place; a removed one may have held the window. The
    // removed screen still exists while its signal runs: place once it is gone.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, &WindowPlacement::placeLater);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &WindowPlacement::placeLater);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &WindowPlacement::placeLater);
    m_window->installEventFilter(this);
    place();
}

void WindowPlacement::setCompanion(QWidget *companion, QPoint offset)
{
    m_companion = companion;
    m_offset = offset;
    moveCompanion();
}

QScreen *screenFor(QPoint wanted, const QWidget *window)
{
    if (QScreen *screen = QGuiApplication::screenAt(wanted))
        return screen;
    if (QScreen *screen = window ? window->screen() : nullptr)
        return screen;
    return QGuiApplication::primaryScreen();
}

QScreen *WindowPlacement::targetScreen() const
{
    return screenFor(m_wanted, m_window);
}

void WindowPlacement::place()
{
    m_pending = false;
    QScreen *screen = targetScreen();
    watch(screen);
    if (!screen)
        return;
    const QPoint to = placeInside(screen->availableGeometry(), m_window->size(), m_wanted,
                                  screen->devicePixelRatio());
    if (m_window->pos() != to)
        m_window->move(to);
    moveCompanion();
}

void WindowPlacement::placeLater()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &WindowPlacement::place, Qt::QueuedConnection);
}

void WindowPlacement::watch(QScreen *screen)
{
    if (screen == m_watched)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_screenConnections))
        disconnect(c);
    m_screenConnections.clear();
    m_watched = screen;
    if (!screen)
        return;
    // A panel appears or goes (the usable area changes), or the monitor changes its mode.
    m_screenConnections << connect(screen, &QScreen::availableGeometryChanged, this,
                                   &WindowPlacement::placeLater)
                        << connect(screen, &QScreen::geometryChanged, this,
                                   &WindowPlacement::placeLater);
}

void WindowPlacement::moveCompanion()
{
    if (m_companion && m_companion->pos() != m_window->pos() + m_offset)
        m_companion->move(m_window->pos() + m_offset);
}

void WindowPlacement::watchWindow()
{
    if (m_windowWatched || !m_window->windowHandle())
        return;
    m_windowWatched = true;
    connect(m_window->windowHandle(), &QWindow::screenChanged, this, &WindowPlacement::placeLater);
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WinIdChange)
        watchWindow();
    // Wherever the window goes, by this placement or by the window system, its companion
    // follows.
    if (watched == m_window && event->type() == QEvent::Move)
        moveCompanion();
    return QObject::eventFilter(watched, event);
}

} // namespace ormali
