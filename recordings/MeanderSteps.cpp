/*
 * Derives the firing-clamp meander's step counts from rate, pulse duration, AcqTime and the last
 * sample index. Each conversion is checked, so bad input leaves the record untouched and is
 * reported as a status, which StepsStatusText turns into a sentence for the user.
 */
#include "MeanderSteps.h"

#include <cmath>
#include <limits>

namespace MeanderSteps {

bool TruncSteps(double x, std::int32_t& out) {
  // The finite check runs first, so NaN and infinities never reach the range comparison.
  if (!std::isfinite(x)) return false;
  const double t = std::trunc(x);
  if (t < std::numeric_limits<std::int32_t>::min() || t > std::numeric_limits<std::int32_t>::max())
    return false;
  out = static_cast<std::int32_t>(t);
  return true;
}

StepsStatus SetMeanderStepCounts(Init_DC::FC_online_ParsVars& fc, double acqTime, std::int32_t iEnd) {
  if (!std::isfinite(fc.rate) || fc.rate == 0) return StepsStatus::BadRate;
  if (!std::isfinite(acqTime) || acqTime == 0) return StepsStatus::BadAcqTime;
  std::int32_t period = 0, pulse = 0, tail = 0;
  // Example: 10 Hz at AcqTime 0.1 ms gives 1000 / 10 / 0.1 = 1000 steps per period. A rate above
  // 1000 / AcqTime truncates to 0 and is refused.
  if (!TruncSteps(1000 / fc.rate / acqTime, period) || period < 1) return StepsStatus::BadPeriod;
  if (!TruncSteps(fc.PositivePulseDuration / acqTime, pulse) || !TruncSteps(50 / acqTime, tail))
    return StepsStatus::OutOfRange;
  // The subtraction is done in 64 bits, so it cannot overflow before the range check.
  const std::int64_t last = static_cast<std::int64_t>(iEnd) - tail;
  if (last < std::numeric_limits<std::int32_t>::min() || last > std::numeric_limits<std::int32_t>::max())
    return StepsStatus::OutOfRange;
  // The fields are written only after all checks have passed.
  fc.PeriodSteps = period;
  fc.PositivePulseSteps = pulse;
  fc.LastStep = static_cast<std::int32_t>(last);
  return StepsStatus::Done;
}

std::string StepsStatusText(StepsStatus status) {
  switch (status) {
    case StepsStatus::Done:
      return {};
    case StepsStatus::BadRate:
      return "Firing clamp: the meander rate is zero or not a number.";
    case StepsStatus::BadAcqTime:
      return "Firing clamp: AcqTime is zero or not a number.";
    case StepsStatus::BadPeriod:
      return "Firing clamp: the meander period is shorter than one step or too long "
             "(rate and AcqTime do not fit).";
    case StepsStatus::OutOfRange:
      return "Firing clamp: the positive pulse duration or AcqTime gives a step count out of range.";
  }
  return {};
}

}  // namespace MeanderSteps
