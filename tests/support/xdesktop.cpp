/*
 * Brings up an X server, then openbox on it, and runs xdotool against that display. start() has to
 * succeed before xdotool() is of use, since it sets the display number that both child processes
 * get as DISPLAY.
 */
#include "xdesktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

XDesktop::~XDesktop()
{
    if (m_wm.state() != QProcess::NotRunning) {
        m_wm.terminate();
        // Openbox gets 3 s to end by itself before it is killed; the last wait collects the killed
        // process.
        if (!m_wm.waitForFinished(3000))
            m_wm.kill();
        m_wm.waitForFinished(1000);
    }
}

bool XDesktop::start()
{
    if (!m_server.start()) {
        m_error = QStringLiteral("Xvfb did not start (is the xvfb package installed?)");
        return false;
    }
    m_server.useInThisProcess();
    m_display = QByteArray::fromStdString(m_server.display());
    // Drops the colon, so display ":5" gives the marker file "wm-ready-5" in the folder that all
    // XDesktop objects of the process share.
    const QByteArray number = m_display.mid(1);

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
    while (!QFile::exists(ready)) {
        // An openbox that exits early ends the wait at once instead of using up the 10 s.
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
    // A failed start, a timeout, a crash and a non-zero exit all give false; the text returned is
    // then whatever was printed until that point.
    if (ok)
        *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}
