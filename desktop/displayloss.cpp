#include "displayloss.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace ormali::startup {

namespace {

// A connection to the display's server: its descriptor, and the socket it was when the watch
// began (a descriptor closed and taken again by another file is no longer the display's).
struct Connection
{
    int fd;
    ino_t inode;
};

// Set once by watchForDisplayLoss(), before any hook can run; read from any thread that logs
// (Qt's Wayland plugin warns from its event thread).
std::string lostLine;
std::vector<Connection> connections;
std::atomic<bool> watching = false;
// The main window is closed: the program is ending as the user asked.
std::atomic<bool> ending = false;

QtMessageHandler handlerBefore = nullptr;
using XIOErrorHandler = int (*)(void *);
XIOErrorHandler xlibHandlerBefore = nullptr;
// GLib's log writer, as gmessages.h declares it: (GLogLevelFlags, const GLogField *, gsize,
// gpointer) -> GLogWriterOutput.
using GLogWriter = int (*)(int, const void *, std::size_t, void *);
GLogWriter glibWriterDefault = nullptr;

bool hungUp(const Connection &c)
{
    struct stat st = {};
    if (fstat(c.fd, &st) != 0 || st.st_ino != c.inode)
        return false;
    pollfd p = {c.fd, 0, 0}; // POLLHUP and POLLERR are told whatever is asked
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)) != 0;
}

bool displayGone()
{
    if (!watching)
        return false;
    for (const Connection &c : connections) {
        if (hungUp(c))
            return true;
    }
    return false;
}

[[noreturn]] void reportDisplayLost()
{
    // The first thread here speaks and ends the process; any other waits for it.
    static std::mutex once;
    once.lock();
    // Closing the main window ends the program with status 0. The window leaves the screen at
    // once and the program needs some tens of milliseconds more to end: a session that stops
    // its display as soon as the window is gone (a logout, a test's desktop) must not turn the
    // user's request into a failure.
    if (ending)
        _exit(0);
    std::size_t done = 0;
    while (done < lostLine.size()) {
        const ssize_t n = write(STDERR_FILENO, lostLine.data() + done, lostLine.size() - done);
        if (n <= 0)
            break; // a closed stderr: nothing more can be said
        done += std::size_t(n);
    }
    _exit(1);
}

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (displayGone())
        reportDisplayLost();
    handlerBefore(type, context, text);
}

int xlibIOError(void *display)
{
    // Xlib calls this only when a connection to the X server broke, and ends the program when
    // it returns.
    if (displayGone())
        reportDisplayLost();
    return xlibHandlerBefore ? xlibHandlerBefore(display) : 0;
}

int glibWriter(int level, const void *fields, std::size_t count, void *data)
{
    if (displayGone())
        reportDisplayLost();
    return glibWriterDefault(level, fields, count, data);
}

void atExit()
{
    if (displayGone())
        reportDisplayLost();
}

// A function of a library that the process has loaded already, or null: nothing is loaded for
// it. The handle stays open, as the library is in use anyway.
void *loadedFunction(const char *library, const char *name)
{
    void *handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    return handle ? dlsym(handle, name) : nullptr;
}

// The addresses at which a client reaches the server of the display: the Wayland socket; the X
// server's socket, in the file system or in Linux's abstract namespace. Empty for a display
// reached otherwise (X11 over TCP).
std::vector<std::string> serverAddresses(const std::string &entry, const Session &session)
{
    switch (windowSystemOf(entry)) {
    case WindowSystem::X11: {
        if (!session.x11Display)
            return {};
        const std::string &d = *session.x11Display;
        const std::size_t colon = d.rfind(':');
        const std::string host = d.substr(0, colon == std::string::npos ? 0 : colon);
        if (colon == std::string::npos || !(host.empty() || host == "unix"))
            return {};
        const std::string number = d.substr(colon + 1, d.find('.', colon) - colon - 1);
        return {"/tmp/.X11-unix/X" + number};
    }
    case WindowSystem::Wayland: {
        const std::string name = session.waylandDisplay.value_or("wayland-0");
        if (name.front() == '/')
            return {name};
        const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        return runtime ? std::vector<std::string>{std::string(runtime) + "/" + name}
                       : std::vector<std::string>{};
    }
    case WindowSystem::Other:
        break;
    }
    return {};
}

