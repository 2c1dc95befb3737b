#pragma once
// Afterdepolarisation current: one gate with the time constant TauADP, moved by forward Euler.
#include <string>

#include "GatedChannelO.h"

class TADP final : public TGatedChannel<TADP, ADPSlot, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EADP;
  static constexpr GateRule Rule = GateRule::ForwardEuler;
  static double Open(double w, double, double) { return w; }

  KineticsArray Kinetics(double Vm) const {
    return {GateKinetics{Owner->Props.TauADP * 1000, Boltzmann(-(Vm + 25) / 20)}};
  }

  // Empty when TauADP is a positive time no shorter than the step modelDt (s): forward Euler overshoots and
  // oscillates when the step is longer than the time constant.
  static std::string CheckParameters(const NeuronProperties& p, double modelDt);
};
