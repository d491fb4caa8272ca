#include "screenreader.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <QWidget>

namespace ormali::accessibility {

namespace {

const QString busService = QStringLiteral("org.a11y.Bus");
const QString busPath = QStringLiteral("/org/a11y/bus");
const QString statusInterface = QStringLiteral("org.a11y.Status");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Follows org.a11y.Status on the session bus: read once, again whenever the bus launcher comes
// (back), and on each change it announces.
class StatusWatch : public QObject
{
    Q_OBJECT

public:
    explicit StatusWatch(QObject *parent) : QObject(parent)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return; // the bridge's bus came from the environment: trust the bridge
        bus.connect(busService, busPath, propertiesInterface, QStringLiteral("PropertiesChanged"),
                    this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        auto *launcher = new QDBusServiceWatcher(busService, bus,
                                                 QDBusServiceWatcher::WatchForRegistration, this);
        connect(launcher, &QDBusServiceWatcher::serviceRegistered, this, &StatusWatch::read);
        read();
    }

    // Until the launcher has answered, one is taken to listen: D-Bus gives a busy launcher 25 s,
    // and a screen reader started with the program would miss the first moves. Without one,
    // that costs the events of the few moments the answer takes.
    bool listens() const { return !m_known || m_enabled || m_screenReader; }

private slots:
    void propertiesChanged(const QString &interface, const QVariantMap &changed,
                           const QStringList &)
    {
        if (interface == statusInterface)
            take(changed);
    }

private:
    void read()
    {
        QDBusMessage call = QDBusMessage::createMethodCall(busService, busPath, propertiesInterface,
                                                           QStringLiteral("GetAll"));
        call << statusInterface;
        auto *pending =
            new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher *call) {
                    const QDBusPendingReply<QVariantMap> reply = *call;
                    call->deleteLater();
                    // No launcher: the bus's address came from elsewhere, and nothing says
                    // whether a screen reader is on.
                    m_known = !reply.isError();
                    if (m_known)
                        take(reply.value());
                });
    }

    void take(const QVariantMap &properties)
    {
        m_enabled = properties.value(QStringLiteral("IsEnabled"), m_enabled).toBool();
        m_screenReader =
            properties.value(QStringLiteral("ScreenReaderEnabled"), m_screenReader).toBool();
    }

    bool m_known = false; // the launcher has answered
    bool m_enabled = false;
    bool m_screenReader = false;
};

// Follows whether Qt's bridge is active, as Qt tells it, and makes the watch when it becomes
// active, and not before: without a bridge, as offscreen, no D-Bus call is ever made.
class Activation : public QAccessible::ActivationObserver
{
public:
    void accessibilityActiveChanged(bool isActive) override
    {
        active = isActive;
        if (active && !watch && qApp)
            watch = new StatusWatch(qApp);
    }

    bool active = false;
    QPointer<StatusWatch> watch;
};

Activation *activation = nullptr;

// The bridge's connection, and the path of the control's interface on it.
QDBusConnection bridge()
{
    return QDBusConnection(QStringLiteral("a11y"));
}

QString pathOf(QWidget *control)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control);
    if (!iface)
        return {};
    return QStringLiteral("/org/a11y/atspi/accessible/") +
           QString::number(QAccessible::uniqueId(iface));
}

// An object of the program on the accessibility bus: (bus name, path).
QVariant reference(const QDBusConnection &connection, const QString &path)
{
    QDBusArgument argument;
    argument.beginStructure();
    argument << connection.baseService() << QDBusObjectPath(path);
    argument.endStructure();
    return QVariant::fromValue(argument);
}

// An org.a11y.atspi.Event.Object signal as Qt's own adaptor sends it: (siiv(so)), the kind of
// change, two numbers, its data, and the application's root.
void sendObjectEvent(const QString &path, const QString &member, const QString &kind, int detail,
                     const QVariant &data)
{
    QDBusConnection connection = bridge();
    if (!connection.isConnected() || path.isEmpty())
        return;
    QDBusMessage signal =
        QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), member);
    signal << kind << detail << 0 << QVariant::fromValue(QDBusVariant(data))
           << reference(connection, QStringLiteral("/org/a11y/atspi/accessible/root"));
    connection.send(signal);
}

} // namespace

void watchScreenReaders()
{
    if (activation)
        return;
    activation = new Activation; // lives as long as the program: Qt keeps observers
    QAccessible::installActivationObserver(activation);
    activation->accessibilityActiveChanged(QAccessible::isActive());
}

bool screenReaderListens()
{
    return activation && activation->active && activation->watch && activation->watch->listens();
}

void sendVisibleChanged(QWidget *control)
{
    if (!screenReaderListens())
        return;
    const QString path = pathOf(control);
    // The data is the object itself, as with Qt's own changes of state.
    sendObjectEvent(path, QStringLiteral("StateChanged"), QStringLiteral("visible"),
                    control->isVisible() ? 1 : 0, reference(bridge(), path));
}

void sendNameChanged(QWidget *control)
{
    if (!screenReaderListens())
        return;
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(control))
        sendObjectEvent(pathOf(control), QStringLiteral("PropertyChange"),
                        QStringLiteral("accessible-name"), 0, iface->text(QAccessible::Name));
}

} // namespace ormali::accessibility

#include "screenreader.moc"
