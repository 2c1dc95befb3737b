#include "ChannelChecksO.h"

#include <charconv>

#include "ADPO.h"
#include "Bazh_KO.h"
#include "Calmar_KO.h"
#include "White_AHPO.h"

std::string CheckChannelClassParameters(std::string_view className, const NeuronProperties& p,
                                        double modelDt) {
  if (className == "TCalmarK") return TCalmarK::CheckParameters(p);
  if (className == "TBazhK" || className == "TShuK") return CheckBazhTemperature(p);
  if (className == "TADP") return TADP::CheckParameters(p, modelDt);
  if (className == "TWhiteAHP") return TWhiteAHP::CheckParameters(modelDt);
  return {};
}

std::string NumberText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}
