#pragma once
// Adaptive exponential integrate-and-fire neuron: one compartment with a leak, an exponential
// spike-initiation current, an adaptation current W, two conductance inputs and an injected current; reset
// and refractory period; the spike threshold of ThresholdTables.h. No channels.
#include "NeuronO.h"

class TLIFNrn : public TNeuron {
 public:
  TLIFNrn() = default;
  explicit TLIFNrn(const NeuronProperties& props) : TNeuron(props) {}

  // Rest state. False, with InitError naming the value, when a parameter would divide by zero or is not
  // finite.
  bool Init() override;
  void CheckSpike() override;
  // gNMDA and Vmeas are not used. Does nothing until Init succeeds; a step that would leave the finite range
  // keeps the last state and stops the neuron (InitError says why).
  void Step(double I1, double g1, double I2, double g2, double gNMDA, double Iinj, double Vmeas) override;
};
