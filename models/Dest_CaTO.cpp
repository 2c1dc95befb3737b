#include "Dest_CaTO.h"

TDestexheCaT::KineticsArray TDestexheCaT::Kinetics(double Vm) const {
  const double tauM = 1 / (ExpClamped(-(Vm + 132) / 16.7) + ExpClamped((Vm + 16.8) / 18.2)) + 0.612;
  // The two branches of the inactivation fit do not meet: tau jumps at -80 mV, which takes the upper branch.
  const double tauH = Vm < -80 ? ExpClamped((Vm + 467) / 66.6) : ExpClamped(-(Vm + 22) / 10.5) + 28;
  return {GateKinetics{tauM, Boltzmann(-(Vm + 57) / 6.2)}, GateKinetics{tauH, Boltzmann((Vm + 81) / 4)}};
}
