// The Na and K subprotocol and the model cell in the control loop.
//
// BM_ControlStep_NaK: one ControlStep of a "Current-Clamp" trace on a card that answers at once, with the
// subprotocol on, all four channel conductances non-zero, 1000 stochastic channels and the coupled model
// neuron integrating. Each step is timed on its own (steady clock) so that the counters give its
// distribution: p50_us, p99_us, max_us. Global operator new counts allocations; the benchmark fails when the
// step allocates.
//
// BM_ModelCellSteps: ControlStep of a device-0 "Current-Clamp" trace with the start-up rig's values
// (no subprotocol); items_per_second is control steps per second.
// BM_ModelCellTrace: a whole 1000 ms trace of the same kind, RunTrace from the copy of the parameters to the
// end (33334 steps and the two rebuilds of the model neurons); items_per_second is again steps per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "Acquisition.h"
#include "CountingAllocator.h"
#include "EngineSinks.h"
#include "FakeBackend.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "NaKSubprotocol.h"
#include "Random.h"
#include "RealTime.h"

namespace {

using namespace Init_DC;

// The start-up values of the main window with the rig "Brasko", on the model cell.
void StartUpRig() {
  DeviceNumber = 0;
  AcqTime = 0.03;
  T_end = 1000;
  t_StartStim = 100;
  t_EndStim = 600;
  V_scale = 100;
  Icom_scale = 90;
  Ireal_scale = 900;
  V_offset = Ireal_offset = Icom_offset = 0;
  Vmin = -150;
  Vmax = 100;
  dVmax = 20;
  Vus = -60;
  dt_draw = 0;
  PP.G_L = 1.8;
  CC = CC_ParsVars{};
  CC.I_stim = 20;
  EC = EC_ParsVars{};
  NaK = NaK_ParsVars{};
  NaK.TypeOfModNrn = "Brenk";
  NaK.TypeOfExpNrn = "Chow";
  NaK.gNa = 100;
  NaK.gK = 160;
  NaK.gC = 0.05;
  NaK.Vshift = -5;
  NaK.IfIncludeVrestInVshift = 1;
  Na_and_K::ModelArea = 3e-5;
  Measurement::Choices = Measurement::WindowChoices{};
  Measurement::Choices.ProtocolItemIndex = 1;
}

void BM_ControlStep_NaK(benchmark::State& state) {
  Daq::FakeBackend card;
  card.RecordCalls = false;
  card.DefaultRead = {0, -0.60, 0.02};  // -60 mV: inside the channels' window, so every step runs them
  Daq::SetCurrentBackend(&card);
  EngineSinks::Reset();
  StartUpRig();
  DeviceNumber = 1;
  T_end = 3e7;  // the loop never reaches the last step
  t_EndStim = 1e12;
  NaK.Vshift = 0;
  NaK.IfIncludeVrestInVshift = 0;
  NaK.gNaP = 5;
  NaK.gAHP = 2;
  NaK.g_GJ = 1;
  NaK.IfTurnOnModelNeuron = 1;
  NaK.NofChan = 1000;
  Measurement::Choices.NaAndK = true;
  Random::SetSeedOverride(12345);
  if (!RealTime::PrepareTrace()) {
    state.SkipWithError("trace refused");
    Daq::SetCurrentBackend(nullptr);
    return;
  }

  std::vector<double> stepNs;
  stepNs.reserve(static_cast<std::size_t>(state.max_iterations));
  std::int32_t n = 0;
  const std::uint64_t before = CountingAllocator::Count();
  for (auto _ : state) {
    StepIndex = n;
    const auto t0 = std::chrono::steady_clock::now();
    RealTime::ControlStep();
    const auto t1 = std::chrono::steady_clock::now();
    if (stepNs.size() < stepNs.capacity())
      stepNs.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    n = n < kTraceLastIndex ? n + 1 : 0;
  }
  const std::uint64_t inLoop = CountingAllocator::Count() - before;
  benchmark::DoNotOptimize(CommandI);

  Acquisition::DaqStop(DeviceNumber);
  Daq::SetCurrentBackend(nullptr);
  Random::SetSeedOverride(std::nullopt);
  Na_and_K::ModelArea = 0;

  if (!stepNs.empty()) {
    std::sort(stepNs.begin(), stepNs.end());
    const auto at = [&](double q) {
      return stepNs[static_cast<std::size_t>(q * (stepNs.size() - 1))] / 1000;
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = stepNs.back() / 1000;
  }
  state.counters["open_channels"] = Na_and_K::I_C / (NaK.gC * 60);
  state.counters["allocations_in_loop"] = static_cast<double>(inLoop);
  if (inLoop != 0) state.SkipWithError("the control step allocated memory");
}
BENCHMARK(BM_ControlStep_NaK)->Iterations(300000);

void BM_ModelCellSteps(benchmark::State& state) {
  EngineSinks::Reset();
  StartUpRig();
  T_end = 3e7;
  if (!RealTime::PrepareTrace()) {
    state.SkipWithError("trace refused");
    return;
  }
  std::int32_t n = 0;
  const std::uint64_t before = CountingAllocator::Count();
  for (auto _ : state) {
    StepIndex = n;
    // The step index runs through the 1000 ms trace again and again: stimulus off, on, off.
    RealTime::ControlStep();
    n = n < 33333 ? n + 1 : 0;
  }
  const std::uint64_t inLoop = CountingAllocator::Count() - before;
  benchmark::DoNotOptimize(MembraneV);
  state.SetItemsProcessed(state.iterations());
  state.counters["allocations_in_loop"] = static_cast<double>(inLoop);
  Na_and_K::ModelArea = 0;
  if (inLoop != 0) state.SkipWithError("the control step allocated memory");
}
BENCHMARK(BM_ModelCellSteps);

void BM_ModelCellTrace(benchmark::State& state) {
  EngineSinks::Reset();
  std::int64_t steps = 0;
  for (auto _ : state) {
    StartUpRig();
    if (!RealTime::RunTrace()) {
      state.SkipWithError("trace refused");
      return;
    }
    steps += i_end + 1;
  }
  benchmark::DoNotOptimize(V[i_end]);
  state.SetItemsProcessed(steps);
  Na_and_K::ModelArea = 0;
}
BENCHMARK(BM_ModelCellTrace)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
