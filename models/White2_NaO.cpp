/*
 * The White2 sodium current uses instantaneous m and h with a fixed 200 ms time constant. Advance
 * drives the transient slot at gNa and ENa with no NaBlock factor.
 */
#include "White2_NaO.h"

using namespace SodiumKinetics;

SlotKinetics TWhite2Na::Kinetics(double Vm) const {
  const double v = Vm - Owner->Props.KineticsVShift;
  // The third gate is empty because the class has only two.
  return {GateKinetics{0, Boltzmann(-0.25 * (v + 30))}, GateKinetics{200, Boltzmann(0.5 * (v + 52))},
          GateKinetics{}};
}

// m follows its steady state on every step whatever InstantaneousM says.
double TWhite2Na::Advance() {
  const NeuronProperties& p = Owner->Props;
  // State V is in volts; Kinetics takes mV.
  return AdvanceSlot(*this, kTransientSlot, Kinetics(Owner->State.V * 1000), false, false, p.gNa, p.ENa);
}

double TWhite2Na::OpenFraction(double a, double b, double) {
  // Computes m times h cubed; m 0.5 and h 0.8 give 0.256.
  return a * IntPowerD(3, b);
}

void TWhite2Na::InitGates() {
  SetSlotToSteadyState(Owner->State, kTransientSlot, Kinetics(Owner->State.V * 1000));
}
