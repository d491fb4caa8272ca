// WestonServer: a private Wayland compositor for the tests, weston's headless backend with its
// desktop shell, and Xwayland beside it on request.
//
// It runs in a private XDG_RUNTIME_DIR on a socket of its own; weston picks the Xwayland
// display itself and tells it in its log. Weston 10's headless backend has no seat (no pointer,
// no keyboard): input goes to the windows through Qt (QTest on the window handle). The
// screenshooter protocol, open to any client with --debug, gives the composited screen.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <sys/prctl.h>

#include <csignal>

class WestonServer
{
public:
    WestonServer() = default;
    WestonServer(const WestonServer &) = delete;
    WestonServer &operator=(const WestonServer &) = delete;
    ~WestonServer() { stop(); }

    // Starts weston on a 1024 x 768 output, with Xwayland when asked; false with error() set
    // when it did not come up within 20 s.
    bool start(bool xwayland)
    {
        if (!m_runtime.isValid()) {
            m_error = QStringLiteral("no temporary folder");
            return false;
        }
        QFile::setPermissions(m_runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_socket = QStringLiteral("ormali-test-%1").arg(QCoreApplication::applicationPid());
        const QString log = m_runtime.filePath(QStringLiteral("weston.log"));
        QStringList args{QStringLiteral("--backend=headless-backend.so"),
                         QStringLiteral("--use-pixman"),
                         QStringLiteral("--width=1024"),
                         QStringLiteral("--height=768"),
                         QStringLiteral("--idle-time=0"),
                         QStringLiteral("--debug"), // lets the screenshooter in
                         QStringLiteral("--socket=") + m_socket,
                         QStringLiteral("--log=") + log};
        if (xwayland)
            args << QStringLiteral("--xwayland");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        m_weston.setProcessEnvironment(env);
        m_weston.setStandardOutputFile(QProcess::nullDevice());
        m_weston.setStandardErrorFile(QProcess::nullDevice());
        m_weston.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_weston.start(QStringLiteral("weston"), args);
        if (!m_weston.waitForStarted(5000)) {
            m_error = QStringLiteral("weston did not start (package weston)");
            return false;
        }
        QElapsedTimer timer;
        timer.start();
        const QRegularExpression listening(QStringLiteral("xserver listening on display (:\\d+)"));
        while (timer.elapsed() < 20000 && m_weston.state() == QProcess::Running) {
            QFile file(log);
            const QString text =
                file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            const bool socketReady = QFile::exists(m_runtime.filePath(m_socket));
            const auto match = listening.match(text);
            if (socketReady && text.contains(QLatin1String("launching")) &&
                (!xwayland || match.hasMatch())) {
                if (xwayland)
                    m_x11Display = match.captured(1).toLatin1();
                return true;
            }
            QThread::msleep(50);
        }
        m_error = QStringLiteral("weston did not become ready (packages weston, xwayland)");
        return false;
    }

    void stop()
    {
        if (m_weston.state() != QProcess::NotRunning) {
            m_weston.terminate();
            if (!m_weston.waitForFinished(5000))
                m_weston.kill();
            m_weston.waitForFinished(1000);
        }
    }

    QString error() const { return m_error; }
    QString runtimeDir() const { return m_runtime.path(); }
    QString socket() const { return m_socket; }
    // Xwayland's display, ":N"; empty without Xwayland.
    QByteArray x11Display() const { return m_x11Display; }

    // The whole output as the compositor shows it; a null image when the screenshooter failed.
    QImage screenshot() const
    {
        QTemporaryDir dir;
        QProcess shooter;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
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

private:
    QTemporaryDir m_runtime;
    QProcess m_weston;
    QString m_socket;
    QByteArray m_x11Display;
    QString m_error;
};
