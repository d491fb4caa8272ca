// silentportal: a stand-in for the desktop portal of a sandbox that takes every call and never
// answers, as a hung portal service does. It owns org.freedesktop.portal.Desktop on the session
// bus named by DBUS_SESSION_BUS_ADDRESS and writes one line to stdout for each call it is given:
//   ready
//   OpenURI.OpenFile <parent window> fd:<the path the received descriptor names, its bytes
//                                        percent-encoded>
//   OpenURI.OpenURI <parent window> <uri>
// A call of another method is written as "<interface>.<member>". It runs until it is killed.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>

#include <climits>
#include <cstdio>
#include <unistd.h>

namespace {

class SilentPortal : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        QByteArray line = message.interface().toUtf8() + '.' + message.member().toUtf8();
        line.replace("org.freedesktop.portal.", "");
        for (const QVariant &argument : message.arguments()) {
            if (argument.metaType() == QMetaType::fromType<QDBusUnixFileDescriptor>())
                line += " fd:" +
                        target(argument.value<QDBusUnixFileDescriptor>()).toPercentEncoding("/");
            else if (argument.metaType() == QMetaType::fromType<QString>())
                line += ' ' + argument.toString().toUtf8();
        }
        say(line);
        return true; // taken, and never answered
    }

    // The path an open descriptor names, as the bytes the kernel gives.
    static QByteArray target(const QDBusUnixFileDescriptor &fd)
    {
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd.fileDescriptor());
        char path[PATH_MAX];
        const ssize_t length = readlink(link.constData(), path, sizeof path);
        return length < 0 ? QByteArray("?") : QByteArray(path, length);
    }

    static void say(const QByteArray &line)
    {
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    SilentPortal portal;
    if (!bus.isConnected() ||
        !bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "silentportal: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    SilentPortal::say("ready");
    return app.exec();
}
