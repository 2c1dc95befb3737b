// Threshold clamp, online compensation of the electrode, the artifacts subprotocol and the "Dynamic VC"
// protocol's installing and refusals, step by step on plain globals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FakeCardTrace.h"
#include "acquisition/Artifacts.h"
#include "acquisition/Dynamic_VC.h"
#include "acquisition/EngineWarnings.h"
#include "acquisition/OnlineComp.h"
#include "acquisition/ThresholdClamp.h"
#include "recordings/AcqStateReset.h"
#include "recordings/Init_DC.h"

using namespace Init_DC;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class ClampSubprotocols : public ::testing::Test {
 protected:
  void SetUp() override { ResetAcquisitionState(); }
  void TearDown() override {
    Dynamic_VC::DynVcRestore();
    EngineSinks::Reset();
    ResetAcquisitionState();
  }
};

// ---- Threshold clamp

struct ThresholdRun {
  std::vector<double> added;  // what each step added to CommandI
  std::vector<std::int32_t> detections;
};

// Steps n = first .. first + readings.size() - 1; readings[k] is MembraneV when step first + k runs (the
// reading of the step before).
ThresholdRun RunThresholdClamp(const std::vector<double>& readings, std::int32_t first = 0) {
  ThresholdRun run;
  ThresholdClamp::ThresholdClampInit();
  double last = TC.LastSpikeTime;
  for (std::size_t k = 0; k < readings.size(); ++k) {
    StepIndex = first + static_cast<std::int32_t>(k);
    CurrentTime = StepIndex * AcqTime;
    MembraneV = readings[k];
    CommandI = 0;
    ThresholdClamp::ThresholdClampStep();
    run.added.push_back(CommandI);
    if (TC.LastSpikeTime != last) run.detections.push_back(StepIndex);
    last = TC.LastSpikeTime;
  }
  return run;
}

void ThresholdSettings(double minIsi, double duration) {
  AcqTime = 0.125;
  V_scale = 100;
  TC.FixedThreshold = -50;
  TC.CurrentPulseAmplitude = 300;
  TC.CurrentPulseDuration = duration;
  TC.MinISI = minIsi;
}

TEST_F(ClampSubprotocols, ThresholdClampPulsesAndIntervalsOnASteadyRise) {
  ThresholdSettings(5, 2);
  // Rising by 0.01 mV a step, crossing -50 mV exactly at step 800 (100 ms) and staying above.
  std::vector<double> v(1000);
  for (std::size_t n = 0; n < v.size(); ++n) v[n] = -58 + (static_cast<double>(n) - 800) * 0.01 + 8;
  const ThresholdRun run = RunThresholdClamp(v);
  // 100 ms, then strictly more than 5 ms later: 105.125 ms, 110.25 ms ...
  ASSERT_GE(run.detections.size(), 3u);
  EXPECT_EQ(run.detections[0], 800);
  EXPECT_EQ(run.detections[1], 841);
  EXPECT_EQ(run.detections[2], 882);
  std::int32_t pulsed = 0;
  for (std::int32_t n = 800; n < 841; ++n) pulsed += run.added[n] == 300;
  EXPECT_EQ(pulsed, 17);  // 100 .. 102 ms inclusive
  for (std::int32_t n = 800; n <= 816; ++n) EXPECT_EQ(run.added[n], 300) << n;
  EXPECT_EQ(run.added[817], 0);
  EXPECT_EQ(run.added[799], 0);
}

