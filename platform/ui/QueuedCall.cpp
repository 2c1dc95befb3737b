#include "QueuedCall.h"

#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <utility>

namespace QueuedCall {

namespace {

// Every hand-over releases here and every receipt acquires. One static atomic rather than one per call: a
// member would be initialised by a plain store in the posting thread, which the receiving thread cannot be
// seen to follow.
std::atomic<std::uint64_t> handOvers{0};

void Released() {
  handOvers.fetch_add(1, std::memory_order_release);
}

void Acquired() {
  (void)handOvers.load(std::memory_order_acquire);
}

// The call as Qt stores it. Qt moves it into its queue entry; each move releases when done, so the last
// release follows the last write of the posting thread to that entry. It acquires before it runs and
// releases when it has run. It acquires before it is destroyed: in whichever thread lets go of the entry
// last (the posting thread, when the call has run before Qt's posting returned), or unrun in the receiver's
// thread when the receiver goes away.
class Handed {
 public:
  explicit Handed(std::function<void()> fn) : fn_(std::move(fn)) { Released(); }
  Handed(Handed&& other) noexcept : fn_(std::move(other.fn_)) { Released(); }
  Handed(const Handed&) = delete;
  Handed& operator=(const Handed&) = delete;
  Handed& operator=(Handed&&) = delete;
  ~Handed() { Acquired(); }

  void operator()() {
    Acquired();
    if (fn_) fn_();
    Released();
  }

 private:
  std::function<void()> fn_;
};

}  // namespace

void Post(QObject* context, std::function<void()> fn) {
  QMetaObject::invokeMethod(context, Handed(std::move(fn)), Qt::QueuedConnection);
}

void InThreadOf(QObject* context, std::function<void()> fn) {
  if (QThread::currentThread() == context->thread()) {
    fn();
  } else {
    Post(context, std::move(fn));
  }
}

void RunAndWait(QObject* context, std::function<void()> fn) {
  QMetaObject::invokeMethod(context, Handed([&fn] {
                              fn();
                              Released();
                            }),
                            Qt::BlockingQueuedConnection);
  Acquired();
}

}  // namespace QueuedCall
