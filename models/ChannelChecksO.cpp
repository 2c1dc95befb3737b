/*
 * Sends a slot's class name to that class's parameter check, checks temperature factors, and
 * builds the models' number text and instability messages.
 */
#include "ChannelChecksO.h"

#include <cmath>

#include "ADPO.h"
#include "Bazh_KO.h"
#include "Calmar_KO.h"
#include "White_AHPO.h"
#include "platform/text/ReadableNumbers.h"

std::string CheckChannelClassParameters(std::string_view className, const NeuronProperties& p,
                                        double modelDt) {
  // Names are compared exactly. Any class not named here ends at the final return with an empty
  // message.
  if (className == "TCalmarK") return TCalmarK::CheckParameters(p);
  if (className == "TBazhK" || className == "TShuK")
    return CheckTemperatureFactor(p.Temperature, "potassium");
  // These two check their gate's step against its time constant. Without conductance the slot carries no
  // current whatever the gate does, and the neuron does not advance it; the families leave gADP at 0.
  if (className == "TADP") return p.gADP == 0 ? std::string() : TADP::CheckParameters(p, modelDt);
  if (className == "TWhiteAHP") return p.gAHP == 0 ? std::string() : TWhiteAHP::CheckParameters(modelDt);
  return {};
}

std::string CheckTemperatureFactor(double temperature, const char* rates) {
  // The factor is 2.3^((T - 296) / 10). At 296 K it is 1, and at 306 K it is 2.3. A temperature
  // extreme enough to overflow it to infinity or underflow it to 0 is refused, and so is a NaN.
  const double factor = std::pow(2.3, (temperature - 273 - 23) / 10);
  if (!std::isfinite(temperature) || !(factor > 0) || !std::isfinite(factor))
    return std::string("Temperature (") + NumberText(temperature) +
           " K) gives no usable temperature factor of the " + rates + " rates";
  return {};
}

std::string BecameUnstableText(const std::string& name, std::string_view kind, double tMs,
                               std::optional<double> stepMs, std::string_view reason, double Iinj) {
  std::string text = "Model neuron \"" + name + "\"";
  text += kind;
  text += " became unstable at t = " + NumberText(tMs) + " ms and was stopped";
  // When stepMs is empty, the parenthesis is left out, so the reason follows directly after
  // "stopped".
  if (stepMs) text += " (step " + NumberText(*stepMs) + " ms)";
  text += ": ";
  text += reason;
  text += " with an injected current density Iinj = " + NumberText(Iinj) + " mA/cm2.";
  return text;
}

std::string NumberText(double value) {
  // Six significant digits keep the messages short: -0.519476 stays as it is, and 0.01 prints as
  // 0.01.
  return ReadableNumbers::Significant(value, 6);
}
