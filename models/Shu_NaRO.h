#pragma once
// Resurgent sodium current on the "Shu" rate laws (potential less 5 mV, no KineticsVShift).
#include "ChannelO.h"
#include "SodiumKinetics.h"

class TShuNaR final : public TChannel {
 public:
  explicit TShuNaR(TNeuron* owner) : TChannel(owner) {}
  double Advance() override;
  double OpenFraction(double a, double b, double c) override;
  void InitGates() override;
  // g1, g2 at Vm (mV): time constants (ms) and steady states.
  SodiumKinetics::SlotKinetics Kinetics(double Vm) const;
  double TempFactor = 1;  // set by InitGates from Temperature
};
