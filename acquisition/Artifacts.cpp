/*
 * Adapts the electrode conductance G1 step by step so that the potential corrected by the series
 * resistance 1/G1 + 1/G2 matches a one-step prediction from low-pass filtered potential and
 * current. ArtifactsInit sets filters, rates and G1 before the first ArtifactsStep, and
 * ArtifactsRefusal rejects a zero G2 before a trace starts.
 */
#include "Artifacts.h"

#include <cmath>

#include "Init_DC.h"
#include "Measurement.h"
#include "OnlineComp.h"

namespace Artifacts {

using namespace Init_DC;

namespace {

constexpr double kProbe = 0.01;  // nS: G1 + kProbe is the neighbour the gradient is judged against

}  // namespace

void ArtifactsInit() {
  Art.V_filt = Vus;
  Art.I_filt = 0;
  Art.V_est = Vus;
  Art.V_corr = Vus;
  Art.tau_filt = 0.05;
  Art.FilterFactor = OnlineComp::FilterFactor(AcqTime, Art.tau_filt);
  Art.AdaptRate = 0.1;
  Art.G1 = -Art.G2;
}

void ArtifactsStep() {
  const double f = Art.FilterFactor;
  const double v = MembraneV, i = MeasuredI;
  Art.V_filt += f * (v - Art.V_filt);
  Art.I_filt += f * (i - Art.I_filt);

  // Ep is the squared prediction error at the probe G1 + kProbe; E is the same error at G1 itself.
  const double Rp = 1 / (Art.G1 + kProbe) + 1 / Art.G2;
  const double A = v - Rp * i;
  const double B = Art.V_filt - Rp * Art.I_filt;
  const double dp = B + f * (Art.V_est - B) - A;
  const double Ep = dp * dp;

  const double Vold = Art.V_est;
  const double R = 1 / Art.G1 + 1 / Art.G2;
  const double Vcorr = v - R * i;
  const double Vest = Art.V_filt - R * Art.I_filt;
  const double d = Vest + f * (Vold - Vest) - Vcorr;
  const double E = d * d;
  // If the probe's error Ep exceeds E, G1 falls, otherwise it rises. For example, AdaptRate 0.1
  // and E = 4 give a step of 0.004.
  const double step = 0.01 * Art.AdaptRate * E;
  const double G1 = Ep > E ? Art.G1 - step : Art.G1 + step;

  // G1 and V_est are kept only when every term is finite; otherwise they stay as they were and the
  // raw reading stands in as V_corr.
  if (std::isfinite(Rp) && std::isfinite(R) && std::isfinite(Ep) && std::isfinite(E) && std::isfinite(G1) &&
      std::isfinite(Vcorr) && std::isfinite(Vest)) {
    Art.V_corr = Vcorr;
    Art.V_est = Vest;
    Art.G1 = G1;
  } else {
    Art.V_corr = v;
  }

  // Steps beyond the stored trace still adapt G1 but are not recorded.
  if (StepIndex >= 0 && StepIndex <= kTraceLastIndex) {
    const auto n = static_cast<std::size_t>(StepIndex);
    ArtifactsVcorr[n] = Art.V_corr;
    ArtifactsG1[n] = Art.G1;
  }
}

std::string ArtifactsRefusal() {
  if (!Measurement::Choices.Artifacts) return {};
  if (Art.G2 == 0 || !std::isfinite(Art.G2))
    return "\"G2, compensation by amplifier, nS\" on the \"Artifacts\" page must be a number other than 0 "
           "while \"Artifacts\" is checked: the series resistance 1/G1 + 1/G2 divides by it.";
  return {};
}

}  // namespace Artifacts
