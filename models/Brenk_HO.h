#pragma once
// Hyperpolarisation-activated h current of the "Brenk" family: one gate with a fixed 180 ms time constant.
#include "GatedChannelO.h"

class TBrenkH final : public TGatedChannel<TBrenkH, HSlot, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EH;
  static double Open(double h, double, double) { return h; }

  KineticsArray Kinetics(double Vm) const {
    return {GateKinetics{180, Boltzmann((Vm + 98) * 2 * Owner->Props.FoverRT)}};
  }
};
