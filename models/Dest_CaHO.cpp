/*
 * Opening and closing rates are turned into time constants and steady states by FromRates.
 */
#include "Dest_CaHO.h"

TDestexheCaH::KineticsArray TDestexheCaH::Kinetics(double Vm) const {
  // Vtrap keeps alpha finite at Vm = -27 mV.
  const double alphaM = -0.055 * Vtrap(Vm + 27, -3.8);
  const double betaM = 0.94 * ExpClamped(-(Vm + 75) / 17);
  const double alphaH = 0.000457 * ExpClamped(-(Vm + 13) / 50);
  const double betaH = 0.0065 / (ExpClamped(-(Vm + 15) / 28) + 1);
  return {FromRates(alphaM, betaM), FromRates(alphaH, betaH)};
}
