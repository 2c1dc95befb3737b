#pragma once
// Online compensation of the electrode ("Gel compensation"): right after the card's read, the voltage drop
// across the electrode - the source current over EC.G1 - is taken off the reading, optionally after low-pass
// filtering of the potential (tau_Vfilt) and of the current (tau_Ifilt). Every later use of MembraneV,
// the stored trace included, sees the corrected value.
//
// A filter's factor AcqTime / tau of 2 or more would never settle (undamped at 2, divergent above), so such
// a filter copies its input (factor 1); below 2 the factor stands.
#include <string>

namespace OnlineComp {

// AcqTime / tau as a first-order filter uses it: 1 where that would not settle.
double FilterFactor(double acqTime, double tau);

// Starts a trace from EC's settings: the filters at Vus and 0, no previous current, the current-clamp
// protocol's delay line zeroed (its first NstepsOfDelay steps see 0 mV).
void OnlineCompInit();
// After the card I/O of a step: corrects MembraneV.
void OnlineCompStep();

// Why EC's settings cannot run a trace, or empty. The delay line is checked in every trace, whether the
// compensation is on or not: the current-clamp protocol reads it.
std::string OnlineCompRefusal();

}  // namespace OnlineComp
