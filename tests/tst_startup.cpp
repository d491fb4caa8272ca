// Start-up before the window: no display the program may open, Qt's Wayland plugin missing where
// only Wayland is there, a display that goes away while the program runs, a platform that cannot
// be used, a closed stderr that must not kill the program, and nothing of the start passed on to
// what the program starts. The program itself is started as the desktop would start it, on a
// private X server (support/xserver.h) or Wayland compositor (support/waylandcompositor.h) where
// a display is needed.
#include "waylandcompositor.h"
#include "xserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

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

// The program run where Qt's folder of platform plugins is empty, as where the package of Qt's
// Wayland plugin (qt6-wayland) is not installed: in a user and mount namespace of its own
// (unshare, util-linux), with an empty folder mounted over Qt's.
QStringList withoutPlatformPlugins(const QString &emptyFolder)
{
    const QString platforms = QLibraryInfo::path(QLibraryInfo::PluginsPath) + u"/platforms"_s;
    return {u"--user"_s,
            u"--map-root-user"_s,
            u"--mount"_s,
            u"sh"_s,
            u"-c"_s,
            u"mount --bind \"$0\" \"$1\" && exec \"$2\""_s,
            emptyFolder,
            platforms,
            QStringLiteral(ORMALI_PROGRAM)};
}

// The program's end: within 30 s; NormalExit, or the signal that ended it.
QString howItEnded(QProcess &program)
{
    if (!program.waitForFinished(30000))
        return u"still running"_s;
    if (program.exitStatus() == QProcess::CrashExit)
        return u"killed by a signal"_s;
    return u"status %1"_s.arg(program.exitCode());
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
    void noDisplayEndsWithOneLineAndStatusOne_data();
    void noDisplayEndsWithOneLineAndStatusOne();
    void waylandWithoutItsPluginNamesThePackage_data();
    void waylandWithoutItsPluginNamesThePackage();
    void displayGoneEndsWithQtsLineAndAFailure_data();
    void displayGoneEndsWithQtsLineAndAFailure();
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

void TestStartup::noDisplayEndsWithOneLineAndStatusOne_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("tried");  // what the English half names; RUNTIME is XDG_RUNTIME_DIR
    QTest::addColumn<QString>("before"); // what the X library writes before it: the server's
                                         // reason for refusing the connection
    const QString dead = text(displays.dead), live = text(displays.live);
    const QString unset = u"X11, DISPLAY not set"_s;
    auto x11 = [](const QString &display) { return u"X11 \""_s + display + u'"'; };
    auto wayland = [](const QString &socket) { return u", Wayland \""_s + socket + u'"'; };
    const QString defaultSocket = wayland(u"RUNTIME/wayland-0"_s);
    QTest::newRow("no display at all") << QStringList{} << unset + defaultSocket << "";
    QTest::newRow("a dead display")
        << QStringList{"DISPLAY=" + dead} << x11(dead) + defaultSocket << "";
    QTest::newRow("a display that refuses the cookie")
        << QStringList{"DISPLAY=" + live, "XAUTHORITY=" + displays.badCookie}
        << x11(live) + defaultSocket << "Invalid MIT-MAGIC-COOKIE-1 key\n";
    QTest::newRow("a display without any cookie")
        << QStringList{"DISPLAY=" + live, "XAUTHORITY=/nonexistent"} << x11(live) + defaultSocket
        << "Authorization required, but no authorization protocol specified\n\n";
    QTest::newRow("a Wayland socket that is not there")
        << QStringList{"WAYLAND_DISPLAY=ormali-test-nothing-here"}
        << unset + wayland(u"RUNTIME/ormali-test-nothing-here"_s) << "";
    QTest::newRow("Wayland's socket named by its path")
        << QStringList{"WAYLAND_DISPLAY=/nonexistent/wayland-7"}
        << unset + wayland(u"/nonexistent/wayland-7"_s) << "";
    QTest::newRow("Wayland chosen, neither display there")
        << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=ormali-test-nothing-here",
                       "DISPLAY=" + dead}
        << x11(dead) + wayland(u"RUNTIME/ormali-test-nothing-here"_s) << "";
}

