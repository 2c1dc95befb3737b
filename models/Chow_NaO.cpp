/*
 * Supplies the Chow transient sodium slot. Its kinetics are computed at the potential minus
 * KineticsVShift, and its gates are set to steady state at init and advanced each step through the
 * shared sodium slot helpers.
 */
#include "Chow_NaO.h"

using namespace SodiumKinetics;

SlotKinetics TChowNa::Kinetics(double Vm) const {
  const double v = Vm - Owner->Props.KineticsVShift;
  return {ChowActivation(v), ChowInactivation(v), ChowSlow(v, 52, Owner->Props.SlowInactivation == 1)};
}

// m follows its steady state on every step whatever InstantaneousM says.
double TChowNa::Advance() {
  const NeuronProperties& p = Owner->Props;
  // State.V is in volts and the kinetics take millivolts, so -0.065 V becomes -65.
  return AdvanceSlot(*this, kTransientSlot, Kinetics(Owner->State.V * 1000), false, true, p.gNa, p.ENa);
}

double TChowNa::OpenFraction(double a, double b, double c) {
  return IntPowerD(3, a) * b * IntPowerD(3, c) * (1 - Owner->Props.NaBlock);
}

void TChowNa::InitGates() {
  SetSlotToSteadyState(Owner->State, kTransientSlot, Kinetics(Owner->State.V * 1000));
}
