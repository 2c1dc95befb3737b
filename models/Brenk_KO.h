#pragma once
// Delayed-rectifier potassium current of the "Brenk" family: an activation gate and a slow inactivation gate
// (KGateN2, tau 300 ms), rates scaled by F/RT.
#include "GatedChannelO.h"

class TBrenkK final : public TGatedChannel<TBrenkK, KSlot, 2> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK2;
  static double Open(double n, double n2, double) { return n * n2; }

  KineticsArray Kinetics(double Vm) const;
};
