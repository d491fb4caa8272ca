/*
 * Reads the environment and command line into a Session, derives from it the ordered platform list
 * for Qt, and words the messages for when a display fails. List entries are classified by
 * windowSystemOf(), which both the choice of fallbacks and the wording rest on, so a new spelling
 * of a platform name belongs there. The functions after currentSession() work from their arguments
 * alone and do not read the environment again.
 */
#include "platforms.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace ormali::startup {

namespace {

std::optional<std::string> variable(const char *name)
{
    const char *value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

// A list entry's platform name: the entry up to its arguments ("vnc:size=800x600"), in lower
// case, as Qt compares it.
std::string nameOf(const std::string &entry)
{
    // Without a ':' find() gives npos and the whole entry is kept; "VNC:size=800x600" gives "vnc".
    std::string name = entry.substr(0, entry.find(':'));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

// A Wayland session counts even without WAYLAND_DISPLAY; describe() then names the default socket.
bool waylandOffered(const Session &session)
{
    return session.waylandDisplay || session.waylandSession;
}

// The display an entry of the list opens, in the user's words: (French, English).
std::pair<std::string, std::string> describe(const std::string &entry, const Session &session)
{
    switch (windowSystemOf(entry)) {
    case WindowSystem::X11:
        if (!session.x11Display)
            return {"X11, DISPLAY non défini", "X11, DISPLAY not set"};
        return {"X11 « " + *session.x11Display + " »", "X11 \"" + *session.x11Display + "\""};
    case WindowSystem::Wayland: {
        // Without WAYLAND_DISPLAY, a Wayland client opens the socket "wayland-0".
        const std::string socket = session.waylandDisplay.value_or("wayland-0");
        return {"Wayland « " + socket + " »", "Wayland \"" + socket + "\""};
    }
    case WindowSystem::Other:
        break;
    }
    const std::string name = nameOf(entry);
    return {name, name};
}

// Qt's plugin for an entry's window system, in the user's words, and the Debian package that
// brings it: (French, English, package).
struct Plugin
{
    std::string french, english, package;
};

Plugin pluginOf(const std::string &entry)
{
    switch (windowSystemOf(entry)) {
    case WindowSystem::X11:
        return {"le module de Qt pour X11", "Qt's plugin for X11", "libqt6gui6"};
    case WindowSystem::Wayland:
        return {"le module de Qt pour Wayland", "Qt's plugin for Wayland", "qt6-wayland"};
    case WindowSystem::Other:
        break;
    }
    const std::string name = nameOf(entry);
    return {"le module de Qt « " + name + " »", "Qt's plugin \"" + name + "\"", "qt6-qpa-plugins"};
}

} // namespace

std::vector<std::string> entriesOf(const std::string &platforms)
{
    // Empty entries are dropped: in "xcb;;wayland" the cuts fall at 3, 4 and 12 (the size), and
    // the second, where from is also 4, adds nothing. The min() turns npos into the size, so the
    // last entry needs no case of its own and from ends at 13, past the loop's bound.
    std::vector<std::string> items;
    std::size_t from = 0;
    while (from <= platforms.size()) {
        const std::size_t to = std::min(platforms.find(';', from), platforms.size());
        if (to > from)
            items.push_back(platforms.substr(from, to - from));
        from = to + 1;
    }
    return items;
}

WindowSystem windowSystemOf(const std::string &entry)
{
    const std::string name = nameOf(entry);
    if (name == "xcb")
        return WindowSystem::X11;
    if (name.rfind("wayland", 0) == 0) // wayland, wayland-egl, wayland-brcm...
        return WindowSystem::Wayland;
    return WindowSystem::Other;
}

Session currentSession(int argc, char **argv)
{
    Session session;
    session.platform = variable("QT_QPA_PLATFORM");
    // The last option with a non-empty value wins over the variable; an empty value leaves the
    // earlier choice. The bound i + 1 < argc ignores an option that has no value after it.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
            if (*argv[i + 1])
                session.platform = std::string(argv[i + 1]);
            // Steps over the value, so that it is not itself taken for an option.
            ++i;
        }
    }
    session.x11Display = variable("DISPLAY");
    session.waylandDisplay = variable("WAYLAND_DISPLAY");
    // An unset variable is an empty optional and compares unequal, giving false.
    session.waylandSession = variable("XDG_SESSION_TYPE") == std::optional<std::string>("wayland");
    return session;
}

std::string platformsToTry(const Session &session)
{
    std::vector<std::string> list;
    if (session.platform)
        list = entriesOf(*session.platform);
    else if (session.x11Display)
        list = {"xcb"};
    // Compares window systems, not spellings: a chosen "wayland-egl" keeps a plain "wayland" from
    // being added. It sees the list as it grows.
    auto names = [&list](WindowSystem system) {
        return std::any_of(list.begin(), list.end(), [system](const std::string &entry) {
            return windowSystemOf(entry) == system;
        });
    };
    // Fallbacks go behind the user's choice: "offscreen" with both displays set gives
    // "offscreen;xcb;wayland".
    if (session.x11Display && !names(WindowSystem::X11))
        list.push_back("xcb");
    if (waylandOffered(session) && !names(WindowSystem::Wayland))
        list.push_back("wayland");
    // Also reached when the choice is only separators, such as ";", and the session offers no
    // display.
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
    for (const std::string &entry : entriesOf(platforms)) {
        const auto [fr, en] = describe(entry, session);
        french += (french.empty() ? "" : ", ") + fr;
        english += (english.empty() ? "" : ", ") + en;
    }
    return "Ormali : aucun affichage graphique n'a pu être ouvert (" + french +
           "). Ormali: no graphical display could be opened (" + english + ").";
}

std::string missingPluginMessage(const std::vector<std::string> &entries, const Session &session)
{
    // Both languages are built in the same pass, so they name the same entries in the same order;
    // only the separators differ, French putting a space before its semicolon.
    std::string french, english;
    for (const std::string &entry : entries) {
        const auto [fr, en] = describe(entry, session);
        const Plugin plugin = pluginOf(entry);
        french += (french.empty() ? "" : " ; ") + fr + " est là, mais " + plugin.french +
                  " n'est pas installé (paquet Debian " + plugin.package + ")";
        english += (english.empty() ? "" : "; ") + en + " is there, but " + plugin.english +
                   " is not installed (Debian package " + plugin.package + ")";
    }
    return "Ormali : aucun affichage graphique n'a pu être ouvert : " + french +
           ". Ormali: no graphical display could be opened: " + english + ".";
}

std::string displayLostMessage(const std::string &entry, const Session &session)
{
    const auto [fr, en] = describe(entry, session);
    return "Ormali : la connexion à l'affichage graphique a été perdue (" + fr +
           "). Ormali: the connection to the graphical display was lost (" + en + ").";
}

} // namespace ormali::startup
