/*
 * Sets the process-wide SIGPIPE disposition to SIG_IGN, without keeping the earlier one.
 */
#include "sigpipe.h"

#include <csignal>

namespace ormali::startup {

void ignoreBrokenPipes()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, nullptr);
}

} // namespace ormali::startup
