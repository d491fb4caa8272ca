// The display lost while the program runs: the program's own line, and status 1.
//
// Each library that holds a connection to the display ends the program its own way when the
// connection breaks: Qt's X11 plugin warns in English and calls exit(1), its Wayland plugin
// warns and calls _exit(1); under Qt's GTK theme, GTK holds a connection of its own and may
// notice first, then ends the program through Xlib's I/O error handler (silently) or, on
// Wayland, with a GLib message. Each of these passes a hook that the program can own: Qt's
// message handler, Xlib's I/O error handler, GLib's log writer, and exit() itself. At each, the
// program asks whether its display is gone by the state of its connections to it: a connection
// to the display's server (Qt's, and GTK's) that the server hung up; never by a message's
// wording. If it is gone, the program says so on one line in French and English
// (displayLostMessage()) and ends with status 1; otherwise the message goes its usual way. Once
// the main window is closed, the program is ending as the user asked: a display lost then ends
// it with status 0 and nothing said.
#pragma once

#include "platforms.h"

namespace ormali::startup {

// Watches the display that Qt opened, from now until the program quits, as told above. Call
// once, right after the application object is made: `entry` names the platform Qt opened
// (QGuiApplication::platformName()), for the message. Does nothing on platforms without a
// display of the session (offscreen...).
void watchForDisplayLoss(const std::string &entry, const Session &session);

} // namespace ormali::startup
