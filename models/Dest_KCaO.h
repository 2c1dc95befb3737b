#pragma once
// Calcium-activated potassium current of the "Destexhe" family: w^2, gated by the submembrane calcium Ca (mM)
// and not by the potential. The neuron advances it after the calcium step, so it sees this step's Ca.
#include "GatedChannelO.h"

class TDestexheKCa final : public TGatedChannel<TDestexheKCa, KCaSlot, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK;
  static double Open(double w, double, double) { return w * w; }

  KineticsArray Kinetics(double /*Vm*/) const {
    const double ca = Owner->State.Ca;
    return {FromRates(2000 * ca * ca, 0.002)};
  }
};
