#include "Brenk_KO.h"

// The activation exponent is split 0.8 / 0.2 around -5 mV, and the second gate has a fixed 300 ms
// time constant.
TBrenkK::KineticsArray TBrenkK::Kinetics(double Vm) const {
  const double F = Owner->Props.FoverRT;
  const double alpha = 0.17 * ExpClamped((Vm + 5) * 0.8 * 3 * F);
  const double beta = 0.17 * ExpClamped(-(Vm + 5) * 0.2 * 3 * F);
  return {FromRates(alpha, beta, 0.8), GateKinetics{300, Boltzmann((Vm + 68) * F)}};
}
