/*
 * Transient Migliore sodium channel: m, h and the slow gate follow the potential less
 * KineticsVShift, are stepped in the transient slot with gNa and ENa, and open as m³hs.
 */
#include "Migli_NaO.h"

using namespace SodiumKinetics;

SlotKinetics TMigliNa::Kinetics(double Vm) const {
  const double v = Vm - Owner->Props.KineticsVShift;
  // SlowInactivation == 1 switches the slow gate.
  return {MiglioreActivation(v), MiglioreInactivation(v),
          MiglioreSlow(v, Owner->Props.SlowInactivation == 1)};
}

double TMigliNa::Advance() {
  const NeuronProperties& p = Owner->Props;
  // State.V is in volts; times 1000 gives the mV the rate laws take.
  return AdvanceSlot(*this, kTransientSlot, Kinetics(Owner->State.V * 1000), p.InstantaneousM == 1, true,
                     p.gNa, p.ENa);
}

double TMigliNa::OpenFraction(double a, double b, double c) {
  return IntPowerD(3, a) * b * c * (1 - Owner->Props.NaBlock);
}

void TMigliNa::InitGates() {
  // The gates start at their steady state at the present potential.
  SetSlotToSteadyState(Owner->State, kTransientSlot, Kinetics(Owner->State.V * 1000));
}
