/*
 * Drives the Cummins resurgent sodium slot. Its two gates come from rows of the NaRRates table.
 */
#include "Cum_NaRO.h"

using namespace SodiumKinetics;

SlotKinetics TCumNaR::Kinetics(double Vm) const {
  const NeuronProperties& p = Owner->Props;
  // Both gates read the potential shifted by NaRVOffset.
  const double Vr = Vm - p.NaRVOffset;
  // The default third entry is no gate, so the slot's third field is neither stepped nor set.
  return {RateTableGate(p.NaRRates, kCumminsForms, 0, Vr), RateTableGate(p.NaRRates, kCumminsForms, 2, Vr),
          GateKinetics{}};
}

double TCumNaR::Advance() {
  const NeuronProperties& p = Owner->Props;
  return AdvanceSlot(*this, kResurgentSlot, Kinetics(Owner->State.V * 1000), false, false, p.gNaR, p.ENaR);
}

double TCumNaR::OpenFraction(double a, double b, double) {
  return a * b * (1 - Owner->Props.NaRBlock);
}

void TCumNaR::InitGates() {
  SetSlotToSteadyState(Owner->State, kResurgentSlot, Kinetics(Owner->State.V * 1000));
}
