#pragma once
// Stimulus of the "Current-Clamp" protocol: a current term, a conductance term towards Vus and a capacitive
// term, each constant or periodic (CC.TypeOfInputIndex). The same waveform serves the "SMOCs" protocol, the
// Na and K subprotocol, the calibration signals and the viewer's recomputed command.
namespace CurrentClamp {

// Protocol 1's initialisation: SeriesLength := 1; a stimulus type whose period is 0 falls back to type 0.
void CurrentClampInit();

// The stimulus at trace time t (ms, not shifted to the window): I pA, g nS, C pF. Zero outside
// [t_StartStim, t_EndStim) and for an unknown type; a zero or non-finite period of a type that needs it acts
// as type 0, so no caller ever gets a NaN.
void StimulusWaveform(double t, double& I, double& g, double& C);

// Command current (pA) for potential V with previous potential Vprev; 0 while |MembraneV| >= 150 mV.
double StimulusCommandCurrent(double t, double V, double Vprev);

// Protocol 1's step: CommandI from the stimulus, with the potential delayed by EC.NstepsOfDelay steps.
void CurrentClampStep();

}  // namespace CurrentClamp
