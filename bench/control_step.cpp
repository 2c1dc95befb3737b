// Cost of one control step of a "Current-Clamp" trace on a card that answers at once, and proof that the step
// allocates nothing: global operator new is replaced by a counting one, and the benchmark fails when the
// count moves during the timed loop.
#include <benchmark/benchmark.h>

#include "Acquisition.h"
#include "CountingAllocator.h"
#include "CurrentClampSetUp.h"
#include "Dynamic_VC.h"
#include "EngineSinks.h"
#include "FakeBackend.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "RealTime.h"

namespace {

// i_end of a billion steps: the loop never reaches the last step.
void SetUpCurrentClampTrace(std::int32_t stimulusType) {
  ::SetUpCurrentClampTrace(stimulusType, 3e7, 3);
}

// Times ControlStep over a trace prepared from the globals as they are; the card answers with `responder`
// when one is given.
void TimeControlSteps(benchmark::State& state, Daq::ReadResponder* responder = nullptr) {
  Daq::FakeBackend card;
  card.RecordCalls = false;
  card.DefaultRead = {0, -0.65, 0.02};
  card.Responder = responder;
  Daq::SetCurrentBackend(&card);
  EngineSinks::Reset();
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

void BM_ControlStep_CurrentClamp(benchmark::State& state) {
  SetUpCurrentClampTrace(static_cast<std::int32_t>(state.range(0)));
  TimeControlSteps(state);
}
// Stimulus type 0 (constant current, conductance and capacitance) and type 3 (a sine current and a
// cosine-modulated conductance: two trigonometric calls per step, the costliest).
BENCHMARK(BM_ControlStep_CurrentClamp)->Arg(0)->Arg(3);

// What the firing clamp, the noise and the "SMOCs" protocol add to the "Current-Clamp" step of type 0 above.
enum class Added {
  FiringClamp,
  FiringClampWarningEveryPeriod,
  Noise,
  SmocsFirstOrderFixed,
  SmocsSecondOrderRandom,
  All
};

void BM_ControlStep_Added(benchmark::State& state) {
  using namespace Init_DC;
  const auto added = static_cast<Added>(state.range(0));
  SetUpCurrentClampTrace(0);
  const bool firingClamp =
      added == Added::FiringClamp || added == Added::FiringClampWarningEveryPeriod || added == Added::All;
  const bool noise = added == Added::Noise || added == Added::All;
  const bool smocs =
      added == Added::SmocsFirstOrderFixed || added == Added::SmocsSecondOrderRandom || added == Added::All;
  Measurement::Choices.FiringClamp = firingClamp;
  // The card reads a constant -65 mV: with Vmin -70 mV every negative pulse reaches the next period's
  // positive one, a warning every period. Without warnings the positive pulse fills the period (no negative
  // pulse).
  const bool warnings = added == Added::FiringClampWarningEveryPeriod;
  FC_online = {};
  FC_online.rate = 200;
  FC_online.PositivePulseDuration = warnings ? 0.81 : 0;
  FC_online.PositivePulseCurrent = 800;
  FC_online.NegativePulseCurrent = 400;
  FC_online.Vmin = -70;
  Measurement::Choices.Noise = noise;
  Noise = {.tau_I = 3, .tau_G = 3, .sgm_I = 10, .sgm_G = 0.5, .xI = 0, .xG = 0};
  if (smocs) {
    Measurement::Choices.ProtocolItemIndex = 4;
    SMOC = {};
    SMOC.tau_raise = 5;
    SMOC.tau_decay = 200;
    SMOC.al = 1000 / SMOC.tau_raise;
    SMOC.be = 1000 / SMOC.tau_decay;
    SMOC.g_max = 2;
    SMOC.V_rev = 0;
    SMOC.rate = 10;
    SMOC.OrderOfKinetics = added == Added::SmocsFirstOrderFixed ? 1 : 2;
    SMOC.IfPoisson = added == Added::SmocsFirstOrderFixed ? 0 : 1;
  }
  TimeControlSteps(state);
  Measurement::Choices = Measurement::WindowChoices{};
}
BENCHMARK(BM_ControlStep_Added)
    ->ArgName("added")
    ->Arg(static_cast<int>(Added::FiringClamp))
    ->Arg(static_cast<int>(Added::FiringClampWarningEveryPeriod))
    ->Arg(static_cast<int>(Added::Noise))
    ->Arg(static_cast<int>(Added::SmocsFirstOrderFixed))
    ->Arg(static_cast<int>(Added::SmocsSecondOrderRandom))
    ->Arg(static_cast<int>(Added::All));

// A cell that keeps crossing -50 mV: a 100-step sawtooth from -70 to -30.4 mV; ai1 reports the command
// written, so the measured current switches whenever the command does.
struct SawtoothCell : Daq::ReadResponder {
  int k = 0;
  Daq::ReadScript Read(double lastWrittenVolts) override {
    k = k == 99 ? 0 : k + 1;
    return {0, (-70 + 0.4 * k) / 100, lastWrittenVolts * 400 / 1000};
  }
};

// An ideal voltage-clamp amplifier on a cell as leaky as G_L and resting at VL: the law stays active and Vh
// stays put, so the guard never ends it.
struct BalancedClamp : Daq::ReadResponder {
  Daq::ReadScript Read(double lastWrittenVolts) override {
    const double Vh = lastWrittenVolts * Init_DC::Icom_scale;
    return {0, 10 * (Vh + 60) / Init_DC::V_scale, Vh / Init_DC::Ireal_scale};
  }
};

// What the threshold clamp, gel compensation and artifacts add to "Current-Clamp" type 0 on the sawtooth
// cell, and "Dynamic VC" with its law active.
enum class Clamp { None, ThresholdClamp, GelCompensation, Artifacts, AllThree, DynamicVc };

void BM_ControlStep_Clamps(benchmark::State& state) {
  using namespace Init_DC;
  const auto clamp = static_cast<Clamp>(state.range(0));
  SetUpCurrentClampTrace(0);
  const bool all = clamp == Clamp::AllThree;
  Measurement::Choices.ThresholdClamp = all || clamp == Clamp::ThresholdClamp;
  TC = {.FixedThreshold = -50, .CurrentPulseAmplitude = 100, .CurrentPulseDuration = 1, .MinISI = 2};
  Measurement::Choices.GelCompensation = all || clamp == Clamp::GelCompensation;
  EC.G1 = 20;
  EC.Source = 1;
  EC.tau_Vfilt = 0.05;
  EC.tau_Ifilt = 0.035;
  Measurement::Choices.Artifacts = all || clamp == Clamp::Artifacts;
  Art.G2 = 20;
  SawtoothCell sawtooth;
  BalancedClamp balanced;
  Daq::ReadResponder* responder = &sawtooth;
  if (clamp == Clamp::DynamicVc) {
    Measurement::Choices.ProtocolItemIndex = 5;
    PP.G_L = 10;
    DynVC = {.VL = -60, .Vh0 = -60, .k = 0.001, .I_scale = 40, .Vh_scale = 20, .Vreal_scale = 100};
    responder = &balanced;
  }
  TimeControlSteps(state, responder);
  Dynamic_VC::DynVcRestore();
  Measurement::Choices = Measurement::WindowChoices{};
}
BENCHMARK(BM_ControlStep_Clamps)
    ->ArgName("clamp")
    ->Arg(static_cast<int>(Clamp::None))
    ->Arg(static_cast<int>(Clamp::ThresholdClamp))
    ->Arg(static_cast<int>(Clamp::GelCompensation))
    ->Arg(static_cast<int>(Clamp::Artifacts))
    ->Arg(static_cast<int>(Clamp::AllThree))
    ->Arg(static_cast<int>(Clamp::DynamicVc));

}  // namespace

BENCHMARK_MAIN();
