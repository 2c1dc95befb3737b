#pragma once
// Afterhyperpolarisation potassium current of the "White" family, driven by the calcium current of the CaH
// slot (TWhiteCa) rather than by the potential; one gate with a fixed 70 ms time constant, moved by forward
// Euler.
#include <string>

#include "GatedChannelO.h"

class TWhiteAHP final : public TGatedChannel<TWhiteAHP, AHPSlot, 1> {
 public:
  explicit TWhiteAHP(TNeuron* owner) : TGatedChannel(owner) {
    OtherGatesRead = NeuronSlotBit(NeuronSlot::CaH);
  }
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK;
  static constexpr GateRule Rule = GateRule::ForwardEuler;
  static constexpr double kTau = 70;  // ms
  static double Open(double w, double, double) { return w; }

  // c grows with the inward calcium current; CaHBlock does not enter it. The AHP slot runs before the CaH
  // slot, so CaHGateM is the previous step's.
  KineticsArray Kinetics(double Vm) const {
    const NeuronProperties& p = Owner->Props;
    const double c = -0.12 * p.gCaH * Owner->State.CaHGateM * (Vm - 1000 * p.ECa);
    return {GateKinetics{kTau, Boltzmann((0.018 - c) / 2.5e-5)}};
  }

  // Empty when the step modelDt (s) is no longer than the gate's time constant.
  static std::string CheckParameters(double modelDt);
};
