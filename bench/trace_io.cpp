// Trace files on disk: writing and reading a 1,000,000-line trace, and the viewer's resident memory after one
// 900001-sample sweep is read and stored.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/Reading.h"
#include "recordings/TraceFormat.h"

namespace {

namespace fs = std::filesystem;

// The last index passed to the writer is kLines - 1.
constexpr std::int32_t kLines = 1000000;

// A current-clamp-like trace: 0.03 ms steps, potential and currents with noise in the third decimal.
struct SyntheticTrace {
  std::vector<double> t, V, Icom, Ireal;
  // Worked values: t steps by 0.03 ms; Icom is 150.25 for the first 25000 lines of each 50000 and
  // -12.5 for the rest; V adds up to 0.0137 * 96 = 1.3152 mV of saw-tooth on the sine; Ireal is
  // Icom plus 3.7 * cos(n * 0.01).
  explicit SyntheticTrace(std::int32_t lines) : t(lines), V(lines), Icom(lines), Ireal(lines) {
    for (std::int32_t n = 0; n < lines; ++n) {
      t[n] = n * 0.03;
      V[n] = -65 + 20 * std::sin(n * 0.001) + 0.0137 * (n % 97);
      Icom[n] = n % 50000 < 25000 ? 150.25 : -12.5;
      Ireal[n] = Icom[n] + 3.7 * std::cos(n * 0.01);
    }
  }
  // The source holds pointers into this object's vectors, so it is only valid while the
  // SyntheticTrace lives.
  TraceFormat::TraceSource Source() const {
    return {t.data(), V.data(), Icom.data(), Ireal.data(), 0.0, 1.5};
  }
};

// Every file of these benchmarks lives in one directory under the system temp directory;
// create_directories does not fail when it already exists.
fs::path ScratchDir() {
  fs::path dir = fs::temp_directory_path() / "bench_trace_io";
  fs::create_directories(dir);
  return dir;
}

// Returns the number after "key:" in /proc/self/status, in kB; stol skips the leading spaces and
// stops at " kB". Returns -1 when no line has the key, including when the file cannot be opened.
long ProcStatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

// Registered first, so that the other benchmarks' buffers are not yet in the process.
void BM_ViewerMemoryAfterOneSweep(benchmark::State& state) {
  const fs::path dir = ScratchDir();
  const fs::path previous = fs::current_path();
  // The trace is written and read by a bare file name, so the current directory is moved to the
  // scratch directory and restored at the end.
  fs::current_path(dir);
  const std::string name = "1_0_0_trace1_Err0.cc";
  fs::remove(name);
  // Resident memory before the trace arrays are filled, so the counters show what one sweep adds.
  const long before = ProcStatusKb("VmRSS");
  {
    // The file is written from the trace arrays the viewer reads into anyway.
    if (!Init_DC::EnsureTraceArrays()) state.SkipWithError("no trace arrays");
    for (std::int32_t n = 0; n <= Init::kSweepLastIndex; ++n) {
      Init_DC::t[n] = n * 0.03;
      Init_DC::V[n] = -65 + 0.001 * (n % 1000);
      Init_DC::Icom[n] = 100;
      Init_DC::Ireal[n] = 99.5;
    }
    TraceFormat::TraceSource s{
        Init_DC::t.get(), Init_DC::V.get(), Init_DC::Icom.get(), Init_DC::Ireal.get(), 0, 0};
    // Written with last index kSweepLastIndex, so the file has kSweepLastIndex + 1 lines.
    if (!TraceFormat::WriteTrace(name, s, Init::kSweepLastIndex).IsDone())
      state.SkipWithError("write failed");
  }
  for (auto _ : state) {
    Reading::RecordingNames[1] = name;
    // The name is set in slot 1 before reading, and StoreTrace(1) stores the read trace as sweep
    // 1.
    if (!Reading::ReadTraceFile(name) || !Reading::StoreTrace(1)) state.SkipWithError("read failed");
  }
  // /proc reports kB, so dividing by 1024 gives MB; VmHWM is the process's peak resident size.
  state.counters["VmRSS_MB"] = ProcStatusKb("VmRSS") / 1024.0;
  state.counters["VmRSS_before_MB"] = before / 1024.0;
  state.counters["VmHWM_MB"] = ProcStatusKb("VmHWM") / 1024.0;
  fs::remove(name);
  fs::current_path(previous);
}
BENCHMARK(BM_ViewerMemoryAfterOneSweep)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_WriteTrace(benchmark::State& state) {
  const SyntheticTrace trace(kLines);
  const fs::path file = ScratchDir() / "write_trace1_Err0.cc";
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    // The old file is removed outside the timing, so every timed write creates a new file.
    state.PauseTiming();
    fs::remove(file);
    state.ResumeTiming();
    TraceFormat::WriteOutcome w = TraceFormat::WriteTrace(file.string(), trace.Source(), kLines - 1);
    if (!w.IsDone()) state.SkipWithError(w.message.c_str());
    bytes += w.bytes;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  fs::remove(file);
}
// Real time, so the time spent waiting on the file system counts and not just CPU time.
BENCHMARK(BM_WriteTrace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadTrace(benchmark::State& state) {
  const SyntheticTrace trace(kLines);
  const fs::path file = ScratchDir() / "read_trace1_Err0.cc";
  fs::remove(file);
  TraceFormat::WriteOutcome w = TraceFormat::WriteTrace(file.string(), trace.Source(), kLines - 1);
  if (!w.IsDone()) state.SkipWithError(w.message.c_str());
  // Four column arrays of kLines values, the same count that is passed as the target's last field.
  std::vector<double> t(kLines), V(kLines), Icom(kLines), Ireal(kLines);
  TraceFormat::TraceTarget target{t.data(), V.data(), Icom.data(), Ireal.data(),
                                  nullptr,  nullptr,  nullptr,     static_cast<std::size_t>(kLines)};
  for (auto _ : state) {
    TraceFormat::ReadOutcome r = TraceFormat::ReadTrace(file.string(), target);
    // A read counts only when its status is Done and every line came back, i.e. lastIndex is
    // kLines - 1.
    if (r.status != Files::Status::Done || r.lastIndex != kLines - 1) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(V.data());
  }
  // Each iteration reads the whole file, so bytes processed are the iterations times the size the
  // single write reported.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.bytes));
  fs::remove(file);
}
BENCHMARK(BM_ReadTrace)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
