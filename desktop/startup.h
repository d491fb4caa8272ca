// Start-up around the application object: which window system Qt opens, and one plain line
// where the program cannot open any.
//
// main() makes a Startup first, builds the QApplication from its argc() and argv(), and calls
// fitToScreen() and displayOpened() right after. Before the application object, Startup
//  - ignores SIGPIPE: a warning written to a stderr that a launcher closed fails with EPIPE
//    instead of killing the program (QProcess gives the programs Ormali starts the default back);
//  - has Qt join the accessibility bus from the start. Qt 6.4 asks the session bus once, when its
//    bridge is made, whether a screen reader is on, and never follows a screen reader started
//    later; QT_LINUX_ACCESSIBILITY_ALWAYS_ON makes the bridge join whatever the answer. It is set
//    for the program's own start only and taken out again once the bridge has read it, so that
//    the programs Ormali starts (the help, the links) do not inherit it; a variable the user set
//    is left as it is. Whether a screen reader listens is then followed by look/screenreader.h;
//  - asks the window systems what they promise: whether the X server of DISPLAY lets the program
//    in, whether the Wayland socket takes a connection (waylandSocket()). Where neither does, the
//    program says so on one line in French then English, naming both displays, and ends with
//    status 1, where Qt would abort with a core dump and advice to reinstall; where only Wayland
//    does and Qt's Wayland plugin is not installed, the line names the Debian package
//    qt6-wayland. A platform the user chose (-platform, QT_QPA_PLATFORM) that is neither X11 nor
//    Wayland (offscreen, vnc...) is left to Qt;
//  - hands Qt the displays that opened, X11 first (Xwayland on a Wayland session), after the
//    user's own choice, as its "-platform" list: Qt takes the first that works, and the choice
//    does not leak into the programs Ormali starts.
// Once the display is open, a display that goes away is Qt's to report: it says so and ends the
// program with a non-zero status.
#pragma once

#include <QPoint>
#include <QSize>

#include <string>
#include <vector>

namespace ormali::startup {

// The Wayland socket a client connects to: WAYLAND_DISPLAY where it is a path, else that name
// ("wayland-0" without it) in $XDG_RUNTIME_DIR, or the name alone where XDG_RUNTIME_DIR is unset
// (no client can reach it then).
std::string waylandSocket();

class Startup
{
public:
    // argv as main() received it; it must outlive the Startup. May end the program, as told
    // above.
    Startup(int argc, char **argv);
    Startup(const Startup &) = delete;
    Startup &operator=(const Startup &) = delete;

    // The arguments for the QApplication; Qt takes its own out again.
    int &argc() { return m_argc; }
    char **argv() { return m_argv.data(); }

    // Right after the application object, before displayOpened(): where the main window
    // (`window`, asking for `wanted`) does not fit the screen, the program starts again drawn
    // smaller (fittoscreen.h), in the environment it started in.
    void fitToScreen(QSize window, QPoint wanted);

    // The application object exists: Qt's accessibility bridge is made, and the variable that
    // has it join the bus is taken out of the environment again.
    void displayOpened();

private:
    void takeAccessibilityVariable();

    char **m_programArgv;
    std::vector<char *> m_argv;
    int m_argc = 0;
    std::string m_platforms;
    bool m_alwaysOnSetHere = false;
};

} // namespace ormali::startup
