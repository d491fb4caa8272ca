#include "startup.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace ormali::startup {

namespace {

std::optional<std::string> variable(const char *name)
{
    const char *value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

std::vector<std::string> split(const std::string &list)
{
    std::vector<std::string> items;
    std::size_t from = 0;
    while (from <= list.size()) {
        const std::size_t to = std::min(list.find(';', from), list.size());
        if (to > from)
            items.push_back(list.substr(from, to - from));
        from = to + 1;
    }
    return items;
}

// A list entry's platform name: the entry up to its arguments ("vnc:size=800x600"), in lower
// case, as Qt compares it.
std::string nameOf(const std::string &entry)
{
    std::string name = entry.substr(0, entry.find(':'));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

bool isWayland(const std::string &name)
{
    return name.rfind("wayland", 0) == 0; // wayland, wayland-egl, wayland-brcm...
}

bool waylandOffered(const Session &session)
{
    return session.waylandDisplay || session.waylandSession;
}

// The display an entry of the list opens, in the user's words: (French, English).
std::pair<std::string, std::string> describe(const std::string &entry, const Session &session)
{
    const std::string name = nameOf(entry);
    if (name == "xcb") {
        if (!session.x11Display)
            return {"X11, DISPLAY non défini", "X11, DISPLAY not set"};
        return {"X11 « " + *session.x11Display + " »", "X11 \"" + *session.x11Display + "\""};
    }
    if (isWayland(name)) {
        // Without WAYLAND_DISPLAY, a Wayland client opens the socket "wayland-0".
        const std::string socket = session.waylandDisplay.value_or("wayland-0");
        return {"Wayland « " + socket + " »", "Wayland \"" + socket + "\""};
    }
    return {name, name};
}

// ---- Holding Qt's start-up messages back ----------------------------------------------------

struct HeldMessage
{
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

std::mutex heldMutex;
std::vector<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;
bool holding = false;
std::string failureLine; // written when no platform could be opened

void writeAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return; // a closed stderr: nothing more can be said
        done += std::size_t(n);
    }
}

void replayHeld(QtMessageHandler to)
{
    for (const HeldMessage &m : held) {
        const QMessageLogContext context(m.file.isNull() ? nullptr : m.file.constData(), m.line,
                                         m.function.isNull() ? nullptr : m.function.constData(),
                                         m.category.isNull() ? nullptr : m.category.constData());
        to(m.type, context, m.text);
    }
    held.clear();
}

void holdingHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    std::unique_lock lock(heldMutex);
    if (!holding) {
        lock.unlock();
        previousHandler(type, context, text);
        return;
    }
    if (type == QtFatalMsg) {
        // Qt gives up when no platform plugin could open a display, and would abort right after
        // this. Its warnings on the way there ("could not connect to display") and its advice to
        // reinstall are replaced by one line that says what happened.
        if (text.contains(QLatin1String("Qt platform plugin"))) {
            writeAll(STDERR_FILENO, failureLine + "\n");
            _exit(1);
        }
        // Any other fatal message is Qt's to report, after what led to it.
        holding = false;
        replayHeld(previousHandler);
        lock.unlock();
        previousHandler(type, context, text);
        return;
    }
    held.push_back({type, QByteArray(context.file), QByteArray(context.function),
                    QByteArray(context.category), context.line, text});
}

} // namespace

Session currentSession(int argc, char **argv)
{
    Session session;
    session.platform = variable("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
            if (*argv[i + 1])
                session.platform = std::string(argv[i + 1]);
            ++i;
        }
    }
    session.x11Display = variable("DISPLAY");
    session.waylandDisplay = variable("WAYLAND_DISPLAY");
    session.waylandSession = variable("XDG_SESSION_TYPE") == std::optional<std::string>("wayland");
    return session;
}

std::string platformsToTry(const Session &session)
{
    std::vector<std::string> list;
    if (session.platform)
        list = split(*session.platform);
    else if (session.x11Display)
        list = {"xcb"};
    auto names = [&list](auto predicate) {
        return std::any_of(list.begin(), list.end(),
                           [&](const std::string &entry) { return predicate(nameOf(entry)); });
    };
    if (session.x11Display && !names([](const std::string &n) { return n == "xcb"; }))
        list.push_back("xcb");
    if (waylandOffered(session) && !names(isWayland))
        list.push_back("wayland");
    if (list.empty())
        list.push_back("xcb");
    std::string joined;
    for (const std::string &entry : list)
        joined += (joined.empty() ? "" : ";") + entry;
    return joined;
}

std::string noDisplayMessage(const std::string &platforms, const Session &session)
{
    std::string french, english;
    for (const std::string &entry : split(platforms)) {
        const auto [fr, en] = describe(entry, session);
        french += (french.empty() ? "" : ", ") + fr;
        english += (english.empty() ? "" : ", ") + en;
    }
    return "Ormali : aucun affichage graphique n'a pu être ouvert (" + french +
           "). Ormali: no graphical display could be opened (" + english + ").";
}

Startup::Startup(int argc, char **argv)
{
    // A write to a closed pipe then fails with EPIPE, which Qt and the program ignore.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);

    const Session session = currentSession(argc, argv);
    m_platforms = platformsToTry(session);
    m_argv.assign(argv, argv + argc);
    // Qt takes the last "-platform" it is given, so this one wins over the user's own, which
    // it starts with.
    static char option[] = "-platform";
    m_argv.push_back(option);
    m_argv.push_back(m_platforms.data());
    m_argc = int(m_argv.size());
    m_argv.push_back(nullptr);

    std::lock_guard lock(heldMutex);
    failureLine = noDisplayMessage(m_platforms, session);
    holding = true;
    m_watching = true;
    previousHandler = qInstallMessageHandler(holdingHandler);
}

Startup::~Startup()
{
    displayOpened();
}

void Startup::displayOpened()
{
    if (!m_watching)
        return;
    m_watching = false;
    std::lock_guard lock(heldMutex);
    holding = false;
    qInstallMessageHandler(previousHandler);
    replayHeld(previousHandler);
}

} // namespace ormali::startup
