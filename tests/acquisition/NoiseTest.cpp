/*
 * Tests the noise step, which keeps two Euler-stepped decaying processes. xI is current noise that
 * is added as it stands. xG is conductance noise that is multiplied by the distance of MembraneV
 * from Vus. The fixture fixes the step, potentials, time constants and seed, and clears Noise
 * before and after each test. The tests cover zero amplitude, the reversal potential, an exact
 * seeded replay, the stationary moments over two million steps, and which settings make RunTrace
 * refuse.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FakeCardTrace.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "NoiseO.h"
#include "Random.h"
#include "RealTime.h"

namespace {

using namespace Init_DC;

class NoiseSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    AcqTime = 0.03;
    Vus = -70;
    MembraneV = -50;
    // Clearing Noise zeroes both amplitudes and both process states before the time constants are
    // set.
    Noise = {};
    Noise.tau_I = Noise.tau_G = 3;
    Random::Seed(17);
  }
  void TearDown() override { Noise = {}; }
  // CommandI after one step from 0.
  static double Added() {
    // Zeroing CommandI first makes the return value only the noise this step added.
    CommandI = 0;
    NoiseO::NoiseStep();
    return CommandI;
  }
};

TEST_F(NoiseSteps, NoAmplitudeAddsNothingWhateverTheTimeConstants) {
  // With no amplitude, even a zero, negative or NaN time constant leaves both states at exactly 0.
  for (const double tau : {3.0, 0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    Noise.tau_I = Noise.tau_G = tau;
    NoiseO::NoiseInit();
    for (int k = 0; k < 100; ++k) ASSERT_EQ(Added(), 0) << tau;
    EXPECT_EQ(Noise.xI, 0);
    EXPECT_EQ(Noise.xG, 0);
  }
}

TEST_F(NoiseSteps, AtTheReversalPotentialTheConductanceNoiseAddsNoCurrent) {
  Noise.sgm_G = 2;
  MembraneV = Vus;
  NoiseO::NoiseInit();
  for (int k = 0; k < 100; ++k) ASSERT_EQ(Added(), 0);
  // xG still moves; only its current vanishes, because MembraneV - Vus is 0.
  EXPECT_NE(Noise.xG, 0);
}

TEST_F(NoiseSteps, ASeededRunIsTheFormulasWithTheCurrentDrawnFirst) {
  Noise.sgm_I = 10;
  Noise.sgm_G = 0.5;
  Noise.tau_G = 7;
  NoiseO::NoiseInit();
  std::vector<double> r;
  // These draws are the reference. Reseeding with 17 makes NoiseStep draw the same values.
  for (int k = 0; k < 40; ++k) r.push_back(Random::Gaussian(0, 1));
  Random::Seed(17);
  double xI = 0, xG = 0;
  for (int k = 0; k < 20; ++k) {
    MembraneV = -60 + k;
    // For each step, the even draw goes to the current process and the odd draw goes to the
    // conductance process, in that order.
    xI = xI - AcqTime / Noise.tau_I * xI + std::sqrt(2 * AcqTime / Noise.tau_I) * Noise.sgm_I * r[2 * k];
    xG = xG - AcqTime / Noise.tau_G * xG + std::sqrt(2 * AcqTime / Noise.tau_G) * Noise.sgm_G * r[2 * k + 1];
    // The comparison is exact equality, because the replay does the same arithmetic in the same
    // order.
    ASSERT_EQ(Added(), 0 + xI - (MembraneV - Vus) * xG) << k;
    ASSERT_EQ(Noise.xI, xI) << k;
    ASSERT_EQ(Noise.xG, xG) << k;
  }
}

// Two million steps of 0.03 ms with tau 3 ms: the Euler process's stationary spread and its memory.
TEST_F(NoiseSteps, StationaryStatisticsOfBothProcesses) {
  Noise.sgm_I = 10;
  Noise.sgm_G = 10;
  MembraneV = Vus;
  NoiseO::NoiseInit();
  constexpr int kSteps = 2000000;
  constexpr int kLag = 100;  // tau / AcqTime
  std::vector<double> xi(kSteps), xg(kSteps);
  for (int k = 0; k < kSteps; ++k) {
    NoiseO::NoiseStep();
    xi[k] = Noise.xI;
    xg[k] = Noise.xG;
  }
  // For the Euler update with a = dt/tau, the variance is sgm^2 / (1 - a/2). Here that gives 10 /
  // sqrt(0.995), which is about 10.025.
  const double expectedSd = 10 / std::sqrt(1 - AcqTime / (2 * 3));
  // Each step keeps a factor 1 - a = 0.99, so after 100 steps the correlation is 0.99^100, about
  // 0.366.
  const double expectedLagCorr = std::pow(1 - AcqTime / 3, kLag);
  auto mean = [](const std::vector<double>& x) {
    double s = 0;
    for (double v : x) s += v;
    return s / x.size();
  };
  auto covariance = [](const std::vector<double>& a, double ma, const std::vector<double>& b, double mb,
                       int lag) {
    double s = 0;
    for (std::size_t k = 0; k + lag < a.size(); ++k) s += (a[k] - ma) * (b[k + lag] - mb);
    return s / (a.size() - lag);
  };
  const double mi = mean(xi), mg = mean(xg);
  const double vi = covariance(xi, mi, xi, mi, 0), vg = covariance(xg, mg, xg, mg, 0);
  for (const auto& [m, v, lagged] : {std::tuple{mi, vi, covariance(xi, mi, xi, mi, kLag)},
                                     std::tuple{mg, vg, covariance(xg, mg, xg, mg, kLag)}}) {
    EXPECT_LT(std::abs(m), 0.5);
    EXPECT_NEAR(std::sqrt(v), expectedSd, 0.02 * expectedSd);
    EXPECT_NEAR(lagged / v, expectedLagCorr, 0.025);
  }
  // The two processes use separate draws, so their correlation is near zero.
  EXPECT_LT(std::abs(covariance(xi, mi, xg, mg, 0) / std::sqrt(vi * vg)), 0.035);
}

TEST(NoiseRefusal, AProcessWithAnAmplitudeNeedsAFiniteTimeConstantAboveHalfAStep) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double tauI, sgmI, tauG, sgmG;
    const char* message;  // empty: runs
  } cases[] = {
      {"usual", 3, 10, 3, 1, ""},
      {"no amplitudes, no time constants", 0, 0, -1, 0, ""},
      {"tau_I 0", 0, 10, 3, 0, "\"tau_I, ms=\""},
      {"tau_I negative", -3, 10, 3, 0, "\"tau_I, ms=\""},
      {"tau_I half a step", 0.05, 10, 3, 0, "\"tau_I, ms=\" above half a control step (0.0500 ms)"},
      {"tau_I just above half a step", 0.0501, 10, 3, 0, ""},
      {"tau_I not a number", nan, 10, 3, 0, "\"tau_I, ms=\""},
      {"tau_I infinite", inf, 10, 3, 0, "\"tau_I, ms=\""},
      {"tau_G below half a step", 3, 10, 0.04, 1, "\"tau_G, ms=\""},
      {"tau_G free without sgm_G", 3, 10, 0, 0, ""},
      {"sgm_I not a number", 3, nan, 3, 0, "\"sgm_I, pA=\""},
      {"sgm_G infinite", 3, 0, 3, inf, "\"sgm_G, nS=\""},
  };
  for (const Case& c : cases) {
    // When Noise is not chosen, no setting is checked and every case runs.
    for (const bool checked : {true, false}) {
      FakeCardTrace trace;
      // The values are listed in Noise's own member order: both time constants, then both
      // amplitudes, then two zeros.
      Noise = {c.tauI, c.tauG, c.sgmI, c.sgmG, 0, 0};
      Measurement::Choices.Noise = checked;
      // A case is refused only when Noise is chosen and its message text is non-empty.
      const bool refused = checked && *c.message;
      EXPECT_EQ(RealTime::RunTrace(), !refused) << c.what;
      if (refused) {
        ASSERT_EQ(trace.refused.size(), 1u) << c.what;
        EXPECT_NE(trace.refused[0].find(c.message), std::string::npos) << c.what << ": " << trace.refused[0];
        EXPECT_TRUE(trace.card.CallLog().empty()) << c.what;
      } else {
        for (int n = 0; n <= i_end; ++n) ASSERT_TRUE(std::isfinite(Icom[n])) << c.what;
      }
    }
  }
  // Clears the settings so that later tests in the process start without noise.
  Noise = {};
}

}  // namespace
