// Markov sodium channels: scheme sizes, steady-state balance, conservation and accuracy of the occupancy step
// against a fine-step reference, gate wiring and the model-wide step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ChannelRegistry.h"
#include "CondBasedO.h"
#include "CreateNrnO.h"
#include "MarkovKinetics.h"
#include "MarkovNaO.h"
#include "SetNrnParsO.h"

using namespace MarkovKinetics;

namespace {

// Minimal neuron whose Init and Step do nothing, so a channel under test reads and writes only the
// Props and State it is given.
struct Owner final : TNeuron {
  bool Init() override { return true; }
  void Step(double, double, double, double, double, double, double) override {}
};

class MarkovTest : public ::testing::Test {
 protected:
  // ModelDt is a static shared by every test, so it is saved here and restored in TearDown. 1e-4
  // is 0.1 ms, since the tests turn milliseconds into ModelDt by dividing by 1000. Potentials are
  // in volts: -0.065 is -65 mV.
  void SetUp() override {
    savedDt = NeuronO::ModelDt;
    NeuronO::ModelDt = 1e-4;
    owner.Props.gNa = 2.28;
    owner.Props.gNaR = 0.5;
    owner.Props.ENa = 0.065;
    owner.State.V = -0.065;
  }
  void TearDown() override { NeuronO::ModelDt = savedDt; }
  double savedDt = 0;
  Owner owner;
};

enum class Kind { BrenkNa, BrenkNaR, MilescuNa, MilescuNaR };

// The scheme name is written into the transient or resurgent property before construction, so it
// must be set before the channel exists. The MilescuNaR case breaks out of the switch so that the
// function returns on every path.
std::unique_ptr<TMarkovNaChannel> Make(Kind kind, Owner& owner, const std::string& scheme) {
  const bool transient = kind == Kind::BrenkNa || kind == Kind::MilescuNa;
  (transient ? owner.Props.NaMarkovScheme : owner.Props.NaRMarkovScheme) = scheme;
  switch (kind) {
    case Kind::BrenkNa:
      return std::make_unique<TBrenkNa>(&owner);
    case Kind::BrenkNaR:
      return std::make_unique<TBrenkNaR>(&owner);
    case Kind::MilescuNa:
      return std::make_unique<TMilescuNa>(&owner);
    case Kind::MilescuNaR:
      break;
  }
  return std::make_unique<TMilescuNaR>(&owner);
}

// Transient kinds keep their occupancies in MarkovNaP and resurgent kinds in MarkovNaRP. The
// reference comparisons depend on picking the matching vector.
const LinearVector& OccupanciesOf(Kind kind, const Owner& owner) {
  return kind == Kind::BrenkNa || kind == Kind::MilescuNa ? owner.State.MarkovNaP : owner.State.MarkovNaRP;
}

// The open probability is mirrored into NaGateM for transient kinds and NaRGate1 for resurgent
// kinds.
double OpenOf(Kind kind, const Owner& owner) {
  return kind == Kind::BrenkNa || kind == Kind::MilescuNa ? owner.State.NaGateM : owner.State.NaRGate1;
}

double Sum(const LinearVector& P, int n) {
  double s = 0;
  for (int i = 0; i < n; ++i) s += P[i];
  return s;
}

// Inflow minus outflow of every state, relative to the largest exit rate.
double BalanceResidual(int n, const LinearMatrix& M, const LinearVector& P) {
  double largest = 0;
  double worst = 0;
  for (int i = 0; i < n; ++i) {
    double in = 0;
    double out = 0;
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      in += M[j][i] * P[j];
      out += M[i][j];
    }
    largest = std::max(largest, out);
    worst = std::max(worst, std::fabs(in - out * P[i]));
  }
  return worst / largest;
}

