// Features of hand-made meanders, flaws, the limits of the pass, the plots and the two tables.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "AnalyzeFC.h"
#include "FCTestSupport.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"

namespace {

using namespace AnalyzeFC;
using S = MeanderState;
using Init::FC;

// Meanders of 20 samples at 1 ms per sample, from sample 10 on: switch to the positive pulse, two samples of
// it, the switch to the negative pulse, three samples of it, the end, twelve samples of inter-pulse interval.
constexpr S kMeander[20] = {
    S::SwitchToPositivePulse, S::PositivePulse,      S::PositivePulse,      S::SwitchToNegativePulse,
    S::NegativePulse,         S::NegativePulse,      S::NegativePulse,      S::EndOfMeander,
    S::InterPulseInterval,    S::InterPulseInterval, S::InterPulseInterval, S::InterPulseInterval,
    S::InterPulseInterval,    S::InterPulseInterval, S::InterPulseInterval, S::InterPulseInterval,
    S::InterPulseInterval,    S::InterPulseInterval, S::InterPulseInterval, S::InterPulseInterval};
constexpr double kMeanderV[8] = {-65, -60, -50, -45, -60, -70, -74, -76};

class Features : public FCTest {
 protected:
  void SetUp() override {
    FCTest::SetUp();
    ASSERT_TRUE(FC.Allocate());
    Init_DC::AcqTime = 1;
    Init::SweepDt = 0.001;
    Init_DC::FC_online.rate = 50;
    Init_DC::FC_online.PositivePulseDuration = 3;
    FCOptions::Form1.ExcludeInitial = 0;
    Build(250);
  }
  // A sweep of `last` + 1 samples; meanders run to its end, the analysis to 50 samples before it.
  void Build(std::int32_t last) {
    Init_DC::i_end = last;
    Init::SweepLength[1] = last;
    FC.Sweep = 1;
    Init::CurrentSweep = 1;
    for (std::int32_t i = 0; i <= last; ++i) {
      const std::int32_t r = ((i - 10) % 20 + 20) % 20;
      const S s = i < 10 ? S::InterPulseInterval : kMeander[r];
      FC.StateCode[i] = static_cast<std::int32_t>(s);
      FC.CorrectedV[i] = i >= 10 && r < 8 ? kMeanderV[r] : -76 + 0.5 * (r - 7);
      FC.TrueI[i] = i;
      FC.TrueG[i] = 0.5;
      FC.Meander[i] = MeanderCurrent(s);
      FC.FlawMark[i] = 0;
      FC.SwitchMark[i] =
          s == S::SwitchToPositivePulse || s == S::SwitchToNegativePulse || s == S::EndOfMeander;
      Init::SweepMatrix(Init::kPlaneIreal, i, 1) = 1000 + i;
    }
  }
  static double MeanderCurrent(S s) {
    if (s == S::SwitchToPositivePulse || s == S::PositivePulse) return 800;
    if (s == S::SwitchToNegativePulse || s == S::NegativePulse) return -400;
    return 0;
  }
};

TEST_F(Features, EachFeatureOfAHandMadeMeander) {
  ASSERT_TRUE(AnalyzeMeanders());
  EXPECT_EQ(MeanderCount, 8);  // ten complete meanders, the first and the last left out
  EXPECT_EQ(FlawCount, 0);
  // Meander 1 starts at sample 30; the one before ended at 17 at -76 mV.
  EXPECT_DOUBLE_EQ(MeanderTime[1], 33);
  EXPECT_DOUBLE_EQ(MeanderDVdt[1], (-65.0 + 76) / (30 - 17));
  EXPECT_DOUBLE_EQ(MeanderVT[1], -70);       // the lower of -70 before the switch and -65 at it
  EXPECT_DOUBLE_EQ(MeanderSubV[1], -72.75);  // -75.5 ... -70 in steps of 0.5
  EXPECT_DOUBLE_EQ(MeanderPulseV[1], -45);
  EXPECT_DOUBLE_EQ(MeanderPosPulseDur[1], 3);
  EXPECT_DOUBLE_EQ(MeanderDV[1], 25);
  EXPECT_DOUBLE_EQ(MeanderNegPulseDur[1], 4);
  // At 1 ms a sample the 0.5 ms filter would overshoot; it follows the true input instead.
  EXPECT_DOUBLE_EQ(MeanderTrueI[1], 29);
  EXPECT_DOUBLE_EQ(MeanderTrueG[1], 0.5);
  EXPECT_DOUBLE_EQ(MeanderMeanI[1], (-400.0 * 4 + 800 * 3) / 20);
  EXPECT_DOUBLE_EQ(MeanderTime[8], 173);
  EXPECT_EQ(Init::SampleTime, 200);
}

TEST_F(Features, InterPulseFilterOfFineSampling) {
  // 0.1 ms a sample: the factor 0.2 of the 0.5 ms filter stands.
  Init::SweepDt = 0.0001;
  ASSERT_TRUE(AnalyzeMeanders());
  double f = 13;  // reset to the true I at the previous switch to the negative pulse
  for (int i = 18; i <= 29; ++i) f += (i - f) * 0.2;
  EXPECT_NEAR(MeanderTrueI[1], f, 1e-12);
}

TEST_F(Features, FlawedMeandersAreDroppedAndCounted) {
  struct Case {
    const char* what;
    void (*spoil)();
  };
  const Case cases[] = {
      {"jump", [] { FC.CorrectedV[52] = -10; }},
      {"beyond 150 mV", [] { FC.CorrectedV[55] = -150; }},
      {"flaw mark", [] { FC.FlawMark[50] = 1; }},
      {"no positive pulse",
       [] {
         for (int i = 50; i <= 52; ++i) FC.StateCode[i] = static_cast<std::int32_t>(S::InterPulseInterval);
       }},
      {"true I not a number", [] { FC.TrueI[45] = std::numeric_limits<double>::quiet_NaN(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(250);
    c.spoil();
    ASSERT_TRUE(AnalyzeMeanders());
    EXPECT_EQ(FlawCount, 1);
    EXPECT_EQ(MeanderCount, 7);
    EXPECT_DOUBLE_EQ(MeanderTime[1], 33);
    EXPECT_DOUBLE_EQ(MeanderTime[2], 73);  // the meander at 50 was overwritten by the next
    EXPECT_DOUBLE_EQ(MeanderVT[2], -70);
    for (std::int32_t k = 1; k <= MeanderCount; ++k) EXPECT_TRUE(std::isfinite(MeanderTrueI[k]));
  }
}

TEST_F(Features, RangeLimits) {
  Build(2);  // shorter than the three samples kept at the end
  ASSERT_TRUE(AnalyzeMeanders());
  EXPECT_EQ(MeanderCount, -2);
  Build(250);
  FCOptions::Form1.ExcludeInitial = 40;  // from sample 41: meander 50 is the first, entry 0
  ASSERT_TRUE(AnalyzeMeanders());
  EXPECT_EQ(MeanderCount, 6);
  EXPECT_DOUBLE_EQ(MeanderTime[1], 73);
  FC.Sweep = 0;
  EXPECT_FALSE(AnalyzeMeanders());
  EXPECT_EQ(MeanderCount, -2);
}

TEST_F(Features, StopsAfterTenThousandMeanders) {
  // Meanders of 8 samples: 10010 of them before the last 50 samples.
  const S pattern[8] = {S::SwitchToPositivePulse, S::PositivePulse,     S::SwitchToNegativePulse,
                        S::NegativePulse,         S::EndOfMeander,      S::InterPulseInterval,
                        S::InterPulseInterval,    S::InterPulseInterval};
  const std::int32_t last = 8 * 10010 + 60;
  Build(last);
  for (std::int32_t i = 0; i <= last; ++i) {
    FC.StateCode[i] = static_cast<std::int32_t>(pattern[i % 8]);
    FC.CorrectedV[i] = -70;
  }
  ASSERT_TRUE(AnalyzeMeanders());
  EXPECT_EQ(MeanderCount, kMaxMeander - 1);
  EXPECT_EQ(FlawCount, 0);
  EXPECT_TRUE(sink.Warned("More than 10000 meanders in the sweep; the analysis stopped at"));
}

TEST_F(Features, PlotsOfTheSweepAndTheFeatures) {
  using FCOptions::Series;
  ASSERT_TRUE(AnalyzeMeanders());
  FCOptions::Form1.Skip = 0;  // counts as 1
  DrawMeanderFeatures();
  EXPECT_EQ(sink.points[Series::V].size(), 251u);
  EXPECT_EQ(sink.points[Series::Ireal].size(), 26u);  // every tenth sample
  EXPECT_EQ(sink.points[Series::TrueG].size(), 26u);
  EXPECT_EQ(sink.points[Series::Markers].size(), 12u * 3 + 1);  // 12 meanders, and the start of one more
  EXPECT_EQ(sink.points[Series::PulseV].size(), 8u);
  EXPECT_EQ(sink.points[Series::Pointer][0], std::make_pair(33.0, 1033.0));
  EXPECT_EQ(sink.labels[FCOptions::Label::FlawCount], "Number of flaws=  0");

  FCOptions::Form1.Skip = 4;
  FCOptions::Form1.AlignToStimuli = true;
  ExtracelStim::StimCount = 1;
  ExtracelStim::StimTimes[1] = 100;
  DrawMeanderFeatures();
  EXPECT_EQ(sink.points[Series::V].size(), 63u);
  EXPECT_EQ(sink.points[Series::Ireal].size(), 13u);  // multiples of 4 and of 10
  EXPECT_EQ(sink.points[Series::V][20], std::make_pair(0.0, FC.CorrectedV[80]));
  EXPECT_EQ(sink.points[Series::V][30], std::make_pair(20.0, FC.CorrectedV[120]));
  EXPECT_EQ(sink.points[Series::SubV][3].first, 0.0);   // meander 4 at 93 ms, before the stimulus
  EXPECT_EQ(sink.points[Series::SubV][4].first, 13.0);  // meander 5 at 113 ms
  ExtracelStim::StimCount = 0;
}

TEST_F(Features, CorrelationsAccumulateUntilCleared) {
  using FCOptions::Series;
  ASSERT_TRUE(AnalyzeMeanders());
  FCOptions::Form1.PlotAgainstG[FCOptions::kCorrDVdt] = true;
  DrawFeatureCorrelations();
  DrawFeatureCorrelations();
  EXPECT_EQ(sink.points[Series::CorrISubV].size(), 16u);
  EXPECT_EQ(sink.points[Series::CorrIDV].size(), 16u);
  EXPECT_EQ(sink.points[Series::CorrGDVdt].size(), 16u);
  EXPECT_EQ(sink.points[Series::CorrIVT].size(), 0u);
  EXPECT_EQ(sink.points[Series::CorrISubV][0], std::make_pair(MeanderTrueI[1], MeanderSubV[1]));
  EXPECT_EQ(sink.points[Series::CorrGDV][0], std::make_pair(0.5, 25.0));
  sink.clears = 0;
  ClearFCSeries();
  EXPECT_EQ(sink.clears, 12);
  EXPECT_TRUE(sink.points[Series::CorrISubV].empty());
}

TEST_F(Features, CalibrationTableAppendAndClean) {
  // With no meanders nothing is left behind, and Clean works on a missing table.
  MeanderCount = -2;
  ASSERT_TRUE(WriteCalibrationTable("Append"));
  EXPECT_FALSE(Exists(kCalibrationTable));
  ASSERT_TRUE(WriteCalibrationTable("Clean"));
  EXPECT_FALSE(Exists(kCalibrationTable));

  ASSERT_TRUE(AnalyzeMeanders());
  MeanderCount = 1;
  ASSERT_TRUE(WriteCalibrationTable("Append"));
  const std::string row =
      "  29.000    0.500  -70.000   25.000  -72.750  -45.000    4.000    0.846   33.000\r\n";
  EXPECT_EQ(ReadText(kCalibrationTable), row);
  ASSERT_TRUE(WriteCalibrationTable("Append"));
  EXPECT_EQ(ReadText(kCalibrationTable), row + row);
  // A table left without its last line end keeps its rows apart.
  WriteText(kCalibrationTable, "1 2 3 4 5 6 7 8 9");
  ASSERT_TRUE(WriteCalibrationTable("Append"));
  EXPECT_EQ(ReadText(kCalibrationTable), "1 2 3 4 5 6 7 8 9\r\n" + row);
  ASSERT_TRUE(WriteCalibrationTable("Clean"));
  EXPECT_FALSE(Exists(kCalibrationTable));
}

TEST_F(Features, TrueInputEveryTenthSample) {
  using namespace Init_DC;
  Protocol = 1;
  CC.TypeOfInputIndex = 0;
  CC.I_stim = 10;
  CC.g_stim = 2;
  t_StartStim = 0;
  t_EndStim = 15;
  Init::SweepLength[1] = 25;
  ASSERT_TRUE(WriteTrueIG());
  // The command two samples earlier: none before 0 ms and from 15 ms on.
  EXPECT_EQ(ReadText(kTrueIGFile),
            "   0.000    0.000    0.000\r\n  10.000   10.000    2.000\r\n  20.000    0.000    0.000\r\n");
}

}  // namespace
