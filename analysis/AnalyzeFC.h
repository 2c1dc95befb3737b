#pragma once
// The meanders of a firing-clamp sweep: the state of every sample (used by the reconstruction in unit
// Compensation), the features of every complete meander, their plots, the calibration table they feed, the
// recording's true input and the approximation that turns the table into the three calibration surfaces.
// GUI thread only.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ApproximateFC.h"

namespace AnalyzeFC {

// ---- Meander states
// ------------------------------------------------------------------------------------------

enum class MeanderState : std::int32_t {
  Nothing = 0,
  DelayPositivePulse = 1,
  SwitchToPositivePulse = 2,
  PositivePulse = 3,
  DelayNegativePulse = 4,
  SwitchToNegativePulse = 5,
  NegativePulse = 6,
  DelayEndOfMeander = 7,  // named and coded, never entered
  EndOfMeander = 8,
  InterPulseInterval = 9,
};

// The name of a code 0..9; `name` is left as it was for any other code.
void MeanderStateName(std::int32_t code, std::string& name);
// The code of a name; 0 for a name that is none of the ten.
std::int32_t MeanderStateCode(std::string_view name);
MeanderState StateOfCode(std::int32_t code);  // Nothing for a code outside 0..9

// Derives the meander's step counts (FC_online.PeriodSteps, PositivePulseSteps, LastStep), the stimulus type
// of a recording that lacked it, VJumpLimit, FlawCount := 0 and ExcludeSteps. False, with a warning, when the
// recording's rate, AcqTime or period gives no usable count, or while a trace runs (the step counts are the
// running trace's); nothing is changed then.
bool InitMeanderTiming();

// A delay counts only once there are that many samples before i; a negative delay counts as 0.
inline std::int32_t EffectiveDelay(std::int32_t delay, std::int32_t i) {
  return delay > 0 && i > delay ? delay : 0;
}

// The state of sample i of sweep n, from the state of sample i-1 in FC.StateCode ("Nothing" before sample 0),
// the measured current at i-dI, the potential at i-dV and the meander time i-dM. Sets flaw to 1 when a period
// starts on an unfinished meander; never clears it. Needs the step counts of InitMeanderTiming and FC's
// arrays; a sample or sweep outside the store gives "Nothing".
MeanderState NextMeanderState(std::int32_t n, std::int32_t i, std::int32_t dI, std::int32_t dM,
                              std::int32_t dV, std::int32_t& flaw);

// The same rules on plain arrays: the step the reconstruction takes for every sample.
struct MeanderTrace {
  const double* V = nullptr;      // potential of the sweep
  const double* Ireal = nullptr;  // measured current of the sweep
  std::int32_t Period = 0, PulseSteps = 0;
  double HalfPulse = 0;  // half the positive pulse current
  double EndLevel = 0;
};
MeanderState NextMeanderState(const MeanderTrace& trace, MeanderState prev, std::int32_t i, std::int32_t dI,
                              std::int32_t dM, std::int32_t dV, std::int32_t& flaw);

// The pulse current of a state (pA): +PositivePulseCurrent, -NegativePulseCurrent or 0.
double MeanderPulseCurrent(MeanderState state);

// ---- Per-meander results
// -------------------------------------------------------------------------------------

inline constexpr int kMaxMeander = 10000;
using MeanderArray = std::array<double, kMaxMeander + 1>;

// Entry k describes meander k; users read entries 1..MeanderCount (entry 0 is the first complete meander).
extern MeanderArray MeanderTime;           // ms, switch to the negative pulse
extern MeanderArray MeanderPulseV;         // mV, highest potential during the positive pulse
extern MeanderArray MeanderSubV;           // mV, mean potential over the inter-pulse interval before
extern MeanderArray MeanderVT;             // mV, potential at the start of the positive pulse
extern MeanderArray MeanderNegPulseDur;    // ms
extern MeanderArray MeanderTrueI;          // pA, compensated command current before the meander
extern MeanderArray MeanderTrueG;          // nS
extern MeanderArray MeanderEstI;           // pA, estimated input current
extern MeanderArray MeanderEstG;           // nS
extern MeanderArray MeanderMeanI;          // pA, mean meander current over the period
extern MeanderArray MeanderGE, MeanderGI;  // nS
extern MeanderArray MeanderVsyn;           // mV
extern MeanderArray MeanderVFromGEGI;      // mV
extern MeanderArray MeanderZ1, MeanderZ2, MeanderZ3;
extern MeanderArray MeanderPosPulseDur;  // ms
extern MeanderArray MeanderDV;           // mV, PulseV - VT scaled to the nominal pulse duration
extern MeanderArray MeanderDVdt;         // mV/ms

extern std::int32_t MeanderCount;  // complete unflawed meanders found, minus 2
extern std::int32_t FlawCount;
// Whether the "TrueAndEstimated_I_G.dat" of the current directory holds the estimates of the recording whose
// true input DrawMeanderFeatures drew last. False from the drawing of another recording's until its
// estimates are written, and in any directory but the one they were written in: the file's name is
// relative, so another cell directory's file is another recording's, however the directory was entered.
bool EstimatesOfDrawnRecording();
// Where the estimation has written (or failed to write) the drawn recording's estimates: the current
// directory.
void NoteEstimatesOfDrawnRecording(bool written);
extern std::int32_t ExcludeSteps;
extern double VJumpLimit;  // mV
// Entries 1..3: the surfaces of z1, z2, z3.
extern std::array<ApproximateFC::TSurface, 4> Surfaces;

// ---- Routines
// ------------------------------------------------------------------------------------------------

// No meander and no flaw: what a sweep that could not be analysed leaves, so that nothing of the sweep before
// is drawn, written or estimated as its.
void ForgetMeanders();

// Features of every meander of the sweep FC holds. False (ForgetMeanders) when the timing is refused or no
// sweep is reconstructed.
bool AnalyzeMeanders();

// Points of the sweep and of the features; the "Number of flaws=" label.
void DrawMeanderFeatures();
// Features against the true I and G, for the checked "Which to plot" boxes; nothing is cleared.
void DrawFeatureCorrelations();
void ClearFCSeries();

// "Append": the meanders 1..MeanderCount to "I_G_VT_dV_subV_PulseV_PulseDur.dat" (created when missing,
// deleted when it ends up empty). "Clean": deletes the table. False, with a warning, when the file could not
// be written (it is then as before).
inline constexpr const char* kCalibrationTable = "I_G_VT_dV_subV_PulseV_PulseDur.dat";
bool WriteCalibrationTable(std::string_view action);

// "True_I_G(t).dat": time, command I and g of every tenth sample of the current sweep.
inline constexpr const char* kTrueIGFile = "True_I_G(t).dat";
bool WriteTrueIG();

// Fits the surfaces of z1, z2 and z3 and writes "Equations.txt"; shows the estimations window. A surface that
// cannot be fitted keeps all three as they were; a file that cannot be written (told) leaves the fitted
// surfaces in use.
inline constexpr const char* kEquationsFile = "Equations.txt";
enum class Approximation { Written, NotFitted, EquationsNotWritten };
Approximation ApproximateSurfaces();
// True when the surfaces were fitted and "Equations.txt" written.
bool ApproximateAndWriteEquations();

// Replaces t (ms) by the time since the last stimulus when "Align to stimuli" is checked; `cursor` is the
// caller's index into the stimulus table, 0 at the start of a pass.
double AlignedTime(double t, std::int32_t& cursor);

}  // namespace AnalyzeFC
