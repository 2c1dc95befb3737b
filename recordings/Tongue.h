#pragma once
// "Tongue" protocol (protocol 3): walks a grid of a current amplitude u (mV, times PP.G_L) and a conductance
// amplitude s (a multiple of PP.G_L), one grid point per trial, with a pause between trials.

namespace Tongue {

// SeriesLength := Nu_steps * Ns_steps (0 when either is below 1).
void TongueInit();

// The grid stimulus of trial TraceNumber at time t (ms); sets TongueS inside the s window and TongueU where
// the u window overlaps it. Nu_steps or Ns_steps below 1 act as 1.
void TongueCommand(double t, double& I, double& g, double& C);

// Protocol 3's step: CommandI := I - (MembraneV - Vus) * g, or 0 while |MembraneV| >= 150 mV.
void TongueStep();

// Waits, without processing window messages, until more than US.T_pause ms have passed since the end of the
// trace (TraceEndTime). Sleeps; the wait is measured on the monotonic clock of Init_DC (SetAcqClock in
// tests).
void TonguePause();

}  // namespace Tongue
