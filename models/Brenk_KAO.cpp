/*
 * The rates of the a gate and b gate of the A-type current, with their exponents scaled by
 * FoverRT.
 */
#include "Brenk_KAO.h"

TBrenkKA::KineticsArray TBrenkKA::Kinetics(double Vm) const {
  const double F = Owner->Props.FoverRT;
  const double alphaA = 0.08 * ExpClamped((Vm + 41) * 0.85 * 2.8 * F);
  const double betaA = 0.08 * ExpClamped(-(Vm + 41) * 0.15 * 2.8 * F);
  // At Vm = -49 mV the exponent is 0, so alphaB equals the fixed rate 0.04.
  const double alphaB = 0.04 * ExpClamped((Vm + 49) * 1.0 * (-3.0) * F);
  return {FromRates(alphaA, betaA, 1), FromRates(alphaB, 0.04, 2)};
}
