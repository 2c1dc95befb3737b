// Cost of one TNeuron::Step per model family at the usual control step (0.03 ms), with a held current that
// makes the spiking families fire. Families that cannot be built or set to rest are left out, with the
// reason.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "CreateNrnO.h"
#include "SetNrnParsO.h"

namespace {

const char* const kFamilies[] = {"Calmar",   "Destexhe", "Brenk",  "Migliore", "Cummins",  "Chow",
                                 "Naundorf", "White",    "White2", "Shu",      "Bazhenov", "Passive"};

std::unique_ptr<TNeuron> Build(const char* model, const char* compartments, std::string& error) {
  NeuronProperties p;
  p.ModelName = model;
  p.Compartments = compartments;
  SetNeuronDefaults(p);
  auto neuron = CreateNeuron(p, error);
  if (neuron && !neuron->Init()) {
    error = neuron->InitError;
    neuron.reset();
  }
  return neuron;
}

void StepFamily(benchmark::State& state, const char* model, const char* compartments) {
  NeuronO::ModelDt = 3e-5;
  NeuronO::ModelTime = 0;
  std::string error;
  auto neuron = Build(model, compartments, error);
  if (!neuron) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Enough current to fire most families; a neuron that stops (runs away) is rebuilt so every step is
  // counted.
  const double Iinj = 0.02 * (neuron->Props.gL + neuron->State.GTotal) * 2;
  for (auto _ : state) {
    NeuronO::ModelTime += NeuronO::ModelDt;
    neuron->Step(0, 0, 0, 0, 0, Iinj, 0);
    benchmark::DoNotOptimize(neuron->State.V);
    if (!neuron->IsReady()) {
      state.PauseTiming();
      neuron->Init();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
  for (const char* model : kFamilies) {
    // A family the factory or Init refuses (a channel class missing, a negative leak) has no step to time.
    std::string error;
    if (!Build(model, "1-point", error)) {
      std::fprintf(stderr, "Step/%s left out: %s\n", model, error.c_str());
      continue;
    }
    benchmark::RegisterBenchmark((std::string("Step/") + model).c_str(), StepFamily, model, "1-point");
  }
  benchmark::RegisterBenchmark("Step/Calmar/2-points", StepFamily, "Calmar", "2-points");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
