#pragma once
// Delayed-rectifier potassium current of the "Migliore" family: one gate, time constant floored at 2 ms.
#include "GatedChannelO.h"

class TMigliK final : public TGatedChannel<TMigliK, 1> {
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
