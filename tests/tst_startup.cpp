// Start-up before the window: the window system chosen from the session, the message and exit
// status when no display can be opened, when Qt's plugin for the display is missing, and when
// the display is lost while the program runs, and a closed stderr that must not kill the
// program. The rules are tables of sessions; the program itself is started as the desktop would
// start it, on a private X server (support/xserver.h) or Wayland compositor
// (support/waylandcompositor.h) where a display is needed.
#include "displayloss.h"
#include "platforms.h"
#include "waylandcompositor.h"
#include "xserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using ormali::startup::Session;
Q_DECLARE_METATYPE(ormali::startup::Session)

namespace {

// Each display a row may name, resolved once the test's X server runs.
struct Displays
{
    QByteArray live;    // the private X server
    QByteArray dead;    // a display number no server has
    QString goodCookie; // XAUTHORITY files for the live server: its cookie, and another
    QString badCookie;
};

Displays displays;

QString text(const QByteArray &latin1)
{
    return QString::fromLatin1(latin1);
}

// A display number without a server: no socket of that number exists.
QByteArray deadDisplay()
{
    for (int n = 4000; n < 4100; ++n) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
            return ":" + QByteArray::number(n);
    }
    return ":4099";
}

// The environment of the test without anything that names a window system.
QProcessEnvironment bareEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE",
                             "XAUTHORITY", "WAYLAND_SOCKET"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// Runs xdotool on the live display; its output, trimmed; empty when it failed.
QString xdotool(const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(displays.live));
    env.insert(QStringLiteral("XAUTHORITY"), displays.goodCookie);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

// Waits until the program's main window is shown on the live display, or the program ends.
QString waitForWindow(QProcess &program)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000 && program.state() == QProcess::Running) {
        const QString id =
            xdotool({"search", "--onlyvisible", "--name", "^Ormali$"}).section(u'\n', 0, 0);
        if (!id.isEmpty())
            return id;
        program.waitForFinished(100);
    }
    return {};
}

// The program copied into `folder` with a qt.conf beside it that gives Qt a plugin folder of its
// own, whose platforms/ holds only the X11 plugin: Qt's plugin for Wayland is missing there.
// The path of the copy; empty where it could not be made.
QString programWithoutWaylandPlugin(const QString &folder)
{
    const QString copy = folder + u"/ormali"_s;
    const QString platforms = folder + u"/plugins/platforms"_s;
    const QString x11Plugin =
        QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/platforms/libqxcb.so"_s;
    QFile qtConf(folder + u"/qt.conf"_s);
    if (!QFile::copy(QStringLiteral(ORMALI_PROGRAM), copy) ||
        !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) ||
        !QDir().mkpath(platforms) || !QFile::link(x11Plugin, platforms + u"/libqxcb.so"_s) ||
        !qtConf.open(QIODevice::WriteOnly))
        return {};
    qtConf.write("[Paths]\nPlugins=" + QFile::encodeName(folder + u"/plugins"_s) + "\n");
    return copy;
}

// Core files are written into the program's current folder, with no size limit.
void allowCoreFiles()
{
    const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
    setrlimit(RLIMIT_CORE, &unlimited);
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void platformsToTry_data();
    void platformsToTry();
    void sessionFromEnvironmentAndArguments_data();
    void sessionFromEnvironmentAndArguments();
    void noDisplayMessageNamesWhatWasTried_data();
    void noDisplayMessageNamesWhatWasTried();
    void noDisplayEndsWithOneLineAndStatusOne_data();
    void noDisplayEndsWithOneLineAndStatusOne();
    void missingPluginNamesItsPackage();
    void displayLostEndsWithOneLineAndStatusOne_data();
    void displayLostEndsWithOneLineAndStatusOne();
    void displayLostOnceTheWindowIsClosedEndsWithZero();
    void unusablePlatformFallsBackToX11_data();
    void unusablePlatformFallsBackToX11();
    void closedStderrDoesNotKill_data();
    void closedStderrDoesNotKill();
    void openerInheritsNothingOfTheStart_data();
    void openerInheritsNothingOfTheStart();

private:
    XvfbServer m_x;
    QTemporaryDir m_dir;
};