TEST_F(ClampSubprotocols, ThresholdClampDetectsOnlyRisingCrossingsAfterStepFour) {
  ThresholdSettings(5, 1);
  struct Case {
    const char* what;
    std::vector<double> readings;
    std::vector<std::int32_t> detections;
  } cases[] = {
      // Above threshold and rising from the start: n <= 4 never detects.
      {"first steps", {-40, -39, -38, -37, -36, -35, -34, -33}, {5}},
      {"flat above threshold", {-40, -40, -40, -40, -40, -40, -40, -40}, {}},
      // The reading equal to the one two steps back still counts (the earlier two must rise).
      {"equal to two back", {-60, -60, -60, -60, -60, -60, -45, -45}, {7}},
      {"falling", {-30, -31, -32, -33, -34, -35, -36, -37}, {}},
      {"below threshold", {-60, -59, -58, -57, -56, -55, -54, -53}, {}},
      // Readings beyond ten times V_scale are stored as 0 and cannot make a rise.
      {"beyond the input range", {-60, -60, -60, 1200, 1300, 1400, 1500, 1600}, {}},
  };
  for (const Case& c : cases) {
    const ThresholdRun run = RunThresholdClamp(c.readings);
    EXPECT_EQ(run.detections, c.detections) << c.what;
  }
}

TEST_F(ClampSubprotocols, ThresholdClampWorksPastTheEndOfTheTraceArrays) {
  ThresholdSettings(5, 1);
  // The arrays end at 10000000; the step keeps its own three readings, so the crossing is found all the same.
  const ThresholdRun run = RunThresholdClamp({-60, -60, -60, -55, -45, -40}, kTraceLastIndex - 1);
  EXPECT_EQ(run.detections, (std::vector<std::int32_t>{kTraceLastIndex + 3}));
  EXPECT_EQ(run.added.back(), 300);
}

TEST_F(ClampSubprotocols, ThresholdClampSentinelNeitherPulsesNorBlocks) {
  // Durations and intervals beyond 888 ms: the -888 ms start would pulse from step 0 and block any crossing
  // before 888 ms.
  ThresholdSettings(1000, 900);
  std::vector<double> v(20, -60);
  for (std::size_t n = 10; n < v.size(); ++n) v[n] = -60 + static_cast<double>(n - 9) * 5;
  const ThresholdRun run = RunThresholdClamp(v);
  ASSERT_EQ(run.detections, (std::vector<std::int32_t>{11}));
  EXPECT_EQ(TC.LastSpikeTime, 11 * 0.125);
  for (std::int32_t n = 0; n < run.detections[0]; ++n) EXPECT_EQ(run.added[n], 0) << n;
  for (std::size_t n = run.detections[0]; n < v.size(); ++n) EXPECT_EQ(run.added[n], 300) << n;
}

// ---- Online compensation

struct CompStep {
  double membraneV, measuredI, commandI;
};

std::vector<double> RunOnlineComp(const std::vector<CompStep>& steps) {
  OnlineComp::OnlineCompInit();
  std::vector<double> out;
  for (const CompStep& s : steps) {
    MembraneV = s.membraneV;
    MeasuredI = s.measuredI;
    CommandI = s.commandI;
    OnlineComp::OnlineCompStep();
    out.push_back(MembraneV);
  }
  return out;
}

TEST_F(ClampSubprotocols, OnlineCompensationTakesThePreviousStepsDropOff) {
  AcqTime = 0.03;
  struct Case {
    const char* what;
    double G1;
    int source;
    std::vector<CompStep> steps;
    std::vector<double> expected;
  } cases[] = {
      {"10 nS, 100 pA measured", 10, 1, {{-60, 100, 0}, {-60, 100, 0}}, {-60, -70}},
      {"10 nS, 100 pA commanded", 10, 2, {{-60, 0, 100}, {-60, 0, 100}}, {-60, -70}},
      {"1 nS, 60 pA: skipped", 1, 1, {{-60, 60, 0}, {-60, 60, 0}}, {-60, -60}},
      {"1 nS, 49 pA applied", 1, 1, {{-60, 49, 0}, {-60, 49, 0}}, {-60, -109}},
      {"G1 0: nothing", 0, 1, {{-60, 100, 0}, {-60, 100, 0}}, {-60, -60}},
      // A command that is not finite never becomes the previous current.
      {"non-finite source", 10, 2, {{-60, 0, 100}, {-60, 0, kNaN}, {-60, 0, 0}}, {-60, -70, -70}},
  };
  for (const Case& c : cases) {
    EC = {};
    EC.G1 = c.G1;
    EC.Source = c.source;
    EXPECT_EQ(RunOnlineComp(c.steps), c.expected) << c.what;
  }
}

