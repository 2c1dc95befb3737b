#pragma once
// High-threshold calcium current of the "Cummins" family: m h s with three bell-shaped time constants, fixed
// reversal of 120 mV.
#include "GatedChannelO.h"

class TCumCaH final : public TGatedChannel<TCumCaH, CaHSlot, 3> {
 public:
  using TGatedChannel::TGatedChannel;
  static double Open(double m, double h, double s) { return m * h * s; }
  double Reversal() const { return kCalciumReversal; }

  KineticsArray Kinetics(double Vm) const;
};
