#pragma once
// Transient sodium current of the "Cummins" family: time constants and steady states given directly;
// inactivation and slow inactivation ignore KineticsVShift.
#include "ChannelO.h"
#include "SodiumKinetics.h"

class TCumNa final : public TChannel {
 public:
  explicit TCumNa(TNeuron* owner) : TChannel(owner) {}
  double Advance() override;
  double OpenFraction(double a, double b, double c) override;
  void InitGates() override;
  // m, h, s at Vm (mV): time constants (ms) and steady states.
  SodiumKinetics::SlotKinetics Kinetics(double Vm) const;
};
