// XvfbServer: a private X server for the tests that need a real window system (activation
// between windows, real pointer moves with their enter and leave, the desktop's opener).
//
// The test's main() starts it before the QApplication and keeps it until the application is
// gone. It takes the first free display of :21 to :29, so that tests run side by side each get
// their own, and points DISPLAY and QT_QPA_PLATFORM at it.
#pragma once

#include <QtTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class XvfbServer
{
public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;
    ~XvfbServer() { stop(); }

    // Starts Xvfb with one 1024 x 768 screen; false, with a message on stderr, when no display
    // could be had (Xvfb missing, or :21 to :29 all taken).
    bool start()
    {
        for (int n = 21; n <= 29; ++n) {
            if (startOn(n)) {
                setenv("DISPLAY", (":" + std::to_string(n)).c_str(), 1);
                setenv("QT_QPA_PLATFORM", "xcb", 1);
                if (!getenv("XDG_RUNTIME_DIR")) {
                    char dir[] = "/tmp/ormali-runtime-XXXXXX";
                    if (mkdtemp(dir)) {
                        m_runtimeDir = dir;
                        setenv("XDG_RUNTIME_DIR", dir, 1);
                    }
                }
                return true;
            }
        }
        std::fprintf(stderr, "XvfbServer: could not start Xvfb on any of :21 to :29\n");
        return false;
    }

    void stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_pipe >= 0) {
            close(m_pipe);
            m_pipe = -1;
        }
        if (!m_runtimeDir.empty()) {
            rmdir(m_runtimeDir.c_str());
            m_runtimeDir.clear();
        }
    }

private:
    // Xvfb writes the display number to the pipe once it accepts clients, or dies at once
    // when the display is taken.
    bool startOn(int n)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        if (pid == 0) {
            // The server goes with the test, even when the test dies.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const int devNull = open("/dev/null", O_WRONLY);
            if (devNull >= 0) {
                dup2(devNull, STDOUT_FILENO);
                dup2(devNull, STDERR_FILENO);
            }
            const std::string display = ":" + std::to_string(n);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
                   "1024x768x24", "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        // Xvfb writes the number and then a newline, in two writes: read up to the newline,
        // and keep the pipe open while the server runs, since a write to a closed pipe would
        // be fatal to it.
        std::string got;
        pollfd p{fds[0], POLLIN, 0};
        while (got.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
            char buffer[16];
            const ssize_t count = read(fds[0], buffer, sizeof buffer);
            if (count <= 0)
                break;
            got.append(buffer, std::size_t(count));
        }
        if (got.find('\n') != std::string::npos && std::atoi(got.c_str()) == n) {
            m_pid = pid;
            m_pipe = fds[0];
            return true;
        }
        close(fds[0]);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return false;
    }

    pid_t m_pid = -1;
    int m_pipe = -1;
    std::string m_runtimeDir;
};

// main() for a test class that needs the X server: the server outlives the application.
#define ORMALI_XVFB_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        XvfbServer server;                                                                         \
        if (!server.start())                                                                       \
            return 1;                                                                              \
        int status = 0;                                                                            \
        {                                                                                          \
            QApplication app(argc, argv);                                                          \
            TestObject tc;                                                                         \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            status = QTest::qExec(&tc, argc, argv);                                                \
        }                                                                                          \
        return status;                                                                             \
    }
