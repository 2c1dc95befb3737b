#pragma once
// Delayed-rectifier potassium current of the "Calmar" family: n^4, rates from the table KRates, potential
// measured from NaKVOffset.
#include <string>

#include "GatedChannelO.h"

class TCalmarK final : public TGatedChannel<TCalmarK, KSlot, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK;
  static double Open(double n, double, double) { return IntPowerD(4, n); }

  KineticsArray Kinetics(double Vm) const;

  // Empty when KRates is usable: finite, slopes not 0 (they divide), amplitudes not negative.
  static std::string CheckParameters(const NeuronProperties& p);
};
