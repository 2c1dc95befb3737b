// Meander states, the delay rule and the offline compensation of the reconstruction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "AnalyzeFC.h"
#include "Compensation.h"
#include "FCTestSupport.h"
#include "RCCellRecording.h"
#include "main.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/Reading.h"

namespace {

using namespace AnalyzeFC;
using S = MeanderState;
using Init::FC;

TEST(MeanderStates, NamesAndCodes) {
  const char* names[] = {"Nothing",           "DelayPositivePulse", "SwitchToPositivePulse",
                         "PositivePulse",     "DelayNegativePulse", "SwitchToNegativePulse",
                         "NegativePulse",     "DelayEndOfMeander",  "EndOfMeander",
                         "InterPulseInterval"};
  for (std::int32_t c = 0; c < 10; ++c) {
    std::string name = "x";
    MeanderStateName(c, name);
    EXPECT_EQ(name, names[c]);
    EXPECT_EQ(MeanderStateCode(names[c]), c);
  }
  std::string kept = "kept";
  MeanderStateName(10, kept);
  MeanderStateName(-1, kept);
  EXPECT_EQ(kept, "kept");
  EXPECT_EQ(MeanderStateCode("PositivePulse "), 0);
  EXPECT_EQ(MeanderStateCode(""), 0);
}

TEST(MeanderStates, PulseCurrentOfEveryState) {
  Init_DC::FC_online.PositivePulseCurrent = 800;
  Init_DC::FC_online.NegativePulseCurrent = 400;
  const double expected[] = {0, 0, 800, 800, 800, -400, -400, -400, 0, 0};
  for (std::int32_t c = 0; c < 10; ++c) EXPECT_EQ(MeanderPulseCurrent(StateOfCode(c)), expected[c]) << c;
}

TEST(MeanderStates, DelaysCountOnceThereAreSamplesForThem) {
  struct Case {
    std::int32_t delay, i, effective;
  };
  for (const Case c : {Case{5, 2, 0}, Case{5, 5, 0}, Case{5, 6, 5}, Case{8, 8, 0}, Case{8, 9, 8},
                       Case{-3, 10, 0}, Case{0, 0, 0}})
    EXPECT_EQ(EffectiveDelay(c.delay, c.i), c.effective) << c.delay << " at " << c.i;
}

// A sweep of 100 samples in sweep 1 with the meander timing Period 10, PulseSteps 3, P = 800 pA, end level
// -75.
class StateRules : public FCTest {
 protected:
  void SetUp() override {
    FCTest::SetUp();
    ASSERT_TRUE(FC.Allocate());
    Init_DC::FC_online.PeriodSteps = 10;
    Init_DC::FC_online.PositivePulseSteps = 3;
    Init_DC::FC_online.PositivePulseCurrent = 800;
    FC.EndLevel = -75;
    V = Init::SweepMatrix.Plane(Init::kPlaneV, 1);
    I = Init::SweepMatrix.Plane(Init::kPlaneIreal, 1);
  }
  double* V = nullptr;
  double* I = nullptr;
};

TEST_F(StateRules, FirstRuleThatAppliesGivesTheState) {
  struct Case {
    S prev;
    std::int32_t i;
    double x, v;
    S next;
    std::int32_t flaw;
  };
  const Case cases[] = {
      {S::InterPulseInterval, 5, 900, -60, S::Nothing, 0},                 // before the first full period
      {S::InterPulseInterval, 10, 500, -60, S::SwitchToPositivePulse, 0},  // period start, pulse seen
      {S::NegativePulse, 10, 500, -60, S::SwitchToPositivePulse, 1},       // period start on an open meander
      {S::InterPulseInterval, 20, 100, -60, S::DelayPositivePulse, 0},     // pulse not yet in the current
      {S::DelayPositivePulse, 11, 500, -60, S::SwitchToPositivePulse, 0},
      {S::DelayPositivePulse, 11, 400, -60, S::DelayPositivePulse, 0},  // exactly P/2 is not above it
      {S::DelayPositivePulse, 13, 100, -60, S::DelayNegativePulse, 0},  // pulse time over, never seen
      {S::DelayPositivePulse, 13, -1, -60, S::SwitchToNegativePulse, 0},
      {S::DelayPositivePulse, 13, 500, -60, S::SwitchToPositivePulse, 0},  // rule 3 before rule 4
      {S::PositivePulse, 13, -5, -60, S::SwitchToNegativePulse, 0},
      {S::PositivePulse, 13, 5, -60, S::DelayNegativePulse, 0},
      {S::DelayNegativePulse, 14, -1, -60, S::SwitchToNegativePulse, 0},
      {S::DelayNegativePulse, 14, 0, -60, S::DelayNegativePulse, 0},
      {S::NegativePulse, 15, -400, -80, S::EndOfMeander, 0},
      {S::NegativePulse, 15, -400, -75, S::NegativePulse, 0},  // not below the end level
      {S::PositivePulse, 15, 800, -80, S::PositivePulse, 0},   // only a negative pulse ends
      {S::SwitchToPositivePulse, 12, 800, -60, S::PositivePulse, 0},
      {S::SwitchToNegativePulse, 14, -400, -80, S::NegativePulse, 0},
      {S::EndOfMeander, 16, 0, -80, S::InterPulseInterval, 0},
      {S::InterPulseInterval, 17, 0, -80, S::InterPulseInterval, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "prev " << static_cast<int>(c.prev) << " at " << c.i);
    FC.StateCode[c.i - 1] = static_cast<std::int32_t>(c.prev);
    I[c.i] = c.x;
    V[c.i] = c.v;
    std::int32_t flaw = 0;
    EXPECT_EQ(NextMeanderState(1, c.i, 0, 0, 0, flaw), c.next);
    EXPECT_EQ(flaw, c.flaw);
    std::int32_t raised = 1;  // flaw is never cleared
    NextMeanderState(1, c.i, 0, 0, 0, raised);
    EXPECT_EQ(raised, 1);
  }
}

TEST_F(StateRules, PulseStepsOfAnyRangeAreSafe) {
  FC.StateCode[12] = static_cast<std::int32_t>(S::PositivePulse);
  I[13] = -5;
  std::int32_t flaw = 0;
  Init_DC::FC_online.PositivePulseSteps = -2000000000;  // from a pulse duration of -6e7 ms at 0.03 ms
  EXPECT_EQ(NextMeanderState(1, 13, 0, 0, 0, flaw), S::PositivePulse);
  Init_DC::FC_online.PositivePulseSteps = -1999999997;
  EXPECT_EQ(NextMeanderState(1, 13, 0, 0, 0, flaw), S::SwitchToNegativePulse);
}

TEST_F(StateRules, DelaysShiftTheCurrentThePotentialAndThePeriod) {
  // Meander time i - 5 = 10 starts a period; the current is read at i - 5, the potential at i - 8.
  FC.StateCode[14] = static_cast<std::int32_t>(S::InterPulseInterval);
  I[10] = 900;
  I[15] = 0;
  std::int32_t flaw = 0;
  EXPECT_EQ(NextMeanderState(1, 15, 5, 5, 8, flaw), S::SwitchToPositivePulse);
  FC.StateCode[16] = static_cast<std::int32_t>(S::NegativePulse);
  V[9] = -80;
  V[17] = -60;
  EXPECT_EQ(NextMeanderState(1, 17, 5, 5, 8, flaw), S::EndOfMeander);
  // Sample 0 has no sample before it: it is decided as "Nothing" whatever was left in the arrays.
  EXPECT_EQ(NextMeanderState(1, 0, 5, 5, 8, flaw), S::Nothing);
  EXPECT_EQ(NextMeanderState(0, 15, 5, 5, 8, flaw), S::Nothing);  // no such sweep
}

// A short current-clamp sweep with constant I = 10 pA, g = 2 nS towards Vus = -70 mV, V = -60 mV and a
// measured current of 50 pA, Period 10 samples.
class Reconstruction : public FCTest {
 protected:
  void SetUp() override {
    FCTest::SetUp();
    using namespace Init_DC;
    Protocol = 1;
    CC.TypeOfInputIndex = 0;
    CC.I_stim = 10;
    CC.g_stim = 2;
    t_StartStim = -1e9;
    t_EndStim = 1e9;
    AcqTime = 0.1;
    FC_online.rate = 1000;                   // Period 10
    FC_online.PositivePulseDuration = 0.35;  // 3 steps (0.3 / 0.1 truncates to 2)
    FC_online.PositivePulseCurrent = 800;
    FC_online.NegativePulseCurrent = 400;
    FC_online.Vmin = -75;
    Init::SweepMatrix.Clear();  // sweep 1 alone is stored
    SetLength(60);
    Init::SweepDt = 0.0001;
    Init::HeaderVus = -70;
    Init::HeaderG_L = 4;
    Reading::StoredRecordingI[1] = 2.5;
    Reading::StoredRecordingG[1] = 0.5;
    for (std::int32_t i = 0; i <= 60; ++i) {
      Init::SweepMatrix(Init::kPlaneV, i, 1) = -60;
      Init::SweepMatrix(Init::kPlaneIreal, i, 1) = 50;
    }
  }
  static void SetLength(std::int32_t last) {
    Init_DC::i_end = last;
    Init::SweepLength[1] = last;
  }
};

TEST_F(Reconstruction, CompensationItemsWithAndWithoutElectrode) {
  for (double G1 : {0.0, 5.0}) {
    for (std::int32_t item = 0; item <= 6; ++item) {
      SCOPED_TRACE(testing::Message() << "G1=" << G1 << " item " << item);
      FCOptions::Form1.Compensation = item;
      FC.G1 = G1;
      FC.JunctionV = 3;
      FC.OffsetI = 7;
      ASSERT_TRUE(Compensation::ReconstructMeander(1));
      const bool after = item >= 3 && item <= 5;
      const double inv = G1 != 0 && !after ? 1 / G1 : 0;
      const double I = 10, g = 2, V = -60;
      // Sample 12 is in the positive pulse of the second period (meander time 7 with the default delays).
      for (std::int32_t i : {2, 30}) {
        const double m = MeanderPulseCurrent(StateOfCode(FC.StateCode[i]));
        double Ia = I - (V + 70) * g, pc = 0;
        if (item == 1) Ia = 50;
        if (item == 2) {
          pc = m;
          Ia += pc;
        }
        const double trueG = g / (1 + g * inv);
        EXPECT_DOUBLE_EQ(FC.CorrectedV[i], V - 3 - (Ia + 7) * inv) << i;
        EXPECT_DOUBLE_EQ(FC.TrueG[i], trueG) << i;
        EXPECT_DOUBLE_EQ(FC.TrueI[i], (I + 7) - trueG * 3 - (I + pc + 7) * trueG * inv) << i;
        EXPECT_EQ(FC.Meander[i], m);
        EXPECT_EQ(FC.IrealFiltered[i], 50);
      }
      if (G1 == 0) {
        EXPECT_DOUBLE_EQ(FC.CorrectedV[30], -63);
        EXPECT_DOUBLE_EQ(FC.TrueI[30], 10 + 7 - 2 * 3);
      }
      // The nominal input is corrected from what StoreTrace set, however often the sweep is reconstructed.
      ASSERT_TRUE(Compensation::ReconstructMeander(1));
      const double k = 1 + 0.5 * 4 * inv;
      EXPECT_DOUBLE_EQ(Reading::RecordingI[1], 2.5 / k);
      EXPECT_DOUBLE_EQ(Reading::RecordingG[1], 0.5 / k);
    }
  }
  EXPECT_TRUE(sink.warnings.empty());
}

TEST_F(Reconstruction, EverySampleIsComputedAndStatesFollowTheMeander) {
  ASSERT_TRUE(FC.Allocate());
  for (std::int32_t i = 0; i <= 60; ++i) {
    FC.StateCode[i] = 6;
    FC.CorrectedV[i] = 999;
    FC.FlawMark[i] = 1;
    FC.SwitchMark[i] = 1;
  }
  // Current of a meander: +800 for 3 samples from every period start, -400 after, back to 0 at V < -75.
  for (std::int32_t i = 0; i <= 60; ++i) {
    const std::int32_t r = i % 10;
    Init::SweepMatrix(Init::kPlaneIreal, i, 1) = r < 3 ? 800 : r < 5 ? -400 : 0;
    Init::SweepMatrix(Init::kPlaneV, i, 1) = r >= 5 ? -80 : -60;
  }
  FC.DelayIreal = FC.DelayMeander = FC.DelayV = 0;
  ASSERT_TRUE(Compensation::ReconstructMeander(1));
  EXPECT_EQ(FC.Sweep, 1);
  for (std::int32_t i : {0, 1}) {
    EXPECT_EQ(FC.StateCode[i], 0) << i;
    EXPECT_EQ(FC.FlawMark[i], 0) << i;
    EXPECT_EQ(FC.SwitchMark[i], 0) << i;
    EXPECT_DOUBLE_EQ(FC.CorrectedV[i], -60) << i;
  }
  const S expected[] = {S::SwitchToPositivePulse, S::PositivePulse,      S::PositivePulse,
                        S::SwitchToNegativePulse, S::NegativePulse,      S::EndOfMeander,
                        S::InterPulseInterval,    S::InterPulseInterval, S::InterPulseInterval,
                        S::InterPulseInterval};
  for (std::int32_t i = 10; i < 40; ++i) {
    EXPECT_EQ(StateOfCode(FC.StateCode[i]), expected[i % 10]) << i;
    EXPECT_EQ(FC.SwitchMark[i], i % 10 == 0 || i % 10 == 3 || i % 10 == 5) << i;
  }
  EXPECT_EQ(FC.FlawMark[10], 1);  // the first period starts on "Nothing"
  EXPECT_EQ(FC.FlawMark[20], 0);
  for (std::int32_t i = 0; i <= 60; ++i) EXPECT_NE(FC.StateCode[i], 7) << i;
}

TEST_F(Reconstruction, CurrentFilterFollowsWhereItWouldNeverSettle) {
  struct Case {
    double tau;  // s
    double second;
  };
  // SweepDt 1e-4 s: a factor of 0.5 filters; 2 and 4 would oscillate or diverge, so the filter follows.
  for (const Case c : {Case{2e-4, 0.75 * 50}, Case{5e-5, 50}, Case{2.5e-5, 50}, Case{0, 50}}) {
    SCOPED_TRACE(c.tau);
    FC.TauIfilt = c.tau;
    FC.DelayIreal = 0;
    ASSERT_TRUE(Compensation::ReconstructMeander(1));
    EXPECT_DOUBLE_EQ(FC.IrealFiltered[1], c.second);
    for (std::int32_t i = 0; i <= 60; ++i) ASSERT_TRUE(std::isfinite(FC.IrealFiltered[i]));
  }
}

TEST_F(Reconstruction, ShortSweepsAndUnusableTimingAreSafe) {
  SetLength(1);  // two samples: nothing reads before sample 0 or after the sweep
  ASSERT_TRUE(Compensation::ReconstructMeander(1));
  EXPECT_EQ(FC.StateCode[1], 0);

  SetLength(60);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double rate, acqTime;
  };
  for (const Case c : {Case{0, 0.1}, Case{nan, 0.1}, Case{1000, 0}, Case{1e9, 0.1}, Case{1e-12, 0.1}}) {
    SCOPED_TRACE(c.rate);
    sink.warnings.clear();
    FC.Sweep = 1;
    Init_DC::FC_online.rate = c.rate;
    Init_DC::AcqTime = c.acqTime;
    EXPECT_FALSE(Compensation::ReconstructMeander(1));
    EXPECT_EQ(FC.Sweep, 1);
    EXPECT_TRUE(sink.Warned("The sweep is not analysed."));
  }
  sink.warnings.clear();
  EXPECT_FALSE(Compensation::ReconstructMeander(7));  // never stored
  EXPECT_TRUE(sink.Warned("sweep 7 holds no samples"));
}

