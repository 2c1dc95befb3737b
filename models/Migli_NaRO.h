#pragma once
// Resurgent sodium current on the "Migliore" rate laws (unshifted potential), g1^3 g2 g3, its slow gate
// switched by NaRSlowInactivation.
#include "ChannelO.h"
#include "SodiumKinetics.h"

class TMigliNaR final : public TChannel {
 public:
  explicit TMigliNaR(TNeuron* owner) : TChannel(owner) {}
  double Advance() override;
  double OpenFraction(double a, double b, double c) override;
  void InitGates() override;
  // g1, g2, g3 at Vm (mV): time constants (ms) and steady states.
  SodiumKinetics::SlotKinetics Kinetics(double Vm) const;
};
