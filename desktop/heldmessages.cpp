/*
 * Queues Qt's messages through a handler of its own and later replays them, in order, to the
 * handler it displaced. One mutex guards the queue, the holding flag and both handlers, as
 * messages may come from several threads. Holding ends in releaseMessages(), or on a fatal message
 * whose onFatal returns.
 */
#include "heldmessages.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <mutex>
#include <vector>

namespace ormali::startup {

namespace {

// QMessageLogContext only points at its strings, so they are copied to outlive the call; a null
// pointer becomes a null QByteArray, which replayHeld() turns back into a null pointer.
struct HeldMessage
{
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

std::mutex heldMutex;
std::vector<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;
bool holding = false;
std::function<void()> fatalHandler;

void replayHeld(QtMessageHandler to)
{
    for (const HeldMessage &m : held) {
        const QMessageLogContext context(m.file.isNull() ? nullptr : m.file.constData(), m.line,
                                         m.function.isNull() ? nullptr : m.function.constData(),
                                         m.category.isNull() ? nullptr : m.category.constData());
        to(m.type, context, m.text);
    }
    held.clear();
}

void holdingHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    std::unique_lock lock(heldMutex);
    if (!holding) {
        lock.unlock();
        previousHandler(type, context, text);
        return;
    }
    if (type == QtFatalMsg) {
        // The program's word first; Qt's own report, after what led to it, where it has none.
        const std::function<void()> onFatal = fatalHandler;
        // The mutex is not recursive: with it released, onFatal may log, and that message joins
        // the queue.
        lock.unlock();
        if (onFatal)
            onFatal();
        lock.lock();
        holding = false;
        replayHeld(previousHandler);
        lock.unlock();
        previousHandler(type, context, text);
        return;
    }
    held.push_back({type, QByteArray(context.file), QByteArray(context.function),
                    QByteArray(context.category), context.line, text});
}

} // namespace

void holdMessages(std::function<void()> onFatal)
{
    std::lock_guard lock(heldMutex);
    fatalHandler = std::move(onFatal);
    if (holding)
        return;
    holding = true;
    // Still under the lock, so a message from another thread waits until previousHandler is set.
    previousHandler = qInstallMessageHandler(holdingHandler);
}

void releaseMessages()
{
    std::lock_guard lock(heldMutex);
    if (!holding)
        return;
    holding = false;
    qInstallMessageHandler(previousHandler);
    replayHeld(previousHandler);
}

} // namespace ormali::startup
