#include "Naundorf_NaO.h"

#include <cmath>

using namespace SodiumKinetics;

SlotKinetics TNaundorfNa::Kinetics(double Vm, double shift) const {
  const double v = Vm - Owner->Props.KineticsVShift;
  const double u = v + shift;
  // alpha of m is ((u + 35)/10) / (1 - E(-(u + 35)/10)), 0/0 at u = -35: the Vtrap form takes its limit
  // there.
  return {FromRates(0.1 * Vtrap(-(u + 35), 10), 4 * ExpClamped(-(u + 60) / 18)),
          FromRates(0.35 * ExpClamped(-(v + 58) / 20), 5 / (1 + ExpClamped(-(v + 28) / 10))), GateKinetics{}};
}

double TNaundorfNa::Advance() {
  const NeuronProperties& p = Owner->Props;
  NeuronState& s = Owner->State;
  const double shift = (0.1 - s.AHPGate) * p.NaundorfCoupling;
  const SlotKinetics k = Kinetics(s.V * 1000, shift);
  RelaxSlot(s, kTransientSlot, k, false);
  // The current sees the activation's steady state; the stepped gate is what the conductance sum sees.
  const double mInf = std::isfinite(k[0].Inf) ? k[0].Inf : s.NaGateM;
  return OpenFraction(mInf, s.NaGateH, 0) * p.gNa * (s.V - p.ENa);
}

double TNaundorfNa::OpenFraction(double a, double b, double) {
  return IntPowerD(3, a) * b * (1 - Owner->Props.NaBlock);
}

void TNaundorfNa::InitGates() {
  SetSlotToSteadyState(Owner->State, kTransientSlot, Kinetics(Owner->State.V * 1000, 0));
}
