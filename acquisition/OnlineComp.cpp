/*
 * Compensates the electrode's voltage drop online. OnlineCompInit resets the filter state and
 * turns AcqTime and the two time constants into filter factors. Each OnlineCompStep may then
 * smooth MembraneV and subtracts current / G1, using the filtered current or the previous step's
 * current.
 */
#include "OnlineComp.h"

#include <cmath>

#include "Init_DC.h"

namespace OnlineComp {

using namespace Init_DC;

namespace {

// Corrections this large are not an electrode's drop but a wrong G1 or a lost seal.
constexpr double kMaxCorrectionMv = 50;

double vFactor = 0, iFactor = 0;

}  // namespace

// The factor is acqTime / tau, set to 1 from 2 up: 0.05 / 0.1 gives 0.5, while 0.3 / 0.1 gives 1,
// so the filter jumps straight to its input.
double FilterFactor(double acqTime, double tau) {
  const double f = acqTime / tau;
  return f >= 2 ? 1 : f;
}

void OnlineCompInit() {
  EC.I_prev = 0;
  EC.I_filt = 0;
  EC.V_filt = Vus;
  vFactor = EC.tau_Vfilt > 0 ? FilterFactor(AcqTime, EC.tau_Vfilt) : 0;
  iFactor = EC.tau_Ifilt > 0 ? FilterFactor(AcqTime, EC.tau_Ifilt) : 0;
  EC.DelayLine.fill(0);
}

void OnlineCompStep() {
  const double src = EC.Source == 2 ? CommandI : MeasuredI;
  const bool usable = std::isfinite(src);
  if (EC.tau_Vfilt > 0) {
    EC.V_filt += vFactor * (MembraneV - EC.V_filt);
    MembraneV = EC.V_filt;
  }
  if (EC.G1 != 0) {
    double x;
    if (EC.tau_Ifilt > 0) {
      if (usable) EC.I_filt += iFactor * (src - EC.I_filt);
      x = EC.I_filt / EC.G1;
    } else {
      x = EC.I_prev / EC.G1;
    }
    // A correction of 50 mV or more is skipped, and MembraneV stays as measured.
    if (std::abs(x) < kMaxCorrectionMv) MembraneV -= x;
    // A non-finite current leaves I_prev at its last finite value.
    if (usable) EC.I_prev = src;
  }
}

std::string OnlineCompRefusal() {
  if (EC.NstepsOfDelay < 0 || EC.NstepsOfDelay > kMaxNstepsOfDelay)
    return "\"NstepsOfDelay=\" must be from 0 to " + std::to_string(kMaxNstepsOfDelay) + "; it is " +
           std::to_string(EC.NstepsOfDelay) + ".";
  return {};
}

}  // namespace OnlineComp
