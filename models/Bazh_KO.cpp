#include "Bazh_KO.h"

#include <cmath>

#include "ChannelChecksO.h"

double BazhTempFactor(double temperature) {
  return PowerD(2.3, (temperature - 273 - 23) / 10);
}

GateKinetics BazhKGate(double Vm, double vHalf, double tempFactor) {
  GateKinetics k = FromRates(0.02 * Vtrap(vHalf - Vm, 9), 0.002 * Vtrap(Vm - vHalf, 9));
  k.Tau /= tempFactor;
  return k;
}

std::string CheckBazhTemperature(const NeuronProperties& p) {
  const double f = BazhTempFactor(p.Temperature);
  if (!std::isfinite(p.Temperature) || !(f > 0) || !std::isfinite(f))
    return "Temperature (" + NumberText(p.Temperature) +
           " K) gives no usable temperature factor of the potassium rates";
  return {};
}
