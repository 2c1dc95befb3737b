#pragma once
// Delayed-rectifier potassium current of the "Cummins" family: one gate whose steady state is a Boltzmann fit
// of its own, not alpha/(alpha + beta).
#include "GatedChannelO.h"

class TCumK final : public TGatedChannel<TCumK, KSlot, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK2;
  static double Open(double n, double, double) { return n; }

  KineticsArray Kinetics(double Vm) const;
};
