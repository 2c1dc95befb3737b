#pragma once
// Resurgent sodium current on the "Chow" rate laws (unshifted potential), g1^3 g2 g3^3; its slow gate is
// switched by the transient channel's SlowInactivation.
#include "ChannelO.h"
#include "SodiumKinetics.h"

class TChowNaR final : public TChannel {
 public:
  explicit TChowNaR(TNeuron* owner) : TChannel(owner) {}
  double Advance() override;
  double OpenFraction(double a, double b, double c) override;
  void InitGates() override;
  // g1 (steady state only), g2, g3 at Vm (mV): time constants (ms) and steady states.
  SodiumKinetics::SlotKinetics Kinetics(double Vm) const;
};
