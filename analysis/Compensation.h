#pragma once
// Offline reconstruction of a firing-clamp sweep: the meander state of every sample, the command current and
// conductance the cell really received and the potential corrected for the junction potential and the
// recording electrode, into Init::FC. GUI thread only.
#include <cstdint>

namespace Compensation {

// Reconstructs sweep n (1..50) of SweepMatrix into FC with the compensation settings FC holds and the
// compensation item of the options, and corrects the sweep's nominal input (RecordingI, RecordingG) for the
// electrode, starting each time from what StoreTrace set. False, with a warning and FC left as it was, when
// the sweep holds no samples, the recording's meander timing is unusable or the arrays cannot be had.
bool ReconstructMeander(std::int32_t n);

}  // namespace Compensation