// Every socket of the process connected to one of the addresses: Qt's connection, and GTK's
// under Qt's GTK theme.
std::vector<Connection> connectionsTo(const std::vector<std::string> &addresses)
{
    std::vector<Connection> found;
    DIR *fds = opendir("/proc/self/fd");
    if (!fds)
        return found;
    while (const dirent *e = readdir(fds)) {
        char *end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        struct stat st = {};
        if (*end != '\0' || fd < 0 || fd == dirfd(fds) || fstat(int(fd), &st) != 0 ||
            !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_un peer = {};
        socklen_t length = sizeof peer;
        if (getpeername(int(fd), reinterpret_cast<sockaddr *>(&peer), &length) != 0 ||
            peer.sun_family != AF_UNIX || length <= offsetof(sockaddr_un, sun_path))
            continue;
        const std::size_t size = length - offsetof(sockaddr_un, sun_path);
        // An abstract address starts with a zero byte; a path ends with one.
        const std::string address = peer.sun_path[0] == '\0'
                                        ? std::string(peer.sun_path + 1, size - 1)
                                        : std::string(peer.sun_path, strnlen(peer.sun_path, size));
        for (const std::string &wanted : addresses) {
            if (address == wanted)
                found.push_back({int(fd), st.st_ino});
        }
    }
    closedir(fds);
    return found;
}

} // namespace

void watchForDisplayLoss(const std::string &entry, const Session &session)
{
    if (watching || windowSystemOf(entry) == WindowSystem::Other)
        return;
    lostLine = displayLostMessage(entry, session) + "\n";
    connections = connectionsTo(serverAddresses(entry, session));
    // Qt's own X11 connection, also where the X server is reached otherwise than by a socket of
    // this machine.
    if (auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        const int fd = xcb_get_file_descriptor(x11->connection());
        struct stat st = {};
        if (fd >= 0 && fstat(fd, &st) == 0 &&
            std::none_of(connections.begin(), connections.end(),
                         [fd](const Connection &c) { return c.fd == fd; }))
            connections.push_back({fd, st.st_ino});
    }
    if (connections.empty())
        return;
    watching = true;
    // Once the main window is closed, the program ends; a display lost meanwhile ends it
    // quietly, as asked. (Once Qt has closed its connections, a closed descriptor, or one taken
    // again by another file, no longer counts.)
    QObject::connect(qGuiApp, &QGuiApplication::lastWindowClosed, [] { ending = true; });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { ending = true; });

    handlerBefore = qInstallMessageHandler(messageHandler);
    // Xlib's I/O error handler is the process's own, set last by whoever opened a display with
    // Xlib (Qt's X11 plugin, GTK under Qt's GTK theme): from now on it is the program's.
    using SetIOErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
    if (auto set = reinterpret_cast<SetIOErrorHandler>(
            loadedFunction("libX11.so.6", "XSetIOErrorHandler")))
        xlibHandlerBefore = set(xlibIOError);
    // GTK (under Qt's GTK theme) tells of a broken Wayland connection through GLib's structured
    // log, which passes the log writer only. A process sets the writer once; neither Qt nor GTK
    // does, and it is set only where GTK is there.
    if (loadedFunction("libgdk-3.so.0", "gdk_display_get_default")) {
        using SetWriter = void (*)(GLogWriter, void *, void (*)(void *));
        auto setWriter = reinterpret_cast<SetWriter>(
            loadedFunction("libglib-2.0.so.0", "g_log_set_writer_func"));
        glibWriterDefault = reinterpret_cast<GLogWriter>(
            loadedFunction("libglib-2.0.so.0", "g_log_writer_default"));
        if (setWriter && glibWriterDefault)
            setWriter(glibWriter, nullptr, nullptr);
    }
    std::atexit(atExit);
}

} // namespace ormali::startup
