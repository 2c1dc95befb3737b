// The statistics walk over a 900,001-sample window: O(nt_corr) per sample for the lag products.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "analysis/DirectoryBatch.h"
#include "analysis/main.h"
#include "recordings/Init.h"

namespace {

void BM_AnalyzeStatistics(benchmark::State& state) {
  const auto last = Init::kSweepLastIndex;
  double* V = Init::SweepMatrix.Plane(Init::kPlaneV, 1);
  std::uint64_t s = 7;
  double y = 0;
  for (std::int32_t i = 0; i <= last; ++i) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    y = 0.9 * y + (static_cast<double>(s >> 11) / 9007199254740992.0 - 0.5);
    V[i] = -60 + y;
  }
  Init::SweepLength[1] = last;
  Init::SweepDt = 0.00005;
  Init::CurrentSweep = 1;
  Init::NumberOfSweeps = 1;
  Init::WindowStart = -1;  // from sample 0 ...
  Init::WindowEnd = 1e9;   // ... to the last: 900,001 samples
  Main::Options = {};
  Main::PickAnalysisOptions();
  // The window's refresh reads every snapshot, as the chart does.
  double shown = 0;
  Statistics::Sink.Refresh = [&](const Statistics::StatisticsSnapshot& s) {
    shown += s.Mean + (s.Correlation.empty() ? 0.0 : s.Correlation.back().second);
  };
  const Statistics::StatisticsSettings settings{-80, -50, 30, static_cast<double>(state.range(0))};
  for (auto _ : state) benchmark::DoNotOptimize(Main::AnalyzeStatistics(settings));
  benchmark::DoNotOptimize(shown);
  state.counters["samples"] = Init::StatSampleIndex + 1;
}

}  // namespace

BENCHMARK(BM_AnalyzeStatistics)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
