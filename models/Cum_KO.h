#pragma once
// Delayed-rectifier potassium current of the "Cummins" family: one gate whose steady state is a Boltzmann fit
// of its own, not alpha/(alpha + beta).
#include "GatedChannelO.h"

class TCumK final : public TGatedChannel<TCumK, 1> {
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
