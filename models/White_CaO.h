#pragma once
// High-threshold calcium current of the "White" family: activation follows the potential at once (kept in
// CaHGateM, which the White AHP current reads), reversal ECa.
#include "GatedChannelO.h"

class TWhiteCa final : public TGatedChannel<TWhiteCa, CaHSlot, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::ECa;
  static constexpr GateRule Rule = GateRule::Instantaneous;
  static double Open(double m, double, double) { return m; }

  // Steady state only; the time constant is not used.
  KineticsArray Kinetics(double Vm) const { return {GateKinetics{0, Boltzmann((Vm + 28) * (-1 / 6.5))}}; }
};
