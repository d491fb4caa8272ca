// Placement of the main window inside the usable part of the screen, and of the About window
// at its place over the main window.
//
// The main window asks for (100, 5). Where the screen's usable area (without its panels and
// docks) holds the window there, it goes there; otherwise it moves by the least amount that
// brings it inside, so that no control lies under a panel or off the screen. The About window
// keeps its place relative to the main window wherever that goes. The rule is applied again
// whenever the screen or its usable area changes: a panel appears or goes, a monitor is plugged
// in or out, the window moves to another screen.
//
// Positions and sizes are Qt's logical pixels, as the layout's; on a screen scaled by 1.5,
// (100, 5) is (150, 7.5) device pixels.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace ormali {

// Where a window of `size` goes that asks for `wanted` on a screen whose usable area is
// `available`: `wanted` when the whole window lies inside the area; otherwise, on each axis,
// moved by the least amount that brings it inside, and where the area is smaller than the
// window on that axis, at the area's start, so that its top-left corner shows. On a screen of
// a fractional `ratio` of device pixels per pixel, inside means inside in device pixels too,
// whatever Qt's rounding of the area to logical pixels hid (at most a pixel more).
QPoint placeInside(const QRect &available, QSize size, QPoint wanted, qreal ratio = 1.0);

// The screen that is to hold a window asking for `wanted`: the screen at that place; else the
// window's own screen, where a window is given; else the primary screen. Null without screens.
QScreen *screenFor(QPoint wanted, const QWidget *window = nullptr);

class WindowPlacement : public QObject
{
    Q_OBJECT

public:
    // Places `window`, a top-level widget, by placeInside() on the usable area of the screen
    // that holds `wanted` (or, with none, the window's own screen), now and after each change
    // of the screens. The placement belongs to the window and goes with it. Made before the
    // window's native window, the first placement is the window's first position, which X11
    // window managers take as the place of the window's frame (as a window without a frame
    // needs; a later move places the window itself).
    WindowPlacement(QWidget *window, QPoint wanted);

    // `companion`, another top-level widget, keeps its place at `offset` from the window's
    // top-left corner, wherever the window goes.
    void setCompanion(QWidget *companion, QPoint offset);

    // Applies the rule now.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScreen *targetScreen() const;
    void placeLater();
    void watch(QScreen *screen);
    void moveCompanion();
    void watchWindow();

    QWidget *m_window;
    QPoint m_wanted;
    QPointer<QWidget> m_companion;
    QPoint m_offset;
    QPointer<QScreen> m_watched;
    QList<QMetaObject::Connection> m_screenConnections;
    bool m_pending = false;
    bool m_windowWatched = false;
};

} // namespace ormali
