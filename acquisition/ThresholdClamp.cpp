#include "ThresholdClamp.h"

#include <cmath>

#include "Init_DC.h"

namespace ThresholdClamp {

using namespace Init_DC;

namespace {

// The potentials as the trace arrays store them, one, two and three steps back.
double stored1 = 0, stored2 = 0, stored3 = 0;
bool crossed = false;

double AsStored(double v) {
  return 10 * V_scale >= std::abs(v) ? v : 0;
}

}  // namespace

void ThresholdClampInit() {
  TC.LastSpikeTime = -888;
  crossed = false;
  stored1 = stored2 = stored3 = 0;
}

void ThresholdClampStep() {
  // MembraneV is still the reading of the step before, the value stored for it.
  stored3 = stored2;
  stored2 = stored1;
  stored1 = AsStored(MembraneV);

  const double t = CurrentTime;
  if ((!crossed || t - TC.LastSpikeTime > TC.MinISI) && MembraneV >= TC.FixedThreshold && StepIndex > 4 &&
      stored2 > stored3 && MembraneV >= stored2) {
    TC.LastSpikeTime = t;
    crossed = true;
  }
  if (crossed && t - TC.LastSpikeTime <= TC.CurrentPulseDuration) CommandI += TC.CurrentPulseAmplitude;
}

}  // namespace ThresholdClamp