TEST_F(Reconstruction, SamplesThatCannotBeCompensatedAreFlaws) {
  FCOptions::Form1.Compensation = FCOptions::kDontUseIreal;
  FC.G1 = -2;  // 1 + g/G1 = 0 with g = 2
  ASSERT_TRUE(Compensation::ReconstructMeander(1));
  for (std::int32_t i = 0; i <= 60; ++i) {
    EXPECT_EQ(FC.FlawMark[i], 1);
    EXPECT_EQ(FC.TrueG[i], 0);
    EXPECT_TRUE(std::isfinite(FC.TrueI[i]) && std::isfinite(FC.CorrectedV[i]));
  }
  EXPECT_TRUE(sink.Warned("61 samples of sweep 1 cannot be compensated"));
  EXPECT_TRUE(sink.Warned("nominal input of sweep 1 cannot be corrected"));
  EXPECT_EQ(Reading::RecordingI[1], 2.5);
}

TEST_F(Reconstruction, RefusedWhileATraceRuns) {
  Init_DC::IfInThread = 1;
  EXPECT_FALSE(Compensation::ReconstructMeander(1));
  EXPECT_TRUE(sink.Warned("A trace is running"));
  Init_DC::IfInThread = 0;
}

TEST_F(Reconstruction, LostStimulusTypeComesFromTheList) {
  Init_DC::CC.TypeOfInputIndex = -13;
  FCOptions::Form1.LostParameterItem = 3;
  ASSERT_TRUE(InitMeanderTiming());
  EXPECT_EQ(Init_DC::CC.TypeOfInputIndex, 3);
  EXPECT_TRUE(sink.lostItems.empty());
  ASSERT_TRUE(InitMeanderTiming());
  EXPECT_EQ(sink.lostItems, std::vector<std::int32_t>{3});  // the list shows the recording's type
  // "Exclude initial" below 0 excludes nothing.
  FCOptions::Form1.ExcludeInitial = -20;
  ASSERT_TRUE(InitMeanderTiming());
  EXPECT_EQ(ExcludeSteps, 1);
  FCOptions::Form1.ExcludeInitial = 50;
  ASSERT_TRUE(InitMeanderTiming());
  EXPECT_EQ(ExcludeSteps, 501);
  EXPECT_EQ(Init_DC::FC_online.PeriodSteps, 10);
  EXPECT_EQ(Init_DC::FC_online.PositivePulseSteps, 3);
  EXPECT_EQ(Init_DC::FC_online.LastStep, 60 - 500);
}