void TestStartup::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The server accepts one cookie; the good file holds it, the bad file another.
    const QString serverCookie = m_dir.filePath(QStringLiteral("server.auth"));
    auto xauth = [](const QString &file, const QString &display, const QString &cookie) {
        return QProcess::execute(QStringLiteral("xauth"),
                                 {"-q", "-f", file, "add", display, ".", cookie}) == 0;
    };
    const QString cookie = QStringLiteral("0123456789abcdef0123456789abcdef");
    QVERIFY2(xauth(serverCookie, QStringLiteral(":0"), cookie), "xauth failed (package xauth)");
    QVERIFY2(m_x.start("1024x768x24", {"-auth", serverCookie.toStdString()}),
             "Xvfb did not start (package xvfb)");
    displays.live = QByteArray::fromStdString(m_x.display());
    displays.dead = deadDisplay();
    displays.goodCookie = m_dir.filePath(QStringLiteral("good.auth"));
    displays.badCookie = m_dir.filePath(QStringLiteral("bad.auth"));
    const QString live = QString::fromLatin1(displays.live);
    QVERIFY(xauth(displays.goodCookie, live, cookie));
    QVERIFY(xauth(displays.badCookie, live, QStringLiteral("ffffffffffffffffffffffffffffffff")));
}

void TestStartup::platformsToTry_data()
{
    QTest::addColumn<Session>("session");
    QTest::addColumn<QString>("platforms");
    const std::string x = ":0", w = "wayland-0";
    QTest::newRow("nothing offered: Qt's default, which fails plainly") << Session{} << "xcb";
    QTest::newRow("X11 alone") << Session{.x11Display = x} << "xcb";
    QTest::newRow("Wayland alone") << Session{.waylandDisplay = w} << "wayland";
    QTest::newRow("a Wayland session without its socket named")
        << Session{.waylandSession = true} << "wayland";
    QTest::newRow("Xwayland: X11 first, Wayland if X11 fails")
        << Session{.x11Display = x, .waylandDisplay = w} << "xcb;wayland";
    QTest::newRow("Wayland chosen, X11 as the fallback")
        << Session{.platform = "wayland", .x11Display = x, .waylandDisplay = w} << "wayland;xcb";
    QTest::newRow("Wayland chosen without X11") << Session{.platform = "wayland"} << "wayland";
    QTest::newRow("X11 chosen on a Wayland session")
        << Session{.platform = "xcb", .x11Display = x, .waylandDisplay = w} << "xcb;wayland";
    QTest::newRow("a platform without a display")
        << Session{.platform = "offscreen"} << "offscreen";
    QTest::newRow("a plugin that may be missing, then X11")
        << Session{.platform = "nosuchplatform", .x11Display = x} << "nosuchplatform;xcb";
    QTest::newRow("the user's list complete already")
        << Session{.platform = "wayland-egl;xcb", .x11Display = x, .waylandDisplay = w}
        << "wayland-egl;xcb";
    QTest::newRow("arguments and case kept, no second X11")
        << Session{.platform = "XCB:foo=1", .x11Display = x} << "XCB:foo=1";
    QTest::newRow("empty entries dropped")
        << Session{.platform = ";wayland;", .waylandDisplay = w} << "wayland";
}

void TestStartup::platformsToTry()
{
    // Catches a Wayland session that skips Xwayland (where the placement and activation rules
    // hold), a user's choice overridden, and a fallback missing where Qt would abort.
    QFETCH(Session, session);
    QFETCH(QString, platforms);
    QCOMPARE(QString::fromStdString(ormali::startup::platformsToTry(session)), platforms);
}

