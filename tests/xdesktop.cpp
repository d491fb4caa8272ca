/*
 * Runs a private X desktop: a virtual X server on a display number it picks itself, then a window
 * manager on it. start() must succeed before xdotool() is of use, since both programs are pointed
 * at the display it records. That display goes only into the children's environments; this process
 * keeps its own DISPLAY. The destructor ends the window manager first, as it is a client of the
 * server.
 */
#include "xdesktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

XDesktop::~XDesktop()
{
    if (m_wm.state() != QProcess::NotRunning) {
        m_wm.terminate();
        if (!m_wm.waitForFinished(3000))
            m_wm.kill();
        m_wm.waitForFinished(1000);
    }
    // Zero or less means no server was forked; kill() would take such a number for a process
    // group.
    if (m_xvfb > 0) {
        ::kill(pid_t(m_xvfb), SIGTERM);
        int status = 0;
        ::waitpid(pid_t(m_xvfb), &status, 0);
    }
}

bool XDesktop::start()
{
    int fds[2];
    if (::pipe(fds) != 0) {
        m_error = QStringLiteral("pipe failed");
        return false;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const QByteArray fd = QByteArray::number(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "1024x768x24",
                 "-nolisten", "tcp", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        m_error = QStringLiteral("fork failed");
        return false;
    }
    // Kept before the checks below, so that the destructor also ends and reaps a server whose
    // start-up fails later.
    m_xvfb = pid;
    // Xvfb writes its display number once it accepts connections.
    QByteArray number;
    char c;
    // With the parent's write end closed, a server that exits ends the loop at end of file,
    // leaving number empty. "5\n" gives number "5" and display ":5".
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb did not start (is the xvfb package installed?)");
        return false;
    }
    m_display = ':' + number;

    // Openbox runs its start-up command once it manages the screen.
    static QTemporaryDir dir;
    const QString ready = dir.filePath(QStringLiteral("wm-ready-") + QString::fromLatin1(number));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    m_wm.setProcessEnvironment(env);
    m_wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_wm.start(QStringLiteral("openbox"),
               {QStringLiteral("--sm-disable"), QStringLiteral("--startup"),
                QStringLiteral("touch ") + ready});
    if (!m_wm.waitForStarted(5000)) {
        m_error = QStringLiteral("openbox did not start (is the openbox package installed?)");
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // Checks every 20 ms for up to 10 s, and gives up at once if openbox exits.
    while (!QFile::exists(ready)) {
        if (timer.elapsed() > 10000 || m_wm.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("openbox did not become ready");
            return false;
        }
        QThread::msleep(20);
    }
    return true;
}

QString XDesktop::xdotool(const QStringList &args, bool *ok) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    const bool finished = p.waitForFinished(10000);
    // The output is returned even on failure, so only ok tells a failed command from one that
    // printed nothing.
    if (ok)
        *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}
