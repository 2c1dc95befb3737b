#pragma once
// D-type potassium current of the "Brenk" family: (m h)^4, fast activation (1 ms), very slow inactivation.
#include "GatedChannelO.h"

class TBrenkKD final : public TGatedChannel<TBrenkKD, KDSlot, 2> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EKD;
  static double Open(double m, double h, double) { return IntPowerD(4, m * h); }

  KineticsArray Kinetics(double Vm) const {
    const double F = Owner->Props.FoverRT;
    return {GateKinetics{1, Boltzmann(-(Vm + 63) * 3 * F)},
            FromRates(0.0002, 0.0002 * ExpClamped((Vm + 73) * 1.0 * 2.5 * F))};
  }
};