void TestStartup::sessionFromEnvironmentAndArguments_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=value, or NAME= for empty
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform"); // "-" for none
    QTest::addColumn<QString>("x11");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<bool>("waylandSession");
    QTest::newRow("all set") << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:3",
                                            "WAYLAND_DISPLAY=w-1", "XDG_SESSION_TYPE=wayland"}
                             << QStringList{} << "xcb"
                             << ":3"
                             << "w-1" << true;
    QTest::newRow("empty variables count as unset")
        << QStringList{"QT_QPA_PLATFORM=", "DISPLAY=", "WAYLAND_DISPLAY="} << QStringList{} << "-"
        << "-"
        << "-" << false;
    QTest::newRow("an X11 session")
        << QStringList{"DISPLAY=:0", "XDG_SESSION_TYPE=x11"} << QStringList{} << "-"
        << ":0"
        << "-" << false;
    QTest::newRow("-platform wins over QT_QPA_PLATFORM")
        << QStringList{"QT_QPA_PLATFORM=xcb"} << QStringList{"-platform", "wayland"} << "wayland"
        << "-"
        << "-" << false;
    QTest::newRow("--platform too")
        << QStringList{} << QStringList{"--platform", "offscreen"} << "offscreen"
        << "-"
        << "-" << false;
    QTest::newRow("-platform without a value")
        << QStringList{"QT_QPA_PLATFORM=xcb"} << QStringList{"-platform"} << "xcb"
        << "-"
        << "-" << false;
}

void TestStartup::sessionFromEnvironmentAndArguments()
{
    // Catches an empty variable taken for a display, and Qt's own command-line option missed.
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(QString, x11);
    QFETCH(QString, wayland);
    QFETCH(bool, waylandSession);
    const char *names[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"};
    QHash<QByteArray, QByteArray> saved;
    for (const char *name : names) {
        if (qEnvironmentVariableIsSet(name))
            saved.insert(name, qgetenv(name));
        qunsetenv(name);
    }
    for (const QString &assignment : environment)
        qputenv(assignment.section(u'=', 0, 0).toLatin1(), assignment.section(u'=', 1).toUtf8());
    QList<QByteArray> args{"ormali"};
    for (const QString &a : arguments)
        args << a.toUtf8();
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const Session s = ormali::startup::currentSession(int(args.size()), argv.data());

    for (const char *name : names) {
        qunsetenv(name);
        if (saved.contains(name))
            qputenv(name, saved.value(name));
    }
    auto shown = [](const std::optional<std::string> &v) {
        return v ? QString::fromStdString(*v) : QStringLiteral("-");
    };
    QCOMPARE(shown(s.platform), platform);
    QCOMPARE(shown(s.x11Display), x11);
    QCOMPARE(shown(s.waylandDisplay), wayland);
    QCOMPARE(s.waylandSession, waylandSession);
}

void TestStartup::noDisplayMessageNamesWhatWasTried_data()
{
    QTest::addColumn<Session>("session");
    QTest::addColumn<QString>("platforms");
    QTest::addColumn<QString>("message");
    QTest::newRow("DISPLAY unset")
        << Session{} << "xcb"
        << "Ormali : aucun affichage graphique n'a pu être ouvert (X11, DISPLAY non défini). "
           "Ormali: no graphical display could be opened (X11, DISPLAY not set).";
    QTest::newRow("an X11 display")
        << Session{.x11Display = ":7"} << "xcb"
        << "Ormali : aucun affichage graphique n'a pu être ouvert (X11 « :7 »). "
           "Ormali: no graphical display could be opened (X11 \":7\").";
    QTest::newRow("Wayland's default socket")
        << Session{.waylandSession = true} << "wayland"
        << "Ormali : aucun affichage graphique n'a pu être ouvert (Wayland « wayland-0 »). "
           "Ormali: no graphical display could be opened (Wayland \"wayland-0\").";
    QTest::newRow("both, in the order tried")
        << Session{.x11Display = ":1", .waylandDisplay = "wayland-1"} << "xcb;wayland"
        << "Ormali : aucun affichage graphique n'a pu être ouvert (X11 « :1 », Wayland « "
           "wayland-1 »). Ormali: no graphical display could be opened (X11 \":1\", Wayland "
           "\"wayland-1\").";
    QTest::newRow("another platform by its name")
        << Session{.platform = "eglfs:/dev/fb1"} << "eglfs:/dev/fb1"
        << "Ormali : aucun affichage graphique n'a pu être ouvert (eglfs). "
           "Ormali: no graphical display could be opened (eglfs).";
}

void TestStartup::noDisplayMessageNamesWhatWasTried()
{
    // Catches a message that names the wrong display, or none.
    QFETCH(Session, session);
    QFETCH(QString, platforms);
    QFETCH(QString, message);
    QCOMPARE(
        QString::fromStdString(ormali::startup::noDisplayMessage(platforms.toStdString(), session)),
        message);
}

void TestStartup::noDisplayEndsWithOneLineAndStatusOne_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("tried");  // what the English half of the message names
    QTest::addColumn<QString>("before"); // what the X library writes before it: the server's
                                         // reason for refusing the connection
    QTest::newRow("no display at all") << QStringList{} << "X11, DISPLAY not set"
                                       << "";
    const QString dead = text(displays.dead), live = text(displays.live);
    QTest::newRow("a dead display") << QStringList{"DISPLAY=" + dead} << "X11 \"" + dead + "\""
                                    << "";
    QTest::newRow("a display that refuses the cookie")
        << QStringList{"DISPLAY=" + live, "XAUTHORITY=" + displays.badCookie}
        << "X11 \"" + live + "\""
        << "Invalid MIT-MAGIC-COOKIE-1 key\n";
    QTest::newRow("a display without any cookie")
        << QStringList{"DISPLAY=" + live, "XAUTHORITY=/nonexistent"} << "X11 \"" + live + "\""
        << "Authorization required, but no authorization protocol specified\n\n";
    QTest::newRow("a Wayland socket that is not there")
        << QStringList{"WAYLAND_DISPLAY=ormali-test-nothing-here"}
        << "Wayland \"ormali-test-nothing-here\""
        << "";
    QTest::newRow("Wayland chosen, neither display there")
        << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=ormali-test-nothing-here",
                       "DISPLAY=" + dead}
        << "Wayland \"ormali-test-nothing-here\", X11 \"" + dead + "\""
        << "";
}

