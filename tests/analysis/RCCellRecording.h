#pragma once
// A firing-clamp recording of a passive RC cell (30 pF, 2 nS, leak at -70 mV) made without a card: the
// current-clamp protocol (constant I and g towards Vus = -70 mV over the whole trace) plus the online
// meander (200 Hz, 800 pA for 0.81 ms, then -400 pA until V < -75 mV) at AcqTime 0.03 ms. The command of a
// step is computed from the potential read at its start and held over the step; the potential is updated
// exactly; the measured current is the command. Written as Clampdeck writes it: trace file, parameter file,
// a line pair in "ListOfFiles", in the current directory.
#include <cmath>
#include <cstdint>
#include <string>

#include "recordings/Init_DC.h"
#include "recordings/MeanderSteps.h"
#include "recordings/ReadWrite_pars.h"
#include "recordings/Reading.h"
#include "recordings/TraceFormat.h"

namespace RCCell {

inline constexpr double kC = 30;     // pF
inline constexpr double kGL = 2;     // nS
inline constexpr double kEL = -70;   // mV
inline constexpr double kVus = -70;  // mV
inline constexpr double kAcqTime = 0.03;

// The acquisition globals of a firing-clamp current-clamp trace of `durationMs` with input (I pA, g nS).
inline void SetRecordingGlobals(double I, double g, double durationMs) {
  using namespace Init_DC;
  Protocol = 1;
  If_FiringClamp = 1;
  If_NaAndK = 0;
  AcqTime = kAcqTime;
  T_end = durationMs;
  i_end = static_cast<std::int32_t>(durationMs / kAcqTime);
  t_StartStim = 0;
  t_EndStim = durationMs;
  Vus = kVus;
  PP.G_L = kGL;
  CC = {};
  CC.I_stim = I;
  CC.g_stim = g;
  CC.TypeOfInputIndex = 0;
  FC_online = {};
  FC_online.rate = 200;
  FC_online.Vmin = -75;
  FC_online.PositivePulseCurrent = 800;
  FC_online.NegativePulseCurrent = 400;
  FC_online.PositivePulseDuration = 0.81;
  (void)MeanderSteps::SetMeanderStepCounts(FC_online, AcqTime, i_end.load());
}

// Fills the trace arrays with the simulated recording; returns the online flaws (periods that began while
// the negative pulse was still on).
inline int Simulate(double I, double g) {
  using namespace Init_DC;
  const FC_online_ParsVars& fc = FC_online;
  const std::int32_t last = i_end.load();
  const double decay = std::exp(-kAcqTime * kGL / kC);
  double v = kEL + I / (kGL + g);  // at rest under the input
  double pulse = 0;
  int flaws = 0;
  for (std::int32_t n = 0; n <= last; ++n) {
    if (n % fc.PeriodSteps == 0) {
      if (pulse < 0) ++flaws;
      pulse = fc.PositivePulseCurrent;
    } else if ((n - fc.PositivePulseSteps) % fc.PeriodSteps == 0) {
      pulse = -fc.NegativePulseCurrent;
    } else if (v < fc.Vmin && pulse < 0) {
      pulse = 0;
    }
    if (n < fc.PeriodSteps || n > fc.LastStep) pulse = 0;
    const double command = I - (v - kVus) * g + pulse;
    t[n] = n * kAcqTime;
    V[n] = v;
    Icom[n] = command;
    Ireal[n] = command;
    const double vInf = kEL + command / kGL;
    v = vInf + (v - vInf) * decay;
  }
  return flaws;
}

// Simulates and writes one recording; returns its trace name, empty when something could not be written.
// Without `firingClamp` the parameter file says the firing clamp was off (the samples are the same); a
// `parMeanderRate` other than 200 Hz is what the parameter file says instead of the rate simulated.
inline std::string WriteRecording(int traceNumber, double I, double g, double durationMs,
                                  std::string* why = nullptr, bool firingClamp = true,
                                  double parMeanderRate = 200) {
  using namespace Init_DC;
  if (!EnsureTraceArrays()) return {};
  SetRecordingGlobals(I, g, durationMs);
  Simulate(I, g);
  if (!firingClamp) If_FiringClamp = 0;
  FC_online.rate = parMeanderRate;
  const std::string stamp = TraceFormat::TimeStamp(12, 0, traceNumber);
  const std::string name = TraceFormat::TraceFileName(stamp, traceNumber, 0, ".cc");
  const std::string par = TraceFormat::ParFileNameOf(name);
  TraceFormat::TraceSource source;
  source.t = t.get();
  source.V = V.get();
  source.Icom = Icom.get();
  source.Ireal = Ireal.get();
  const TraceFormat::WriteOutcome w = TraceFormat::WriteTrace(name, source, i_end.load());
  const ReadWrite_pars::ParFileResult p = ReadWrite_pars::WriteParameterFile(par);
  Files::Result listed;
  if (!w.IsDone() || p.IsFailed() || !(listed = Reading::AppendToListOfFiles(name, par)).IsDone()) {
    if (why) *why = w.message + p.message + (listed.IsDone() ? std::string() : listed.message);
    return {};
  }
  return name;
}

}  // namespace RCCell
