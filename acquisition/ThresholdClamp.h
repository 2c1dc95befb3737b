#pragma once
// The threshold clamp: a subprotocol that answers every rising crossing of a fixed potential by a current
// pulse of fixed amplitude and duration, at most one per MinISI.
//
// A crossing at step n needs the reading to be at or above TC.FixedThreshold and at or above the potential
// stored two steps back, which itself must lie above the one stored three steps back (the potential stored
// one step back is not looked at). "Stored" means what the trace arrays keep of a reading: 0 for a reading
// beyond ten times V_scale or not finite. The step keeps those three values itself, so it sees the same
// potentials past the end of the arrays and in a background trace that stores nothing.
//
// Before the first crossing of a trace no pulse is added and no interval is tested (TC.LastSpikeTime holds
// -888 then, as it always has).
namespace ThresholdClamp {

// TC's four settings come from the window; this starts a trace: LastSpikeTime := -888, no crossing yet.
void ThresholdClampInit();
// Adds CurrentPulseAmplitude to CommandI while a pulse lasts.
void ThresholdClampStep();

}  // namespace ThresholdClamp
