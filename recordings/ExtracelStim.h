#pragma once
// Times measured from the stimuli of the current sweep (StimTimes, Init.h).
#include <cstdint>

namespace ExtracelStim {

// Replaces t (ms) by the time since the last stimulus at or before t, 0 before the first stimulus and exactly
// at a stimulus. `k` is the caller's cursor into StimTimes, 0 at the start of a pass; it moves as far as t
// needs, so times may come in any order, and it never reads past StimCount.
void TimeSinceLastStimulus(double& t, std::int32_t& k);

}  // namespace ExtracelStim
