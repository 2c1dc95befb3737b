#pragma once
// Delayed-rectifier potassium current of the "Shu" family: the Bazhenov kinetics half-activated at 25 mV; the
// temperature factor speeds the gate and scales the conductance.
#include "Bazh_KO.h"

class TShuK final : public TGatedChannel<TShuK, KSlot, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK;
  static double Open(double n, double, double) { return n; }

  void Setup() { TempFactor = TemperatureFactor(Owner->Props.Temperature); }
  KineticsArray Kinetics(double Vm) const { return {BazhKGate(Vm, 25, TempFactor)}; }
  double MaxConductance() const { return Owner->Props.gK * TempFactor; }

  double TempFactor = 1;  // set by InitGates
};
