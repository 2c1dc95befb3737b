/*
 * The resurgent sodium current is gNaR x TempFactor x g1^3 g2 x (1 - NaRBlock) x (V - ENa).
 */
#include "Bazh_NaRO.h"

using namespace SodiumKinetics;

SlotKinetics TBazhNaR::Kinetics(double Vm) const {
  // Unlike TBazhNa, there is no KineticsVShift here, so both gates use the raw potential.
  return {BazhActivation(Vm, TempFactor), BazhInactivation(Vm, TempFactor), GateKinetics{}};
}

double TBazhNaR::Advance() {
  const NeuronProperties& p = Owner->Props;
  return AdvanceSlot(*this, kResurgentSlot, Kinetics(Owner->State.V * 1000), p.InstantaneousM == 1, false,
                     p.gNaR * TempFactor, p.ENa);
}

double TBazhNaR::OpenFraction(double a, double b, double) {
  return IntPowerD(3, a) * b * (1 - Owner->Props.NaRBlock);
}

void TBazhNaR::InitGates() {
  // Kinetics reads TempFactor, so it must be set before the gates go to steady state.
  TempFactor = TemperatureFactor(Owner->Props.Temperature);
  SetSlotToSteadyState(Owner->State, kResurgentSlot, Kinetics(Owner->State.V * 1000));
}
