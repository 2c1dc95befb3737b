#pragma once
// Synthetic sweeps for the analyses: piecewise-linear potentials built from breakpoints, stored straight into
// the viewer's store, with the analysis options at their defaults.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "analysis/Analyzer.h"
#include "analysis/main.h"
#include "platform/text/TextNumbers.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"

namespace sweeps {

// Samples 0..last, linear between the breakpoints (sample, mV); flat before the first and after the last.
inline std::vector<double> PiecewiseLinear(std::int32_t last,
                                           const std::vector<std::pair<std::int32_t, double>>& points) {
  std::vector<double> v(static_cast<std::size_t>(last) + 1, points.front().second);
  for (std::size_t p = 0; p + 1 < points.size(); ++p) {
    const auto [a, va] = points[p];
    const auto [b, vb] = points[p + 1];
    for (std::int32_t j = std::max(a, 0); j <= std::min(b, last); ++j)
      v[static_cast<std::size_t>(j)] = va + (vb - va) * (j - a) / (b - a);
  }
  for (std::int32_t j = std::max(points.back().first, 0); j <= last; ++j)
    v[static_cast<std::size_t>(j)] = points.back().second;
  return v;
}

// The test spike at 0.05 ms with its kink (last baseline sample) at s: -60 mV, up at 100 mV/ms to +40 at
// s+20, down at -50 mV/ms to -70 at s+64, back at 1 mV/ms to -60 at s+264.
inline void AddSpike(std::vector<std::pair<std::int32_t, double>>& pts, std::int32_t s) {
  pts.insert(pts.end(), {{s, -60.0}, {s + 20, 40.0}, {s + 64, -70.0}, {s + 264, -60.0}});
}

// Stores `v` as sweep n (plane 1; planes 2 and 3 get `ireal` and 0), its length and the interval.
inline void StoreSweep(int n, const std::vector<double>& v, double dt,
                       const std::vector<double>& ireal = {}) {
  double* V = Init::SweepMatrix.Plane(Init::kPlaneV, n);
  double* I = Init::SweepMatrix.Plane(Init::kPlaneIreal, n);
  std::copy(v.begin(), v.end(), V);
  for (std::size_t j = 0; j < v.size(); ++j) I[j] = j < ireal.size() ? ireal[j] : 0.0;
  Init::SweepLength[static_cast<std::size_t>(n)] = static_cast<std::int32_t>(v.size()) - 1;
  Init::SweepDt = dt;
  Init::NumberOfSweeps = std::max(Init::NumberOfSweeps, n);
}

// A small deterministic generator for noise that must not depend on the library.
struct Lcg {
  std::uint64_t state = 12345;
  double Uniform() {  // in [-1, 1)
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 4503599627370496.0 - 1.0;
  }
};

// The text of a Clampdeck trace file holding the potential v, sampled every dtMs, and zero in the other
// columns.
inline std::string TraceText(const std::vector<double>& v, double dtMs) {
  std::string text;
  for (std::size_t j = 0; j < v.size(); ++j) {
    for (double x : {j * dtMs, v[j], 0.0, 0.0, 0.0, 0.0}) {
      TextNumbers::AppendFixed(text, x, 10, 3);
      text += ' ';
    }
    text += "\r\n";
  }
  return text;
}

// Every analysis option and window at its default.
inline void ResetAnalysisState() {
  Main::Options = {};
  Main::Sink = {};
  Main::PickAnalysisOptions();
  Init_DC::If_FiringClamp = 0;
  Init_DC::PP = {};
  Init::WindowStart = 0;
  Init::WindowEnd = 0;
  Init::NumberOfSweeps = 0;
  Init::SweepMatrix.Clear();
  Init::SweepLength.fill(0);
}

}  // namespace sweeps
