#pragma once
// Transient sodium current of the "Shu" family; time constants scaled by the temperature factor.
#include "ChannelO.h"
#include "SodiumKinetics.h"

class TShuNa final : public TChannel {
 public:
  explicit TShuNa(TNeuron* owner) : TChannel(owner) {}
  double Advance() override;
  double OpenFraction(double a, double b, double c) override;
  void InitGates() override;
  // m, h at Vm (mV): time constants (ms) and steady states.
  SodiumKinetics::SlotKinetics Kinetics(double Vm) const;
  double TempFactor = 1;  // set by InitGates from Temperature
};
