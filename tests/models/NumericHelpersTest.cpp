/*
 * Checks the numeric helpers the channel models share, the linear solver used for kinetic-scheme
 * steady states, the dual-exponential synapse step and the channel class registry. Most helper
 * checks are one table of label, computed value and expected value under a single relative
 * tolerance. The solver gets a random but connected 26-state balance system and a hand-built
 * system that forces a row exchange. The synapse step is compared with closed-form responses and,
 * bit for bit, with its precomputed-factor variant.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "ChannelO.h"
#include "ChannelRegistry.h"
#include "GatedChannelO.h"

namespace {

// Quiet NaN used to probe how helpers order and reject non-numbers.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct HelperCase {
  const char* what;
  double got;
  double expected;
};

TEST(NumericHelpers, TableOfValues) {
  // The expected values fix each helper's conventions: ExpClamped gives 0 below -20 and caps its
  // argument at 20; ExpEulerFactor takes dt in seconds and tau in milliseconds (1e-4 s over 0.1 ms
  // gives 1 - e^-1) and gives 1 for tau <= 0; IntPowerD takes the exponent first, so IntPowerD(2,
  // 3) is 3^2 = 9; PowerD gives 0 for a non-positive base.
  const HelperCase cases[] = {
      {"ExpClamped(-20) is not yet clamped", ExpClamped(-20), std::exp(-20.0)},
      {"ExpClamped(-20.0001) is 0", ExpClamped(-20.0001), 0},
      {"ExpClamped(25) is e^20", ExpClamped(25), std::exp(20.0)},
      {"ExpClamped(20) is e^20", ExpClamped(20), std::exp(20.0)},
      {"ExpEulerFactor with tau 0 jumps", ExpEulerFactor(1e-4, 0), 1},
      {"ExpEulerFactor with negative tau jumps", ExpEulerFactor(1e-4, -5), 1},
      {"ExpEulerFactor(1e-4 s, 0.1 ms)", ExpEulerFactor(1e-4, 0.1), 1 - std::exp(-1.0)},
      {"Vtrap at its singularity", Vtrap(0, 5), 5},
      {"Vtrap just inside the series branch", Vtrap(4e-6, 5), 5 * (1 - 4e-6 / 5 / 2)},
      {"Vtrap away from it", Vtrap(10, 5), 10 / (std::exp(2.0) - 1)},
      {"RateExpLinear form 1 is Vtrap", RateExpLinear(3, 7, 1), Vtrap(3, 7)},
      {"RateExpLinear form 0 is the exponential", RateExpLinear(10, 10, 0), std::exp(1.0)},
      {"RateExpLinear form -1", RateExpLinear(2, 4, -1), 2 / (std::exp(0.5) + 1)},
      {"RateInvExp form -1", RateInvExp(30, 10, -1), 1 / (std::exp(3.0) + 1)},
      {"MaxD of equal values", MaxD(1, 1), 1},
      {"MinD of equal values", MinD(1, 1), 1},
      {"MaxD", MaxD(-2, 3), 3},
      {"MinD", MinD(-2, 3), -2},
      {"MaxD(NaN, b) gives b", MaxD(kNaN, 2), 2},
      {"MinD(NaN, b) gives b", MinD(kNaN, 2), 2},
      {"IntPowerD(-2, 2)", IntPowerD(-2, 2), 0.25},
      {"IntPowerD(0, 7)", IntPowerD(0, 7), 1},
      {"IntPowerD(2, 3): exponent first", IntPowerD(2, 3), 9},
      {"IntPowerD(4, 3)", IntPowerD(4, 3), 81},
      {"IntPowerD(5, 2)", IntPowerD(5, 2), 32},
      {"IntPowerD(1, -3)", IntPowerD(1, -3), -3},
      {"PowerD(8, 1/3)", PowerD(8, 1.0 / 3), 2},
      {"PowerD of a non-positive base", PowerD(0, 2), 0},
      {"AbsD", AbsD(-1.5), 1.5},
      {"BoolToInt(true)", double(BoolToInt(true)), 1},
      {"BoolToInt(false)", double(BoolToInt(false)), 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.got, c.expected, 1e-12 * (1 + std::fabs(c.expected))) << c.what;
  // With NaN second the result is NaN, with NaN first it is the other value: MaxD and MinD are not
  // symmetric in NaN.
  EXPECT_TRUE(std::isnan(MaxD(2, kNaN)));
  EXPECT_TRUE(std::isnan(MinD(2, kNaN)));
}

TEST(NumericHelpers, VtrapIsContinuousAcrossItsSeriesBranch) {
  // Either side of |x/y| = 1e-6 and at the singularity the two formulas must agree closely.
  for (double y : {5.0, -7.2, 0.5}) {
    for (double x :
         {-2e-6 * std::fabs(y), -0.9e-6 * std::fabs(y), 0.0, 0.9e-6 * std::fabs(y), 2e-6 * std::fabs(y)}) {
      // expm1 keeps full precision for small x/y, and y is the limit at x = 0; the 0.9e-6|y|
      // points fall in the series branch, the 2e-6|y| points in the exponential one.
      const double exact = x == 0 ? y : x / std::expm1(x / y);
      EXPECT_NEAR(Vtrap(x, y), exact, 1e-9 * std::fabs(y)) << "x=" << x << " y=" << y;
    }
  }
}

TEST(NumericHelpers, NullChannelContributesNothing) {
  TNullChannel channel;
  channel.InitGates();
  EXPECT_EQ(channel.Advance(), 0);
  EXPECT_EQ(channel.OpenFraction(1, 1, 1), 0);
}

// The steady state of a 26-state kinetic scheme: the balance equations with one replaced by the
// normalisation.
TEST(SolveLinearSystem, SolvesTheBalanceOfA26StateScheme) {
  constexpr int n = 26;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> rate(0.01, 5.0);
  // Random rates M[i][j] from state i to j always include the neighbours i±1, so every state
  // reaches every other and the steady state is unique and strictly positive.
  LinearMatrix M{};
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (i != j && (j == i + 1 || j == i - 1 || rng() % 4 == 0)) M[i][j] = rate(rng);
  LinearMatrix A{};
  LinearVector B{};
  // Row i is inflow minus outflow of state i: A[i][j] = M[j][i] off the diagonal, and the diagonal
  // loses the sum of i's outgoing rates. These rows are linearly dependent, so the last is
  // replaced by the normalisation sum X = 1.
  for (int i = 0; i < n; ++i) {
    double out = 0;
    for (int j = 0; j < n; ++j) {
      A[i][j] += M[j][i];
      out += M[i][j];
    }
    A[i][i] -= out;
  }
  for (int j = 0; j < n; ++j) A[n - 1][j] = 1;
  B[n - 1] = 1;
  // Kept to check that the solver leaves its input matrix unchanged.
  const LinearMatrix A0 = A;
  LinearVector X{};
  ASSERT_TRUE(SolveLinearSystem(n, A, B, X));
  EXPECT_EQ(A, A0) << "the matrix is taken by value";
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    EXPECT_GT(X[i], 0);
    sum += X[i];
  }
  EXPECT_NEAR(sum, 1, 1e-12);
  // Balance must hold for every state, including the one whose row was replaced by the
  // normalisation.
  for (int i = 0; i < n; ++i) {
    double flux = 0;
    for (int j = 0; j < n; ++j) flux += M[j][i] * X[j] - M[i][j] * X[i];
    EXPECT_NEAR(flux, 0, 1e-12) << "state " << i;
  }
}

TEST(SolveLinearSystem, ExchangesATinyPivotWithTheFirstNonZeroRowBelow) {
  // Row 0 has a pivot of 1e-21, row 1 a zero in the pivot column, row 2 the value 2: rows 0 and 2 change
  // places.
  LinearMatrix A{};
  LinearVector B{};
  A[0] = {1e-21, 1, 1};
  A[1] = {0, 3, 1};
  A[2] = {2, 1, 4};
  const double x[3] = {1, -2, 3};
  // B comes from the known solution (1, -2, 3), so the solver must recover it despite the 1e-21
  // pivot.
  for (int r = 0; r < 3; ++r) B[r] = A[r][0] * x[0] + A[r][1] * x[1] + A[r][2] * x[2];
  LinearVector X{};
  ASSERT_TRUE(SolveLinearSystem(3, A, B, X));
  for (int r = 0; r < 3; ++r) EXPECT_NEAR(X[r], x[r], 1e-12);
}

TEST(SolveLinearSystem, RefusesSingularSystemsAndBadSizes) {
  LinearMatrix A{};
  LinearVector B{};
  A[0] = {1, 2};
  A[1] = {2, 4};
  B[0] = 1;
  B[1] = 2;
  LinearVector X{};
  // A marker: a refused system must leave X as it was.
  X[0] = 42;
  // Row 1 is twice row 0, so the system is singular.
  EXPECT_FALSE(SolveLinearSystem(2, A, B, X));
  EXPECT_EQ(X[0], 42) << "X untouched";
  A[0] = {0, 1};
  A[1] = {0, 1};
  // Column 0 is all zero, so no row can supply a pivot.
  EXPECT_FALSE(SolveLinearSystem(2, A, B, X)) << "no row to exchange with";
  // Sizes 1 and 27 are refused whatever the matrix holds.
  EXPECT_FALSE(SolveLinearSystem(1, A, B, X));
  EXPECT_FALSE(SolveLinearSystem(27, A, B, X));
}

TEST(DualExp, PeakFactorIsThePeakOfTheImpulseResponse) {
  // With equal rates the response is a^2 t e^(-at), peaking at t = 1/a with value a/e, here 100/e.
  // The other pairs are compared with a maximum over 200000 samples up to ten time constants of
  // the slower rate.
  EXPECT_NEAR(DualExpPeakFactor(100, 100), 100 / std::exp(1.0), 1e-12);
  for (auto [a, b] : {std::pair{100.0, 300.0}, std::pair{2000.0, 50.0}, std::pair{10.0, 10.5}}) {
    double peak = 0;
    const double tEnd = 10 / std::min(a, b);
    for (int i = 1; i <= 200000; ++i) {
      const double t = tEnd * i / 200000;
      peak = std::max(peak, a * b / (b - a) * (std::exp(-a * t) - std::exp(-b * t)));
    }
    EXPECT_NEAR(DualExpPeakFactor(a, b), peak, 1e-6 * peak) << a << " " << b;
  }
}

// Drives the synapse with a unit impulse (1/dt for one step) and returns the largest g seen.
double ImpulsePeak(int kind, double a, double b, double dt, int steps, double* gAfter = nullptr) {
  double g = 0;
  double dg = 0;
  double peak = 0;
  for (int i = 0; i < steps; ++i) {
    EXPECT_TRUE(DualExpSynapseStep(kind, g, dg, a, b, dt, i == 0 ? 1 / dt : 0));
    peak = std::max(peak, g);
    // The second step is the first after the impulse has ended.
    if (gAfter != nullptr && i == 1) *gAfter = g;
  }
  return peak;
}

TEST(DualExp, UnitImpulseGivesAPeakOfOne) {
  // Input 1/dt over one step has unit area, so a peak of 1 shows the output is normalised by the
  // peak factor; kind 1 ignores b, so even 1e9 leaves the peak at 1.
  EXPECT_NEAR(ImpulsePeak(0, 100, 300, 1e-5, 20000), 1, 0.01);
  EXPECT_NEAR(ImpulsePeak(1, 200, 1e9, 1e-5, 20000), 1, 0.01) << "kind 1 ignores b";
}

TEST(DualExp, CoarseStepsIntegrateTheEquationExactly) {
  // (a + b) dt = 3: the response to a held input follows the exact step response at every sample.
  const double a = 4000;
  const double b = 6000;
  const double dt = 3e-4;
  const double x = 2.5;
  const double F = DualExpPeakFactor(a, b);
  double g = 0;
  double dg = 0;
  for (int i = 1; i <= 10; ++i) {
    ASSERT_TRUE(DualExpSynapseStep(0, g, dg, a, b, dt, x));
    const double t = i * dt;
    const double exact = x / F * (1 - (b * std::exp(-a * t) - a * std::exp(-b * t)) / (b - a));
    EXPECT_NEAR(g, exact, 1e-9 * x / F) << "step " << i;
  }
  // A single impulse is no longer turned into one huge step followed by nothing.
  double gAfter = 0;
  // Kind 1 with b = 0 is accepted; a unit impulse must not push g above 1, and g must still be
  // positive one step later.
  const double peak = ImpulsePeak(1, 5000, 0, 3e-4, 50, &gAfter);
  EXPECT_LE(peak, 1.0);
  EXPECT_GT(gAfter, 0) << "the conductance decays over the following steps";
}

TEST(DualExp, RefusesRatesThatAreNotPositive) {
  struct RateCase {
    int kind;
    double a, b, dt;
  };
  // Zero, negative or NaN rates and zero or negative steps are refused; each refusal must leave g
  // and dg untouched.
  const RateCase cases[] = {{0, 0, 100, 1e-4},    {0, 100, 0, 1e-4}, {0, -5, 100, 1e-4},  {1, -5, 100, 1e-4},
                            {0, kNaN, 100, 1e-4}, {0, 100, 200, 0},  {0, 100, 200, -1e-4}};
  for (const auto& c : cases) {
    double g = 0.25;
    double dg = 0.5;
    EXPECT_FALSE(DualExpSynapseStep(c.kind, g, dg, c.a, c.b, c.dt, 1)) << c.a << " " << c.b << " " << c.dt;
    EXPECT_EQ(g, 0.25);
    EXPECT_EQ(dg, 0.5);
  }
  // The rate rule on its own: a zero rate fails, positive rates pass.
  EXPECT_FALSE(DualExpRatesValid(0, 1));
  EXPECT_TRUE(DualExpRatesValid(1, 1));
}

// The factor computed once gives the per-step routine's result to the last bit, on both of its branches.
TEST(DualExp, AFactorComputedOnceStepsExactlyLikeTheRoutine) {
  std::mt19937_64 gen(5);
  std::uniform_real_distribution<double> rate(1, 2000), logDt(-7, -1), input(0, 1);
  for (int trial = 0; trial < 200; ++trial) {
    // Every seventh trial uses equal rates so that branch is compared too; steps span 1e-7 to 1e-1
    // s.
    const double a = rate(gen), b = trial % 7 == 0 ? a : rate(gen), dt = std::pow(10.0, logDt(gen));
    const double F = DualExpPeakFactor(a, b);
    double g1 = 0, dg1 = 0, g2 = 0, dg2 = 0;
    for (int n = 0; n < 200; ++n) {
      // Every 37th input is a unit impulse, the others sparse random values or 0.
      const double x = n % 37 == 0 ? 1 / dt : input(gen) < 0.1 ? input(gen) : 0;
      ASSERT_TRUE(DualExpSynapseStep(0, g1, dg1, a, b, dt, x));
      ASSERT_TRUE(DualExpSynapseStepWithFactor(g2, dg2, a, b, F, dt, x));
      // Exact equality, not a tolerance: the precomputed factor must give the same bits as the
      // routine.
      ASSERT_EQ(g1, g2) << trial << " " << n;
      ASSERT_EQ(dg1, dg2) << trial << " " << n;
    }
  }
  double g = 0.25, dg = 0.5;
  for (const double F : {0.0, -1.0, kNaN})
    EXPECT_FALSE(DualExpSynapseStepWithFactor(g, dg, 100, 200, F, 1e-4, 1));
  EXPECT_FALSE(DualExpSynapseStepWithFactor(g, dg, -100, 200, 1, 1e-4, 1));
  EXPECT_EQ(g, 0.25);
  EXPECT_EQ(dg, 0.5);
}

// Its fixed current of 1.5 tells it apart from OtherChannel's 2.5 after re-registration.
class ConstantChannel : public TChannel {
 public:
  explicit ConstantChannel(TNeuron* owner) : TChannel(owner) {}
  double Advance() override { return 1.5; }
  double OpenFraction(double, double, double) override { return 1; }
  void InitGates() override {}
};
class OtherChannel : public ConstantChannel {
 public:
  using ConstantChannel::ConstantChannel;
  double Advance() override { return 2.5; }
};

TEST(ChannelRegistry, FindsRegisteredClassesAndKeepsTheLastMaker) {
  // An unknown name gives a null maker; registering again under the same name replaces the maker,
  // as the 2.5 current shows, and the name is listed by RegisteredChannelClasses.
  EXPECT_EQ(FindChannelClass("TNoSuchChannelClass"), nullptr);
  RegisterChannel<ConstantChannel>("TRegistryTestChannel");
  ASSERT_NE(FindChannelClass("TRegistryTestChannel"), nullptr);
  EXPECT_EQ(FindChannelClass("TRegistryTestChannel")(nullptr)->Advance(), 1.5);
  RegisterChannel<OtherChannel>("TRegistryTestChannel");
  EXPECT_EQ(FindChannelClass("TRegistryTestChannel")(nullptr)->Advance(), 2.5);
  const auto names = RegisteredChannelClasses();
  EXPECT_TRUE(std::find(names.begin(), names.end(), "TRegistryTestChannel") != names.end());
}

}  // namespace

TEST(GateStep, CachedFactorStepsExactlyAsThePlainStep) {
  // Repeated, changed, frozen, non-finite and non-positive time constants and steps, in one run of a gate.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Rows repeat a pair, change tau or dt, pass infinite, NaN, zero or negative tau, a negative or
  // NaN dt and a NaN steady state, then return to the first values; after each step the cached
  // gate must equal the plain one exactly, so the cache never serves a stale factor.
  const struct {
    double dt, tau, inf;
  } steps[] = {{3e-5, 1.5, 0.8}, {3e-5, 1.5, 0.8}, {3e-5, 2.0, 0.1}, {1e-4, 2.0, 0.1}, {1e-4, 2.0, 0.1},
               {1e-4, inf, 0.5}, {1e-4, nan, 0.5}, {1e-4, 0.0, 0.3}, {1e-4, -1, 0.9},  {-1e-4, 2.0, 0.2},
               {nan, 2.0, 0.2},  {1e-4, 2.0, nan}, {3e-5, 1.5, 0.8}, {3e-5, 1.5, 0.7}};
  double plain = 0.25, cached = 0.25;
  ExpEulerFactorCache cache;
  for (const auto& s : steps) {
    const GateKinetics k{s.tau, s.inf};
    StepGate(GateRule::ExponentialEuler, plain, k, s.dt);
    StepGate(GateRule::ExponentialEuler, cached, k, s.dt, cache);
    EXPECT_EQ(cached, plain) << "dt " << s.dt << " tau " << s.tau;
  }
}
