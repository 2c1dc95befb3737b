#pragma once
// Delayed-rectifier potassium current of the "Migliore" family: one gate, time constant floored at 2 ms.
#include "GatedChannelO.h"

class TMigliK final : public TGatedChannel<TMigliK, KSlot, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK2;
  static double Open(double n, double, double) { return n; }

  KineticsArray Kinetics(double Vm) const;
};