TEST_F(MarkovTest, SchemeNamesGiveTheirStateCounts) {
  struct Case {
    Kind kind;
    const char* scheme;
    int states;
  };
  // As these cases expect, a Brenk channel given an unrecognised name (lowercase or empty) gets 4
  // states. The resurgent Brenk slot also gets 4 for "Brenk-VT(h)". A Milescu channel given a
  // non-Milescu name gets 0 states.
  const Case cases[] = {
      {Kind::BrenkNa, "Brenk-4", 4},
      {Kind::BrenkNa, "Brenk-3", 3},
      {Kind::BrenkNa, "Brenk-VT(h)", 3},
      {Kind::BrenkNa, "brenk-3", 4},
      {Kind::BrenkNa, "", 4},
      {Kind::BrenkNaR, "Brenk-4", 4},
      {Kind::BrenkNaR, "Brenk-3", 3},
      {Kind::BrenkNaR, "Brenk-VT(h)", 4},
      {Kind::BrenkNaR, "Milescu-13", 4},
      {Kind::MilescuNa, "Milescu-13", 13},
      {Kind::MilescuNa, "Milescu-26", 26},
      {Kind::MilescuNa, "Carter-12", 12},
      {Kind::MilescuNaR, "Milescu-13", 13},
      {Kind::MilescuNaR, "Milescu-26", 26},
      {Kind::MilescuNaR, "Carter-12", 12},
      {Kind::MilescuNa, "Brenk-4", 0},
      {Kind::MilescuNaR, "", 0},
  };
  for (const Case& c : cases) {
    auto channel = Make(c.kind, owner, c.scheme);
    channel->InitGates();
    EXPECT_EQ(channel->NStates, c.states) << c.scheme;
    // A refused scheme has no occupancies to sum, so only schemes with states are checked for
    // normalisation.
    if (c.states > 0) {
      EXPECT_NEAR(Sum(OccupanciesOf(c.kind, owner), c.states), 1, 1e-12) << c.scheme;
    }
  }
}

TEST_F(MarkovTest, RefusedSchemeIsInertAndReportedByTheFactory) {
  owner.Props.SlowInactivation = 0;
  // The refused channel must return zero current and leave the open gate at 0.
  auto channel = Make(Kind::MilescuNa, owner, "Milescu-99");
  channel->InitGates();
  EXPECT_EQ(channel->Advance(), 0);
  EXPECT_EQ(owner.State.NaGateM, 0);

  NeuronProperties p;
  p.ModelName = "Passive";
  p.Compartments = "1-point";
  SetNeuronDefaults(p);
  p.NaModel = "Milescu";
  p.NaMarkovScheme = "Milescu-99";
  // CheckMarkovSchemes returns an empty string when every slot is accepted. Otherwise it returns a
  // message that quotes the offending name, or names the resurgent slot when a Brenk scheme sits
  // under a Milescu resurgent model.
  EXPECT_NE(CheckMarkovSchemes(p).find("\"Milescu-99\""), std::string::npos);
  std::string error;
  EXPECT_EQ(CreateNeuron(p, error), nullptr);
  EXPECT_NE(error.find("Milescu-99"), std::string::npos);
  p.NaMarkovScheme = "Carter-12";
  p.NaRModel = "Milescu";
  p.NaRMarkovScheme = "Brenk-4";
  EXPECT_NE(CheckMarkovSchemes(p).find("resurgent"), std::string::npos);
  p.NaRMarkovScheme = "Milescu-26";
  EXPECT_EQ(CheckMarkovSchemes(p), "");
  p.IsThresholdModel = 1;  // a threshold neuron carries no sodium channel of its own
  p.NaMarkovScheme = "nonsense";
  EXPECT_EQ(CheckMarkovSchemes(p), "");
}

TEST_F(MarkovTest, AdvanceBeforeInitGatesChangesNothing) {
  for (Kind kind : {Kind::BrenkNa, Kind::BrenkNaR, Kind::MilescuNa, Kind::MilescuNaR}) {
    auto channel =
        Make(kind, owner, kind == Kind::MilescuNa || kind == Kind::MilescuNaR ? "Milescu-26" : "Brenk-4");
    // Both vectors are filled with 0.5, which does not sum to 1. Entry 25, the last state of
    // "Milescu-26", still reading 0.5 shows that no step touched the vector.
    owner.State.MarkovNaP.fill(0.5);
    owner.State.MarkovNaRP.fill(0.5);
    EXPECT_EQ(channel->Advance(), 0);
    EXPECT_EQ(OccupanciesOf(kind, owner)[25], 0.5);
  }
}

TEST(MarkovKinetics, SteadyStateBalancesEveryScheme) {
  for (Scheme scheme : {Scheme::Brenk4, Scheme::Brenk3, Scheme::BrenkVTh, Scheme::Milescu13,
                        Scheme::Milescu26, Scheme::Carter12}) {
    const int n = StateCount(scheme);
    // The steps of 5 mV are whole numbers, so the accumulated v hits -120, -115, ..., 60 exactly.
    for (double v = -120; v <= 60; v += 5) {
      LinearMatrix M;
      // The fourth argument is the threshold variable, the same slot that Reference passes vth in.
      BuildRates(scheme, v, 0, 0.3, M);
      LinearVector P{};
      SteadyState(n, M, P);
      EXPECT_NEAR(Sum(P, n), 1, 1e-13) << n << " states at " << v << " mV";
      for (int i = 0; i < n; ++i) EXPECT_GE(P[i], 0);
      EXPECT_LT(BalanceResidual(n, M, P), 1e-12) << n << " states at " << v << " mV";
    }
  }
}

