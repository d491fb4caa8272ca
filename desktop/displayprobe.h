// Whether a display of the session accepts this program, asked of the window system itself: what
// the program goes by when Qt could not start, rather than the wording of Qt's messages.
#pragma once

#include "platforms.h"

#include <string>

namespace ormali::startup {

// Whether the display that an entry of Qt's platform list opens accepts a connection now:
//  - X11: the X server of DISPLAY lets the program in (xcb_connect(), with the program's
//    authorisation, and no error on the connection);
//  - Wayland: the compositor's socket ($XDG_RUNTIME_DIR/$WAYLAND_DISPLAY, "wayland-0" without
//    WAYLAND_DISPLAY, or WAYLAND_DISPLAY itself where it is a path) takes a connection; a socket
//    handed over by the launcher (WAYLAND_SOCKET) counts as open;
//  - any other platform: false, there is no display of the session to ask.
// The connection is closed again at once. Costs a connection to the display: for the failure
// path only.
bool displayOpens(const std::string &entry, const Session &session);

// Whether one of Qt's plugin folders holds a platform plugin for an entry of the list ("wayland",
// "xcb"...), read from the plugins' metadata without loading them. The folders are those of
// QCoreApplication::libraryPaths(), which follow a qt.conf beside the program: the application
// object must be made, or under way.
bool pluginInstalled(const std::string &entry);

} // namespace ormali::startup
