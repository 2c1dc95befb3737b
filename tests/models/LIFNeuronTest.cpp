// The integrate-and-fire neuron: leaky-integrator recurrence, spike hold and reset, refractory period,
// adaptation current and the modulation after a spike.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ChannelO.h"
#include "CreateNrnO.h"
#include "LIFNrnO.h"
#include "SetNrnParsO.h"

namespace {

// The fixture sets a 0.1 ms step and ModelTime to 10 ms, and restores both and SynapticReversal
// afterwards. The first Step through the helper therefore runs at 10.1 ms.
class LIFTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDt = NeuronO::ModelDt;
    savedTime = NeuronO::ModelTime;
    savedReversal = NeuronO::SynapticReversal;
    NeuronO::ModelDt = 1e-4;
    NeuronO::ModelTime = 0.01;
  }
  void TearDown() override {
    NeuronO::ModelDt = savedDt;
    NeuronO::ModelTime = savedTime;
    NeuronO::SynapticReversal = savedReversal;
  }

  // Threshold 10 mV above rest while rising (the law of a model name without a table), EL deliberately off
  // rest to show that Init overwrites it.
  std::unique_ptr<TNeuron> Build(double deltaT = 0) {
    NeuronProperties p;
    p.ModelName = "Passive";
    p.Compartments = "1-point";
    p.IsThresholdModel = 1;  // IsLIF wins
    SetNeuronDefaults(p);
    p.IsLIF = 1;
    p.EL = -0.03;
    p.LIFDeltaT = deltaT;
    p.LIFVT = -0.05;
    p.LIFRefractory = 0.002;
    p.ResetV = -0.07;
    p.LIFb = 0.0005;
    std::string error;
    auto n = CreateNeuron(p, error);
    // CreateNeuron must choose TLIFNrn for this record, and Init must pass even with EL off rest.
    EXPECT_NE(dynamic_cast<TLIFNrn*>(n.get()), nullptr) << error;
    EXPECT_TRUE(n->Init()) << n->InitError;
    return n;
  }

  void Step(TNeuron& n, double Iinj, double g1 = 0, double I2 = 0) {
    // ModelTime is advanced before each Step, because spike and refractory times are read from it.
    // g1 and I2 go in as the second and third Step arguments.
    NeuronO::ModelTime += NeuronO::ModelDt;
    n.Step(0, g1, I2, 0, 0, Iinj, 0);
  }

  double savedDt = 0;
  double savedTime = 0;
  double savedReversal = 0;
};

TEST_F(LIFTest, InitSetsRest) {
  auto n = Build();
  EXPECT_EQ(n->Props.EL, n->Props.Vrest);
  EXPECT_EQ(n->State.V, n->Props.Vrest);
  EXPECT_EQ(n->State.Threshold, 100);
  EXPECT_EQ(n->State.LastSpikeTime, -888);
  EXPECT_EQ(n->State.W, 0);
  EXPECT_EQ(n->State.Theta, n->Props.ThetaHypBase + n->Props.ThetaOffset);

  // Cm = 0 makes a renewed Init fail, and Step then leaves V unchanged.
  n->Props.Cm = 0;
  EXPECT_FALSE(n->Init());
  EXPECT_NE(n->InitError.find("Cm"), std::string::npos);
  const double v = n->State.V;
  Step(*n, 1);
  EXPECT_EQ(n->State.V, v) << "a neuron that failed Init does not step";
}

TEST_F(LIFTest, LeakyIntegratorRecurrence) {
  auto n = Build();
  const NeuronProperties& p = n->Props;
  const double g1 = 0.02;
  const double I2 = 0.001;
  const double Iinj = 0.002;
  double v = p.Vrest;
  for (int i = 0; i < 20; ++i) {
    Step(*n, Iinj, g1, I2);
    // Synaptic part: g1 toward SynapticReversal plus I2. Membrane part: leak toward EL plus Iinj.
    // Both enter one forward Euler step of 1e-4.
    const double is = -g1 * (v - NeuronO::SynapticReversal) + I2;
    const double im = -(v - p.EL) * p.gL + Iinj;
    v += 1e-4 * (im + is) / p.Cm;
    ASSERT_EQ(n->State.IMembrane, im) << i;
    ASSERT_NEAR(n->State.V, v, 1e-15) << i;
    // ICommand is the summed density converted back to pA by Area times 1e9.
    ASSERT_NEAR(n->State.ICommand, (is + im) * p.Area * 1e9, 1e-9) << i;
    ASSERT_EQ(n->State.SpikeState, 0);
  }
}

