// The other laboratory's tables and the stimulus search: a 50-column x 200,000-line table pair parsed whole,
// all 25 sweeps of a 25-column x 90,000-line recording at Skip 30 (two table parses, then copies), and the
// extracted current and stimulus search on the longest sweep.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/text/TextNumbers.h"
#include "recordings/BrenkFormats.h"
#include "recordings/ExtracelStim.h"
#include "recordings/Init.h"

namespace {

namespace fs = std::filesystem;

// `lines` lines of `columns` numbers with 3 decimals, tab-separated, CR LF: a slow wave per column.
std::uintmax_t WriteTable(const fs::path& path, int columns, int lines, double offset) {
  if (fs::exists(path)) return fs::file_size(path);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::string line;
  for (int r = 0; r < lines; ++r) {
    line.clear();
    for (int c = 1; c <= columns; ++c) {
      if (c > 1) line += '\t';
      TextNumbers::AppendFixed(line, offset + c + (r % 997) * 0.013 - (r % 89) * 0.7, 0, 3);
    }
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
  }
  std::fclose(f);
  return fs::file_size(path);
}

fs::path Directory() {
  const fs::path dir = fs::temp_directory_path() / "bench_brenk_formats";
  fs::create_directories(dir);
  return dir;
}

void UseTables(const fs::path& voltage, const fs::path& current) {
  Init::SweepFileNames[1] = voltage.string();
  Init::SweepFileNames[2] = current.string();
  Init::SampleRate = 10000;
}

// The first read of a recording: the rows go to fresh memory, whose page faults cost as much as the parse on
// some machines.
void BM_TablePair50x200000FirstRead(benchmark::State& state) {
  const fs::path dir = Directory();
  const std::uintmax_t bytes = WriteTable(dir / "wide_voltage.txt", 50, 200000, -70) +
                               WriteTable(dir / "wide_current.txt", 50, 200000, 100);
  UseTables(dir / "wide_voltage.txt", dir / "wide_current.txt");
  for (auto _ : state) {
    BrenkFormats::ForgetTables();
    const Files::Result r = BrenkFormats::ReadSweepColumns(1, 1);
    if (!r.IsDone()) state.SkipWithError(r.message.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  BrenkFormats::ForgetTables();
  Init::SweepMatrix.Clear();
}
BENCHMARK(BM_TablePair50x200000FirstRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same tables read again after they changed on disk: parsed into the memory of the last read.
void BM_TablePair50x200000Changed(benchmark::State& state) {
  const fs::path dir = Directory();
  const std::uintmax_t bytes = WriteTable(dir / "wide_voltage.txt", 50, 200000, -70) +
                               WriteTable(dir / "wide_current.txt", 50, 200000, 100);
  UseTables(dir / "wide_voltage.txt", dir / "wide_current.txt");
  BrenkFormats::ReadSweepColumns(1, 1);
  for (auto _ : state) {
    state.PauseTiming();
    for (const char* name : {"wide_voltage.txt", "wide_current.txt"})
      fs::last_write_time(dir / name, fs::last_write_time(dir / name) + std::chrono::seconds(1));
    state.ResumeTiming();
    const Files::Result r = BrenkFormats::ReadSweepColumns(1, 1);
    if (!r.IsDone()) state.SkipWithError(r.message.c_str());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
  BrenkFormats::ForgetTables();
  Init::SweepMatrix.Clear();
}
BENCHMARK(BM_TablePair50x200000Changed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AllSweeps25x90000Skip30(benchmark::State& state) {
  const fs::path dir = Directory();
  WriteTable(dir / "cell_voltage.txt", 25, 90000, -70);
  WriteTable(dir / "cell_current.txt", 25, 90000, 100);
  UseTables(dir / "cell_voltage.txt", dir / "cell_current.txt");
  const long long before = BrenkFormats::TableParses();
  for (auto _ : state) {
    BrenkFormats::ForgetTables();
    for (int n = 1; n <= 25; ++n) {
      const Files::Result r = BrenkFormats::ReadSweepColumns(n, 30);
      if (!r.IsDone()) state.SkipWithError(r.message.c_str());
    }
  }
  state.counters["table_parses_per_recording"] =
      static_cast<double>(BrenkFormats::TableParses() - before) / static_cast<double>(state.iterations());
  BrenkFormats::ForgetTables();
  Init::SweepMatrix.Clear();
}
BENCHMARK(BM_AllSweeps25x90000Skip30)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StimulusSearch900001(benchmark::State& state) {
  using namespace Init;
  double* ireal = SweepMatrix.Plane(kPlaneIreal, 1);
  for (std::int32_t i = 0; i <= kSweepLastIndex; ++i) ireal[i] = 20 + (i % 10000 == 5000 ? 1500 : 0);
  SweepLength[1] = kSweepLastIndex;
  SweepSources[1] = SweepSource::Table;
  SweepDt = 0.00005;
  CurrentSweep = 1;
  for (auto _ : state) {
    ExtracelStim::ComputeIextract();
    const Files::Result r = ExtracelStim::FindStimuli({5000, 2});
    if (!r.IsDone()) state.SkipWithError(r.message.c_str());
  }
  state.counters["stimuli"] = ExtracelStim::StimCount;
  SweepMatrix.Clear();
}
BENCHMARK(BM_StimulusSearch900001)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
