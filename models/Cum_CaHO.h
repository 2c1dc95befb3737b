#pragma once
// High-threshold calcium current of the "Cummins" family: m h s with three bell-shaped time constants, fixed
// reversal of 120 mV.
#include "GatedChannelO.h"

class TCumCaH final : public TGatedChannel<TCumCaH, 3> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr std::array<double NeuronState::*, 3> Gates{&NeuronState::CaHGateM, &NeuronState::CaHGateH,
                                                              &NeuronState::CaHGateS};
  static constexpr int NeuronProperties::*Block = &NeuronProperties::CaHBlock;
  static constexpr double NeuronProperties::*GMax = &NeuronProperties::gCaH;
  static constexpr GateRule Rule = GateRule::ExponentialEuler;
  static double Open(double m, double h, double s) { return m * h * s; }
  double Reversal() const { return kCalciumReversal; }

  KineticsArray Kinetics(double Vm) const;
};
