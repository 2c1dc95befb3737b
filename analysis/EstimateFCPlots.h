#pragma once
// The points the estimations window shows for the last estimation: estimated and true input, z1 and z2,
// GE and GI, the two reversal-potential estimates and the potential from GE and GI, one list per series.
// GUI thread only (reads the meander arrays and the stimulus table).
#include <array>
#include <cstddef>

#include "Unit5.h"

namespace EstimateFC {

// The series of the estimations window filled from the meanders, by their names there.
enum class EstimationSeries : int {
  EstimatedI,  // Series1 "Estimated I"
  EstimatedG,  // Series2 "Estimated G      "
  TrueI,       // Series3 "True I"
  TrueG,       // Series4 "True G"
  Z2,          // Series9 "z2"
  Z1,          // Series10 "z1"
  GE,          // Series13 "GE"
  GI,          // Series14 "GI"
  VsynOfIG,    // Series15 "V_syn": I/G + Vus
  Vsyn,        // Series16 "V_syn": the dynamic reversal potential
  VFromGEGI,   // Series17 "V from GE,GI"
};
inline constexpr std::size_t kEstimationSeries = static_cast<std::size_t>(EstimationSeries::VFromGEGI) + 1;

struct EstimationPlotOptions {
  bool VSyn = true;        // "V_syn"
  bool VFromGEGI = false;  // "V from GE,GI"
};

struct EstimationPlot {
  std::array<Unit5::Points, kEstimationSeries> series;
  const Unit5::Points& operator[](EstimationSeries s) const { return series[static_cast<std::size_t>(s)]; }
};

// Meanders 1..MeanderCount at their time, or the time since the last stimulus when "Align to stimuli" is
// checked. The reversal potentials only where the estimated G exceeds 0.1 nS.
EstimationPlot EstimationPlotPoints(const EstimationPlotOptions& options);

}  // namespace EstimateFC
