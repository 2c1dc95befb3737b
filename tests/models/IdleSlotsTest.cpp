// Slots of zero conductance are not advanced (TCondBasedNrn::SkipIdleSlots) only because that changes no
// result: one second under a spiking current gives the same spikes and the same potential at every step as
// with every slot advanced, for every family, as a conductance-based, threshold or integrate-and-fire neuron.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CondBasedO.h"
#include "CreateNrnO.h"
#include "SetNrnParsO.h"

namespace {

enum class Kind { CondBased, Threshold, LIF };

struct IdleCase {
  const char* model;
  Kind kind;
  double pA;      // held stimulus
  int minSpikes;  // shows that the current makes the neuron fire
};

const IdleCase kCases[] = {
    {"Calmar", Kind::CondBased, 400, 10},   {"Destexhe", Kind::CondBased, 200, 10},
    {"Brenk", Kind::CondBased, 400, 3},     {"Migliore", Kind::CondBased, 100, 10},
    {"Cummins", Kind::CondBased, 100, 1},   {"Chow", Kind::CondBased, 100, 10},
    {"Naundorf", Kind::CondBased, 100, 10}, {"White", Kind::CondBased, 100, 10},
    {"White2", Kind::Threshold, 100, 10},   {"Shu", Kind::CondBased, 100, 10},
    {"Bazhenov", Kind::CondBased, 100, 1},  {"Passive", Kind::CondBased, 100, 0},
    {"Brenk", Kind::Threshold, 400, 3},     {"Chow", Kind::Threshold, 100, 10},
    {"Destexhe", Kind::Threshold, 200, 10}, {"Migliore", Kind::Threshold, 100, 10},
    {"White", Kind::Threshold, 100, 10},    {"Shu", Kind::Threshold, 100, 10},
    {"Passive", Kind::LIF, 100, 10},
};

void PrintTo(const IdleCase& c, std::ostream* os) {
  *os << c.model << " at " << c.pA << " pA";
}

struct Trace {
  std::vector<double> v;    // potential after every step
  std::vector<int> spikes;  // steps of an upward crossing of 0 mV or a registered spike
  std::string error;
};

class IdleSlots : public ::testing::TestWithParam<IdleCase> {
 protected:
  void SetUp() override {
    savedDt = NeuronO::ModelDt;
    savedTime = NeuronO::ModelTime;
  }
  void TearDown() override {
    NeuronO::ModelDt = savedDt;
    NeuronO::ModelTime = savedTime;
    TCondBasedNrn::SkipIdleSlots = true;
  }

  static Trace OneSecond(const IdleCase& c, bool skip) {
    TCondBasedNrn::SkipIdleSlots = skip;
    NeuronO::ModelDt = 3e-5;
    NeuronO::ModelTime = 0;
    NeuronProperties p;
    p.ModelName = c.model;
    p.Compartments = "1-point";
    p.IsThresholdModel = c.kind == Kind::Threshold ? 1 : 0;
    SetNeuronDefaults(p);
    p.IsLIF = c.kind == Kind::LIF ? 1 : 0;
    Trace r;
    auto n = CreateNeuron(p, r.error);
    if (!n) return r;
    // "Cummins" is refused as a whole neuron for its negative leak; its channel set still runs here.
    if (auto* cond = dynamic_cast<TCondBasedNrn*>(n.get())) cond->RefuseNegativeLeak = false;
    if (!n->Init()) {
      r.error = n->InitError;
      return r;
    }
    const double Iinj = c.pA / (n->Props.Area * 1e9);
    constexpr int kSteps = 33333;
    r.v.reserve(kSteps);
    double lastSpike = n->State.LastSpikeTime;
    for (int i = 0; i < kSteps; ++i) {
      NeuronO::ModelTime += NeuronO::ModelDt;
      const double before = n->State.V;
      n->Step(0, 0, 0, 0, 0, Iinj, 0);
      r.v.push_back(n->State.V);
      if ((before < 0 && n->State.V >= 0) || n->State.LastSpikeTime != lastSpike) r.spikes.push_back(i);
      lastSpike = n->State.LastSpikeTime;
    }
    return r;
  }

  double savedDt = 0;
  double savedTime = 0;
};

TEST_P(IdleSlots, ASecondOfFiringIsTheSameWithEverySlotAdvanced) {
  const IdleCase c = GetParam();
  const Trace skipped = OneSecond(c, true);
  const Trace all = OneSecond(c, false);
  ASSERT_EQ(skipped.error, "");
  ASSERT_EQ(all.error, "");
  EXPECT_GE(all.spikes.size(), static_cast<std::size_t>(c.minSpikes));
  EXPECT_EQ(skipped.spikes, all.spikes);
  ASSERT_EQ(skipped.v.size(), all.v.size());
  std::size_t first = 0;
  while (first < all.v.size() && skipped.v[first] == all.v[first]) ++first;
  EXPECT_EQ(first, all.v.size()) << "the potentials part at step " << first << ": " << skipped.v[first]
                                 << " V against " << all.v[first] << " V with every slot advanced";
}

std::string CaseName(const ::testing::TestParamInfo<IdleCase>& info) {
  static const char* const kKinds[] = {"", "Threshold", "LIF"};
  return std::string(info.param.model) + kKinds[static_cast<int>(info.param.kind)];
}

INSTANTIATE_TEST_SUITE_P(All, IdleSlots, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
