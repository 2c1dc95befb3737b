/*
 * Analyses each "Passive Properties" trace and draws the results through the sink the window sets.
 * PpInit fixes the series and trace length, and PpRefusal turns down an AcqTime whose 1000 ms
 * trace overflows the step count. PpAnalyzeTrace averages the potential over two time windows,
 * adds one point, then redraws the G_L line and the tau_m curve. While a thread trace runs,
 * FitTauM only sets a flag, and RedrawAfterThreadTrace draws the curve once the thread is joined.
 */
#include "PP_Analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "EngineSinks.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "RunControl.h"
#include "TextNumbers.h"

namespace PP_Analysis {

using namespace Init_DC;

namespace {

// PpRefusal checks nothing when another protocol is chosen.
constexpr std::int32_t kProtocolIndex = 2;

PpSink sink;
bool tauMRedrawDeferred = false;

// Trunc(x) when it fits 32 bits.
bool StepsOf(double x, std::int64_t& steps) {
  // NaN and infinities fail as well as values out of range; for example, AcqTime 0.1 gives 1000 /
  // 0.1 = 10000 steps.
  if (!std::isfinite(x) || std::trunc(x) > std::numeric_limits<std::int32_t>::max() ||
      std::trunc(x) < std::numeric_limits<std::int32_t>::min())
    return false;
  steps = static_cast<std::int64_t>(std::trunc(x));
  return true;
}

// Index of the last sample of the trace in the arrays; -1 when there is none.
std::int64_t LastSampleInArrays() {
  if (!V || !Icom || !t) return -1;
  // Capped at the arrays' last index, so a larger i_end never reads past them.
  return std::min<std::int64_t>(i_end.load(), kTraceLastIndex);
}

void ProcessMessages() {
  if (sink.ProcessMessages) sink.ProcessMessages();
}

std::string IntervalWarning(const char* startCaption, double start, const char* endCaption, double end) {
  return std::string("Passive Properties: the trace has no samples from \"") + startCaption + "\" (" +
         TextNumbers::FormatFixed(start, 0, 1) + ") to \"" + endCaption + "\" (" +
         TextNumbers::FormatFixed(end, 0, 1) + "); no point was added.";
}

}  // namespace

void SetSink(PpSink s) {
  sink = std::move(s);
}

void PpInit() {
  SeriesLength = PP.N_steps;
  std::int64_t steps = 0;
  // This is 0 when the count does not fit; PpRefusal refuses such an AcqTime before a trace runs.
  i_end = StepsOf(1000 / AcqTime, steps) ? static_cast<std::int32_t>(steps) : 0;
}

std::string PpRefusal() {
  if (Measurement::Choices.ProtocolItemIndex != kProtocolIndex) return {};
  std::int64_t steps = 0;
  if (!StepsOf(1000 / AcqTime, steps))
    return "\"Passive Properties\" runs traces of 1000 ms: AcqTime " +
           TextNumbers::FormatFixed(AcqTime, 0, 6) + " ms gives more control steps than a trace can hold.";
  return {};
}

void PpAnalyzeTrace() {
  const std::int64_t last = LastSampleInArrays();
  std::int64_t c1 = 0, c2 = 0;
  double v1 = PP.V1_mean, v2 = PP.V2_mean, iStep = PP.I_step;
  for (std::int64_t n = 0; n <= last; ++n) {
    const double tn = t[n], vn = V[n];
    if (PP.t1_start <= tn && tn < PP.t1_end) {
      ++c1;
      // A running mean whose first weight (c1 - 1) / c1 is 0, so the previous trial's mean is
      // dropped at the first sample: samples 2 and 4 give 2, then 2/2 + 4/2 = 3. Both windows are
      // half-open, [start, end).
      v1 = (c1 - 1) * v1 / c1 + vn / c1;
    }
    if (PP.t2_start <= tn && tn < PP.t2_end) {
      ++c2;
      v2 = (c2 - 1) * v2 / c2 + vn / c2;
      // The step current is the command at the last sample of the second window.
      iStep = Icom[n];
    }
  }
  if (last >= 0) {
    StepIndex = static_cast<std::int32_t>(last);
    MembraneV = V[last];
    MeasuredI = Ireal[last];
    CommandI = Icom[last];
    CurrentTime = t[last];
  }
  PP.V1_mean = v1;
  PP.V2_mean = v2;
  if (c1 > 0 && c2 > 0) {
    PP.I_step = iStep;
    if (sink.AddPoint) sink.AddPoint(PP.I_step, PP.V2_mean - PP.V1_mean);
  } else {
    // An interval the trace does not reach would leave the previous trial's mean and current in the point.
    PP.I_step = 0;
    if (c1 == 0)
      EngineSinks::Notify(EngineSinks::Warning,
                          IntervalWarning("t1_start, ms=", PP.t1_start, "t1_end, ms=", PP.t1_end));
    if (c2 == 0)
      EngineSinks::Notify(EngineSinks::Warning,
                          IntervalWarning("t2_start, ms=", PP.t2_start, "t2_end, ms=", PP.t2_end));
  }
  FitGL();
  FitTauM();
  ProcessMessages();
}

void FitGL() {
  std::vector<double> I, dV;
  const double gL = PP.G_L;
  if (gL > 0 && std::isfinite(gL)) {
    I = {-100, 100};
    // Two points at I = ±100 give the line through the origin with slope 1 / G_L; G_L = 2 gives
    // (-100, -50) and (100, 50). Empty vectors clear the line.
    dV = {-100 / gL, 100 / gL};
  }
  if (sink.SetLine) sink.SetLine(I, dV);
  ProcessMessages();
}

void FitTauM() {
  const double tauM = PP.tau_m;
  if (AcqTime == 0 || !std::isfinite(AcqTime) || tauM == 0 || !std::isfinite(tauM)) return;
  if (RunControl::ThreadTraceRunning()) {
    tauMRedrawDeferred = true;
    return;
  }
  tauMRedrawDeferred = false;
  std::int64_t ns = 0, before = 0, after = 0;
  if (!StepsOf(t_StartStim / AcqTime, ns) || !StepsOf(20 / AcqTime, before) ||
      !StepsOf(10 * tauM / AcqTime, after))
    return;
  // For example, AcqTime 0.1, t_StartStim 100 and tau_m 5 give ns = 1000, before = 200 and after =
  // 500, so samples 800..1500. With no arrays, last is -1, the vectors stay empty and the curves
  // are cleared.
  const std::int64_t first = std::max<std::int64_t>(ns - before, 0);
  const std::int64_t last = std::min(ns + after, LastSampleInArrays());
  std::vector<double> tk, vk, fit;
  if (last >= first) {
    const auto count = static_cast<std::size_t>(last - first + 1);
    tk.reserve(count);
    vk.reserve(count);
    fit.reserve(count);
  }
  const double v1 = PP.V1_mean, v2 = PP.V2_mean;
  for (std::int64_t k = first; k <= last; ++k) {
    const double time = k * AcqTime;
    tk.push_back(time);
    vk.push_back(V[k]);
    // Flat at V1_mean up to the stimulus, then rising toward V2_mean, 63% of the way there one
    // tau_m after it.
    fit.push_back(time <= t_StartStim ? v1 : v1 + (v2 - v1) * (1 - std::exp(-(time - t_StartStim) / tauM)));
  }
  if (sink.SetChargingCurves) sink.SetChargingCurves(tk, vk, fit);
  ProcessMessages();
}

void RedrawAfterThreadTrace() {
  if (tauMRedrawDeferred) FitTauM();
}

}  // namespace PP_Analysis