TEST(MarkovKinetics, Brenk4SteadyStateOccupancies) {
  LinearMatrix M;
  LinearVector P{};
  BuildRates(Scheme::Brenk4, -65, 0, 0, M);
  SteadyState(4, M, P);
  // At -65 mV nearly all occupancy sits in state 3. At -40 mV it moves mostly to state 1.
  EXPECT_GT(P[3], 0.999);
  BuildRates(Scheme::Brenk4, -40, 0, 0, M);
  SteadyState(4, M, P);
  EXPECT_NEAR(P[1], 0.992, 0.0005);
  EXPECT_NEAR(P[0], 0.0033, 0.00005);
}

// Fine-step classical Runge-Kutta solution of dP/dt = Q^T P (and of the threshold variable of "Brenk-VT(h)"),
// the potential held at v over each Run. The substep resolves the fastest rate (h x rate <= 0.05).
struct Reference {
  Scheme scheme;
  double v;
  LinearVector P;
  double vth;

  void Derivative(const LinearMatrix& M, const LinearVector& p, double th, LinearVector& dp,
                  double& dth) const {
    const int n = StateCount(scheme);
    for (int i = 0; i < n; ++i) dp[i] = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        // Zero rates are skipped only to save work. Each transition moves M[i][j] p[i] out of
        // state i and into state j, so the entries of dp sum to zero.
        if (i == j || M[i][j] == 0) continue;
        dp[i] -= M[i][j] * p[i];
        dp[j] += M[i][j] * p[i];
      }
    // The rates 100 and 20 are per second. Dividing by 1000 puts them on the millisecond scale of
    // Run, and the test of the Brenk transient channel uses the same constants with a step of 1e-4
    // s.
    dth = (100 * p[1] * (1 - th) - 20 * th) / 1000;  // per ms
  }

  void Run(double duration, double hMax) {
    const int n = StateCount(scheme);
    LinearMatrix M;
    BuildRates(scheme, v, 0, vth, M);
    double fastest = 0;
    for (int i = 0; i < n; ++i) {
      double out = 0;
      for (int j = 0; j < n; ++j) out += i == j ? 0 : M[i][j];
      fastest = std::max(fastest, out);
    }
    // Example: duration 0.1 ms, hMax 2e-4 and a fastest exit rate of 1000 per ms give 0.05/1000 =
    // 5e-5, so steps = 2000 and h = 5e-5. With no exits at all, 0.05/0 is infinite and hMax
    // decides. The fastest rate is taken from the rates at the starting vth only.
    const long steps = std::lround(std::ceil(duration / std::min(hMax, 0.05 / fastest)));
    const double h = duration / double(steps);
    // Only "Brenk-VT(h)" has rates that move within a run (with the threshold variable).
    const bool moving = scheme == Scheme::BrenkVTh;
    const auto derivative = [&](const LinearVector& p, double th, LinearVector& dp, double& dth) {
      // M is captured by reference and rebuilt in place at each stage. The other schemes keep the
      // matrix built once before the loop.
      if (moving) BuildRates(scheme, v, 0, th, M);
      Derivative(M, p, th, dp, dth);
    };
    // Each step is classical fourth-order Runge-Kutta, and the threshold variable advances in
    // lockstep with P at the same stage points.
    for (long s = 0; s < steps; ++s) {
      LinearVector k1, k2, k3, k4, tmp;
      double t1, t2, t3, t4;
      derivative(P, vth, k1, t1);
      for (int i = 0; i < n; ++i) tmp[i] = P[i] + h / 2 * k1[i];
      derivative(tmp, vth + h / 2 * t1, k2, t2);
      for (int i = 0; i < n; ++i) tmp[i] = P[i] + h / 2 * k2[i];
      derivative(tmp, vth + h / 2 * t2, k3, t3);
      for (int i = 0; i < n; ++i) tmp[i] = P[i] + h * k3[i];
      derivative(tmp, vth + h * t3, k4, t4);
      for (int i = 0; i < n; ++i) P[i] += h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
      vth += h / 6 * (t1 + 2 * t2 + 2 * t3 + t4);
    }
  }
};

