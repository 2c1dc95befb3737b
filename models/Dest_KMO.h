#pragma once
// Slow M-type potassium current of the "Destexhe" family: one gate.
#include "GatedChannelO.h"

class TDestexheKM final : public TGatedChannel<TDestexheKM, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr std::array<double NeuronState::*, 1> Gates{&NeuronState::KMGate};
  static constexpr int NeuronProperties::*Block = &NeuronProperties::KMBlock;
  static constexpr double NeuronProperties::*GMax = &NeuronProperties::gKM;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EKM;
  static constexpr GateRule Rule = GateRule::ExponentialEuler;
  static double Open(double m, double, double) { return m; }

  KineticsArray Kinetics(double Vm) const {
    return {FromRates(0.0001 * Vtrap(-Vm - 30, 9), 0.0001 * Vtrap(Vm + 30, 9))};
  }
};
