/*
 * Resurgent Shu sodium channel: the transient channel's rate laws shifted by 5 mV only, stepped in
 * the resurgent slot with gNaR and reversal ENa.
 */
#include "Shu_NaRO.h"

using namespace SodiumKinetics;

SlotKinetics TShuNaR::Kinetics(double Vm) const {
  // KineticsVShift is not applied here.
  const double v = Vm - 5;
  return {ShuActivation(v, TempFactor), ShuInactivation(v, TempFactor), GateKinetics{}};
}

double TShuNaR::Advance() {
  const NeuronProperties& p = Owner->Props;
  return AdvanceSlot(*this, kResurgentSlot, Kinetics(Owner->State.V * 1000), p.InstantaneousM == 1, false,
                     p.gNaR, p.ENa);
}

double TShuNaR::OpenFraction(double a, double b, double) {
  // NaRBlock = 1 makes the open fraction 0; the third gate is ignored.
  return IntPowerD(3, a) * b * (1 - Owner->Props.NaRBlock);
}

void TShuNaR::InitGates() {
  // Set before Kinetics, which reads it for both time constants.
  TempFactor = TemperatureFactor(Owner->Props.Temperature);
  SetSlotToSteadyState(Owner->State, kResurgentSlot, Kinetics(Owner->State.V * 1000));
}
