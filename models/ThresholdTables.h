#pragma once
// Spike-threshold laws of the threshold and integrate-and-fire neurons: tabulated thresholds of the "Brenk"
// and "Chow" families against the rate of rise dV/dt, the hyperbolic law in the time since the last spike,
// and the dynamic threshold Theta. Thresholds are above rest, in V; dV/dt in V/s; times in s.
//
// A table source row holds at least six numbers: threshold above rest (mV), interval (ms; a row whose
// interval is
// <= 0 is skipped), a third number, the rate of rise dV/dt (V/s, the table key), then numbers that are
// carried and not read.
#include <array>
#include <span>
#include <string>
#include <string_view>

#include "NeuronO.h"

namespace ThresholdTables {

inline constexpr int GridSize = 200;
// Rows read from a source at most.
inline constexpr int kMaxRows = 2000;

struct TThresholdTable {
  // Threshold above rest (mV) on the quadratic grid x_j = j² x Scale, j = 0..GridSize.
  std::array<double, GridSize + 1> Table{};
  double Scale = 0;  // largest key / GridSize²
  double TMin = 0;   // smallest interval of the kept rows, s
  int Built = 0;     // 1 once built
};

// Builds a table from source rows (at most kMaxRows are read). Returns an empty text on success; otherwise
// names the row (1-based) and what is wrong with it - fewer than six numbers, a token that is not a number -
// or that fewer than two rows have a positive interval or the largest key is not above 0; `table` is then
// left alone.
std::string BuildFromRows(std::span<const std::string_view> rows, TThresholdTable& table);

// The process-wide table t (1: "Brenk", 2: "Chow"), built from its rows on first use. Any other t gives an
// unbuilt table.
const TThresholdTable& Table(int t);
// Why table t could not be built from its built-in rows; empty when it was (or has not been asked for yet).
std::string BuildError(int t);

}  // namespace ThresholdTables

// Builds table t (1 or 2) from its rows unless it is built; false when t is out of range or the rows are
// unusable.
bool BuildThresholdTable(int t);

// Threshold above rest (V) by the table of model `Name` ("Brenk" or "Chow") at rate of rise x (V/s), 50 mV
// within the shortest interval of the table since the last spike; 0.01 V for any other name.
double ModelThreshold(std::string_view Name, double x, double TSince);
// The hyperbolic law when ThetaHypBase > 0, otherwise the table law of ModelName; ThetaOffset added.
double SpikeThresholdCore(const NeuronProperties& Props, double x, double TSince);
// 0.1 V (out of reach) while the membrane is not rising (x < 1e-8 V/s), else SpikeThresholdCore.
double SpikeThreshold(const NeuronProperties& Props, double x, double TSince);
// The dynamic threshold Theta of the state.
double StateThreshold(const NeuronProperties& Props, const NeuronState& State);
