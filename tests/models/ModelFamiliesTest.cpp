#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CondBasedO.h"
#include "CreateNrnO.h"
#include "SetNrnParsO.h"

namespace {

enum class Behaviour {
  RestsAndFires,
  RestsOnly,
  // No stable rest: the relaxation never settles and the neuron fires on its own now and then.
  Pacemaker,
  // Its defaults leave a negative leak (gL = Cm / TauM - G at rest), which would run the membrane away once
  // it fires: Init refuses it as a model neuron and says why.
  RefusedForANegativeLeak,
};

struct FamilyCase {
  const char* model;
  Behaviour behaviour;
};

// The model neurons the acquisition offers.
const FamilyCase kFamilies[] = {
    {"Calmar", Behaviour::RestsAndFires},
    {"Destexhe", Behaviour::RestsAndFires},
    {"Brenk", Behaviour::RestsAndFires},
    {"Migliore", Behaviour::RestsAndFires},
    {"Cummins", Behaviour::RefusedForANegativeLeak},
    {"Chow", Behaviour::RestsAndFires},
    {"Naundorf", Behaviour::RestsAndFires},
    {"White", Behaviour::Pacemaker},
    {"Shu", Behaviour::RestsAndFires},
    {"Passive", Behaviour::RestsOnly},
};

class ModelFamilies : public ::testing::TestWithParam<FamilyCase> {
 protected:
  void SetUp() override {
    savedDt = NeuronO::ModelDt;
    savedTime = NeuronO::ModelTime;
    NeuronO::ModelDt = 3e-5;  // the usual control step of 0.03 ms
    NeuronO::ModelTime = 0;
  }
  void TearDown() override {
    NeuronO::ModelDt = savedDt;
    NeuronO::ModelTime = savedTime;
  }

  static NeuronProperties Defaults(const char* model) {
    NeuronProperties p;
    p.ModelName = model;
    p.Compartments = "1-point";
    SetNeuronDefaults(p);
    return p;
  }

  std::unique_ptr<TNeuron> Build(const char* model, bool initOk = true) {
    std::string error;
    auto neuron = CreateNeuron(Defaults(model), error);
    if (!neuron) {
      EXPECT_NE(error.find("not available"), std::string::npos) << error;
      return nullptr;
    }
    EXPECT_EQ(neuron->Init(), initOk) << neuron->InitError;
    return neuron;
  }

  // Runs `ms` of model time with a held current density; returns the number of spikes and checks every step
  // stays finite. A spike peaks above 0 mV and counts once the potential is back below -40 mV: a membrane
  // stuck depolarised after its first upstroke fires once, however it wobbles there.
  int Run(TNeuron& n, double ms, double Iinj, double* vMin = nullptr, double* vMax = nullptr) {
    int spikes = 0;
    bool armed = n.State.V < -0.04;
    bool peaked = false;
    const int steps = static_cast<int>(ms / 1000 / NeuronO::ModelDt);
    for (int i = 0; i < steps; ++i) {
      NeuronO::ModelTime += NeuronO::ModelDt;
      n.Step(0, 0, 0, 0, 0, Iinj, 0);
      const double v = n.State.V;
      EXPECT_TRUE(std::isfinite(v) && std::isfinite(n.State.ICommand)) << "step " << i;
      if (!std::isfinite(v)) return spikes;
      if (armed && v > 0) {
        armed = false;
        peaked = true;
      }
      if (v < -0.04) {
        if (peaked) ++spikes;
        armed = true;
        peaked = false;
      }
      if (vMin) *vMin = std::min(*vMin, v);
      if (vMax) *vMax = std::max(*vMax, v);
    }
    return spikes;
  }

  double savedDt = 0;
  double savedTime = 0;
};

TEST_P(ModelFamilies, RestsStablyAndFiresUnderDepolarisingCurrent) {
  const FamilyCase c = GetParam();
  const bool refused = c.behaviour == Behaviour::RefusedForANegativeLeak;
  auto n = Build(c.model, !refused);
  ASSERT_TRUE(n) << c.model << ": a channel class of the model is missing";
  if (refused) {
    // Refused at the start with the reason, never a runaway in the middle of a trace; the state stays finite
    // and Step leaves it alone.
    EXPECT_FALSE(n->IsReady());
    for (const char* part : {"\"Cummins\"", "gL = -0.519", "negative"})
      EXPECT_NE(n->InitError.find(part), std::string::npos) << n->InitError;
    const double v = n->State.V;
    EXPECT_TRUE(std::isfinite(v));
    n->Step(0, 0, 0, 0, 0, 0.01, 0);
    EXPECT_EQ(n->State.V, v);
    return;
  }
  ASSERT_TRUE(n->IsReady());

  const double vRest = n->State.V;
  double vMin = vRest;
  double vMax = vRest;
  const int restSpikes = Run(*n, 300, 0, &vMin, &vMax);
  if (c.behaviour != Behaviour::Pacemaker) {
    EXPECT_EQ(restSpikes, 0) << c.model << " fires at rest";
    EXPECT_LT(vMax - vRest, 0.001) << c.model;
    EXPECT_LT(vRest - vMin, 0.001) << c.model;
  } else {
    EXPECT_GT(vMin, -0.1) << c.model;
    EXPECT_LT(vMax, 0.1) << c.model;
  }
  if (c.behaviour == Behaviour::RestsOnly) return;

  // Steps of depolarising current relative to the input conductance at rest (0.5 to 8 times what would move a
  // passive membrane by 20 mV); a spiking family fires repeatedly for one of them.
  const double gIn = n->Props.gL + n->State.GTotal;
  int best = 0;
  for (double factor : {0.5, 1.0, 2.0, 4.0, 8.0}) {
    auto fresh = Build(c.model);
    ASSERT_TRUE(fresh);
    best = std::max(best, Run(*fresh, 300, factor * gIn * 0.02));
    if (best >= 2) break;
  }
  EXPECT_GE(best, 2) << c.model << " does not fire repeatedly";
}

INSTANTIATE_TEST_SUITE_P(All, ModelFamilies, ::testing::ValuesIn(kFamilies),
                         [](const auto& info) { return std::string(info.param.model); });

}  // namespace

