// ns per Advance of each potassium, h, calcium, KCa, after-potential and persistent sodium channel class, on
// an owner whose potential moves a little every step (as in the control loop).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "models/ChannelRegistry.h"

namespace {

// An owner with no behaviour of its own: Init always succeeds and Step does nothing, so the timing
// holds only the channel's Advance, which reads the Props and State the benchmark sets.
class BareNeuron : public TNeuron {
 public:
  bool Init() override { return true; }
  void Step(double, double, double, double, double, double, double) override {}
};

const char* const kClasses[] = {
    "TCalmarK", "TDestexheK",   "TBrenkK", "TMigliK",      "TCumK",   "TChowK",       "TNaundorfK",
    "TWhiteK",  "TShuK",        "TBazhK",  "TBrenkKA",     "TCumKA",  "TBrenkKM",     "TDestexheKM",
    "TBrenkKD", "TCumKD",       "TBrenkH", "TDestexheCaT", "TCumCaT", "TDestexheCaH", "TCumCaH",
    "TWhiteCa", "TDestexheKCa", "TAHP",    "TWhiteAHP",    "TADP",    "TKononNaP"};

void BM_Advance(benchmark::State& state, const char* className) {
  BareNeuron owner;
  NeuronProperties& p = owner.Props;
  // Every conductance is set to 1, so whichever class the name selects runs with a non-zero
  // conductance of its own kind.
  p.gK = p.gKA = p.gKM = p.gKD = p.gH = p.gCaT = p.gCaH = p.gKCa = p.gAHP = p.gADP = p.gNaP = 1;
  p.EK = p.EK2 = p.EKM = p.EKD = -0.09;
  p.EH = -0.02;
  p.ECa = p.EADP = 0.12;
  p.ENa = 0.05;
  p.KRates = {0.01, 10, 10, 0.125, 0, 80};
  // F/RT at 309 K per millivolt: 96485 / 8.314 / 309 is about 37.56 per volt, divided by 1000
  // gives about 0.0376.
  p.FoverRT = 96485 / 8.314 / 309 / 1000;
  p.Temperature = 309;
  p.TauADP = 0.01;
  owner.State.Ca = 0.0005;
  owner.State.V = -0.065;
  NeuronO::ModelDt = 3e-5;
  std::unique_ptr<TChannel> channel = FindChannelClass(className)(&owner);
  channel->InitGates();
  double V = -0.065;
  double dV = 1e-4;
  // V starts at -65 mV and moves 0.1 mV per step, turning back once it passes -20 mV or -80 mV, so
  // the potential sweeps up and down that band and no two neighbouring calls see the same value.
  for (auto _ : state) {
    V += dV;
    if (V > -0.02 || V < -0.08) dV = -dV;
    owner.State.V = V;
    benchmark::DoNotOptimize(channel->Advance());
  }
}

// Registration runs during static initialisation, before the main of BENCHMARK_MAIN, with one
// benchmark "Advance/<class>" per entry of kClasses.
[[maybe_unused]] const bool kRegistered = [] {
  for (const char* name : kClasses)
    benchmark::RegisterBenchmark((std::string("Advance/") + name).c_str(), BM_Advance, name);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
