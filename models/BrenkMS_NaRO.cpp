/*
 * The resurgent sodium current is gNaR x g1^2 g2^3 x (1 - NaRBlock) x (V - ENa), and its
 * exponential-pair rates are scaled through FoverRT at the potential shifted by KineticsVShift.
 */
#include "BrenkMS_NaRO.h"

using namespace SodiumKinetics;

SlotKinetics TBrenkMSNaR::Kinetics(double Vm) const {
  const double v = Vm - Owner->Props.KineticsVShift;
  const double F = Owner->Props.FoverRT;
  return {ExpPairGate(0.67, 3, -3, F, v + 34, 5), ExpPairGate(0.0023, -5.1, 24.9, F, v + 42.5, 3),
          GateKinetics{}};
}

double TBrenkMSNaR::Advance() {
  const NeuronProperties& p = Owner->Props;
  return AdvanceSlot(*this, kResurgentSlot, Kinetics(Owner->State.V * 1000), p.InstantaneousM == 1, false,
                     p.gNaR, p.ENa);
}

double TBrenkMSNaR::OpenFraction(double a, double b, double) {
  // Example: with g1 = 0.5, g2 = 0.5 and no block, the open fraction is 0.25 x 0.125 = 0.03125.
  return a * a * IntPowerD(3, b) * (1 - Owner->Props.NaRBlock);
}

void TBrenkMSNaR::InitGates() {
  SetSlotToSteadyState(Owner->State, kResurgentSlot, Kinetics(Owner->State.V * 1000));
}
