#pragma once
// The threshold neuron: a conductance-based membrane without its own sodium spike. When V passes Vrest plus
// the threshold law of ThresholdTables.h it registers a spike, resets the potential, kicks the slow gates and
// stays frozen for RefractoryPeriod.
#include "CondBasedO.h"

class TThreshNrn : public TCondBasedNrn {
 public:
  explicit TThreshNrn(const NeuronProperties& props) : TCondBasedNrn(props) {}

  void ResetAfterSpike(double unused) override;
  void CheckSpike() override;
  void Step(double I1, double g1, double I2, double g2, double gNMDA, double Iinj, double Vmeas) override;
};
