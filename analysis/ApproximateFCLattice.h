#pragma once
// The calibration surfaces seen two ways: each calibration row's surface value against its measured feature,
// and two surfaces sampled on a lattice over the (I, G) plane with the calibration points on top, both
// writable as text files for plotting elsewhere. GUI thread only.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ApproximateFC.h"
#include "FrameLattice.h"

namespace ApproximateFC {

// The lattice of the last drawing: nodes [0..LatticeNI][0..LatticeNG]; both sizes 0 until the first.
extern FrameLattice::LatticeArray LatticeZA, LatticeZB, LatticeI, LatticeG;
extern std::int32_t LatticeNI, LatticeNG;
inline constexpr std::int32_t kLatticeStepsI = 100;
inline constexpr std::int32_t kLatticeStepsG = 80;

inline constexpr const char* kLatticesFile = "Lattices_x_y_z1_z2.dat";
inline constexpr const char* kCalibrationPointsFile = "CalibrationPoints_x_y_z1_z2.dat";

struct LatticeRange {
  double Imin = 0, Imax = 0, Gmin = 0, Gmax = 0;
};
// The z1 rectangle widened for "Draw lattices": 1.1 Imin .. 1.1 Imax, Gmin - 0.1 Gmax .. 1.1 Gmax.
LatticeRange WidenedRange(const TSurface& s);

struct CalibrationDot {
  double I = 0, G = 0, z = 0;
};
struct LatticeDrawing {
  std::string error;  // nothing was drawn (the lattice and its files are as before)
  LatticeRange range;
  std::vector<CalibrationDot> dotsA, dotsB;  // the calibration points of frame 1 and frame 2
};

// "Draw lattices" (no range: the refitted z1 rectangle widened) and "Rescale" (the range shown). The surfaces
// are refitted first; the frames' list items (0 "z1", 1 "z2", 2 "z3") choose the surface each lattice shows.
// Frame 1's points carry the z1 feature, frame 2's the z3 feature when it shows z3, else the z2 feature.
// A range of zero or non-finite width or height is refused.
LatticeDrawing DrawLattices(int itemA, int itemB, const LatticeRange* range = nullptr);

// (feature, surface value) of every calibration row as last read by a fit.
std::vector<std::pair<double, double>> ApproximatedVsTrue(int type, const TSurface& surface);

// Both files from the last lattice and the calibration rows as last read; false, with a warning naming the
// file, when one could not be written (the old one stays).
bool WriteLattices();

}  // namespace ApproximateFC
