#pragma once
// Transient sodium current of the "Migliore" family, with floors on its time constants and a slow gate.
#include "ChannelO.h"
#include "SodiumKinetics.h"

class TMigliNa final : public TChannel {
 public:
  explicit TMigliNa(TNeuron* owner) : TChannel(owner) {}
  double Advance() override;
  double OpenFraction(double a, double b, double c) override;
  void InitGates() override;
  // m, h, s at Vm (mV): time constants (ms) and steady states.
  SodiumKinetics::SlotKinetics Kinetics(double Vm) const;
};
