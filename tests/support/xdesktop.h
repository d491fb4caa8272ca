// XDesktop: a private X display with a window manager, for tests of what only a real window
// system does (activation, minimising, closing by the window manager).
//
// It starts a private X server (XvfbServer), points this process at it, starts Openbox on it,
// and stops both when destroyed. xdotool acts as the user: it activates, minimises and clicks.
#pragma once

#include "xserver.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class XDesktop
{
public:
    XDesktop() = default;
    ~XDesktop();
    XDesktop(const XDesktop &) = delete;
    XDesktop &operator=(const XDesktop &) = delete;

    // Starts the display and the window manager; false with error() set when either fails.
    bool start();
    QString error() const { return m_error; }

    // ":N", for DISPLAY.
    QByteArray display() const { return m_display; }

    // Runs xdotool with args on the display; its standard output, trimmed. ok tells whether it
    // exited with 0.
    QString xdotool(const QStringList &args, bool *ok = nullptr) const;

private:
    XvfbServer m_server; // outlives the window manager: members go in reverse order
    QProcess m_wm;
    QByteArray m_display;
    QString m_error;
};
