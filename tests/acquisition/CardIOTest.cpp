/*
 * Drives DaqStart, DaqStepIO and DaqStop against FakeCardTrace, which logs every card call with
 * its status and plays back scripted read results and write statuses. The tests check the exact
 * call sequence of start and stop, and how a step scales and limits the command it writes and the
 * samples it reads. They also check how write and read errors appear on label85 with their pause,
 * how a Stop shortens that pause, and how a failed set-up call closes the tasks already made. Each
 * case makes its own FakeCardTrace and sets the Init_DC globals it relies on before starting the
 * card.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeCardTrace.h"

using namespace Init_DC;
using Acquisition::DaqStart;
using Acquisition::DaqStepIO;
using Acquisition::DaqStop;

namespace {

// Expected log of DaqStart on device d: task 1 for the inputs and task 2 for the output, their
// channels, the sample clock only when rate > 0, then both tasks started. StartLog(1, 10000) has 8
// lines and StartLog(3, 0) has 6.
std::vector<std::string> StartLog(int d, double rate) {
  const std::string dev = "Dev" + std::to_string(d);
  std::vector<std::string> log = {
      "CreateTask(\"\") -> 1",
      "CreateTask(\"\") -> 2",
      "CreateAIVoltageChan(1, \"" + dev + "/ai0:1\", \"\", 10083, -10, 10, 10348) -> 0",
      "CreateAOVoltageChan(2, \"" + dev + "/ao0\", \"\", -10, 10, 10348) -> 0",
  };
  if (rate > 0) {
    // Rates of the table are whole numbers, so their shortest form is the integer.
    const std::string r = std::to_string(static_cast<long long>(rate));
    log.push_back("CfgSampClkTiming(1, \"\", " + r + ", 10171, 12522, 2) -> 0");
    log.push_back("CfgSampClkTiming(2, \"\", " + r + ", 10280, 12522, 1) -> 0");
  }
  log.push_back("StartTask(1) -> 0");
  log.push_back("StartTask(2) -> 0");
  return log;
}

// Stop stops both tasks before clearing them, the input task first each time.
const std::vector<std::string> kStopLog = {"StopTask(1) -> 0", "StopTask(2) -> 0", "ClearTask(1) -> 0",
                                           "ClearTask(2) -> 0"};

}  // namespace

// Rates 0 and -5 must give the same log without clock calls. Devices 0, 6 and -1 are covered by
// the test that expects no card call.
TEST(CardIO, StartOpensBothTasksOfTheDeviceAndClocksThemOnlyAtAPositiveRate) {
  struct Case {
    int d;
    double rate;
  } cases[] = {{1, 10000}, {5, 33333}, {3, 0}, {2, -5}};
  for (const Case& c : cases) {
    FakeCardTrace trace;
    EXPECT_TRUE(DaqStart(c.d, c.rate).IsDone());
    EXPECT_TRUE(Acquisition::TasksOpen());
    EXPECT_EQ(trace.card.CallLog(), StartLog(c.d, c.rate)) << c.d << " " << c.rate;
    DaqStop(c.d);
    EXPECT_EQ(trace.card.OpenTasks(), 0u);
  }
}

// CommandI = 200 is written as 0.5 V, and CommandI equal to Icom_offset is written as 0 V. The
// read of -0.7 V and 0.05 V becomes MembraneV -70 and MeasuredI 50. The second read fails with -1,
// so those values stay.
TEST(CardIO, StepWritesThenReadsWithTheFixedArgumentsAndStopClosesBothTasks) {
  FakeCardTrace trace;
  ASSERT_TRUE(DaqStart(1, 1000).IsDone());
  CommandI = 200;
  MembraneV = -60;
  trace.card.ScriptReads({{0, -0.7, 0.05}, {-1, 0, 0}});
  DaqStepIO(1);
  CommandI = Icom_offset;
  DaqStepIO(1);
  DaqStop(1);
  std::vector<std::string> expected = StartLog(1, 1000);
  for (const char* line :
       {"WriteAnalogF64(2, 1, false, 10, 0, 0.5) -> 0", "ReadAnalogF64(1, 1, 10, 0, 2) -> 0",
        "WriteAnalogF64(2, 1, false, 10, 0, 0) -> 0", "ReadAnalogF64(1, 1, 10, 0, 2) -> -1"})
    expected.push_back(line);
  expected.insert(expected.end(), kStopLog.begin(), kStopLog.end());
  EXPECT_EQ(trace.card.CallLog(), expected);
  EXPECT_EQ(trace.card.OpenTasks(), 0u);
  EXPECT_FALSE(Acquisition::TasksOpen());
  EXPECT_DOUBLE_EQ(MembraneV, -70);
  EXPECT_DOUBLE_EQ(MeasuredI, 50);
}

// The written volts are (CommandI - Icom_offset) / Icom_scale, for example (500 - 100) / 400 = 1.
// The step writes 0 V when V is outside [Vmin, Vmax] or jumps more than dVmax from a nonzero
// PreviousV. It also writes 0 V when the result passes ±10 V, when the scale is zero, or when an
// input is not finite. Values exactly at a limit still pass.
TEST(CardIO, OutputSafetyRules) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double command, offset, scale, v, previousV;
    double volts;
  } cases[] = {
      {"plain", 400, 0, 400, -60, -61, 1},
      {"offset gives 0 V", 150, 150, 400, -60, -61, 0},
      {"offset shifts", 500, 100, 400, -60, -61, 1},
      {"V above Vmax", 400, 0, 400, 50.5, 50, 0},
      {"V at Vmax", 400, 0, 400, 50, 49, 1},
      {"V below Vmin", 400, 0, 400, -120.5, -120, 0},
      {"V at Vmin", 400, 0, 400, -120, -119, 1},
      {"jump beyond dVmax", 400, 0, 400, -40, -60.5, 0},
      {"jump of exactly dVmax", 400, 0, 400, -40, -60, 1},
      {"jump after PreviousV = 0", 400, 0, 400, -100, 0, 1},
      {"exactly +10 V", 4000, 0, 400, -60, -60, 10},
      {"exactly -10 V", -4000, 0, 400, -60, -60, -10},
      {"10.000001 V", 4000.0004, 0, 400, -60, -60, 0},
      {"zero scale", 400, 0, 0, -60, -60, 0},
      {"command NaN", nan, 0, 400, -60, -60, 0},
      {"command infinite", inf, 0, 400, -60, -60, 0},
      {"potential NaN", 400, 0, 400, nan, -60, 0},
  };
  for (const Case& c : cases) {
    FakeCardTrace trace;
    Vmin = -120;
    Vmax = 50;
    dVmax = 20;
    ASSERT_TRUE(DaqStart(1, 0).IsDone());
    CommandI = c.command;
    Icom_offset = c.offset;
    Icom_scale = c.scale;
    MembraneV = c.v;
    PreviousV = c.previousV;
    trace.card.DefaultRead = {-1, 0, 0};  // keep MembraneV so PreviousV can be checked
    DaqStepIO(1);
    const auto written = trace.card.WrittenValues();
    ASSERT_EQ(written.size(), 1u) << c.what;
    EXPECT_EQ(written[0], c.volts) << c.what;
    // PreviousV takes this step's MembraneV whether or not the command was blocked. The NaN case
    // is not compared, because NaN never equals itself.
    if (!std::isnan(c.v)) {
      EXPECT_EQ(PreviousV, c.v) << c.what;
    }
    DaqStop(1);
  }
}

TEST(CardIO, InputRangeScalesAndOffsets) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    Daq::ReadScript read;
    double v, i;  // expected MembraneV, MeasuredI; the previous values are -70 and -3
  } cases[] = {
      {"scaled", {0, -0.65, 0.01}, -70, 12},
      {"exactly +10 V on both", {0, 10, 10}, 995, 10002},
      {"exactly -10 V on both", {0, -10, -10}, -1005, -9998},
      {"ai0 beyond", {0, 10.000001, 0.01}, -70, -3},
      {"ai1 beyond", {0, -0.65, -10.000001}, -70, -3},
      {"NaN sample", {0, nan, 0.01}, -70, -3},
      {"read failed", {-9, -0.65, 0.01}, -70, -3},
  };
  for (const Case& c : cases) {
    FakeCardTrace trace;
    V_offset = -5;
    Ireal_offset = 2;
    MembraneV = -70;
    MeasuredI = -3;
    ASSERT_TRUE(DaqStart(1, 0).IsDone());
    trace.card.ScriptReads({c.read});
    DaqStepIO(1);
    EXPECT_DOUBLE_EQ(MembraneV, c.v) << c.what;
    EXPECT_DOUBLE_EQ(MeasuredI, c.i) << c.what;
    DaqStop(1);
  }
}

// 9 * 1e308 overflows to infinity, so the step keeps both previous values rather than storing a
// non-finite reading.
TEST(CardIO, AnInputScaleThatOverflowsKeepsThePreviousValues) {
  FakeCardTrace trace;
  V_scale = 1e308;
  MembraneV = -70;
  MeasuredI = -3;
  ASSERT_TRUE(DaqStart(1, 0).IsDone());
  trace.card.ScriptReads({{0, 9, 0.01}});
  DaqStepIO(1);
  EXPECT_EQ(MembraneV, -70);
  EXPECT_EQ(MeasuredI, -3);
  DaqStop(1);
}

// The first step reports write -7 and pauses, and its message processing re-enters the step. That
// nested step's write -11 and read -9 go unreported because a report is already showing. The outer
// read then takes the -0.6 V scan, giving -60. The second step reports read -12 once the label is
// idle, which makes 3 writes, 3 reads and two full pauses.
TEST(CardIO, ErrorsAreReportedOneAtATimeAndTheStepGoesOn) {
  FakeCardTrace trace;
  ASSERT_TRUE(DaqStart(1, 0).IsDone());
  trace.card.ScriptWriteStatuses({-7, -11});
  trace.card.ScriptReads({{-9, 0, 0}, {0, -0.6, 0}, {-12, 0, 0}});
  std::vector<std::string> shownWhileProcessing;
  int nested = 0;
  trace.onProcessMessages = [&] {
    // Messages run again and again through a report's pause: what they saw is listed once a report.
    if (shownWhileProcessing.empty() || shownWhileProcessing.back() != trace.label85.back())
      shownWhileProcessing.push_back(trace.label85.back());
    // A step failing twice while the report shows (as a re-entered step would) reports nothing more.
    if (nested++ == 0) DaqStepIO(1);
  };
  DaqStepIO(1);  // write -7 reported; nested write -11 and read -9 not; then the read succeeds
  EXPECT_DOUBLE_EQ(MembraneV, -60);
  DaqStepIO(1);  // read -12 reported: the label is idle again
  EXPECT_EQ(trace.label85, (std::vector<std::string>{"ErrorW=-7", " ", "ErrorR=-12", " "}));
  EXPECT_EQ(shownWhileProcessing, (std::vector<std::string>{"ErrorW=-7", "ErrorR=-12"}));
  EXPECT_EQ(trace.ErrorReports(), 2u);
  EXPECT_EQ(trace.PausedMs(), 2 * Acquisition::kErrorPauseMs);
  EXPECT_DOUBLE_EQ(MembraneV, -60);
  EXPECT_EQ(trace.card.CountOf(Daq::Op::WriteAnalogF64), 3u);
  EXPECT_EQ(trace.card.CountOf(Daq::Op::ReadAnalogF64), 3u);
  DaqStop(1);
}

// The sink throws on the first error text, and the exception leaves DaqStepIO. The label is still
// reset to " ", so the next step's error -8 is reported normally.
TEST(CardIO, ALabelSinkThatThrowsDoesNotSilenceLaterReports) {
  FakeCardTrace trace;
  ASSERT_TRUE(DaqStart(1, 0).IsDone());
  bool throwOnce = true;
  EngineSinks::Label85 = [&](std::string_view s) {
    trace.label85.emplace_back(s);
    if (throwOnce && s != " ") {
      throwOnce = false;
      throw std::runtime_error("window gone");
    }
  };
  trace.card.ScriptWriteStatuses({-7, -8});
  EXPECT_THROW(DaqStepIO(1), std::runtime_error);
  DaqStepIO(1);
  EXPECT_EQ(trace.label85, (std::vector<std::string>{"ErrorW=-7", " ", "ErrorW=-8", " "}));
  DaqStop(1);
}

// After a step has written 1 V, Stop writes 0 V before closing the tasks, so the output is not
// left driving the cell.
TEST(CardIO, StopPutsALiveOutputBackToZeroVolts) {
  FakeCardTrace trace;
  ASSERT_TRUE(DaqStart(1, 0).IsDone());
  CommandI = 400;
  DaqStepIO(1);
  DaqStop(1);
  const auto written = trace.card.WrittenValues();
  EXPECT_EQ(written, (std::vector<double>{1, 0}));
  EXPECT_EQ(trace.card.OpenTasks(), 0u);
}

// Device numbers 0, 6 and -1 are accepted by DaqStart but reach no card, and no tasks count as
// open.
TEST(CardIO, DeviceZeroAndUnknownDevicesMakeNoCardCall) {
  FakeCardTrace trace;
  for (int d : {0, 6, -1}) {
    ASSERT_TRUE(DaqStart(d, 1000).IsDone());
    DaqStepIO(d);
    DaqStop(d);
  }
  EXPECT_TRUE(trace.card.Calls().empty());
  EXPECT_FALSE(Acquisition::TasksOpen());
}

// Stop pressed 1 s into a report's 3 s pause ends the pause then. In the GUI thread the click is seen when
// the pause lets messages run; from the thread mode's GUI thread it lands while the acquisition thread
// sleeps.
TEST(CardIO, StopDuringAReportsPauseEndsItAtOnce) {
  // i_end = 0 acts as Stop. With messages run by the pause, the check runs in onProcessMessages.
  // Without them, the acquisition clock's sleep advances the fake clock and checks after each
  // slice. Either way the pause ends within one kStopCheckMs slice after 1 s.
  for (const bool guiThread : {true, false}) {
    SCOPED_TRACE(guiThread ? "messages run by the pause" : "Stop from another thread");
    FakeCardTrace trace;
    i_end = 100;
    ASSERT_TRUE(DaqStart(1, 1000).IsDone());
    trace.card.ScriptReads({{-9, 0, 0}});
    const double failedAt = trace.monotonicMs;
    auto stopAfterOneSecond = [&] {
      if (trace.monotonicMs - failedAt >= 1000) i_end = 0;
    };
    if (guiThread) {
      trace.onProcessMessages = stopAfterOneSecond;
    } else {
      EngineSinks::ProcessPendingMessages = nullptr;
      Init_DC::SetAcqClock({{},
                            [&] { return trace.monotonicMs; },
                            [&](double ms) {
                              trace.pausesMs.push_back(ms);
                              trace.monotonicMs += ms;
                              stopAfterOneSecond();
                            }});
    }
    DaqStepIO(1);
    EXPECT_EQ(trace.label85, (std::vector<std::string>{"ErrorR=-9", " "}));
    EXPECT_GE(trace.PausedMs(), 1000);
    EXPECT_LE(trace.PausedMs(), 1000 + Acquisition::kStopCheckMs);
    DaqStop(1);
  }
}

// Without Stop the pause lasts its 3 s, slept in slices short enough for a Stop to act.
TEST(CardIO, AReportsPauseLastsItsTimeInShortSlices) {
  FakeCardTrace trace;
  i_end = 0;  // a trace of one step: nothing lowers i_end, so the pause runs whole
  ASSERT_TRUE(DaqStart(1, 1000).IsDone());
  trace.card.ScriptReads({{-9, 0, 0}});
  DaqStepIO(1);
  EXPECT_EQ(trace.PausedMs(), Acquisition::kErrorPauseMs);
  // Every slice is at most kStopCheckMs, which bounds how late a Stop can act.
  for (double ms : trace.pausesMs) EXPECT_LE(ms, Acquisition::kStopCheckMs);
  DaqStop(1);
}

// Every set-up call is checked: the first that fails refuses the trace by its step, no further call is made,
// and the tasks made are closed again.
TEST(CardIO, ASetUpCallThatFailsClosesTheTasksMadeAndSaysWhichStep) {
  // The call count is how much of StartLog(2, 1000) is made before the failure. The first
  // CreateTask is call 1, the input channel call 3, the output channel call 4, the first clock
  // call 5, and the first StartTask call 7.
  struct Case {
    Daq::Op op;
    std::size_t calls;  // of StartLog(2, 1000) made, the last the one that fails
    const char* step;
  };
  const std::vector<Case> cases = {
      {Daq::Op::CreateTask, 1, "create the task of its inputs \"Dev2/ai0:1\""},
      {Daq::Op::CreateAIVoltageChan, 3, "set up its inputs \"Dev2/ai0:1\""},
      {Daq::Op::CreateAOVoltageChan, 4, "set up its output \"Dev2/ao0\""},
      {Daq::Op::CfgSampClkTiming, 5, "set the sample clock of its inputs \"Dev2/ai0:1\""},
      {Daq::Op::StartTask, 7, "start its inputs \"Dev2/ai0:1\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Daq::OpName(c.op));
    FakeCardTrace trace;
    trace.card.SetStatus(c.op, -5);
    const Files::Result started = DaqStart(2, 1000);
    EXPECT_TRUE(started.IsFailed());
    EXPECT_EQ(started.message,
              "The trace was not run: the card Dev2 did not " + std::string(c.step) + " (status -5).");
    // DaqStatus keeps the status of the call that failed.
    EXPECT_EQ(Acquisition::DaqStatus, -5);
    std::vector<std::string> expected = StartLog(2, 1000);
    expected.resize(c.calls);
    std::string& failed = expected.back();
    // The failing call's logged result becomes its status. A failed CreateTask also logs the
    // handle 0 it returned.
    failed.replace(failed.rfind("-> ") + 3, std::string::npos,
                   c.op == Daq::Op::CreateTask ? "0 status -5" : "-5");
    // Only the tasks made are closed: none when the first could not be created.
    if (c.op != Daq::Op::CreateTask) expected.insert(expected.end(), kStopLog.begin(), kStopLog.end());
    EXPECT_EQ(trace.card.CallLog(), expected);
    EXPECT_EQ(trace.card.OpenTasks(), 0u);
    EXPECT_FALSE(Acquisition::TasksOpen());
    EXPECT_FALSE(Acquisition::CardEndedTrace());
    // Nothing reaches a card that did not start.
    DaqStepIO(2);
    // A step after a failed start adds no card call, so the log length is unchanged.
    EXPECT_EQ(trace.card.CallLog().size(), expected.size());
  }
}
