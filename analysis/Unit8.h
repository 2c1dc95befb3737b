#pragma once
// Splitting a neuron's input conductance into an excitatory part GE (reversal VE) and an inhibitory part GI
// (reversal VI) from two potentials of the same cell: V1 recorded at zero injected current and V2 at a known
// constant current Ip. At every sample the two current balances
//   GL (a - VL) + GE (a - VE) + GI (a - VI) = 0
//   GL (b - VL) + GE (b - VE) + GI (b - VI) = Ip
// (a = V1, b = V2 less the drop Ip Ra across the series resistance) give GE and GI.
//
// The marks copy the viewer's current sweep (Init's store); the window (viewer/Unit8Form.h) reads its boxes
// into Settings and draws the points these routines hand back. GUI thread only.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "recordings/FileResult.h"

namespace Unit8 {

// Sample arrays of 900001 values, allocated on first use. Null until then.
extern double* MarkedV1;
extern double* MarkedV2;
extern double* SmoothV1;
extern double* SmoothV2;
extern double* SplitGE;
extern double* SplitGI;
extern std::int32_t MarkedLen1, MarkedLen2;
extern std::int32_t ShiftSamples;
// Sample interval (s) of each mark; 0 while not marked. A constant V2 takes V1's.
extern double MarkedDt1, MarkedDt2;
// V2 has been marked (or set constant) since the program started.
extern bool V2Marked;

// The window's boxes.
struct Settings {
  double Ip = -40;     // pA
  double VE = 0;       // mV
  double VI = -75;     // mV
  double shiftMs = 0;  // time shift of V2 against V1
  double weight = 0;   // smoothing weight, -1 < w < 1
  double iterations = 1;
  double Ra = 0;    // MOhm
  double GL = 0;    // nS
  double VL = -30;  // mV
  double constantV = -75;
  double skip = 1;  // the viewer's "Skip"; below 1 counts as 1
};

// Each returns an empty text when it did its work, else one sentence for the user (nothing changed).
// The current sweep of the viewer's store as V1; `gL` gets PP.G_L's value for the "GL, nS" box.
std::string MarkZeroCurrent();
// The current sweep as V2.
std::string MarkAtCurrent();
// V2 := `volts` over V1's length; refused while V1 is not marked.
std::string SetConstantV2(double volts);
// Smoothing of both marks by the weight and passes of `s`.
std::string SmoothMarkedTraces(const Settings& s);
// ShiftSamples from the box, at V1's sample interval: truncated toward zero, a whole number of samples kept
// whole despite rounding, and clamped to the arrays.
std::string UpdateShift(const Settings& s);

// The rows drawn and written: i = first..last (empty when first > last) taking i = 0 or i mod skip = 0.
struct Range {
  std::int32_t first = 0, last = -1;
  bool Empty() const { return first > last; }
};
Range SampleRange();
std::int32_t SkipOf(const Settings& s);

using Points = std::vector<std::pair<double, double>>;
// Points of "V1" and "V2" (smoothed, V2 shifted) at the plotted rows. These and the file take the shift
// from the box anew.
void TracePoints(const Settings& s, Points& v1, Points& v2);
// Points of "GE" and "GI" at the plotted rows.
void ConductancePoints(const Settings& s, Points& ge, Points& gi);

// Splits over every sample of the range. `hint` gets a note the user should see although the split ran (V2
// never marked); the result is an error text when it could not run.
std::string SplitConductances(const Settings& s, std::string& hint);

// "Brenk_GE_GI.dat" at `path`, whole or not at all: one line a plotted row - time (s), GE, GI, V1, V2 as
// marked, each 8 wide with 3 decimals, separated by one blank, CR LF. Failed leaves the old file.
inline constexpr const char* kOutputFile = "Brenk_GE_GI.dat";
Files::Result WriteBrenkConductances(const Settings& s, const std::string& path);

// Frees nothing; forgets every mark and result (tests).
void Reset();

}  // namespace Unit8
