#pragma once
// The step counts of the firing-clamp meander, derived one way for the online clamp that makes the meander
// and for the viewer that reconstructs it from the recording, so that both cut the periods at the same
// samples.
#include <cstdint>
#include <string>

#include "Init_DC.h"

namespace MeanderSteps {

enum class StepsStatus {
  Done,
  BadRate,     // rate zero or not finite
  BadAcqTime,  // AcqTime zero or not finite
  BadPeriod,   // fewer than one step per period, or more than 32 bits hold
  OutOfRange,  // pulse steps or last step beyond 32 bits
};

// From `fc.rate`, `fc.PositivePulseDuration`, `acqTime` (ms) and `iEnd` (index of the last sample), each real
// truncated toward zero:
//   PeriodSteps        = Trunc(1000 / rate / acqTime)
//   PositivePulseSteps = Trunc(PositivePulseDuration / acqTime)
//   LastStep           = iEnd - Trunc(50 / acqTime)   (the last 50 ms carry no meander)
// Anything but Done leaves `fc` unchanged.
[[nodiscard]] StepsStatus SetMeanderStepCounts(Init_DC::FC_online_ParsVars& fc, double acqTime,
                                               std::int32_t iEnd);

// Trunc(x) as a 32-bit step count; false when x is not finite or its integer part does not fit.
bool TruncSteps(double x, std::int32_t& out);

// A sentence for the user saying why the counts could not be had; empty for Done.
std::string StepsStatusText(StepsStatus status);

}  // namespace MeanderSteps
