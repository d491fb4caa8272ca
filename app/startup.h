// Start-up before the application object: which window system to open, and a plain message
// when none can be opened.
//
// main() makes a Startup first, builds the QApplication from its argc() and argv(), and calls
// displayOpened() right after. Startup
//  - ignores SIGPIPE, so that a warning written to a closed stderr (a launcher that closed it)
//    fails with EPIPE instead of killing the program;
//  - chooses the platforms Qt tries, in order (platformsToTry()), and hands them to Qt as its
//    "-platform" argument, so that the choice does not leak into the programs Ormali starts:
//    X11 wherever an X display is offered, even on a Wayland session (Xwayland), unless the user
//    chose a platform; the other window system of the session as a fallback, so that a missing
//    plugin or a dead display falls back to what works instead of aborting;
//  - when Qt still finds no display it can open, prints one line in French and English that
//    names what was tried (noDisplayMessage()) and ends with status 1, where Qt would print its
//    advice to reinstall and abort with a core dump.
//
// Qt reports a platform it cannot open as a fatal message before it aborts; Startup holds every
// message of Qt's start-up back until displayOpened() and catches that one. This costs nothing
// on a normal start: no connection to the display is tried beyond Qt's own.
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

// The one line (no newline) that tells the user that none of the platforms in the list could
// open a display, naming each display tried, in French and then in English.
std::string noDisplayMessage(const std::string &platforms, const Session &session);

class Startup
{
public:
    // argv as main() received it; it must outlive the Startup.
    Startup(int argc, char **argv);
    ~Startup();
    Startup(const Startup &) = delete;
    Startup &operator=(const Startup &) = delete;

    // The arguments for the QApplication: the program's own, and the platforms to try unless
    // the command line names them already. Qt takes its own arguments out again.
    int &argc() { return m_argc; }
    char **argv() { return m_argv.data(); }

    // The application object exists, so a display is open: Qt's messages go their usual way
    // again, those held back first.
    void displayOpened();

private:
    std::string m_platforms;
    std::vector<char *> m_argv;
    int m_argc = 0;
    bool m_watching = false;
};

} // namespace ormali::startup
