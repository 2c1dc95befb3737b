/*
 * The current is gNa x TempFactor x m^3 h x (1 - NaBlock) x (V - ENa), with both gates on Bazhenov
 * rates at the shifted potential.
 */
#include "Bazh_NaO.h"

using namespace SodiumKinetics;

SlotKinetics TBazhNa::Kinetics(double Vm) const {
  // KineticsVShift moves the m gate and the h gate together.
  const double v = Vm - Owner->Props.KineticsVShift;
  return {BazhActivation(v, TempFactor), BazhInactivation(v, TempFactor), GateKinetics{}};
}

double TBazhNa::Advance() {
  const NeuronProperties& p = Owner->Props;
  // State.V is in volts, and Kinetics expects mV.
  return AdvanceSlot(*this, kTransientSlot, Kinetics(Owner->State.V * 1000), p.InstantaneousM == 1, false,
                     p.gNa * TempFactor, p.ENa);
}

double TBazhNa::OpenFraction(double a, double b, double) {
  return IntPowerD(3, a) * b * (1 - Owner->Props.NaBlock);
}

void TBazhNa::InitGates() {
  // InitGates has to run before Advance, because TempFactor stays at 1 until this line sets it.
  TempFactor = TemperatureFactor(Owner->Props.Temperature);
  SetSlotToSteadyState(Owner->State, kTransientSlot, Kinetics(Owner->State.V * 1000));
}
