#pragma once
// Transient sodium current of the "Bazhenov" family; the temperature factor divides the time constants
// and multiplies gNa in the current (not in the neuron's conductance sum).
#include "ChannelO.h"
#include "SodiumKinetics.h"

class TBazhNa final : public TChannel {
 public:
  explicit TBazhNa(TNeuron* owner) : TChannel(owner) {}
  double Advance() override;
  double OpenFraction(double a, double b, double c) override;
  void InitGates() override;
  // m, h at Vm (mV): time constants (ms) and steady states.
  SodiumKinetics::SlotKinetics Kinetics(double Vm) const;
  double TempFactor = 1;  // set by InitGates from Temperature
};