TEST_F(ClampSubprotocols, OnlineCompensationFilterFactors) {
  struct Case {
    double acqTime, tau, factor;
  } cases[] = {
      {0.03, 0.03, 1},              // tau = AcqTime copies the reading
      {0.03, 0.015, 1},             // 2 would never settle
      {0.03, 0.010, 1},             // 3 would diverge
      {0.06, 0.035, 0.06 / 0.035},  // 1.714 overshoots but settles: kept
      {0.03, 0.035, 0.03 / 0.035},
      {0.1, 0.05, 1},  // Art's tau_filt at the patching AcqTime
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(OnlineComp::FilterFactor(c.acqTime, c.tau), c.factor) << c.acqTime << " " << c.tau;
    // The potential filter follows a step of the reading with that factor, also without any G1.
    ResetAcquisitionState();
    AcqTime = c.acqTime;
    Vus = -70;
    EC.tau_Vfilt = c.tau;
    const std::vector<double> out = RunOnlineComp({{-60, 0, 0}, {-60, 0, 0}});
    const double first = -70 + c.factor * 10;
    EXPECT_NEAR(out[0], first, 1e-12);
    EXPECT_NEAR(out[1], first + c.factor * (-60 - first), 1e-12);
  }
}

TEST_F(ClampSubprotocols, OnlineCompensationFiltersTheCurrentBeforeDividing) {
  AcqTime = 0.03;
  EC.G1 = 10;
  EC.Source = 1;
  EC.tau_Ifilt = 0.06;  // factor 0.5
  const std::vector<double> out = RunOnlineComp({{-60, 100, 0}, {-60, 100, 0}});
  EXPECT_DOUBLE_EQ(out[0], -65);
  EXPECT_DOUBLE_EQ(out[1], -67.5);
}

TEST_F(ClampSubprotocols, OnlineCompInitZeroesTheDelayLineAndStartsTheFilters) {
  Vus = -72;
  EC.DelayLine.fill(5);
  EC.I_prev = EC.I_filt = 9;
  OnlineComp::OnlineCompInit();
  for (double d : EC.DelayLine) EXPECT_EQ(d, 0);
  EXPECT_EQ(EC.V_filt, -72);
  EXPECT_EQ(EC.I_prev, 0);
  EXPECT_EQ(EC.I_filt, 0);
}

// ---- Artifacts

TEST_F(ClampSubprotocols, ArtifactsInitFromAcqTimeAndG2) {
  struct Case {
    double acqTime, factor;
  } cases[] = {{0.03, 0.6}, {0.05, 1}, {0.1, 1}, {0.08, 1.6}};
  for (const Case& c : cases) {
    AcqTime = c.acqTime;
    Vus = -65;
    Art.G2 = 20;
    Artifacts::ArtifactsInit();
    EXPECT_DOUBLE_EQ(Art.FilterFactor, c.factor) << c.acqTime;
    EXPECT_EQ(Art.G1, -20);
    EXPECT_EQ(Art.V_filt, -65);
    EXPECT_EQ(Art.V_est, -65);
    EXPECT_EQ(Art.V_corr, -65);
    EXPECT_EQ(Art.I_filt, 0);
    EXPECT_EQ(Art.AdaptRate, 0.1);
  }
}

TEST_F(ClampSubprotocols, ArtifactsStepWhereTheResistancesAreUndefinedKeepsG1AndStoresTheReading) {
  ASSERT_TRUE(EnsureTraceArrays());
  AcqTime = 0.03;
  Art.G2 = 20;
  for (double g1 : {0.0, -0.01}) {
    Artifacts::ArtifactsInit();
    Art.G1 = g1;
    Art.V_est = -61;
    StepIndex = 3;
    MembraneV = -55;
    MeasuredI = 100;
    Artifacts::ArtifactsStep();
    EXPECT_EQ(Art.G1, g1);
    EXPECT_EQ(Art.V_est, -61);
    EXPECT_EQ(Art.V_corr, -55);
    EXPECT_EQ(ArtifactsVcorr[3], -55);
    EXPECT_EQ(ArtifactsG1[3], g1);
  }
}