// The sum and range checks use fixed tolerances, whatever the scheme.
void ExpectUsableOccupancies(const LinearVector& P, int n, const std::string& where) {
  EXPECT_NEAR(Sum(P, n), 1, 1e-12) << where;
  for (int i = 0; i < n; ++i) {
    EXPECT_GE(P[i], 0) << where << " state " << i;
    EXPECT_LE(P[i], 1) << where << " state " << i;
  }
}

// After a voltage step every scheme keeps its occupancies in [0, 1] summing to 1, and its open probability
// follows the fine-step solution sampled at the same times: within 2e-4 (absolute, on peaks near 0.4). The
// allosteric schemes step by tabulated propagators, and the potentials off the table's grid (and a second
// step length) show the interpolation between grid points; there they must stay within 2e-6. +112 mV lies
// beyond the table, and the last "Carter-12" case changes ModelDt after InitGates: both take the substeps.
TEST_F(MarkovTest, VoltageStepConservesOccupancyAndFollowsTheReference) {
  struct Case {
    Kind kind;
    const char* scheme;
    Scheme expected;
    double from, to;  // mV
    double dtMs;
    double initDtMs;  // ModelDt at InitGates
    double tolerance;
    int steps;
  };
  const Case cases[] = {
      {Kind::BrenkNa, "Brenk-4", Scheme::Brenk4, -65, 0, 0.1, 0.1, 2e-4, 60},
      {Kind::BrenkNa, "Brenk-3", Scheme::Brenk3, -65, 0, 0.1, 0.1, 2e-4, 60},
      {Kind::BrenkNa, "Brenk-VT(h)", Scheme::BrenkVTh, -65, 0, 0.1, 0.1, 2e-4, 60},
      {Kind::BrenkNaR, "Brenk-4", Scheme::Brenk4, -65, 0, 0.1, 0.1, 2e-4, 60},
      {Kind::MilescuNa, "Milescu-13", Scheme::Milescu13, -65, 0, 0.1, 0.1, 2e-4, 60},
      {Kind::MilescuNa, "Milescu-26", Scheme::Milescu26, -65, 0, 0.1, 0.1, 2e-4, 60},
      {Kind::MilescuNa, "Carter-12", Scheme::Carter12, -65, 0, 0.1, 0.1, 2e-4, 60},
      {Kind::MilescuNaR, "Carter-12", Scheme::Carter12, -65, 0, 0.1, 0.1, 2e-4, 60},
      {Kind::MilescuNa, "Milescu-13", Scheme::Milescu13, -71.3, -12.7, 0.03, 0.03, 2e-6, 100},
      {Kind::MilescuNaR, "Milescu-26", Scheme::Milescu26, -88.15, -20.35, 0.03, 0.03, 2e-6, 100},
      {Kind::MilescuNa, "Carter-12", Scheme::Carter12, -64.8, 23.45, 0.03, 0.03, 2e-6, 100},
      {Kind::MilescuNa, "Milescu-26", Scheme::Milescu26, -60.6, 7.77, 0.1, 0.1, 2e-6, 60},
      {Kind::MilescuNaR, "Carter-12", Scheme::Carter12, -52.1, -33.6, 0.1, 0.1, 2e-6, 60},
      {Kind::MilescuNa, "Milescu-13", Scheme::Milescu13, -65, 112, 0.1, 0.1, 2e-4, 30},
      {Kind::MilescuNa, "Carter-12", Scheme::Carter12, -65, 10.2, 0.05, 0.1, 2e-4, 30},
  };
  for (const Case& c : cases) {
    const std::string where = std::string(c.scheme) + " to " + std::to_string(c.to) + " mV";
    // InitGates sees initDtMs. The step length used afterwards is set separately below, which lets
    // the last case differ from it.
    NeuronO::ModelDt = c.initDtMs / 1000;
    owner.State.V = c.from / 1000;
    owner.State.MarkovVTh = 0;
    auto channel = Make(c.kind, owner, c.scheme);
    channel->InitGates();
    ASSERT_EQ(channel->SchemeInUse, c.expected);
    const int n = channel->NStates;
    // Reference holds its own copy of the occupancies and threshold taken after InitGates, so both
    // start from the same balance at the starting potential.
    Reference ref{c.expected, c.to, OccupanciesOf(c.kind, owner), owner.State.MarkovVTh};

    NeuronO::ModelDt = c.dtMs / 1000;
    // The channel sees the target in volts, while Reference already holds it in mV.
    owner.State.V = c.to / 1000;
    double peak = 0;
    double refPeak = 0;
    double worst = 0;
    for (int step = 0; step < c.steps; ++step) {
      channel->Advance();
      const LinearVector& P = OccupanciesOf(c.kind, owner);
      ExpectUsableOccupancies(P, n, where + " step " + std::to_string(step));
      // The reference advances by the same interval as the channel, with substeps of at most 2e-4
      // ms, and is sampled at the same times.
      ref.Run(c.dtMs, 2e-4);
      const double open = OpenOf(c.kind, owner);
      const double refOpen = OpenProbability(c.expected, ref.P);
      peak = std::max(peak, open);
      refPeak = std::max(refPeak, refOpen);
      worst = std::max(worst, std::fabs(open - refOpen));
    }
    // Every target in the table is at or above -40 mV, so each case must open the channel
    // appreciably; a tolerance on a near-zero peak would test nothing.
    if (c.to >= -40) {
      EXPECT_GT(refPeak, 0.01) << where;
    }
    EXPECT_NEAR(peak, refPeak, c.tolerance) << where;
    EXPECT_LT(worst, c.tolerance) << where;
  }
}

