#include "startup.h"

#include "displayloss.h"
#include "displayprobe.h"
#include "fittoscreen.h"
#include "heldmessages.h"
#include "screenreaderstart.h"
#include "sigpipe.h"

#include <QGuiApplication>

#include <unistd.h>

namespace ormali::startup {

namespace {

void writeAll(int fd, const std::string &text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return; // a closed stderr: nothing more can be said
        done += std::size_t(n);
    }
}

} // namespace

Startup::Startup(int argc, char **argv) : m_programArgv(argv)
{
    ignoreBrokenPipes();
    joinAccessibilityBusAlways();

    const Session session = currentSession(argc, argv);
    m_session = session;
    m_platforms = platformsToTry(session);
    m_argv.assign(argv, argv + argc);
    // Qt takes the last "-platform" it is given, so this one wins over the user's own, which
    // it starts with.
    static char option[] = "-platform";
    m_argv.push_back(option);
    m_argv.push_back(m_platforms.data());
    m_argc = int(m_argv.size());
    m_argv.push_back(nullptr);

    holdMessages([platforms = m_platforms, session] {
        // Qt gave up. Where no display of the list lets the program in, that is the reason;
        // where one does but Qt has no plugin for it, that is. Either is said instead of Qt's
        // warnings and its advice to reinstall; anything else is Qt's to tell.
        std::vector<std::string> open, unserved;
        for (const std::string &entry : entriesOf(platforms)) {
            if (displayOpens(entry, session))
                open.push_back(entry);
        }
        for (const std::string &entry : open) {
            if (!pluginInstalled(entry))
                unserved.push_back(entry);
        }
        if (open.empty())
            writeAll(STDERR_FILENO, noDisplayMessage(platforms, session) + "\n");
        else if (!unserved.empty())
            writeAll(STDERR_FILENO, missingPluginMessage(unserved, session) + "\n");
        else
            return;
        _exit(1);
    });
}

Startup::~Startup()
{
    displayOpened();
}

void Startup::displayOpened()
{
    releaseMessages();
    accessibilityBridgeMade();
    if (m_watched || !qGuiApp)
        return;
    m_watched = true;
    watchForDisplayLoss(QGuiApplication::platformName().toStdString(), m_session);
}

void Startup::fitToScreen(QSize window, QPoint wanted)
{
    // A program started again must find the environment as this one found it.
    ormali::startup::fitToScreen(m_programArgv, window, wanted,
                                 [] { accessibilityVariableTaken(); });
}

} // namespace ormali::startup
