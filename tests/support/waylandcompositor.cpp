/*
 * Runs a real Wayland compositor without a screen as child processes of the test program, and lets
 * the tests take screenshots, list windows or move them where the compositor allows it. make()
 * picks a subclass by name; start() calls its launch(), then polls its ready() until the
 * compositor answers or the time is up. ready() also fills in the display names that
 * useInThisProcess() exports, so start() comes first. Long-lived children go through spawn() and
 * are owned by m_processes, which stop() ends in reverse order; short helper programs go through
 * run(). Sway is queried over its IPC socket, KWin through scripts whose output is read back from
 * its log.
 */
#include "waylandcompositor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

namespace {

// The time start() gives ready() once launch() has returned; the time launch() itself takes is not
// counted.
constexpr int readyTimeout = 20000; // ms

// Plain digits without group separators, whatever the locale, so the result fits command lines and
// scripts: 1234 gives "1234".
QString number(qint64 n)
{
    return QString::number(n);
}

// Weston's headless backend with its desktop shell and panel, drawn by pixman; Xwayland beside
// it on request, on a display that weston picks itself and tells in its log.
class Weston : public HeadlessCompositor
{
public:
    explicit Weston(bool xwayland) : HeadlessCompositor(QStringLiteral("weston"), xwayland) {}

    bool takesScreenshots() const override { return true; }

    // The screenshooter is given no file name: it writes a PNG into its working directory. A fresh
    // folder for each shot therefore leaves no doubt which file is the new one. A failure or a
    // timeout gives a null image.
    QImage screenshot() const override
    {
        QTemporaryDir dir;
        QProcess shooter;
        QProcessEnvironment env = cleanEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
        shooter.setProcessEnvironment(env);
        shooter.setWorkingDirectory(dir.path());
        shooter.start(QStringLiteral("weston-screenshooter"), {});
        if (!shooter.waitForFinished(10000) || shooter.exitCode() != 0)
            return {};
        const QStringList shots = QDir(dir.path()).entryList({QStringLiteral("*.png")});
        if (shots.isEmpty())
            return {};
        return QImage(dir.filePath(shots.first())).convertToFormat(QImage::Format_RGB32);
    }

protected:
    bool launch() override
    {
        // The process id keeps the name apart from those of other test programs: process 1234 uses
        // "ormali-test-1234". The socket appears under this name in the runtime folder, where
        // ready() looks for it.
        m_waylandDisplay = QStringLiteral("ormali-test-%1").arg(QCoreApplication::applicationPid());
        QStringList args{QStringLiteral("--backend=headless-backend.so"),
                         QStringLiteral("--use-pixman"),
                         QStringLiteral("--width=%1").arg(outputSize.width()),
                         QStringLiteral("--height=%1").arg(outputSize.height()),
                         QStringLiteral("--idle-time=0"),
                         QStringLiteral("--debug"), // lets the screenshooter in
                         QStringLiteral("--socket=") + m_waylandDisplay,
                         QStringLiteral("--log=") + runtimeFile(QStringLiteral("weston.log"))};
        if (withXwayland())
            args << QStringLiteral("--xwayland");
        QProcessEnvironment env = cleanEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        return spawn(QStringLiteral("weston"), args, env) != nullptr;
    }

    // Polled by start(), so the log is read again from its beginning on each call; a log that does
    // not exist yet counts as empty. The socket file alone is not enough: the log must also have
    // got as far as "launching".
    bool ready() override
    {
        QFile file(runtimeFile(QStringLiteral("weston.log")));
        const QString log =
            file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
        if (!QFile::exists(runtimeFile(m_waylandDisplay)) ||
            !log.contains(QLatin1String("launching")))
            return false;
        if (!withXwayland())
            return true;
        // The line "xserver listening on display :1" gives ":1". Until it appears the compositor
        // counts as not ready, so m_x11Display is set by the time start() succeeds with Xwayland.
        static const QRegularExpression listening(
            QStringLiteral("xserver listening on display (:\\d+)"));
        const auto match = listening.match(log);
        if (match.hasMatch())
            m_x11Display = match.captured(1).toLatin1();
        return match.hasMatch();
    }

