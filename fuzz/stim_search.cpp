// The search for stimulus artifacts on a sweep made from the input (interval, frequency, threshold, then
// 16-bit samples, repeated to a longer sweep), then the times since the last stimulus across the sweep: the
// table stays within 200 entries, strictly ascending inside the sweep, and every time since is finite, not
// negative and not after its time.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "recordings/ExtracelStim.h"
#include "recordings/Init.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  using namespace Init;
  const double dtMs = (1 + data[0]) * 0.01;
  const double F = data[1] * 0.25;  // 0 is refused
  const double threshold = ((data[2] << 8) | data[3]) * 10.0;
  const std::size_t repeat = 1 + data[4] % 64;
  const std::size_t count = (size - 5) / 2;
  if (count == 0) return 0;
  const std::size_t samples = std::min<std::size_t>(count * repeat, 200001);
  double* ireal = SweepMatrix.Plane(kPlaneIreal, 1);
  for (std::size_t i = 0; i < samples; ++i) {
    std::int16_t s;
    std::memcpy(&s, data + 5 + 2 * (i % count), 2);
    ireal[i] = s;
  }
  SweepLength[1] = static_cast<std::int32_t>(samples) - 1;
  SweepSources[1] = SweepSource::Table;  // no ".stim" is written
  SweepDt = dtMs / 1000;
  CurrentSweep = 1;
  const Files::Result r = ExtracelStim::ShowExtractedCurrent({threshold, F});
  if (!r.IsDone()) return 0;
  using ExtracelStim::StimCount;
  using ExtracelStim::StimTimes;
  if (StimCount < 0 || StimCount > ExtracelStim::kMaxStimuli) std::abort();
  const double end = static_cast<double>(samples - 1) * dtMs;
  for (int k = 1; k <= StimCount; ++k) {
    const double t = StimTimes[static_cast<std::size_t>(k)];
    if (!std::isfinite(t) || t < 0 || t > end + 1e-9) std::abort();
    if (k > 1 && !(t > StimTimes[static_cast<std::size_t>(k) - 1])) std::abort();
  }
  std::int32_t cursor = 0;
  for (std::size_t i = 0; i < samples; i += 1 + samples / 5000) {
    double t = static_cast<double>(i) * dtMs;
    const double at = t;
    ExtracelStim::TimeSinceLastStimulus(t, cursor);
    if (!std::isfinite(t) || t < 0 || t > at || cursor < 0 || cursor > StimCount) std::abort();
  }
  double back = 0;
  ExtracelStim::TimeSinceLastStimulus(back, cursor);
  if (back != 0 || cursor != 0) std::abort();
  return 0;
}
