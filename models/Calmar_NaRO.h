#pragma once
// Resurgent sodium current with all four rates from NaRRates, measured from NaRVOffset, reversing at ENaR.
#include "ChannelO.h"
#include "SodiumKinetics.h"

class TCalmarNaR final : public TChannel {
 public:
  explicit TCalmarNaR(TNeuron* owner) : TChannel(owner) {}
  double Advance() override;
  double OpenFraction(double a, double b, double c) override;
  void InitGates() override;
  // g1, g2 at Vm (mV): time constants (ms) and steady states.
  SodiumKinetics::SlotKinetics Kinetics(double Vm) const;
};
