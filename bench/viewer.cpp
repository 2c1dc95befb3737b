// The viewer's drawing of one sweep: DrawSweep at "Skip" 30 and 1 into the chart series the main window uses,
// and a repaint of the two charts of the "Plots" tab with the Skip-1 sweep.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/main.h"
#include "platform/chart/TChart.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/ReadWrite_pars.h"
#include "recordings/Reading.h"
#include "recordings/TraceFormat.h"

namespace {

// A sweep of 900001 samples at 0.05 ms: rest with noise-free spikes every 20 ms.
void FillSweep() {
  using namespace Init;
  double* v = SweepMatrix.Plane(kPlaneV, 1);
  double* i = SweepMatrix.Plane(kPlaneIreal, 1);
  double* c = SweepMatrix.Plane(kPlaneIcom, 1);
  for (std::int32_t j = 0; j <= kSweepLastIndex; ++j) {
    const double t = j * 0.05;
    const double phase = std::fmod(t, 20.0);
    v[j] = phase < 1 ? -65 + 95 * (1 - std::abs(phase - 0.5) * 2) : -65;
    i[j] = 18;
    c[j] = 20;
  }
  SweepLength[1] = kSweepLastIndex;
  SweepDt = 0.00005;
  NumberOfSweeps = 1;
  Init_DC::Protocol = 1;
}

struct Charts {
  TChart chart1, chart2;
  TChartSeries* series[5];
  Charts() {
    series[0] = chart1.AddSeries<TLineSeries>("V, exp.", Qt::red);
    series[1] = chart2.AddSeries<TLineSeries>("Ireal, exp.", Qt::red);
    series[2] = chart2.AddSeries<TLineSeries>("Icom, exp.", Qt::blue);
    series[3] = chart2.AddSeries<TLineSeries>("I", Qt::blue);
    series[4] = chart2.AddSeries<TLineSeries>("G", Qt::green);
    Main::Sink.Draw = [this](Main::Series s, const Main::SeriesPoints& p) {
      const int k = static_cast<int>(s);
      if (k > 4) return;
      TChartSeries* target = series[k];
      target->Clear();
      target->Reserve(p.x.size());
      for (std::size_t n = 0; n < p.x.size(); ++n) target->AddXY(p.x[n], p.y[n]);
    };
  }
};

void BM_DrawSweep(benchmark::State& state) {
  FillSweep();
  Charts charts;
  Main::Options.Skip = static_cast<double>(state.range(0));
  for (auto _ : state) Main::DrawSweep(1);
  state.counters["points"] = charts.series[0]->Count();
}
BENCHMARK(BM_DrawSweep)->Arg(30)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RepaintPlotsTab(benchmark::State& state) {
  FillSweep();
  Charts charts;
  Main::Options.Skip = 1;
  Main::DrawSweep(1);
  // The two charts share the tab's 1209 x 860 window: about 1190 x 470 and 1190 x 330.
  QImage image(1190, 800, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter p(&image);
    charts.chart1.Draw(p, QRect(0, 0, 1190, 470));
    charts.chart2.Draw(p, QRect(0, 470, 1190, 330));
  }
}
BENCHMARK(BM_RepaintPlotsTab)->Unit(benchmark::kMillisecond);

// kB of a line of /proc/self/status ("VmRSS:", "VmHWM:").
double StatusKb(const std::string& key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size()));
  return 0;
}

// The peak resident memory from now on: VmHWM is reset to the present VmRSS.
void ResetPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

// Writes a 1,000,000-line "Current-Clamp" recording with spikes every 20 ms from `firstSpike` ms; returns its
// trace name.
std::string WriteMillionLines(std::int32_t number, double firstSpike) {
  using namespace Init_DC;
  const std::int32_t lines = 1000000;
  AcqTime = 0.05;
  T_end = (lines - 1) * AcqTime;
  Protocol = 1;
  t_StartStim = 100;
  t_EndStim = 40000;
  CC.I_stim = 40;
  PP.G_L = 5;
  for (std::int32_t j = 0; j < lines; ++j) {
    const double tj = j * AcqTime;
    const double phase = std::fmod(tj + 20 - firstSpike, 20.0);
    t[j] = tj;
    V[j] = phase < 1 ? -65 + 95 * (1 - std::abs(phase - 0.5) * 2) : -65;
    Icom[j] = 40;
    Ireal[j] = 36;
  }
  const std::string name =
      TraceFormat::TraceFileName(TraceFormat::TimeStamp(12, 0, number), number, 0, ".cc");
  TraceFormat::TraceSource src;
  src.t = t.get();
  src.V = V.get();
  src.Icom = Icom.get();
  src.Ireal = Ireal.get();
  (void)TraceFormat::WriteTrace(name, src, lines - 1);
  (void)ReadWrite_pars::WriteParameterFile(TraceFormat::ParFileNameOf(name));
  return name;
}

// Clicks on a row: a 1,000,000-line "Current-Clamp" recording read as sweep 1, drawn, its spikes found. The
// second argument is how many recordings the clicks take in turn: 1 clicks the same row again and again, 2
// alternates between two recordings that differ in every spike. The files are written first, with the
// trace arrays the reader fills anyway; VmHWM is then reset, so that the peak is that of the clicks.
void BM_ClickToPlottedSweep(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("viewer_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  if (!Init_DC::EnsureTraceArrays()) state.SkipWithError("no memory");
  const std::vector<std::string> names{WriteMillionLines(1, 0), WriteMillionLines(2, 10)};
  const int recordings = static_cast<int>(state.range(1));
  Charts charts;
  Main::Options = {};
  Main::Options.Skip = static_cast<double>(state.range(0));
  ResetPeak();
  int click = 0;
  for (auto _ : state) Main::ReadSelectedFiles({click++ % recordings}, names);
  state.counters["points"] = charts.series[0]->Count();
  state.counters["VmRSS_MB"] = StatusKb("VmRSS:") / 1024;
  state.counters["VmHWM_MB"] = StatusKb("VmHWM:") / 1024;
  fs::current_path(previous);
  fs::remove_all(dir);
}
BENCHMARK(BM_ClickToPlottedSweep)
    ->Args({30, 1})
    ->Args({1, 1})
    ->Args({30, 2})
    ->Args({1, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
