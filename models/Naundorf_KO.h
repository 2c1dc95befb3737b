#pragma once
// Delayed-rectifier potassium current of the "Naundorf" family: n^4.
#include "GatedChannelO.h"

class TNaundorfK final : public TGatedChannel<TNaundorfK, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr std::array<double NeuronState::*, 1> Gates{&NeuronState::KGateN};
  static constexpr int NeuronProperties::*Block = &NeuronProperties::KBlock;
  static constexpr double NeuronProperties::*GMax = &NeuronProperties::gK;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK;
  static constexpr GateRule Rule = GateRule::ExponentialEuler;
  static double Open(double n, double, double) { return IntPowerD(4, n); }

  KineticsArray Kinetics(double Vm) const;
};
