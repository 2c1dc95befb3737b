#pragma once
// D-type potassium current of the "Cummins" family: m^3 h, inactivation with a fixed 7.5 s time constant.
#include "Cum_KAO.h"
#include "GatedChannelO.h"

class TCumKD final : public TGatedChannel<TCumKD, KDSlot, 2> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK;
  static double Open(double m, double h, double) { return IntPowerD(3, m) * h; }

  KineticsArray Kinetics(double Vm) const {
    return {GateKinetics{CumKActivationTau(Vm), Boltzmann(-(Vm + 39.59) / 14.68)},
            GateKinetics{7500, Boltzmann((Vm + 48) / 7)}};
  }
};
