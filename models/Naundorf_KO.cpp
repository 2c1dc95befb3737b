#include "Naundorf_KO.h"

TNaundorfK::KineticsArray TNaundorfK::Kinetics(double Vm) const {
  // alpha = 0.05 x / (1 - e^(-x/10)) with x = Vm + 34, through Vtrap so that x = 0 gives its limit 0.5/ms.
  return {FromRates(0.05 * Vtrap(-(Vm + 34), 10), 0.625 * ExpClamped(-(Vm + 44) / 80))};
}
