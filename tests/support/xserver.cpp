#include "xserver.h"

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
    if (m_pid > 0)
        return true;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    // The words of the command are made before the fork: the child of a threaded program
    // may only call what is safe after fork, and allocating is not.
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> words{"Xvfb", "-displayfd", fd,    "-screen", "0",
                                   screen, "-nolisten",  "tcp", "-noreset"};
    words.insert(words.end(), options.begin(), options.end());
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
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    // Xvfb writes the number and then a newline, in two writes: read up to the newline, and
    // keep the pipe open while the server runs, since a write to a closed pipe would be fatal
    // to it.
    std::string got;
    pollfd p{fds[0], POLLIN, 0};
    while (got.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
        char buffer[16];
        const ssize_t count = read(fds[0], buffer, sizeof buffer);
        if (count <= 0)
            break;
        got.append(buffer, std::size_t(count));
    }
    const std::size_t end = got.find('\n');
    if (end == std::string::npos || end == 0) {
        std::fprintf(stderr, "XvfbServer: Xvfb did not start (Debian package xvfb)\n");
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
