// Whether a screen reader listens, as the program follows it on a session bus of the test's own
// (a private dbus-daemon), where a stand-in for the accessibility bus launcher answers
// org.a11y.Status late, as a busy launcher does, and announces its changes.
#include "screenreader.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <QtTest>

namespace {

const QString statusInterface = QStringLiteral("org.a11y.Status");

// The launcher's org.a11y.Status, answered `delay` ms after each question. A virtual object, so
// that Qt's own answers to org.freedesktop.DBus.Properties do not stand in its way.
class Launcher : public QDBusVirtualObject
{
public:
    Launcher(const QDBusConnection &connection, int delay)
        : m_connection(connection), m_delay(delay)
    {
    }

    bool enabled = false;

    // Says that IsEnabled changed, as the launcher does when a screen reader starts or ends.
    void announce(bool isEnabled)
    {
        enabled = isEnabled;
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/a11y/bus"), QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        signal << statusInterface << QVariantMap{{QStringLiteral("IsEnabled"), enabled}}
               << QStringList();
        m_connection.send(signal);
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        if (message.member() != QLatin1String("GetAll"))
            return false;
        QTimer::singleShot(m_delay, this, [this, message] {
            m_connection.send(message.createReply(
                QVariant(QVariantMap{{QStringLiteral("IsEnabled"), enabled},
                                     {QStringLiteral("ScreenReaderEnabled"), false}})));
        });
        return true;
    }

private:
    QDBusConnection m_connection;
    int m_delay;
};

} // namespace

class tst_ScreenReaderWatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void followsTheBusFromTheFirstMoment();

private:
    QProcess m_bus;
    QString m_address;
};

void tst_ScreenReaderWatch::initTestCase()
{
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
    QVERIFY2(m_bus.waitForStarted(), "dbus-daemon did not start (package dbus-daemon)");
    QTRY_VERIFY(m_bus.canReadLine());
    m_address = QString::fromLatin1(m_bus.readLine().trimmed());
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLatin1());
}

void tst_ScreenReaderWatch::cleanupTestCase()
{
    m_bus.terminate();
    m_bus.waitForFinished();
}

void tst_ScreenReaderWatch::followsTheBusFromTheFirstMoment()
{
    // Catches a program silent while the launcher has not yet answered whether a screen reader
    // is on: D-Bus gives a busy launcher 25 s, and a screen reader started with the program would
    // hear nothing of the first moves. Until the answer, the program takes a screen reader to
    // listen; then it follows what the launcher says and announces.
    QDBusConnection connection =
        QDBusConnection::connectToBus(m_address, QStringLiteral("launcher"));
    QVERIFY(connection.isConnected());
    Launcher launcher(connection, 3000);
    QVERIFY(connection.registerVirtualObject(QStringLiteral("/org/a11y/bus"), &launcher));
    QVERIFY(connection.registerService(QStringLiteral("org.a11y.Bus")));

    ormali::accessibility::watchScreenReaders();
    QVERIFY(!ormali::accessibility::screenReaderListens()); // no bridge yet
    QAccessible::setActive(true); // as Qt's bridge tells it once it joins the bus
    QVERIFY2(ormali::accessibility::screenReaderListens(), "silent before the launcher answers");
    // The answer: none listens.
    QTRY_VERIFY_WITH_TIMEOUT(!ormali::accessibility::screenReaderListens(), 10000);
    launcher.announce(true); // a screen reader starts
    QTRY_VERIFY(ormali::accessibility::screenReaderListens());
    launcher.announce(false); // and ends
    QTRY_VERIFY(!ormali::accessibility::screenReaderListens());
    QAccessible::setActive(false);
}

QTEST_MAIN(tst_ScreenReaderWatch)

#include "tst_screenreaderwatch.moc"
