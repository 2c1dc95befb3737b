#include "EstimateFC.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ApproximateFC.h"
#include "FCFiles.h"
#include "FCOptions.h"
#include "platform/text/TextNumbers.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/MathMy.h"
#include "recordings/Reading.h"

namespace EstimateFC {

using namespace AnalyzeFC;
using ApproximateFC::TSurface;

// Defaults only until RunEstimation copies Eps, MinAngle and MaxIter from the firing-clamp options
// before its first inversion; both inversions read these globals.
double InvEps = 0.01;
double InvMinAngle = 0.01;
std::int32_t InvMaxIter = 200;
bool SplitEstimated = true;
// Reset by DynamicReversalPotential at meander 1 and carried from each call to the next, so its
// calls must come in meander order.
double VsynConc = 0;
double VsynConcRate = 0;
std::array<std::uint8_t, kMaxMeander + 1> MeanderNotEstimated{};

namespace {

constexpr double kRTF = 25.35;      // mV, RT/F of the reversal potential
constexpr double kConcAt0mV = 146;  // mM

// Meanders of the last estimation whose reversal potential had no logarithm.
long long vsynFallbacks = 0;

std::string Count(long long n) {
  std::string s;
  TextNumbers::AppendInt(s, n);
  return s;
}

// The factor a of the inhibitory split and the denominator D of the conductance split: with NMDA the
// magnesium block at Veff, else a = 1 and D = VE - VI.
void SplitFactors(double& a, double& D) {
  const FCOptions::EstimationOptions& o = FCOptions::Form5;
  // B is the block factor at Veff and a adds its slope term. Example: Mg = 0 gives B = 1, a = 1
  // and D = VE − Vus.
  if (o.NMDA) {
    const double e = MathMy::ExpClipped(-0.062 * o.Veff);
    const double B = 1 / (1 + o.Mg / 3.57 * e);
    a = B + B * B * e * (o.Veff - o.VE) * o.Mg / 3.57 * 0.062;
    D = (o.VE - o.Veff) * B + (o.Veff - Init_DC::Vus) * a;
  } else {
    a = 1;
    D = o.VE - o.VI;
  }
}

bool Finite(double a, double b) {
  return std::isfinite(a) && std::isfinite(b);
}

// One half Newton step d of the iteration; false (and nothing moved) when the system is singular.
bool HalfStep(const std::array<double, 4>& M, const std::array<double, 2>& R, double& x, double& y) {
  // x and y stay where they were when Solve2x2 finds no solution; otherwise only half of d is
  // applied, which damps the iteration.
  std::array<double, 2> d{};
  if (!MathMy::Solve2x2(M, R, d)) return false;
  x += 0.5 * d[0];
  y += 0.5 * d[1];
  return true;
}

// The end of both inversions: the result when it met the tolerance, else 0 and 0.
bool Finish(bool converged, double x, double y, double& I, double& G) {
  // A non-finite point counts as not converged, so a caller never receives NaN or infinity as an
  // estimate: any failure comes out as 0, 0.
  converged = converged && Finite(x, y);
  I = converged ? x : 0;
  G = converged ? y : 0;
  return converged;
}

// Why the conductances cannot be split with the settings of the estimations window; empty when they can.
std::string SplitRefusal() {
  const FCOptions::EstimationOptions& o = FCOptions::Form5;
  double a = 1, D = 0;
  // The same SplitFactors as the split itself, so a refusal here means the division by D there
  // would give no finite value.
  SplitFactors(a, D);
  if (D == 0 || !Finite(a, D))
    return o.NMDA ? "the NMDA settings give no split of the conductance (D = 0)"
                  : "VE = VI gives no split into excitatory and inhibitory conductance";
  if (o.VSyn && o.Tau2 < 0) return "tau2 of the reversal potential is negative";
  return {};
}

std::string Refusal(const std::string& why) {
  return "Estimation: " + why + "; nothing was estimated.";
}

}  // namespace

double MeanderFeature(int type, std::int32_t k) {
  // k outside 0..kMaxMeander gives 0 instead of reading past the arrays; an unaccepted type also
  // gives 0.
  if (k < 0 || k > kMaxMeander) return 0;
  const auto e = static_cast<std::size_t>(k);
  switch (type) {
    case FCOptions::kFeatureVT:
      return MeanderVT[e];
    case FCOptions::kFeatureDV:
      return MeanderDV[e];
    case FCOptions::kFeatureSubV:
      return MeanderSubV[e];
    case FCOptions::kFeaturePulseV:
      return MeanderPulseV[e];
    case FCOptions::kFeatureNegPulseDur:
      return MeanderNegPulseDur[e];
    case FCOptions::kFeatureDVdt:
      return MeanderDVdt[e];
    default:
      return 0;
  }
}

double SaturationCorrection(int type, double Gtot) {
  const ApproximateFC::TSaturation& s = ApproximateFC::Saturation;
  // A non-positive or NaN Gtot or GScale gives no correction. 1 − e grows from 0 towards 1 as Gtot
  // rises; e.g. at Gtot = GScale about 0.632 of −UnderPulseVT/Gtot is added for DV.
  if (!(Gtot > 0) || !(s.GScale > 0)) return 0;
  const double e = MathMy::ExpClipped(-std::abs(Gtot) / s.GScale);
  if (type == FCOptions::kFeatureDV) return (1 - e) * (-s.UnderPulseVT / Gtot);
  // PulseV scales by the leak conductance instead of Gtot, so it needs G_L > 0; RunEstimation
  // refuses that case when GScale > 0.
  if (type == FCOptions::kFeaturePulseV && Init_DC::PP.G_L > 0)
    return (1 - e) * (-s.UnderPulseV / Init_DC::PP.G_L);
  return 0;
}

bool InvertTwoSurfaces(double& I, double& G, double z1, double z2) {
  using namespace ApproximateFC;
  const TSurface& s1 = Surfaces[1];
  const TSurface& s2 = Surfaces[2];
  // Newton's method on the two equations SurfaceValue(s_i, x, y) = z_i: J holds their partial
  // derivatives row by row, r the residuals at the current point.
  double x = I, y = G;
  for (std::int32_t n = 1;; ++n) {
    const std::array<double, 4> J = {SurfaceDerivX(s1, x, y), SurfaceDerivY(s1, x, y),
                                     SurfaceDerivX(s2, x, y), SurfaceDerivY(s2, x, y)};
    const std::array<double, 2> r = {z1 - SurfaceValue(s1, x, y), z2 - SurfaceValue(s2, x, y)};
    // The tolerance is judged on the residual before this pass's step, and the step is still
    // taken, so the point returned is the stepped one; with InvMaxIter = 1 the first pass already
    // reports no convergence.
    const bool met = std::abs(r[0]) + std::abs(r[1]) < InvEps;
    const bool stepped = HalfStep(J, r, x, y);
    // An estimate that needed every allowed step is not trusted, even when that step met the tolerance.
    if (n >= InvMaxIter) return Finish(false, x, y, I, G);
    // A singular Jacobian ends the loop at the current point, which counts as converged only if it
    // already met the tolerance.
    if (!stepped || met || !Finite(x, y)) return Finish(met, x, y, I, G);
  }
}

bool InvertThreeSurfaces(double& I, double& G, double z1, double z2, double z3) {
  using namespace ApproximateFC;
  const TSurface* s[3] = {&Surfaces[1], &Surfaces[2], &Surfaces[3]};
  const double z[3] = {z1, z2, z3};
  double w[3];
  // Each residual is divided by the standard deviation of its surface's calibration values, so
  // features of different units and spread weigh alike; RunEstimation refuses this mode unless
  // every variance is above 0, which keeps the root real and nonzero.
  for (int j = 0; j < 3; ++j) w[j] = 1 / std::sqrt(s[j]->MeanZ2 - s[j]->MeanZ * s[j]->MeanZ);
  double x = I, y = G;
  for (std::int32_t n = 1;; ++n) {
    double F[3], Gx[3], Gy[3], Gxx[3], Gxy[3], Gyy[3];
    for (int j = 0; j < 3; ++j) {
      F[j] = w[j] * (SurfaceValue(*s[j], x, y) - z[j]);
      Gx[j] = w[j] * SurfaceDerivX(*s[j], x, y);
      Gy[j] = w[j] * SurfaceDerivY(*s[j], x, y);
      Gxx[j] = w[j] * SurfaceDerivXX(*s[j], x, y);
      Gxy[j] = w[j] * SurfaceDerivXY(*s[j], x, y);
      Gyy[j] = w[j] * SurfaceDerivYY(*s[j], x, y);
    }
    // n1 and n2 are the weighted gradient lengths of z1 and z2; a zero length makes sine NaN,
    // which fails the >= test, so one of z1 and z2 is then dropped.
    const double n1 = std::hypot(Gx[0], Gy[0]), n2 = std::hypot(Gx[1], Gy[1]);
    const double sine = std::abs(Gx[0] * Gy[1] - Gy[0] * Gx[1]) / (n2 * n1);
    // Nearly parallel gradients of z1 and z2 fix only one direction; z3 stands in for the weaker of them.
    const int dropped = sine >= InvMinAngle ? 2 : (n1 * n1 >= n2 * n2 ? 1 : 0);
    // Zeroing every term of the dropped feature leaves a fit of exactly two. Example: sine = 0.005
    // with InvMinAngle = 0.01, n1 = 3 and n2 = 1 drops index 1 (z2), fitting z1 and z3.
    F[dropped] = Gx[dropped] = Gy[dropped] = Gxx[dropped] = Gxy[dropped] = Gyy[dropped] = 0;
    // H is the Hessian of half the sum of squared weighted residuals, second-derivative terms
    // included, and b is minus its gradient, so HalfStep takes a damped Newton step on that sum.
    double H11 = 0, H12 = 0, H22 = 0, b1 = 0, b2 = 0;
    for (int j = 0; j < 3; ++j) {
      H11 += Gx[j] * Gx[j] + F[j] * Gxx[j];
      H12 += Gx[j] * Gy[j] + F[j] * Gxy[j];
      H22 += Gy[j] * Gy[j] + F[j] * Gyy[j];
      b1 -= F[j] * Gx[j];
      b2 -= F[j] * Gy[j];
    }
    // Here the tolerance applies to the gradient b of the sum, not to the residuals as in the
    // two-surface inversion.
    const bool met = std::abs(b1) + std::abs(b2) < InvEps;
    const bool stepped = HalfStep({H11, H12, H12, H22}, {b1, b2}, x, y);
    if (n >= InvMaxIter) return Finish(false, x, y, I, G);
    if (!stepped || met || !Finite(x, y)) return Finish(met, x, y, I, G);
  }
}

bool TauGCompensation(std::int32_t k) {
  const auto e = static_cast<std::size_t>(k);
  const double inv = Init::FC.G1 != 0 ? 1 / Init::FC.G1 : 0;
  const double c = Init::FC.C1C;
  const double a = inv * MeanderEstG[e];
  const double b = inv * Init_DC::PP.G_L;
  const double D = (1 + a) - c * a / (1 + a);
  const double G = MeanderEstG[e] * (1 + c * b / (1 + a)) / D;
  const double gI = 1 / D;
  // WoM drops the share of the meander's mean current; otherwise gI − 1 of MeanderMeanI is added,
  // which is 0 when gI = 1.
  const double gM = FCOptions::Form1.Compensation == FCOptions::kTauGAfterEstimationWoM ? 0 : gI - 1;
  const double I = MeanderEstI[e] * gI + MeanderMeanI[e] * gM;
  // A non-finite result (D = 0 or 1 + a = 0) leaves both arrays as they were; RunEstimation then
  // reports the meander as I = 0, G = 0.
  if (!Finite(I, G)) return false;
  MeanderEstG[e] = G;
  MeanderEstI[e] = I;
  return true;
}

bool CompensateEstimate(std::int32_t k) {
  const auto e = static_cast<std::size_t>(k);
  // The offsets come off for every compensation item, including items with no compensation after
  // them, and are already subtracted when a compensation below runs.
  MeanderEstG[e] -= Init::FC.OffsetG;
  MeanderEstI[e] -= Init::FC.OffsetI;
  const std::int32_t item = FCOptions::Form1.Compensation;
  if (item == FCOptions::kTauGAfterEstimationWoM || item == FCOptions::kTauGAfterEstimation)
    return TauGCompensation(k);
  // Any other item gets only the offset subtraction.
  if (item != FCOptions::kCGAfterEstimation && item != FCOptions::kCGAfterEstimationWoM) return true;
  const double inv = Init::FC.G1 != 0 ? 1 / Init::FC.G1 : 0;
  // C1C = 0 takes r as 1000 instead of dividing by zero.
  const double r = Init::FC.C1C != 0 ? 1 / Init::FC.C1C : 1000;
  // As in TauGCompensation, G1 = 0 gives a = b = 0; then N1 = D1 = r + 1, c = 0, gI = 1 and gM =
  // 0, so the estimates come out unchanged.
  const double a = inv * MeanderEstG[e];
  const double b = inv * Init_DC::PP.G_L;
  const double N1 = (r + 1) * a + (r + 2) * a * b + (r + 3) * b + a * b * b + 2 * b * b + r + 1;
  const double D1 = (r - 1) * a + r + 1 - a * a - 2 * a * b - a * a * b;
  const double G = MeanderEstG[e] * N1 / D1;
  // c is taken from the compensated G, so G must be computed before gI and gM.
  const double c = inv * G;
  const double D = r + 1 + b + r * a;
  const double gI = (a * c + a + b * c + a * b * b + r * a + r * b + 2 * a * b + a * b * c + r * a * b + r +
                     1 + 2 * b + b * b + c) /
                    D;
  const double gM = item == FCOptions::kCGAfterEstimationWoM
                        ? 0
                        : (a * c + a + a * b * b - r * c + 2 * a * b + a * b * c - r * a * c) / D;
  const double I = MeanderEstI[e] * gI + MeanderMeanI[e] * gM;
  if (!Finite(I, G)) return false;
  MeanderEstG[e] = G;
  MeanderEstI[e] = I;
  return true;
}

double DynamicReversalPotential(std::int32_t k, double G) {
  const FCOptions::EstimationOptions& o = FCOptions::Form5;
  // c0 is the concentration whose reversal potential is −80 mV, since kRTF·ln(c0/kConcAt0mV) =
  // −80; with KConc·G = 0 and the filter at rest the result is −80 mV.
  const double c0 = kConcAt0mV * std::exp(-80 / kRTF);
  // One meander has no period of its own: its concentration stays at rest.
  const double dt = MeanderCount >= 2 ? MeanderTime[2] - MeanderTime[1] : 0;
  // The filter input rises with the conductance passed in, which BuildEstimatedTimeCourses gives
  // as the provisional GI; a negative KConc·G can drive it to 0 or below.
  const double u = c0 + o.KConc * G;
  // Meander 1 restarts both filter states at rest; later meanders continue from the previous
  // call's states.
  if (k == 1) {
    VsynConc = c0;
    VsynConcRate = 0;
  }
  // Tau1 not above 0, or NaN, drops the filter: the concentration follows the input at once.
  if (!(o.Tau1 > 0)) {
    VsynConc = u;
  } else if (o.Tau2 == 0) {
    // Below 2 the recursion settles (overshooting above 1); from 2 on it would not, so it follows the input.
    const double f = dt / o.Tau1;
    // Example: f = 0.5 moves halfway, from 10 towards an input of 20 to 15.
    VsynConc = f >= 2 ? u : VsynConc + (u - VsynConc) * f;
  } else {
    // With Tau2 > 0 (SplitRefusal refuses it below 0), the second-order filter steps over dt with
    // rates 1/Tau1 and 1/Tau2; VsynConcRate holds its second state.
    MathMy::LowPass2Step(0, VsynConc, VsynConcRate, 1 / o.Tau1, 1 / o.Tau2, dt, u);
  }
  // A concentration at or below 0, or non-finite, has no logarithm: VI is returned instead and
  // counted for one warning after the loop.
  if (!(VsynConc > 0) || !std::isfinite(VsynConc)) {
    ++vsynFallbacks;
    return o.VI;
  }
  return kRTF * std::log(VsynConc / kConcAt0mV);
}

bool BuildEstimatedTimeCourses() {
  const FCOptions::EstimationOptions& o = FCOptions::Form5;
  // Refused settings still set SplitEstimated to false, so the estimations window leaves out GE,
  // GI and the series built from them.
  SplitEstimated = SplitRefusal().empty();
  if (const std::string why = SplitRefusal(); !why.empty()) {
    // I and G do not depend on the split: they stand, and nothing of another estimation stays beside them.
    for (std::int32_t k = 1; k <= std::min(MeanderCount, static_cast<std::int32_t>(kMaxMeander)); ++k) {
      const auto e = static_cast<std::size_t>(k);
      MeanderGE[e] = MeanderGI[e] = MeanderVsyn[e] = MeanderVFromGEGI[e] = 0;
    }
    FCOptions::Warn("Estimation: " + why + "; GE, GI, V_syn and the potential from GE, GI are written as 0.");
    return false;
  }
  // Reached only when SplitRefusal found nothing, so D here is nonzero and finite.
  double a = 1, D = 0;
  SplitFactors(a, D);
  const double Vus = Init_DC::Vus, GL = Init_DC::PP.G_L;
  // Reset so that the warning counts only this estimation's fallbacks.
  vsynFallbacks = 0;
  long long noPotential = 0;
  for (std::int32_t k = 1; k <= MeanderCount; ++k) {
    const auto e = static_cast<std::size_t>(k);
    const double I = MeanderEstI[e], G = MeanderEstG[e];
    // Without NMDA (a = 1, D = VE − VI) these two lines solve I = gE·(VE − Vus) + gI·(VI − Vus)
    // with gE + gI = G. Example: VE = 0, VI = −80, Vus = −60, I = 10, G = 1 give gE = 30/80 =
    // 0.375 and gI = 0.625.
    double gE = (I - (o.VI - Vus) * G) / D;
    double gI = G - a * gE;
    // The provisional gI drives the concentration filter; gE and gI are then recomputed with Vsyn
    // in place of VI.
    if (o.VSyn) {
      MeanderVsyn[e] = DynamicReversalPotential(k, gI);
      gE = (I - (MeanderVsyn[e] - Vus) * G) / D;
      gI = G - a * gE;
    }
    // The potential at which leak, excitatory and inhibitory currents cancel, each reversal
    // potential weighted by its conductance; a zero total conductance makes it non-finite, so it
    // is written as 0 and counted.
    double v = (GL * o.VL + gE * o.VE + gI * o.VI) / (GL + gE + gI);
    if (!std::isfinite(v)) {
      v = 0;
      ++noPotential;
    }
    MeanderVFromGEGI[e] = v;
    MeanderGE[e] = gE;
    MeanderGI[e] = gI;
  }
  if (vsynFallbacks > 0)
    FCOptions::Warn("Estimation: the reversal potential of " + Count(vsynFallbacks) +
                    " meanders has no value (concentration <= 0); VI was used for them.");
  if (noPotential > 0)
    FCOptions::Warn("Estimation: G_L + GE + GI = 0 at " + Count(noPotential) +
                    " meanders; their potential from GE, GI is written as 0.");
  return true;
}

Estimation RunEstimation() {
  using ApproximateFC::FeatureTypeOf;
  if (MeanderCount < 1) {
    // The previous sweep's estimates must not stay on show or in the file as if they were this one's.
    if (const auto& draw = FCOptions::CurrentSink().DrawEstimations) draw();
    // With MeanderCount < 1 the write loop adds no row, so the file is replaced by an empty one.
    const bool written = WriteTrueAndEstimated();
    NoteEstimatesOfDrawnRecording(written);
    return written ? Estimation::NoMeander : Estimation::NotWritten;
  }
  const FCOptions::FiringClampOptions& o = FCOptions::Form1;
  // FeatureTypeOf gives 0 for a type it does not accept, which the first check refuses.
  const int t[3] = {FeatureTypeOf(o.TypeZ1), FeatureTypeOf(o.TypeZ2), FeatureTypeOf(o.TypeZ3)};
  const double w = Init::FC.FilterW;
  const bool nearest = o.Form == FCOptions::kNearestPoint;
  const bool three = o.UseThree && !nearest;
  std::string why;
  // The checks run in order and only the first failing one is told; a NaN w fails the range test
  // as well.
  if (t[0] == 0 || t[1] == 0 || t[2] == 0)
    why = "the feature types of z1, z2 and z3 must be 3 to 8";
  else if (!(std::abs(w) < 1))
    why = "\"w to filter z1,z2\" must lie between -1 and 1";
  else if ((t[0] == FCOptions::kFeaturePulseV || t[1] == FCOptions::kFeaturePulseV ||
            t[2] == FCOptions::kFeaturePulseV) &&
           ApproximateFC::Saturation.GScale > 0 && !(Init_DC::PP.G_L > 0))
    why = "the saturation correction of PulseV needs PP.G_L above 0";
  // Only the three-surface inversion divides by each surface's spread, so only it needs all three
  // surfaces to vary.
  for (std::size_t s = 1; s <= 3 && why.empty() && three; ++s)
    if (!(Surfaces[s].MeanZ2 - Surfaces[s].MeanZ * Surfaces[s].MeanZ > 0))
      why = "the calibration values of z" + Count(static_cast<long long>(s)) +
            " do not vary, so it has no weight among three surfaces";
  if (!why.empty()) {
    FCOptions::Warn(Refusal(why));
    return Estimation::Refused;
  }

  // The inversions read these globals, so they must be set before the loop; they keep these values
  // afterwards.
  InvEps = o.Eps;
  InvMinAngle = o.MinAngle;
  // MaxIter below 1, or NaN, becomes 1, and values from 1e9 on are capped to fit int32; a fraction
  // is truncated, e.g. 250.7 becomes 250.
  InvMaxIter = !(o.MaxIter >= 1) ? 1 : o.MaxIter >= 1e9 ? 1000000000 : static_cast<std::int32_t>(o.MaxIter);
  MeanderArray* Z[3] = {&MeanderZ1, &MeanderZ2, &MeanderZ3};
  long long failed = 0;
  for (std::int32_t k = 1; k <= MeanderCount; ++k) {
    const auto e = static_cast<std::size_t>(k);
    for (int j = 0; j < 3; ++j) (*Z[j])[e] = MeanderFeature(t[j], k);
    // Meander k uses results of meander k − 1: its raw, not yet compensated G for the saturation
    // correction and its already filtered z for smoothing. The loop must therefore run in meander
    // order.
    if (k > 1) {
      const double Gtot = Init_DC::PP.G_L + MeanderEstG[e - 1];
      for (int j = 0; j < 3; ++j) (*Z[j])[e] += SaturationCorrection(t[j], Gtot);
      // A recursive filter: with w = 0.5, a raw 4 after a filtered 2 becomes 3.
      if (w != 0)
        for (int j = 0; j < 3; ++j) (*Z[j])[e] = (1 - w) * (*Z[j])[e] + w * (*Z[j])[e - 1];
    }
    double I0 = 0, G0 = 0;
    if (k > 1) {
      I0 = (MeanderEstI[e - 1] + Surfaces[1].MeanI) / 2;
      G0 = (MeanderEstG[e - 1] + Surfaces[1].MeanG) / 2;
    }
    bool converged = true;
    // The nearest calibration point leaves converged true, so this mode always gives an estimate.
    if (nearest)
      ApproximateFC::NearestCalibrationPoint(I0, G0, MeanderZ1[e], MeanderZ2[e], MeanderZ3[e]);
    else if (three)
      converged = InvertThreeSurfaces(I0, G0, MeanderZ1[e], MeanderZ2[e], MeanderZ3[e]);
    else
      converged = InvertTwoSurfaces(I0, G0, MeanderZ1[e], MeanderZ2[e]);
    MeanderEstI[e] = I0;
    MeanderEstG[e] = G0;
    MeanderNotEstimated[e] = converged ? 0 : 1;
  }
  // Compensation runs only after every inversion, so it never feeds the saturation correction or
  // start points above; a failed compensation marks the meander as not estimated.
  for (std::int32_t k = 1; k <= MeanderCount; ++k) {
    const auto e = static_cast<std::size_t>(k);
    if (MeanderNotEstimated[e] == 0 && !CompensateEstimate(k)) MeanderNotEstimated[e] = 1;
    if (MeanderNotEstimated[e] == 1) {
      MeanderEstI[e] = MeanderEstG[e] = 0;
      ++failed;
    }
  }
  if (failed > 0)
    FCOptions::Warn("Estimation: " + Count(failed) + " of " + Count(MeanderCount) +
                    " meanders gave no estimate (no convergence, or no compensation); they are reported as "
                    "I = 0, G = 0.");
  (void)BuildEstimatedTimeCourses();  // without a split its columns are 0, told once; I and G stand
  // Even when the file cannot be written, the estimates stay in the arrays and are drawn, as
  // Estimation::NotWritten says.
  const bool written = WriteTrueAndEstimated();
  NoteEstimatesOfDrawnRecording(written);
  if (const auto& draw = FCOptions::CurrentSink().DrawEstimations) draw();
  return written ? Estimation::Estimated : Estimation::NotWritten;
}

std::int32_t EstimatedMeanderCount() {
  std::int32_t n = 0;
  // Meanders beyond kMaxMeander have no slot and are never counted.
  for (std::int32_t k = 1; k <= std::min(MeanderCount, static_cast<std::int32_t>(kMaxMeander)); ++k)
    if (MeanderNotEstimated[static_cast<std::size_t>(k)] == 0) ++n;
  return n;
}

bool WriteTrueAndEstimated() {
  std::string text;
  // About 100 characters are reserved per row; the whole text is built before anything is written.
  text.reserve(static_cast<std::size_t>(std::max(MeanderCount, 0)) * 100);
  std::int32_t cursor = 0;
  for (std::int32_t k = 1; k <= MeanderCount; ++k) {
    const auto e = static_cast<std::size_t>(k);
    // The column order is the one ReadTrueAndEstimated maps back. The time column goes through
    // AlignedTime with one cursor carried from row to row, so the rows must come in order.
    const double row[] = {MeanderTrueI[e],
                          MeanderTrueG[e],
                          MeanderEstI[e],
                          MeanderEstG[e],
                          AlignedTime(MeanderTime[e], cursor),
                          MeanderZ1[e],
                          MeanderZ2[e],
                          MeanderGE[e],
                          MeanderGI[e],
                          MeanderVsyn[e],
                          MeanderVFromGEGI[e]};
    // One non-finite value anywhere stops before Rewrite, so the file on disk keeps its previous
    // contents.
    if (!FCFiles::AppendRow(text, row)) {
      FCOptions::Warn("Meander " + Count(k) + " has a value that is not a number; \"" + kEstimatesFile +
                      "\" was not written.");
      return false;
    }
  }
  return FCFiles::Rewrite(kEstimatesFile, text);
}

bool ReadTrueAndEstimated() {
  const std::string path = kEstimatesFile;
  std::string text;
  const Files::Result read = Reading::ReadWhole(path, text);
  switch (read.status) {
    case Files::Status::Missing:
      FCOptions::Warn("\"" + path + "\" is missing; there are no estimates to read.");
      return false;
    case Files::Status::Failed:
      FCOptions::Warn(read.message);
      return false;
    case Files::Status::Done:
      break;
  }
  struct Row {
    std::array<double, 11> v;
    int count;
  };
  std::vector<Row> rows;
  std::size_t pos = 0, lineNumber = 0;
  std::string_view line;
  // Lines of only spaces, tabs or CR are skipped and are not meanders, but lineNumber still counts
  // them for the messages.
  while (TextNumbers::NextLine(text, pos, line)) {
    ++lineNumber;
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) continue;
    // Beyond kMaxMeander rows the rest of the file is dropped with a warning, yet the rows read so
    // far are still applied and true is returned.
    if (rows.size() == static_cast<std::size_t>(kMaxMeander)) {
      FCOptions::Warn("\"" + path + "\" holds more than " + Count(kMaxMeander) +
                      " meanders; the lines from " + Count(static_cast<long long>(lineNumber)) +
                      " on were not read.");
      break;
    }
    Row r{};
    // ParseRow reads at most 11 numbers and returns −1 for a token that is not a number, which
    // fails the count check like a wrong count; text after an eleventh number is not looked at.
    r.count = FCFiles::ParseRow(line, r.v);
    if (r.count != 5 && r.count != 7 && r.count != 11) {
      FCOptions::Warn(FCFiles::Where(path, lineNumber) +
                      " does not hold 5, 7 or 11 numbers; the estimates were not read.");
      return false;
    }
    rows.push_back(r);
  }
  MeanderArray* columns[11] = {&MeanderTrueI, &MeanderTrueG, &MeanderEstI,     &MeanderEstG,
                               &MeanderTime,  &MeanderZ1,    &MeanderZ2,       &MeanderGE,
                               &MeanderGI,    &MeanderVsyn,  &MeanderVFromGEGI};
  std::int32_t cursor = 0;
  for (std::size_t j = 0; j < rows.size(); ++j) {
    // Nothing is stored until every line has passed. Only the columns a row holds are written, so
    // a 5-number row leaves Z1 onward at their previous values; row j goes to meander j + 1.
    for (int c = 0; c < rows[j].count; ++c) (*columns[c])[j + 1] = rows[j].v[static_cast<std::size_t>(c)];
    MeanderTime[j + 1] = AlignedTime(MeanderTime[j + 1], cursor);
  }
  // MeanderCount follows the file, so a file of blank lines gives 0 meanders.
  MeanderCount = static_cast<std::int32_t>(rows.size());
  return true;
}

}  // namespace EstimateFC
