/*
 * Computes the n gate from the six KRates entries at the potential measured from NaKVOffset, and
 * checks those entries before a neuron runs.
 */
#include "Calmar_KO.h"

#include <cmath>

#include "ChannelChecksO.h"

TCalmarK::KineticsArray TCalmarK::Kinetics(double Vm) const {
  const NeuronProperties& p = Owner->Props;
  const double Vr = Vm - p.NaKVOffset;
  // KRates[2] divides inside Vtrap, which is why CheckParameters refuses a value of 0.
  const double a = p.KRates[0] * Vtrap(p.KRates[1] - Vr, p.KRates[2]);
  // KRates[5] divides the exponent here, so it must not be 0 either.
  const double b = p.KRates[3] * ExpClamped((p.KRates[4] - Vr) / p.KRates[5]);
  return {FromRates(a, b)};
}

std::string TCalmarK::CheckParameters(const NeuronProperties& p) {
  // Non-finite entries are reported first, with their index. Zero slopes come next, and negative
  // amplitudes last, so only the first fault found is named.
  for (std::size_t i = 0; i < p.KRates.size(); ++i)
    if (!std::isfinite(p.KRates[i])) return "KRates[" + std::to_string(i) + "] is not a finite number";
  if (p.KRates[2] == 0) return "KRates[2], the slope of the potassium opening rate, must not be 0";
  if (p.KRates[5] == 0) return "KRates[5], the slope of the potassium closing rate, must not be 0";
  if (p.KRates[0] < 0)
    return "KRates[0], the amplitude of the potassium opening rate, must not be negative (is " +
           NumberText(p.KRates[0]) + ")";
  if (p.KRates[3] < 0)
    return "KRates[3], the amplitude of the potassium closing rate, must not be negative (is " +
           NumberText(p.KRates[3]) + ")";
  return {};
}
