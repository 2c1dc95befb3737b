#include "BrenkMS_NaO.h"

using namespace SodiumKinetics;

// Exponents are (v + V½) x δ x z x F: z = 20, δ = 0.5 for m; z = -30, δ = 0.3 and 0.7 for h.
SlotKinetics TBrenkMSNa::Kinetics(double Vm) const {
  const double v = Vm - Owner->Props.KineticsVShift;
  const double F = Owner->Props.FoverRT;
  return {ExpPairGate(0.3, 10, -10, F, v + 47, 0.5), ExpPairGate(0.01, -9, 21, F, v + 61, 2), GateKinetics{}};
}

double TBrenkMSNa::Advance() {
  const NeuronProperties& p = Owner->Props;
  return AdvanceSlot(*this, kTransientSlot, Kinetics(Owner->State.V * 1000), p.InstantaneousM == 1, false,
                     p.gNa, p.ENa);
}

double TBrenkMSNa::OpenFraction(double a, double b, double) {
  return a * b * b * (1 - Owner->Props.NaBlock);
}

void TBrenkMSNa::InitGates() {
  SetSlotToSteadyState(Owner->State, kTransientSlot, Kinetics(Owner->State.V * 1000));
}
