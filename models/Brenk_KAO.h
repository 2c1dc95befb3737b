#pragma once
// A-type potassium current of the "Brenk" family: a^4 b^3, rates scaled by F/RT.
#include "GatedChannelO.h"

class TBrenkKA final : public TGatedChannel<TBrenkKA, 2> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr std::array<double NeuronState::*, 2> Gates{&NeuronState::KAGateA, &NeuronState::KAGateB};
  static constexpr int NeuronProperties::*Block = &NeuronProperties::KABlock;
  static constexpr double NeuronProperties::*GMax = &NeuronProperties::gKA;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK;
  static constexpr GateRule Rule = GateRule::ExponentialEuler;
  static double Open(double a, double b, double) { return IntPowerD(4, a) * IntPowerD(3, b); }

  KineticsArray Kinetics(double Vm) const;
};
