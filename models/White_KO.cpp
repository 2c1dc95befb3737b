#include "White_KO.h"

TWhiteK::KineticsArray TWhiteK::Kinetics(double Vm) const {
  // 0.81 e^(-0.2 (Vm + 38)) rather than 0.81 / e^(0.2 (Vm + 38)): below -138 mV the clamped divisor is 0,
  // which would make tau infinite and freeze the gate where the fit gives the 0.24 ms floor.
  const double tau = 0.81 * ExpClamped(-0.2 * (Vm + 38)) - ExpClamped(-(Vm + 52) / 3) + 0.24;
  return {GateKinetics{MaxD(0.24, tau), 1 - Boltzmann(0.2 * (Vm + 16))}};
}