// An action-potential-like sweep, the potential held constant over each step: the tabulated propagators meet
// a new potential every step, mostly between grid points and at steep rates.
TEST_F(MarkovTest, SpikeWaveformFollowsTheReference) {
  struct Case {
    Kind kind;
    const char* scheme;
    double dtMs;
  };
  for (const Case& c : {Case{Kind::MilescuNa, "Milescu-13", 0.1}, Case{Kind::MilescuNaR, "Milescu-26", 0.03},
                        Case{Kind::MilescuNa, "Carter-12", 0.03}, Case{Kind::MilescuNa, "Carter-12", 0.1},
                        Case{Kind::BrenkNa, "Brenk-VT(h)", 0.1}}) {
    const std::string where = std::string(c.scheme) + " at " + std::to_string(c.dtMs) + " ms";
    NeuronO::ModelDt = c.dtMs / 1000;
    owner.State.V = -0.0653;
    owner.State.MarkovVTh = 0;
    auto channel = Make(c.kind, owner, c.scheme);
    channel->InitGates();
    const int n = channel->NStates;
    Reference ref{channel->SchemeInUse, 0, OccupanciesOf(c.kind, owner), owner.State.MarkovVTh};
    double worst = 0;
    double refPeak = 0;
    // The sweep covers about 4 ms. The Gaussian peaks at 1 ms at -65.3 + 98.7 = 33.4 mV, and after
    // 1 ms an undershoot of up to 12 mV decays with 1.5 ms.
    for (double t = 0; t < 4; t += c.dtMs) {
      const double spike = std::exp(-std::pow((t - 1) / 0.35, 2));
      const double after = t > 1 ? 12 * std::exp(-(t - 1) / 1.5) : 0;
      const double vm = -65.3 + 98.7 * spike - after;
      // The channel and the reference receive the potential before stepping, so both hold it over
      // the same interval.
      owner.State.V = vm / 1000;
      ref.v = vm;
      channel->Advance();
      ref.Run(c.dtMs, 2e-4);
      ExpectUsableOccupancies(OccupanciesOf(c.kind, owner), n, where);
      const double refOpen = OpenProbability(channel->SchemeInUse, ref.P);
      refPeak = std::max(refPeak, refOpen);
      worst = std::max(worst, std::fabs(OpenOf(c.kind, owner) - refOpen));
    }
    EXPECT_GT(refPeak, 0.01) << where;
    // Schemes with more than 4 states are held to 2e-6, the Brenk schemes to 2e-4.
    EXPECT_LT(worst, channel->NStates > 4 ? 2e-6 : 2e-4) << where;
  }
}

