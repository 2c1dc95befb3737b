// Calls handed between a worker thread and the GUI thread. Run in the thread-sanitizer build (`make tsan`),
// these also show that the sanitizer sees each hand-over as ordered: the calls and the plain variables they
// read were written by the other thread, and any order the sanitizer could not see would be reported. And
// that it sees no more order than there is: a race around a hand-over is still reported.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/QueuedCall.h"

namespace {

// The worker's flags are relaxed: they only say when to go on and add no order of their own.
void WaitFor(const std::atomic<bool>& flag) {
  while (!flag.load(std::memory_order_relaxed)) std::this_thread::yield();
}

TEST(QueuedCall, PostedCallsSeeWhatTheWorkerWroteBeforePostingThemAndRunInOrder) {
  QObject context;
  double first = 0, second = 0;  // plain: written by the worker, read by the calls in the GUI thread
  std::vector<double> seen;
  std::atomic<bool> bothPosted{false};
  std::thread worker([&] {
    first = 1.5;
    QueuedCall::InThreadOf(&context, [&] { seen.push_back(first); });
    second = -2.25;
    QueuedCall::Post(&context, [&] { seen.push_back(second); });
    bothPosted.store(true, std::memory_order_relaxed);
  });
  WaitFor(bothPosted);
  EXPECT_TRUE(seen.empty());  // nothing runs before the GUI thread takes its events
  QCoreApplication::processEvents();
  worker.join();
  EXPECT_EQ(seen, (std::vector<double>{1.5, -2.25}));
}

TEST(QueuedCall, TheWorkerSeesWhatTheCallItWaitedForWrote) {
  QObject context;
  int written = 0;       // written by the call in the GUI thread
  int seenByWorker = 0;  // read by the worker once the call has run
  std::atomic<bool> done{false};
  std::thread worker([&] {
    QueuedCall::RunAndWait(&context, [&] { written = 7; });
    seenByWorker = written;
    done.store(true, std::memory_order_relaxed);
  });
  while (!done.load(std::memory_order_relaxed)) QCoreApplication::processEvents();
  worker.join();
  EXPECT_EQ(seenByWorker, 7);
}

TEST(QueuedCall, ACallWhoseReceiverGoesAwayIsDestroyedUnrun) {
  auto token = std::make_shared<int>(0);
  const std::weak_ptr<int> alive = token;
  bool ran = false;
  auto context = std::make_unique<QObject>();
  std::atomic<bool> posted{false};
  std::thread worker([&, receiver = context.get(), token = std::move(token)]() mutable {
    QueuedCall::Post(receiver, [&ran, token] { ran = true; });
    token.reset();
    posted.store(true, std::memory_order_relaxed);
  });
  WaitFor(posted);
  context.reset();  // takes its pending call with it
  worker.join();
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
  EXPECT_TRUE(alive.expired());
}

TEST(QueuedCall, InTheReceiversOwnThreadTheCallRunsAtOnce) {
  QObject context;
  bool ran = false;
  QueuedCall::InThreadOf(&context, [&] { ran = true; });
  EXPECT_TRUE(ran);
}

#ifdef CD_TSAN
// The worker's write after its post: nothing orders it before the posted call's read.
[[gnu::noinline]] void WriteAfterPosting(int& late) {
  late = 1;
}

// Volatile, or the call's read of `late` would go with a store nobody reads.
volatile int seenByTheCall = 0;

// A worker posts a call that reads `late`, writes `late`, then posts another call. Only the first call's
// own hand-over may order anything before it: taking the order of the later post would hide the race.
void RaceAPostedCallWithItsPoster() {
  QObject context;
  int late = 0;
  std::atomic<bool> posted{false};
  std::thread worker([&] {
    QueuedCall::Post(&context, [&late] { seenByTheCall = late; });
    WriteAfterPosting(late);
    QueuedCall::Post(&context, [] {});
    posted.store(true, std::memory_order_relaxed);
  });
  WaitFor(posted);
  QCoreApplication::processEvents();
  worker.join();
  std::exit(0);
}
#endif

TEST(QueuedCallDeathTest, ARaceAroundAHandOverIsStillReported) {
#ifndef CD_TSAN
  GTEST_SKIP() << "only the thread-sanitizer build can see the race";
#else
  // A fresh process for the race, which the sanitizer's report ends whatever the options it was started with.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* options = std::getenv("TSAN_OPTIONS");
  const std::string previous = options ? options : "";
  ::setenv("TSAN_OPTIONS", (previous + ":halt_on_error=1:exitcode=66").c_str(), 1);
  EXPECT_EXIT(RaceAPostedCallWithItsPoster(), ::testing::ExitedWithCode(66),
              "ThreadSanitizer: data race.*WriteAfterPosting");
  if (options)
    ::setenv("TSAN_OPTIONS", previous.c_str(), 1);
  else
    ::unsetenv("TSAN_OPTIONS");
#endif
}

}  // namespace
