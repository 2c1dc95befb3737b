#pragma once
// Resurgent sodium current on the "Bazhenov" rate laws (unshifted potential); the temperature factor
// multiplies gNaR in the current only.
#include "ChannelO.h"
#include "SodiumKinetics.h"

class TBazhNaR final : public TChannel {
 public:
  explicit TBazhNaR(TNeuron* owner) : TChannel(owner) {}
  double Advance() override;
  double OpenFraction(double a, double b, double c) override;
  void InitGates() override;
  // g1, g2 at Vm (mV): time constants (ms) and steady states.
  SodiumKinetics::SlotKinetics Kinetics(double Vm) const;
  double TempFactor = 1;  // set by InitGates from Temperature
};