namespace {

// The channel neuron of the Na and K subprotocol gets conductances in nS (the "Model cell" rig: 12000 nS Na,
// 16000 nS K, 40 nS leak); the relaxation to rest cannot settle on such numbers and must say so instead of
// leaving NaN behind.
TEST(ModelFamiliesRelaxation, CalmarWithModelCellConductancesIsReportedNotNaN) {
  const double savedDt = NeuronO::ModelDt;
  NeuronO::ModelDt = 3e-5;
  NeuronProperties p;
  p.ModelName = "Calmar";
  p.Compartments = "1-point";
  SetNeuronDefaults(p);
  TCondBasedNrn n(p);
  ASSERT_TRUE(n.MissingChannels.empty()) << "missing " << n.MissingChannels;
  n.Props = p;
  n.Props.gNa = 12000;
  n.Props.gK = 16000;
  n.Props.gL = 40;
  const bool ok = n.Init();
  NeuronO::ModelDt = savedDt;
  EXPECT_FALSE(ok);
  EXPECT_NE(n.InitError.find("diverged"), std::string::npos) << n.InitError;
  EXPECT_TRUE(std::isfinite(n.State.V));
  EXPECT_EQ(n.Props.gNa, 12000) << "the caller's conductances are kept";
}

}  // namespace

namespace {

// The "Cummins" channels stay usable where the family's leak plays no part: advanced one by one at a measured
// potential (the channels the Na and K subprotocol injects into a real cell), and as the sodium channels of
// another family's neuron.
TEST(ModelFamiliesCummins, ChannelsWorkWithoutTheFamilysLeak) {
  const double savedDt = NeuronO::ModelDt;
  NeuronO::ModelDt = 3e-5;
  NeuronProperties p;
  p.ModelName = "Cummins";
  p.Compartments = "1-point";
  SetNeuronDefaults(p);
  TCondBasedNrn channelsOnly(p);
  channelsOnly.Props = p;
  EXPECT_TRUE(channelsOnly.Init()) << channelsOnly.InitError;
  EXPECT_LT(channelsOnly.Props.gL, 0);

  NeuronProperties q;
  q.ModelName = "Calmar";
  q.Compartments = "1-point";
  SetNeuronDefaults(q);
  q.NaModel = "Cummins";
  std::string error;
  auto n = CreateNeuron(q, error);
  ASSERT_TRUE(n) << error;
  EXPECT_TRUE(n->Init()) << n->InitError;
  EXPECT_EQ(dynamic_cast<TCondBasedNrn&>(*n).SlotClassNames[0], "TCumNa");
  NeuronO::ModelDt = savedDt;
}

}  // namespace

namespace {

// The families leave the afterdepolarisation conductance at 0, so a step longer than TauADP (10 ms) says
// nothing about them: a passive model cell at a 15 ms step is an RC membrane that rests and charges like one.
TEST(ModelFamiliesSlowStep, AGateWithoutConductanceDoesNotRefuseTheNeuron) {
  const double savedDt = NeuronO::ModelDt;
  NeuronO::ModelDt = 0.015;
  NeuronProperties p;
  p.ModelName = "Passive";
  p.Compartments = "1-point";
  SetNeuronDefaults(p);
  ASSERT_EQ(p.gADP, 0);
  std::string error;
  auto n = CreateNeuron(p, error);
  ASSERT_TRUE(n) << error;
  EXPECT_TRUE(n->Init()) << n->InitError;
  const double vRest = n->State.V;
  for (int i = 0; i < 20; ++i) n->Step(0, 0, 0, 0, 0, 0, 0);
  EXPECT_TRUE(n->IsReady()) << n->InitError;
  EXPECT_NEAR(n->State.V, vRest, 1e-12);

  // With a conductance the gate matters, and a step longer than its time constant is still refused.
  p.gADP = 0.1;
  n = CreateNeuron(p, error);
  ASSERT_TRUE(n) << error;
  EXPECT_FALSE(n->Init());
  EXPECT_NE(n->InitError.find("TauADP"), std::string::npos) << n->InitError;
  NeuronO::ModelDt = savedDt;
}

}  // namespace
