#include "CurrentClamp.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "Init_DC.h"

namespace CurrentClamp {

using namespace Init_DC;

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Beyond this the seal is lost or the input saturated: no command rather than a runaway one.
constexpr double kGuardV = 150;

bool UsesPeriodI(std::int32_t type) {
  return type == 1 || type == 3 || type == 4;
}
bool UsesPeriodG(std::int32_t type) {
  return type == 2 || type == 3;
}

// The phase 2 pi t / T of a periodic term; not finite when T gives no usable period (zero, not finite, or so
// small that the phase overflows).
double Phase(double t, double T) {
  if (T == 0 || !std::isfinite(T)) return std::numeric_limits<double>::quiet_NaN();
  return kTwoPi * t / T;
}

// Sign of sin(2 pi t / T) without the rounding of sin at its zeros: 0 exactly where t is a multiple of T/2.
int SineSign(double t, double T) {
  const double half = std::abs(T) / 2;
  double r = std::fmod(t, std::abs(T));  // exact
  if (r < 0) r += std::abs(T);
  if (r == 0 || r == half) return 0;
  const int s = r < half ? 1 : -1;
  return T > 0 ? s : -s;
}

}  // namespace

void CurrentClampInit() {
  SeriesLength = 1;
  std::int32_t& type = CC.TypeOfInputIndex;
  // Type 2 has a constant current and needs no T_I, so only the types with a periodic current fall back for
  // it.
  if (CC.T_I == 0 && UsesPeriodI(type)) type = 0;
  if (CC.T_g == 0 && UsesPeriodG(type)) type = 0;
}

void StimulusWaveform(double t, double& I, double& g, double& C) {
  I = g = C = 0;
  if (!(t_StartStim <= t && t < t_EndStim)) return;
  std::int32_t type = CC.TypeOfInputIndex;
  if (type < 0 || type > 4) return;
  // Each phase is computed once: it decides whether its period is usable and feeds the sine or cosine.
  const double phaseI = UsesPeriodI(type) ? Phase(t, CC.T_I) : 0;
  const double phaseG = UsesPeriodG(type) ? Phase(t, CC.T_g) : 0;
  if (!std::isfinite(phaseI) || !std::isfinite(phaseG)) type = 0;
  switch (type) {
    case 0:
      I = CC.I_stim;
      g = CC.g_stim;
      C = CC.C_stim;
      break;
    case 1:
      I = CC.I_stim * std::sin(phaseI);
      g = CC.g_stim;
      break;
    case 2:
      I = CC.I_stim;
      g = CC.g_stim * (std::cos(phaseG) + 1);
      break;
    case 3:
      I = CC.I_stim * std::sin(phaseI);
      g = CC.g_stim * (std::cos(phaseG) + 1);
      break;
    case 4:
      I = SineSign(t, CC.T_I) < 0 ? CC.I_stim : 0;
      g = CC.g_stim;
      break;
  }
}

double StimulusCommandCurrent(double t, double V, double Vprev) {
  double I, g, C;
  StimulusWaveform(t, I, g, C);
  // The guard looks at the latest reading, not at V, which may be a delayed potential.
  if (!(std::abs(MembraneV) < kGuardV)) return 0;
  double command = I - (V - Vus) * g;
  if (C != 0 && AcqTime > 0) command -= (V - Vprev) * C / AcqTime;
  return std::isfinite(command) ? command : 0;
}

void CurrentClampStep() {
  double Vd = MembraneV;
  // A typed delay reaches here before the spin edit clamps it on leaving; the line has room for 20 only.
  const std::int32_t N = std::clamp(EC.NstepsOfDelay, std::int32_t{0}, kMaxNstepsOfDelay);
  if (N > 0) {
    for (std::int32_t k = N - 1; k >= 0; --k) EC.DelayLine[k + 1] = EC.DelayLine[k];
    EC.DelayLine[0] = MembraneV;
    Vd = EC.DelayLine[N];
  }
  CommandI = StimulusCommandCurrent(CurrentTime, Vd, PreviousV);
}

}  // namespace CurrentClamp
