/*
 * Bins AnalyzeFC's meander estimates (EstI, EstG, Z1, Z2) by each meander's time and keeps a
 * running mean per bin in four shared arrays, with MaxBin holding the highest bin reached.
 * AverageEstimations first checks the window width, so a refused width leaves the arrays as the
 * last run left them. It then zeroes them, places meanders 1..MeanderCount through BinOf and
 * returns the bins that received a meander as (time, mean) points. Meanders whose bin falls
 * outside 0..kLastBin are counted into a warning.
 */
#include "Unit5.h"

#include <cmath>

#include "AnalyzeFC.h"

namespace Unit5 {

BinArray MeanEstI{}, MeanEstG{}, MeanZ1{}, MeanZ2{};
std::int32_t MaxBin = 0;

std::int32_t BinOf(double timeMs, double dtAv) {
  // The negated test also sends a NaN time to -1.
  if (!(timeMs >= 0)) return -1;
  // nearbyint rounds halves to the even neighbour.
  const double b = std::nearbyint(timeMs / dtAv);
  // An infinite or NaN quotient fails this test too. For example, 2.5 ms at dt_av 1 ms gives bin
  // 2, and 3.5 ms gives bin 4.
  if (!(b >= 0 && b <= kLastBin)) return -1;
  return static_cast<std::int32_t>(b);
}

std::string AverageWindowRefusal(double dtAv) {
  if (dtAv > 0 && std::isfinite(dtAv)) return {};
  return "\"dt_av ,ms=\" must be a positive number of ms.";
}

Averages AverageEstimations(double dtAv) {
  using namespace AnalyzeFC;
  Averages out;
  out.error = AverageWindowRefusal(dtAv);
  if (!out.error.empty()) return out;
  MeanEstI.fill(0);
  MeanEstG.fill(0);
  MeanZ1.fill(0);
  MeanZ2.fill(0);
  MaxBin = 0;
  std::array<std::int32_t, kLastBin + 1> count{};
  // The count is limited to the size of the meander arrays.
  const std::int32_t last = std::min(MeanderCount, static_cast<std::int32_t>(kMaxMeander));
  std::int32_t leftOut = 0;
  for (std::int32_t k = 1; k <= last; ++k) {
    const std::int32_t b = BinOf(MeanderTime[k], dtAv);
    if (b < 0) {
      ++leftOut;
      continue;
    }
    MaxBin = std::max(MaxBin, b);
    const double n = ++count[static_cast<std::size_t>(b)];
    // The incremental mean: for the values 2 then 4, n = 1 gives 2 and n = 2 gives (1·2 + 4) / 2 =
    // 3.
    auto mean = [n](double& m, double value) { m = ((n - 1) * m + value) / n; };
    mean(MeanEstI[b], MeanderEstI[k]);
    mean(MeanEstG[b], MeanderEstG[k]);
    mean(MeanZ1[b], MeanderZ1[k]);
    mean(MeanZ2[b], MeanderZ2[k]);
  }
  // When no meander was binned, MaxBin stays 0 and bin 0 is still emitted with zeros.
  const bool anyMeander = last >= 1 && leftOut < last;
  for (std::int32_t b = 0; b <= MaxBin; ++b) {
    // A bin no meander fell into has no mean to show.
    if (anyMeander && count[static_cast<std::size_t>(b)] == 0) continue;
    const double t = b * dtAv;
    out.meanI.emplace_back(t, MeanEstI[b]);
    out.meanG.emplace_back(t, MeanEstG[b]);
    out.meanZ2.emplace_back(t, MeanZ2[b]);
    out.meanZ1.emplace_back(t, MeanZ1[b]);
  }
  if (leftOut > 0)
    out.warning = std::to_string(leftOut) +
                  " meanders were left out of the averages: their time was negative or beyond " +
                  std::to_string(kLastBin) + " windows of dt_av.";
  return out;
}

}  // namespace Unit5
