/*
 * Turns a lattice of z values into a drawing: DrawLattice finds the finite extremes, RoundedLimits
 * widens them to a round step, and LatticeLevel maps each cell's corner mean to one of the 15
 * colours. The frame only draws the returned Drawing.
 */
#include "FrameLattice.h"

#include <algorithm>
#include <cmath>

#include "TextNumbers.h"

namespace FrameLattice {

namespace {
constexpr std::array<Rgb, kLevels> kColours{{
    {176, 16, 16},
    {240, 0, 0},
    {240, 80, 16},
    {240, 176, 16},
    {224, 240, 16},
    {176, 240, 16},
    {128, 240, 0},
    {0, 240, 0},
    {0, 240, 128},
    {0, 240, 176},
    {0, 240, 240},
    {0, 192, 240},
    {0, 160, 240},
    {0, 16, 240},
    {0, 0, 176},
}};
}  // namespace

Rgb LatticeLevelColor(int level) {
  return kColours[static_cast<std::size_t>(std::clamp(level, 0, kLevels - 1))];
}

int LatticeLevel(double v, double min, double max) {
  // NaN maps to level 14, the lowest colour.
  if (std::isnan(v)) return kLevels - 1;
  v = std::clamp(v, std::min(min, max), std::max(min, max));
  double w = std::abs(max - min);
  if (w < 1e-6) w = 1e-6;
  // nearbyint rounds halves to even in the default rounding mode.
  const double level = 14 - std::nearbyint(std::abs(v - min) / w * 14);
  return static_cast<int>(std::clamp(level, 0.0, 14.0));
}

Limits RoundedLimits(double zmin, double zmax) {
  const double spread = std::abs(zmax - zmin);
  double s = 10;
  // A spread of 5 gives step 2, 1.5 gives 1, 0.5 gives 0.1, and 10 or more gives 10.
  if (spread < 10) s = 2;
  if (spread < 2) s = 1;
  if (spread < 1) s = 0.1;
  // In floating point throughout (a Trunc to an integer overflows on large values), and a value that is a
  // multiple of the step counts as one although 3 / 0.1 is 29.999999999999996 in binary.
  auto steps = [s](double v) {
    const double q = v / s, nearest = std::round(q);
    return std::abs(q - nearest) <= 1e-9 * std::max(1.0, std::abs(q)) ? nearest : std::trunc(q);
  };
  Limits l;
  // Both limits move outward: a negative zmin and a non-negative zmax step one past their
  // truncated multiple, so zmin -3.2 and zmax 7.5 with step 10 give -10 to 10, and zmax 20 gives
  // 30; a positive zmin or a negative zmax is only truncated toward zero.
  l.min = zmin < 0 ? -(steps(std::abs(zmin)) + 1) * s : steps(zmin) * s;
  l.max = zmax >= 0 ? (steps(zmax) + 1) * s : -steps(std::abs(zmax)) * s;
  return l;
}

std::vector<Bubble> LegendBubbles() {
  std::vector<Bubble> b;
  for (int i = 1; i <= kLevels; ++i) b.push_back({static_cast<double>(i), 0, 1, kLevels - i});
  return b;
}

std::string LimitLabel(double value) {
  return TextNumbers::FormatFixed(value, 8, 3);
}

std::string DrawLattice(const LatticeArray& Z, const LatticeArray& X, const LatticeArray& Y, std::int32_t nI,
                        std::int32_t nJ, std::int32_t step, Drawing& out) {
  // Reset first, so every refusal returns an empty drawing.
  out = Drawing{};
  if (nI < 2 || nI > kLatticeLast || nJ < 2 || nJ > kLatticeLast)
    return "The lattice must have 2 to 200 nodes in each direction.";
  double zmin = 1e10, zmax = -1e10;
  bool any = false;
  for (std::int32_t i = 1; i <= nI; ++i)
    for (std::int32_t j = 1; j <= nJ; ++j) {
      const double z = Z[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
      // Non-finite nodes take no part in the limits.
      if (!std::isfinite(z)) continue;
      any = true;
      zmin = std::min(zmin, z);
      zmax = std::max(zmax, z);
    }
  if (!any) return "The lattice holds no finite value.";
  out.limits = RoundedLimits(zmin, zmax);
  // The axis ranges come from row and column 0 of X and Y and the last node index.
  out.xFirst = X[0][0];
  out.xLast = X[static_cast<std::size_t>(nI)][0];
  out.yFirst = Y[0][0];
  out.yLast = Y[0][static_cast<std::size_t>(nJ)];
  for (std::int32_t i = 1; i <= nI - 1; ++i) {
    for (std::int32_t j = 1; j <= nJ - 1; ++j) {
      const auto a = static_cast<std::size_t>(i), b = static_cast<std::size_t>(j);
      // A cell's value is the mean of its four corner nodes; its radius is the smaller of its two
      // side lengths.
      const double zm = (Z[a][b] + Z[a + 1][b + 1] + Z[a][b + 1] + Z[a + 1][b]) / 4;
      const double x = (X[a][b + 1] + X[a + 1][b + 1]) / 2;
      const double y = (Y[a + 1][b] + Y[a + 1][b + 1]) / 2;
      const double r =
          std::min(std::abs(X[a + 1][b + 1] - X[a][b + 1]), std::abs(Y[a + 1][b + 1] - Y[a + 1][b]));
      if (!std::isfinite(zm) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(r)) {
        ++out.skippedCells;
        continue;
      }
      out.cells.push_back({x, y, r, LatticeLevel(zm, out.limits.min, out.limits.max)});
    }
  }
  if (step > 0) {
    // Markers sit at odd multiples of step: step 3 and nI 10 give 3 and 9.
    for (std::int32_t a = 1; 2 * step * (a - 1) <= nI; ++a)
      for (std::int32_t b = 1; 2 * step * (b - 1) <= nJ; ++b)
        out.markers.emplace_back((2 * a - 1) * step, (2 * b - 1) * step);
  }
  return {};
}

}  // namespace FrameLattice
