/*
 * Drives the Fleidervish transient sodium slot. Its kinetics are rates scaled by a temperature
 * factor that InitGates computes.
 */
#include "Fleid_NaO.h"

using namespace SodiumKinetics;

SlotKinetics TFleidNa::Kinetics(double Vm) const {
  // Unlike the Cummins class, all three gates use the shifted potential.
  const double v = Vm - Owner->Props.KineticsVShift;
  GateKinetics m = FromRates(0.091 * Vtrap(-(v + 40), 5), 0.062 * Vtrap(v + 40, 5));
  GateKinetics h = FromRates(0.06 * ExpClamped(-(v + 55) / 15), 6.01 / (1 + ExpClamped(-(v - 17) / 21)));
  GateKinetics s = FromRates(0.001 * ExpClamped(-(v + 85) / 30), 0.0034 / (1 + ExpClamped(-(v + 17) / 10)));
  // Rates were measured at 23 degrees C, so warmer cells have shorter time constants. At 306 K the
  // factor is 2.3 and each tau is divided by 2.3.
  m.Tau /= TempFactor;
  h.Tau /= TempFactor;
  s.Tau /= TempFactor;
  // Without slow inactivation, s is driven toward 1 at its own rate.
  if (Owner->Props.SlowInactivation != 1) s.Inf = 1;
  return {m, h, s};
}

double TFleidNa::Advance() {
  const NeuronProperties& p = Owner->Props;
  return AdvanceSlot(*this, kTransientSlot, Kinetics(Owner->State.V * 1000), p.InstantaneousM == 1, true,
                     p.gNa, p.ENa);
}

double TFleidNa::OpenFraction(double a, double b, double c) {
  return IntPowerD(3, a) * b * c * (1 - Owner->Props.NaBlock);
}

void TFleidNa::InitGates() {
  // TempFactor is set only here, so a changed Temperature takes effect after the next InitGates.
  TempFactor = TemperatureFactor(Owner->Props.Temperature);
  SetSlotToSteadyState(Owner->State, kTransientSlot, Kinetics(Owner->State.V * 1000));
}
