#pragma once
// Delayed-rectifier potassium current of the "Naundorf" family: n^4.
#include "GatedChannelO.h"

class TNaundorfK final : public TGatedChannel<TNaundorfK, KSlot, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK;
  static double Open(double n, double, double) { return IntPowerD(4, n); }

  KineticsArray Kinetics(double Vm) const;
};
