/*
 * Integrates an adaptive exponential integrate-and-fire membrane by forward Euler, one model step
 * per call. Init checks the properties and ModelDt, puts the neuron at rest and sets Ready only on
 * success; Step does nothing until then. Each Step takes a threshold from the previous rate of
 * rise, tests for a spike and resets, then sums the currents, advances V outside the refractory
 * period and relaxes Theta. A step that produces a non-finite value restores the state held before
 * the step and clears Ready.
 */
#include "LIFNrnO.h"

#include <cmath>

#include "ChannelChecksO.h"
#include "ChannelO.h"
#include "CondBasedO.h"
#include "ThresholdTables.h"

using NeuronO::ModelDt;
using NeuronO::ModelTime;
using NeuronO::SynapticReversal;

bool TLIFNrn::Init() {
  Ready = false;
  NeuronProperties& p = Props;
  NeuronState& s = State;
  InitError = CheckNeuronProperties(p);
  // Checked only when the properties passed, so InitError keeps the first problem found.
  if (InitError.empty() && !(std::isfinite(ModelDt) && ModelDt > 0)) {
    InitError = "The model integration step ModelDt = " + NumberText(ModelDt) + " s must be above 0.";
  }
  s.V = p.Vrest;
  s.VPrev = p.Vrest;
  s.dVdt = 0;
  s.W = 0;
  s.SpikeState = 0;
  s.LastSpikeTime = -888;
  s.Threshold = 100;
  s.ICommand = 0;
  s.IMembrane = 0;
  if (!InitError.empty()) {
    s.Theta = 0.01;
    return false;
  }
  // Writes to Props: after a successful Init the leak reversal always equals Vrest.
  p.EL = p.Vrest;
  s.Theta = p.ThetaHypBase + p.ThetaOffset;
  Ready = true;
  return true;
}

void TLIFNrn::CheckSpike() {
  const NeuronProperties& p = Props;
  NeuronState& s = State;
  s.SpikeState = 0;
  // Written as a negation so a NaN potential also counts as no spike.
  if (!(s.V > p.Vrest + s.Threshold)) return;
  s.SpikeState = 2;
  // Capped at ModelTime: with LastSpikeTime -888 and a first spike at ModelTime 0.5, min(888.5,
  // 0.5) gives 0.5.
  if (ModelTime != s.LastSpikeTime) s.LastISI = MinD(ModelTime - s.LastSpikeTime, ModelTime);
  s.LastSpikeTime = ModelTime;
}

void TLIFNrn::Step(double I1, double g1, double I2, double g2, double, double Iinj, double) {
  if (!Ready) return;
  const NeuronProperties& p = Props;
  NeuronState& s = State;
  const double dt = ModelDt;
  // Snapshot for the rollback at the end.
  const NeuronState before = s;

  s.VPrev = s.V;
  // The threshold from the rate of rise of the previous step; the spike is detected on the potential that
  // step reached.
  s.Threshold = SpikeThreshold(p, s.dVdt, ModelTime - s.LastSpikeTime);
  CheckSpike();
  // Reset happens before integration, so this step integrates from ResetV.
  if (s.SpikeState == 2) {
    s.V = p.ResetV;
    s.W += p.LIFb;
  }

  double gLe = p.gL;
  double ELe = p.EL;
  double VTe = p.LIFVT;
  s.IMembrane = 0;
  if (p.LIFDeltaT > 0) {
    if (p.LIFAdaptAfterSpike == 1) {
      // Time since the last spike, scaled by 1000 to match the time constants below.
      const double ts = (ModelTime - s.LastSpikeTime) * 1000;
      ELe = p.EL + 0.0498 * ExpClamped(-ts / 32.8) - 0.0427 * ExpClamped(-ts / 42.9);
      gLe = p.gL * (1 + 50 * p.TauM * ExpClamped(-ts / 20));
      VTe = p.LIFVT + 0.0184 * ExpClamped(-ts / 14);
    }
    // W relaxes toward LIFa (V - EL) with LIFTauW; this uses EL, not the post-spike ELe.
    if (p.LIFTauW > 0) s.W += dt / p.LIFTauW * (p.LIFa * (s.V - p.EL) - s.W);
    s.IMembrane = gLe * p.LIFDeltaT * ExpClamped((s.V - VTe) / p.LIFDeltaT) - s.W;
  }
  // Both conductance inputs share the single SynapticReversal.
  const double is = -(g1 + g2) * (s.V - SynapticReversal) + I1 + I2;
  s.IMembrane = s.IMembrane - (s.V - ELe) * gLe + Iinj;

  s.dVdt = 0;
  if (ModelTime > s.LastSpikeTime + p.LIFRefractory || AbsD(s.LastSpikeTime) < 0.001) {
    s.dVdt = (s.IMembrane + is) / p.Cm;
    s.V += dt * s.dVdt;
    // Held 1 mV above the present threshold; the next step's spike test resets it.
    if (s.V > p.Vrest + s.Threshold) s.V = p.Vrest + s.Threshold + 0.001;
  }
  s.ICommand = (is + s.IMembrane) * p.Area * 1e9;
  // Only depolarisation above Vrest drives Theta; it relaxes with ThetaTau.
  s.Theta += dt / p.ThetaTau * (MaxD(s.V - p.Vrest, 0) * p.ThetaSlope + 0.01 + p.ThetaOffset - s.Theta);
  // A spike sets Theta directly, overriding the relaxation.
  if (s.SpikeState == 2) s.Theta = p.ThetaAfterSpike;

  if (!std::isfinite(s.V) || !std::isfinite(s.W) || !std::isfinite(s.dVdt) || !std::isfinite(s.ICommand) ||
      !std::isfinite(s.Theta) || !std::isfinite(s.IMembrane)) {
    // Inputs out of range: keep the last finite state rather than hand a NaN to the card or the trace.
    s = before;
    s.dVdt = 0;
    s.ICommand = 0;
    Ready = false;
    InitError = BecameUnstableText(p.ModelName, " (integrate-and-fire)", ModelTime * 1000, std::nullopt,
                                   "its state was no longer a finite number", Iinj);
  }
}
