// main() for a test class that needs a desktop (XDesktop: a private X server with a window
// manager): the desktop is started before the application and outlives it, and `current`
// points at it while the tests run.
#pragma once

#include "xdesktop.h"

#include <QApplication>
#include <QTest>

#include <cstdio>

template <typename TestObject> int execOnXDesktop(int argc, char **argv, XDesktop *&current)
{
    XDesktop desktop;
    if (!desktop.start()) {
        std::fprintf(stderr, "%s: %s\n", argv[0], qPrintable(desktop.error()));
        return 1;
    }
    current = &desktop; // DISPLAY and QT_QPA_PLATFORM now name its server
    int status = 0;
    {
        QApplication app(argc, argv);
        TestObject test;
        status = QTest::qExec(&test, argc, argv);
    }
    current = nullptr;
    return status;
}
