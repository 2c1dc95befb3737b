#pragma once
// Transient sodium current of the "Chow" family: instantaneous activation, m^3 h s^3.
#include "ChannelO.h"
#include "SodiumKinetics.h"

class TChowNa final : public TChannel {
 public:
  explicit TChowNa(TNeuron* owner) : TChannel(owner) {}
  double Advance() override;
  double OpenFraction(double a, double b, double c) override;
  void InitGates() override;
  // m (steady state only), h, s at Vm (mV): time constants (ms) and steady states.
  SodiumKinetics::SlotKinetics Kinetics(double Vm) const;
};
