// How well the control loop keeps the card's pace: a 2 s "Current-Clamp" trace at 0.03 ms steps on the
// comedi backend over a simulated device whose clock ticks in real time. Reported per step: how late the
// read returned after the tick it waited for (p50, p99, max, in us), the scans passed over because the loop
// was late, and the allocations of the step loop. The simulated device wakes the loop
// by a sleep, so the figures include the kernel's wake-up latency, as a card's interrupt would; they depend
// on the machine and on what else runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ComediBackend.h"
#include "CountingAllocator.h"
#include "CurrentClampSetUp.h"
#include "EngineSinks.h"
#include "FakeComedi.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "RealTime.h"

namespace {

void SetUpTrace() {
  SetUpCurrentClampTrace(0, 2000, 0);
  Init_DC::IfInThread = 0;
  Init_DC::NoPlotsInBackground = false;
}

double Percentile(std::vector<std::int64_t> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
  return static_cast<double>(v[k]) / 1000.0;
}

void BM_PacedLoop_CurrentClamp_2s(benchmark::State& state) {
  Daq::FakeComedi fake;
  fake.RealTimeClock = true;
  fake.RecordWrites = false;
  fake.RecordLateness = true;
  // Allocations between the first and the last scan of the trace: those of the step loop alone.
  std::uint64_t atFirstScan = 0, atLastScan = 0;
  fake.Respond = [&](std::uint64_t scan, double out, double* ai) {
    if (scan == 1) atFirstScan = CountingAllocator::Count();
    atLastScan = CountingAllocator::Count();
    ai[0] = -0.65;
    ai[1] = out;
  };
  Daq::ComediBackend comedi(fake.Calls());
  Daq::SetCurrentBackend(&comedi);
  EngineSinks::Reset();
  std::string warnings;
  EngineSinks::Warning = [&warnings](std::string_view s) {
    warnings += s;
    warnings += '\n';
  };
  SetUpTrace();
  std::uint64_t skipped = 0, allocations = 0;
  for (auto _ : state) {
    fake.LatenessNs.clear();
    fake.LatenessNs.reserve(80000);
    if (!RealTime::RunTrace()) {
      state.SkipWithError("trace refused");
      break;
    }
    allocations = atLastScan - atFirstScan;
    skipped = fake.ScansTaken() - fake.Reads();
  }
  state.counters["steps"] = static_cast<double>(fake.LatenessNs.size());
  state.counters["late_p50_us"] = Percentile(fake.LatenessNs, 0.50);
  state.counters["late_p99_us"] = Percentile(fake.LatenessNs, 0.99);
  state.counters["late_max_us"] = Percentile(fake.LatenessNs, 1.0);
  state.counters["skipped_scans"] = static_cast<double>(skipped);
  state.counters["allocations_in_loop"] = static_cast<double>(allocations);
  if (!warnings.empty()) state.SetLabel(warnings);
  Daq::SetCurrentBackend(nullptr);
  EngineSinks::Reset();
}
BENCHMARK(BM_PacedLoop_CurrentClamp_2s)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
