// main() for a test class that needs a private X server (XvfbServer): the server is started
// before the application and outlives it.
#pragma once

#include "xserver.h"

#include <QApplication>
#include <QTest>

// Expands to a whole main(), so a test program uses it once, with a default-constructible test
// class. DISPLAY and QT_QPA_PLATFORM must be set before QApplication is constructed, because its
// constructor picks the platform plugin and connects to the display. The inner block destroys the
// test object, then the application, while the server still runs; without it, an X client would
// lose its connection during teardown. The status lives outside that block to carry qExec's result
// out, and a server that does not start gives exit code 1 with no test run.
#define ORMALI_XVFB_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        XvfbServer server;                                                                         \
        if (!server.start())                                                                       \
            return 1;                                                                              \
        server.useInThisProcess();                                                                 \
        int status = 0;                                                                            \
        {                                                                                          \
            QApplication app(argc, argv);                                                          \
            TestObject tc;                                                                         \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            status = QTest::qExec(&tc, argc, argv);                                                \
        }                                                                                          \
        return status;                                                                             \
    }
