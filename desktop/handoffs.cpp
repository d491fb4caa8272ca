#include "handoffs.h"

#include "config.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QWindow>

#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace ormali::desktop {

namespace {

Opener &replacement()
{
    static Opener opener;
    return opener;
}

// Inside a Snap or a Flatpak the desktop's opener is reached through the desktop portal. These
// are the signs Qt itself reads: SNAP in the environment, or the flatpak-info file that Flatpak
// puts at the root of the sandbox and in its runtime folder.
bool sandboxed()
{
    if (qEnvironmentVariableIsSet("SNAP") || QFileInfo::exists(QStringLiteral("/.flatpak-info")))
        return true;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && ::access((runtime + "/flatpak-info").constData(), F_OK) == 0;
}

// The desktop's own opener, xdg-open, with the target as its one argument and no shell, started
// apart so that nothing waits for it. Its standard streams are /dev/null: whatever it starts
// (an editor, a browser) would otherwise keep the program's stdout and stderr open for as long
// as it runs, and a script reading the program's output would wait for it. Without xdg-open
// there is nothing to open with.
void launch(const QUrl &target)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return;
    QProcess process;
    process.setProgram(opener);
    process.setArguments({QString::fromLatin1(target.toEncoded())});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.startDetached();
}

// The portal's name for the window that has the focus, so that a chooser it shows stands over
// that window.
QString parentWindow()
{
    QWindow *focus = QGuiApplication::focusWindow();
    if (focus && QGuiApplication::platformName() == QLatin1String("xcb"))
        return QStringLiteral("x11:") + QString::number(focus->winId(), 16);
    return {};
}

// Asks the desktop portal to open target, without waiting for its answer: a portal that never
// answers would otherwise hold the window for the 25 s of a D-Bus timeout. Where no portal
// answers the call (none on the bus, or one that refuses it), xdg-open is tried instead, as Qt
// does; a portal that took the call and did not answer in time is not asked again, since an
// opening half a minute after the key press would only surprise.
void askPortal(const QUrl &target)
{
    if (!QCoreApplication::instance())
        return; // nowhere to hear the answer
    const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    const QString interface = QStringLiteral("org.freedesktop.portal.OpenURI");
    QDBusMessage call;
    if (target.isLocalFile()) {
        // The portal is handed the file, not its name, which means nothing outside the sandbox.
        // O_PATH opens without reading, so a FIFO or a device there cannot hold the window.
        const QByteArray name =
            QByteArray::fromPercentEncoding(target.path(QUrl::FullyEncoded).toLatin1());
        const int fd = ::open(name.constData(), O_PATH | O_CLOEXEC);
        if (fd < 0)
            return; // no file, nothing the portal could open either
        QDBusUnixFileDescriptor file;
        file.giveFileDescriptor(fd);
        call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("OpenFile"));
        call << parentWindow() << QVariant::fromValue(file) << QVariantMap();
    } else {
        call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("OpenURI"));
        call << parentWindow() << QString::fromLatin1(target.toEncoded()) << QVariantMap();
    }
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call),
                                                QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [target](QDBusPendingCallWatcher *answer) {
                         answer->deleteLater();
                         const QDBusError::ErrorType error = answer->error().type();
                         if (answer->isError() && error != QDBusError::NoReply &&
                             error != QDBusError::Timeout && error != QDBusError::TimedOut)
                             launch(target);
                     });
}

} // namespace

void open(const QUrl &target)
{
    if (target.isEmpty())
        return; // nothing to hand over, as for the help where the current folder is unknown
    if (replacement())
        replacement()(target);
    else if (sandboxed())
        askPortal(target);
    else
        launch(target);
}

void setOpener(Opener opener)
{
    replacement() = std::move(opener);
}

QUrl helpFile()
{
    // The folder's path as the bytes the system gives: read as text, a name that is not UTF-8
    // would turn into replacement characters and name no file. getcwd() fails where the folder
    // was deleted or its path is longer than PATH_MAX, and a file there cannot be opened by name.
    char folder[PATH_MAX];
    if (!::getcwd(folder, sizeof folder) || folder[0] != '/')
        return {};
    QByteArray path(folder);
    if (!path.endsWith('/'))
        path += '/';
    path += "Ormali.txt";
    if (path.size() >= PATH_MAX)
        return {};
    // Percent-encoded except for what a path may hold as it is, as QUrl::fromLocalFile() writes it.
    return QUrl::fromEncoded("file://" + path.toPercentEncoding("/!$&'()*+,;=:@"),
                             QUrl::StrictMode);
}

QString siteAddress()
{
    return QStringLiteral(ORMALI_SITE_URL);
}

QString authorMail()
{
    return QStringLiteral(ORMALI_AUTHOR_MAIL);
}

QString mapHomeAddress()
{
    return QStringLiteral(ORMALI_MAP_HOME_URL);
}

} // namespace ormali::desktop
