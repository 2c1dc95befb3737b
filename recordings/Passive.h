#pragma once
// Passive-properties protocol (protocol 2): a current step that grows linearly from PP.I_min to PP.I_max over
// the trials of a series.
namespace Passive {

// The stimulus of trial TraceNumber at trace time t (ms): I inside [t_StartStim, t_EndStim), g = C = 0.
// PP.N_steps <= 1 gives I_min.
void PassiveCommand(double t, double& I, double& g, double& C);

// Protocol 2's step: CommandI := I of PassiveCommand(CurrentTime).
void PassiveStep();

}  // namespace Passive
