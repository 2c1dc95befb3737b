#include "NoiseO.h"

#include <cmath>

#include "Init_DC.h"
#include "Measurement.h"
#include "Random.h"
#include "TextNumbers.h"

namespace NoiseO {

using namespace Init_DC;

namespace {

// One process's Euler step as x := x - decay * x + kick * r, with the factors grouped as the formula
// evaluates them left to right, so the step is the formula to the last bit.
struct Factors {
  double decay = 0;  // AcqTime / tau
  double kick = 0;   // sqrt(2 AcqTime / tau) * sgm
};
Factors currentFactors, conductanceFactors;

Factors FactorsOf(double tau, double sgm) {
  if (sgm == 0 || !(tau > 0) || !std::isfinite(tau) || !std::isfinite(sgm)) return {};
  return {AcqTime / tau, std::sqrt(2 * AcqTime / tau) * sgm};
}

}  // namespace

void NoiseInit() {
  Noise.xI = 0;
  Noise.xG = 0;
  currentFactors = FactorsOf(Noise.tau_I, Noise.sgm_I);
  conductanceFactors = FactorsOf(Noise.tau_G, Noise.sgm_G);
}

void NoiseStep() {
  const double r1 = Random::Gaussian(0, 1);
  Noise.xI = Noise.xI - currentFactors.decay * Noise.xI + currentFactors.kick * r1;
  const double r2 = Random::Gaussian(0, 1);
  Noise.xG = Noise.xG - conductanceFactors.decay * Noise.xG + conductanceFactors.kick * r2;
  CommandI = CommandI + Noise.xI - (MembraneV - Vus) * Noise.xG;
}

namespace {

std::string ProcessRefusal(double tau, double sgm, const char* tauCaption, const char* sgmCaption) {
  if (!std::isfinite(sgm))
    return std::string("The noise needs a number in \"") + sgmCaption + "\"; it is " +
           TextNumbers::FormatFixed(sgm, 0, 3) + ".";
  if (sgm == 0) return {};
  if (!std::isfinite(tau) || !(tau > AcqTime / 2))
    return std::string("The noise needs \"") + tauCaption + "\" above half a control step (" +
           TextNumbers::FormatFixed(AcqTime / 2, 0, 4) + " ms) while \"" + sgmCaption +
           "\" is not 0; it is " + TextNumbers::FormatFixed(tau, 0, 3) + ".";
  return {};
}

}  // namespace

std::string NoiseRefusal() {
  if (!Measurement::Choices.Noise) return {};
  if (std::string why = ProcessRefusal(Noise.tau_I, Noise.sgm_I, "tau_I, ms=", "sgm_I, pA="); !why.empty())
    return why;
  return ProcessRefusal(Noise.tau_G, Noise.sgm_G, "tau_G, ms=", "sgm_G, nS=");
}

}  // namespace NoiseO
