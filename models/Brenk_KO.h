#pragma once
// Delayed-rectifier potassium current of the "Brenk" family: an activation gate and a slow inactivation gate
// (KGateN2, tau 300 ms), rates scaled by F/RT.
#include "GatedChannelO.h"

class TBrenkK final : public TGatedChannel<TBrenkK, 2> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr std::array<double NeuronState::*, 2> Gates{&NeuronState::KGateN, &NeuronState::KGateN2};
  static constexpr int NeuronProperties::*Block = &NeuronProperties::KBlock;
  static constexpr double NeuronProperties::*GMax = &NeuronProperties::gK;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK2;
  static constexpr GateRule Rule = GateRule::ExponentialEuler;
  static double Open(double n, double n2, double) { return n * n2; }

  KineticsArray Kinetics(double Vm) const;
};
