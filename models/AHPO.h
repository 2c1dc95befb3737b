/*
 * A one-gate potassium current that reverses at EK and is as open as its gate; both the gate's
 * time constant and its steady state follow Vm.
 */
#pragma once
// Slow afterhyperpolarisation potassium current gated by the potential.
#include "GatedChannelO.h"

class TAHP final : public TGatedChannel<TAHP, AHPSlot, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK;
  static double Open(double w, double, double) { return w; }

  KineticsArray Kinetics(double Vm) const {
    const double x = (Vm + 35) / 20;
    // At Vm = -35 mV, x is 0, so the time constant is 2000 / (3.3 + 1), about 465 ms.
    return {GateKinetics{2000 / (3.3 * ExpClamped(x) + ExpClamped(-x)), Boltzmann(-(Vm + 35) / 10)}};
  }
};
