#pragma once
// Online compensation of the electrode ("Gel compensation"): its initialisation runs before every trace,
// whether the compensation is switched on or not.
namespace OnlineComp {

// Clears the delay line of the current-clamp generator, so that a trace with "NstepsOfDelay=" above 0 never
// starts from the potentials of the trace before it.
void OnlineCompInit();

}  // namespace OnlineComp
