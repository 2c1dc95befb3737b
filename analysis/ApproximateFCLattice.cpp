/*
 * Samples the fitted surfaces onto a shared lattice and writes it out for plotting. DrawLattices
 * first refits the surfaces through AnalyzeFC::ApproximateSurfaces, then fills the Lattice arrays
 * over the chosen range and collects each frame's calibration points. WriteLattices writes
 * whatever the last successful drawing left in those arrays, together with the calibration rows as
 * last read. Before any drawing both sizes are 0, so WriteLattices would emit a single zero node.
 */
#include "ApproximateFCLattice.h"

#include <algorithm>
#include <cmath>

#include "AnalyzeFC.h"
#include "FCFiles.h"
#include "FCOptions.h"
#include "platform/text/TextNumbers.h"

namespace ApproximateFC {

FrameLattice::LatticeArray LatticeZA{}, LatticeZB{}, LatticeI{}, LatticeG{};
std::int32_t LatticeNI = 0, LatticeNG = 0;

namespace {

// Only a finite, non-zero width passes; a reversed range (hi < lo) also passes, and the lattice
// then runs from lo downward.
bool UsableSpan(double lo, double hi) {
  const double w = hi - lo;
  return std::isfinite(lo) && std::isfinite(hi) && std::isfinite(w) && w != 0;
}

void AppendNumber(std::string& out, double v) {
  TextNumbers::AppendFixed(out, v, 10, 3);
}

}  // namespace

LatticeRange WidenedRange(const TSurface& s) {
  // Example: Imin = -200, Imax = 300, Gmin = 0, Gmax = 10 gives I -220..330 and G -1..11; G is
  // widened below by a tenth of Gmax, not of the span.
  return {1.1 * s.Imin, 1.1 * s.Imax, s.Gmin - 0.1 * s.Gmax, 1.1 * s.Gmax};
}

LatticeDrawing DrawLattices(int itemA, int itemB, const LatticeRange* range) {
  LatticeDrawing out;
  // List items 0..2 become surface indices 1..3; out-of-range items are clamped, so item 5 shows
  // z3 and -1 shows z1.
  const std::size_t sA = static_cast<std::size_t>(std::clamp(itemA, 0, 2) + 1);
  const std::size_t sB = static_cast<std::size_t>(std::clamp(itemB, 0, 2) + 1);
  // The fit comes first so that the lattice spans the table of now, not the one of an earlier fit.
  // Fitted surfaces are in use even when "Equations.txt" could not be written (told): they are drawn.
  if (AnalyzeFC::ApproximateSurfaces() == AnalyzeFC::Approximation::NotFitted) {
    out.error = "The surfaces could not be fitted; the lattices are not drawn.";
    return out;
  }
  const auto& surfaces = AnalyzeFC::Surfaces;
  // Without a given range the lattice spans the widened z1 rectangle, whichever surfaces the
  // frames show.
  out.range = range ? *range : WidenedRange(surfaces[1]);
  const LatticeRange& r = out.range;
  // This check comes before any array is written, so a refused range keeps the previous lattice
  // and sizes for WriteLattices.
  if (!UsableSpan(r.Imin, r.Imax) || !UsableSpan(r.Gmin, r.Gmax)) {
    out.error = "The lattice needs a range of I and of G with a width; the lattices are kept.";
    FCOptions::Warn(out.error);
    return out;
  }
  LatticeNI = kLatticeStepsI;
  LatticeNG = kLatticeStepsG;
  for (std::int32_t h = 0; h <= LatticeNI; ++h)
    for (std::int32_t l = 0; l <= LatticeNG; ++l) {
      // Node h lies at Imin + h·(Imax − Imin)/100, so h = 0 and h = 100 reach both ends; G works
      // the same way with 80 steps.
      const double I = r.Imin + (r.Imax - r.Imin) / LatticeNI * h;
      const double G = r.Gmin + (r.Gmax - r.Gmin) / LatticeNG * l;
      const auto hi = static_cast<std::size_t>(h), li = static_cast<std::size_t>(l);
      LatticeI[hi][li] = I;
      LatticeG[hi][li] = G;
      LatticeZA[hi][li] = SurfaceValue(surfaces[sA], I, G);
      LatticeZB[hi][li] = SurfaceValue(surfaces[sB], I, G);
    }
  const FCOptions::FiringClampOptions& o = FCOptions::Form1;
  const int t1 = FeatureTypeOf(o.TypeZ1);
  // Frame 2's dots carry the z3 feature only when it shows surface 3, and otherwise carry z2, even
  // when it shows z1. Frame 1 always carries z1.
  const int tB = sB == 3 ? FeatureTypeOf(o.TypeZ3) : FeatureTypeOf(o.TypeZ2);
  const std::int32_t rows = CalCount;
  out.dotsA.reserve(static_cast<std::size_t>(std::max(rows, 0)));
  out.dotsB.reserve(out.dotsA.capacity());
  for (std::int32_t k = 1; k <= rows; ++k) {
    CalibrationDot a, b;
    CalibrationPoint(k, t1, a.I, a.G, a.z);
    CalibrationPoint(k, tB, b.I, b.G, b.z);
    out.dotsA.push_back(a);
    out.dotsB.push_back(b);
  }
  return out;
}

std::vector<std::pair<double, double>> ApproximatedVsTrue(int type, const TSurface& surface) {
  std::vector<std::pair<double, double>> points;
  const std::int32_t rows = CalCount;
  points.reserve(static_cast<std::size_t>(std::max(rows, 0)));
  for (std::int32_t k = 1; k <= rows; ++k) {
    double I = 0, G = 0, z = 0;
    CalibrationPoint(k, type, I, G, z);
    // Each pair is (measured, approximated) over the rows of the last read table, whichever table
    // `surface` was fitted to.
    points.emplace_back(z, SurfaceValue(surface, I, G));
  }
  return points;
}

bool WriteLattices() {
  // Clamping keeps both loops inside the fixed-size arrays whatever the sizes hold.
  const std::int32_t nI = std::clamp(LatticeNI, 0, FrameLattice::kLatticeLast);
  const std::int32_t nG = std::clamp(LatticeNG, 0, FrameLattice::kLatticeLast);
  std::string lattice = "ZONE T=\"";
  lattice += kLatticesFile;
  lattice += "\"";
  lattice += TextNumbers::kEol;
  lattice += "I= ";
  TextNumbers::AppendInt(lattice, nG + 1, 3);
  lattice += " ,J= ";
  TextNumbers::AppendInt(lattice, nI + 1, 3);
  lattice += ", K=1,F=POINT";
  lattice += TextNumbers::kEol;
  lattice.reserve(lattice.size() + static_cast<std::size_t>((nI + 1) * (nG + 1)) * 46);
  bool finite = true;
  for (std::size_t h = 0; h <= static_cast<std::size_t>(nI); ++h)
    for (std::size_t l = 0; l <= static_cast<std::size_t>(nG); ++l) {
      const double v[] = {LatticeI[h][l], LatticeG[h][l], LatticeZA[h][l], LatticeZB[h][l]};
      for (int c = 0; c < 4; ++c) {
        // The text is still built after a non-finite value; it is only discarded afterwards.
        if (!std::isfinite(v[c])) finite = false;
        if (c > 0) lattice += ' ';
        AppendNumber(lattice, v[c]);
      }
      lattice += TextNumbers::kEol;
    }
  // A non-finite lattice value blocks both files, the calibration points file too.
  if (!finite) {
    FCOptions::Warn(std::string("The lattice holds values that are not numbers; \"") + kLatticesFile +
                    "\" is not written.");
    return false;
  }
  const FCOptions::FiringClampOptions& o = FCOptions::Form1;
  const int t1 = FeatureTypeOf(o.TypeZ1), t2 = FeatureTypeOf(o.TypeZ2);
  std::string points;
  const std::int32_t rows = CalCount;
  points.reserve(static_cast<std::size_t>(std::max(rows, 0)) * 46);
  for (std::int32_t k = 1; k <= rows; ++k) {
    double I = 0, G = 0, z1 = 0, z2 = 0;
    CalibrationPoint(k, t1, I, G, z1);
    CalibrationPoint(k, t2, I, G, z2);
    const double v[] = {I, G, z1, z2};
    for (int c = 0; c < 4; ++c) {
      if (c > 0) points += ' ';
      AppendNumber(points, v[c]);
    }
    points += TextNumbers::kEol;
  }
  // Both writes are attempted even when the first fails.
  const bool a = FCFiles::Rewrite(kLatticesFile, lattice);
  const bool b = FCFiles::Rewrite(kCalibrationPointsFile, points);
  return a && b;
}

}  // namespace ApproximateFC
