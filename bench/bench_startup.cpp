// Start-up benchmark: Ormali against its floor, from process start to the first painted frame of
// the main window, and the peak memory of both.
//
//   bench_startup [--runs N] [--platform offscreen|xvfb|both] [--bus none|idle|reader|all]
//                 [--ormali PROGRAM]
//   (default: 100 runs, both platforms, no bus; PROGRAM: another build's startup_ormali)
//
// The two programs are startup_ormali (Ormali's own main.cpp and window code) and startup_floor
// (one frameless window with the map and one line of text), both built with a hook that prints
// the monotonic clock at their first painted frame and ends them there. They run interleaved,
// in the order ABBA, so that a change in the machine's load falls on both alike; the first runs
// of each only warm the caches and are not counted. Under "xvfb" the benchmark starts its own X
// server (XvfbServer, on a free display Xvfb picks itself) and stops it at the end.
//
// --bus runs the Xvfb part again on a desktop with a session bus and the accessibility bus
// (dbus-daemon, at-spi-bus-launcher, as a desktop session starts them): "idle", where the bus
// says that no screen reader is on, and "reader", where it says one is (IsEnabled, which a
// screen reader sets when it starts; no screen reader runs, so what is measured is the
// program's own side). Ormali joins the accessibility bus in both, so that a screen reader
// started later finds it; the floor, like any Qt program, only in the second.
#include "xserver.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

long long monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

struct Run
{
    double firstFrameMs = 0; // process start to the first painted frame
    double exitMs = 0;       // process start to its end
    long peakRssKiB = 0;
};

// Environment of the children: ours, with the platform's variables and the buses replaced.
std::vector<std::string> childEnvironment(const std::string &platform, const std::string &display,
                                          const std::string &bus = {})
{
    std::vector<std::string> env;
    for (char **e = environ; *e; ++e) {
        const std::string s = *e;
        if (s.rfind("QT_QPA_PLATFORM=", 0) == 0 || s.rfind("DISPLAY=", 0) == 0 ||
            s.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) == 0 || s.rfind("AT_SPI_", 0) == 0 ||
            s.rfind("QT_LINUX_ACCESSIBILITY_ALWAYS_ON=", 0) == 0)
            continue;
        env.push_back(s);
    }
    env.push_back("QT_QPA_PLATFORM=" + platform);
    if (!display.empty())
        env.push_back("DISPLAY=" + display);
    if (!bus.empty())
        env.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
    return env;
}

