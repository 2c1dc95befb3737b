/*
 * Tests the SMOC protocol's event timing and conductance on two levels. SmocSteps sets the shared
 * SMOC record and the step globals itself, then calls SmocInit once and SmocStep for each step, so
 * no card is involved. A seed override makes the random intervals repeat from run to run.
 * SmocRefusal instead runs whole traces through FakeCardTrace, checking which rates and time
 * constants RunTrace refuses before it touches the card.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "FakeCardTrace.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "Random.h"
#include "RealTime.h"
#include "SMOCs.h"

namespace {

using namespace Init_DC;

// The protocol's step driven directly, the cell held at -50 mV, no stimulus.
class SmocSteps : public ::testing::Test {
 protected:
  // al and be are the rates in 1/s that match the ms time constants, so 5 ms gives 200 and 200 ms
  // gives 5.
  void SetUp() override {
    SMOC = {};
    SMOC.tau_raise = 5;
    SMOC.tau_decay = 200;
    SMOC.al = 1000 / SMOC.tau_raise;
    SMOC.be = 1000 / SMOC.tau_decay;
    SMOC.V_rev = -70;
    SMOC.OrderOfKinetics = 1;
    Protocol = 4;
    t_StartStim = 0;
    t_EndStim = 0;
    MembraneV = PreviousV = -50;
    Vus = -60;
    Random::SetSeedOverride(99);
  }
  // SMOC and Protocol are globals, so they are cleared here for the tests that run after.
  void TearDown() override {
    Random::SetSeedOverride(std::nullopt);
    SMOC = {};
    Protocol = 0;
  }
  // Runs steps 0..last; the event steps and the conductance of every step.
  std::vector<std::int64_t> Run(std::int64_t last, std::vector<double>* g = nullptr) {
    // SmocInit comes before step 0 so each call starts from its own state, as RandomIntervals
    // relies on when it calls the timing directly.
    SMOCs::SmocInit();
    std::vector<std::int64_t> events;
    for (std::int64_t n = 0; n <= last; ++n) {
      StepIndex = static_cast<std::int32_t>(n);
      CurrentTime = n * AcqTime;
      SMOCs::SmocStep();
      // An event step is one where the step left a positive Input.
      if (SMOC.Input > 0) events.push_back(n);
      if (g) g->push_back(SMOC.g);
    }
    return events;
  }
};

// At 10 Hz the period is 100 ms, which is 800 steps of 0.125 ms, so 2000 steps hold events at 0,
// 800 and 1600.
TEST_F(SmocSteps, FixedRateEventsFromStepZeroEveryPeriod) {
  AcqTime = 0.125;
  SMOC.rate = 10;
  EXPECT_EQ(Run(2000), (std::vector<std::int64_t>{0, 800, 1600}));
  EXPECT_EQ(SMOC.EventStep, 800);
  EXPECT_EQ(SMOC.Input, 0);
}

TEST_F(SmocSteps, FirstOrderJumpsByGmaxThenLosesAFixedFractionEachStep) {
  AcqTime = 0.05;
  SMOC.rate = 10;  // events at steps 0 and 2000
  SMOC.g_max = 1;
  std::vector<double> g;
  Run(2001, &g);
  EXPECT_EQ(g[0], 1);
  for (int n = 1; n < 2000; ++n) ASSERT_DOUBLE_EQ(g[n], g[n - 1] * (1 - 0.00025)) << n;
  EXPECT_DOUBLE_EQ(g[2000], g[1999] + 1);
  // The command is the conductance's current at the potential of the step.
  EXPECT_DOUBLE_EQ(CommandI, -(MembraneV - SMOC.V_rev) * g[2001]);
}

// With a 0.03 ms decay and 0.1 ms steps, g is 2 on each event step and exactly 0 otherwise, never
// negative. At 100 Hz the period is 100 steps.
TEST_F(SmocSteps, ADecayShorterThanAStepEmptiesTheConductanceWithoutFlippingItsSign) {
  AcqTime = 0.1;
  SMOC.tau_decay = 0.03;
  SMOC.rate = 100;
  SMOC.g_max = 2;
  std::vector<double> g;
  Run(300, &g);
  for (int n = 0; n <= 300; ++n) ASSERT_EQ(g[n], n % 100 == 0 ? 2 : 0) << n;
}

// At 1 Hz the next event would fall at step 20000, so 8000 steps (400 ms) hold only the event at
// step 0.
TEST_F(SmocSteps, AnIsolatedSecondOrderEventPeaksAtGmax) {
  AcqTime = 0.05;
  SMOC.OrderOfKinetics = 2;
  SMOC.rate = 1;  // one event in the 400 ms
  SMOC.g_max = 3;
  std::vector<double> g;
  Run(8000, &g);
  double peak = 0;
  for (double v : g) peak = std::max(peak, v);
  EXPECT_NEAR(peak, 3, 0.03);
}

TEST_F(SmocSteps, RandomIntervalsAreUniformBetweenOneStepAndTwiceTheMeanPeriod) {
  AcqTime = 0.1;
  SMOC.rate = 100;  // a mean of 100 steps
  SMOC.IfPoisson = 1;
  std::vector<std::int64_t> events;
  SMOCs::SmocInit();
  for (std::int64_t n = 0; events.size() < 10000; ++n) {
    StepIndex = static_cast<std::int32_t>(n);
    CurrentTime = n * AcqTime;
    SMOCs::SmocEventTiming();
    if (SMOC.Input > 0) events.push_back(n);
  }
  EXPECT_NE(events[0], 0);
  // This is twice the mean period in steps, trunc(2000 / 100 / 0.1) = 200.
  const std::int64_t longest = static_cast<std::int64_t>(std::trunc(2000 / SMOC.rate / AcqTime));
  // The first interval is counted from step 0, since the first event is not at step 0.
  double sum = events[0];
  for (std::size_t k = 1; k < events.size(); ++k) {
    const std::int64_t d = events[k] - events[k - 1];
    ASSERT_GE(d, 1);
    ASSERT_LE(d, longest);
    sum += d;
  }
  EXPECT_NEAR(sum / events.size(), 1000 / (SMOC.rate * AcqTime), 2);
}

TEST_F(SmocSteps, NoPositiveRateGivesNoEventsAndNoDrawsInEitherMode) {
  AcqTime = 0.1;
  SMOC.g_max = 1;
  for (const double rate : {0.0, -10.0}) {
    for (const int poisson : {0, 1}) {
      SMOC.rate = rate;
      SMOC.IfPoisson = poisson;
      EXPECT_TRUE(Run(1000).empty()) << rate << " " << poisson;
      // This draw equals the first draw after Seed(99) only if the run drew no random numbers.
      const std::uint64_t next = Random::Next();
      Random::Seed(99);
      EXPECT_EQ(next, Random::Next()) << rate << " " << poisson;  // the generator just as seeded
    }
  }
}

// At 1e-12 Hz the period is 1e15 ms, far beyond the step range.
TEST_F(SmocSteps, APeriodBeyondTheStepRangeGivesTheEventAtStepZeroOnly) {
  AcqTime = 0.1;
  SMOC.rate = 1e-12;
  EXPECT_EQ(Run(1000), (std::vector<std::int64_t>{0}));
}

TEST(SmocRefusal, ARateOrTimeConstantTheProtocolCannotUseIsRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double tauRaise, tauDecay, rate;
    int poisson;
    const char* message;  // empty: runs
  } cases[] = {
      {"usual", 5, 200, 10, 0, ""},
      {"one event per step", 5, 200, 10000, 0, ""},
      {"fixed period below a step", 5, 200, 10001, 0, "\"rate, Hz=\" of at most 10000.000 Hz"},
      {"random intervals below a step", 5, 200, 10001, 1, ""},
      {"no rate", 5, 200, 0, 1, ""},
      {"rate not a number", 5, 200, nan, 0, "\"rate, Hz=\""},
      {"infinite rate", 5, 200, inf, 1, "\"rate, Hz=\""},
      {"negative tau_raise", -5, 200, 10, 0, "\"tau_raise, ms=\""},
      {"tau_raise not a number", nan, 200, 10, 0, "\"tau_raise, ms=\""},
      {"negative tau_decay", 5, -1, 10, 0, "\"tau_decay, ms=\""},
      {"infinite tau_decay", 5, inf, 10, 0, "\"tau_decay, ms=\""},
  };
  for (const Case& c : cases) {
    for (const int protocol : {4, 1}) {
      FakeCardTrace trace;
      Measurement::Choices.ProtocolItemIndex = protocol;
      SMOC = {};
      SMOC.tau_raise = c.tauRaise;
      SMOC.tau_decay = c.tauDecay;
      SMOC.al = 1000 / c.tauRaise;
      SMOC.be = 1000 / c.tauDecay;
      SMOC.rate = c.rate;
      SMOC.IfPoisson = c.poisson;
      SMOC.OrderOfKinetics = 2;
      SMOC.g_max = 1;
      // Only protocol 4 checks these values, so under protocol 1 every case runs.
      const bool refused = protocol == 4 && *c.message;
      EXPECT_EQ(RealTime::RunTrace(), !refused) << c.what;
      if (refused) {
        ASSERT_EQ(trace.refused.size(), 1u) << c.what;
        EXPECT_NE(trace.refused[0].find(c.message), std::string::npos) << c.what << ": " << trace.refused[0];
        // An empty call log shows the refusal came before any card call.
        EXPECT_TRUE(trace.card.CallLog().empty()) << c.what;
      }
    }
  }
  SMOC = {};
}

}  // namespace