// ---- Dynamic VC: installing, restoring

TEST_F(ClampSubprotocols, DynamicVcInstallsTheClampScalesAndRestoresTheOrdinaryOnesOnce) {
  std::vector<bool> layouts;
  EngineSinks::DynVcLayout = [&layouts](bool vc) { layouts.push_back(vc); };
  Icom_offset = 1, V_offset = 2, Icom_scale = 400, V_scale = 100, Ireal_scale = 2000;
  Vmin = -150, Vmax = 100, dVmax = 20;
  DynVC.I_scale = 40, DynVC.Vh_scale = 20, DynVC.Vreal_scale = 100, DynVC.I_offset = 3, DynVC.Vh0 = -60;

  Dynamic_VC::DynVcRestore();  // nothing installed: nothing to restore
  EXPECT_TRUE(layouts.empty());
  EXPECT_EQ(V_scale, 100);

  Dynamic_VC::DynVcInit();
  EXPECT_EQ(Icom_offset, 0);
  EXPECT_EQ(V_offset, 3);
  EXPECT_EQ(Icom_scale, 20);
  EXPECT_EQ(V_scale, 40);
  EXPECT_EQ(Ireal_scale, 100);
  EXPECT_EQ(Vmin, -400);
  EXPECT_EQ(Vmax, 400);
  EXPECT_EQ(dVmax, 1000000);
  EXPECT_EQ(DynVC.Vh, -60);
  EXPECT_EQ(CommandI, -60);

  // A trace's copy from the window brings the ordinary values back before its own initialisation.
  Icom_offset = 1, V_offset = 2, Icom_scale = 400, V_scale = 100, Ireal_scale = 2000;
  Vmin = -150, Vmax = 100, dVmax = 20;
  Dynamic_VC::DynVcInit();
  Dynamic_VC::DynVcRestore();
  Dynamic_VC::DynVcRestore();
  EXPECT_EQ(layouts, (std::vector<bool>{true, false}));
  EXPECT_EQ(Icom_offset, 1);
  EXPECT_EQ(V_offset, 2);
  EXPECT_EQ(Icom_scale, 400);
  EXPECT_EQ(V_scale, 100);
  EXPECT_EQ(Ireal_scale, 2000);
  EXPECT_EQ(Vmin, -150);
  EXPECT_EQ(Vmax, 100);
  EXPECT_EQ(dVmax, 20);
}

TEST_F(ClampSubprotocols, DynamicVcStepFollowsTheLawInsideTheWindowAndHoldsVh0Outside) {
  Vmin = -150, Vmax = 100;
  DynVC = {.VL = -60, .Vh0 = -60, .k = 0.001, .I_scale = 40, .Vh_scale = 20, .Vreal_scale = 100};
  PP.G_L = 10;
  t_StartStim = 1, t_EndStim = 2;
  AcqTime = 0.5;
  Dynamic_VC::DynVcInit();
  struct Step {
    std::int32_t n;
    double current, Vh;
  } steps[] = {
      {0, 50, -60},                        // before the window
      {2, 50, -60 + 0.001 * (0 - 5)},      // inside: I_VC = 50 pA over 10 nS
      {3, 0, -60.005 + 0.001 * (-0.005)},  // no current
      {4, 50, -60},                        // after the window
  };
  for (const Step& s : steps) {
    StepIndex = s.n;
    CurrentTime = s.n * AcqTime;
    MembraneV = s.current;
    Dynamic_VC::DynVcStep();
    EXPECT_DOUBLE_EQ(DynVC.Vh, s.Vh) << s.n;
    EXPECT_EQ(CommandI, DynVC.Vh);
  }
  // Without G_L the law is off and the cell is held at Vh0, whatever CommandI held before.
  PP.G_L = 0;
  CommandI = 123;
  CurrentTime = 1.5;
  Dynamic_VC::DynVcStep();
  EXPECT_EQ(CommandI, -60);
  EXPECT_EQ(EngineWarnings::Pending(), 0u);
}

