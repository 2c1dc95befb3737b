/*
 * Transient Shu sodium channel: m and h on the potential less 5 mV and KineticsVShift, time
 * constants scaled by a temperature factor fixed at InitGates, opening as m³h with an empty third
 * gate.
 */
#include "Shu_NaO.h"

using namespace SodiumKinetics;

SlotKinetics TShuNa::Kinetics(double Vm) const {
  // With the Shu default shift of 14 mV this is Vm - 19.
  const double v = Vm - 5 - Owner->Props.KineticsVShift;
  return {ShuActivation(v, TempFactor), ShuInactivation(v, TempFactor), GateKinetics{}};
}

double TShuNa::Advance() {
  const NeuronProperties& p = Owner->Props;
  return AdvanceSlot(*this, kTransientSlot, Kinetics(Owner->State.V * 1000), p.InstantaneousM == 1, false,
                     p.gNa, p.ENa);
}

double TShuNa::OpenFraction(double a, double b, double) {
  // The third gate's value is ignored.
  return IntPowerD(3, a) * b * (1 - Owner->Props.NaBlock);
}

void TShuNa::InitGates() {
  // TempFactor must be set before Kinetics is called; Advance uses this stored value, so a later
  // Temperature change counts only after the next InitGates.
  TempFactor = TemperatureFactor(Owner->Props.Temperature);
  SetSlotToSteadyState(Owner->State, kTransientSlot, Kinetics(Owner->State.V * 1000));
}
