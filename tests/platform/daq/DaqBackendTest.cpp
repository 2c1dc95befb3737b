/*
 * Exercises the two backends a test can run against: the no-card backend that the process falls
 * back to when none is set, and FakeBackend, which logs each call as one formatted line, counts
 * calls per Op, checks task handles and task state and replays scripted reads and statuses. Every
 * test drives them through the same Backend interface. The OpenPair helper creates, configures and
 * starts an input and an output task in a fixed order. The handles and the call log each test
 * expects follow from that order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "DaqBackend.h"
#include "FakeBackend.h"
#include "NoCard.h"

using namespace Daq;

namespace {

// Opens an input task on "Dev1/ai0:1" and an output task on "Dev1/ao0", clocked at `rate` when it is > 0.
void OpenPair(Backend& b, TaskHandle& ai, TaskHandle& ao, double rate) {
  // The input task is created first, so in a fresh FakeBackend it gets handle 1 and the output
  // task handle 2, as the expected log in the recording test shows.
  b.CreateTask("", ai);
  b.CreateTask("", ao);
  b.CreateAIVoltageChan(ai, "Dev1/ai0:1", "", Val_RSE, -10, 10, Val_Volts);
  b.CreateAOVoltageChan(ao, "Dev1/ao0", "", -10, 10, Val_Volts);
  // A rate of 0 leaves the input task without a sample clock; the pacing test uses this for reads
  // that run on demand.
  if (rate > 0) b.CfgSampClkTiming(ai, "", rate, Val_Falling, Val_HWTimedSinglePoint, 2);
  b.StartTask(ai);
  b.StartTask(ao);
}

}  // namespace

// Every call on the no-card backend must return a negative status and overwrite its output
// arguments: the task handle becomes kNoTask and the sample count 0.
TEST(NoCardBackend, EveryCallFailsAndTheProcessDefaultsToIt) {
  // Passing nullptr selects the process default, which must be the NoCard singleton.
  SetCurrentBackend(nullptr);
  Backend& b = CurrentBackend();
  EXPECT_EQ(&b, &NoCard());
  EXPECT_FALSE(b.CardPresent());
  EXPECT_NE(b.Description().find("No acquisition card"), std::string_view::npos);

  // The non-zero starting values show that the failing calls write their outputs rather than leave
  // them as they were.
  TaskHandle task = 77;
  double buf[2] = {1, 2};
  const double out = 1;
  std::int32_t n = 5;
  // Each method of the interface is called once, in the order an acquisition would use them.
  const std::int32_t statuses[] = {
      b.CreateTask("", task),
      b.CreateAIVoltageChan(task, "Dev1/ai0:1", "", Val_RSE, -10, 10, Val_Volts),
      b.CreateAOVoltageChan(task, "Dev1/ao0", "", -10, 10, Val_Volts),
      b.CfgSampClkTiming(task, "", 1000, Val_Rising, Val_HWTimedSinglePoint, 1),
      b.StartTask(task),
      b.WriteAnalogF64(task, 1, false, 10, Val_GroupByChannel, &out, n),
      b.ReadAnalogF64(task, 1, 10, Val_GroupByChannel, buf, 2, n),
      b.StopTask(task),
      b.ClearTask(task),
  };
  for (std::int32_t s : statuses) EXPECT_LT(s, 0);
  EXPECT_EQ(task, kNoTask);
  EXPECT_EQ(n, 0);

  // A backend set explicitly replaces the default until nullptr is passed again, and the test ends
  // with the default back in place.
  FakeBackend fake;
  SetCurrentBackend(&fake);
  EXPECT_EQ(&CurrentBackend(), &fake);
  SetCurrentBackend(nullptr);
  EXPECT_EQ(&CurrentBackend(), &NoCard());
}

// Each log line holds the method name, its arguments as passed and the returned handle or status.
// Enum constants are logged as numbers, and the rate keeps its fraction, 33333.5.
TEST(FakeBackend, RecordsEveryCallWithItsArgumentsInOrder) {
  FakeBackend fake;
  TaskHandle ai = 0, ao = 0;
  OpenPair(fake, ai, ao, 33333.5);
  const double out = -2.5;
  double buf[2];
  std::int32_t n = 0;
  fake.WriteAnalogF64(ao, 1, false, 10, Val_GroupByChannel, &out, n);
  // The read is logged with its buffer size, 2, but not with the values it returned; the write is
  // logged with the value it wrote, -2.5.
  fake.ReadAnalogF64(ai, 1, 10, Val_GroupByChannel, buf, 2, n);
  fake.StopTask(ai);
  fake.ClearTask(ai);
  const std::vector<std::string> expected = {
      "CreateTask(\"\") -> 1",
      "CreateTask(\"\") -> 2",
      "CreateAIVoltageChan(1, \"Dev1/ai0:1\", \"\", 10083, -10, 10, 10348) -> 0",
      "CreateAOVoltageChan(2, \"Dev1/ao0\", \"\", -10, 10, 10348) -> 0",
      "CfgSampClkTiming(1, \"\", 33333.5, 10171, 12522, 2) -> 0",
      "StartTask(1) -> 0",
      "StartTask(2) -> 0",
      "WriteAnalogF64(2, 1, false, 10, 0, -2.5) -> 0",
      "ReadAnalogF64(1, 1, 10, 0, 2) -> 0",
      "StopTask(1) -> 0",
      "ClearTask(1) -> 0",
  };
  EXPECT_EQ(fake.CallLog(), expected);
  EXPECT_EQ(fake.WrittenValues(), std::vector<double>{-2.5});
  EXPECT_EQ(fake.LastWritten(), -2.5);
  // Of the two tasks opened, only the input task was cleared, and stopping it did not close it, so
  // one task is still open.
  EXPECT_EQ(fake.OpenTasks(), 1u);
}

// Scripted reads are used one per call, each as a status followed by two channel values, and
// DefaultRead answers every read after they run out. The scripted write status is used once, and
// after that the status set with SetStatus applies.
TEST(FakeBackend, ScriptedReadsAndStatusesAreUsedInOrderThenDefaults) {
  FakeBackend fake;
  TaskHandle ai = 0, ao = 0;
  OpenPair(fake, ai, ao, 0);
  // The second entry has a negative status, so its values 9 and 9 must not reach the buffer.
  fake.ScriptReads({{0, 1.5, -0.25}, {-7, 9, 9}});
  fake.DefaultRead = {0, 0.125, 0.5};
  fake.ScriptWriteStatuses({-3});
  fake.SetStatus(Op::WriteAnalogF64, 2);

  struct Expect {
    std::int32_t status;
    double ai0, ai1;
  } reads[] = {{0, 1.5, -0.25}, {-7, 99, 99}, {0, 0.125, 0.5}, {0, 0.125, 0.5}};
  for (const Expect& e : reads) {
    double buf[2] = {99, 99};
    // Starting at -1 shows that the call writes both the 0 and the 1 outcome.
    std::int32_t n = -1;
    EXPECT_EQ(fake.ReadAnalogF64(ai, 1, 10, Val_GroupByChannel, buf, 2, n), e.status);
    EXPECT_EQ(buf[0], e.ai0);
    EXPECT_EQ(buf[1], e.ai1);
    EXPECT_EQ(n, e.status < 0 ? 0 : 1);
  }
  const double out = 1;
  std::int32_t n = 0;
  EXPECT_EQ(fake.WriteAnalogF64(ao, 1, false, 10, 0, &out, n), -3);
  EXPECT_EQ(fake.WriteAnalogF64(ao, 1, false, 10, 0, &out, n), 2);
  // The counts include the failed read and the failed write.
  EXPECT_EQ(fake.CountOf(Op::ReadAnalogF64), 4u);
  EXPECT_EQ(fake.CountOf(Op::WriteAnalogF64), 2u);
}

// Unknown or cleared handles give kInvalidTaskStatus, I/O on a task that was not started gives
// kNotStartedStatus, and a buffer smaller than channels times samples gives kBufferTooSmallStatus.
TEST(FakeBackend, ChecksTasksLikeADriver) {
  FakeBackend fake;
  double buf[2];
  const double out = 0;
  std::int32_t n = 0;

  // A failed creation hands out no task; everything on it fails.
  fake.SetStatus(Op::CreateTask, -50);
  // Starting at 9 shows that a failed CreateTask still resets the handle to kNoTask.
  TaskHandle bad = 9;
  EXPECT_EQ(fake.CreateTask("", bad), -50);
  EXPECT_EQ(bad, kNoTask);
  EXPECT_EQ(fake.StartTask(bad), kInvalidTaskStatus);
  // Creation succeeds again for the rest of the test.
  fake.SetStatus(Op::CreateTask, 0);

  TaskHandle ai = 0, ao = 0;
  fake.CreateTask("", ai);
  fake.CreateTask("", ao);
  // The output task gets no channel and is never started, so its write fails with
  // kNotStartedStatus.
  fake.CreateAIVoltageChan(ai, "Dev3/ai0:1", "", Val_RSE, -10, 10, Val_Volts);
  EXPECT_EQ(fake.ReadAnalogF64(ai, 1, 10, 0, buf, 2, n), kNotStartedStatus);
  EXPECT_EQ(fake.WriteAnalogF64(ao, 1, false, 10, 0, &out, n), kNotStartedStatus);
  fake.StartTask(ai);
  EXPECT_EQ(fake.ReadAnalogF64(ai, 1, 10, 0, buf, 1, n),
            kBufferTooSmallStatus);  // two channels, room for one
  EXPECT_EQ(fake.ReadAnalogF64(ai, 1, 10, 0, buf, 2, n), 0);
  fake.StopTask(ai);
  fake.ClearTask(ai);
  // Once cleared, the handle is unknown, even to a second ClearTask.
  EXPECT_EQ(fake.ReadAnalogF64(ai, 1, 10, 0, buf, 2, n), kInvalidTaskStatus);
  EXPECT_EQ(fake.ClearTask(ai), kInvalidTaskStatus);
  // Only the output task, which was never cleared, is still open.
  EXPECT_EQ(fake.OpenTasks(), 1u);
}

// With PaceReads on and a sample clock configured, each read waits through SleepUntil. Each
// deadline falls one sample period after the one before, counted from the task's latest start: at
// 1000 samples per second the deadlines are 1000 µs apart.
TEST(FakeBackend, PacesReadsAtTheSampleClockOnlyWhenAsked) {
  using Clock = std::chrono::steady_clock;
  FakeBackend fake;
  std::vector<Clock::time_point> deadlines;
  // The hook only records each deadline, so the test never sleeps in real time.
  fake.SleepUntil = [&](Clock::time_point when) { deadlines.push_back(when); };
  double buf[2];
  std::int32_t n = 0;

  TaskHandle ai = 0, ao = 0;
  OpenPair(fake, ai, ao, 1000);
  fake.ReadAnalogF64(ai, 1, 10, 0, buf, 2, n);
  EXPECT_TRUE(deadlines.empty());  // pacing is off by default

  fake.PaceReads = true;
  fake.StartTask(ai);  // a restart begins the count again
  for (int k = 0; k < 3; ++k) fake.ReadAnalogF64(ai, 1, 10, 0, buf, 2, n);
  ASSERT_EQ(deadlines.size(), 3u);
  using std::chrono::microseconds;
  // The deadlines are compared with each other and not with the clock, so the result does not
  // depend on when the restart happened.
  EXPECT_EQ(std::chrono::duration_cast<microseconds>(deadlines[1] - deadlines[0]).count(), 1000);
  EXPECT_EQ(std::chrono::duration_cast<microseconds>(deadlines[2] - deadlines[0]).count(), 2000);

  // Without a sample clock reads run on demand.
  TaskHandle ai2 = 0, ao2 = 0;
  OpenPair(fake, ai2, ao2, 0);
  fake.ReadAnalogF64(ai2, 1, 10, 0, buf, 2, n);
  // The count is still three, because the task without a clock never asked for a deadline.
  EXPECT_EQ(deadlines.size(), 3u);
}

// With RecordCalls off, the per-Op counts still advance but Calls() stays empty. Reset clears
// counts, statuses and open tasks, and turns recording back on.
TEST(FakeBackend, CountsWithoutKeepingCallsWhenRecordingIsOffAndResets) {
  FakeBackend fake;
  fake.RecordCalls = false;
  TaskHandle ai = 0, ao = 0;
  OpenPair(fake, ai, ao, 0);
  EXPECT_TRUE(fake.Calls().empty());
  EXPECT_EQ(fake.CountOf(Op::CreateTask), 2u);
  EXPECT_EQ(fake.CountOf(Op::StartTask), 2u);

  // A status that is not the default, set before Reset, shows that Reset restores it to 0.
  fake.SetStatus(Op::StartTask, -1);
  fake.Reset();
  EXPECT_TRUE(fake.RecordCalls);
  EXPECT_EQ(fake.CountOf(Op::CreateTask), 0u);
  EXPECT_EQ(fake.StatusOf(Op::StartTask), 0);
  EXPECT_EQ(fake.OpenTasks(), 0u);
}
