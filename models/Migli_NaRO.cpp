/*
 * Resurgent Migliore sodium channel: the same rate laws on the unshifted potential, stepped in the
 * resurgent slot with gNaR and reversal ENa.
 */
#include "Migli_NaRO.h"

using namespace SodiumKinetics;

SlotKinetics TMigliNaR::Kinetics(double Vm) const {
  // Unlike the transient channel, KineticsVShift is not subtracted here; NaRSlowInactivation
  // switches the slow gate.
  return {MiglioreActivation(Vm), MiglioreInactivation(Vm),
          MiglioreSlow(Vm, Owner->Props.NaRSlowInactivation == 1)};
}

double TMigliNaR::Advance() {
  const NeuronProperties& p = Owner->Props;
  return AdvanceSlot(*this, kResurgentSlot, Kinetics(Owner->State.V * 1000), p.InstantaneousM == 1, true,
                     p.gNaR, p.ENa);
}

double TMigliNaR::OpenFraction(double a, double b, double c) {
  // NaRBlock = 1 makes the open fraction 0.
  return IntPowerD(3, a) * b * c * (1 - Owner->Props.NaRBlock);
}

void TMigliNaR::InitGates() {
  SetSlotToSteadyState(Owner->State, kResurgentSlot, Kinetics(Owner->State.V * 1000));
}
