// How the About window stands beside the main window on each window system.
//
// The program has one entry in task bars and window switchers, the main window's; the About
// window is an independent window that the main window may cover.
//  - X11: the About window is not transient for the main window (a window manager would keep a
//    transient window above its parent); it asks task bars and pagers to leave it out
//    (_NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER). Window managers drop
//    _NET_WM_STATE when a window is hidden, so both are set again before every showing (Qt keeps
//    the states it finds on the window when it maps it), and asked for once more when the window
//    is on the screen, since a window manager may drop them late.
//  - Wayland: a client cannot place its windows, nor keep one off a task bar; the About window
//    is made the main window's child (its transient parent), which is all the protocol offers
//    for both. Compositors keep a child above its parent: there the main window cannot cover it.
//  - Other platforms (offscreen and the like): nothing.
#pragma once

#include <QStringView>

class QWidget;

namespace ormali {

// Whether a platform of Qt's, by its name ("xcb"; "wayland", "wayland-egl"...; as
// QGuiApplication::platformName() or an entry of QT_QPA_PLATFORM gives it), opens an X11 or a
// Wayland display.
bool isX11(QStringView platform);
bool isWayland(QStringView platform);

// The same for the platform the application opened; false before the application object.
bool onX11();
bool onWayland();

// Ties the About window to the main window as told above; both top-level widgets, `about`
// hidden. Call once.
void attachAboutWindow(QWidget *about, QWidget *mainWindow);

} // namespace ormali
