/*
 * Tests the firing clamp's meander on a scripted card. The tests check how rate and pulse duration
 * become step counts, and the pulse currents each step writes to Icom. They check the warnings
 * given when the potential stays above or falls below Vmin, and the refusals of unusable settings
 * before any card call. Every test sets the shared FC_online state and leaves it zeroed, so no
 * test depends on the one before it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FakeCardTrace.h"
#include "FiringClamp.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "RealTime.h"
#include "WarningLines.h"

namespace {

using namespace Init_DC;

// A "Current-Clamp" trace without stimulus on the scripted card at a constant potential, the clamp on.
struct ClampedTrace : FakeCardTrace {
  // Every card read returns the same triple, potentialMv / 100 in its second place, so the cell
  // sits at one potential for the whole trace.
  ClampedTrace(double acqTime, double tEnd, double potentialMv) {
    AcqTime = acqTime;
    T_end = tEnd;
    FC_online = {};
    FC_online.rate = 200;
    FC_online.PositivePulseDuration = 0.81;
    FC_online.PositivePulseCurrent = 800;
    FC_online.NegativePulseCurrent = 400;
    FC_online.Vmin = -75;
    Measurement::Choices.FiringClamp = true;
    card.DefaultRead = {0, potentialMv / 100, 0};
  }
  // Zeroing FC_online here keeps later tests from inheriting this test's rate, currents or step
  // counts.
  ~ClampedTrace() { FC_online = {}; }
};

// Worked numbers: a 200 Hz period is 5 ms, and 5 / 0.03 = 166.7 truncates to 166 steps. A 0.81 ms
// pulse is 0.81 / 0.03 = 27 steps. FiringClampInit also clears Pulse.
TEST(FiringClamp, StepCountsOfTheMeander) {
  FakeCardTrace trace;
  AcqTime = 0.03;
  i_end = 33333;
  FC_online.rate = 200;
  FC_online.PositivePulseDuration = 0.81;
  FC_online.Pulse = -400;
  FiringClamp::FiringClampInit();
  EXPECT_EQ(FC_online.PeriodSteps, 166);
  EXPECT_EQ(FC_online.PositivePulseSteps, 27);
  EXPECT_EQ(FC_online.LastStep, 31667);
  EXPECT_EQ(FC_online.Pulse, 0);
  FC_online = {};
}

TEST(FiringClamp, ACellThatNeverFallsBelowVminWarnsFromTheThirdPeriodOnAndTheMeanderGoesOn) {
  ClampedTrace trace(0.1, 60, -60);  // 20 steps a period, 8 of them positive; the last step 100
  FC_online.rate = 500;
  ASSERT_TRUE(RealTime::RunTrace());
  EXPECT_EQ(FC_online.PeriodSteps, 20);
  EXPECT_EQ(FC_online.PositivePulseSteps, 8);
  EXPECT_EQ(FC_online.LastStep, 100);
  for (int n = 0; n < 600; ++n) {
    // No current flows before the first period starts at step 20 or after LastStep 100. Within a
    // period, the first 8 steps carry +800 and the other 12 carry -400.
    const double expected = n < 20 || n > 100 ? 0 : (n % 20 < 8 ? 800 : -400);
    ASSERT_EQ(Icom[n], expected) << n;
  }
  // Period starts 40, 60, 80 and 100 find the negative pulse still on.
  const std::vector<std::string> lines = WarningLines(trace.warnings);
  ASSERT_EQ(lines.size(), 4u);
  for (const std::string& l : lines) EXPECT_EQ(l, "FC error: negative step has reached positive pulse!");
}

TEST(FiringClamp, ACellAlwaysBelowVminWarnsAtTheEndOfEachPositivePulseUpToTheLastStep) {
  // At 0.03 ms the period is 166 steps and the positive pulse is 27. Because -80 mV is below Vmin,
  // each positive pulse ends in a warning.
  ClampedTrace trace(0.03, 100, -80);
  ASSERT_TRUE(RealTime::RunTrace());
  const std::vector<std::string> lines = WarningLines(trace.warnings);
  ASSERT_EQ(trace.warnings.size(), 1u);  // one drain, after the trace
  ASSERT_EQ(lines.size(), 9u);
  // The first meander period starts at step 166, and its pulse ends at step 166 + 27 = 193, which
  // is 5.79 ms. The ninth pulse ends at 1494 + 27 = 1521 steps, which is 45.6 ms.
  EXPECT_EQ(lines.front(), "FC error: V<Vmin before negative pulse! Time=   5.8ms");
  EXPECT_EQ(lines.back(), "FC error: V<Vmin before negative pulse! Time=  45.6ms");
  // The negative pulse is switched off on the step after it started.
  EXPECT_EQ(Icom[166], 800);
  EXPECT_EQ(Icom[192], 800);
  // Step 193 is the first step after the 27 positive steps from 166 to 192.
  EXPECT_EQ(Icom[193], -400);
  EXPECT_EQ(Icom[194], 0);
}

TEST(FiringClamp, WarningWordingAtAFractionalTime) {
  std::string line;
  FiringClamp::DescribeVBelowVminBeforeNegative(line, 312.5);
  // The time is right-aligned in six characters with one decimal, as " 312.5" here and "   5.8"
  // above.
  EXPECT_EQ(line, "FC error: V<Vmin before negative pulse! Time= 312.5ms");
}

TEST(FiringClamp, RefusalsNameTheControlAndAllowTheEdgesOfThePulse) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double rate, duration, positive, vmin;
    const char* message;  // empty: runs
  } cases[] = {
      {"rate 0", 0, 0, 800, -75, "\"rate_FC, Hz\" above 0"},
      {"negative rate", -200, 0, 800, -75, "\"rate_FC, Hz\""},
      {"rate not a number", nan, 0, 800, -75, "\"rate_FC, Hz\""},
      {"infinite rate", inf, 0, 800, -75, "\"rate_FC, Hz\""},
      {"period below a step", 10001, 0, 800, -75, "at most 10000.000 Hz"},
      {"one step a period", 10000, 0, 800, -75, ""},
      {"pulse one step beyond the period", 1000, 1.1, 800, -75, "\"PositivePulseDuration_FC, ms\" from 0"},
      {"negative pulse", 1000, -0.1, 800, -75, "\"PositivePulseDuration_FC, ms\""},
      {"pulse not a number", 1000, nan, 800, -75, "positive pulse duration"},
      {"pulse fills the period", 1000, 1, 800, -75, ""},
      {"no pulse", 1000, 0, 800, -75, ""},
      {"current not a number", 1000, 0.5, nan, -75, "\"PositivePulseCurrent_FC, nA\""},
      {"Vmin not a number", 1000, 0.5, 800, nan, "\"Vmin_FC, mV\""},
  };
  for (const Case& c : cases) {
    // Every case runs with the clamp both on and off. Only the run with the clamp on may be
    // refused.
    for (const bool checked : {true, false}) {
      ClampedTrace trace(0.1, 1, -60);
      FC_online.rate = c.rate;
      FC_online.PositivePulseDuration = c.duration;
      FC_online.PositivePulseCurrent = c.positive;
      FC_online.Vmin = c.vmin;
      // The value 7 marks FiringClampInit as not yet run, since a run overwrites it.
      FC_online.PeriodSteps = 7;
      Measurement::Choices.FiringClamp = checked;
      const bool ran = RealTime::RunTrace();
      // A case refuses only when the clamp is on and its message is not empty.
      const bool refused = checked && *c.message;
      EXPECT_EQ(ran, !refused) << c.what;
      if (refused) {
        ASSERT_EQ(trace.refused.size(), 1u) << c.what;
        EXPECT_NE(trace.refused[0].find(c.message), std::string::npos) << c.what << ": " << trace.refused[0];
        EXPECT_TRUE(trace.card.CallLog().empty()) << c.what;
        EXPECT_EQ(FC_online.PeriodSteps, 7) << c.what;  // nothing initialised
      } else {
        EXPECT_TRUE(trace.refused.empty()) << c.what;
        EXPECT_NE(FC_online.PeriodSteps, 7) << c.what;  // the initialisation ran, checked or not
      }
    }
  }
}

// Both allowed edges start the positive pulse and its end on the same step, where the period start wins:
// the positive pulse then lasts the whole period.
TEST(FiringClamp, APulseAsLongAsThePeriodOrOfNoStepsFillsThePeriod) {
  for (const double duration : {1.0, 0.0}) {
    ClampedTrace trace(0.1, 60, -60);
    FC_online.rate = 1000;
    // At 1000 Hz and 0.1 ms steps, the period is 10 steps. Because V stays at -60 mV above Vmin
    // and no negative pulse is ever reached, no warning is expected.
    FC_online.PositivePulseDuration = duration;  // 10 or 0 steps of a 10-step period
    ASSERT_TRUE(RealTime::RunTrace());
    for (int n = 10; n <= 100; ++n) ASSERT_EQ(Icom[n], 800) << n;
    EXPECT_TRUE(trace.warnings.empty());
  }
}

}  // namespace
