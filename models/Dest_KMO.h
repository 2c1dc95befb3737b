#pragma once
// Slow M-type potassium current of the "Destexhe" family: one gate.
#include "GatedChannelO.h"

class TDestexheKM final : public TGatedChannel<TDestexheKM, KMSlot, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EKM;
  static double Open(double m, double, double) { return m; }

  KineticsArray Kinetics(double Vm) const {
    return {FromRates(0.0001 * Vtrap(-Vm - 30, 9), 0.0001 * Vtrap(Vm + 30, 9))};
  }
};
