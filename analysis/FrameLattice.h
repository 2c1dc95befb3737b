#pragma once
// The colour map of a function z(I, G) given on a rectangular lattice: 15 colour levels between rounded
// limits of z, one filled bubble per lattice cell, a legend. The frame (viewer/FrameLatticeForm.h) draws
// what these routines compute.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace FrameLattice {

inline constexpr std::int32_t kLatticeLast = 200;
// Lattice arrays [0..200][0..200]; the nodes used are [1..nI][1..nJ].
using LatticeArray = std::array<std::array<double, kLatticeLast + 1>, kLatticeLast + 1>;

struct Rgb {
  int r, g, b;
};
inline constexpr int kLevels = 15;
// Level 0 is the highest value (dark red), level 14 the lowest (dark blue).
Rgb LatticeLevelColor(int level);
// Level 0..14 of v between min and max (clamped); halves round to even.
int LatticeLevel(double v, double min, double max);

// The limits the colour scale runs between: zmin and zmax rounded outward to a step of 10, 2, 1 or 0.1 by
// their spread.
struct Limits {
  double min = 0, max = 0;
};
Limits RoundedLimits(double zmin, double zmax);

// Legend: bubble i = 1..15 at (i, 0), radius 1, colour of level 15 - i; and the limit labels (8 wide, 3
// decimals).
struct Bubble {
  double x = 0, y = 0, radius = 0;
  int level = 0;
};
std::vector<Bubble> LegendBubbles();
std::string LimitLabel(double value);

struct Drawing {
  Limits limits;
  std::vector<Bubble> cells;
  std::vector<std::pair<double, double>> markers;       // lattice index units
  double xFirst = 0, xLast = 0, yFirst = 0, yLast = 0;  // axis ranges
  std::int32_t skippedCells = 0;                        // cells with a node that is not a number
};
// The colour map of Z over X, Y. Empty text when drawn, else why not (nI, nJ outside 2..200, no finite
// node).
std::string DrawLattice(const LatticeArray& Z, const LatticeArray& X, const LatticeArray& Y, std::int32_t nI,
                        std::int32_t nJ, std::int32_t step, Drawing& out);

}  // namespace FrameLattice
