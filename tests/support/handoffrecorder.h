// HandOffRecorder: what the program hands to the desktop through QDesktopServices::openUrl(),
// recorded in order instead of opened, for as long as the recorder lives. It takes the schemes
// the windows hand off from whichever handler had them (the program's launcher, or Qt's own
// opener) and leaves them with none when it goes: a test that wants the real desktop after it
// sets the program's launcher again (ormali::desktop::launchThroughXdgOpen()).
#pragma once

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

class HandOffRecorder : public QObject
{
    Q_OBJECT

public:
    HandOffRecorder()
    {
        for (const char *scheme : schemes)
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "record");
    }
    ~HandOffRecorder() override
    {
        for (const char *scheme : schemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    HandOffRecorder(const HandOffRecorder &) = delete;
    HandOffRecorder &operator=(const HandOffRecorder &) = delete;

    // What was handed over, first first.
    const QList<QUrl> &urls() const { return m_urls; }

    Q_INVOKABLE void record(const QUrl &url) { m_urls.append(url); }

private:
    // The help file, the web site and the map's home page, the author's mail.
    static constexpr const char *schemes[] = {"file", "http", "https", "mailto"};
    QList<QUrl> m_urls;
};
