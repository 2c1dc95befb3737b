#pragma once
// Slow M-type potassium current of the "Brenk" family: m^2, rates scaled by F/RT.
#include "GatedChannelO.h"

class TBrenkKM final : public TGatedChannel<TBrenkKM, KMSlot, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EKM;
  static double Open(double m, double, double) { return m * m; }

  KineticsArray Kinetics(double Vm) const {
    const double F = Owner->Props.FoverRT;
    return {FromRates(0.003 * ExpClamped((Vm + 45) * 0.6 * 6 * F),
                      0.003 * ExpClamped(-(Vm + 45) * 0.4 * 6 * F), 8)};
  }
};
