/*
 * Checks the afterdepolarisation gate's parameters before a neuron runs; the first unusable value
 * is returned as a message, and an empty string means the values pass.
 */
#include "ADPO.h"

#include <cmath>

#include "ChannelChecksO.h"

std::string TADP::CheckParameters(const NeuronProperties& p, double modelDt) {
  if (!std::isfinite(p.TauADP) || !(p.TauADP > 0))
    return "TauADP must be a positive time in seconds (is " + NumberText(p.TauADP) + ")";
  // TauADP is in seconds, so it is turned into milliseconds here, the same unit Kinetics gives the
  // gate.
  if (modelDt > ForwardEulerMaxDt(p.TauADP * 1000))
    return "the model step (" + NumberText(modelDt) + " s) is longer than TauADP (" + NumberText(p.TauADP) +
           " s): the afterdepolarisation gate would oscillate";
  return {};
}
