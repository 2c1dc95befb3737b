#pragma once
// Resurgent sodium current of the "Cummins" family: four RateInvExp terms from NaRRates, g1 g2, reversing at
// ENaR.
#include "ChannelO.h"
#include "SodiumKinetics.h"

class TCumNaR final : public TChannel {
 public:
  explicit TCumNaR(TNeuron* owner) : TChannel(owner) {}
  double Advance() override;
  double OpenFraction(double a, double b, double c) override;
  void InitGates() override;
  // g1, g2 at Vm (mV): time constants (ms) and steady states.
  SodiumKinetics::SlotKinetics Kinetics(double Vm) const;
};
