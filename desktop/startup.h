// Start-up before the application object: which window system to open, and a plain message
// when none can be opened.
//
// main() makes a Startup first, builds the QApplication from its argc() and argv(), and calls
// fitToScreen() and displayOpened() right after. Startup
//  - ignores SIGPIPE (sigpipe.h);
//  - has Qt join the accessibility bus from the start, so that a screen reader started later
//    finds the program (screenreaderstart.h);
//  - hands Qt the platforms to try, in order (platforms.h), as its "-platform" argument, so that
//    the choice does not leak into the programs Ormali starts;
//  - holds Qt's start-up messages back (heldmessages.h). Should Qt give up, the displays it was
//    to try are asked whether they accept the program (displayprobe.h): where none does, the
//    program says so on one line in French and English that names what was tried
//    (noDisplayMessage()) and ends with status 1, where Qt would print its advice to reinstall
//    and abort with a core dump; where a display does but Qt has no plugin for it, it names the
//    Debian package to install (missingPluginMessage()); otherwise Qt's own messages say what
//    went wrong;
//  - where the screen is smaller than the main window, starts the program again drawn smaller
//    (fittoscreen.h);
//  - once the display is open, watches it: losing it ends the program with the program's own
//    line and status 1 (displayloss.h).
// A normal start tries no connection to the display beyond Qt's own; the watch costs one look at
// the process's open files.
#pragma once

#include "platforms.h"

#include <QPoint>
#include <QSize>

#include <string>
#include <vector>

namespace ormali::startup {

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
    // again, those held back first; from now on, losing the display ends the program with a
    // line of its own (displayloss.h).
    void displayOpened();

    // Right after the application object is made, before displayOpened(): where the main window
    // (`window`, asking for `wanted`) does not fit the screen, the program starts again drawn
    // smaller (fittoscreen.h), in the environment it started in.
    void fitToScreen(QSize window, QPoint wanted);

private:
    char **m_programArgv; // as main() received it
    Session m_session;
    bool m_watched = false; // the display is watched for its loss (displayloss.h)
    std::string m_platforms;
    std::vector<char *> m_argv;
    int m_argc = 0;
};

} // namespace ormali::startup
