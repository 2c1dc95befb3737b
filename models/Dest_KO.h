#pragma once
// Delayed-rectifier potassium current of the "Destexhe" family: n^4, potential measured from NaKVOffset.
#include "GatedChannelO.h"

class TDestexheK final : public TGatedChannel<TDestexheK, KSlot, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK;
  static double Open(double n, double, double) { return IntPowerD(4, n); }

  KineticsArray Kinetics(double Vm) const;
};