// A recording whose reconstruction is refused (no meander rate in its parameter file) leaves FC holding no
// sweep: the phase-plane and dI/dV views must not draw the previous recording's meander under its name.
TEST_F(Reconstruction, ARefusedRecordingHoldsNoSweep) {
  Main::Options = {};
  std::string why;
  const std::string good = RCCell::WriteRecording(1, 15, 1.5, 400, &why);
  const std::string noRate = RCCell::WriteRecording(2, 15, 1.5, 400, &why, true, 0);
  ASSERT_FALSE(good.empty() || noRate.empty()) << why;
  ResetAcquisitionState();
  Reading::RecordingNames[1] = good;
  ASSERT_TRUE(Main::ReadSweep(1));
  ASSERT_TRUE(Main::FCHoldsSweep(1));

  for (const std::int32_t n : {2, 1}) {  // beside the good recording, and in its place
    SCOPED_TRACE(n);
    Reading::RecordingNames[static_cast<std::size_t>(n)] = noRate;
    sink.warnings.clear();
    EXPECT_TRUE(Main::ReadSweep(n));  // the sweep itself is read
    EXPECT_FALSE(sink.warnings.empty());
    EXPECT_FALSE(Main::FCHoldsSweep(n));
    EXPECT_EQ(FC.Sweep, 0);
  }
  Reading::RecordingNames[1] = Reading::RecordingNames[2] = "";
}

