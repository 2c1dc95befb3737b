#pragma once
// Transient sodium current of the "Naundorf" family: activation shifted by the AHP gate through
// NaundorfCoupling; the current takes the activation's steady state, not the stepped gate.
#include "ChannelO.h"
#include "SodiumKinetics.h"

class TNaundorfNa final : public TChannel {
 public:
  // The activation is shifted by the AHP gate, which must therefore move even when gAHP is 0.
  explicit TNaundorfNa(TNeuron* owner) : TChannel(owner) { OtherGatesRead = NeuronSlotBit(NeuronSlot::AHP); }
  double Advance() override;
  double OpenFraction(double a, double b, double c) override;
  void InitGates() override;
  // m, h at Vm (mV), the activation shifted by `shift` mV: time constants (ms) and steady states.
  SodiumKinetics::SlotKinetics Kinetics(double Vm, double shift) const;
};
