#pragma once
// Transient sodium current of the "BrenkMS" family: m h^2 with rates written through FoverRT.
#include "ChannelO.h"
#include "SodiumKinetics.h"

class TBrenkMSNa final : public TChannel {
 public:
  explicit TBrenkMSNa(TNeuron* owner) : TChannel(owner) {}
  double Advance() override;
  double OpenFraction(double a, double b, double c) override;
  void InitGates() override;
  // m, h at Vm (mV): time constants (ms) and steady states.
  SodiumKinetics::SlotKinetics Kinetics(double Vm) const;
};
