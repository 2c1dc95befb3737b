#include "Bazh_KO.h"

GateKinetics BazhKGate(double Vm, double vHalf, double tempFactor) {
  GateKinetics k = FromRates(0.02 * Vtrap(vHalf - Vm, 9), 0.002 * Vtrap(Vm - vHalf, 9));
  // Only the time constant is divided, so the steady state stays the same. A factor of 2 halves
  // the time constant.
  k.Tau /= tempFactor;
  return k;
}
