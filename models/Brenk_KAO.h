#pragma once
// A-type potassium current of the "Brenk" family: a^4 b^3, rates scaled by F/RT.
#include "GatedChannelO.h"

class TBrenkKA final : public TGatedChannel<TBrenkKA, KASlot, 2> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK;
  static double Open(double a, double b, double) { return IntPowerD(4, a) * IntPowerD(3, b); }

  KineticsArray Kinetics(double Vm) const;
};
