// The viewer's drawing of one sweep: DrawSweep at "Skip" 30 and 1 into the chart series the main window uses,
// and a repaint of the two charts of the "Plots" tab with the Skip-1 sweep.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>

#include "analysis/main.h"
#include "platform/chart/TChart.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"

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

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
