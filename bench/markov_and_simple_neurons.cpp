// Cost of one Advance of each Markov sodium scheme and of one Step of the threshold and integrate-and-fire
// neurons, at the model cell's usual 0.1 ms step and at a 0.03 ms step.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "CreateNrnO.h"
#include "MarkovNaO.h"
#include "SetNrnParsO.h"

namespace {

struct Owner final : TNeuron {
  bool Init() override { return true; }
  void Step(double, double, double, double, double, double, double) override {}
};

enum class Slot { Transient, Resurgent };

void AdvanceScheme(benchmark::State& state, Slot slot, const char* scheme, double vm, double dtMs) {
  NeuronO::ModelDt = dtMs / 1000;
  Owner owner;
  owner.Props.gNa = 1;
  owner.Props.gNaR = 1;
  owner.Props.ENa = 0.05;
  owner.Props.SlowInactivation = 1;
  owner.Props.NaMarkovScheme = scheme;
  owner.Props.NaRMarkovScheme = scheme;
  owner.State.V = -0.065;
  const bool brenk = std::string(scheme).rfind("Brenk", 0) == 0;
  std::unique_ptr<TChannel> channel;
  if (brenk)
    channel = slot == Slot::Transient ? std::unique_ptr<TChannel>(new TBrenkNa(&owner))
                                      : std::make_unique<TBrenkNaR>(&owner);
  else
    channel = slot == Slot::Transient ? std::unique_ptr<TChannel>(new TMilescuNa(&owner))
                                      : std::make_unique<TMilescuNaR>(&owner);
  channel->InitGates();
  // Alternate between two potentials that are not whole or half millivolts, so every call meets fresh rates,
  // as on a real membrane, and no call is served by a tabulated potential alone.
  const double high = (vm + 0.3) / 1000;
  const double low = (vm - 0.45) / 1000;
  owner.State.V = high;
  for (auto _ : state) {
    owner.State.V = owner.State.V == high ? low : high;
    benchmark::DoNotOptimize(channel->Advance());
  }
}

}  // namespace

BENCHMARK_CAPTURE(AdvanceScheme, Brenk4_0mV, Slot::Transient, "Brenk-4", 0.0, 0.1);
BENCHMARK_CAPTURE(AdvanceScheme, Brenk3_0mV, Slot::Transient, "Brenk-3", 0.0, 0.1);
BENCHMARK_CAPTURE(AdvanceScheme, BrenkVTh_0mV, Slot::Transient, "Brenk-VT(h)", 0.0, 0.1);
BENCHMARK_CAPTURE(AdvanceScheme, BrenkR4_0mV, Slot::Resurgent, "Brenk-4", 0.0, 0.1);
BENCHMARK_CAPTURE(AdvanceScheme, Milescu13_0mV, Slot::Transient, "Milescu-13", 0.0, 0.1);
BENCHMARK_CAPTURE(AdvanceScheme, Milescu26_0mV, Slot::Transient, "Milescu-26", 0.0, 0.1);
BENCHMARK_CAPTURE(AdvanceScheme, Carter12_0mV, Slot::Transient, "Carter-12", 0.0, 0.1);
BENCHMARK_CAPTURE(AdvanceScheme, Milescu13_rest, Slot::Transient, "Milescu-13", -65.0, 0.1);
BENCHMARK_CAPTURE(AdvanceScheme, Milescu26_rest, Slot::Transient, "Milescu-26", -65.0, 0.1);
BENCHMARK_CAPTURE(AdvanceScheme, Carter12_rest, Slot::Transient, "Carter-12", -65.0, 0.1);
BENCHMARK_CAPTURE(AdvanceScheme, Carter12_plus40mV, Slot::Transient, "Carter-12", 40.0, 0.1);
BENCHMARK_CAPTURE(AdvanceScheme, Milescu13_0mV_dt30us, Slot::Transient, "Milescu-13", 0.0, 0.03);
BENCHMARK_CAPTURE(AdvanceScheme, Milescu26_0mV_dt30us, Slot::Transient, "Milescu-26", 0.0, 0.03);
BENCHMARK_CAPTURE(AdvanceScheme, Carter12_0mV_dt30us, Slot::Transient, "Carter-12", 0.0, 0.03);
BENCHMARK_CAPTURE(AdvanceScheme, Milescu13_rest_dt30us, Slot::Transient, "Milescu-13", -65.0, 0.03);
BENCHMARK_CAPTURE(AdvanceScheme, Milescu26_rest_dt30us, Slot::Transient, "Milescu-26", -65.0, 0.03);
BENCHMARK_CAPTURE(AdvanceScheme, Carter12_rest_dt30us, Slot::Transient, "Carter-12", -65.0, 0.03);
BENCHMARK_CAPTURE(AdvanceScheme, Milescu26R_rest, Slot::Resurgent, "Milescu-26", -65.0, 0.1);

namespace {

// The one-off cost of a scheme's propagator table, paid by the first InitGates of a scheme at a new ModelDt.
void BuildTable(benchmark::State& state, MarkovKinetics::Scheme scheme, double dtMs) {
  for (auto _ : state) benchmark::DoNotOptimize(MarkovKinetics::BuildPropagatorTable(scheme, dtMs).E.data());
}

}  // namespace

BENCHMARK_CAPTURE(BuildTable, Milescu13, MarkovKinetics::Scheme::Milescu13, 0.1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildTable, Milescu26, MarkovKinetics::Scheme::Milescu26, 0.1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildTable, Carter12, MarkovKinetics::Scheme::Carter12, 0.1)->Unit(benchmark::kMillisecond);

namespace {

// A neuron under a steady current that makes it fire every few milliseconds, so spikes and resets are part of
// the measured steps.
void StepNeuron(benchmark::State& state, const char* model, bool lif) {
  NeuronO::ModelDt = 1e-4;
  NeuronO::ModelTime = 0;
  NeuronProperties p;
  p.ModelName = model;
  p.Compartments = "1-point";
  p.IsThresholdModel = 1;
  SetNeuronDefaults(p);
  p.IsLIF = lif ? 1 : 0;
  p.RefractoryPeriod = 0.002;
  p.LIFRefractory = 0.002;
  p.LIFDeltaT = 0.002;
  p.LIFVT = -0.05;
  p.LIFTauW = 0.1;
  p.LIFa = 0.004;
  p.LIFb = 0.0005;
  p.LIFAdaptAfterSpike = 1;
  std::string error;
  auto neuron = CreateNeuron(p, error);
  if (!neuron || !neuron->Init()) {
    state.SkipWithError(error.empty() ? neuron->InitError.c_str() : error.c_str());
    return;
  }
  long spikes = 0;
  for (auto _ : state) {
    NeuronO::ModelTime += NeuronO::ModelDt;
    neuron->Step(0, 0, 0, 0, 0, 0.01, 0);
    spikes += neuron->State.SpikeState == 2;
  }
  state.counters["spikes"] = double(spikes);
}

}  // namespace

BENCHMARK_CAPTURE(StepNeuron, ThreshNrn_Brenk_set, "Brenk", false);
BENCHMARK_CAPTURE(StepNeuron, ThreshNrn_Passive, "Passive", false);
BENCHMARK_CAPTURE(StepNeuron, LIFNrn, "Passive", true);

BENCHMARK_MAIN();
