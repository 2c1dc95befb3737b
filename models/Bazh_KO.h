#pragma once
// Delayed-rectifier potassium current of the "Bazhenov" family: one gate, rates at 23 °C sped up by a Q10 of
// 2.3. The "Shu" family uses the same kinetics with another half-activation potential (Shu_KO.h).
#include <string>

#include "GatedChannelO.h"

// 2.3^((Temperature - 296 K)/10).
double BazhTempFactor(double temperature);
// Gate of the Bazhenov-type delayed rectifier, half-activated at vHalf (mV), time constant divided by
// tempFactor.
GateKinetics BazhKGate(double Vm, double vHalf, double tempFactor);
// Empty when Temperature gives a finite, positive temperature factor.
std::string CheckBazhTemperature(const NeuronProperties& p);

class TBazhK final : public TGatedChannel<TBazhK, 1> {
 public:
  using TGatedChannel::TGatedChannel;
  static constexpr std::array<double NeuronState::*, 1> Gates{&NeuronState::KGateN};
  static constexpr int NeuronProperties::*Block = &NeuronProperties::KBlock;
  static constexpr double NeuronProperties::*GMax = &NeuronProperties::gK;
  static constexpr double NeuronProperties::*ERev = &NeuronProperties::EK;
  static constexpr GateRule Rule = GateRule::ExponentialEuler;
  static double Open(double n, double, double) { return n; }

  void Setup() { TempFactor = BazhTempFactor(Owner->Props.Temperature); }
  KineticsArray Kinetics(double Vm) const { return {BazhKGate(Vm, 22.8, TempFactor)}; }

  double TempFactor = 1;  // set by InitGates
};
