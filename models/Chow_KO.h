#pragma once
// Delayed-rectifier potassium current of the "Chow" family: n^4 with fitted time constant and steady state.
#include "GatedChannelO.h"

class TChowK final : public TGatedChannel<TChowK, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr std::array<double NeuronState::*, 1> Gates{&NeuronState::KGateN};
  static constexpr int NeuronProperties::*Block = &NeuronProperties::KBlock;
  static constexpr double NeuronProperties::*GMax = &NeuronProperties::gK;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK;
  static constexpr GateRule Rule = GateRule::ExponentialEuler;
  static double Open(double n, double, double) { return IntPowerD(4, n); }

  KineticsArray Kinetics(double Vm) const {
    return {GateKinetics{2 / (ExpClamped(0.045 * (Vm - 50)) + 1) + 0.5, Boltzmann(-0.045 * (Vm + 10))}};
  }
};
