// Spike detection over a 1,000,000-sample sweep at 0.05 ms: a subthreshold one (the detector and the
// interspike mean only) and a 20 Hz train of 1000 spikes (threshold search and features per spike). The
// allocation counter shows the analysis allocates nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "CountingAllocator.h"
#include "analysis/Analyzer.h"
#include "analysis/main.h"
#include "recordings/Init.h"

namespace {

constexpr std::int32_t kLast = 999999;
constexpr double kDt = 0.00005;

// The sweep is longer than the store holds: the core runs on any contiguous samples.
void Setup() {
  Init::WindowStart = 0;
  Init::WindowEnd = kLast * kDt * 1000.0;
  Main::Options = {};
  Main::PickAnalysisOptions();
}

std::vector<double> Noise() {
  std::vector<double> v(kLast + 1);
  std::uint64_t s = 1;
  for (double& x : v) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    x = -65 + 2.0 * (static_cast<double>(s >> 11) / 9007199254740992.0 - 0.5);
  }
  return v;
}

// A spike every 50 ms: 1 ms up from -60 to +40, 2.2 ms down to -70, 10 ms back to -60.
std::vector<double> Train() {
  std::vector<double> v(kLast + 1, -60.0);
  for (std::int32_t s = 500; s + 300 <= kLast; s += 1000) {
    for (int m = 0; m <= 20; ++m) v[s + m] = -60 + 5.0 * m;
    for (int m = 0; m <= 44; ++m) v[s + 20 + m] = 40 - 2.5 * m;
    for (int m = 0; m <= 200; ++m) v[s + 64 + m] = -70 + 0.05 * m;
  }
  return v;
}

void Run(benchmark::State& state, const std::vector<double>& v) {
  Setup();
  Analyzer::DetectSpikes(v.data(), kLast, kDt);  // pages touched before the timing
  const std::uint64_t before = CountingAllocator::Count();
  for (auto _ : state) {
    Analyzer::DetectSpikes(v.data(), kLast, kDt);
    benchmark::DoNotOptimize(Analyzer::SpikeCount);
  }
  state.counters["allocations"] = static_cast<double>(CountingAllocator::Count() - before);
  state.counters["spikes"] = Analyzer::SpikeCount;
  state.counters["samples_per_s"] =
      benchmark::Counter(static_cast<double>(kLast + 1), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DetectSpikesSubthreshold(benchmark::State& state) {
  Run(state, Noise());
}
void BM_DetectSpikesTrain20Hz(benchmark::State& state) {
  Run(state, Train());
}

}  // namespace

BENCHMARK(BM_DetectSpikesSubthreshold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectSpikesTrain20Hz)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
