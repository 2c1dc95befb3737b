// The firing-clamp batch in "Approximate" mode over 20 ten-second recordings of the RC cell, selected at
// once: each read afresh, reconstructed, analysed, fitted and estimated. The peak resident memory after the
// first and after the last run shows whether a repeated batch keeps growing.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../tests/analysis/RCCellRecording.h"
#include "ScratchBenchMain.h"
#include "analysis/AnalyzeFC.h"
#include "analysis/AnalyzeFCBatch.h"
#include "analysis/Compensation.h"
#include "analysis/FCOptions.h"
#include "analysis/main.h"
#include "recordings/Init.h"
#include "recordings/Reading.h"

namespace {

namespace fs = std::filesystem;

// ru_maxrss is the peak resident set size, in kilobytes on Linux; being a peak, a later reading is
// never below an earlier one.
long PeakResidentKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Calibrates in a scratch directory made current and writes the 20 recordings; returns their names.
const std::vector<std::string>& Prepare() {
  // Cached once filled; on any failure Prepare returns the still-empty vector, which the benchmark
  // and main treat as no fixture.
  static std::vector<std::string> names;
  if (!names.empty()) return names;
  const fs::path dir = fs::temp_directory_path() / ("bench_fc_batch_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  FCOptions::Form1.TypeZ1 = FCOptions::kFeatureDVdt;
  FCOptions::Form1.TypeZ2 = FCOptions::kFeatureDV;
  int trace = 0;
  // 12 calibration traces, each read into sweep 1, analysed and appended to the calibration table.
  for (double I : {-40.0, 0.0, 40.0, 80.0})
    for (double g : {0.0, 2.0, 4.0}) {
      const std::string name = RCCell::WriteRecording(++trace, I, g, 400);
      Reading::RecordingNames[1] = name;
      if (name.empty() || !Reading::ReadTraceFile(name) || !Reading::StoreTrace(1) ||
          !Compensation::ReconstructMeander(1) || !AnalyzeFC::AnalyzeMeanders() ||
          !AnalyzeFC::WriteCalibrationTable("Append"))
        return names;
    }
  std::vector<std::string> written;
  for (int r = 0; r < 20; ++r) {
    // Traces 13 to 32: r = 0 gives I -20 and g 0, r = 19 gives I 75 and g 3.8.
    const std::string name = RCCell::WriteRecording(++trace, -20 + 5.0 * r, 0.2 * r, 10000);
    if (name.empty()) return names;
    written.push_back(name);
  }
  // Assigned only after all 20 are written, so a partial set is never cached.
  names = written;
  return names;
}

void BM_ApproximateTwentyRecordings(benchmark::State& state) {
  const std::vector<std::string>& names = Prepare();
  if (names.size() != 20) return state.SkipWithError("the fixture could not be written");
  AnalyzeFC::BatchHost host;
  // The batch calls this to load its recordings: the names go to RecordingNames 1 to 20, each read
  // as sweep n, and one failed read returns 0 sweeps.
  host.ReadSelectedFiles = [&names]() -> std::int32_t {
    std::int32_t n = 0;
    for (const std::string& name : names) {
      Reading::RecordingNames[static_cast<std::size_t>(++n)] = name;
      if (!Main::ReadRecordingSweep(n)) return 0;
    }
    Init::NumberOfSweeps = n;
    return n;
  };
  host.EstimationsVisible = [] { return true; };
  const AnalyzeFC::BatchOptions options{.WriteInFile = false, .Approximate = true};
  long afterFirst = 0;
  std::int32_t estimated = 0;
  for (auto _ : state) {
    const AnalyzeFC::BatchOutcome out = AnalyzeFC::RunFiringClampBatch(options, host);
    if (!out.Completed()) state.SkipWithError(out.why.c_str());
    estimated = out.estimated;
    // Sampled only in the first iteration, since afterFirst stays nonzero after it; set beside the
    // final reading, it shows any growth across the repeats.
    if (afterFirst == 0) afterFirst = PeakResidentKb();
  }
  state.counters["estimated"] = estimated;
  state.counters["peak_kb_after_first"] = static_cast<double>(afterFirst);
  state.counters["peak_kb_after_last"] = static_cast<double>(PeakResidentKb());
}
// Fixed at three runs, so the two peak readings bracket two repeats of the batch.
BENCHMARK(BM_ApproximateTwentyRecordings)->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksThenRemoveScratch(argc, argv, [] { return !Prepare().empty(); });
}
