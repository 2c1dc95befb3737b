/*
 * Tests of RealTime::RunTrace and the steps it is built from. Each test runs against a
 * FakeCardTrace, which scripts the card's reads and logs every card call. The fake also keeps what
 * reaches the window: labels, refusals, cleared plots and pauses. A test sets the Init_DC globals,
 * runs one trace, then compares the call log, the arrays t, V, Icom and Ireal, and the step
 * counters. Together they pin the order of card calls and the one-step lag between a reading and
 * the command built from it. They also check that a trace that cannot run is refused before
 * anything changes, and that every way out of the loop leaves the output at 0 V with the tasks
 * closed.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "FakeCardTrace.h"

using namespace Init_DC;

namespace {

// True when part occurs anywhere in text; used to find the expected words inside a refusal
// message.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

// The expected log fixes the whole order: both tasks created, the input channels then the output
// channel, the timing of each, both started, one write/read pair per step plus the first pair,
// then both stopped and cleared.
TEST(TraceEngine, CardCallsOfAWholeTraceInOrder) {
  FakeCardTrace trace;
  DeviceNumber = 2;
  T_end = 0.2;  // steps 0, 1, 2
  ASSERT_TRUE(RealTime::RunTrace());
  std::vector<std::string> expected = {
      "CreateTask(\"\") -> 1",
      "CreateTask(\"\") -> 2",
      "CreateAIVoltageChan(1, \"Dev2/ai0:1\", \"\", 10083, -10, 10, 10348) -> 0",
      "CreateAOVoltageChan(2, \"Dev2/ao0\", \"\", -10, 10, 10348) -> 0",
      "CfgSampClkTiming(1, \"\", 10000, 10171, 12522, 2) -> 0",
      "CfgSampClkTiming(2, \"\", 10000, 10280, 12522, 1) -> 0",
      "StartTask(1) -> 0",
      "StartTask(2) -> 0",
  };
  for (int k = 0; k < 4; ++k) {  // the first write and read before step 0, then one per step
    expected.push_back("WriteAnalogF64(2, 1, false, 10, 0, 0) -> 0");
    expected.push_back("ReadAnalogF64(1, 1, 10, 0, 2) -> 0");
  }
  for (const char* line : {"StopTask(1) -> 0", "StopTask(2) -> 0", "ClearTask(1) -> 0", "ClearTask(2) -> 0"})
    expected.push_back(line);
  // After a normal end both tasks are cleared and the plots were cleared once, at the start.
  EXPECT_EQ(trace.card.CallLog(), expected);
  EXPECT_EQ(StepIndex, 2);
  EXPECT_EQ(trace.clearedPlots, 1);
  EXPECT_EQ(trace.card.OpenTasks(), 0u);
}

// The command written at step n comes from the potential read at step n - 1; the values stored at step n are
// those read at step n.
TEST(TraceEngine, CurrentClampTraceFillsTheArraysOneStepBehindTheReads) {
  FakeCardTrace trace;
  T_end = 0.5;      // steps 0..5
  CC.I_stim = 100;  // Icom = 100 - (V - Vus) * 1 inside the window
  CC.g_stim = 1;
  Vus = -70;
  // First read (before step 0), then steps 0..5: -60, -61, ... mV.
  std::vector<Daq::ReadScript> reads;
  // Read k gives (-60 - k) / 100 on the potential channel, stored as -60 - k mV. For example, the
  // first read gives -60 mV, so step 0 commands 100 - (-60 + 70) = 90 pA.
  for (int k = 0; k < 7; ++k) reads.push_back({0, (-60.0 - k) / 100, 0.001 * k});
  trace.card.ScriptReads(reads);
  ASSERT_TRUE(RealTime::RunTrace());
  EXPECT_EQ(SeriesLength, 1);
  EXPECT_EQ(Protocol, 1);

  // written[0] is the write made before step 0, so step n's command sits at written[n + 1].
  const auto written = trace.card.WrittenValues();
  ASSERT_EQ(written.size(), 7u);
  for (int n = 0; n <= 5; ++n) {
    const double readBefore = -60.0 - n;  // what the read of step n - 1 (or the first read) gave
    // Step 5 is the last step, so it holds Icom_offset instead of the stimulus.
    const double command = n < 5 ? 100 - (readBefore + 70) : Icom_offset;
    EXPECT_NEAR(t[n], n * 0.1, 1e-12) << n;
    // Step n stores the read made at step n, which is one read after the first: -60 - (n + 1).
    EXPECT_NEAR(V[n], -60.0 - (n + 1), 1e-9) << n;
    EXPECT_NEAR(Ireal[n], 1000 * 0.001 * (n + 1), 1e-9) << n;
    EXPECT_NEAR(Icom[n], command, 1e-9) << n;
    EXPECT_NEAR(written[n + 1], command / Icom_scale, 1e-12) << n;
  }
  EXPECT_EQ(written.back(), 0);  // the last step holds Icom_offset: 0 V
  EXPECT_EQ(trace.label27, std::vector<std::string>{"Trace number 1"});
}

// T_end 0.05 gives fewer than one whole step, while 0 and -3 give none or negative ones; each must
// still run step 0 alone. That means two writes (the first one and step 0's), with step 0 holding
// Icom_offset rather than I_stim.
TEST(TraceEngine, AnEmptyOrNegativeStepCountRunsExactlyStepZeroHoldingTheOffset) {
  for (double tEnd : {0.05, 0.0, -3.0}) {
    FakeCardTrace trace;
    T_end = tEnd;
    Icom_offset = 25;
    CC.I_stim = 100;
    ASSERT_TRUE(RealTime::RunTrace()) << tEnd;
    EXPECT_EQ(StepIndex, 0) << tEnd;
    EXPECT_EQ(Icom[0], 25) << tEnd;
    EXPECT_EQ(trace.card.CountOf(Daq::Op::WriteAnalogF64), 2u) << tEnd;
    EXPECT_EQ(trace.card.LastWritten(), 0) << tEnd;
  }
}

// The default read's current channel gives 10 pA, so step 0 commands 40 + 10 = 50. Step 1 is the
// last step and holds the offset 0.
TEST(TraceEngine, IfAddIrealAddsTheMeasuredCurrent) {
  FakeCardTrace trace;
  T_end = 0.1;
  IfAddIreal = 1;
  CC.I_stim = 40;
  trace.card.DefaultRead = {0, -0.6, 0.01};  // 10 pA
  ASSERT_TRUE(RealTime::RunTrace());
  EXPECT_DOUBLE_EQ(Icom[0], 50);
  EXPECT_EQ(Icom[1], 0);  // last step
}

// The first read and steps 0..3 succeed. Step 4's read fails with -5, and the report runs the
// message loop, where setting i_end and SeriesLength to 0 acts as Stop. The loop must end after
// step 4 without touching step 5.
TEST(TraceEngine, StopDuringACardErrorEndsTheLoopAfterThatStepWithTheOutputAtZero) {
  FakeCardTrace trace;
  T_end = 1;  // would be steps 0..10
  CC.I_stim = 200;
  std::vector<Daq::ReadScript> reads(5, Daq::ReadScript{0, -0.6, 0});  // the first read and steps 0..3
  reads.push_back({-5, 0, 0});  // the read of step 4 fails; the user presses Stop during the report
  trace.card.ScriptReads(reads);
  trace.card.DefaultRead = {0, -0.6, 0};
  trace.onProcessMessages = [] {
    i_end = 0;
    SeriesLength = 0;
  };
  // A sentinel in every place of V shows which steps stored a reading.
  for (int n = 0; n <= 10; ++n) V[n] = 12345;
  ASSERT_TRUE(RealTime::RunTrace());
  EXPECT_EQ(StepIndex, 4);
  EXPECT_EQ(trace.label85, (std::vector<std::string>{"ErrorR=-5", " "}));
  EXPECT_EQ(Icom[4], 200);  // step 4 had already written its live command
  EXPECT_EQ(V[4], -60);     // and kept the last good reading
  EXPECT_EQ(V[5], 12345);   // never reached
  const auto written = trace.card.WrittenValues();
  // Seven writes: the first, steps 0..4, and a final 0 V after the loop.
  ASSERT_EQ(written.size(), 7u);  // first write, steps 0..4, and the return to 0 V
  EXPECT_EQ(written[5], 0.5);
  EXPECT_EQ(written[6], 0);
  EXPECT_EQ(trace.card.OpenTasks(), 0u);
}

// The third read fails and the message loop run during its report throws. The checks show that the
// exception leaves RunTrace only after the card's output has gone back to 0 V and every task is
// closed.
TEST(TraceEngine, AnExceptionInsideTheLoopStillLeavesTheCardAtZeroVoltsAndClosed) {
  FakeCardTrace trace;
  CC.I_stim = 200;
  trace.card.ScriptReads({{0, -0.6, 0}, {0, -0.6, 0}, {-5, 0, 0}});
  trace.onProcessMessages = [] { throw std::runtime_error("window gone"); };
  EXPECT_THROW(RealTime::RunTrace(), std::runtime_error);
  EXPECT_EQ(trace.card.LastWritten(), 0);
  EXPECT_EQ(trace.card.OpenTasks(), 0u);
  EXPECT_FALSE(Acquisition::TasksOpen());
}

// Each case gives one reason to refuse. The test checks for a single refusal holding the expected
// text, no card call, and that the sentinels 77, -5 and 123 in Protocol, SeriesLength and i_end
// survive. It also checks that the control-time label is never set. Example: 3e6 ms at 0.001 ms is
// 3e9 steps, beyond 2147483647.
TEST(TraceEngine, TracesThatCannotRunAreRefusedBeforeAnyInitialisationOrCardCall) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    double acqTime, tEnd;
    int device, protocol;
    bool unbuiltSubprotocol;  // the first subprotocol still to be built, if any is left
    bool noCard;
    const char* message;
  } cases[] = {
      {"AcqTime 0", 0, 100, 1, 1, false, false, "AcqTime"},
      {"AcqTime negative", -0.1, 100, 1, 1, false, false, "AcqTime"},
      {"AcqTime NaN", nan, 100, 1, 1, false, false, "AcqTime"},
      {"too many steps", 0.001, 3e6, 1, 1, false, false, "2147483647"},
      {"too many negative steps", 0.001, -3e6, 1, 1, false, false, "2147483647"},
      {"model cell", 0.1, 1, 0, 1, false, false, "No DAQ-card"},
      {"unknown device", 0.1, 1, 6, 1, false, false, "Device number 6"},
      {"no card here", 0.1, 1, 1, 1, false, true, "No acquisition card"},
      {"protocol not built", 0.1, 1, 1, -1, false, false, ""},  // the first protocol still to be built
      {"no such protocol", 0.1, 1, 1, 9, false, false, "protocol number 9"},
      {"subprotocol not built", 0.1, 1, 1, 1, true, false, ""},
  };
  // The first subprotocol lacking Init or Step; it stays null when every entry has both.
  const Measurement::SubprotocolEntry* unbuilt = nullptr;
  for (const Measurement::SubprotocolEntry& s : Measurement::Subprotocols)
    if (!unbuilt && !(s.Init && s.Step)) unbuilt = &s;
  // Walking down from the last index leaves unbuiltProtocol at the lowest protocol lacking Init or
  // Step, or -1 if there is none.
  int unbuiltProtocol = -1;
  for (int p = Measurement::kProtocolCount - 1; p >= 0; --p)
    if (!(Measurement::Protocols[p].Init && Measurement::Protocols[p].Step)) unbuiltProtocol = p;
  for (const Case& c : cases) {
    // A case that needs an unbuilt protocol or subprotocol is skipped when none exists.
    if (c.unbuiltSubprotocol && !unbuilt) continue;
    if (c.protocol == -1 && unbuiltProtocol < 0) continue;
    const int protocol = c.protocol == -1 ? unbuiltProtocol : c.protocol;
    FakeCardTrace trace;
    // With no backend there is no card at all.
    if (c.noCard) Daq::SetCurrentBackend(nullptr);
    AcqTime = c.acqTime;
    T_end = c.tEnd;
    DeviceNumber = c.device;
    Measurement::Choices.ProtocolItemIndex = protocol;
    // Checked is a pointer to a member of Choices, so this ticks the unbuilt subprotocol's box.
    if (c.unbuiltSubprotocol) Measurement::Choices.*unbuilt->Checked = true;
    Protocol = 77;
    SeriesLength = -5;
    i_end = 123;
    EXPECT_FALSE(RealTime::RunTrace()) << c.what;
    ASSERT_EQ(trace.refused.size(), 1u) << c.what;
    // For the unbuilt cases the refusal must name the quoted caption; the case's own message is
    // not used.
    const std::string message = c.unbuiltSubprotocol ? "\"" + std::string(unbuilt->Caption) + "\""
                                : c.protocol == -1
                                    ? "\"" + std::string(Measurement::Protocols[protocol].Caption) + "\""
                                    : std::string(c.message);
    EXPECT_TRUE(Contains(trace.refused[0], message)) << c.what << ": " << trace.refused[0];
    EXPECT_TRUE(trace.card.Calls().empty()) << c.what;
    EXPECT_EQ(Protocol, 77) << c.what;
    EXPECT_EQ(SeriesLength, -5) << c.what;
    EXPECT_EQ(i_end, 123) << c.what;
    if (c.unbuiltSubprotocol) {
      // The refused subprotocol's switch stays off.
      EXPECT_EQ(*unbuilt->Switch, 0) << c.what;
    }
    EXPECT_TRUE(trace.label5.empty()) << c.what;
  }
}

// The wall clock starts at 3599000 ms within the hour and the trace ends at 1000 ms, after the
// hour turned. The control time is 1000 + 3600000 - 3599000 = 2000 ms, not a negative difference.
TEST(TraceEngine, ControlTimeIsMonotonicAcrossAChangeOfTheHour) {
  FakeCardTrace trace;
  TraceNumber = 4;
  trace.wallMsWithinHour = 3599000;  // 59 min 59 s
  trace.advancePerReadingMs = 2000;
  ASSERT_TRUE(RealTime::RunTrace());
  EXPECT_EQ(TraceStartTime, 3599000);
  EXPECT_EQ(TraceEndTime, 1000);
  EXPECT_EQ(RealTime::ControlTime, 2000);
  EXPECT_EQ(trace.label5, std::vector<std::string>{"Control time=2000 ms"});
  EXPECT_EQ(trace.label27, std::vector<std::string>{"Trace number 4"});
}

// With IfInThread set, the run must not clear the plots.
TEST(TraceEngine, TheThreadModeDoesNotClearThePlots) {
  FakeCardTrace trace;
  IfInThread = 1;
  ASSERT_TRUE(RealTime::RunTrace());
  IfInThread = 0;
  EXPECT_EQ(trace.clearedPlots, 0);
}

// Outside a trace, ControlStep only stores. The checks cover a value inside the range, one on each
// bound, one past them (stored as 0), NoPlotsInBackground (nothing stored), and the last storable
// index.
TEST(TraceEngine, StorageClampsAndLimits) {
  FakeCardTrace trace;
  ASSERT_TRUE(EnsureTraceArrays());
  Protocol = 1;
  i_end = 20000000;
  V_scale = 100;  // stored |V| up to 1000 mV
  Ireal_scale = 1000;

  struct Case {
    const char* what;
    std::int32_t step;
    bool noPlots;
    double v, i;
    double storedV, storedI;  // expected array contents; 7 = untouched
  } cases[] = {
      {"inside", 3, false, -70, 20, -70, 20},
      {"at the bounds", 4, false, -1000, 10000, -1000, 10000},
      {"beyond the bounds", 5, false, 1000.5, -10000.5, 0, 0},
      {"NoPlotsInBackground", 6, true, -70, 20, 7, 7},
      {"last storable index", kTraceLastIndex, false, -70, 20, -70, 20},
  };
  for (const Case& c : cases) {
    const auto n = static_cast<std::size_t>(c.step);
    // 7 marks a place as untouched.
    V[n] = Ireal[n] = 7;
    NoPlotsInBackground = c.noPlots;
    StepIndex = c.step;
    MembraneV = c.v;
    MeasuredI = c.i;
    // A failing read would show if ControlStep reached the card, but with no tasks open it does
    // not.
    trace.card.DefaultRead = {-1, 0, 0};
    RealTime::ControlStep();  // no tasks open: the card step does nothing
    EXPECT_EQ(V[n], c.storedV) << c.what;
    EXPECT_EQ(Ireal[n], c.storedI) << c.what;
    EXPECT_EQ(MembraneV, c.v) << c.what;  // the scalars keep their values
    EXPECT_EQ(MeasuredI, c.i) << c.what;
  }
  NoPlotsInBackground = false;
  // One past the last index: the time is still computed from StepIndex and AcqTime, but nothing is
  // stored.
  StepIndex = kTraceLastIndex + 1;  // computed, not stored, and nothing written out of bounds
  RealTime::ControlStep();
  EXPECT_DOUBLE_EQ(CurrentTime, (kTraceLastIndex + 1) * AcqTime);
}

// Time 10 lies inside the stimulus window 0..100. Protocols 1 and 4 give I_stim, 30. Protocol 2
// steps from I_min to I_max in N_steps: -50, 0, 50, so trace 3 gets 50. Protocols 0, 5, -1 and 6
// leave I, g and C as passed.
TEST(TraceEngine, ProtocolStimulusDispatchesByProtocol) {
  FakeCardTrace trace;
  CC.I_stim = 30;
  t_StartStim = 0;
  t_EndStim = 100;
  PP.I_min = -50;
  PP.I_max = 50;
  PP.N_steps = 3;
  TraceNumber = 3;
  struct Case {
    int protocol;
    double I;  // 99: left as passed
  } cases[] = {{0, 99}, {1, 30}, {2, 50}, {4, 30}, {5, 99}, {-1, 99}, {6, 99}};
  for (const Case& c : cases) {
    Protocol = c.protocol;
    double I = 99, g = 99, C = 99;
    Measurement::ProtocolStimulus(I, g, C, 10);
    EXPECT_EQ(I, c.I) << c.protocol;
    if (c.I == 99) {
      EXPECT_EQ(g, 99) << c.protocol;
      EXPECT_EQ(C, 99) << c.protocol;
    }
  }
}

// SubprotocolInit sets each switch from its check box, so the If_ThresholdClamp set here is
// cleared. With only Artifacts and Noise ticked, only If_KillArtifacts and IfNoise are on.
TEST(TraceEngine, SubprotocolSwitchesFollowTheCheckBoxes) {
  FakeCardTrace trace;
  Measurement::Choices.Artifacts = true;
  Measurement::Choices.Noise = true;
  If_ThresholdClamp = 1;
  Measurement::SubprotocolInit();
  EXPECT_EQ(If_ThresholdClamp, 0);
  EXPECT_EQ(If_FiringClamp, 0);
  EXPECT_EQ(If_KillArtifacts, 1);
  EXPECT_EQ(If_CondCompensation, 0);
  EXPECT_EQ(If_NaAndK, 0);
  EXPECT_EQ(IfNoise, 1);
  // Empty choices run through SubprotocolInit again so the switches follow no box.
  Measurement::Choices = {};
  Measurement::SubprotocolInit();
}

// Protocol 1 gives no pause. Protocol 3, after MarkTraceEnd, pauses.
TEST(TraceEngine, PostTraceWaitPausesOnlyAfterATongueTrial) {
  FakeCardTrace trace;
  US.T_pause = 50;
  Protocol = 1;
  Measurement::PostTraceWait();
  EXPECT_TRUE(trace.pausesMs.empty());
  Protocol = 3;
  MarkTraceEnd();
  Measurement::PostTraceWait();
  EXPECT_FALSE(trace.pausesMs.empty());
}

// Only t, V, Ireal and Icom are zeroed; the model and artifact columns keep their 2.
TEST(TraceEngine, ClearTraceArraysClearsTheFourTraceColumnsOnly) {
  FakeCardTrace trace;
  ASSERT_TRUE(EnsureTraceArrays());
  V[0] = Ireal[17] = Icom[kTraceLastIndex] = t[5] = 1;
  ModelV[3] = ArtifactsVcorr[3] = ArtifactsG1[3] = 2;
  ASSERT_TRUE(Measurement::ClearTraceArrays());
  EXPECT_EQ(V[0], 0);
  EXPECT_EQ(Ireal[17], 0);
  EXPECT_EQ(Icom[kTraceLastIndex], 0);
  EXPECT_EQ(t[5], 0);
  EXPECT_EQ(ModelV[3], 2);
  EXPECT_EQ(ArtifactsVcorr[3], 2);
  EXPECT_EQ(ArtifactsG1[3], 2);
}

// The delayed potential of the current clamp starts every trace from an empty line, not from the readings of
// the trace before.
TEST(TraceEngine, EveryTraceStartsWithAnEmptyDelayLine) {
  FakeCardTrace trace;
  T_end = 0.5;  // steps 0..5
  CC.g_stim = 1;
  Vus = -70;  // Icom = -(Vd + 70)
  EC.NstepsOfDelay = 2;
  trace.card.DefaultRead = {0, -0.6, 0};  // -60 mV
  ASSERT_TRUE(RealTime::RunTrace());
  // With a delay of two steps, the first run's readings of -60 mV give Icom = -(-60 + 70) = -10 by
  // step 4.
  EXPECT_NEAR(Icom[4], -10, 1e-9);

  trace.card.DefaultRead = {0, -0.5, 0};  // -50 mV
  ASSERT_TRUE(RealTime::RunTrace());
  // Steps 0 and 1 read the two empty places of the line; from step 2 on the delayed readings arrive.
  EXPECT_NEAR(Icom[0], -70, 1e-9);
  // An empty place reads as 0 mV: -(0 + 70) = -70, not the previous run's -60.
  EXPECT_NEAR(Icom[1], -70, 1e-9);
  EXPECT_NEAR(Icom[2], -20, 1e-9);
  EXPECT_NEAR(Icom[4], -20, 1e-9);
}
