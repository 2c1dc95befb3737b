#pragma once
// Recordings of a cell whose excitatory and inhibitory conductances are known, for the conductance splitting:
// 30 pF, leak 5 nS reversing at -65 mV, GE = 2 + 1.5 sin(2 pi t / 500 ms) reversing at 0 mV, GI = 4 + 3
// sin(2 pi t / 800 ms + 1) reversing at -75 mV; 2 s at 0.1 ms, a constant current through an electrode of
// 50 MOhm. Written by Clampdeck's recording writer into the current directory.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "acquisition/Writing.h"
#include "recordings/Init_DC.h"

namespace KnownConductances {

inline constexpr double kGL = 5, kVL = -65, kVE = 0, kVI = -75;
inline constexpr double kIp = -40;            // pA through the electrode of the second recording
inline constexpr double kRa = 50;             // MOhm, the electrode's series resistance
inline constexpr double kDt = 0.1;            // ms
inline constexpr std::int32_t kLast = 20000;  // 2 s

inline double TrueGE(double tMs) {
  return 2 + 1.5 * std::sin(2 * std::numbers::pi * tMs / 500);
}
inline double TrueGI(double tMs) {
  return 4 + 3 * std::sin(2 * std::numbers::pi * tMs / 800 + 1);
}

// The potential the electrode reports at `tMs` with `Ip` injected. The splitting balances have no capacitive
// term: they hold exactly only where C dV/dt is negligible. Each sample is therefore the balance's own
// solution, the membrane at its steady state under the conductances of that instant, plus the drop Ip Ra
// across the electrode. The 30 pF membrane integrated instead (from its steady state) lags the conductances
// by up to 4.8 pA of capacitive current, which the balances cannot see: the split would then be off by up
// to 0.077 nS, most of a 0.1 nS tolerance, and a test would measure that model mismatch rather than the
// program. Solved from the balance, only the writer's 3 decimals remain (at most 0.005 nS).
inline double RecordedV(double tMs, double Ip) {
  const double ge = TrueGE(tMs), gi = TrueGI(tMs);
  const double membrane = (kGL * kVL + ge * kVE + gi * kVI + Ip) / (kGL + ge + gi);
  return membrane + Ip * kRa / 1000;
}

// One 2 s "Current-Clamp" recording at a constant `Ip`, the potential `delayMs` late, written at
// 12:00:`second`; its trace name, empty when it could not be written.
inline std::string Record(double Ip, double delayMs, int second) {
  using namespace Init_DC;
  if (!EnsureTraceArrays()) return {};
  Protocol = 1;
  If_NaAndK = 0;
  If_FiringClamp = 0;
  If_KillArtifacts = 0;
  AcqTime = kDt;
  T_end = kLast * kDt;
  i_end = kLast;
  PP.G_L = kGL;
  CC.I_stim = Ip;
  for (std::int32_t n = 0; n <= kLast; ++n) {
    t[n] = n * kDt;
    V[n] = RecordedV(n * kDt - delayMs, Ip);
    Icom[n] = Ireal[n] = Ip;
  }
  const Writing::WriteOutcome written =
      Writing::WriteTraceFiles(Writing::CaptureTraceSettings(), {12, 0, second});
  return written.IsDone() ? written.traceName : std::string();
}

}  // namespace KnownConductances
