// The calcium loop of a conductance-based neuron: the calcium currents of a step raise Ca, and the
// calcium-activated potassium channel advanced in the same step already sees the new Ca.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "models/CondBasedO.h"
#include "models/CreateNrnO.h"
#include "models/SetNrnParsO.h"

namespace {

// KCaGate after one exponential-Euler step from w at calcium ca (mM).
double KCaGateAfterStep(double w, double ca, double dt) {
  const double alpha = 2000 * ca * ca;
  const double beta = 0.002;
  const double tau = 1 / (alpha + beta);
  return w + (alpha * tau - w) * (1 - std::exp(-dt * 1000 / tau));
}

struct ModelDtGuard {
  double saved = NeuronO::ModelDt;
  ~ModelDtGuard() { NeuronO::ModelDt = saved; }
};

TEST(CalciumCoupling, DestexheKCaSeesThePresentStepsCalcium) {
  ModelDtGuard guard;
  NeuronO::ModelDt = 1e-3;  // a coarse step, so that the calcium of one step differs visibly from the next
  NeuronProperties p;
  p.ModelName = "Destexhe";
  p.Compartments = "1-point";
  SetNeuronDefaults(p);
  std::string error;
  std::unique_ptr<TNeuron> neuron = CreateNeuron(p, error);
  ASSERT_TRUE(neuron) << error;
  ASSERT_TRUE(neuron->Init()) << neuron->InitError;
  auto* cell = dynamic_cast<TCondBasedNrn*>(neuron.get());
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->SlotClassNames[9], "TDestexheCaH");
  EXPECT_EQ(cell->SlotClassNames[11], "TDestexheKCa");

  NeuronState& s = neuron->State;
  const NeuronProperties& props = neuron->Props;
  // Depolarised, with the high-threshold calcium channel open, and calcium well above rest.
  s.V = -0.005;
  s.CaHGateM = 0.9;
  s.CaHGateH = 0.9;
  s.Ca = 0.002;
  s.KCaGate = 0.1;
  const double caBefore = s.Ca;
  double I, G;
  cell->Currents(I, G);

  ASSERT_LT(s.ICaH, 0);
  const double caExpected =
      caBefore + NeuronO::ModelDt * (-(s.ICaH + s.ICaT) * 1000 / (2 * props.Faraday * props.ShellDepth) -
                                     (caBefore - props.CaRest) / props.TauCa);
  EXPECT_NEAR(s.Ca, caExpected, 1e-15);
  const double withNew = KCaGateAfterStep(0.1, s.Ca, NeuronO::ModelDt);
  const double withOld = KCaGateAfterStep(0.1, caBefore, NeuronO::ModelDt);
  ASSERT_GT(std::fabs(withNew - withOld), 1e-3);
  EXPECT_NEAR(s.KCaGate, withNew, 1e-12);
  EXPECT_NEAR(s.IKCa, props.gKCa * s.KCaGate * s.KCaGate * (s.V - props.EK), 1e-12);
}

}  // namespace
