/*
 * Drives the Cummins transient sodium slot. Advance and InitGates both convert the potential to mV
 * for Kinetics and hand the slot to the SodiumKinetics helpers.
 */
#include "Cum_NaO.h"

using namespace SodiumKinetics;

SlotKinetics TCumNa::Kinetics(double Vm) const {
  // Only activation m uses the KineticsVShift-shifted potential; h and s use Vm itself.
  const double v = Vm - Owner->Props.KineticsVShift;
  const double mShape = (v + 40.35) * 0.0635;
  const double hShape = (Vm + 75) * 0.0295;
  return {GateKinetics{0.12 + 0.75 * ExpClamped(-mShape * mShape), Boltzmann(-(v + 41.35) / 4.75)},
          GateKinetics{0.55 + 6.5 * ExpClamped(-hShape * hShape), Boltzmann((Vm + 62) / 4.5)},
          GateKinetics{0.01 + 25 / (ExpClamped((Vm - 20) / 4.5) + 1), Boltzmann((Vm + 40) / 1.5)}};
}

double TCumNa::Advance() {
  const NeuronProperties& p = Owner->Props;
  return AdvanceSlot(*this, kTransientSlot, Kinetics(Owner->State.V * 1000), p.InstantaneousM == 1, true,
                     p.gNa, p.ENa);
}

double TCumNa::OpenFraction(double a, double b, double c) {
  // With NaBlock at 1 the product is 0 and the channel carries no current.
  return IntPowerD(3, a) * b * c * (1 - Owner->Props.NaBlock);
}

void TCumNa::InitGates() {
  // Gates start at their steady states for the current potential.
  SetSlotToSteadyState(Owner->State, kTransientSlot, Kinetics(Owner->State.V * 1000));
}
