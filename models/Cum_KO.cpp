#include "Cum_KO.h"

TCumK::KineticsArray TCumK::Kinetics(double Vm) const {
  // alpha = 0.001265 x / (1 - e^(-x/10)) with x = Vm + 14.273, through Vtrap so that x = 0 gives its limit.
  const double alpha = 0.001265 * Vtrap(-(Vm + 14.273), 10);
  const double beta = 0.125 * ExpClamped(-(Vm + 55) / 2.5);
  return {GateKinetics{FromRates(alpha, beta, 1).Tau, Boltzmann(-(Vm + 14.62) / 18.38)}};
}
