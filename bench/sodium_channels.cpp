// ns per Advance of each Hodgkin-Huxley sodium channel class, at a potential that moves every step so the
// kinetics are evaluated afresh each time, as in the real-time loop.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "ChannelRegistry.h"
#include "NeuronO.h"

namespace {

// Owner of the channel under test: Init always succeeds and Step does nothing, so only Advance is
// timed.
struct BenchOwner final : TNeuron {
  bool Init() override { return true; }
  void Step(double, double, double, double, double, double, double) override {}
};

// Names are looked up in the channel registry at run time; a name with no registered maker is
// skipped with an error rather than built.
const char* const kClasses[] = {"TCalmarNa", "TCumNa",      "TMigliNa", "TBrenkMSNa", "TChowNa",
                                "TShuNa",    "TNaundorfNa", "TWhiteNa", "TWhite2Na",  "TFleidNa",
                                "TBazhNa",   "TCalmarNaR",  "TCumNaR",  "TMigliNaR",  "TBrenkMSNaR",
                                "TChowNaR",  "TShuNaR",     "TBazhNaR"};

void AdvanceOnce(benchmark::State& state, const std::string& name) {
  BenchOwner owner;
  NeuronProperties& p = owner.Props;
  p.NaRates = {0.1, 25, 10, 1, 4, 0, 18, 0, 0.07, 0, 20, 0, 1, 30, 10, -1};
  p.NaKVOffset = -60;
  p.NaRRates = {0.043, 30, 3.85, 1, 0.52, 0, 65, 0, 0.042, 0, 8.6, 0, 0.5, 65, 12, -1};
  // TCumNaR gets its own resurgent rate set and, below, a voltage offset of 0 where every other
  // class uses -60 mV.
  if (name == "TCumNaR")
    p.NaRRates = {1.032,   -6.99,  14.87, -1, 5.79,  -130.4, -22.9, -1,
                  0.06435, -73.26, -3.72, -1, 0.135, -10.28, 9.093, -1};
  p.NaRVOffset = name == "TCumNaR" ? 0 : -60;
  p.SlowInactivation = 1;
  p.NaRSlowInactivation = 1;
  p.Temperature = 309;
  p.FoverRT = 96485.0 / 8.314 / 309 / 1000;
  p.gNa = 120;
  p.gNaR = 0.7;
  p.ENa = 0.05;
  p.ENaR = 0.031;
  owner.State.AHPGate = 0.05;
  // The step of 2e-5 s (0.02 ms) is set before the channel is built and its gates initialised.
  NeuronO::ModelDt = 2e-5;
  const ChannelMaker maker = FindChannelClass(name);
  if (!maker) {
    state.SkipWithError("class not registered");
    return;
  }
  std::unique_ptr<TChannel> channel = maker(&owner);
  // The gates start from -65 mV, the centre of the sweep below.
  owner.State.V = -0.065;
  channel->InitGates();
  // A slow sweep through -115..-15 mV, tabulated so the benchmark times Advance and not the waveform.
  std::array<double, 1024> potentials;
  // potentials[i] = -65 mV + 50 mV * sin(i * 0.00614); 1024 * 0.00614 is about 6.287, close to 2
  // pi, so the table holds one period and wrapping from index 1023 to 0 joins it with almost no
  // jump.
  for (std::size_t i = 0; i < potentials.size(); ++i) potentials[i] = -0.065 + 0.05 * std::sin(i * 0.00614);
  std::size_t i = 0;
  for (auto _ : state) {
    // The mask i & 1023 wraps the index at the table's 1024 entries, a power of two.
    owner.State.V = potentials[i++ & 1023];
    benchmark::DoNotOptimize(channel->Advance());
  }
}

}  // namespace

// Each class is registered by a lambda that captures its name; a plain main lets unrecognised
// arguments end the run.
int main(int argc, char** argv) {
  for (const char* name : kClasses)
    benchmark::RegisterBenchmark((std::string("Advance/") + name).c_str(),
                                 [name](benchmark::State& state) { AdvanceOnce(state, name); });
  benchmark::Initialize(&argc, argv);
  // When arguments remain that the library did not consume, the program exits with 1 before any
  // benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
