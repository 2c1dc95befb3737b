#include "ExtracelStim.h"

#include <algorithm>

#include "Init.h"

namespace ExtracelStim {

void TimeSinceLastStimulus(double& t, std::int32_t& k) {
  const std::int32_t count = std::clamp<std::int32_t>(StimCount, 0, kMaxStimuli);
  if (k < 0 || k > count) k = 0;
  while (k < count && StimTimes[static_cast<std::size_t>(k) + 1] <= t) ++k;
  while (k > 0 && StimTimes[static_cast<std::size_t>(k)] > t) --k;
  const double last = StimTimes[static_cast<std::size_t>(k)];
  t = k > 0 && t > last ? t - last : 0;
}

}  // namespace ExtracelStim
