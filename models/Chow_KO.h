#pragma once
// Delayed-rectifier potassium current of the "Chow" family: n^4 with fitted time constant and steady state.
#include "GatedChannelO.h"

class TChowK final : public TGatedChannel<TChowK, KSlot, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK;
  static double Open(double n, double, double) { return IntPowerD(4, n); }

  KineticsArray Kinetics(double Vm) const {
    return {GateKinetics{2 / (ExpClamped(0.045 * (Vm - 50)) + 1) + 0.5, Boltzmann(-0.045 * (Vm + 10))}};
  }
};
