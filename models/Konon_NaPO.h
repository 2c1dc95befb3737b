#pragma once
// Persistent sodium current: fast activation (0.1 ms) and slow inactivation, m h, reversal ENa.
#include "GatedChannelO.h"

class TKononNaP final : public TGatedChannel<TKononNaP, NaPSlot, 2> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::ENa;
  static double Open(double m, double h, double) { return m * h; }

  KineticsArray Kinetics(double Vm) const {
    const double tauH = 1100 / (ExpClamped((Vm + 68) / 10) + ExpClamped(-(Vm + 68) / 25)) + 50;
    return {GateKinetics{0.1, Boltzmann(-(Vm + 47.1) / 4.1)}, GateKinetics{tauH, Boltzmann((Vm + 65) / 5)}};
  }
};
