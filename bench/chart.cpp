// Redrawing cost of the chart layer: a long trace in an 800-pixel-wide chart, at several lengths to show
// that the cost grows linearly with the points, plus the zoomed (binary-searched) and unsorted paths.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/chart/TChart.h"

namespace {

// The same image size serves every redraw benchmark, so their times compare at one width of 800
// pixels.
const QSize kSize(800, 400);

// Descending stores the x values from last to first, giving the series unsorted input; y still
// follows i, so the drawn shape is the ascending one mirrored in x.
enum class Order { Ascending, Descending };

// Builds a chart with one red series named V holding `points` samples spaced 0.01 apart in x;
// `pointer` picks a TPointSeries, cast up to TLineSeries so both branches share a type, instead of
// a TFastLineSeries.
std::unique_ptr<TChart> MakeChart(std::int64_t points, Order order, bool pointer = false) {
  auto chart = std::make_unique<TChart>();
  chart->SetLegendVisible(false);
  TLineSeries* s = pointer ? static_cast<TLineSeries*>(chart->AddSeries<TPointSeries>("V", Qt::red))
                           : chart->AddSeries<TFastLineSeries>("V", Qt::red);
  s->Reserve(static_cast<std::size_t>(points));
  for (std::int64_t i = 0; i < points; ++i) {
    // With 4 points, Descending gives k = 3, 2, 1, 0, so x runs 0.03, 0.02, 0.01, 0.00.
    const std::int64_t k = order == Order::Ascending ? i : points - 1 - i;
    // A membrane-potential-like trace: slow oscillation, noise, and a spike every 50000 samples.
    const double noise = static_cast<double>((i * 7919) % 1000) * 0.002;
    // The spike adds 80 at i = 0, 50000, 100000 and so on, lifting about -65 to about +15; the
    // noise term stays between 0 and 1.998.
    s->AddXY(static_cast<double>(k) * 0.01,
             -65 + 5 * std::sin(i * 0.0003) + noise + (i % 50000 == 0 ? 80 : 0));
  }
  return chart;
}

// The image is made once, outside the timed loop, so each iteration times painter setup, Draw and
// end; DoNotOptimize on the pixels keeps the drawing from being dropped.
void Redraw(benchmark::State& state, TChart& chart) {
  QImage image(kSize, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    chart.Draw(painter, QRect(QPoint(0, 0), kSize));
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}

void BM_RedrawFastLine(benchmark::State& state) {
  auto chart = MakeChart(state.range(0), Order::Ascending);
  Redraw(state, *chart);
  // Gives the library this run's N, so Complexity(oN) can fit the times against the point count.
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Multiplier 2 from 125,000 to 4,000,000 gives six runs: 125k, 250k, 500k, 1M, 2M and 4M points.
BENCHMARK(BM_RedrawFastLine)
    ->RangeMultiplier(2)
    ->Range(125'000, 4'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The same million points in descending x, to set beside BM_RedrawFastLine at 1,000,000.
void BM_RedrawFastLineUnsorted(benchmark::State& state) {
  auto chart = MakeChart(state.range(0), Order::Descending);
  Redraw(state, *chart);
}
BENCHMARK(BM_RedrawFastLineUnsorted)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// With x = i * 0.01 the million points span 0 to 9999.99, so the axis limits below leave about
// 10,000 of them in view.
void BM_RedrawFastLineZoomed(benchmark::State& state) {
  auto chart = MakeChart(1'000'000, Order::Ascending);
  chart->BottomAxis().SetMinMax(4000, 4100);  // 1% of the trace
  Redraw(state, *chart);
}
BENCHMARK(BM_RedrawFastLineZoomed)->Unit(benchmark::kMillisecond);

void BM_RedrawFastLineWithGaps(benchmark::State& state) {
  // A non-finite sample every 1000 points: every column takes the point-by-point path once.
  auto chart = MakeChart(0, Order::Ascending);
  // Series(0) is the empty fast line series that MakeChart(0, ...) added; it is filled here by
  // hand so that gaps can be put in.
  TChartSeries* s = chart->Series(0);
  s->Reserve(1'000'000);
  // NaN lands at i = 500, 1500, 2500 and so on: 1000 gaps in all.
  for (std::int64_t i = 0; i < 1'000'000; ++i)
    s->AddXY(i * 0.01, i % 1000 == 500 ? std::nan("") : std::sin(i * 0.0003));
  Redraw(state, *chart);
}
BENCHMARK(BM_RedrawFastLineWithGaps)->Unit(benchmark::kMillisecond);

void BM_RedrawPointSeries(benchmark::State& state) {
  auto chart = MakeChart(state.range(0), Order::Ascending, true);
  Redraw(state, *chart);
}
BENCHMARK(BM_RedrawPointSeries)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_AddXY(benchmark::State& state) {
  // The chart is built and torn down inside the loop, so each iteration times construction, a
  // million appends and destruction.
  for (auto _ : state) {
    TChart chart;
    auto* s = chart.AddSeries<TFastLineSeries>("V");
    for (std::int64_t i = 0; i < state.range(0); ++i) s->AddXY(i * 0.01, static_cast<double>(i % 1000));
    benchmark::DoNotOptimize(s->Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AddXY)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Selects Qt's offscreen platform so no display is needed; the final 0 leaves a value already
  // set in the environment as it is.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Returns 1 when arguments remain that the library did not recognise.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
