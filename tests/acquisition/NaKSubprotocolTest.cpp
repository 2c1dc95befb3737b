/*
 * Tests the Na and K subprotocol, which adds a simulated channel current, a stimulus term and a
 * gap-junction term to CommandI at every control step. The fixture resets the acquisition globals,
 * picks the "Brenk" model for both neurons, fixes the seed override and collects NK::Message text.
 * Most tests call NaKInit once and then drive NaKStep through StepAt. NaKInit must run first
 * because it derives the step probabilities, the rest sum and Vshift, and it clamps NofChan. The
 * random stream is checked as well: the tests show that skipped branches draw nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FakeCardTrace.h"
#include "acquisition/Measurement.h"
#include "acquisition/NaKSubprotocol.h"
#include "acquisition/Random.h"
#include "acquisition/RealTime.h"
#include "recordings/AcqStateReset.h"
#include "recordings/Init_DC.h"

namespace {

using namespace Init_DC;
namespace NK = Na_and_K;

// Given to SetSeedOverride in SetUp. NextDrawAfterSeed reseeds with it to predict what the
// generator yields next.
constexpr std::uint64_t kSeed = 20240611;

// A card trace's view of the subprotocol: device 1, 0.03 ms steps, the "Brenk" model (rest -65 mV, all four
// channel slots filled) for both roles, no stimulus, nothing coupled.
class NaKSubprotocol : public ::testing::Test {
 protected:
  void SetUp() override {
    // Runs first so that globals left by an earlier test do not leak into these settings.
    ResetAcquisitionState();
    ASSERT_TRUE(EnsureTraceArrays());
    Measurement::Choices = {};
    DeviceNumber = 1;
    AcqTime = 0.03;
    T_end = 10;
    PP.G_L = 1.8;
    Vus = -60;
    NaK.TypeOfModNrn = "Brenk";
    NaK.TypeOfExpNrn = "Brenk";
    NaK.gC = 0.05;
    NK::ModelArea = 3e-5;
    // With an override set, Randomize seeds with kSeed, as Seed(kSeed) would, so every run sees
    // one stream.
    Random::SetSeedOverride(kSeed);
    // Collects each message so that the NofChan test can count them and search their text.
    NK::Message = [this](std::string_view m) { messages.emplace_back(m); };
  }
  void TearDown() override {
    // Undoes the overrides from SetUp before the global reset, so that later tests see no area, no
    // message sink and no fixed seed.
    NK::ModelArea = 0;
    NK::Message = {};
    Random::SetSeedOverride(std::nullopt);
    Measurement::Choices = {};
    ResetAcquisitionState();
  }

  void AllFourConductances() {
    // All four nonzero, so I_RestSum is nonzero and the channel branch of NaKStep runs.
    NaK.gNa = 100;
    NaK.gK = 160;
    NaK.gNaP = 5;
    NaK.gAHP = 2;
  }
  // One step at `membraneV`; returns what it added to CommandI.
  double StepAt(double membraneV, std::int32_t n = 0) {
    // MembraneV and PreviousV are set equal, so the step sees no voltage change. CommandI is
    // zeroed, so the returned value is only what this one step added.
    StepIndex = n;
    CurrentTime = n * AcqTime;
    MembraneV = membraneV;
    PreviousV = membraneV;
    CommandI = 0;
    NK::NaKStep();
    return CommandI;
  }
  // The generator's next value, without disturbing it for the caller's comparison.
  static std::uint64_t NextDrawAfterSeed(int skip) {
    // This consumes draws from the shared generator, so callers reseed with kSeed before the code
    // they compare against it.
    Random::Seed(kSeed);
    for (int k = 0; k < skip; ++k) Random::Next();
    return Random::Next();
  }

  std::vector<std::string> messages;
};

TEST_F(NaKSubprotocol, ChannelRateAndStepProbabilities) {
  // At -90 mV both exponentials are e^0 = 1, so the rate is 256 / 2 + 4 = 132.
  EXPECT_DOUBLE_EQ(NK::NaKChannelRate(-90), 132.0);
  // Far from -90 mV either exponential dominates and the rate settles at its floor of 4 ms, without overflow.
  for (double v : {1000.0, -10000.0, 1e6}) EXPECT_NEAR(NK::NaKChannelRate(v), 4.0, 1e-9) << v;
  // At -40 mV, v + 90 = 50, which gives exponents -50/125 = -0.4 and 50/5 = 10.
  EXPECT_NEAR(NK::NaKChannelRate(-40), 256 / (std::exp(-50.0 / 125) + std::exp(10.0)) + 4, 1e-12);

  NK::NaKInit();
  // With AcqTime 0.03 the exponent for opening is 0.03 and the one for closing is ten times
  // larger.
  EXPECT_NEAR(NK::p_Copen, 1 - std::exp(-0.03), 1e-12);
  EXPECT_NEAR(NK::p_Copen, 0.0296, 5e-5);
  EXPECT_NEAR(NK::p_Cclose, 1 - std::exp(-0.3), 1e-12);
  EXPECT_NEAR(NK::p_Cclose, 0.259, 5e-4);
  // The reversal is 0 mV, so at -90 mV each open channel carries gC * 90, which the stochastic
  // tests divide by.
  EXPECT_EQ(NK::E_C, 0);
}

TEST_F(NaKSubprotocol, AllConductancesZeroAddExactlyStimulusAndCouplingAndDrawNothing) {
  // NofChan and gC are set but all four conductances are left at zero. The test shows that the C
  // channels are then skipped as well: I_C stays 0 and nothing is drawn.
  NaK.NofChan = 1000;
  NaK.g_GJ = 2;
  NaK.Vshift = -5;
  CC.I_stim = 20;
  CC.g_stim = 1;
  t_StartStim = 0;
  t_EndStim = 100;
  NK::NaKInit();
  EXPECT_EQ(NK::I_RestSum, 0);
  // Taken before the reseed below, because it consumes draws itself.
  const std::uint64_t expectedNext = NextDrawAfterSeed(0);
  Random::Seed(kSeed);

  StepIndex = 3;
  CurrentTime = 0.09;
  MembraneV = -50;
  PreviousV = -50;
  CommandI = 7;
  NK::NaKStep();
  // I_stim - (V - Vus) * g_stim = 20 - 10 * 1 = 10.
  const double Icc = 20 - (-50 - -60) * 1.0;        // 10 pA
  // -g_GJ * ((V + Vshift) - rest) = -2 * (-55 + 65) = -20.
  const double I_GJ = -2 * ((-50 + -5) - (-65.0));  // -20 pA against the model neuron at rest
  // CommandI started at 7, so the step adds to it rather than overwriting it.
  EXPECT_DOUBLE_EQ(CommandI, 7 + Icc + I_GJ);
  EXPECT_EQ(NK::I_C, 0);
  // An untouched generator still yields the draw that follows the seed.
  EXPECT_EQ(Random::Next(), expectedNext);
  // The model neuron is off: it stays at rest and ModelV records that.
  EXPECT_DOUBLE_EQ(ModelV[3], -65);
  EXPECT_DOUBLE_EQ(NK::NaKTraceTable[1][1], -65);  // the model's rest, not the measured potential
}

TEST_F(NaKSubprotocol, AtRestTheChannelTermIsAboutZero) {
  AllFourConductances();
  // On device 1 the model's rest of -65 mV is added to Vshift, so a cell held at 0 mV is seen at
  // rest.
  NaK.IfIncludeVrestInVshift = 1;  // with a card: Vshift = rest, so a cell at 0 mV is seen at rest
  NK::NaKInit();
  ASSERT_DOUBLE_EQ(NaK.Vshift, -65);
  ASSERT_NE(NK::I_RestSum, 0);
  // Over 200 steps the channel current minus the rest term stays within 0.01 pA of zero.
  for (int n = 0; n < 200; ++n) ASSERT_NEAR(StepAt(0, n), 0, 0.01) << n;
}

TEST_F(NaKSubprotocol, ShiftedPotentialOutsideTheWindowAddsOnlyTheRestTerm) {
  AllFourConductances();
  NaK.NofChan = 1000;
  NK::NaKInit();
  ASSERT_NE(NK::I_RestSum, 0);
  // A copy of the gate state, to check that steps outside the window leave the gates alone.
  const NeuronState before = NK::NaKCondNeuron->State;
  const std::uint64_t expectedNext = NextDrawAfterSeed(0);
  for (double v : {-100.0, 50.0, -140.0, 90.0}) {
    // Reseeded for each v, so each potential is checked against the same first draw.
    Random::Seed(kSeed);
    // With Vshift 0, -100 itself lies outside the window and -99.9 lies inside. Outside, only the
    // rest term is added, scaled by NofChan = 1000.
    EXPECT_DOUBLE_EQ(StepAt(v), -NK::I_RestSum * 1000) << v;
    EXPECT_EQ(NK::I_Na + NK::I_K + NK::I_NaP + NK::I_AHP + NK::I_C, 0) << v;
    EXPECT_EQ(NK::NaKCondNeuron->State.NaGateM, before.NaGateM) << v;
    EXPECT_EQ(NK::NaKCondNeuron->State.KGateN, before.KGateN) << v;
    EXPECT_EQ(Random::Next(), expectedNext) << v;
  }
  // Just inside the window the channels run.
  StepAt(-99.9);
  EXPECT_NE(NK::I_Na + NK::I_K, 0);
}

TEST_F(NaKSubprotocol, StochasticOpenFractionSettlesAtItsStationaryValue) {
  NaK.NofChan = 1000;
  NK::NaKInit();
  // Per step a closed channel opens with p = max(p_Copen, rate term) and an open one closes with p_Cclose;
  // at -90 mV the rate term (132 ms) is far below p_Copen.
  const double pOpen = NK::p_Copen, pClose = NK::p_Cclose;
  // The stationary fraction of a two-state chain is 0.0296 / (0.0296 + 0.259), which is about
  // 0.1026.
  const double expected = pOpen / (pOpen + pClose);
  double sum = 0;
  int samples = 0;
  for (int k = 0; k < 3000; ++k) {
    const double current = NK::NaKStochasticChannels(-90);
    // The first 500 steps are dropped while the fraction settles from its initial state.
    if (k >= 500) {
      // Dividing by gC * 90 gives the count of open channels, and dividing by 1000 gives the
      // fraction.
      sum += current / (NaK.gC * 90) / 1000;  // open fraction: current = count * gC * (E_C - V)
      ++samples;
    }
  }
  EXPECT_NEAR(sum / samples, expected, 0.005);
  EXPECT_NEAR(expected, 0.1026, 5e-4);
}

TEST_F(NaKSubprotocol, NofChanBeyondTheChannelArrayIsClampedWithAMessage) {
  struct Case {
    std::int32_t asked, used;
    bool message;
  } cases[] = {{5000, 1001, true},
               {std::numeric_limits<std::int32_t>::max(), 1001, true},
               {-3, 0, true},
               {1001, 1001, false},
               {0, 0, false}};
  for (const Case& c : cases) {
    messages.clear();
    NaK.NofChan = c.asked;
    NK::NaKInit();
    EXPECT_EQ(NaK.NofChan, c.used) << c.asked;
    EXPECT_EQ(messages.size(), c.message ? 1u : 0u) << c.asked;
    if (c.message) {
      EXPECT_NE(messages[0].find("NofChan="), std::string::npos) << messages[0];
    }
    // Every slot is marked open, including those past NofChan. The bound below then shows that
    // only the first NofChan slots count.
    NK::NaKChannelState.fill(1);
    NK::NaKReadParameters();
    const double current = NK::NaKStochasticChannels(-90);
    // A step may close some channels, so the check is at most the full count.
    EXPECT_LE(current, c.used * NaK.gC * 90 + 1e-9) << c.asked;
  }
}

TEST_F(NaKSubprotocol, VshiftIncludesTheModelRestOnlyWithACard) {
  struct Case {
    std::int32_t device, include;
    double dVshift, used;
  } cases[] = {{1, 1, 0, -65}, {1, 1, -5, -70}, {0, 1, -5, -5}, {1, 0, -5, -5}};
  for (const Case& c : cases) {
    DeviceNumber = c.device;
    NaK.IfIncludeVrestInVshift = c.include;
    NaK.Vshift = c.dVshift;
    NK::NaKInit();
    EXPECT_NEAR(NaK.Vshift, c.used, 1e-9) << c.device << " " << c.include << " " << c.dVshift;
  }
}

TEST_F(NaKSubprotocol, GapJunctionCurrentFollowsTheModelNeuron) {
  NaK.g_GJ = 5;
  NK::NaKInit();
  // The model neuron is off and stays at -65, so the current is -g_GJ * (V - -65). For example, at
  // -20 mV it is -225 pA.
  for (double cellV : {-20.0, -65.0, -90.0}) EXPECT_DOUBLE_EQ(StepAt(cellV), -5 * (cellV - -65)) << cellV;
}

TEST_F(NaKSubprotocol, GapJunctionPullsTheCoupledModelNeuronTowardsTheCell) {
  NaK.g_GJ = 5;
  NaK.IfTurnOnModelNeuron = 1;
  NK::NaKInit();
  // A cell held at -20 mV draws the coupled model neuron up from its rest, and it stays in a physical range.
  for (int n = 0; n < 3000; ++n) StepAt(-20, n);
  EXPECT_GT(ModelV[2999], -65);
  EXPECT_LT(ModelV[2999], 60);
  // At step 0 the current was -225 pA. Once the model has risen towards -20 mV, it is less
  // negative.
  EXPECT_GT(StepAt(-20, 3000), -5 * (-20 - -65)) << "the junction current into the cell shrinks as they meet";
}

TEST_F(NaKSubprotocol, ModelNeuronIntegratesTheStimulusOnlyWhenTurnedOn) {
  CC.I_stim = 100;
  t_StartStim = 0;
  t_EndStim = 1000;
  for (std::int32_t on : {0, 1}) {
    NaK.IfTurnOnModelNeuron = on;
    NK::NaKInit();
    for (int n = 0; n < 300; ++n) StepAt(-65, n);
    if (on == 1) {
      EXPECT_GT(ModelV[299], -64) << "100 pA depolarises the model neuron";
      // ModelTime is the last step's time, 299 * 0.03 ms, divided by 1000.
      EXPECT_DOUBLE_EQ(NeuronO::ModelTime, 299 * 0.03 / 1000);
    } else {
      // When off, the model neuron ignores the stimulus and ModelV holds its rest.
      EXPECT_DOUBLE_EQ(ModelV[299], -65);
    }
  }
}

TEST_F(NaKSubprotocol, ModelVAndTheTraceTableStayWithinTheirArrays) {
  AcqTime = 0.1;
  dt_draw = 0.3;
  NK::NaKInit();
  // Ten steps of 0.1 ms with a sample every 0.3 ms store the times 0, 0.3, 0.6 and 0.9. Row
  // entries start at index 1.
  for (int n = 0; n < 10; ++n) StepAt(-65, n);
  ASSERT_EQ(NK::NaKTraceCount, 4);
  const double drawn[] = {0, 0.3, 0.6, 0.9};
  for (int k = 1; k <= 4; ++k) EXPECT_NEAR(NK::NaKTraceTable[0][k], drawn[k - 1], 1e-12) << k;

  dt_draw = 0;
  // One slot is left, so the step at 1.0 ms fills the last entry. The step at 1.1 ms finds the
  // table full, and the count and that entry stay as they are.
  NK::NaKTraceCount = NK::kTraceLastIndex - 1;
  StepAt(-65, 10);
  StepAt(-65, 11);
  EXPECT_EQ(NK::NaKTraceCount, NK::kTraceLastIndex);
  EXPECT_NEAR(NK::NaKTraceTable[0][NK::kTraceLastIndex], 1.0, 1e-12);

  ModelV[kTraceLastIndex] = 123;
  ModelV[0] = 456;
  // Step indices past the last index, or below 0, write no ModelV entry. The last index itself is
  // written.
  StepAt(-65, kTraceLastIndex + 1);
  StepAt(-65, -1);
  EXPECT_EQ(ModelV[kTraceLastIndex], 123);
  EXPECT_EQ(ModelV[0], 456);
  StepAt(-65, kTraceLastIndex);
  EXPECT_DOUBLE_EQ(ModelV[kTraceLastIndex], -65);
}

TEST_F(NaKSubprotocol, TraceThatCannotSetUpTheNeuronsItNeedsIsRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::int32_t device;
    bool subprotocol;
    std::int32_t modelOn;
    double g_GJ, area, gNa, G_L;
    // Per the cases, a model cell (device 0) always needs a finite positive area. With a card and
    // the subprotocol, a coupled model neuron or a gap junction needs an area, and channels on an
    // expert neuron without leak are refused. With the subprotocol off, nothing is checked.
    const char* refusal;  // null: the trace runs
  } cases[] = {
      {"model cell, area 0", 0, false, 0, 0, 0, 0, 1.8, "Area*10^5, cm^2="},
      {"model cell, area negative", 0, false, 0, 0, -3e-5, 0, 1.8, "Area*10^5, cm^2="},
      {"model cell, area NaN", 0, false, 0, 0, nan, 0, 1.8, "Area*10^5, cm^2="},
      {"coupled model neuron, area 0", 1, true, 1, 0, 0, 0, 1.8, "Area*10^5, cm^2="},
      {"gap junction, area 0", 1, true, 0, 2, 0, 0, 1.8, "Area*10^5, cm^2="},
      {"channels on a neuron without leak", 1, true, 0, 0, 3e-5, 100, 0, "G_L, nS="},
      {"no channels on a neuron without leak", 1, true, 0, 0, 3e-5, 0, 0, nullptr},
      {"subprotocol without model neuron, area 0", 1, true, 0, 0, 0, 100, 1.8, nullptr},
      {"card, subprotocol off, area 0", 1, false, 1, 2, 0, 100, 0, nullptr},
      {"model cell with area", 0, true, 1, 2, 3e-5, 100, 1.8, nullptr},
  };
  for (const Case& c : cases) {
    FakeCardTrace trace;
    DeviceNumber = c.device;
    Measurement::Choices.NaAndK = c.subprotocol;
    NaK.IfTurnOnModelNeuron = c.modelOn;
    NaK.g_GJ = c.g_GJ;
    NaK.gNa = c.gNa;
    PP.G_L = c.G_L;
    NK::ModelArea = c.area;
    NaK.TypeOfModNrn = "Brenk";
    NaK.TypeOfExpNrn = "Chow";  // fits its leak reversal to its rest, so it needs a leak
    // RunTrace's result is true exactly when no refusal is expected.
    EXPECT_EQ(RealTime::RunTrace(), c.refusal == nullptr) << c.what;
    if (!c.refusal) {
      EXPECT_TRUE(trace.refused.empty()) << c.what;
      // A trace that runs leaves finite current and voltage at every sample up to i_end.
      for (int n = 0; n <= i_end; ++n) ASSERT_TRUE(std::isfinite(Icom[n]) && std::isfinite(V[n])) << c.what;
    } else {
      ASSERT_EQ(trace.refused.size(), 1u) << c.what;
      EXPECT_NE(trace.refused[0].find(c.refusal), std::string::npos) << trace.refused[0];
      // A refused trace sends nothing to the card.
      EXPECT_TRUE(trace.card.Calls().empty()) << c.what;
    }
  }
}

}  // namespace
