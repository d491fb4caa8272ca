// HeadlessCompositor: a private Wayland compositor for the tests, on one 1024 x 768 output (sway:
// of any size and scale) and with no seat, as its Debian package runs it: weston (its desktop shell
// and panel), sway or KWin, each with Xwayland beside it on request.
//
// Each runs in private folders, on a socket of its own, with a configuration of its own (none
// of the user's), and goes with the test process even when that dies. None of them has a
// pointer or a keyboard here: input goes to the windows through Qt (QTest on the window handle).
// What each shows is read back as the compositor itself tells it:
//  - weston: the composited output, through its screenshooter (open to any client with
//    --debug);
//  - sway: its window tree (swaymsg -t get_tree), and sway moves a window on request; the
//    composited output through grim, in device pixels at the output's scale;
//  - KWin: a script loaded over its session bus (a private dbus-daemon) prints the windows into
//    KWin's log, and another moves a window.
//
//     auto compositor = HeadlessCompositor::make(u"sway");
//     if (!compositor->start()) ... compositor->error() says why
//     compositor->useInThisProcess();   // before the QApplication
#pragma once

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HeadlessCompositor
{
public:
    // The output: its size in device pixels and the scale the compositor draws programs at.
    struct Output
    {
        QSize pixels;
        int scale;
    };

    // One of names(); null for another name. Sway takes another output than outputSize at
    // scale 1; the others do not (null).
    static std::unique_ptr<HeadlessCompositor> make(QStringView name,
                                                    Output output = {outputSize, 1});
    // "weston", "sway", "kwin", and each with "-xwayland" after it.
    static QStringList names();

    HeadlessCompositor(const HeadlessCompositor &) = delete;
    HeadlessCompositor &operator=(const HeadlessCompositor &) = delete;
    virtual ~HeadlessCompositor();

    // Starts the compositor; false with error() set when it did not come up within 20 s (its
    // Debian package missing, or its start refused).
    bool start();
    // Stops it and what it started; also done when it is destroyed.
    void stop();

    QString name() const { return m_name; }
    QString error() const { return m_error; }
    static constexpr QSize outputSize{1024, 768};

    // Points this process at the compositor as a Wayland session does (XDG_RUNTIME_DIR,
    // WAYLAND_DISPLAY, XDG_SESSION_TYPE=wayland; DISPLAY only where Xwayland runs; sway's
    // SWAYSOCK), with no platform chosen by the user.
    virtual void useInThisProcess() const;
    // Takes over, in a process started by the one that started the compositor (after its
    // useInThisProcess()), the compositor it points at: windows(), move() and screenshot() then
    // answer here too. Sway only; false where the environment names none.
    virtual bool attach() { return false; }

    // What a client of the compositor finds in its environment: XDG_RUNTIME_DIR, and
    // WAYLAND_DISPLAY (a name in that folder, or a path).
    QString runtimeDir() const { return m_runtime.path(); }
    QString waylandDisplay() const { return m_waylandDisplay; }

    // Xwayland's display, ":N", once the compositor is ready; empty without Xwayland.
    QByteArray x11Display() const { return m_x11Display; }

    // A window as the compositor reports it: the process that made it, its title, and where it
    // placed it on the output, the window's own area (without any frame the compositor adds).
    struct Window
    {
        qint64 pid = 0;
        QString title;
        QRect rect;
    };

    // Whether windows() and move() answer (sway, KWin).
    virtual bool reportsWindows() const { return false; }
    // The windows on the output in their stacking order, the lowest first; nullopt where the
    // compositor did not answer.
    virtual std::optional<QList<Window>> windows() const { return std::nullopt; }
    // Moves the window that process `pid` titled `title` so that its own area's top-left corner
    // is at `to`, as the user would by dragging it; false where the compositor did not.
    virtual bool move(qint64 pid, const QString &title, QPoint to) const;

    // Whether screenshot() answers (weston, and sway through grim).
    virtual bool takesScreenshots() const { return false; }
    // The whole output as the compositor shows it, in device pixels; a null image where that
    // failed.
    virtual QImage screenshot() const { return {}; }

protected:
    HeadlessCompositor(QString name, bool xwayland);
    bool withXwayland() const { return m_xwayland; }

    // Starts the compositor's process(es); ready() then tells when clients may come.
    virtual bool launch() = 0;
    virtual bool ready() = 0;
    // The Debian packages it needs, for the message when it does not start.
    virtual QString packages() const = 0;

    // Starts `program` with `args` and `env`, its output into `log` (a file in the runtime
    // folder; none: discarded), as a child that dies with the test; null when it did not start.
    // The process is owned here and stopped by stop(), the last started first.
    QProcess *spawn(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                    const QString &log = {});
    // Runs a short command to its end (10 s at most); its standard output, or nullopt when it
    // failed.
    static std::optional<QByteArray> run(const QString &program, const QStringList &args,
                                         const QProcessEnvironment &env = {});
    // The environment of this process without any display or bus of the user's.
    static QProcessEnvironment cleanEnvironment();
    // Whether the Xwayland whose display a program started by the compositor wrote into `file`
    // (from its DISPLAY) takes clients; sets m_x11Display when it does.
    bool xwaylandAnswers(const QString &file);
    QString runtimeFile(const QString &name) const { return m_runtime.filePath(name); }
    bool running() const;

    // The clients' XDG_RUNTIME_DIR, and the compositor's where it runs as this user.
    QTemporaryDir m_runtime{QDir::tempPath() + QStringLiteral("/ormali-wayland-XXXXXX")};
    QString m_waylandDisplay; // WAYLAND_DISPLAY for clients: a name in m_runtime, or a path
    QByteArray m_x11Display;
    QString m_error;

private:
    QString m_name;
    bool m_xwayland;
    std::vector<std::unique_ptr<QProcess>> m_processes;
};