void TestStartup::noDisplayEndsWithOneLineAndStatusOne()
{
    // Catches Qt's abort (status 134, a core file, advice to reinstall) where no display can be
    // opened, a display taken for open where the X server refuses the program, and a message
    // that does not say which displays were tried.
    QFETCH(QStringList, environment);
    QFETCH(QString, tried);
    QFETCH(QString, before);
    QTemporaryDir cwd;
    QVERIFY(cwd.isValid());
    QProcessEnvironment env = bareEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), cwd.path()); // for the Wayland socket
    for (const QString &assignment : environment)
        env.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(cwd.path());
    program.setChildProcessModifier(allowCoreFiles);
    program.start(QStringLiteral(ORMALI_PROGRAM), {});
    QCOMPARE(howItEnded(program), u"status 1"_s);
    QCOMPARE(QDir(cwd.path()).entryList({QStringLiteral("core*")}, QDir::Files), QStringList());
    // One line of the program's, nothing of Qt's.
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(err.startsWith(before), qPrintable(err));
    const QString line = err.mid(before.size());
    QVERIFY2(line.endsWith(u'\n') && line.count(u'\n') == 1, qPrintable(err));
    QVERIFY2(line.startsWith(u"Ormali : aucun affichage graphique n'a pu être ouvert (X11"_s),
             qPrintable(err));
    QVERIFY2(line.endsWith(u". Ormali: no graphical display could be opened ("_s +
                           QString(tried).replace(u"RUNTIME"_s, cwd.path()) + u").\n"_s),
             qPrintable(err));
}

void TestStartup::waylandWithoutItsPluginNamesThePackage_data()
{
    QTest::addColumn<QString>("waylandDisplay"); // how the session names weston's socket
    QTest::newRow("WAYLAND_DISPLAY names the socket") << "name";
    QTest::newRow("WAYLAND_DISPLAY is the socket's path") << "path";
    // A client then opens "wayland-0" in XDG_RUNTIME_DIR.
    QTest::newRow("a Wayland session without WAYLAND_DISPLAY") << "";
}

void TestStartup::waylandWithoutItsPluginNamesThePackage()
{
    // Catches a Wayland session whose display is there while Qt's plugin for Wayland is not
    // (qt6-wayland not installed) told as "no display", which names a display that works and
    // not what to install, or told by Qt's abort; and a socket looked for where a Wayland
    // client does not look.
    QFETCH(QString, waylandDisplay);
    if (QProcess::execute(u"unshare"_s, {u"-rm"_s, u"true"_s}) != 0)
        QSKIP("no user and mount namespaces here: Qt's plugins cannot be hidden from the program");
    const auto weston = HeadlessCompositor::make(u"weston");
    QVERIFY2(weston->start(), qPrintable(weston->error()));
    QTemporaryDir runtime, empty;
    QVERIFY(runtime.isValid() && empty.isValid());
    const QString socket = weston->runtimeDir() + u'/' + weston->waylandDisplay();
    QProcessEnvironment env = bareEnvironment();
    env.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
    QString named = socket;
    if (waylandDisplay == u"name") {
        env.insert(u"XDG_RUNTIME_DIR"_s, weston->runtimeDir());
        env.insert(u"WAYLAND_DISPLAY"_s, weston->waylandDisplay());
    } else if (waylandDisplay == u"path") {
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
        env.insert(u"WAYLAND_DISPLAY"_s, socket);
    } else {
        named = runtime.filePath(u"wayland-0"_s);
        QVERIFY(QFile::link(socket, named));
        env.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    }
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(empty.path());
    program.setChildProcessModifier(allowCoreFiles);
    program.start(u"unshare"_s, withoutPlatformPlugins(empty.path()));
    QCOMPARE(howItEnded(program), u"status 1"_s);
    QCOMPARE(QDir(empty.path()).entryList({QStringLiteral("core*")}, QDir::Files), QStringList());
    QCOMPARE(QString::fromUtf8(program.readAllStandardError()),
             u"Ormali : aucun affichage graphique n'a pu être ouvert : Wayland « %1 » est là, "
             "mais le module de Qt pour Wayland n'est pas installé (paquet Debian qt6-wayland). "
             "Ormali: no graphical display could be opened: Wayland \"%1\" is there, but Qt's "
             "plugin for Wayland is not installed (Debian package qt6-wayland).\n"_s.arg(named));
}

