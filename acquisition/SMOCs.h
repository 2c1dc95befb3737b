#pragma once
// The "SMOCs" protocol (protocol 4): a train of conductance events with reversal potential SMOC.V_rev on top
// of the current-clamp stimulus. First order: each event adds g_max and g decays with tau_decay. Second
// order: a two-exponential time course (rise tau_raise, decay tau_decay) whose isolated event peaks at g_max.
// Events come every Trunc(1000 / (rate AcqTime)) steps from step 0, or at random intervals uniform between
// 0 and 2 / rate seconds (never at step 0, at least one step apart).
#include <string>

namespace SMOCs {

// SeriesLength := 1, the state to 0, the per-trace factors, and the generator seeded.
void SmocInit();

void SmocStep();

// Sets SMOC.Input: 1000 / AcqTime at an event step (a unit impulse in seconds), else 0.
void SmocEventTiming();

// Why a "SMOCs" trace cannot run with the present SMOC record and AcqTime, else empty.
std::string SmocRefusal();

}  // namespace SMOCs