// A process of the desktop in a session of its own, gone with the benchmark; its standard
// output on out when out >= 0.
pid_t spawnDesktopProcess(std::vector<std::string> words, const std::vector<std::string> &env,
                          int out = -1)
{
    std::vector<char *> argv, envp;
    for (std::string &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    for (const std::string &s : env)
        envp.push_back(const_cast<char *>(s.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(out >= 0 ? out : devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// A session bus with the accessibility bus on it, as a desktop session runs them (Debian
// packages dbus-daemon and at-spi2-core); with screenReader, the bus says that a screen reader
// is on. Stopped with everything it started when it goes.
class AccessibilityBus
{
public:
    AccessibilityBus() = default;
    AccessibilityBus(const AccessibilityBus &) = delete;
    AccessibilityBus &operator=(const AccessibilityBus &) = delete;
    ~AccessibilityBus() { stop(); }

    // False, with a message, when a part did not start within 20 seconds.
    bool start(bool screenReader, const std::string &display)
    {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            return false;
        const auto env = childEnvironment("xcb", display);
        m_daemon = spawnDesktopProcess({"dbus-daemon", "--session", "--nofork", "--print-address"},
                                       env, fds[1]);
        close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        while (m_address.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
            char buffer[256];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            m_address.append(buffer, std::size_t(n));
        }
        close(fds[0]);
        if (m_address.find('\n') == std::string::npos) {
            std::fprintf(stderr, "dbus-daemon did not start\n");
            return false;
        }
        m_address.erase(m_address.find('\n'));
        const auto busEnv = childEnvironment("xcb", display, m_address);
        std::vector<std::string> launcher{"/usr/libexec/at-spi-bus-launcher",
                                          "--launch-immediately"};
        if (screenReader)
            launcher.push_back("--a11y=1");
        m_launcher = spawnDesktopProcess(launcher, busEnv);
        // Ready when the launcher answers with the accessibility bus's address.
        for (int i = 0; i < 200; ++i) {
            const pid_t ask = spawnDesktopProcess({"dbus-send", "--session", "--print-reply",
                                                   "--dest=org.a11y.Bus", "/org/a11y/bus",
                                                   "org.a11y.Bus.GetAddress"},
                                                  busEnv);
            int status = 0;
            while (waitpid(ask, &status, 0) < 0 && errno == EINTR) {
            }
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                return true;
            usleep(100000);
        }
        std::fprintf(stderr, "the accessibility bus did not start\n");
        return false;
    }

    void stop()
    {
        for (pid_t *pid : {&m_launcher, &m_daemon}) {
            if (*pid <= 0)
                continue;
            kill(-*pid, SIGTERM);
            while (waitpid(*pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            *pid = -1;
        }
    }

    const std::string &address() const { return m_address; }

private:
    pid_t m_daemon = -1;
    pid_t m_launcher = -1;
    std::string m_address;
};

bool runOnce(const char *program, const std::vector<std::string> &env, Run &run)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char *> envp;
    for (const auto &s : env)
        envp.push_back(const_cast<char *>(s.c_str()));
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program), nullptr};

    pid_t pid = 0;
    const long long start = monotonicNs();
    const int err = posix_spawn(&pid, program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (err != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", program, std::strerror(err));
        close(out[0]);
        return false;
    }

    std::string output;
    char buffer[256];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            output.append(buffer, std::size_t(n));
    close(out[0]);

    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const long long end = monotonicNs();

    long long frame = 0;
    const auto at = output.find("first-frame ");
    if (at != std::string::npos)
        frame = std::atoll(output.c_str() + at + 12);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || frame == 0) {
        std::fprintf(stderr, "%s did not paint its first frame and end cleanly (status %d)\n",
                     program, status);
        return false;
    }
    run.firstFrameMs = double(frame - start) / 1e6;
    run.exitMs = double(end - start) / 1e6;
    run.peakRssKiB = usage.ru_maxrss;
    return true;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Summary
{
    double frame, frameMin, frameMax, exit, rssMiB, rssMinMiB, rssMaxMiB;
};

Summary summarise(const std::vector<Run> &runs)
{
    std::vector<double> frame, exit, rss;
    for (const Run &r : runs) {
        frame.push_back(r.firstFrameMs);
        exit.push_back(r.exitMs);
        rss.push_back(double(r.peakRssKiB) / 1024.0);
    }
    return {median(frame),
            *std::min_element(frame.begin(), frame.end()),
            *std::max_element(frame.begin(), frame.end()),
            median(exit),
            median(rss),
            *std::min_element(rss.begin(), rss.end()),
            *std::max_element(rss.begin(), rss.end())};
}

const char *ormaliProgram = ORMALI_STARTUP_PROGRAM;

bool measure(const std::string &title, const std::string &platform, const std::string &display,
             int runs, const std::string &bus = {})
{
    const auto env = childEnvironment(platform, display, bus);
    const char *programs[2] = {ormaliProgram, ORMALI_STARTUP_FLOOR};
    std::vector<Run> results[2];
    const int warmUp = 3;
    for (int i = 0; i < warmUp + runs; ++i) {
        // ABBA: Ormali first on even rounds, the floor first on odd ones.
        for (int j = 0; j < 2; ++j) {
            const int which = (i % 2 == 0) ? j : 1 - j;
            Run run;
            if (!runOnce(programs[which], env, run))
                return false;
            if (i >= warmUp)
                results[which].push_back(run);
        }
    }
    const Summary ormali = summarise(results[0]);
    const Summary floor = summarise(results[1]);
    std::printf("\n%s: %d runs each, interleaved\n", title.c_str(), runs);
    std::printf("  %-8s %26s %12s %28s\n", "", "first frame, median (min-max)", "to exit",
                "peak RSS, median (min-max)");
    auto line = [](const char *name, const Summary &s) {
        std::printf("  %-8s %9.1f ms (%6.1f - %6.1f) %9.1f ms %11.1f MiB (%5.1f - %5.1f)\n", name,
                    s.frame, s.frameMin, s.frameMax, s.exit, s.rssMiB, s.rssMinMiB, s.rssMaxMiB);
    };
    line("ormali", ormali);
    line("floor", floor);
    std::printf("  ratio ormali/floor: first frame %.3f, to exit %.3f, peak RSS %.3f\n",
                ormali.frame / floor.frame, ormali.exit / floor.exit, ormali.rssMiB / floor.rssMiB);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // With 40 runs the ratio of the medians moved by up to 0.1 between rounds on a busy shared
    // machine; 100 keep it within 0.03.
    int runs = 100;
    std::string platform = "both";
    std::string bus = "none";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--platform" && i + 1 < argc)
            platform = argv[++i];
        else if (a == "--bus" && i + 1 < argc)
            bus = argv[++i];
        else if (a == "--ormali" && i + 1 < argc)
            ormaliProgram = argv[++i];
        else {
            std::fprintf(stderr,
                         "usage: %s [--runs N] [--platform offscreen|xvfb|both] "
                         "[--bus none|idle|reader|all] [--ormali PROGRAM]\n",
                         argv[0]);
            return 2;
        }
    }

    std::printf("Start-up of %s against its floor (one window, the map, one line of text)\n",
                ormaliProgram);
    bool ok = true;
    if (platform == "offscreen" || platform == "both")
        ok = measure("offscreen", "offscreen", "", runs) && ok;
    if (platform == "xvfb" || platform == "both") {
        XvfbServer xvfb;
        if (!xvfb.start())
            return 1;
        if (bus == "none" || bus == "all")
            ok = measure("Xvfb " + xvfb.display(), "xcb", xvfb.display(), runs) && ok;
        for (const bool reader : {false, true}) {
            if (bus != "all" && bus != (reader ? "reader" : "idle"))
                continue;
            AccessibilityBus desktop;
            if (!desktop.start(reader, xvfb.display()))
                return 1;
            ok = measure("Xvfb " + xvfb.display() + ", accessibility bus, " +
                             (reader ? "a screen reader on" : "no screen reader"),
                         "xcb", xvfb.display(), runs, desktop.address()) &&
                 ok;
        }
    }
    return ok ? 0 : 1;
}