void TestStartup::noDisplayEndsWithOneLineAndStatusOne()
{
    // Catches Qt's abort (status 134, a core file, advice to reinstall) where no display can be
    // opened, and a message that does not say which display was tried.
    QFETCH(QStringList, environment);
    QFETCH(QString, tried);
    QFETCH(QString, before);
    QTemporaryDir cwd;
    QVERIFY(cwd.isValid());
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), cwd.path()); // for the Wayland rows
    for (const QString &assignment : environment)
        env.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(cwd.path());
    program.setChildProcessModifier(allowCoreFiles);
    program.start(QStringLiteral(ORMALI_PROGRAM), {});
    QVERIFY(program.waitForFinished(30000));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(QDir(cwd.path()).entryList({QStringLiteral("core*")}, QDir::Files), QStringList());
    // Nothing of Qt's: its warnings on the way and its advice to reinstall are replaced.
    QVERIFY2(err.startsWith(before), qPrintable(err));
    const QString line = err.mid(before.size());
    QVERIFY2(line.endsWith(u'\n') && line.count(u'\n') == 1, qPrintable(err));
    QVERIFY2(line.startsWith(QStringLiteral("Ormali : aucun affichage graphique n'a pu être "
                                            "ouvert (")),
             qPrintable(err));
    QVERIFY2(line.endsWith(QStringLiteral(". Ormali: no graphical display could be opened (") +
                           tried + QStringLiteral(").\n")),
             qPrintable(err));
}

