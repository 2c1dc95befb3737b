#pragma once
// Calls handed from a worker thread (the acquisition thread) to the thread of a QObject through Qt's event
// queue. Qt orders such a call after everything the posting thread did before posting it, and the posting
// thread after a blocking call's end, with locks inside Qt; the thread sanitizer does not see those, as Qt is
// not built with it. In the sanitizer build (CD_TSAN) each call tells the sanitizer its own order, so that it
// reports only races that are real, and still every race that is.
#include <QObject>
#include <functional>

namespace QueuedCall {

// Runs `fn` in `context`'s thread: at once when called there, otherwise queued (dropped unrun if `context` is
// deleted first).
void InThreadOf(QObject* context, std::function<void()> fn);

// Queues `fn` to `context`'s thread, even when called there.
void Post(QObject* context, std::function<void()> fn);

// Runs `fn` in `context`'s thread and returns when it has run. Never called from that thread itself.
void RunAndWait(QObject* context, std::function<void()> fn);

}  // namespace QueuedCall
