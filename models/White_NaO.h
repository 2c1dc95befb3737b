#pragma once
// Transient sodium current of the "White" family: instantaneous activation, m h.
#include "ChannelO.h"
#include "SodiumKinetics.h"

class TWhiteNa final : public TChannel {
 public:
  explicit TWhiteNa(TNeuron* owner) : TChannel(owner) {}
  double Advance() override;
  double OpenFraction(double a, double b, double c) override;
  void InitGates() override;
  // m (steady state only), h at Vm (mV): time constants (ms) and steady states.
  SodiumKinetics::SlotKinetics Kinetics(double Vm) const;
};
