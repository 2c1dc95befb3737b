// The firing-clamp analysis of a 10 s recording of the RC cell (333,334 samples, about 2000 meanders) against
// surfaces calibrated on the cell: from the trace file to the written estimates, and the analysis alone on a
// sweep already in the store.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "../tests/analysis/RCCellRecording.h"
#include "ScratchBenchMain.h"
#include "analysis/AnalyzeFC.h"
#include "analysis/Compensation.h"
#include "analysis/EstimateFC.h"
#include "analysis/FCOptions.h"
#include "recordings/Init.h"
#include "recordings/Reading.h"

namespace {

namespace fs = std::filesystem;

// Calibrates in a scratch directory made current and writes the 10 s recording; returns its name.
std::string Prepare() {
  // Cached across calls: every benchmark and main call Prepare, but the calibration runs once; an
  // empty name marks failure, so a failed preparation is tried again on the next call.
  static std::string name;
  if (!name.empty()) return name;
  // The process id in the name gives each run of the program its own directory.
  const fs::path dir = fs::temp_directory_path() / ("bench_firing_clamp_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // RunBenchmarksThenRemoveScratch removes the current directory at the end, so this one must
  // still be current then.
  fs::current_path(dir);
  FCOptions::Form1.TypeZ1 = FCOptions::kFeatureDVdt;
  FCOptions::Form1.TypeZ2 = FCOptions::kFeatureDV;
  int trace = 0;
  // Loads a written recording into sweep 1, then reconstructs and analyses it; && stops at the
  // first step that fails.
  auto analyse = [](const std::string& file) {
    Reading::RecordingNames[1] = file;
    return Reading::ReadTraceFile(file) && Reading::StoreTrace(1) && Compensation::ReconstructMeander(1) &&
           AnalyzeFC::AnalyzeMeanders();
  };
  // 4 currents times 3 conductances give 12 calibration traces, numbered 1 to 12 and each written
  // with 400 as the last argument, each appended to the calibration table.
  for (double I : {-40.0, 0.0, 40.0, 80.0})
    for (double g : {0.0, 2.0, 4.0})
      if (!analyse(RCCell::WriteRecording(++trace, I, g, 400)) || !AnalyzeFC::WriteCalibrationTable("Append"))
        return {};
  // The fit runs only after all 12 have been appended.
  if (!AnalyzeFC::ApproximateAndWriteEquations()) return {};
  // Trace 13, with I 30 and g 2.5, is the recording the benchmarks analyse; it is written but not
  // read here.
  name = RCCell::WriteRecording(++trace, 30, 2.5, 10000);
  Init::CurrentSweep = 1;
  return name;
}

void BM_TraceFileToEstimates(benchmark::State& state) {
  const std::string name = Prepare();
  if (name.empty()) {
    state.SkipWithError("the fixture could not be written");
    return;
  }
  for (auto _ : state) {
    // The whole path is timed: naming, reading, storing, reconstruction, analysis and estimation.
    Reading::RecordingNames[1] = name;
    bool ok = Reading::ReadTraceFile(name) && Reading::StoreTrace(1) && Compensation::ReconstructMeander(1) &&
              AnalyzeFC::AnalyzeMeanders() &&
              EstimateFC::RunEstimation() == EstimateFC::Estimation::Estimated;
    if (!ok) state.SkipWithError("the analysis failed");
  }
  // The counters hold the last iteration's values; SweepLength is the last index, hence the +1 for
  // a count.
  state.counters["meanders"] = AnalyzeFC::MeanderCount;
  state.counters["samples"] = Init::SweepLength[1] + 1;
}
BENCHMARK(BM_TraceFileToEstimates)->Unit(benchmark::kMillisecond);

void BM_ReconstructFeaturesEstimate(benchmark::State& state) {
  const std::string name = Prepare();
  Reading::RecordingNames[1] = name;
  // The trace is read and stored once, outside the timed loop, so only reconstruction onward is
  // timed.
  if (name.empty() || !Reading::ReadTraceFile(name) || !Reading::StoreTrace(1)) {
    state.SkipWithError("the fixture could not be read");
    return;
  }
  for (auto _ : state) {
    bool ok = Compensation::ReconstructMeander(1) && AnalyzeFC::AnalyzeMeanders() &&
              EstimateFC::RunEstimation() == EstimateFC::Estimation::Estimated;
    if (!ok) state.SkipWithError("the analysis failed");
  }
  state.counters["meanders"] = AnalyzeFC::MeanderCount;
}
BENCHMARK(BM_ReconstructFeaturesEstimate)->Unit(benchmark::kMillisecond);

void BM_ReadTraceOnly(benchmark::State& state) {
  const std::string name = Prepare();
  // DoNotOptimize keeps the result of reading and storing from being discarded.
  for (auto _ : state) benchmark::DoNotOptimize(Reading::ReadTraceFile(name) && Reading::StoreTrace(1));
}
BENCHMARK(BM_ReadTraceOnly)->Unit(benchmark::kMillisecond);

// The three parts apart, to see where the time goes.
void BM_Reconstruct(benchmark::State& state) {
  // Each of these times one step on whatever sweep 1 holds when it runs; they do not read the
  // recording themselves.
  if (Prepare().empty()) return state.SkipWithError("no fixture");
  for (auto _ : state) benchmark::DoNotOptimize(Compensation::ReconstructMeander(1));
}
BENCHMARK(BM_Reconstruct)->Unit(benchmark::kMillisecond);

void BM_Features(benchmark::State& state) {
  if (Prepare().empty()) return state.SkipWithError("no fixture");
  for (auto _ : state) benchmark::DoNotOptimize(AnalyzeFC::AnalyzeMeanders());
}
BENCHMARK(BM_Features)->Unit(benchmark::kMillisecond);

void BM_Estimate(benchmark::State& state) {
  if (Prepare().empty()) return state.SkipWithError("no fixture");
  for (auto _ : state) benchmark::DoNotOptimize(EstimateFC::RunEstimation());
}
BENCHMARK(BM_Estimate)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The lambda tells the main whether the scratch directory was made; when Prepare succeeded
  // earlier, it returns its cached name without calibrating again.
  return RunBenchmarksThenRemoveScratch(argc, argv, [] { return !Prepare().empty(); });
}