// At a constant potential between grid points the interpolated step keeps the balance of InitGates: any
// drift is far below what a rate could be trusted to.
TEST_F(MarkovTest, BalanceHoldsBetweenGridPoints) {
  for (const char* scheme : {"Milescu-13", "Milescu-26", "Carter-12"}) {
    for (double vm : {-65.37, -41.9, 12.13}) {
      owner.State.V = vm / 1000;
      // Shifting the kinetics moves the effective potential, so the case does not depend on the
      // unshifted grid points.
      owner.Props.KineticsVShift = 3.3;
      auto channel = Make(Kind::MilescuNa, owner, scheme);
      channel->InitGates();
      const LinearVector balance = owner.State.MarkovNaP;
      // 2000 steps of 0.1 ms make 200 ms at a fixed potential, which is long enough for any drift
      // to accumulate.
      for (int step = 0; step < 2000; ++step) channel->Advance();
      for (int i = 0; i < channel->NStates; ++i)
        EXPECT_NEAR(owner.State.MarkovNaP[i], balance[i], 1e-7) << scheme << " at " << vm << " mV";
    }
  }
}

TEST(MarkovKinetics, PropagatorIsTheExactStep) {
  LinearMatrix M;
  BuildRates(Scheme::Milescu26, -30, 0, 0, M);
  // E[j*n + i] is the occupancy of state i after the step when starting entirely in state j. The
  // product below composes two half steps in that layout.
  double E[kMaxMarkovStates * kMaxMarkovStates];
  // Two half steps make the whole step, and a very long one lands every column on the balance.
  double half[kMaxMarkovStates * kMaxMarkovStates];
  Propagator(26, M, 0.1, E);
  Propagator(26, M, 0.05, half);
  for (int j = 0; j < 26; ++j)
    for (int i = 0; i < 26; ++i) {
      double twice = 0;
      for (int m = 0; m < 26; ++m) twice += half[m * 26 + i] * half[j * 26 + m];
      EXPECT_NEAR(E[j * 26 + i], twice, 1e-13);
      EXPECT_GE(E[j * 26 + i], 0);
    }
  LinearVector balance{};
  SteadyState(26, M, balance);
  Propagator(26, M, 1e7, E);
  for (int j = 0; j < 26; j += 5)
    for (int i = 0; i < 26; ++i) EXPECT_NEAR(E[j * 26 + i], balance[i], 1e-9);
  // No usable step: the identity.
  for (double dt : {0.0, -1.0, std::nan("")}) {
    Propagator(26, M, dt, E);
    for (int j = 0; j < 26; ++j)
      for (int i = 0; i < 26; ++i) EXPECT_EQ(E[j * 26 + i], i == j ? 1 : 0);
  }
}

TEST(MarkovKinetics, TablesOnlyForAllostericSchemesAndUsableSteps) {
  // Tables exist only for the allosteric schemes and a finite positive step. Brenk, refused, zero
  // and NaN requests all return null.
  EXPECT_EQ(SharedPropagatorTable(Scheme::Brenk4, 0.1), nullptr);
  EXPECT_EQ(SharedPropagatorTable(Scheme::Refused, 0.1), nullptr);
  EXPECT_EQ(SharedPropagatorTable(Scheme::Carter12, 0), nullptr);
  EXPECT_EQ(SharedPropagatorTable(Scheme::Carter12, std::nan("")), nullptr);
  const auto table = SharedPropagatorTable(Scheme::Carter12, 0.1);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(SharedPropagatorTable(Scheme::Carter12, 0.1), table);  // built once, then shared
  LinearVector P{};
  P[0] = 1;
  const LinearVector before = P;
  // A potential exactly on either end of the grid, far outside it, or NaN is refused, and P is
  // left unchanged.
  for (double u : {kTableFirstMv, kTableLastMv, -1e9, std::nan("")}) {
    EXPECT_FALSE(StepByTable(*table, u, P)) << u;
    EXPECT_EQ(P, before);
  }
  // One grid step inside either end is accepted.
  EXPECT_TRUE(StepByTable(*table, kTableFirstMv + kTableStepMv, P));
  EXPECT_TRUE(StepByTable(*table, kTableLastMv - kTableStepMv, P));
}

