// Cost of one control step of a "Current-Clamp" trace on a card that answers at once, and proof that the step
// allocates nothing: global operator new is replaced by a counting one, and the benchmark fails when the
// count moves during the timed loop.
#include <benchmark/benchmark.h>

#include "Acquisition.h"
#include "CountingAllocator.h"
#include "EngineSinks.h"
#include "FakeBackend.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "RealTime.h"

namespace {

void SetUpCurrentClampTrace(std::int32_t stimulusType) {
  using namespace Init_DC;
  DeviceNumber = 1;
  AcqTime = 0.03;  // the shortest step of the rig defaults
  T_end = 3e7;     // i_end of a billion steps: the loop never reaches the last step
  V_scale = 100;
  Ireal_scale = 1000;
  Icom_scale = 400;
  V_offset = Ireal_offset = Icom_offset = 0;
  Vmin = -150;
  Vmax = 100;
  dVmax = 50;
  t_StartStim = 0;
  t_EndStim = 1e12;
  Vus = -70;
  CC = CC_ParsVars{
      .I_stim = 50, .g_stim = 2, .C_stim = 10, .T_I = 100, .T_g = 40, .TypeOfInputIndex = stimulusType};
  EC = EC_ParsVars{};
  EC.NstepsOfDelay = 3;
  Measurement::Choices = Measurement::WindowChoices{};
  Measurement::Choices.ProtocolItemIndex = 1;
}

void BM_ControlStep_CurrentClamp(benchmark::State& state) {
  Daq::FakeBackend card;
  card.RecordCalls = false;
  card.DefaultRead = {0, -0.65, 0.02};
  Daq::SetCurrentBackend(&card);
  EngineSinks::Reset();
  SetUpCurrentClampTrace(static_cast<std::int32_t>(state.range(0)));
  if (!RealTime::PrepareTrace()) {
    state.SkipWithError("trace refused");
    Daq::SetCurrentBackend(nullptr);
    return;
  }

  std::int32_t n = 0;
  const std::uint64_t before = CountingAllocator::Count();
  for (auto _ : state) {
    Init_DC::StepIndex = n;
    RealTime::ControlStep();
    n = n < Init_DC::kTraceLastIndex ? n + 1 : 0;
  }
  const std::uint64_t inLoop = CountingAllocator::Count() - before;
  benchmark::DoNotOptimize(Init_DC::CommandI);

  Acquisition::DaqStop(Init_DC::DeviceNumber);
  Daq::SetCurrentBackend(nullptr);
  state.counters["allocations_in_loop"] = static_cast<double>(inLoop);
  if (inLoop != 0) state.SkipWithError("the control step allocated memory");
}
// Stimulus type 0 (constant current, conductance and capacitance) and type 3 (a sine current and a
// cosine-modulated conductance: two trigonometric calls per step, the costliest).
BENCHMARK(BM_ControlStep_CurrentClamp)->Arg(0)->Arg(3);

}  // namespace

BENCHMARK_MAIN();
