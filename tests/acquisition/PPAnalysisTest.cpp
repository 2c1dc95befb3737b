/*
 * Tests the passive-property analysis, which reads the t, V and Icom arrays. It takes the mean V
 * over a baseline interval and over an interval during the step, and hands the current and the
 * mean difference to the sink as one point. It adds a line through ±I_step with slope 1/G_L. It
 * also draws the recorded charging curve beside an exponential with the entered tau_m. The fixture
 * records every sink call and every warning, and builds synthetic traces with a known step and
 * time constant.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "EngineSinks.h"
#include "FakeCardTrace.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "PP_Analysis.h"
#include "RealTime.h"

namespace {

using namespace Init_DC;

// Holds whatever the analysis passed to the sink, so that tests can inspect it.
struct Drawn {
  std::vector<std::pair<double, double>> points;
  std::vector<double> lineI, lineDV;
  std::vector<double> t, v, fit;
  int curvesDrawn = 0;
};

// A 1000 ms trace of 0.125 ms steps in the arrays: -70 mV until t_StartStim, then `stepMv` on top with
// `tauM`, Icom the step's current.
class PassiveAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureTraceArrays());
    AcqTime = 0.125;
    t_StartStim = 100;
    t_EndStim = 700;
    PP = {};
    // The first interval lies before the step starts at 100 ms. The second lies well inside the
    // step, which runs from 100 to 700 ms.
    PP.t1_start = 40;
    PP.t1_end = 100;
    PP.t2_start = 350;
    PP.t2_end = 550;
    PP.tau_m = 20;
    // The lambdas capture this, so TearDown replaces the sink before the fixture goes away.
    PP_Analysis::SetSink({.AddPoint = [this](double I, double dV) { drawn.points.emplace_back(I, dV); },
                          .SetLine =
                              [this](const std::vector<double>& I, const std::vector<double>& dV) {
                                drawn.lineI = I;
                                drawn.lineDV = dV;
                              },
                          .SetChargingCurves =
                              [this](const std::vector<double>& t, const std::vector<double>& v,
                                     const std::vector<double>& fit) {
                                drawn.t = t;
                                drawn.v = v;
                                drawn.fit = fit;
                                ++drawn.curvesDrawn;
                              },
                          .ProcessMessages = {}});
    EngineSinks::Warning = [this](std::string_view s) { warnings.emplace_back(s); };
  }
  void TearDown() override {
    PP_Analysis::SetSink({});
    EngineSinks::Reset();
    PP = {};
  }
  void Trace(double currentPa, double stepMv, double tauM, std::int32_t last = 8000) {
    // With the default last sample of 8000, the trace lasts 8000 * 0.125 = 1000 ms.
    i_end = last;
    for (std::int32_t n = 0; n <= last; ++n) {
      const double time = n * AcqTime;
      t[n] = time;
      const bool on = time >= t_StartStim && time < t_EndStim;
      // With tauM 1 the step has settled long before 350 ms, so the second interval averages -70 +
      // stepMv.
      V[n] = -70 + (on ? stepMv * (1 - std::exp(-(time - t_StartStim) / tauM)) : 0);
      Icom[n] = on ? currentPa : 0;
      Ireal[n] = 0;
    }
  }
  Drawn drawn;
  std::vector<std::string> warnings;
};

TEST_F(PassiveAnalysis, AStepOfMinus100PaMovingTheMeanByMinus10MvIsThePointOnTheLineOfGL10) {
  Trace(-100, -10, 1);
  PP.G_L = 10;
  PP_Analysis::PpAnalyzeTrace();
  ASSERT_EQ(drawn.points.size(), 1u);
  EXPECT_EQ(drawn.points[0].first, -100);
  // The mean of -80 mV minus the baseline of -70 mV gives -10.
  EXPECT_NEAR(drawn.points[0].second, -10, 1e-9);
  EXPECT_DOUBLE_EQ(PP.V1_mean, -70);
  // pA divided by nS gives mV, so with G_L 10 the line runs from dV -10 at -100 pA to dV 10 at 100
  // pA.
  EXPECT_EQ(drawn.lineI, (std::vector<double>{-100, 100}));
  EXPECT_EQ(drawn.lineDV, (std::vector<double>{-10, 10}));
  EXPECT_TRUE(warnings.empty());
  // The per-step values end at the last sample, as the loop leaves them.
  EXPECT_EQ(StepIndex, 8000);
  // The last sample is 8000, and 8000 * 0.125 = 1000.
  EXPECT_EQ(CurrentTime, 1000);
}

TEST_F(PassiveAnalysis, NoLineWithoutAPositiveGL) {
  Trace(-100, -10, 1);
  for (const double gL : {0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
    PP.G_L = gL;
    // Seeded with a value so that a cleared line can be told apart from one that was never set.
    drawn.lineI = {1};
    PP_Analysis::FitGL();
    EXPECT_TRUE(drawn.lineI.empty()) << gL;
  }
}

TEST_F(PassiveAnalysis, TheChargingCurvesCoverTwentyMsBeforeToTenTauAfterTheStepStart) {
  Trace(-100, -10, 20);
  PP_Analysis::PpAnalyzeTrace();
  // The window runs from 100 - 20 = 80 ms (sample 640) to 100 + 10 * 20 = 300 ms (sample 2400).
  ASSERT_EQ(drawn.t.size(), 2400u - 640u + 1u);  // k from 640 to 2400
  EXPECT_EQ(drawn.t.front(), 80);
  EXPECT_EQ(drawn.t.back(), 300);
  double worst = 0;
  for (std::size_t k = 0; k < drawn.t.size(); ++k)
    worst = std::max(worst, std::abs(drawn.fit[k] - drawn.v[k]));
  EXPECT_LT(worst, 1e-3);  // the entered tau_m is the trace's

  // The window would start at -10 ms, so it is clamped to the first sample.
  t_StartStim = 10;
  PP_Analysis::FitTauM();
  EXPECT_EQ(drawn.t.front(), 0);
}

TEST_F(PassiveAnalysis, ALongTauMStopsAtTheEndOfTheTraceAndAnUnusableOneLeavesTheCurves) {
  Trace(-100, -10, 20, 4000);  // a shorter trace than the arrays once held
  PP.tau_m = 1e6;
  PP_Analysis::FitTauM();
  // 10 * tau_m lies far past the end, so the curve stops at sample 4000, which is 500 ms.
  EXPECT_EQ(drawn.t.back(), 500);
  const int drawnSoFar = drawn.curvesDrawn;
  for (const double tau :
       {0.0, 1e30, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    PP.tau_m = tau;
    PP_Analysis::FitTauM();
    // A tau_m of zero, a huge value, infinity or NaN leaves the curves as last drawn.
    EXPECT_EQ(drawn.curvesDrawn, drawnSoFar) << tau;
  }
}

TEST_F(PassiveAnalysis, AnIntervalWithoutSamplesAddsNoPointAndSaysWhich) {
  struct Case {
    const char* what;
    double t1Start, t1End, t2Start, t2End;
    const char* named;
  } cases[] = {
      {"first interval after the trace", 1500, 1600, 350, 550,
       "\"t1_start, ms=\" (1500.0) to \"t1_end, ms=\""},
      {"second interval reversed", 40, 100, 550, 350, "\"t2_start, ms=\" (550.0) to \"t2_end, ms=\""},
      {"second interval empty", 40, 100, 350, 350, "\"t2_start, ms=\""},
  };
  for (const Case& c : cases) {
    Trace(-100, -10, 1);
    // These values are left from an earlier trial. The test shows that I_step is reset to 0 and
    // the means are recomputed.
    PP.I_step = -50;  // the previous trial's
    PP.V1_mean = PP.V2_mean = 5;
    PP.t1_start = c.t1Start;
    PP.t1_end = c.t1End;
    PP.t2_start = c.t2Start;
    PP.t2_end = c.t2End;
    drawn.points.clear();
    warnings.clear();
    PP_Analysis::PpAnalyzeTrace();
    EXPECT_TRUE(drawn.points.empty()) << c.what;
    EXPECT_EQ(PP.I_step, 0) << c.what;
    ASSERT_EQ(warnings.size(), 1u) << c.what;
    EXPECT_NE(warnings[0].find(c.named), std::string::npos) << c.what << ": " << warnings[0];
    // The interval that had samples keeps its mean.
    if (c.t1Start == 40) {
      EXPECT_DOUBLE_EQ(PP.V1_mean, -70) << c.what;
    } else {
      // With a -10 mV step at tau 1, the stepped interval averages -80.
      EXPECT_NEAR(PP.V2_mean, -80, 1e-9) << c.what;
    }
  }
}

TEST(PassiveProtocol, EveryTraceLasts1000MsAndTheSeriesHasNStepsTrials) {
  FakeCardTrace trace;
  Measurement::Choices.ProtocolItemIndex = 2;
  AcqTime = 0.125;
  T_end = 3;
  PP.N_steps = 5;
  ASSERT_TRUE(RealTime::RunTrace());
  // Protocol item 2 fixes 1000 ms, so i_end is 1000 / 0.125 = 8000 whatever T_end says.
  EXPECT_EQ(i_end, 8000);
  EXPECT_EQ(SeriesLength, 5);

  AcqTime = 1e-7;  // 1e10 steps in 1000 ms
  T_end = 0.0001;
  // At this step size 1000 ms would need 1e10 samples, and the run is refused with a message about
  // the 1000 ms.
  EXPECT_FALSE(RealTime::RunTrace());
  ASSERT_EQ(trace.refused.size(), 1u);
  EXPECT_NE(trace.refused[0].find("1000 ms"), std::string::npos) << trace.refused[0];
  // Clears N_steps and the other settings for later tests.
  PP = {};
}

}  // namespace