void TestStartup::missingPluginNamesItsPackage()
{
    // Catches a Wayland session whose display is there while Qt's plugin for Wayland is not
    // (qt6-wayland not installed) told as "no display", which names a display that works and
    // not what to install.
    const auto weston = HeadlessCompositor::make(u"weston");
    QVERIFY2(weston->start(), qPrintable(weston->error()));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString program = programWithoutWaylandPlugin(folder.path());
    QVERIFY2(!program.isEmpty(), "the program could not be copied beside a qt.conf");
    QProcessEnvironment env = bareEnvironment();
    env.insert(u"XDG_RUNTIME_DIR"_s, weston->runtimeDir());
    env.insert(u"WAYLAND_DISPLAY"_s, weston->waylandDisplay());
    env.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder.path());
    p.start(program, {});
    QVERIFY(p.waitForFinished(30000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    // One line of the program's, none of Qt's warnings or advice.
    const QString socket = weston->waylandDisplay();
    QCOMPARE(err, QStringLiteral("Ormali : aucun affichage graphique n'a pu être ouvert : Wayland "
                                 "« %1 » est là, mais le module de Qt pour Wayland n'est pas "
                                 "installé (paquet Debian qt6-wayland). Ormali: no graphical "
                                 "display could be opened: Wayland \"%1\" is there, but Qt's "
                                 "plugin for Wayland is not installed (Debian package "
                                 "qt6-wayland).\n")
                      .arg(socket));
}

void TestStartup::displayLostEndsWithOneLineAndStatusOne_data()
{
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<QString>("theme"); // QT_QPA_PLATFORMTHEME, empty for Qt's own
    QTest::newRow("X server gone") << false << "";
    // GTK then holds a connection of its own, and may notice first.
    QTest::newRow("X server gone, under GTK's theme") << false << "gtk3";
    QTest::newRow("Wayland compositor gone") << true << "";
    QTest::newRow("Wayland compositor gone, under GTK's theme") << true << "gtk3";
}

void TestStartup::displayLostEndsWithOneLineAndStatusOne()
{
    // Catches the display's loss told by Qt or GTK in English, or not told at all (GTK leaves
    // silently through Xlib), instead of the program's own line.
    QFETCH(bool, wayland);
    QFETCH(QString, theme);
    XvfbServer x;
    const auto weston = HeadlessCompositor::make(u"weston");
    QProcessEnvironment env = bareEnvironment();
    QString triedFr, triedEn;
    if (wayland) {
        QVERIFY2(weston->start(), qPrintable(weston->error()));
        env.insert(u"XDG_RUNTIME_DIR"_s, weston->runtimeDir());
        env.insert(u"WAYLAND_DISPLAY"_s, weston->waylandDisplay());
        env.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
        triedFr = u"Wayland « %1 »"_s.arg(weston->waylandDisplay());
        triedEn = u"Wayland \"%1\""_s.arg(weston->waylandDisplay());
    } else {
        QVERIFY2(x.start(), "Xvfb did not start (package xvfb)");
        env.insert(u"DISPLAY"_s, QString::fromStdString(x.display()));
        env.insert(u"XDG_RUNTIME_DIR"_s, m_dir.path());
        triedFr = u"X11 « %1 »"_s.arg(QString::fromStdString(x.display()));
        triedEn = u"X11 \"%1\""_s.arg(QString::fromStdString(x.display()));
    }
    if (!theme.isEmpty())
        env.insert(u"QT_QPA_PLATFORMTHEME"_s, theme);
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ORMALI_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    // The window on the screen: the program has opened the display and shows the map.
    QElapsedTimer timer;
    timer.start();
    bool shown = false;
    while (!shown && timer.elapsed() < 30000 && program.state() == QProcess::Running) {
        if (wayland) {
            const QImage screen = weston->screenshot();
            // The map's sea, which nothing of weston's own shows.
            for (int y = 100; y < screen.height() && !shown; y += 7)
                shown = (screen.pixel(screen.width() / 2, y) & 0xffffff) == 0x7fffff;
        } else {
            QProcess search;
            QProcessEnvironment xenv = env;
            search.setProcessEnvironment(xenv);
            search.start(u"xdotool"_s,
                         {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Ormali$"_s});
            shown = search.waitForFinished(10000) && search.exitCode() == 0;
        }
        if (!shown)
            program.waitForFinished(100);
    }
    QVERIFY2(shown, qPrintable(QString::fromLocal8Bit(program.readAllStandardError())));
    program.readAllStandardError(); // what came before is not the loss's
    if (wayland)
        weston->stop();
    else
        x.stop();
    QVERIFY(program.waitForFinished(30000));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(err, u"Ormali : la connexion à l'affichage graphique a été perdue (%1). Ormali: the "
                  "connection to the graphical display was lost (%2).\n"_s.arg(triedFr, triedEn));
}

void TestStartup::displayLostOnceTheWindowIsClosedEndsWithZero()
{
    // Catches a program that ends with status 1 and a message where the user closed its window
    // and the session stopped the display while the program was still ending (a logout, a
    // desktop that stops its X server as soon as the window is gone).
    XvfbServer x;
    QVERIFY2(x.start(), "Xvfb did not start (package xvfb)");
    QProcessEnvironment env = bareEnvironment();
    env.insert(u"DISPLAY"_s, QString::fromStdString(x.display()));
    env.insert(u"XDG_RUNTIME_DIR"_s, m_dir.path());
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {u"--closed-window"_s});
    QVERIFY(child.waitForReadyRead(30000)); // the window shown, then closed
    x.stop();
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(QString::fromUtf8(child.readAllStandardError()), QString());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

void TestStartup::unusablePlatformFallsBackToX11_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::newRow("a platform plugin that is not installed")
        << QStringList{"QT_QPA_PLATFORM=nosuchplatform"};
    QTest::newRow("Wayland chosen, no compositor")
        << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=ormali-test-nothing-here"};
}

void TestStartup::unusablePlatformFallsBackToX11()
{
    // Catches an abort where X11 works: Qt tries only the platform the user named.
    QFETCH(QStringList, environment);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(displays.live));
    env.insert(QStringLiteral("XAUTHORITY"), displays.goodCookie);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    for (const QString &assignment : environment)
        env.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ORMALI_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    const QString window = waitForWindow(program);
    const bool running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished();
    QVERIFY2(!window.isEmpty() && running,
             qPrintable(QString::fromLocal8Bit(program.readAllStandardError())));
}

void TestStartup::closedStderrDoesNotKill_data()
{
    QTest::addColumn<bool>("pressF1");
    QTest::newRow("start, XDG_RUNTIME_DIR unset: Qt warns") << false;
    QTest::newRow("F1 with no opener: Qt warns") << true;
}

void TestStartup::closedStderrDoesNotKill()
{
    // Catches the program killed by SIGPIPE when Qt writes a warning to a stderr that a
    // launcher closed.
    QFETCH(bool, pressF1);
    QProcessEnvironment env = bareEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(displays.live));
    env.insert(QStringLiteral("XAUTHORITY"), displays.goodCookie);
    env.insert(QStringLiteral("PATH"), QStringLiteral("/nonexistent")); // no opener to be found
    int pipeEnds[2];
    QVERIFY(pipe2(pipeEnds, O_CLOEXEC) == 0);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setStandardOutputFile(QProcess::nullDevice());
    const int writeEnd = pipeEnds[1];
    program.setChildProcessModifier([writeEnd] { dup2(writeEnd, STDERR_FILENO); });
    close(pipeEnds[0]); // nobody will ever read: every write to stderr is a broken pipe
    program.start(QStringLiteral(ORMALI_PROGRAM), {});
    close(pipeEnds[1]);
    QVERIFY(program.waitForStarted());
    const QString window = waitForWindow(program);
    if (pressF1 && !window.isEmpty()) {
        xdotool({"windowfocus", "--sync", window});
        xdotool({"key", "F1"});
        program.waitForFinished(1000);
    }
    const bool running = program.state() == QProcess::Running;
    const int signal = program.exitStatus() == QProcess::CrashExit ? program.exitCode() : 0;
    program.kill();
    program.waitForFinished();
    QVERIFY2(!window.isEmpty(), "the window did not appear: the program ended at start");
    QVERIFY2(running, qPrintable(QStringLiteral("ended (signal %1?)").arg(signal)));
}

