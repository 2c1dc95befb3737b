#pragma once
// Delayed-rectifier potassium current of the "Calmar" family: n^4, rates from the table KRates, potential
// measured from NaKVOffset.
#include <string>

#include "GatedChannelO.h"

class TCalmarK final : public TGatedChannel<TCalmarK, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr std::array<double NeuronState::*, 1> Gates{&NeuronState::KGateN};
  static constexpr int NeuronProperties::*Block = &NeuronProperties::KBlock;
  static constexpr double NeuronProperties::*GMax = &NeuronProperties::gK;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK;
  static constexpr GateRule Rule = GateRule::ExponentialEuler;
  static double Open(double n, double, double) { return IntPowerD(4, n); }

  KineticsArray Kinetics(double Vm) const;

  // Empty when KRates is usable: finite, slopes not 0 (they divide), amplitudes not negative.
  static std::string CheckParameters(const NeuronProperties& p);
};
