#include "White_NaO.h"

#include <cmath>

using namespace SodiumKinetics;

SlotKinetics TWhiteNa::Kinetics(double Vm) const {
  const double v = Vm - Owner->Props.KineticsVShift;
  // Below -138 mV the clamped exponential is 0 and the time constant unbounded: h holds still there.
  const double e = ExpClamped(0.2 * (Vm + 38));
  const double tauH = e == 0 ? kFrozenTau : MaxD(0.24, 0.81 / e - ExpClamped(-(Vm + 52) / 3) + 0.24);
  return {GateKinetics{0, Boltzmann(-0.2 * (v + 15))}, GateKinetics{tauH, Boltzmann(0.2 * (Vm + 16))},
          GateKinetics{}};
}

// m follows its steady state on every step whatever InstantaneousM says; the block applies twice.
double TWhiteNa::Advance() {
  const NeuronProperties& p = Owner->Props;
  return AdvanceSlot(*this, kTransientSlot, Kinetics(Owner->State.V * 1000), false, false, p.gNa, p.ENa) *
         (1 - p.NaBlock);
}

double TWhiteNa::OpenFraction(double a, double b, double) {
  return a * b * (1 - Owner->Props.NaBlock);
}

void TWhiteNa::InitGates() {
  SetSlotToSteadyState(Owner->State, kTransientSlot, Kinetics(Owner->State.V * 1000));
}