void TestStartup::displayGoneEndsWithQtsLineAndAFailure_data()
{
    QTest::addColumn<bool>("wayland");
    QTest::newRow("X server killed") << false;
    QTest::newRow("Wayland compositor killed") << true;
}

void TestStartup::displayGoneEndsWithQtsLineAndAFailure()
{
    // Catches a program that hangs, dumps a core, ends silently or with status 0 when its
    // display goes away while it runs: Qt says so and ends it with a failure.
    QFETCH(bool, wayland);
    XvfbServer x;
    const auto weston = HeadlessCompositor::make(u"weston");
    QTemporaryDir cwd;
    QVERIFY(cwd.isValid());
    QProcessEnvironment env = bareEnvironment();
    if (wayland) {
        QVERIFY2(weston->start(), qPrintable(weston->error()));
        env.insert(u"XDG_RUNTIME_DIR"_s, weston->runtimeDir());
        env.insert(u"WAYLAND_DISPLAY"_s, weston->waylandDisplay());
        env.insert(u"XDG_SESSION_TYPE"_s, u"wayland"_s);
    } else {
        QVERIFY2(x.start(), "Xvfb did not start (package xvfb)");
        env.insert(u"DISPLAY"_s, QString::fromStdString(x.display()));
        env.insert(u"XDG_RUNTIME_DIR"_s, m_dir.path());
    }
    // Qt ends the program with exit() where it notices the loss, while other threads may still
    // be reading the fonts: what they hold then is no leak of the program's. In the sanitizer
    // build the leak check at that exit is off; every access is still checked.
    if (const QString asan = env.value(u"ASAN_OPTIONS"_s); !asan.isEmpty())
        env.insert(u"ASAN_OPTIONS"_s, asan + u":detect_leaks=0"_s);
    QProcess program;
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(cwd.path());
    program.setChildProcessModifier(allowCoreFiles);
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
            search.setProcessEnvironment(env);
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
    const QString ended = howItEnded(program);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    qInfo("%s: %s", qPrintable(ended), qPrintable(err.trimmed()));
    QVERIFY2(ended.startsWith(u"status ") && ended != u"status 0", qPrintable(ended));
    QCOMPARE(QDir(cwd.path()).entryList({QStringLiteral("core*")}, QDir::Files), QStringList());
    QVERIFY2(!err.trimmed().isEmpty(), "the program ended without a word");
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
    // the accessibility bus from the start (startup.h), which would have any Qt program
    // the opener starts join it too; a value the user set is the user's and stays. Catches too
    // the program's standard streams handed to the opener (as Qt's own call of xdg-open does),
    // which whatever it opens would keep. The desktop's opener, xdg-open, is a stand-in here
    // that notes the variable, the signals it ignores and where its standard streams lead.
    QFETCH(QByteArray, userValue);
    QFETCH(QByteArray, inherited);
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString noted = bin.filePath(QStringLiteral("ignored"));
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nstreams=$(for n in 0 1 2; do readlink /proc/$$/fd/$n; done)\n"
                 "{ echo \"variable:${QT_LINUX_ACCESSIBILITY_ALWAYS_ON-unset}\"\n"
                 "grep '^SigIgn:' /proc/self/status; echo streams: $streams; } > '" +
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
    QTRY_VERIFY(read().count('\n') == 3);
    const QList<QByteArray> lines = read().trimmed().split('\n');
    QCOMPARE(lines.value(0), "variable:" + (inherited.isNull() ? QByteArray("unset") : inherited));
    const QByteArray line = lines.value(1);
    const qulonglong ignored = line.mid(line.indexOf(':') + 1).trimmed().toULongLong(nullptr, 16);
    QVERIFY2(!(ignored & (1ULL << (SIGPIPE - 1))), line.constData());
    QCOMPARE(lines.value(2), "streams: /dev/null /dev/null /dev/null");
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
