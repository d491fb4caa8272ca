#include "xserver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

bool XvfbServer::start(const std::string &screen, const std::vector<std::string> &options)
{
    std::vector<std::string> words{"Xvfb", "-displayfd", "{fd}", "-screen", "0",
                                   screen, "-nolisten",  "tcp",  "-noreset"};
    words.insert(words.end(), options.begin(), options.end());
    return launch(std::move(words), "xvfb");
}

bool XvfbServer::startXorgDummy(int width, int height)
{
    if (m_pid > 0)
        return true;
    char dir[] = "/tmp/ormali-xorg-XXXXXX";
    if (!mkdtemp(dir))
        return false;
    m_configDir = dir;
    // One mode of the screen's size, at 60 Hz, within what the dummy monitor accepts.
    const int hTotal = width + 352, vTotal = height + 22;
    const double clock = hTotal * vTotal * 60 / 1e6;
    const std::string mode = std::to_string(width) + "x" + std::to_string(height);
    char modeline[256];
    std::snprintf(modeline, sizeof modeline, "Modeline \"%s\" %.2f %d %d %d %d %d %d %d %d\n",
                  mode.c_str(), clock, width, width + 32, width + 192, hTotal, height, height + 3,
                  height + 9, vTotal);
    const std::string config =
        "Section \"Device\"\n Identifier \"dummy\"\n Driver \"dummy\"\n VideoRam 256000\n"
        "EndSection\n"
        "Section \"Monitor\"\n Identifier \"monitor\"\n HorizSync 5.0-1000.0\n"
        " VertRefresh 5.0-200.0\n " +
        std::string(modeline) +
        "EndSection\n"
        "Section \"Screen\"\n Identifier \"screen\"\n Device \"dummy\"\n Monitor \"monitor\"\n"
        " DefaultDepth 24\n SubSection \"Display\"\n  Depth 24\n  Modes \"" +
        mode + "\"\n  Virtual " + std::to_string(width) + " " + std::to_string(height) +
        "\n EndSubSection\nEndSection\n";
    const std::string file = m_configDir + "/xorg.conf";
    FILE *out = std::fopen(file.c_str(), "w");
    if (!out)
        return false;
    std::fputs(config.c_str(), out);
    std::fclose(out);
    // The server itself rather than Debian's wrapper, which lets only the console's user start it.
    return launch({"/usr/lib/xorg/Xorg", "-displayfd", "{fd}", "-config", file, "-configdir",
                   m_configDir, "-logfile", m_configDir + "/log", "-nolisten", "tcp", "-noreset"},
                  "xserver-xorg-video-dummy");
}

bool XvfbServer::launch(std::vector<std::string> words, const char *package)
{
    if (m_pid > 0)
        return true;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // The words of the command are made before the fork: the child of a threaded program
    // may only call what is safe after fork, and allocating is not.
    for (std::string &word : words) {
        if (word == "{fd}")
            word = std::to_string(fds[1]);
    }
    std::vector<char *> argv;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        // The server goes with its owner, even when the owner dies.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // The server writes the number and then a newline, in two writes: read up to the newline,
    // and keep the pipe open while the server runs, since a write to a closed pipe would be
    // fatal to it. A signal (another server of the test ending) interrupts the wait, and the
    // wait goes on for the rest of its 20 seconds.
    std::string got;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int ready = poll(&p, 1, int(std::max<long long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[16];
        const ssize_t count = read(fds[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        got.append(buffer, std::size_t(count));
    }
    const std::size_t end = got.find('\n');
    if (end == std::string::npos || end == 0) {
        std::fprintf(stderr, "XvfbServer: %s did not start (Debian package %s)\n", argv[0],
                     package);
        close(fds[0]);
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return false;
    }
    m_pid = pid;
    m_pipe = fds[0];
    m_display = ":" + got.substr(0, end);
    return true;
}

void XvfbServer::stop()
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
    m_display.clear();
    if (!m_configDir.empty()) {
        for (const char *file : {"/xorg.conf", "/log", "/log.old"})
            unlink((m_configDir + file).c_str());
        rmdir(m_configDir.c_str());
        m_configDir.clear();
    }
    if (!m_runtimeDir.empty()) {
        rmdir(m_runtimeDir.c_str());
        m_runtimeDir.clear();
    }
}

void XvfbServer::useInThisProcess()
{
    setenv("DISPLAY", m_display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (!getenv("XDG_RUNTIME_DIR")) {
        char dir[] = "/tmp/ormali-runtime-XXXXXX";
        if (mkdtemp(dir)) {
            m_runtimeDir = dir;
            setenv("XDG_RUNTIME_DIR", dir, 1);
        }
    }
}