    QString packages() const override
    {
        return withXwayland() ? QStringLiteral("weston, xwayland") : QStringLiteral("weston");
    }
};

// Sway on wlroots' headless backend, drawn by pixman, with no device; its configuration is a
// few lines of its own (the output's size; no bar; Xwayland at once or not at all). Sway refuses
// to run as root: as root it runs as the user nobody, in folders of nobody's, and its clients
// reach its socket by its path.
class Sway : public HeadlessCompositor
{
public:
    Sway(bool xwayland, Output output)
        : HeadlessCompositor(QStringLiteral("sway"), xwayland), m_output(output)
    {
    }

    bool reportsWindows() const override { return true; }

    // Adds sway's IPC socket to what the base exports, so that this process or one that inherits
    // its environment can find the same sway again with attach().
    void useInThisProcess() const override
    {
        HeadlessCompositor::useInThisProcess();
        qputenv("SWAYSOCK", QFile::encodeName(m_ipc));
    }

    // Takes up a sway that is already running, from the variables that useInThisProcess() sets.
    // Nothing is spawned, so stop() has no process to end here. The get_outputs request proves
    // that something answers behind the path; a variable left over from a sway that has ended
    // gives false.
    bool attach() override
    {
        m_ipc = qEnvironmentVariable("SWAYSOCK");
        m_waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
        return !m_ipc.isEmpty() && !m_waylandDisplay.isEmpty() &&
               swaymsg({QStringLiteral("-t"), QStringLiteral("get_outputs")}).has_value();
    }

    // Through grim (wlroots' screencopy), at the output's scale.
    bool takesScreenshots() const override { return true; }

    // After ready(), m_waylandDisplay is an absolute path, which Wayland clients use as it stands;
    // it does not matter that the socket lies in m_own and not in the runtime folder named here.
    QImage screenshot() const override
    {
        QProcessEnvironment env = cleanEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_waylandDisplay);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("output.png"));
        if (!run(QStringLiteral("grim"), {file}, env))
            return {};
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    // No value means that sway could not be asked or its reply not read; an empty list means that
    // it shows no windows. The order is that of views(), the topmost kind last.
    std::optional<QList<Window>> windows() const override
    {
        const auto shown = views();
        if (!shown)
            return std::nullopt;
        QList<Window> found;
        for (const View &v : *shown)
            found.append(v.window);
        return found;
    }

