#pragma once
// The firing-clamp calibration wizard's logic: the calibration signals, the estimate of the cell's input
// conductance from a passive-properties series, the firing-clamp pulses derived from it, and the list of
// calibration recordings kept in "CalibrationFileNames". The window (windows/DCUnit3Form.h) only moves these
// values to and from the main window's controls.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "recordings/FileResult.h"

namespace DCUnit3 {

// One calibration stimulus: a current-clamp stimulus of kind 0 (constant) or 3 (sine current with cosine
// conductance).
class TSignal {
 public:
  std::int32_t Kind = 0;
  double T_I = 0;     // ms
  double T_g = 0;     // ms
  double I_stim = 0;  // pA
  double g_stim = 0;  // nS
  bool Selected = false;

  void SetParams(std::int32_t kind, bool selected, double tI, double tG, double iStim, double gStim);
};

inline constexpr std::int32_t kSignalCount = 18;
inline constexpr std::int32_t kMaxSignals = 100;

// CalibrationSignals[1..CalibrationSignalCount]; entry 0 is unused.
extern std::array<TSignal, kMaxSignals + 1> CalibrationSignals;
extern std::int32_t CalibrationSignalCount;

// The 18 signals for an input conductance of `gL` nS, with their check marks at start. Also sets
// CalibrationFileCount to 0.
void BuildCalibrationSignals(double gL);

// The line of the calibration-signal list for one signal, numbers in their shortest form (up to 15
// significant digits, ".").
std::string SignalListLine(const TSignal& signal);

// A value for people: ReadableNumbers::Significant with 15 digits.
std::string ShortestNumber(double value);

// What a passive-properties series says of G_L: the mean of I_step/(V2_mean - V1_mean) over its trials.
struct MeanGLEstimate {
  bool usable = false;    // false: leave G_L as it is
  double gL = 0;          // nS, when usable
  std::int32_t used = 0;  // trials that entered the mean
  std::int32_t skipped =
      0;  // trials with a command above 0.1 pA whose quotient was unusable (dV = 0, not finite)
};
// Trials 1..`seriesLength` (at most 200) of Init_DC::ResultsOfTrial.
MeanGLEstimate EstimateMeanGL(std::int32_t seriesLength);

// The firing-clamp pulses for a cell of `gL` nS, in nA as the main window shows them. False when gL is not a
// positive finite value or the counts would not fit an integer.
struct FiringClampPulses {
  double positiveNA = 0, negativeNA = 0;
};
bool PulsesForGL(double gL, FiringClampPulses& pulses);

// ---- The calibration recordings
// CalibrationFiles[1..CalibrationFileCount] hold the trace-file names in recording order.
extern std::vector<std::string> CalibrationFiles;  // index 0 unused
extern std::int32_t CalibrationFileCount;
void SetCalibrationFile(std::int32_t index, std::string name);  // grows the list as needed

inline constexpr const char* kCalibrationFileNames = "CalibrationFileNames";
inline constexpr const char* kCalibrationTable = "I_G_VT_dV_subV_PulseV_PulseDur.dat";

// Writes CalibrationFiles[1..CalibrationFileCount] to `path`, one name a line ended by CR LF, through a
// temporary name. Failed (the old file kept) when it cannot be.
Files::Result WriteCalibrationFileNames(const std::string& path);
// Reads `path` when it exists (CR LF or LF lines; every name kept, however many). A missing file changes
// nothing (Missing). Failed, changing nothing, for a file that cannot be read or holds a name with a
// directory part (names are files of the cell directory).
Files::Result ReadCalibrationFileNames(const std::string& path);

// Index (from 0) of the last row of `rows` equal to `name`, or -1.
std::int32_t LastRowNamed(const std::vector<std::string>& rows, std::string_view name);
// Rows of `rows` (from 0) equal to any calibration name, in row order.
std::vector<std::int32_t> RowsOfCalibrationFiles(const std::vector<std::string>& rows);

}  // namespace DCUnit3
