// Whether another window covers a point of one of the program's windows on the screen.
//
// A mouse button pressed on a window keeps sending its events to that window until it is
// released, wherever the pointer goes (the window system's implicit grab): a release over another
// program's window that lies above the main window, an always-on-top one for example, comes to
// the main window at coordinates inside it. Whether such a release is the main window's depends on
// what the user saw under the pointer, which only the window system knows:
//  - X11: the X server is asked which top-level window is under the point, the stacking order
//    and the windows' input shapes taken into account, and that window is compared with the one
//    that holds ours (the window manager's frame, or ours itself without a window manager).
//  - Wayland: a client learns nothing of the other windows on the screen, and the compositor
//    keeps sending the pointer's events to the surface that was pressed until every button is
//    up: the point counts as uncovered, and such a release stays the main window's.
//  - Other platforms (offscreen and the like): uncovered.
#pragma once

#include <QPoint>

class QWidget;

namespace ormali {

// True when a window other than `window` (of another program, or of this one) lies above it at
// pos, in `window`'s coordinates; false where the window system cannot tell. `window` is a
// top-level widget. Asks the X server, and so waits for its answer, on each call.
bool coveredAt(const QWidget *window, QPoint pos);

} // namespace ormali