    // Moves the first window whose pid and whole title match, and returns false when there is none
    // or sway refuses the command.
    bool move(qint64 pid, const QString &title, QPoint to) const override
    {
        const auto shown = views();
        if (!shown)
            return false;
        // Example: a window at (102, 125) in a container at (100, 100) has a frame of (2, 25). To
        // bring the window to (50, 60), the container has to go to (48, 35).
        for (const View &v : *shown) {
            if (v.window.pid != pid || v.window.title != title)
                continue;
            // Sway moves the container: its corner goes where the window's is to go, less the
            // frame sway draws around it.
            const QPoint corner = to - (v.window.rect.topLeft() - v.container);
            // Sway reads the title as a regular expression, so it is escaped and anchored to match
            // as a whole. Both values go into one arg() call: a "%1" inside the title is then not
            // taken for a placeholder.
            const QString criteria = QStringLiteral("[pid=%1 title=\"^%2$\"]")
                                         .arg(number(pid), QRegularExpression::escape(title));
            return swaymsg({criteria, QStringLiteral("move"), QStringLiteral("position"),
                            number(corner.x()), number(corner.y())})
                .has_value();
        }
        return false;
    }

protected:
    // Writes the configuration, then starts sway directly, or through setpriv when this process is
    // root. The error is set here where the cause is known; otherwise start() supplies a general
    // one.
    bool launch() override
    {
        if (!m_own.isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return false;
        }
        // Sway creates its IPC socket at the path given in SWAYSOCK, so the path is known before
        // sway runs and ready() can wait for it.
        m_ipc = m_own.filePath(QStringLiteral("ipc.sock"));
        const QString config = m_own.filePath(QStringLiteral("config"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("output HEADLESS-1 resolution %1x%2 position 0 0 scale %3\n")
                       .arg(m_output.pixels.width())
                       .arg(m_output.pixels.height())
                       .arg(m_output.scale)
                       .toUtf8());
        // Sway gives the programs it starts Xwayland's display. Xwayland lets in only its own
        // user: where that is nobody, it is told to let this process's user in too (xhost).
        const QString grant =
            ::geteuid() == 0 ? QStringLiteral("xhost +si:localuser:root; ") : QString();
        // "force" starts Xwayland at once instead of at the first X11 client. The shell command
        // leaves the display's name in a file that ready() reads. The grant ends in a semicolon,
        // not in &&, so the name is written even if xhost fails.
        file.write(withXwayland()
                       ? QStringLiteral("xwayland force\nexec sh -c '%1echo $DISPLAY > %2'\n")
                             .arg(grant, m_own.filePath(QStringLiteral("display")))
                             .toUtf8()
                       : QByteArray("xwayland disable\n"));
        file.close();
        QProcessEnvironment env = cleanEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_own.path());
        env.insert(QStringLiteral("HOME"), m_own.path());
        env.insert(QStringLiteral("SWAYSOCK"), m_ipc);
        env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        const QStringList sway{QStringLiteral("sway"), QStringLiteral("-c"), config};
        // The same command line serves both cases: here its first word is the program and the rest
        // its arguments, while below the whole list follows setpriv's own options.
        if (::geteuid() != 0)
            return spawn(sway.first(), sway.mid(1), env) != nullptr;
        const passwd *nobody = ::getpwnam("nobody");
        if (!nobody) {
            m_error = QStringLiteral("sway refuses to run as root, and there is no user nobody");
            return false;
        }
        // A temporary folder is open to its owner alone. Sway, running as nobody, has to read its
        // configuration there and create its sockets and the display file, so both folder and file
        // change hands before it starts.
        for (const QString &path : {m_own.path(), config}) {
            if (::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
                return false;
        }
        // setpriv puts back the death signal that changing the user clears.
        return spawn(QStringLiteral("setpriv"),
                     QStringList{QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                                 QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                                 QStringLiteral("--clear-groups"), QStringLiteral("--pdeathsig"),
                                 QStringLiteral("keep")} +
                         sway,
                     env, QStringLiteral("sway.log")) != nullptr;
    }

    // Sway picks the number of its Wayland socket itself, so the folder is searched for it. The
    // wildcard would also fit a name such as "wayland-1.lock"; the regular expression leaves just
    // "wayland-" and digits.
    bool ready() override
    {
        const QStringList sockets =
            QDir(m_own.path())
                .entryList({QStringLiteral("wayland-*")}, QDir::System)
                .filter(QRegularExpression(QStringLiteral("^wayland-\\d+$")));
        if (sockets.isEmpty() || !QFile::exists(m_ipc))
            return false;
        // Kept as a full path, because the socket lies in m_own while useInThisProcess() exports
        // m_runtime as XDG_RUNTIME_DIR.
        m_waylandDisplay = m_own.filePath(sockets.first());
        // An existing socket file does not yet mean that sway serves it, hence a real request.
        // Xwayland is tried last, once sway itself has answered.
        return swaymsg({QStringLiteral("-t"), QStringLiteral("get_outputs")}).has_value() &&
               (!withXwayland() || xwaylandAnswers(m_own.filePath(QStringLiteral("display"))));
    }

    QString packages() const override
    {
        return withXwayland() ? QStringLiteral("sway, xwayland") : QStringLiteral("sway");
    }

private:
    // The socket is named with -s, so the call depends on no variable of the environment and works
    // after launch() as well as after attach().
    std::optional<QByteArray> swaymsg(const QStringList &args) const
    {
        return run(QStringLiteral("swaymsg"), QStringList{QStringLiteral("-s"), m_ipc} + args);
    }

    // A window together with its container: windows() hands out the first, and move() needs the
    // difference between the two corners.
    struct View
    {
        Window window;
        QPoint container; // the corner of the container, the frame sway draws included
    };

    // The windows in sway's tree, the tiled ones first: sway draws the floating ones over them.
    std::optional<QList<View>> views() const
    {
        const auto tree = swaymsg({QStringLiteral("-t"), QStringLiteral("get_tree")});
        if (!tree)
            return std::nullopt;
        // A reply that is no JSON object parses to an empty one and counts as a failure, not as a
        // tree without windows.
        const QJsonObject root = QJsonDocument::fromJson(*tree).object();
        if (root.isEmpty())
            return std::nullopt;
        QList<View> tiled, floating;
        collect(root, tiled, floating, false);
        return tiled + floating;
    }

    // Walks the tree depth first and sorts the windows into the two lists. Once a branch is
    // floating, everything below it stays so: the flag is handed down through "nodes" and set for
    // "floating_nodes".
    static void collect(const QJsonObject &node, QList<View> &tiled, QList<View> &floating,
                        bool isFloating)
    {
        if (node.value(QLatin1String("name")).toString() == QLatin1String("__i3"))
            return; // the scratchpad, with the windows put away
        // Nodes with a pid are windows; outputs, workspaces and plain containers have none and are
        // just walked through.
        if (node.contains(QLatin1String("pid"))) {
            const QJsonObject r = node.value(QLatin1String("rect")).toObject();
            // window_rect is relative to the node's own rect. With rect at (100, 100) and
            // window_rect at (2, 25) sized 300 by 200, the window is at (102, 125) on the output,
            // with that size.
            const QJsonObject w = node.value(QLatin1String("window_rect")).toObject();
            const QPoint container(r.value(QLatin1String("x")).toInt(),
                                   r.value(QLatin1String("y")).toInt());
            const QRect rect(container + QPoint(w.value(QLatin1String("x")).toInt(),
                                                w.value(QLatin1String("y")).toInt()),
                             QSize(w.value(QLatin1String("width")).toInt(),
                                   w.value(QLatin1String("height")).toInt()));
            (isFloating ? floating : tiled)
                .append({{node.value(QLatin1String("pid")).toInteger(),
                          node.value(QLatin1String("name")).toString(), rect},
                         container});
        }
        for (const QJsonValue child : node.value(QLatin1String("nodes")).toArray())
            collect(child.toObject(), tiled, floating, isFloating);
        for (const QJsonValue child : node.value(QLatin1String("floating_nodes")).toArray())
            collect(child.toObject(), tiled, floating, true);
    }

    // Sway's XDG_RUNTIME_DIR and HOME: nobody's where sway runs as nobody.
    QTemporaryDir m_own{QDir::tempPath() + QStringLiteral("/ormali-sway-XXXXXX")};
    // Path of sway's IPC socket, chosen by launch() or read from the environment by attach();
    // swaymsg() needs it set.
    QString m_ipc;
    Output m_output;
};

// KWin's Wayland session on its virtual backend, with no lock screen, global shortcuts or
// activities, and a configuration folder of its own; with Xwayland on request. Its session bus is a
// private dbus-daemon that starts no service on demand, so that nothing but KWin lives there.
// KWin's binary carries a file capability (cap_sys_resource) that a container without that
// capability cannot execute ("Operation not permitted"): a copy, without it, runs everywhere.
class KWin : public HeadlessCompositor
{
public:
    explicit KWin(bool xwayland) : HeadlessCompositor(QStringLiteral("kwin"), xwayland) {}

