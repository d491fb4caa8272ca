// main() for a test class that needs a private display: an X server alone (XvfbServer) or with
// a window manager (XDesktop). The display is started, and this process pointed at it, before
// the application is made, and it outlives the application. Tests that act on the display itself
// (as the user, through xdotool) pass `current`, which points at it while they run.
//
//     int main(int argc, char **argv) { return execOnPrivateDisplay<TestAbout>(argc, argv); }
//     return execOnPrivateDisplay<tst_Activation, XDesktop>(argc, argv, &desktop);
#pragma once

#include "xdesktop.h"
#include "xserver.h"

#include <QApplication>
#include <QTest>

#include <cstdio>

// Starts the display and points this process at it; false, having said why on stderr, when it
// did not start.
inline bool startForThisProcess(XvfbServer &server)
{
    if (!server.start())
        return false; // XvfbServer says why
    server.useInThisProcess();
    return true;
}

inline bool startForThisProcess(XDesktop &desktop)
{
    if (desktop.start())
        return true; // XDesktop points this process at its display itself
    std::fprintf(stderr, "%s\n", qPrintable(desktop.error()));
    return false;
}

template <typename TestObject, typename Display = XvfbServer>
int execOnPrivateDisplay(int argc, char **argv, Display **current = nullptr)
{
    Display display;
    if (!startForThisProcess(display))
        return 1;
    if (current)
        *current = &display;
    int status = 0;
    {
        QApplication app(argc, argv);
        TestObject test;
        QTEST_SET_MAIN_SOURCE_PATH
        status = QTest::qExec(&test, argc, argv);
    }
    if (current)
        *current = nullptr;
    return status;
}
