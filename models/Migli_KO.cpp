/*
 * Steady state and time constant of the Migliore potassium gate; at Vm = 13 mV tau is 25 ms and
 * the steady state 0.5.
 */
#include "Migli_KO.h"

TMigliK::KineticsArray TMigliK::Kinetics(double Vm) const {
  const double e1 = ExpClamped(-0.11 * (Vm - 13));
  const double e2 = ExpClamped(-0.08 * (Vm - 13));
  double tau = 50 * e2 / (1 + e1);
  // The floor keeps the gate from relaxing faster than 2 ms at depolarised potentials.
  if (tau < 2) tau = 2;
  return {GateKinetics{tau, 1 / (1 + e1)}};
}
