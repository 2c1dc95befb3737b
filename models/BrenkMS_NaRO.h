#pragma once
// Resurgent sodium current of the "BrenkMS" family: g1^2 g2^3 with rates written through FoverRT.
#include "ChannelO.h"
#include "SodiumKinetics.h"

class TBrenkMSNaR final : public TChannel {
 public:
  explicit TBrenkMSNaR(TNeuron* owner) : TChannel(owner) {}
  double Advance() override;
  double OpenFraction(double a, double b, double c) override;
  void InitGates() override;
  // g1, g2 at Vm (mV): time constants (ms) and steady states.
  SodiumKinetics::SlotKinetics Kinetics(double Vm) const;
};
