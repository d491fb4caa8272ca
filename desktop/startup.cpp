#include "startup.h"

#include "fittoscreen.h"
#include "windowsystem.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace ormali::startup {

namespace {

const char alwaysOn[] = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";

std::string variable(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// The Wayland socket a client connects to: WAYLAND_DISPLAY where it is a path, else that name
// ("wayland-0" without it) in $XDG_RUNTIME_DIR, or the name alone where that is unset (no client
// can reach it then).
std::string waylandSocket()
{
    const std::string name = variable("WAYLAND_DISPLAY").empty() ? std::string("wayland-0")
                                                                 : variable("WAYLAND_DISPLAY");
    const std::string runtime = variable("XDG_RUNTIME_DIR");
    return name.front() == '/' || runtime.empty() ? name : runtime + "/" + name;
}

bool waylandOpens(const std::string &path)
{
    if (!variable("WAYLAND_SOCKET").empty())
        return true; // a connection the launcher handed over
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.front() != '/' || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool opens =
        fd >= 0 && connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return opens;
}

// Whether one of Qt's plugin folders holds a platform plugin for Wayland. Before the
// application object they are Qt's own and QT_PLUGIN_PATH's; it adds the program's folder only.
bool waylandPluginInstalled()
{
    const QStringList folders = QCoreApplication::libraryPaths();
    return std::any_of(folders.begin(), folders.end(), [](const QString &folder) {
        return !QDir(folder + QLatin1String("/platforms"))
                    .entryList({QStringLiteral("libqwayland-*.so")})
                    .isEmpty();
    });
}

// Whether every entry of a list of Qt's ("xcb;wayland", "wayland-egl:opt") opens X11 or Wayland.
bool onlyWindowSystems(const std::string &platforms)
{
    const QStringList entries = QString::fromStdString(platforms).split(u';', Qt::SkipEmptyParts);
    return std::all_of(entries.begin(), entries.end(), [](const QString &entry) {
        return isX11(entry.section(u':', 0, 0)) || isWayland(entry.section(u':', 0, 0));
    });
}

[[noreturn]] void refuse(const std::string &french, const std::string &english)
{
    std::fprintf(stderr,
                 "Ormali : aucun affichage graphique n'a pu être ouvert%s. Ormali: no "
                 "graphical display could be opened%s.\n",
                 french.c_str(), english.c_str());
    std::exit(1);
}

} // namespace

Startup::Startup(int argc, char **argv) : m_programArgv(argv), m_argv(argv, argv + argc)
{
    std::signal(SIGPIPE, SIG_IGN);
    for (const char *name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
        if (const char *value = std::getenv(name))
            m_handedByLauncher.emplace_back(name, value);
    }
    if (!qEnvironmentVariableIsSet(alwaysOn)) {
        qputenv(alwaysOn, "1");
        m_alwaysOnSetHere = true;
    }

    // The user's choice: the last "-platform" of the command line, else QT_QPA_PLATFORM.
    std::string chosen = variable("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            chosen = argv[++i];
    }
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr); // DISPLAY, XAUTHORITY
    const bool x11 = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    const std::string display = variable("DISPLAY"), socket = waylandSocket();
    const bool wayland = waylandOpens(socket);
    if (onlyWindowSystems(chosen)) {
        if (!x11 && !wayland) {
            refuse((display.empty() ? " (X11, DISPLAY non défini" : " (X11 « " + display + " »") +
                       ", Wayland « " + socket + " »)",
                   (display.empty() ? " (X11, DISPLAY not set" : " (X11 \"" + display + "\"") +
                       ", Wayland \"" + socket + "\")");
        }
        if (!x11 && !waylandPluginInstalled()) {
            refuse(" : Wayland « " + socket +
                       " » est là, mais le module de Qt pour Wayland n'est "
                       "pas installé (paquet Debian qt6-wayland)",
                   ": Wayland \"" + socket +
                       "\" is there, but Qt's plugin for Wayland is not "
                       "installed (Debian package qt6-wayland)");
        }
    }
    // Qt tries its list in order and takes the last "-platform" it is given.
    m_platforms = chosen;
    for (const char *open : {x11 ? "xcb" : "", wayland ? "wayland" : ""}) {
        if (*open)
            m_platforms += (m_platforms.empty() ? "" : ";") + std::string(open);
    }
    static char option[] = "-platform";
    if (!m_platforms.empty())
        m_argv.insert(m_argv.end(), {option, m_platforms.data()});
    m_argc = int(m_argv.size());
    m_argv.push_back(nullptr);
}

void Startup::fitToScreen(QSize window, QPoint wanted)
{
    // A program started again must find the environment as this one found it.
    ormali::startup::fitToScreen(m_programArgv, window, wanted, [this] {
        takeAccessibilityVariable();
        for (const auto &[name, value] : m_handedByLauncher)
            setenv(name, value.c_str(), 1);
    });
}

void Startup::displayOpened()
{
    QAccessible::isActive(); // Qt makes its bridge at the first question, and reads the variable
    takeAccessibilityVariable();
}

void Startup::takeAccessibilityVariable()
{
    if (m_alwaysOnSetHere)
        qunsetenv(alwaysOn);
    m_alwaysOnSetHere = false;
}

} // namespace ormali::startup
