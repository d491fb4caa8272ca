// A closed standard error is harmless.
#pragma once

namespace ormali::startup {

// Ignores SIGPIPE, so that a warning written to a closed stderr (a launcher that closed it) fails
// with EPIPE instead of killing the program. The programs Ormali starts get the default back:
// Qt's QProcess restores it in the child before it runs them.
void ignoreBrokenPipes();

} // namespace ormali::startup
