// Start-up around the application object. main() makes a Startup first, builds the
// QApplication from its argc() and argv(), and calls fitToScreen() and displayOpened() after.
// Before the application object, Startup
//  - ignores SIGPIPE: a warning written to a closed stderr fails instead of killing the program
//    (QProcess gives the programs Ormali starts the default back);
//  - sets QT_LINUX_ACCESSIBILITY_ALWAYS_ON, unless the user did, until Qt's accessibility bridge
//    has read it: Qt 6.4 asks once, as it makes the bridge, whether a screen reader is on, and
//    would never join the bus for one started later (screenreader/screenreader.h follows it from
//    then); the programs Ormali starts do not inherit it;
//  - asks whether the X server of DISPLAY lets the program in and whether the Wayland socket
//    takes a connection. Where neither does, one line in French then English names both and the
//    program ends with status 1, where Qt would abort with a core dump; where only Wayland does
//    and Qt's Wayland plugin is missing, the line names the Debian package qt6-wayland. A
//    platform the user chose that is neither X11 nor Wayland (offscreen, vnc...) is Qt's affair;
//  - hands Qt, as its "-platform" list, the user's choice, then the displays that opened, X11
//    first (Xwayland on a Wayland session); the list does not leak into what Ormali starts.
// A display that goes away later is Qt's to report: it says so and ends with a non-zero status.
#pragma once

#include <QPoint>
#include <QSize>

#include <string>
#include <utility>
#include <vector>

namespace ormali::startup {

class Startup
{
public:
    // argv as main() received it; it must outlive the Startup. May end the program.
    Startup(int argc, char **argv);
    Startup(const Startup &) = delete;
    Startup &operator=(const Startup &) = delete;

    // The arguments for the QApplication; Qt takes its own out again.
    int &argc() { return m_argc; }
    char **argv() { return m_argv.data(); }

    // Before displayOpened(): where the main window (`window`, asking for `wanted`) does not fit
    // the screen, starts the program again drawn smaller (fittoscreen.h), in the environment it
    // started in.
    void fitToScreen(QSize window, QPoint wanted);

    // Has Qt make its accessibility bridge, then takes the variable out again.
    void displayOpened();

private:
    void takeAccessibilityVariable();

    char **m_programArgv;
    std::vector<char *> m_argv;
    int m_argc = 0;
    std::string m_platforms;
    bool m_alwaysOnSetHere = false;
    // What Qt takes out of the environment once it has used it, for a start again drawn smaller:
    // the launcher's start-up notification (X11) and activation token (Wayland), which the
    // program started again completes when its window shows.
    std::vector<std::pair<const char *, std::string>> m_handedByLauncher;
};

} // namespace ormali::startup
