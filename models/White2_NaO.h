#pragma once
// Sodium current of the "White2" threshold model: instantaneous activation, m h^3. It ignores NaBlock,
// because the threshold model's preparation sets NaBlock to 1 and this current must stay on.
#include "ChannelO.h"
#include "SodiumKinetics.h"

class TWhite2Na final : public TChannel {
 public:
  explicit TWhite2Na(TNeuron* owner) : TChannel(owner) {}
  double Advance() override;
  double OpenFraction(double a, double b, double c) override;
  void InitGates() override;
  // m (steady state only), h at Vm (mV): time constants (ms) and steady states.
  SodiumKinetics::SlotKinetics Kinetics(double Vm) const;
};
