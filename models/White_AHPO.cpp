/*
 * Refuses a model step that is too long for forward Euler on the 70 ms gate.
 */
#include "White_AHPO.h"

#include "ChannelChecksO.h"

std::string TWhiteAHP::CheckParameters(double modelDt) {
  // kTau is in ms while modelDt is in s.
  if (modelDt > ForwardEulerMaxDt(kTau))
    return "the model step (" + NumberText(modelDt) +
           " s) is longer than the 0.07 s time constant of the White AHP gate: the gate would oscillate";
  return {};
}
