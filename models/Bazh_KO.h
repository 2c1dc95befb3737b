#pragma once
// Delayed-rectifier potassium current of the "Bazhenov" family: one gate, rates at 23 °C sped up by a Q10 of
// 2.3. The "Shu" family uses the same kinetics with another half-activation potential (Shu_KO.h).
#include "GatedChannelO.h"

// Gate of the Bazhenov-type delayed rectifier, half-activated at vHalf (mV), time constant divided by
// tempFactor.
GateKinetics BazhKGate(double Vm, double vHalf, double tempFactor);

class TBazhK final : public TGatedChannel<TBazhK, KSlot, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK;
  static double Open(double n, double, double) { return n; }

  void Setup() { TempFactor = TemperatureFactor(Owner->Props.Temperature); }
  KineticsArray Kinetics(double Vm) const { return {BazhKGate(Vm, 22.8, TempFactor)}; }

  double TempFactor = 1;  // set by InitGates
};