TEST(MarkovKinetics, LongAndDegenerateStepsStayNormalised) {
  LinearMatrix M;
  BuildRates(Scheme::Carter12, 80, 0, 0, M);  // fastest rates of all: thousands per ms
  LinearVector P{};
  P[0] = 1;
  // P carries over from one dt to the next, so each step starts from the previous result. The
  // steps run from 1e-6 ms up to 1e4 ms at rates of thousands per ms.
  for (double dt : {1e-6, 0.02, 1.0, 50.0, 1e4}) {
    StepOccupancies(12, M, dt, P);
    EXPECT_NEAR(Sum(P, 12), 1, 1e-12) << dt;
    for (int i = 0; i < 12; ++i) EXPECT_GE(P[i], 0);
  }
  const LinearVector before = P;
  // A zero, negative or NaN step must leave P exactly as it was, as the propagator gives the
  // identity for such steps.
  for (double dt : {0.0, -1.0, std::nan("")}) {
    StepOccupancies(12, M, dt, P);
    EXPECT_EQ(P, before);
  }
  // A long step lands on the balance.
  LinearVector balance{};
  SteadyState(12, M, balance);
  // After all the steps above, one more 1e4 ms step must land on the steady state to 1e-9.
  StepOccupancies(12, M, 1e4, P);
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(P[i], balance[i], 1e-9);
}

TEST_F(MarkovTest, Carter12LeavesTheModelStepAlone) {
  // Both model steps, 0.1 ms and 0.01 ms, must survive InitGates and one Advance unchanged.
  for (double dt : {1e-4, 1e-5}) {
    NeuronO::ModelDt = dt;
    auto channel = Make(Kind::MilescuNa, owner, "Carter-12");
    channel->InitGates();
    channel->Advance();
    EXPECT_EQ(NeuronO::ModelDt, dt);
  }
}

TEST_F(MarkovTest, CurrentIsConductanceTimesOpenProbabilityTimesDrivingForce) {
  struct Case {
    Kind kind;
    const char* scheme;
  };
  for (const Case& c : {Case{Kind::BrenkNa, "Brenk-4"}, Case{Kind::BrenkNaR, "Brenk-3"},
                        Case{Kind::MilescuNa, "Milescu-13"}, Case{Kind::MilescuNaR, "Milescu-26"}}) {
    const bool transient = c.kind == Kind::BrenkNa || c.kind == Kind::MilescuNa;
    const double gmax = transient ? owner.Props.gNa : owner.Props.gNaR;
    // With slow inactivation off, the slow gate reads 1, so the current reduces to gmax x open x
    // (V - ENa) and is compared with exact equality.
    owner.Props.SlowInactivation = 0;
    owner.Props.NaRSlowInactivation = 0;
    owner.State.V = -0.065;
    auto channel = Make(c.kind, owner, c.scheme);
    channel->InitGates();
    owner.State.V = -0.02;
    const double i = channel->Advance();
    EXPECT_EQ(i, gmax * OpenOf(c.kind, owner) * (owner.State.V - owner.Props.ENa)) << c.scheme;
    EXPECT_EQ(transient ? owner.State.NaGateS : owner.State.NaRGate3, 1) << c.scheme;

    (transient ? owner.Props.NaBlock : owner.Props.NaRBlock) = 1;
    EXPECT_EQ(channel->Advance(), 0) << c.scheme;
    owner.Props.NaBlock = 0;
    owner.Props.NaRBlock = 0;
  }
}

TEST_F(MarkovTest, GateFieldsFollowTheOccupancies) {
  struct Case {
    Kind kind;
    const char* scheme;
  };
  owner.Props.SlowInactivation = 1;
  owner.Props.NaRSlowInactivation = 1;
  owner.State.V = -0.03;
  for (const Case& c :
       {Case{Kind::BrenkNa, "Brenk-4"}, Case{Kind::BrenkNaR, "Brenk-4"}, Case{Kind::MilescuNa, "Milescu-13"},
        Case{Kind::MilescuNa, "Carter-12"}, Case{Kind::MilescuNaR, "Milescu-26"}}) {
    auto channel = Make(c.kind, owner, c.scheme);
    channel->InitGates();
    channel->Advance();
    const LinearVector& P = OccupanciesOf(c.kind, owner);
    const bool brenk = c.kind == Kind::BrenkNa || c.kind == Kind::BrenkNaR;
    const bool transient = c.kind == Kind::BrenkNa || c.kind == Kind::MilescuNa;
    // Brenk opens through state 0. The 12- and 13-state schemes open through state 5, and the
    // 26-state scheme through states 5 and 18. "Carter-12" has 12 states, so it takes P[5].
    const double expectedOpen = brenk ? P[0] : channel->NStates > 13 ? P[5] + P[18] : P[5];
    EXPECT_EQ(OpenOf(c.kind, owner), expectedOpen) << c.scheme;
    // Brenk inactivation is 1 - P[1]. The Milescu kinds leave that gate at 1.
    EXPECT_EQ(transient ? owner.State.NaGateH : owner.State.NaRGate2, brenk ? 1 - P[1] : 1) << c.scheme;
  }
  // The slow gate: steady state at InitGates, then 100 ms relaxation; midpoint -52 mV (Brenk) or -58 mV.
  owner.State.V = -0.052;
  auto brenk = Make(Kind::BrenkNa, owner, "Brenk-4");
  brenk->InitGates();
  // At the midpoint, the steady state of the slow gate is exactly one half.
  EXPECT_DOUBLE_EQ(owner.State.NaGateS, 0.5);
  owner.State.V = -0.058;
  auto milescu = Make(Kind::MilescuNaR, owner, "Carter-12");
  milescu->InitGates();
  EXPECT_DOUBLE_EQ(owner.State.NaRGate3, 0.5);
  owner.State.V = -0.2;  // steady state 1
  milescu->Advance();
  // One 0.1 ms step toward a steady state of 1 with a 100 ms time constant moves the gate from 0.5
  // by 0.5(1 - e^-0.001), about 0.0005.
  EXPECT_NEAR(owner.State.NaRGate3, 0.5 + 0.5 * (1 - std::exp(-0.1 / 100)), 1e-12);
}