void TestStartup::openerInheritsNothingOfTheStart_data()
{
    QTest::addColumn<QByteArray>("userValue"); // QT_LINUX_ACCESSIBILITY_ALWAYS_ON as the user
                                               // set it; unset when null
    QTest::addColumn<QByteArray>("inherited"); // what the opener finds; unset when null

    QTest::newRow("the variable unset") << QByteArray() << QByteArray();
    QTest::newRow("the variable set by the user") << QByteArray("0") << QByteArray("0");
}

void TestStartup::openerInheritsNothingOfTheStart()
{
    // Catches what the program's start changes in its own process passed on to what it starts:
    // its ignored SIGPIPE (an ignored signal survives exec: a text viewer or a shell script of
    // the desktop would then go on writing into closed pipes), and the variable that has Qt join
    // the accessibility bus from the start (screenreaderstart.h), which would have any Qt program
    // the opener starts join it too; a value the user set is the user's and stays. The desktop's
    // opener, xdg-open, is a stand-in here that notes the signals it ignores and the variable.
    QFETCH(QByteArray, userValue);
    QFETCH(QByteArray, inherited);
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString noted = bin.filePath(QStringLiteral("ignored"));
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\n{ echo \"variable:${QT_LINUX_ACCESSIBILITY_ALWAYS_ON-unset}\"\n"
                 "grep '^SigIgn:' /proc/self/status; } > '" +
                 noted.toLocal8Bit() + "'\n");
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(displays.live));
    env.insert(QStringLiteral("XAUTHORITY"), displays.goodCookie);
    env.insert(QStringLiteral("PATH"), bin.path() + QStringLiteral(":/usr/bin:/bin"));
    env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
    if (!userValue.isNull())
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), text(userValue));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(bin.path());
    program.start(QStringLiteral(ORMALI_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    const QString window = waitForWindow(program);
    QVERIFY(!window.isEmpty());
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "F1"});
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(noted), "F1 did not start xdg-open from PATH", 10000);
    program.kill();
    program.waitForFinished();
    auto read = [&noted] {
        QFile file(noted);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTRY_VERIFY(read().count('\n') == 2);
    const QList<QByteArray> lines = read().trimmed().split('\n');
    QCOMPARE(lines.value(0), "variable:" + (inherited.isNull() ? QByteArray("unset") : inherited));
    const QByteArray line = lines.value(1);
    const qulonglong ignored = line.mid(line.indexOf(':') + 1).trimmed().toULongLong(nullptr, 16);
    QVERIFY2(!(ignored & (1ULL << (SIGPIPE - 1))), line.constData());
}

namespace {

// The program's end, as far as the display is concerned: a window shown and closed, as "&Fermer"
// closes the main window, on the display of DISPLAY, with the display watched for its loss; then
// the event loop goes on (the program ending) until the display goes.
int closedWindow(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ormali::startup::watchForDisplayLoss("xcb", ormali::startup::currentSession(argc, argv));
    QWidget window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 3;
    // Closed from the event loop, as a click on "&Fermer" closes it.
    QTimer::singleShot(0, &window, [&window] {
        window.close();
        std::printf("closed\n");
        std::fflush(stdout);
    });
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--closed-window") == 0)
        return closedWindow(argc, argv);
    QCoreApplication app(argc, argv);
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
