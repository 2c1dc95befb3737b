/*
 * Turns the meander arrays of the last estimation into one point list per series of the
 * estimations window, each point placed at the meander's aligned time.
 */
#include "EstimateFCPlots.h"

#include <algorithm>

#include "AnalyzeFC.h"
#include "EstimateFC.h"
#include "recordings/Init_DC.h"

namespace EstimateFC {

EstimationPlot EstimationPlotPoints(const EstimationPlotOptions& options) {
  using namespace AnalyzeFC;
  using S = EstimationSeries;
  EstimationPlot plot;
  // Meanders past kMaxMeander are not shown; no meander gives empty lists.
  const std::int32_t last = std::min(MeanderCount, static_cast<std::int32_t>(kMaxMeander));
  if (last < 1) return plot;
  auto add = [&plot](S s, double x, double y) {
    plot.series[static_cast<std::size_t>(s)].emplace_back(x, y);
  };
  const double vus = Init_DC::Vus;
  const bool split = SplitEstimated;
  // AlignedTime carries cursor from meander to meander, so the loop must run in order.
  std::int32_t cursor = 0;
  for (std::int32_t k = 1; k <= last; ++k) {
    const auto e = static_cast<std::size_t>(k);
    const double x = AlignedTime(MeanderTime[e], cursor);
    add(S::EstimatedI, x, MeanderEstI[e]);
    add(S::EstimatedG, x, MeanderEstG[e]);
    add(S::TrueI, x, MeanderTrueI[e]);
    add(S::TrueG, x, MeanderTrueG[e]);
    add(S::Z2, x, MeanderZ2[e]);
    add(S::Z1, x, MeanderZ1[e]);
    // Without a split, GE, GI and everything derived from them were written as 0, not estimated,
    // so they are left out.
    if (split) {
      add(S::GE, x, MeanderGE[e]);
      add(S::GI, x, MeanderGI[e]);
    }
    // Above 0.1, I/G never divides by a near-zero G.
    if (options.VSyn && MeanderEstG[e] > 0.1) {
      add(S::VsynOfIG, x, MeanderEstI[e] / MeanderEstG[e] + vus);
      if (split) add(S::Vsyn, x, MeanderVsyn[e]);
    }
    if (options.VFromGEGI && split) add(S::VFromGEGI, x, MeanderVFromGEGI[e]);
  }
  return plot;
}

}  // namespace EstimateFC
