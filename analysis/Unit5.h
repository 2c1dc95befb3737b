#pragma once
// Averages of the firing-clamp estimates over time windows: the estimates of the last estimation
// (AnalyzeFC's meander arrays) binned by meander time, half-way times to the even bin.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Unit5 {

inline constexpr std::int32_t kLastBin = 10000;
using BinArray = std::array<double, kLastBin + 1>;
extern BinArray MeanEstI, MeanEstG, MeanZ1, MeanZ2;
extern std::int32_t MaxBin;

using Points = std::vector<std::pair<double, double>>;
struct Averages {
  std::string error;    // the averaging did not run (nothing changed)
  std::string warning;  // meanders left out (a negative time, a bin past the arrays)
  // Bin b at time b * dt_av, only bins that received a meander; with no meander at all, bin 0 alone.
  Points meanI, meanG, meanZ2, meanZ1;
};

// Why `dtAv` gives no bins; empty when it does.
std::string AverageWindowRefusal(double dtAv);

// Bins meanders 1..MeanderCount by Round(MeanderTime / dtAv). Every bin starts from 0 at each run, so no
// earlier run shows.
Averages AverageEstimations(double dtAv);

// The bin of a time; -1 when it lies outside 0..kLastBin or is not a number.
std::int32_t BinOf(double timeMs, double dtAv);

}  // namespace Unit5
