#include "startup.h"

#include "displayprobe.h"
#include "heldmessages.h"
#include "screenreaderstart.h"
#include "sigpipe.h"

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

Startup::Startup(int argc, char **argv)
{
    ignoreBrokenPipes();
    joinAccessibilityBusAlways();

    const Session session = currentSession(argc, argv);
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
        // Qt gave up. Where no display of the list lets the program in, that is the reason:
        // say so instead of Qt's warnings and its advice to reinstall.
        for (const std::string &entry : entriesOf(platforms)) {
            if (displayOpens(entry, session))
                return; // a display is there: Qt's own messages tell what failed
        }
        writeAll(STDERR_FILENO, noDisplayMessage(platforms, session) + "\n");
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
}

} // namespace ormali::startup
