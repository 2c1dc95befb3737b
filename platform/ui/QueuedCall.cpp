#include "QueuedCall.h"

#include <QMetaObject>
#include <QThread>
#include <utility>

#ifdef CD_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace QueuedCall {

namespace {

// The order Qt gives one call, told to the thread sanitizer on an address of that call alone. Something all
// calls shared would order each call after every post made before it ran, and hide a poster's write that
// follows its post. Outside the sanitizer build there is nothing to tell.
void Released([[maybe_unused]] const void* at) {
#ifdef CD_TSAN
  __tsan_release(const_cast<void*>(at));
#endif
}

void Acquired([[maybe_unused]] const void* at) {
#ifdef CD_TSAN
  __tsan_acquire(const_cast<void*>(at));
#endif
}

// The call as Qt stores it. Qt moves it into its queue entry and runs it there, so the object that runs is
// the last one constructed: each construction releases on the new object once it holds the call, the run
// acquires on it before and releases after, and the destructor acquires, in whichever thread lets go of the
// entry last (the poster, when the call has run before Qt's posting returned; the receiver's thread, unrun,
// when the receiver goes away).
class Handed {
 public:
  explicit Handed(std::function<void()> fn) : fn_(std::move(fn)) { Released(this); }
  Handed(Handed&& other) noexcept : fn_(std::move(other.fn_)) { Released(this); }
  Handed(const Handed&) = delete;
  Handed& operator=(const Handed&) = delete;
  Handed& operator=(Handed&&) = delete;
  ~Handed() { Acquired(this); }

  void operator()() {
    Acquired(this);
    if (fn_) fn_();
    Released(this);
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
  // The waiting thread goes on after the call has run: the call releases on `fn`, which belongs to this wait.
  QMetaObject::invokeMethod(context, Handed([&fn] {
                              fn();
                              Released(&fn);
                            }),
                            Qt::BlockingQueuedConnection);
  Acquired(&fn);
}

}  // namespace QueuedCall
