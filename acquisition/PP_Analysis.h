#pragma once
// The "Passive Properties" protocol (protocol 2) and its analysis.
//
// A series of N_steps traces of 1000 ms each injects a current step growing from PP.I_min to PP.I_max
// (Passive::PassiveCommand). After each trace the mean potential of the first interval (t1_start..t1_end)
// and of the second (t2_start..t2_end) give one point (I_step, V2_mean - V1_mean) on the chart of dV against
// I. Nothing is fitted: G_L and tau_m are entered, and two curves compare them with the data - the line
// dV = I / G_L, and the charging curve with tau_m over the recorded potential around the step.
//
// The analysis and the curves run in the GUI thread; they draw through PpSink, which the main window wires to
// its "PassiveProperties" charts.
#include <functional>
#include <string>
#include <vector>

#include "Passive.h"

namespace PP_Analysis {

struct PpSink {
  std::function<void(double I, double dV)> AddPoint;  // one more point of dV against I
  // The G_L line anew: its points (none when G_L <= 0).
  std::function<void(const std::vector<double>& I, const std::vector<double>& dV)> SetLine;
  // The charging curves anew: times (ms), the recorded potential "V" and the "exponential fit".
  std::function<void(const std::vector<double>& t, const std::vector<double>& v,
                     const std::vector<double>& fit)>
      SetChargingCurves;
  std::function<void()> ProcessMessages;
};
void SetSink(PpSink sink);

// SeriesLength := N_steps; i_end := Trunc(1000 / AcqTime): every trace of the protocol lasts 1000 ms.
void PpInit();

// The protocol's stimulus: the current step of trial TraceNumber.
inline constexpr auto& PpCommand = Passive::PassiveCommand;

// The two interval means of the trace in the arrays, its point, then FitGL and FitTauM. An interval without
// samples adds no point, sets I_step to 0 and says so through EngineSinks::Warning.
void PpAnalyzeTrace();

// The line of slope 1 / PP.G_L through (-100, -100 / G_L) and (100, 100 / G_L); none when G_L <= 0.
void FitGL();

// The charging curve with PP.tau_m from 20 ms before t_StartStim to 10 tau_m after it, within the trace in
// the arrays. A tau_m of 0 (or not finite) leaves the curves as they were. While a thread trace runs the
// arrays are not read: the curves are drawn when it has ended (RedrawAfterThreadTrace).
void FitTauM();
void RedrawAfterThreadTrace();

// Why a "Passive Properties" trace cannot run with the present AcqTime, else empty.
std::string PpRefusal();

}  // namespace PP_Analysis
