#pragma once
// Delayed-rectifier potassium current of the "White" family: one gate, time constant floored at 0.24 ms.
#include "GatedChannelO.h"

class TWhiteK final : public TGatedChannel<TWhiteK, KSlot, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK2;
  static double Open(double n, double, double) { return n; }

  KineticsArray Kinetics(double Vm) const;
};
