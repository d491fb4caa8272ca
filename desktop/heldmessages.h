// Qt's messages held back while the application object is made.
//
// Qt reports a platform that it cannot open, after its warnings on the way there, as a fatal
// message, and aborts right after it with a core dump and advice to reinstall. While the
// messages are held, a fatal message is first put to the program (onFatal), which may end the
// program with a line of its own instead; otherwise Qt's held messages are written, then the
// fatal one, as Qt would have written them.
#pragma once

#include <functional>

namespace ormali::startup {

// Starts holding Qt's messages. onFatal runs on Qt's fatal message while they are held; it
// ends the program itself, or returns to let Qt's messages go their way. Once is enough; a
// second call only replaces onFatal.
void holdMessages(std::function<void()> onFatal);

// Qt's messages go their usual way again, those held back first. Does nothing when they are
// not held.
void releaseMessages();

} // namespace ormali::startup
