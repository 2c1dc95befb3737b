#pragma once
// Delayed-rectifier potassium current of the "White" family: one gate, time constant floored at 0.24 ms.
#include "GatedChannelO.h"

class TWhiteK final : public TGatedChannel<TWhiteK, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr std::array<double NeuronState::*, 1> Gates{&NeuronState::KGateN};
  static constexpr int NeuronProperties::*Block = &NeuronProperties::KBlock;
  static constexpr double NeuronProperties::*GMax = &NeuronProperties::gK;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK2;
  static constexpr GateRule Rule = GateRule::ExponentialEuler;
  static double Open(double n, double, double) { return n; }

  KineticsArray Kinetics(double Vm) const;
};
