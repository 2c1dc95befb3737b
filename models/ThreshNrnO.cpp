/*
 * Each step runs the membrane integration only outside the refractory window, then picks a
 * threshold, then checks for a spike. Three threshold rules apply in order: the rate-of-rise law,
 * then Theta when UseStateThreshold is 1, then the Naundorf law; each overrides the one before it.
 * A spike records LastSpikeTime and LastISI, which the next steps read, and ResetAfterSpike moves
 * the state to its after-spike values.
 */
#include "ThreshNrnO.h"

#include "ThresholdTables.h"

using NeuronO::ModelTime;

void TThreshNrn::Step(double I1, double g1, double I2, double g2, double gNMDA, double Iinj, double Vmeas) {
  if (!Ready) return;
  const NeuronProperties& p = Props;
  NeuronState& s = State;
  const double TSince = ModelTime - s.LastSpikeTime;
  // Refractory: the membrane and the channels stand still.
  if (TSince > p.RefractoryPeriod) {
    IntegrateMembrane(I1, g1, I2, g2, gNMDA, Iinj, Vmeas);
    // Integration can clear Ready, and then no spike is checked.
    if (!Ready) return;
  }
  s.Threshold = SpikeThreshold(p, s.dVdt, TSince);
  if (p.UseStateThreshold == 1) s.Threshold = StateThreshold(p, s);
  if (p.NaundorfCoupling != 0 && TSince > 0) {
    // With no spike yet (LastSpikeTime below 0), the interval is counted from time 0.
    const double ls = s.LastSpikeTime < 0 ? 0 : s.LastSpikeTime;
    const double since = ModelTime - ls;
    // Before any spike at time 0 there is no interval yet: the threshold is out of reach, as for a long one.
    s.Threshold = since > 0 ? MinD(p.NaundorfCoupling / since / 1e6, 0.1) : 0.1;
  }
  CheckSpike();
}

void TThreshNrn::CheckSpike() {
  const NeuronProperties& p = Props;
  NeuronState& s = State;
  if (p.SpikeCheckHook != nullptr) {
    // A hook takes over the whole check, including the SpikeState reset below.
    p.SpikeCheckHook(*this);
    return;
  }
  // The spike mark lasts one step.
  if (s.SpikeState == 2) s.SpikeState = 0;
  // Written as a negation so a NaN potential never spikes.
  if (!(s.V > p.Vrest + s.Threshold)) return;
  const bool spike = p.ModelName == "Passive" ||
                     (ModelTime - s.LastSpikeTime > p.RefractoryPeriod && s.d2Vdt2 < 1000) ||
                     ModelTime == s.LastSpikeTime;
  if (!spike) return;
  s.SpikeState = 2;
  // With LastSpikeTime below 0, the difference exceeds ModelTime, so the first interval is
  // ModelTime.
  if (ModelTime != s.LastSpikeTime) s.LastISI = MinD(ModelTime - s.LastSpikeTime, ModelTime);
  s.LastSpikeTime = ModelTime;
  ResetAfterSpike(0);
}

void TThreshNrn::ResetAfterSpike(double) {
  const NeuronProperties& p = Props;
  NeuronState& s = State;
  s.V = p.ResetV;
  s.VDend = p.Vrest;
  s.Theta = p.ThetaAfterSpike;
  s.dVdt = 0;
  s.d2Vdt2 = 0;
  s.ISynDend = 0;
  s.ISynSoma = 0;
  s.KGateN = p.KnAfterSpike;
  s.KGateN2 = p.Kn2AfterSpike;
  s.KAGateA = p.KAaAfterSpike;
  s.KAGateB = p.KAbAfterSpike;
  s.HGate = p.HAfterSpike;
  s.KDGateM = p.KDmAfterSpike;
  // Moves the gate the fraction dADP toward 1; 0.2 with dADP 0.5 becomes 0.6.
  s.ADPGate += (1 - s.ADPGate) * p.dADP;
  s.AHPGate += (1 - s.AHPGate) * p.dAHP;
  s.KMGate += (1 - s.KMGate) * p.dKM;
  // Scales by 1 + KDhFactor; a factor of -0.1 leaves 90%.
  s.KDGateH += p.KDhFactor * s.KDGateH;
  s.NaGateS += p.NasFactor * s.NaGateS;
}
