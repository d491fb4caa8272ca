// XvfbServer: a private X server (Xvfb, or Xorg's dummy driver where monitors are needed), for what
// needs a real window system: activation between windows, real pointer moves with their enter and
// leave, the desktop's opener, a window manager (XDesktop), and the start-up benchmark under X11.
//
// Xvfb picks a free display itself (-displayfd) and writes its number once it accepts clients,
// so servers started side by side, by other tests or by other people on the machine, never
// meet. The server goes with the process that started it, even when that process dies.
// Standard C++ and POSIX only, so that the benchmarks can use it without Qt.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

class XvfbServer
{
public:
    XvfbServer() = default;
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;
    ~XvfbServer() { stop(); }

    // Starts Xvfb with one screen of that size and depth, and any further options of the
    // server (an authorisation file: {"-auth", file}); false, with a message on stderr, when it
    // did not start (Xvfb missing) or did not become ready within 20 seconds.
    bool start(const std::string &screen = "1024x768x24",
               const std::vector<std::string> &options = {});

    // Starts Xorg with its dummy driver instead, one screen of width x height at depth 24 (Debian
    // packages xserver-xorg-core and xserver-xorg-video-dummy): unlike Xvfb, it lets xrandr
    // split the screen into monitors (--setmonitor), as a desktop of several monitors shows.
    bool startXorgDummy(int width, int height);

    // Stops the server, and removes the runtime folder useInThisProcess() made.
    void stop();

    // ":N" while the server runs; empty otherwise.
    const std::string &display() const { return m_display; }

    // Points this process at the server, for a test's main() before its QApplication: DISPLAY,
    // QT_QPA_PLATFORM=xcb, and XDG_RUNTIME_DIR when it is unset (a private folder).
    void useInThisProcess();

private:
    // Runs the server of that command, which writes its display number on the descriptor
    // that "{fd}" stands for in it.
    bool launch(std::vector<std::string> words, const char *package);

    pid_t m_pid = -1;
    int m_pipe = -1;
    std::string m_display;
    std::string m_runtimeDir;
    std::string m_configDir; // Xorg's configuration and log
};
