#pragma once
// Transient sodium current with all four rates from the table NaRates (the "Calmar" and "Destexhe"
// defaults run through it), plus a slow inactivation gate.
#include "ChannelO.h"
#include "SodiumKinetics.h"

class TCalmarNa final : public TChannel {
 public:
  explicit TCalmarNa(TNeuron* owner) : TChannel(owner) {}
  double Advance() override;
  double OpenFraction(double a, double b, double c) override;
  void InitGates() override;
  // m, h, s at Vm (mV): time constants (ms) and steady states.
  SodiumKinetics::SlotKinetics Kinetics(double Vm) const;
};