TEST_F(MarkovTest, ThresholdVariableOfTheBrenkTransientChannel) {
  owner.State.V = -0.04;
  auto channel = Make(Kind::BrenkNa, owner, "Brenk-VT(h)");
  channel->InitGates();
  const double p2 = owner.State.MarkovNaP[1];
  // At InitGates the threshold variable is set to 5 times the occupancy of state 1.
  EXPECT_DOUBLE_EQ(owner.State.MarkovVTh, 5 * p2);
  const double before = owner.State.MarkovVTh;
  channel->Advance();
  const double p2new = owner.State.MarkovNaP[1];
  // One forward step of 1e-4 s: the threshold variable rises at 100 x p2 x (1 - VTh) per second,
  // using the occupancy after the step, and falls at 20 x VTh per second.
  EXPECT_DOUBLE_EQ(owner.State.MarkovVTh, before + 1e-4 * 100 * p2new * (1 - before) - 1e-4 * 20 * before);

  // The resurgent slot never writes it.
  owner.State.MarkovVTh = 0.25;
  auto resurgent = Make(Kind::BrenkNaR, owner, "Brenk-4");
  resurgent->InitGates();
  resurgent->Advance();
  EXPECT_EQ(owner.State.MarkovVTh, 0.25);
}

TEST(MarkovKinetics, BrenkRateFunction) {
  // No upper bound (888): 1 / (tauMin + 1/e); a bound adds 1 / (tauMax - tauMin) to e.
  EXPECT_DOUBLE_EQ(BrenkRate(888, 1, -42, 1.0 / 3, -42, 0), 1 / (1.0 / 3 + 1));
  EXPECT_DOUBLE_EQ(BrenkRate(100, -1, -53, 1, -53, 0), 1 / (1 + 1 / (1 + 1.0 / 99)));
  EXPECT_DOUBLE_EQ(BrenkRate(888, -2, -51, 1.0 / 3, 0, 0), 0);  // e clamped to 0 and no bound
  // Raising the fifth argument by 5 while passing 5 as the sixth gives the same rate, so the sixth
  // offsets the fifth.
  EXPECT_DOUBLE_EQ(BrenkRate(888, 1, -42, 1.0 / 3, -37, 5), BrenkRate(888, 1, -42, 1.0 / 3, -42, 0));
}

// All four class names must be registered for CreateNeuron to build these models.
TEST(MarkovChannels, RegisteredAndBuiltByTheBrenkAndMilescuModels) {
  for (const char* name : {"TBrenkNa", "TBrenkNaR", "TMilescuNa", "TMilescuNaR"})
    EXPECT_TRUE(IsChannelClassRegistered(name)) << name;
  NeuronProperties p;
  p.ModelName = "Passive";
  p.Compartments = "1-point";
  SetNeuronDefaults(p);
  p.NaModel = "Milescu";
  p.NaMarkovScheme = "Milescu-13";
  p.NaRModel = "Brenk";
  p.NaRMarkovScheme = "Brenk-3";
  TCondBasedNrn neuron(p);
  // The transient Milescu channel fills slot 0 and the resurgent Brenk channel fills slot 6.
  EXPECT_EQ(neuron.SlotClassNames[0], "TMilescuNa");
  EXPECT_EQ(neuron.SlotClassNames[6], "TBrenkNaR");
}

}  // namespace
