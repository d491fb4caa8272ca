// PrivateX: a private X server (Xvfb) of a chosen screen size, with options of the test's own
// (an authorisation file), for the tests of start-up, placement and window-system hints.
//
// A small copy of what tests/xvfb.h does, through QProcess: Xvfb picks a free display itself
// and writes its number to its standard output once it accepts clients (-displayfd 1). It does
// not change the test's environment; display() is for the DISPLAY of what the test starts.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/prctl.h>

#include <csignal>

class PrivateX
{
public:
    PrivateX() = default;
    PrivateX(const PrivateX &) = delete;
    PrivateX &operator=(const PrivateX &) = delete;
    ~PrivateX() { stop(); }

    // Starts Xvfb with one screen of `size` ("1024x768") and the extra options; false when it
    // did not come up within 20 s (the Debian package xvfb missing, or no free display).
    bool start(const QString &size, const QStringList &options = {})
    {
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments(QStringList{QStringLiteral("-displayfd"), QStringLiteral("1"),
                                          QStringLiteral("-screen"), QStringLiteral("0"),
                                          size + QStringLiteral("x24"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-noreset")} +
                              options);
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.setStandardErrorFile(QProcess::nullDevice());
        // The server goes with the test, even when the test dies.
        m_server.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_server.start();
        if (!m_server.waitForStarted(5000))
            return false;
        QByteArray got;
        while (!got.contains('\n') && m_server.waitForReadyRead(20000))
            got += m_server.readAllStandardOutput();
        if (!got.contains('\n')) {
            stop();
            return false;
        }
        m_display = ":" + got.trimmed();
        return true;
    }

    void stop()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
            m_server.waitForFinished(1000);
        }
    }

    // ":N"
    QByteArray display() const { return m_display; }

private:
    QProcess m_server;
    QByteArray m_display;
};
