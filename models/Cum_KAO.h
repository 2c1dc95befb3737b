#pragma once
// A-type potassium current of the "Cummins" family: a^3 b, bell-shaped time constants.
#include "GatedChannelO.h"

// Activation time constant (ms) shared by the Cummins A- and D-type potassium currents.
inline double CumKActivationTau(double Vm) {
  return BellTau(Vm, 5, 0.022, 65, 2.5);
}

class TCumKA final : public TGatedChannel<TCumKA, KASlot, 2> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK;
  static double Open(double a, double b, double) { return IntPowerD(3, a) * b; }

  KineticsArray Kinetics(double Vm) const {
    return {GateKinetics{CumKActivationTau(Vm), Boltzmann(-(Vm + 28) / 28)},
            GateKinetics{BellTau(Vm, 100, 0.035, 30, 10.5), Boltzmann((Vm + 58) / 7)}};
  }
};