// dI/dV with a "tau_filt" its smoother cannot settle at is drawn unsmoothed, and says so; one it can is
// quiet.
TEST_F(Reconstruction, ADIdVSmootherThatCannotSettleSaysSo) {
  Main::Options = {};
  std::string why;
  const std::string good = RCCell::WriteRecording(1, 15, 1.5, 400, &why);
  ASSERT_FALSE(good.empty()) << why;
  ResetAcquisitionState();
  Reading::RecordingNames[1] = good;
  ASSERT_TRUE(Main::ReadSweep(1));
  ASSERT_TRUE(Main::FCHoldsSweep(1));
  Init::NumberOfSweeps = 1;
  Init::CurrentSweep = 1;  // the sweep is shown
  std::vector<std::string> told;
  Main::Sink.Message = [&told](const std::string& m) { told.push_back(m); };
  std::size_t drawn = 0;
  Main::Sink.Draw = [&drawn](Main::Series s, const Main::SeriesPoints& p) {
    if (s == Main::Series::dIdVm) drawn = p.x.size();
  };
  Main::Options.Smpl = 1;
  Main::Options.LissajousStart = 0;
  Main::Options.LissajousEnd = 1e6;
  const double msPerSample = Init::SweepDt * 1000.0;
  for (const double factor : {3.0, 2.0, 1.5, 1.0}) {
    SCOPED_TRACE(factor);
    told.clear();
    Main::Options.TauFilt = msPerSample / factor;
    Main::DrawDIdV();
    EXPECT_GT(drawn, 0u);
    const bool said =
        !told.empty() && told.back().find("is not smoothed: \"tau_filt, ms\"") != std::string::npos;
    EXPECT_EQ(said, factor >= 2.0);
  }
  Main::Sink = {};
  Reading::RecordingNames[1] = "";
}

}  // namespace
