/*
 * Computes the passive-properties current step of the current trial and writes it to CommandI.
 */
#include "Passive.h"

#include "Init_DC.h"

namespace Passive {

using namespace Init_DC;

void PassiveCommand(double t, double& I, double& g, double& C) {
  I = g = C = 0;
  if (!(t_StartStim <= t && t < t_EndStim)) return;
  I = PP.I_min;
  // Example: I_min -100, I_max 100, N_steps 5, trial 3 gives -100 + 50 * 2 = 0 pA.
  if (PP.N_steps > 1) I += (PP.I_max - PP.I_min) / (PP.N_steps - 1.0) * (TraceNumber - 1.0);
}

void PassiveStep() {
  double I, g, C;
  PassiveCommand(CurrentTime, I, g, C);
  CommandI = I;
}

}  // namespace Passive
