/*
 * The m and h gates take their rates from NaRates. The slow s gate has fixed sigmoid rates, and
 * the current is gNa x m^3 h s x (1 - NaBlock).
 */
#include "Calmar_NaO.h"

using namespace SodiumKinetics;

SlotKinetics TCalmarNa::Kinetics(double Vm) const {
  const NeuronProperties& p = Owner->Props;
  const double Vk = Vm - p.NaKVOffset;
  const double Va = Vk - p.KineticsVShift;  // the kinetic shift moves activation only
  GateKinetics s =
      FromRates(0.0077 / (ExpClamped((Vk - 18) / 9) + 1), 0.0077 / (ExpClamped((18 - Vk) / 9) + 1));
  // With slow inactivation off, s relaxes towards 1 and stops scaling the current, though it keeps
  // its time constant.
  if (p.SlowInactivation != 1) s.Inf = 1;
  // m reads the table from index 0 at the shifted Va, and h reads it from index 2 at the unshifted
  // Vk.
  return {RateTableGate(p.NaRates, kCalmarForms, 0, Va), RateTableGate(p.NaRates, kCalmarForms, 2, Vk), s};
}

double TCalmarNa::Advance() {
  const NeuronProperties& p = Owner->Props;
  return AdvanceSlot(*this, kTransientSlot, Kinetics(Owner->State.V * 1000), p.InstantaneousM == 1, true,
                     p.gNa, p.ENa);
}

double TCalmarNa::OpenFraction(double a, double b, double c) {
  return IntPowerD(3, a) * b * c * (1 - Owner->Props.NaBlock);
}

void TCalmarNa::InitGates() {
  SetSlotToSteadyState(Owner->State, kTransientSlot, Kinetics(Owner->State.V * 1000));
}
