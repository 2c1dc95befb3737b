/*
 * High-threshold Destexhe calcium current with m^2 h gating. It names its own gate fields, block
 * flag and maximal conductance, and its reversal is the fixed calcium constant.
 */
#pragma once
// High-threshold calcium current of the "Destexhe" family: m^2 h, fixed reversal of 120 mV.
#include "GatedChannelO.h"

class TDestexheCaH final : public TGatedChannel<TDestexheCaH, 2> {
 public:
  using TGatedChannel::TGatedChannel;
  // Order matters: Open takes m first, then h.
  static constexpr std::array<double NeuronState::*, 2> Gates{&NeuronState::CaHGateM, &NeuronState::CaHGateH};
  static constexpr int NeuronProperties::*Block = &NeuronProperties::CaHBlock;
  static constexpr double NeuronProperties::*GMax = &NeuronProperties::gCaH;
  // Both gates move by exponential Euler.
  static constexpr GateRule Rule = GateRule::ExponentialEuler;
  static double Open(double m, double h, double) { return m * m * h; }
  double Reversal() const { return kCalciumReversal; }

  KineticsArray Kinetics(double Vm) const;
};