    bool reportsWindows() const override { return true; }

    // The script leaves out windows without a process, hidden ones and minimized ones, and sorts
    // the rest by stacking order, so the topmost window comes last. The rectangles include the
    // frame, unlike those of Sway::windows().
    std::optional<QList<Window>> windows() const override
    {
        const auto printed = script(QStringLiteral(R"(
var out = [];
var all = windows();
for (var i = 0; i < all.length; ++i) {
    var c = all[i];
    if (c.pid <= 0 || c.hidden || c.minimized)
        continue;
    var g = c.frameGeometry;
    out.push({pid: c.pid, title: c.caption, x: g.x, y: g.y, width: g.width, height: g.height,
              level: c.stackingOrder});
}
out.sort(function(a, b) { return a.level - b.level; });
report(JSON.stringify(out));
)"));
        if (!printed)
            return std::nullopt;
        QList<Window> found;
        static const QRegularExpression numbered(QStringLiteral(" <\\d+>$"));
        for (const QJsonValue v : QJsonDocument::fromJson(*printed).array()) {
            const QJsonObject o = v.toObject();
            // KWin numbers windows of one title: "Ormali <2>".
            QString title = o.value(QLatin1String("title")).toString();
            title.remove(numbered);
            // KWin 6 keeps a window's geometry in fractional pixels: a window centred over an
            // odd difference of widths stands at x.5, which toInt() would read as 0. The test
            // takes the nearest pixel, as the output shows it at scale 1.
            const QRectF rect(o.value(QLatin1String("x")).toDouble(),
                              o.value(QLatin1String("y")).toDouble(),
                              o.value(QLatin1String("width")).toDouble(),
                              o.value(QLatin1String("height")).toDouble());
            found.append({o.value(QLatin1String("pid")).toInteger(), title, rect.toRect()});
        }
        return found;
    }

    // Sets the corner of the window's frame and keeps its size. The title is compared without
    // KWin's number, as windows() reports it, so two windows of one title both match. The script
    // counts what it moved, and just a count of 1 is a success.
    bool move(qint64 pid, const QString &title, QPoint to) const override
    {
        // As JSON the title arrives in the script as a valid literal, with quotes and backslashes
        // escaped. QJsonDocument holds an array or an object at its top, hence the array of one,
        // from which the script takes [0].
        const QByteArray name = QJsonDocument(QJsonArray{title}).toJson(QJsonDocument::Compact);
        const auto printed =
            script(QStringLiteral(R"(
var moved = 0;
var all = windows();
for (var i = 0; i < all.length; ++i) {
    var c = all[i];
    if (c.pid == %1 && c.caption.replace(/ <\d+>$/, "") == %2[0]) {
        var g = c.frameGeometry;
        c.frameGeometry = {x: %3, y: %4, width: g.width, height: g.height};
        ++moved;
    }
}
report(String(moved));
)")
                       .arg(number(pid), QString::fromUtf8(name), number(to.x()), number(to.y())));
        return printed && *printed == "1";
    }

protected:
    // The order matters: KWin connects to the session bus when it starts, so the bus is
    // configured, started and waited for first. Everything lives in the runtime folder, KWin's
    // copy included.
    bool launch() override
    {
        const QString installed = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
        m_kwin = runtimeFile(QStringLiteral("kwin_wayland"));
        if (installed.isEmpty() || !QFile::copy(installed, m_kwin)) {
            m_error = QStringLiteral("kwin_wayland missing (package kwin-wayland)");
            return false;
        }
        QFile config(runtimeFile(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        // This one address is the bus's listening address, KWin's session bus and the one call()
        // uses.
        m_bus = QStringLiteral("unix:path=") + runtimeFile(QStringLiteral("bus"));
        config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                         .arg(m_bus)
                         .toUtf8());
        config.close();
        QProcessEnvironment env = cleanEnvironment();
        // Spawned before KWin, so that stop(), going backwards, ends KWin while its bus is still
        // there. Without --nofork the daemon could leave this process's care, and running() and
        // stop() would watch the wrong process.
        if (!spawn(
                QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork")},
                env)) {
            m_error = QStringLiteral("dbus-daemon did not start (package dbus-daemon)");
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        // Waits for the socket file, since a started daemon need not be listening yet. After 5
        // seconds launch() goes on regardless and leaves the verdict to ready().
        while (!QFile::exists(runtimeFile(QStringLiteral("bus"))) && timer.elapsed() < 5000)
            QThread::msleep(20);
        m_waylandDisplay = QStringLiteral("ormali-test-%1").arg(QCoreApplication::applicationPid());
        const QString home = runtimeFile(QStringLiteral("home"));
        QDir().mkpath(home);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus);
        env.insert(QStringLiteral("HOME"), home);
        // The three folders are the same as HOME, so KWin neither reads the user's settings nor
        // writes to them.
        for (const char *folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.insert(QLatin1String(folder), home);
        QStringList args{QStringLiteral("--virtual"),
                         QStringLiteral("--width"),
                         number(outputSize.width()),
                         QStringLiteral("--height"),
                         number(outputSize.height()),
                         QStringLiteral("--socket"),
                         m_waylandDisplay,
                         QStringLiteral("--no-lockscreen"),
                         QStringLiteral("--no-global-shortcuts"),
                         QStringLiteral("--no-kactivities")};
        // KWin gives the programs it starts, once Xwayland runs, its display.
        if (withXwayland())
            args << QStringLiteral("--xwayland")
                 << QStringLiteral("sh -c 'echo $DISPLAY > %1'")
                        .arg(runtimeFile(QStringLiteral("display")));
        // script() reads its results from this log, so the name here and the one there must stay
        // the same.
        return spawn(m_kwin, args, env, QStringLiteral("kwin.log")) != nullptr;
    }

    // The question whether a script "ormali" is loaded serves as a ping: any reply will do,
    // whatever it says. It shows that KWin is on the bus and its scripting interface answers,
    // which windows() and move() rely on.
    bool ready() override
    {
        return QFile::exists(runtimeFile(m_waylandDisplay)) &&
               call({QStringLiteral("/Scripting"),
                     QStringLiteral("org.kde.kwin.Scripting.isScriptLoaded"),
                     QStringLiteral("string:ormali")})
                   .has_value() &&
               (!withXwayland() || xwaylandAnswers(runtimeFile(QStringLiteral("display"))));
    }

    QString packages() const override { return QStringLiteral("kwin-wayland, dbus-daemon"); }

private:
    // A method of KWin's called over its bus; its reply as dbus-send prints it.
    std::optional<QByteArray> call(const QStringList &pathMethodArgs) const
    {
        // cleanEnvironment() drops the bus address of the surrounding session; this puts the
        // private bus in its place. Without it dbus-send would not reach this KWin.
        QProcessEnvironment env = cleanEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus);
        // Asking for the reply makes dbus-send wait for it and fail on an error, so a value
        // returned from here means that KWin carried out the call.
        return run(QStringLiteral("dbus-send"),
                   QStringList{QStringLiteral("--session"), QStringLiteral("--dest=org.kde.KWin"),
                               QStringLiteral("--print-reply=literal")} +
                       pathMethodArgs,
                   env);
    }

    // Runs `body`, a KWin script that may list the windows with windows() and calls report(text)
    // once, and returns the text; KWin's print() writes it into KWin's log, after a mark of this
    // run.
    std::optional<QByteArray> script(const QString &body) const
    {
        // The counter gives each run a name and a mark of its own: the first is "ormali1" with
        // "ORMALI-REPORT-1 ". The space at the end of the mark keeps run 1 from matching the
        // output of run 10.
        const QString name = QStringLiteral("ormali%1").arg(++m_scripts);
        const QString mark = QStringLiteral("ORMALI-REPORT-%1 ").arg(m_scripts);
        QFile file(runtimeFile(name + QStringLiteral(".js")));
        if (!file.open(QIODevice::WriteOnly))
            return std::nullopt;
        file.write(
            QStringLiteral("function report(text) { print(\"%1\" + text); }\n").arg(mark).toUtf8());
        // The windows of the session: KWin 6 lists them with windowList(), KWin 5 with
        // clientList(), each with the same properties used here.
        file.write(
            "function windows() {\n"
            "    return workspace.windowList ? workspace.windowList() : workspace.clientList();\n"
            "}\n");
        // The body is written as it is, not through arg(), so percent signs in it stay untouched.
        file.write(body.toUtf8());
        file.close();
        const QString scripting = QStringLiteral("org.kde.kwin.Scripting.");
        // loadScript registers the file under its name without running it; start then runs it. If
        // either call fails there will be no report to wait for.
        if (!call({QStringLiteral("/Scripting"), scripting + QStringLiteral("loadScript"),
                   QStringLiteral("string:") + file.fileName(),
                   QStringLiteral("string:") + name}) ||
            !call({QStringLiteral("/Scripting"), scripting + QStringLiteral("start")}))
            return std::nullopt;
        std::optional<QByteArray> printed;
        QElapsedTimer timer;
        timer.start();
        // The calls above can return before the text is in the log, so the log is read again, from
        // its beginning, until the mark turns up or 5 seconds have passed.
        while (!printed && timer.elapsed() < 5000) {
            QFile log(runtimeFile(QStringLiteral("kwin.log")));
            if (log.open(QIODevice::ReadOnly)) {
                const QByteArray text = log.readAll();
                const qsizetype at = text.indexOf(mark.toUtf8());
                if (at >= 0) {
                    const qsizetype from = at + mark.size();
                    // The report runs from behind the mark to the end of that line. A body must
                    // therefore report text without line breaks, as JSON.stringify() and String()
                    // of a number give it.
                    printed = text.mid(from, text.indexOf('\n', from) - from);
                }
            }
            if (!printed)
                QThread::msleep(20);
        }
        // Done after a timeout too, so that scripts do not pile up in KWin from one call to the
        // next.
        call({QStringLiteral("/Scripting"), scripting + QStringLiteral("unloadScript"),
              QStringLiteral("string:") + name});
        return printed;
    }

    QString m_kwin; // the copy of kwin_wayland
    // The private bus's address in D-Bus form, "unix:path=" and the socket's path; set by
    // launch().
    QString m_bus;
    // Number of scripts run so far; mutable because windows() and move() are const and yet need a
    // new number each time.
    mutable int m_scripts = 0;
};

} // namespace

// Returns nullptr for a name it does not know, or an output the named compositor cannot be given.
// The nine characters cut off are "-xwayland": "sway-xwayland" becomes "sway" with Xwayland on.
std::unique_ptr<HeadlessCompositor> HeadlessCompositor::make(QStringView name, Output output)
{
    const bool xwayland = name.endsWith(u"-xwayland");
    if (xwayland)
        name.chop(9);
    if (name == u"sway")
        return std::make_unique<Sway>(xwayland, output);
    // Weston and KWin are started with the fixed outputSize and no scale. Another output is
    // refused here, where it would otherwise be ignored; sway, which takes any, has to be handled
    // before this line.
    if (output.pixels != outputSize || output.scale != 1)
        return nullptr;
    if (name == u"weston")
        return std::make_unique<Weston>(xwayland);
    if (name == u"kwin")
        return std::make_unique<KWin>(xwayland);
    return nullptr;
}

// Gives "weston", "weston-xwayland", "sway" and so on. A compositor added to make() has to be
// added here as well.
QStringList HeadlessCompositor::names()
{
    QStringList names;
    for (const char *name : {"weston", "sway", "kwin"})
        names << QLatin1String(name) << QLatin1String(name) + QStringLiteral("-xwayland");
    return names;
}

HeadlessCompositor::HeadlessCompositor(QString name, bool xwayland)
    : m_name(xwayland ? name + QStringLiteral("-xwayland") : name), m_xwayland(xwayland)
{
}

// The subclass is already gone at this point; stop() needs nothing of it, just m_processes.
HeadlessCompositor::~HeadlessCompositor()
{
    stop();
}

// Returns true once ready() has. On failure m_error holds the reason and the processes started so
// far are ended, so nothing is left running.
bool HeadlessCompositor::start()
{
    if (!m_runtime.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    // Owner access alone, 0700, is what programs expect of an XDG_RUNTIME_DIR.
    QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!launch()) {
        // A message that launch() has set is more exact than this one and is kept.
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 did not start (package %2)").arg(m_name, packages());
        stop();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // Stops early when one of the processes has ended, so a compositor that exits at once costs no
    // full 20 seconds.
    while (timer.elapsed() < readyTimeout && running()) {
        if (ready())
            return true;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("%1 did not become ready (packages %2)").arg(m_name, packages());
    stop();
    return false;
}

// Ends the processes from the last started to the first, since later ones may depend on earlier
// ones, as KWin does on its bus. Each gets 5 seconds to obey SIGTERM before it is killed. With an
// empty list it does nothing, so calling it twice is harmless.
void HeadlessCompositor::stop()
{
    while (!m_processes.empty()) {
        QProcess *p = m_processes.back().get();
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(1000);
        }
        m_processes.pop_back();
    }
}

// Call it after start() or attach(), when the display names are known, and before the
// QGuiApplication is created, which picks its platform and connects then. Children started later
// inherit these variables.
void HeadlessCompositor::useInThisProcess() const
{
    // A platform forced from outside, such as "offscreen", would win over the session type set
    // below.
    qunsetenv("QT_QPA_PLATFORM");
    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    qputenv("WAYLAND_DISPLAY", QFile::encodeName(m_waylandDisplay));
    // Without Xwayland the variable is removed, not left alone, or X11 programs would open on the
    // surrounding session's display.
    if (x11Display().isEmpty())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", x11Display());
}

// The answer of a compositor that cannot move windows, as Weston here; Sway and KWin override it.
bool HeadlessCompositor::move(qint64, const QString &, QPoint) const
{
    return false;
}

// Starts a long-lived child and returns it, or nullptr if it has not started within 5 seconds.
// m_processes owns it: the pointer is good until stop(), and the caller must not delete it.
QProcess *HeadlessCompositor::spawn(const QString &program, const QStringList &args,
                                    const QProcessEnvironment &env, const QString &log)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(env);
    process->setStandardInputFile(QProcess::nullDevice());
    // Nobody reads this child's output while it runs, so it goes to the null device or to a file
    // in the runtime folder instead of being gathered in memory by QProcess.
    if (log.isEmpty()) {
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
    } else {
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->setStandardOutputFile(runtimeFile(log));
    }
    // Runs in the child between fork and exec. The kernel then sends it SIGTERM when the parent
    // dies, so a test that crashes or is killed leaves no compositor behind. On Linux "parent"
    // means the thread that forked: start() belongs on a thread that outlives the compositor.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process->start(program, args);
    if (!process->waitForStarted(5000))
        return nullptr;
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

// Runs a helper to its end, blocking for up to 10 seconds. No value means that it did not start,
// took too long, crashed or returned an exit code other than 0. Success can come with empty
// output, so callers test for a value, not for text.
std::optional<QByteArray> HeadlessCompositor::run(const QString &program, const QStringList &args,
                                                  const QProcessEnvironment &env)
{
    QProcess process;
    // An empty environment stands for "no wishes" and is replaced by the clean one, which still
    // has PATH.
    process.setProcessEnvironment(env.isEmpty() ? cleanEnvironment() : env);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, args);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput().trimmed();
}

// The inherited environment without the variables that point to the surrounding desktop. With them
// a compositor might open as a window inside that desktop, and clients might connect to it instead
// of the one under test. Callers add back the values they need.
QProcessEnvironment HeadlessCompositor::cleanEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
                             "DBUS_SESSION_BUS_ADDRESS", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP"})
        env.remove(QLatin1String(name));
    return env;
}

// Reads the display's name from the file that the compositor's shell command writes, and checks
// that a server answers there. False means "not yet": ready() is polled and asks again.
bool HeadlessCompositor::xwaylandAnswers(const QString &file)
{
    QFile written(file);
    if (!written.open(QIODevice::ReadOnly))
        return false;
    // The shell creates the file before echo fills it, so it can be found empty; the colon tells a
    // name such as ":1" from that. trimmed() takes off echo's newline.
    const QByteArray display = written.readAll().trimmed();
    if (!display.startsWith(':'))
        return false;
    QProcessEnvironment env = cleanEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
    // xprop has to connect to query the root window, so its exit code tells whether the server
    // lets this process in; the output is not used.
    if (!run(QStringLiteral("xprop"),
             {QStringLiteral("-root"), QStringLiteral("-len"), QStringLiteral("0")}, env))
        return false;
    // Stored after the check, so a display that did not answer is never handed out by this
    // function.
    m_x11Display = display;
    return true;
}

// True while none of the processes has ended; one that has, be it the bus or the compositor, makes
// the whole count as down.
bool HeadlessCompositor::running() const
{
    for (const auto &p : m_processes) {
        // state() alone changes when QProcess handles its events, and start() polls without an
        // event loop. waitForFinished(0) makes it look for an exit now, without waiting.
        if (p->state() == QProcess::NotRunning || p->waitForFinished(0))
            return false;
    }
    return true;
}
