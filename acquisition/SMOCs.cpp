/*
 * Drives the "SMOCs" protocol step by step. SmocInit turns the SMOC record and AcqTime into
 * per-trace factors kept in this file. SmocEventTiming decides from the step's time whether an
 * event falls on it. SmocStep builds CommandI from the protocol stimulus and then subtracts the
 * current of the event conductance. SmocInit must run before a trace's first SmocStep, because the
 * step reads decayPerStep, period, nextEvent and peakFactor without checking them. SmocRefusal
 * keeps the taus, the rate and the fixed period within range before a trace starts.
 */
#include "SMOCs.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "ChannelO.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "Random.h"
#include "TextNumbers.h"

namespace SMOCs {

using namespace Init_DC;

namespace {

constexpr std::int32_t kProtocolIndex = 4;
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

// Per trace: the first-order decay per step (at most 1, so g never changes sign), the deterministic period
// in steps (kNever beyond any step index: only step 0 then) and whether events come at all.
double decayPerStep = 0;
std::int64_t period = kNever;
std::int64_t nextEvent = 0;  // random mode; SMOC.EventStep shows it clipped to 32 bits
bool eventsOn = false;
// The second-order kinetics' peak factor of the trace's fixed rates.
double peakFactor = 0;

// Trunc(x) as a step count; kNever when it is beyond every step index or not finite.
std::int64_t StepsOf(double x) {
  // Written as !(x < 4e18) so that NaN and infinities also give kNever; the bound lies below the
  // int64 maximum, so the cast that follows is defined.
  if (!(x < 4e18)) return kNever;
  return static_cast<std::int64_t>(std::trunc(x));
}

// Caps a step count for SMOC.EventStep, so kNever shows as 2147483647.
std::int32_t Clipped(std::int64_t steps) {
  return steps > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                          : static_cast<std::int32_t>(steps);
}

}  // namespace

void SmocInit() {
  SeriesLength = 1;
  SMOC.g = SMOC.x = SMOC.dxdt = SMOC.Input = 0;
  const double ratio = AcqTime / SMOC.tau_decay;
  // A ratio outside 0..1 becomes 1, so g falls to 0 in one step instead of changing sign; a
  // tau_decay of 0 gives infinity and NaN fails both tests. Example: AcqTime 0.1 ms with tau_decay
  // 5 ms gives 0.02.
  decayPerStep = ratio >= 0 && ratio <= 1 ? ratio : 1;
  eventsOn = SMOC.rate > 0 && std::isfinite(SMOC.rate);
  // Example: 10 Hz at AcqTime 0.1 ms gives 1000 / (10 * 0.1) = 1000 steps between events.
  period = eventsOn ? StepsOf(1000 / (SMOC.rate * AcqTime)) : kNever;
  nextEvent = 0;
  peakFactor = DualExpRatesValid(SMOC.al, SMOC.be) ? DualExpPeakFactor(SMOC.al, SMOC.be) : 0;
  if (SMOC.IfPoisson == 0 && eventsOn) SMOC.EventStep = Clipped(period);
  Random::Randomize();
}

void SmocEventTiming() {
  SMOC.Input = 0;
  if (!eventsOn) return;
  // The step number is taken from the time. The offset of 1e-6 steps keeps a time that floating
  // point holds as 2.9999... steps from truncating to 2.
  const auto m = static_cast<std::int64_t>(std::trunc((1e-6 * AcqTime + CurrentTime) / AcqTime));
  if (SMOC.IfPoisson == 0) {
    // Events fall on steps 0, period, 2 period and so on; the period > 0 test guards the modulus.
    if (period > 0 && m % period == 0) SMOC.Input = 1000 / AcqTime;
    return;
  }
  // In random mode only step 0 and the awaited step go on. Step 0 draws the first interval but
  // carries no event.
  if (StepIndex != 0 && m != nextEvent) return;
  if (StepIndex != 0) SMOC.Input = 1000 / AcqTime;
  const double r = static_cast<double>(Random::Below(200000));
  // r / 100000 lies in 0..2, divided by rate in seconds, times 1000 for ms. Example: r = 100000 at
  // 5 Hz gives 200 ms, which is 2000 steps at AcqTime 0.1 ms.
  const double interval = r / 100000 / SMOC.rate * 1000;
  const std::int64_t ahead = StepsOf(interval / AcqTime);
  // An interval shorter than one step still moves at least one step ahead, so two events never
  // share a step.
  nextEvent = ahead == kNever ? kNever : m + (ahead > 0 ? ahead : 1);
  SMOC.EventStep = Clipped(nextEvent);
}

void SmocStep() {
  double I = 0, gs = 0, C = 0;
  Measurement::ProtocolStimulus(I, gs, C, CurrentTime);
  // The stimulus current, less the leak through gs toward Vus, less the capacitive current C dV /
  // AcqTime.
  CommandI = I - (MembraneV - Vus) * gs - (MembraneV - PreviousV) * C / AcqTime;
  SmocEventTiming();
  switch (SMOC.OrderOfKinetics) {
    case 1:
      if (SMOC.Input > 0) {
        // On an event step g only jumps by g_max; it does not decay in that step.
        SMOC.g = SMOC.g + SMOC.g_max;
      } else {
        SMOC.g = SMOC.g - decayPerStep * SMOC.g;
      }
      break;
    case 2:
      DualExpSynapseStepWithFactor(SMOC.x, SMOC.dxdt, SMOC.al, SMOC.be, peakFactor, AcqTime / 1000,
                                   SMOC.Input);
      SMOC.g = SMOC.g_max * SMOC.x;
      break;
    // Any other order leaves g at the 0 that SmocInit set, so no event current flows.
    default:
      break;
  }
  CommandI = CommandI - (MembraneV - SMOC.V_rev) * SMOC.g;
}

namespace {

std::string Number(double x) {
  return TextNumbers::FormatFixed(x, 0, 3);
}

}  // namespace

std::string SmocRefusal() {
  if (Measurement::Choices.ProtocolItemIndex != kProtocolIndex) return {};
  for (const auto& [tau, caption] :
       {std::pair{SMOC.tau_raise, "tau_raise, ms="}, std::pair{SMOC.tau_decay, "tau_decay, ms="}})
    if (!(tau >= 0) || !std::isfinite(tau))
      return std::string("\"SMOCs\" needs \"") + caption + "\" of 0 ms or more; it is " + Number(tau) + ".";
  if (std::isnan(SMOC.rate) || std::isinf(SMOC.rate)) return "\"SMOCs\" needs a number in \"rate, Hz=\".";
  // A period under one step would truncate to 0, which SmocEventTiming treats as no events at all.
  // Example: at AcqTime 0.1 ms the limit is 10000 Hz.
  if (SMOC.IfPoisson == 0 && SMOC.rate > 0 && StepsOf(1000 / (SMOC.rate * AcqTime)) < 1)
    return "\"SMOCs\" at a fixed rate needs \"rate, Hz=\" of at most " + Number(1000 / AcqTime) +
           " Hz (one event per control step of " + Number(AcqTime) + " ms); it is " + Number(SMOC.rate) + ".";
  return {};
}

}  // namespace SMOCs