// ---- Refusals

TEST_F(ClampSubprotocols, SettingsThatCannotRunAreRefusedNamingTheControl) {
  struct Case {
    const char* what;
    int protocol;
    void (*set)();
    const char* message;  // empty: the trace runs
  } cases[] = {
      {"Vh_scale 0", 5, [] { DynVC.Vh_scale = 0; }, "\"Vh_scale, mV/V=\""},
      {"I_scale 0", 5, [] { DynVC.I_scale = 0; }, "\"I_scale, pA/V=\""},
      {"I_scale negative", 5, [] { DynVC.I_scale = -40; }, "\"I_scale, pA/V=\""},
      {"k not a number", 5, [] { DynVC.k = kNaN; }, "\"k=\""},
      {"Vreal_scale infinite", 5, [] { DynVC.Vreal_scale = kInf; }, "\"Vreal_scale, pA/V=\""},
      {"G_L not a number", 5, [] { PP.G_L = kNaN; }, "\"G_L, nS=\""},
      {"Vh0 above Vmax", 5, [] { DynVC.Vh0 = 101; }, "\"Vh0, mV=\""},
      {"Vh0 below Vmin", 5, [] { DynVC.Vh0 = -151; }, "\"Vh0, mV=\""},
      {"G_L negative runs", 5, [] { PP.G_L = -10; }, ""},
      {"G_L 0 runs", 5, [] { PP.G_L = 0; }, ""},
      {"Vh_scale 0 elsewhere", 1, [] { DynVC.Vh_scale = 0; }, ""},
      {"delay 21", 1, [] { EC.NstepsOfDelay = 21; }, "\"NstepsOfDelay=\" must be from 0 to 20"},
      {"delay -1", 5, [] { EC.NstepsOfDelay = -1; }, "\"NstepsOfDelay=\" must be from 0 to 20"},
      {"delay 20", 1, [] { EC.NstepsOfDelay = 20; }, ""},
      {"G2 0", 1,
       [] {
         Measurement::Choices.Artifacts = true;
         Art.G2 = 0;
       },
       "\"G2, compensation by amplifier, nS\""},
      {"G2 not a number", 1,
       [] {
         Measurement::Choices.Artifacts = true;
         Art.G2 = kNaN;
       },
       "\"G2, compensation by amplifier, nS\""},
      {"G2 0 unchecked", 1, [] { Art.G2 = 0; }, ""},
  };
  ASSERT_TRUE(EnsureTraceArrays());
  for (const Case& c : cases) {
    FakeCardTrace trace;
    Vmin = -150, Vmax = 100;
    DynVC = {.VL = -60, .Vh0 = -60, .k = 0.001, .I_scale = 40, .Vh_scale = 20, .Vreal_scale = 100};
    PP.G_L = 10;
    Art.G2 = 20;
    Measurement::Choices.ProtocolItemIndex = c.protocol;
    c.set();
    const bool ran = RealTime::RunTrace();
    Dynamic_VC::DynVcRestore();
    if (c.message[0] == '\0') {
      EXPECT_TRUE(ran) << c.what << ": " << (trace.refused.empty() ? "" : trace.refused[0]);
      continue;
    }
    EXPECT_FALSE(ran) << c.what;
    ASSERT_EQ(trace.refused.size(), 1u) << c.what;
    EXPECT_NE(trace.refused[0].find(c.message), std::string::npos) << c.what << ": " << trace.refused[0];
    EXPECT_TRUE(trace.card.Calls().empty()) << c.what;
  }
}

}  // namespace