TEST_F(LIFTest, CrossingIsHeldThenResetAndRefractory) {
  auto n = Build();
  const NeuronProperties& p = n->Props;
  NeuronState& s = n->State;
  const double Iinj = 0.02;  // 2 mV per step
  int steps = 0;
  // Runs until V is past the 10 mV threshold; the 1000-step cap ends the loop if it never gets
  // there.
  while (!(s.V > p.Vrest + 0.0105) && steps < 1000) {
    Step(*n, Iinj);
    ++steps;
  }
  ASSERT_LT(steps, 1000);
  EXPECT_DOUBLE_EQ(s.V, p.Vrest + 0.01 + 0.001) << "held 1 mV above the threshold";
  EXPECT_EQ(s.SpikeState, 0);

  // The step after the hold registers the spike: SpikeState 2, LastSpikeTime at the present time,
  // V reset, dVdt zero and Theta set to ThetaAfterSpike.
  Step(*n, Iinj);
  EXPECT_EQ(s.SpikeState, 2);
  EXPECT_EQ(s.LastSpikeTime, NeuronO::ModelTime);
  EXPECT_DOUBLE_EQ(s.LastISI, NeuronO::ModelTime) << "first spike";
  EXPECT_EQ(s.W, p.LIFb) << "W grows by b only when the exponential term is off it does not feed back";
  EXPECT_EQ(s.V, p.ResetV);
  EXPECT_EQ(s.dVdt, 0);
  EXPECT_EQ(s.Theta, p.ThetaAfterSpike);
  const double firstSpike = s.LastSpikeTime;

  // Each step whose new time still lies inside the 2 ms refractory window, with 1e-12 allowed for
  // rounding, must keep V at ResetV.
  while (NeuronO::ModelTime + NeuronO::ModelDt <= firstSpike + p.LIFRefractory - 1e-12) {
    Step(*n, Iinj);
    EXPECT_EQ(s.V, p.ResetV);
    EXPECT_EQ(s.dVdt, 0);
  }
  // Two more steps pass the end of the window, after which the potential rises again.
  Step(*n, Iinj);
  Step(*n, Iinj);
  EXPECT_GT(s.V, p.ResetV);

  while (s.SpikeState != 2) Step(*n, Iinj);
  // The second spike sets LastISI to the interval since the first.
  EXPECT_NEAR(s.LastISI, s.LastSpikeTime - firstSpike, 1e-12);
}

TEST_F(LIFTest, SpikeAtTimeZeroIsNotRefractory) {
  auto n = Build();
  NeuronState& s = n->State;
  NeuronO::ModelTime = 0.0005;
  // The spike is placed at the present time, so the next step comes 0.1 ms after it, inside the 2
  // ms refractory time, yet V must still leave ResetV.
  s.LastSpikeTime = 0.0005;
  s.V = n->Props.ResetV;
  Step(*n, 0.02);
  EXPECT_GT(s.V, n->Props.ResetV);
}

TEST_F(LIFTest, ExponentialTermAndAdaptation) {
  auto n = Build(0.002);
  NeuronProperties& p = n->Props;
  NeuronState& s = n->State;
  p.LIFTauW = 0.1;
  p.LIFa = 0.004;
  s.V = -0.06;
  s.W = 0.0001;
  const double v = s.V;
  Step(*n, 0.001);
  // W is advanced first, by forward Euler with LIFTauW 0.1 s and LIFa 0.004, and the membrane
  // current then uses this new W.
  const double W = 0.0001 + 1e-4 / 0.1 * (0.004 * (v - p.EL) - 0.0001);
  EXPECT_DOUBLE_EQ(s.W, W);
  const double im = p.gL * 0.002 * std::exp((v - p.LIFVT) / 0.002) - W - (v - p.EL) * p.gL + 0.001;
  EXPECT_DOUBLE_EQ(s.IMembrane, im);
  EXPECT_DOUBLE_EQ(s.V, v + 1e-4 * im / p.Cm);

  // Adaptation after a spike: 0 ms after it the leak reversal is EL + 7.1 mV, the leak gL (1 + 50 TauM) and
  // the exponential threshold LIFVT + 18.4 mV; long after, the base values.
  p.LIFAdaptAfterSpike = 1;
  p.LIFTauW = 0;
  s.W = 0;
  // V 50 mV above rest with a 10 mV threshold makes this step fire. The expected current is
  // evaluated at ResetV with W = b.
  s.V = p.Vrest + 0.05;
  s.Threshold = 0.01;
  s.dVdt = 1;  // rising: the threshold stays 10 mV
  Step(*n, 0);
  ASSERT_EQ(s.SpikeState, 2);
  const double r = p.ResetV;
  const double gLe = p.gL * (1 + 50 * p.TauM);
  const double expected =
      gLe * 0.002 * std::exp((r - p.LIFVT - 0.0184) / 0.002) - p.LIFb - (r - p.EL - 0.0071) * gLe;
  EXPECT_NEAR(s.IMembrane, expected, 1e-15);

  // Ten seconds after the spike the post-spike shifts have worn off. With W and LIFTauW at zero,
  // only the exponential term and the leak remain.
  NeuronO::ModelTime = s.LastSpikeTime + 10;
  s.V = -0.06;
  s.W = 0;
  s.dVdt = 0;
  Step(*n, 0);
  EXPECT_NEAR(s.IMembrane, p.gL * 0.002 * std::exp((-0.06 - p.LIFVT) / 0.002) - (-0.06 - p.EL) * p.gL, 1e-15);
}

TEST_F(LIFTest, RunawayInputStopsTheNeuronFinite) {
  auto n = Build();
  // Two steps of 1e308 must keep V and ICommand finite.
  Step(*n, 1e308);
  Step(*n, 1e308);
  EXPECT_TRUE(std::isfinite(n->State.V));
  EXPECT_TRUE(std::isfinite(n->State.ICommand));
  Step(*n, INFINITY);
  EXPECT_TRUE(std::isfinite(n->State.V));
  EXPECT_FALSE(n->IsReady());
  // t = 10.1 ms is the time of the first of these steps and 1e+308 its input, so the instability
  // is recorded there, although IsReady is only checked after the infinite input.
  EXPECT_EQ(
      n->InitError,
      "Model neuron \"Passive\" (integrate-and-fire) became unstable at t = 10.1 ms and was stopped: its "
      "state was no longer a finite number with an injected current density Iinj = 1e+308 mA/cm2.");
}

}  // namespace
