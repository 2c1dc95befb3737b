// The directory batch over 200 old-format recordings (5 sweeps of 5,000 samples, Skip 1): the whole run,
// and the part of it spent outside reading the tables.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/DirectoryBatch.h"
#include "analysis/main.h"
#include "platform/text/TextNumbers.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecordings = 200, kSweeps = 5, kSamples = 5000;

// A spike train in every sweep (more spikes in later sweeps) on a -60 mV level, 20 kHz.
void WriteRecording(const fs::path& dir, const std::string& D) {
  fs::create_directories(dir / (D + "_gst"));
  const fs::path base = dir / (D + "_gst") / (D + "_gst_");
  std::string voltage, current;
  for (int r = 0; r < kSamples; ++r) {
    for (int s = 1; s <= kSweeps; ++s) {
      const int period = 1200 - 200 * s;
      const int m = r % period;
      const double v = m < 20    ? -60 + 5.0 * m
                       : m < 64  ? 40 - 2.5 * (m - 20)
                       : m < 264 ? -70 + 0.05 * (m - 64)
                                 : -60;
      TextNumbers::AppendFixed(voltage, v, 9, 3);
      voltage += ' ';
      TextNumbers::AppendFixed(current, 10.0 * s, 9, 3);
      current += ' ';
    }
    voltage += "\r\n";
    current += "\r\n";
  }
  std::ofstream(base.string() + "voltage.txt", std::ios::binary) << voltage;
  std::ofstream(base.string() + "current.txt", std::ios::binary) << current;
  std::ofstream(base.string() + "header.txt", std::ios::binary)
      << "cell\r\nsweeps\r\n1\r\n0.5\r\n10\r\n230\r\n-\r\n20000\r\n0\r\n10\r\n0\r\n-\r\n1\r\n";
}

void BM_TreatAllDirs(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("fi_batch_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  for (int k = 0; k < kRecordings; ++k) WriteRecording(dir, "rec" + std::to_string(1000 + k));
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  Main::Options = {};
  Main::Options.Skip = 1;
  // Time spent in the table reader, to tell it from the rest.
  double readingSeconds = 0;
  const auto reader = Main::Brenk.ReadSweepColumns;
  Main::Brenk.ReadSweepColumns = [&](std::int32_t n, std::int32_t skip) {
    const auto t0 = std::chrono::steady_clock::now();
    Files::Result read = reader(n, skip);
    readingSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return read;
  };
  bool ok = true;
  for (auto _ : state) ok = Main::TreatAllDirs() && ok;
  state.counters["recordings"] = kRecordings;
  state.counters["ok"] = ok;
  state.counters["table_reading_s_per_run"] = readingSeconds / static_cast<double>(state.iterations());
  Main::Brenk.ReadSweepColumns = reader;
  fs::current_path(previous);
  fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_TreatAllDirs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
