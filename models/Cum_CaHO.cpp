/*
 * The s steady state adds 0.2 of a second Boltzmann, so about 0.2 of s stays available at
 * depolarised potentials.
 */
#include "Cum_CaHO.h"

TCumCaH::KineticsArray TCumCaH::Kinetics(double Vm) const {
  return {GateKinetics{BellTau(Vm, 3.25, 0.042, 31, 0.395), Boltzmann(-(Vm + 20) / 4.5)},
          GateKinetics{BellTau(Vm, 33.5, 0.0395, 30, 5), Boltzmann((Vm + 20) / 25)},
          GateKinetics{BellTau(Vm, 225, 0.0275, 40, 75),
                       Boltzmann((Vm + 40) / 10) + 0.2 * Boltzmann(-(Vm + 5) / 10)}};
}
