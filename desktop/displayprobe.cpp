/*
 * Asks the session itself two questions about an entry of the platform list: does its display take
 * a connection now, and is there a plugin for it. displayOpens() picks the X11 or the Wayland test
 * by windowSystemOf() and answers false for other platforms; each test closes what it opened.
 * pluginInstalled() compares the entry's name with plugin metadata, statically linked plugins
 * first, then the files on disk. The two share no state and can be called in either order.
 */
#include "displayprobe.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>

#include <xcb/xcb.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace ormali::startup {

namespace {

// Standard error closed for as long as it lives, and given back after.
class SilentStderr
{
public:
    // Descriptor 2 belongs to the whole process: while this object lives, what other threads write
    // to stderr is dropped too.
    SilentStderr() : m_saved(::dup(STDERR_FILENO))
    {
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~SilentStderr()
    {
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
    }
    // A copy would restore and close the same saved descriptor a second time.
    SilentStderr(const SilentStderr &) = delete;
    SilentStderr &operator=(const SilentStderr &) = delete;

private:
    int m_saved;
};

bool x11Opens(const Session &session)
{
    if (!session.x11Display)
        return false;
    // An X server that refuses the program says why, and xcb writes that on stderr: Qt's own
    // attempt has said it already.
    const SilentStderr silent;
    xcb_connection_t *connection = xcb_connect(session.x11Display->c_str(), nullptr);
    // xcb_connect() returns a connection object even when it fails, so the error is read from it,
    // and it must be disconnected in both cases.
    const bool opens = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return opens;
}

bool waylandOpens(const Session &session)
{
    if (const char *handed = std::getenv("WAYLAND_SOCKET"); handed && *handed)
        return true;
    const std::string name = session.waylandDisplay.value_or("wayland-0");
    std::string path = name;
    if (name.front() != '/') {
        const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            return false; // where a Wayland client finds no socket either
        path = std::string(runtime) + "/" + name;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The path must leave room for its final zero, which the copy below includes: with a sun_path
    // of 108 bytes, 107 characters still fit.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool opens =
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return opens;
}

// The platform name of an entry, as a plugin's metadata keys give it: the entry up to its
// arguments.
QString platformName(const std::string &entry)
{
    // "xcb:a=b" gives "xcb"; without a colon, find() returns npos and substr() keeps the whole
    // entry.
    return QString::fromStdString(entry.substr(0, entry.find(':')));
}

bool servesPlatform(const QJsonObject &metaData, const QString &name)
{
    // Missing keys turn into empty objects and an empty array, so a file that is no Qt plugin
    // simply matches nothing.
    const QJsonArray keys =
        metaData.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
    return std::any_of(keys.begin(), keys.end(), [&name](const QJsonValue &key) {
        return key.toString().compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

bool pluginInstalled(const std::string &entry)
{
    const QString name = platformName(entry);
    const QList<QStaticPlugin> statics = QPluginLoader::staticPlugins();
    for (const QStaticPlugin &plugin : statics) {
        if (servesPlatform(plugin.metaData(), name))
            return true;
    }
    const QStringList folders = QCoreApplication::libraryPaths();
    for (const QString &folder : folders) {
        const QDir platforms(folder + QLatin1String("/platforms"));
        const QStringList files = platforms.entryList(QDir::Files);
        for (const QString &file : files) {
            if (servesPlatform(QPluginLoader(platforms.filePath(file)).metaData(), name))
                return true;
        }
    }
    return false;
}

bool displayOpens(const std::string &entry, const Session &session)
{
    switch (windowSystemOf(entry)) {
    case WindowSystem::X11:
        return x11Opens(session);
    case WindowSystem::Wayland:
        return waylandOpens(session);
    case WindowSystem::Other:
        break;
    }
    return false;
}

} // namespace ormali::startup
