#include "Chow_NaRO.h"

using namespace SodiumKinetics;

// The slow gate follows the transient channel's switch, not NaRSlowInactivation.
SlotKinetics TChowNaR::Kinetics(double Vm) const {
  return {ChowActivation(Vm), ChowInactivation(Vm), ChowSlow(Vm, 42, Owner->Props.SlowInactivation == 1)};
}

// g1 follows its steady state on every step whatever InstantaneousM says.
double TChowNaR::Advance() {
  const NeuronProperties& p = Owner->Props;
  return AdvanceSlot(*this, kResurgentSlot, Kinetics(Owner->State.V * 1000), false, true, p.gNaR, p.ENa);
}

double TChowNaR::OpenFraction(double a, double b, double c) {
  return IntPowerD(3, a) * b * IntPowerD(3, c) * (1 - Owner->Props.NaRBlock);
}

void TChowNaR::InitGates() {
  SetSlotToSteadyState(Owner->State, kResurgentSlot, Kinetics(Owner->State.V * 1000));
}
