#pragma once
// Low-threshold T-type calcium current of the "Destexhe" family: m^2 h, fixed reversal of 120 mV.
#include "GatedChannelO.h"

class TDestexheCaT final : public TGatedChannel<TDestexheCaT, CaTSlot, 2> {
 public:
  using TGatedChannel::TGatedChannel;
  static double Open(double m, double h, double) { return m * m * h; }
  double Reversal() const { return kCalciumReversal; }

  KineticsArray Kinetics(double Vm) const;
};
