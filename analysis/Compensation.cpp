#include "Compensation.h"

#include <cmath>
#include <string>

#include "AnalyzeFC.h"
#include "FCOptions.h"
#include "platform/text/TextNumbers.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/Reading.h"

namespace Compensation {

using Init::FC;

namespace {

std::string SweepText(std::int32_t n) {
  std::string s = "sweep ";
  TextNumbers::AppendInt(s, n);
  return s;
}

}  // namespace

bool ReconstructMeander(std::int32_t n) {
  using AnalyzeFC::MeanderState;
  if (n < 1 || n > Init::kMaxSweeps || !Init::SweepMatrix.IsAllocated(n)) {
    FCOptions::Warn("Firing clamp: " + SweepText(n) + " holds no samples; it is not reconstructed.");
    return false;
  }
  if (!FC.Allocate()) {
    FCOptions::Warn("Firing clamp: no memory for the reconstruction arrays.");
    return false;
  }
  if (!AnalyzeFC::InitMeanderTiming()) return false;

  const std::size_t sweep = static_cast<std::size_t>(n);
  AnalyzeFC::MeanderTrace tr;
  tr.V = Init::SweepMatrix.Plane(Init::kPlaneV, n);
  tr.Ireal = Init::SweepMatrix.Plane(Init::kPlaneIreal, n);
  tr.Period = Init_DC::FC_online.PeriodSteps;
  tr.PulseSteps = Init_DC::FC_online.PositivePulseSteps;
  tr.HalfPulse = Init_DC::FC_online.PositivePulseCurrent / 2;
  FC.EndLevel = Init_DC::FC_online.Vmin;
  tr.EndLevel = FC.EndLevel;

  const std::int32_t item = FCOptions::Form1.Compensation;
  // Items 3 to 5 compensate the electrode after the estimation, so nothing of it here.
  const bool afterEstimation = item == FCOptions::kCGAfterEstimation ||
                               item == FCOptions::kCGAfterEstimationWoM ||
                               item == FCOptions::kTauGAfterEstimationWoM;
  // inv = 1/G1 turns on the electrode correction. With G1 = 0, or with an after-estimation item,
  // inv is 0; then correctedV = V − junction, trueG = g and trueI = I + offsetI − g·junction.
  const double inv = FC.G1 != 0 && !afterEstimation ? 1 / FC.G1 : 0;
  // dt is SweepDt scaled by 1000, the time unit ProtocolCommand is given.
  const double dt = Init::SweepDt * 1000;
  // The one-pole filter of the measured current never settles at a factor of 2 or more: it follows then.
  double a = FC.TauIfilt > 0 ? Init::SweepDt / FC.TauIfilt : 1;
  // Example: SweepDt = 5·TauIfilt gives a = 5, so a is reset to 1, which makes Ifilt equal the
  // delayed sample; a NaN ratio is reset the same way.
  if (!(a < 2)) a = 1;
  const double Vus = Init::HeaderVus, offsetI = FC.OffsetI, junction = FC.JunctionV;
  const std::int32_t L = Init::SweepLength[sweep];

  double pc = 0, Ifilt = 0;
  long long lost = 0;
  MeanderState state = MeanderState::Nothing;
  for (std::int32_t i = 0; i <= L; ++i) {
    const std::int32_t dI = AnalyzeFC::EffectiveDelay(FC.DelayIreal, i);
    const std::int32_t dM = AnalyzeFC::EffectiveDelay(FC.DelayMeander, i);
    const std::int32_t dV = AnalyzeFC::EffectiveDelay(FC.DelayV, i);
    double I = 0, g = 0, C = 0;
    // The command is read at the time lagged by the meander delay dM.
    Reading::ProtocolCommand((i - dM) * dt, I, g, C);
    std::int32_t flaw = 0;
    // NextMeanderState sets flaw, and the finiteness check below can still raise it to 1.
    state = AnalyzeFC::NextMeanderState(tr, state, i, dI, dM, dV, flaw);
    FC.SwitchMark[i] = state == MeanderState::SwitchToPositivePulse ||
                       state == MeanderState::SwitchToNegativePulse || state == MeanderState::EndOfMeander;
    FC.StateCode[i] = static_cast<std::int32_t>(state);
    const double m = AnalyzeFC::MeanderPulseCurrent(state);

    Ifilt = FC.TauIfilt > 0 ? Ifilt + a * (tr.Ireal[i - dI] - Ifilt) : tr.Ireal[i - dI];
    const double V = tr.V[i];
    // Ia is the applied current: the command minus the drive (V − Vus)·g, or, depending on the
    // item, the filtered measured current or the command plus the pulse current. pc is non-zero
    // only for the meander item, so only then does it enter trueI.
    double Ia = I - (V - Vus) * g;
    if (item == FCOptions::kUseIrealFiltered) {
      Ia = Ifilt;
    } else if (item == FCOptions::kUseMeander) {
      pc = m;
      Ia += pc;
    }
    double correctedV = V - junction - (Ia + offsetI) * inv;
    double trueG = g / (1 + g * inv);
    double trueI = (I + offsetI) - trueG * junction - (I + pc + offsetI) * trueG * inv;
    if (!std::isfinite(correctedV) || !std::isfinite(trueG) || !std::isfinite(trueI)) {
      // 1 + g/G1 = 0 or a command that is no number: the sample carries nothing and spoils its meander.
      correctedV = trueG = trueI = 0;
      flaw = 1;
      ++lost;
    }
    FC.FlawMark[i] = flaw;
    FC.CorrectedV[i] = correctedV;
    FC.TrueG[i] = trueG;
    FC.TrueI[i] = trueI;
    FC.CommandC[i] = C;
    FC.Meander[i] = m;
    FC.IrealFiltered[i] = Ifilt;
  }
  FC.Sweep = n;
  if (lost > 0) {
    std::string msg = "Firing clamp: ";
    TextNumbers::AppendInt(msg, lost);
    FCOptions::Warn(msg + " samples of " + SweepText(n) +
                    " cannot be compensated for the electrode (1 + g/G1 = 0); their meanders are flaws.");
  }

  // k = 1 + G·G_L/G1. With inv = 0, k is 1 and RecordingI/RecordingG become the stored values
  // again, which undoes any earlier correction.
  const double k = 1 + Reading::StoredRecordingG[sweep] * Init::HeaderG_L * inv;
  const double I = Reading::StoredRecordingI[sweep] / k, G = Reading::StoredRecordingG[sweep] / k;
  if (std::isfinite(I) && std::isfinite(G)) {
    Reading::RecordingI[sweep] = I;
    Reading::RecordingG[sweep] = G;
  } else {
    Reading::RecordingI[sweep] = Reading::StoredRecordingI[sweep];
    Reading::RecordingG[sweep] = Reading::StoredRecordingG[sweep];
    FCOptions::Warn("Firing clamp: the nominal input of " + SweepText(n) +
                    " cannot be corrected for the electrode (1 + g G_L/G1 = 0); it is shown uncorrected.");
  }
  return true;
}

}  // namespace Compensation
