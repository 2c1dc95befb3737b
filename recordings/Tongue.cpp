#include "Tongue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Init_DC.h"

namespace Tongue {

using namespace Init_DC;

namespace {

constexpr double kGuardV = 150;
constexpr std::int32_t kMsPerHour = 3600000;

// Grid index k (from 1) of n steps between lo and hi.
double GridValue(double lo, double hi, std::int32_t n, std::int32_t k) {
  return n > 1 ? lo + (hi - lo) / (n - 1.0) * (k - 1.0) : lo;
}

}  // namespace

void TongueInit() {
  if (US.Nu_steps < 1 || US.Ns_steps < 1) {
    SeriesLength = 0;
    return;
  }
  const std::int64_t n = std::int64_t{US.Nu_steps} * US.Ns_steps;
  SeriesLength =
      static_cast<std::int32_t>(std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max()));
}

void TongueCommand(double t, double& I, double& g, double& C) {
  I = g = C = 0;
  if (!(US.t_StartStim_s <= t && t < US.t_EndStim_s)) return;
  // A grid of fewer than one column would leave the row undefined; treat it as one column.
  const std::int32_t nu = std::max(US.Nu_steps, std::int32_t{1});
  const std::int32_t row = (TraceNumber - 1) / nu + 1;  // truncation toward zero, as the grid was defined
  TongueS = GridValue(US.s_min, US.s_max, US.Ns_steps, row);
  g = TongueS * PP.G_L;
  if (US.t_StartStim_u <= t && t < US.t_EndStim_u) {
    const std::int32_t column = TraceNumber - (row - 1) * nu;
    TongueU = GridValue(US.u_min, US.u_max, US.Nu_steps, column);
    I = PP.G_L * TongueU;
  }
}

void TongueStep() {
  double I, g, C;
  TongueCommand(CurrentTime, I, g, C);
  if (!(std::abs(MembraneV) < kGuardV)) {
    CommandI = 0;
    return;
  }
  const double command = I - (MembraneV - Vus) * g;
  CommandI = std::isfinite(command) ? command : 0;
}

void TonguePause() {
  const double pause = US.T_pause;
  if (!std::isfinite(pause) || pause < 0) return;
  const double entry = MonotonicMsNow();
  double elapsedAtEntry;
  if (std::isfinite(TraceEndMonotonicMs)) {
    elapsedAtEntry = entry - TraceEndMonotonicMs;
  } else {
    // No monotonic stamp: TraceEndTime counts only minutes, seconds and ms, so take the difference modulo the
    // hour; the trace has just ended, so less than an hour has passed.
    std::int32_t d = (MsWithinHourNow() - TraceEndTime) % kMsPerHour;
    if (d < 0) d += kMsPerHour;
    elapsedAtEntry = d;
  }
  // "More than" the pause: the last sleep overshoots by a microsecond so that a clock that wakes exactly on
  // time still ends the wait.
  for (double elapsed = elapsedAtEntry; elapsed <= pause;
       elapsed = elapsedAtEntry + (MonotonicMsNow() - entry))
    SleepForMs(pause - elapsed + 0.001);
}

}  // namespace Tongue
