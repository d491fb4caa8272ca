// Which window systems Qt is to try at start-up, and how the program names them to the user.
//
// X11 wherever an X display is offered, even on a Wayland session (Xwayland), unless the user
// chose a platform; the other window system of the session after it, so that a missing plugin
// or a dead display falls back to what works instead of ending the program.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ormali::startup {

// What the environment offers; unset and empty variables alike are absent.
struct Session
{
    std::optional<std::string> platform = {};   // the user's choice: QT_QPA_PLATFORM or -platform
    std::optional<std::string> x11Display = {}; // DISPLAY
    std::optional<std::string> waylandDisplay = {}; // WAYLAND_DISPLAY
    bool waylandSession = false;                    // XDG_SESSION_TYPE is "wayland"
};

// The session of this process: its environment, and a "-platform NAME" (or "--platform") of
// the command line, which Qt prefers to QT_QPA_PLATFORM.
Session currentSession(int argc, char **argv);

// The platforms Qt is to try, in order, as Qt's ';'-separated list: the user's choice first
// when there is one, else X11 when DISPLAY is set; then the session's other window systems
// (X11 when DISPLAY is set, Wayland when WAYLAND_DISPLAY is set or the session is Wayland) that
// the list does not name yet. Never empty: with nothing offered, "xcb", Qt's own default.
std::string platformsToTry(const Session &session);

// The entries of such a list, in order ("vnc:size=800x600" stays one entry).
std::vector<std::string> entriesOf(const std::string &platforms);

// The window system an entry of the list opens: X11 ("xcb"), Wayland ("wayland",
// "wayland-egl"...), or another platform of Qt's (offscreen, vnc...).
enum class WindowSystem { X11, Wayland, Other };
WindowSystem windowSystemOf(const std::string &entry);

// The one line (no newline) that tells the user that none of the platforms in the list could
// open a display, naming each display tried, in French and then in English.
std::string noDisplayMessage(const std::string &platforms, const Session &session);

// The one line (no newline) that tells the user that the displays of these entries of the list
// are there but that Qt's plugin for their window system is not installed, naming the Debian
// package that brings it, in French and then in English.
std::string missingPluginMessage(const std::vector<std::string> &entries, const Session &session);

// The one line (no newline) that tells the user that the connection to the display of the
// platform Qt opened was lost, in French and then in English.
std::string displayLostMessage(const std::string &entry, const Session &session);

} // namespace ormali::startup
