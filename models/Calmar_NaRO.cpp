/*
 * The resurgent sodium current is gNaR x g1^3 g2 x (1 - NaRBlock) x (V - ENaR), with every rate
 * taken from NaRRates.
 */
#include "Calmar_NaRO.h"

using namespace SodiumKinetics;

SlotKinetics TCalmarNaR::Kinetics(double Vm) const {
  const NeuronProperties& p = Owner->Props;
  // Both gates are measured from NaRVOffset. KineticsVShift is not applied here.
  const double Vr = Vm - p.NaRVOffset;
  return {RateTableGate(p.NaRRates, kCalmarForms, 0, Vr), RateTableGate(p.NaRRates, kCalmarForms, 2, Vr),
          GateKinetics{}};
}

double TCalmarNaR::Advance() {
  const NeuronProperties& p = Owner->Props;
  // The fourth argument is always false here, while TCalmarNa passes InstantaneousM == 1.
  return AdvanceSlot(*this, kResurgentSlot, Kinetics(Owner->State.V * 1000), false, false, p.gNaR, p.ENaR);
}

double TCalmarNaR::OpenFraction(double a, double b, double) {
  return IntPowerD(3, a) * b * (1 - Owner->Props.NaRBlock);
}

void TCalmarNaR::InitGates() {
  SetSlotToSteadyState(Owner->State, kResurgentSlot, Kinetics(Owner->State.V * 1000));
}
