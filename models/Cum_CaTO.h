#pragma once
// Low-threshold T-type calcium current of the "Cummins" family: m h, bell-shaped time constants, fixed
// reversal of 120 mV.
#include "GatedChannelO.h"

class TCumCaT final : public TGatedChannel<TCumCaT, CaTSlot, 2> {
 public:
  using TGatedChannel::TGatedChannel;
  static double Open(double m, double h, double) { return m * h; }
  double Reversal() const { return kCalciumReversal; }

  KineticsArray Kinetics(double Vm) const {
    return {GateKinetics{BellTau(Vm, 22, 0.052, 68, 2.5), Boltzmann(-(Vm + 54) / 5.75)},
            GateKinetics{BellTau(Vm, 103, 0.05, 58, 12.5), Boltzmann((Vm + 68) / 6)}};
  }
};
