/*
 * Firing-clamp analysis of one sweep. InitMeanderTiming sets FC_online's step counts, the flaw
 * limit and the first analysed step; NextMeanderState gives each sample its meander state;
 * AnalyzeMeanders walks the stored state codes in FC to fill one entry of the Meander arrays per
 * complete, unflawed meander. The drawing and file functions read entries 1 to MeanderCount, so
 * they show the last AnalyzeMeanders' result. ApproximateSurfaces fits three surfaces and writes
 * the z1 and z2 equations. Shared state lives in these namespace globals, FC and FC_online.
 */
#include "AnalyzeFC.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "FCFiles.h"
#include "FCOptions.h"
#include "platform/text/TextNumbers.h"
#include "recordings/ExtracelStim.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/MathMy.h"
#include "recordings/MeanderSteps.h"
#include "recordings/Reading.h"

namespace AnalyzeFC {

using Init::FC;
using Init_DC::FC_online;

// One entry per meander; entry 0 takes the meander already open when the analysed range starts.
MeanderArray MeanderTime{}, MeanderPulseV{}, MeanderSubV{}, MeanderVT{}, MeanderNegPulseDur{}, MeanderTrueI{},
    MeanderTrueG{}, MeanderEstI{}, MeanderEstG{}, MeanderMeanI{}, MeanderGE{}, MeanderGI{}, MeanderVsyn{},
    MeanderVFromGEGI{}, MeanderZ1{}, MeanderZ2{}, MeanderZ3{}, MeanderPosPulseDur{}, MeanderDV{},
    MeanderDVdt{};

// After ForgetMeanders it is -2, which leaves the loops over entries 1 to MeanderCount with
// nothing to do.
std::int32_t MeanderCount = 0;
std::int32_t FlawCount = 0;
std::int32_t ExcludeSteps = 0;
double VJumpLimit = 0;
std::array<ApproximateFC::TSurface, 4> Surfaces{};

namespace {
// The directory whose "TrueAndEstimated_I_G.dat" holds the drawn recording's estimates; empty when none does.
std::string estimatesDirectory;
}  // namespace

bool EstimatesOfDrawnRecording() {
  // True only when estimates were noted and the reading directory is still that one.
  return !estimatesDirectory.empty() && Reading::IsCurrentDirectory(estimatesDirectory);
}

void NoteEstimatesOfDrawnRecording(bool written) {
  std::error_code ec;
  // A failed current_path leaves no directory noted.
  estimatesDirectory = written ? std::filesystem::current_path(ec).string() : std::string();
  if (ec) estimatesDirectory.clear();
}

// ---- States
// ---------------------------------------------------------------------------------------------------

namespace {

constexpr std::array<std::string_view, 10> kStateNames = {
    "Nothing",           "DelayPositivePulse", "SwitchToPositivePulse",
    "PositivePulse",     "DelayNegativePulse", "SwitchToNegativePulse",
    "NegativePulse",     "DelayEndOfMeander",  "EndOfMeander",
    "InterPulseInterval"};

// Beyond this the potential is no cell's: the seal is lost or the amplifier saturated.
constexpr double kVLimit = 150;

}  // namespace

void MeanderStateName(std::int32_t code, std::string& name) {
  // An unknown code leaves `name` as it was.
  if (code >= 0 && code < static_cast<std::int32_t>(kStateNames.size()))
    name = kStateNames[static_cast<std::size_t>(code)];
}

std::int32_t MeanderStateCode(std::string_view name) {
  for (std::size_t c = 0; c < kStateNames.size(); ++c)
    if (kStateNames[c] == name) return static_cast<std::int32_t>(c);
  // An unknown name gives 0, the code of "Nothing".
  return 0;
}

MeanderState StateOfCode(std::int32_t code) {
  // Codes 0 to 9 are the ten states; anything else reads as Nothing.
  return code >= 0 && code <= 9 ? static_cast<MeanderState>(code) : MeanderState::Nothing;
}

bool InitMeanderTiming() {
  using namespace Init_DC;
  const FCOptions::FiringClampOptions& o = FCOptions::Form1;
  // While a thread trace runs (IfInThread 1) nothing is set.
  if (IfInThread.load() == 1) {
    FCOptions::Warn("A trace is running; the firing-clamp analysis can run when it has ended.");
    return false;
  }
  // Computed on a copy: FC_online changes only when both checks pass.
  Init_DC::FC_online_ParsVars counts = FC_online;
  const MeanderSteps::StepsStatus status = MeanderSteps::SetMeanderStepCounts(counts, AcqTime, i_end.load());
  // "Exclude initial" below 0 excludes nothing; the first analysed sample still needs one before it.
  std::int32_t exclude = 0;
  // E.g. "Exclude initial" 5 ms at AcqTime 0.1 ms gives exclude 50 and ExcludeSteps 51, so sample
  // 50 is the first one's predecessor.
  const bool excludeFits = MeanderSteps::TruncSteps(std::max(o.ExcludeInitial, 0.0) / AcqTime, exclude) &&
                           exclude < std::numeric_limits<std::int32_t>::max();
  if (status != MeanderSteps::StepsStatus::Done || !excludeFits) {
    FCOptions::Warn(
        status != MeanderSteps::StepsStatus::Done
            ? MeanderSteps::StepsStatusText(status) + " The sweep is not analysed."
            : std::string("Firing clamp: \"Exclude initial\" is beyond the recording's step count; "
                          "the sweep is not analysed."));
    return false;
  }
  FC_online.PeriodSteps = counts.PeriodSteps;
  FC_online.PositivePulseSteps = counts.PositivePulseSteps;
  FC_online.LastStep = counts.LastStep;
  // A negative index takes the options' item; an existing one is shown in the options window
  // instead.
  if (CC.TypeOfInputIndex < 0) {
    CC.TypeOfInputIndex = o.LostParameterItem;
  } else if (const auto& show = FCOptions::CurrentSink().ShowLostParameterItem) {
    show(CC.TypeOfInputIndex);
  }
  VJumpLimit = o.FlawVJump;
  FlawCount = 0;
  ExcludeSteps = exclude + 1;
  return true;
}

MeanderState NextMeanderState(const MeanderTrace& tr, MeanderState prev, std::int32_t i, std::int32_t dI,
                              std::int32_t dM, std::int32_t dV, std::int32_t& flaw) {
  using S = MeanderState;
  dI = EffectiveDelay(dI, i);
  dM = EffectiveDelay(dM, i);
  dV = EffectiveDelay(dV, i);
  const std::int32_t m = i - dM;
  // Until the delayed index has passed one full period, no state is given.
  if (m < tr.Period) return S::Nothing;
  const double x = tr.Ireal[i - dI];
  // E.g. Period 100 and PulseSteps 30: the meander starts at m 100, 200, …, and the negative
  // switch falls at m 130, 230, …. A start that finds the previous meander not in its inter-pulse
  // interval marks a flaw.
  if (m % tr.Period == 0) {
    if (prev != S::InterPulseInterval) flaw = 1;
    return x > tr.HalfPulse ? S::SwitchToPositivePulse : S::DelayPositivePulse;
  }
  if (prev == S::DelayPositivePulse && x > tr.HalfPulse) return S::SwitchToPositivePulse;
  // In 64 bits: a recording's pulse duration may give any 32-bit step count.
  if ((static_cast<std::int64_t>(m) - tr.PulseSteps) % tr.Period == 0)
    return x < 0 ? S::SwitchToNegativePulse : S::DelayNegativePulse;
  if (prev == S::DelayNegativePulse && x < 0) return S::SwitchToNegativePulse;
  // The negative pulse ends once V, read dV samples back, falls below EndLevel.
  if (prev == S::NegativePulse && tr.V[i - dV] < tr.EndLevel) return S::EndOfMeander;
  if (prev == S::SwitchToPositivePulse) return S::PositivePulse;
  if (prev == S::SwitchToNegativePulse) return S::NegativePulse;
  if (prev == S::EndOfMeander) return S::InterPulseInterval;
  // Any other sample keeps the previous state.
  return prev;
}

MeanderState NextMeanderState(std::int32_t n, std::int32_t i, std::int32_t dI, std::int32_t dM,
                              std::int32_t dV, std::int32_t& flaw) {
  if (n < 1 || n > Init::kMaxSweeps || i < 0 || i > Init::kSweepLastIndex || !FC.IsAllocated() ||
      FC_online.PeriodSteps < 1)
    return MeanderState::Nothing;
  MeanderTrace tr;
  tr.V = Init::SweepMatrix.Plane(Init::kPlaneV, n);
  tr.Ireal = Init::SweepMatrix.Plane(Init::kPlaneIreal, n);
  if (!tr.V || !tr.Ireal) return MeanderState::Nothing;
  tr.Period = FC_online.PeriodSteps;
  tr.PulseSteps = FC_online.PositivePulseSteps;
  tr.HalfPulse = FC_online.PositivePulseCurrent / 2;
  tr.EndLevel = FC.EndLevel;
  // The previous state is read from FC.StateCode, so codes must be stored in sample order before
  // sample i is asked.
  const MeanderState prev = i > 0 ? StateOfCode(FC.StateCode[i - 1]) : MeanderState::Nothing;
  return NextMeanderState(tr, prev, i, dI, dM, dV, flaw);
}

double MeanderPulseCurrent(MeanderState state) {
  using S = MeanderState;
  // The delay states keep the current of the pulse before them.
  switch (state) {
    case S::SwitchToPositivePulse:
    case S::PositivePulse:
    case S::DelayNegativePulse:
      return FC_online.PositivePulseCurrent;
    case S::SwitchToNegativePulse:
    case S::NegativePulse:
    case S::DelayEndOfMeander:
      return -FC_online.NegativePulseCurrent;
    default:
      return 0;
  }
}

// ---- Features
// -------------------------------------------------------------------------------------------------

namespace {

// A non-finite value in any of these features of entry k flags its meander; the estimate arrays
// are not checked.
bool EntryFinite(std::size_t k) {
  for (const MeanderArray* a :
       {&MeanderTime, &MeanderPulseV, &MeanderSubV, &MeanderVT, &MeanderNegPulseDur, &MeanderTrueI,
        &MeanderTrueG, &MeanderMeanI, &MeanderPosPulseDur, &MeanderDV, &MeanderDVdt})
    if (!std::isfinite((*a)[k])) return false;
  return true;
}

}  // namespace

void ForgetMeanders() {
  MeanderCount = -2;
  FlawCount = 0;
}

bool AnalyzeMeanders() {
  using S = MeanderState;
  ForgetMeanders();
  const std::int32_t n = FC.Sweep;
  if (n < 1 || n > Init::kMaxSweeps || !FC.IsAllocated()) return false;
  if (!InitMeanderTiming()) return false;
  const std::int32_t s = ExcludeSteps;
  // The last three samples are never analysed; a range that is empty returns true with no
  // meanders.
  const std::int32_t last = std::min(Init::SweepLength[static_cast<std::size_t>(n)] - 3, FC_online.LastStep);
  if (last < s) return true;

  const double* CV = FC.CorrectedV.get();
  const double dt = Init::SweepDt * 1000;
  const double f = MathMy::FirstOrderFactor(dt / 0.5);
  const bool correctVus = FCOptions::Form1.CorrectVus70;
  std::int32_t flaw = 0, nIPI = 0, nPeriod = 0;
  std::size_t k = 0;
  bool positiveSeen = false, endSeen = false, full = false;
  // Vend and tEnd start one sample earlier, so the first dV/dt never divides by zero.
  double Vmax = CV[s], Vend = CV[s - 1], tEnd = (s - 1) * dt, subMean = CV[s];
  double Ifilt = FC.TrueI[s], Gfilt = FC.TrueG[s], mMean = FC.Meander[s];

  for (std::int32_t i = s; i <= last; ++i) {
    const double t = i * dt;
    const double V = CV[i], Vp = CV[i - 1];
    // The negated comparison also flags a V that is not a number; |V| of 150 or more is a flaw.
    if (std::abs(V - Vp) > VJumpLimit || !(std::abs(V) < kVLimit)) flaw = 1;
    if (FC.FlawMark[i] == 1) flaw = 1;
    double Ai = FC.TrueI[i];
    const double Bi = FC.TrueG[i];
    if (correctVus) Ai += 70 * Bi;
    switch (StateOfCode(FC.StateCode[i])) {
      case S::SwitchToPositivePulse:
        // Slope from the end of the last meander to this switch.
        MeanderDVdt[k] = (V - Vend) / (t - tEnd);
        MeanderVT[k] = std::min(Vp, V);
        MeanderSubV[k] = subMean;
        MeanderPosPulseDur[k] = t;
        Vmax = V;
        positiveSeen = true;
        break;
      case S::PositivePulse:
      case S::DelayNegativePulse:
        Vmax = std::max(V, Vmax);
        break;
      case S::SwitchToNegativePulse:
        MeanderTime[k] = t;
        MeanderPulseV[k] = std::max(V, Vmax);
        // Until now the entry held the switch time; here it becomes the pulse's duration.
        MeanderPosPulseDur[k] = t - MeanderPosPulseDur[k];
        MeanderDV[k] = MeanderPulseV[k] - MeanderVT[k];
        if (MeanderPosPulseDur[k] > 0)
          MeanderDV[k] = MeanderDV[k] / MeanderPosPulseDur[k] * FC_online.PositivePulseDuration;
        MeanderTrueI[k] = Ifilt;
        MeanderTrueG[k] = Gfilt;
        MeanderMeanI[k] = mMean;
        nPeriod = 0;
        Ifilt = Ai;
        Gfilt = Bi;
        MeanderNegPulseDur[k] = t;
        break;
      case S::EndOfMeander:
        MeanderNegPulseDur[k] = t - MeanderNegPulseDur[k];
        tEnd = t;
        Vend = V;
        // subMean restarts so the next interval's mean holds that interval alone.
        subMean = 0;
        nIPI = 0;
        // Without its own positive pulse the entry still holds the previous meander's start. The meander open
        // when the range begins goes to entry 0, which is never read, so it is not judged.
        if (endSeen && (!positiveSeen || !EntryFinite(k))) flaw = 1;
        positiveSeen = false;
        endSeen = true;
        if (flaw == 1) {
          ++FlawCount;
          flaw = 0;
        } else if (++k > static_cast<std::size_t>(kMaxMeander)) {
          std::string m = "More than ";
          TextNumbers::AppendInt(m, kMaxMeander);
          m += " meanders in the sweep; the analysis stopped at ";
          TextNumbers::AppendFixed(m, t, 0, 3);
          FCOptions::Warn(m + " ms.");
          full = true;  // the complete meanders so far stand
        }
        break;
      case S::InterPulseInterval:
        ++nIPI;
        // Running mean: with nIPI 3, subMean = (2·subMean + V) / 3.
        subMean = ((nIPI - 1) * subMean + V) / nIPI;
        Ifilt += (Ai - Ifilt) * f;
        Gfilt += (Bi - Gfilt) * f;
        break;
      default:
        break;
    }
    if (full) break;
    ++nPeriod;
    // Mean of the meander command since the last negative switch, which set nPeriod to 0.
    mMean = ((nPeriod - 1) * mMean + FC.Meander[i]) / nPeriod;
    Init::SampleTime = t;
  }
  // E.g. three meanders end without flaws: k is 3 and MeanderCount 1.
  MeanderCount = static_cast<std::int32_t>(k) - 2;
  return true;
}

// ---- Plots
// ----------------------------------------------------------------------------------------------------

double AlignedTime(double t, std::int32_t& cursor) {
  // With alignment on, t becomes the time since the last stimulus; cursor is carried across the
  // calls of one pass.
  if (FCOptions::Form1.AlignToStimuli) ExtracelStim::TimeSinceLastStimulus(t, cursor);
  return t;
}

namespace {

struct Points {
  std::vector<double> x, y;
  void Add(double px, double py) {
    x.push_back(px);
    y.push_back(py);
  }
};

void Send(FCOptions::Series series, const Points& p) {
  FCOptions::AddPoints(series, p.x, p.y);
}

std::int32_t SkipOption() {
  const double skip = FCOptions::Form1.Skip;
  // Below 1 or not a number gives 1; 1e6 or more is capped there.
  if (!(skip >= 1)) return 1;
  return skip >= 1e6 ? 1000000 : static_cast<std::int32_t>(skip);
}

}  // namespace

void DrawMeanderFeatures() {
  using FCOptions::Series;
  NoteEstimatesOfDrawnRecording(false);
  for (Series s : {Series::V, Series::Ireal, Series::Stimuli, Series::Iextract, Series::TrueI, Series::TrueG,
                   Series::Markers})
    FCOptions::ClearSeries(s);
  const std::int32_t n = FC.Sweep;
  const double* Ireal =
      n >= 1 && n <= Init::kMaxSweeps ? Init::SweepMatrix.Plane(Init::kPlaneIreal, n) : nullptr;
  if (Ireal && FC.IsAllocated()) {
    const std::int32_t skip = SkipOption();
    // At most 560000 V points: e.g. skip 2 ends at index 1119999 at the latest.
    const std::int64_t end = std::min<std::int64_t>(Init::SweepLength[static_cast<std::size_t>(n)],
                                                    static_cast<std::int64_t>(skip) * 560000 - 1);
    Points v, ireal, trueI, trueG, markers;
    std::int32_t cursor = 0;
    for (std::int64_t j = 0; j <= end; j += skip) {
      const auto i = static_cast<std::int32_t>(j);
      const double x = AlignedTime(i * Init::SweepDt * 1000, cursor);
      v.Add(x, FC.CorrectedV[i]);
      // Ireal, TrueI and TrueG take one point per ten indexes.
      if (i % 10 == 0) {
        ireal.Add(x, Ireal[i]);
        trueI.Add(x, FC.TrueI[i]);
        trueG.Add(x, FC.TrueG[i]);
      }
      if (FC.SwitchMark[i] == 1) markers.Add(x, FC.CorrectedV[i]);
    }
    Send(Series::V, v);
    Send(Series::Ireal, ireal);
    Send(Series::TrueI, trueI);
    Send(Series::TrueG, trueG);
    Send(Series::Markers, markers);
  }
  FCOptions::ProcessEvents();

  for (Series s :
       {Series::PulseV, Series::SubV, Series::NegPulseDur, Series::VT, Series::DVdt, Series::Pointer})
    FCOptions::ClearSeries(s);
  Points pulseV, subV, negDur, vt, pointer, dvdt;
  std::int32_t cursor = 0;
  for (std::int32_t k = 1; k <= MeanderCount; ++k) {
    const auto e = static_cast<std::size_t>(k);
    const double x = AlignedTime(MeanderTime[e], cursor);
    pulseV.Add(x, MeanderPulseV[e]);
    subV.Add(x, MeanderSubV[e]);
    negDur.Add(x, MeanderNegPulseDur[e]);
    vt.Add(x, MeanderVT[e]);
    const double j = std::trunc(MeanderTime[e] / 1000 / Init::SweepDt);
    // The pointer sits on Ireal at the meander's sample, when that index lies in the sweep.
    if (Ireal && j >= 0 && j <= Init::SweepLength[static_cast<std::size_t>(n)])
      pointer.Add(x, Ireal[static_cast<std::size_t>(j)]);
    dvdt.Add(x, MeanderDVdt[e]);
  }
  Send(Series::PulseV, pulseV);
  Send(Series::SubV, subV);
  Send(Series::NegPulseDur, negDur);
  Send(Series::VT, vt);
  Send(Series::Pointer, pointer);
  Send(Series::DVdt, dvdt);

  std::string label = "Number of flaws=";
  TextNumbers::AppendInt(label, FlawCount, 3);
  FCOptions::SetLabel(FCOptions::Label::FlawCount, label);
  FCOptions::ProcessEvents();
}

void DrawFeatureCorrelations() {
  const FCOptions::FiringClampOptions& o = FCOptions::Form1;
  const std::array<const MeanderArray*, FCOptions::kCorrelationFeatures> features = {
      &MeanderSubV, &MeanderNegPulseDur, &MeanderVT, &MeanderDV, &MeanderPulseV, &MeanderDVdt};
  for (int g = 0; g < 2; ++g) {
    const bool againstG = g == 1;
    const MeanderArray& x = againstG ? MeanderTrueG : MeanderTrueI;
    const auto& checked = againstG ? o.PlotAgainstG : o.PlotAgainstI;
    for (int f = 0; f < FCOptions::kCorrelationFeatures; ++f) {
      // Unchecked features and an empty analysis add nothing.
      if (!checked[static_cast<std::size_t>(f)] || MeanderCount < 1) continue;
      const auto count = static_cast<std::size_t>(MeanderCount);
      // Entries 1 to MeanderCount of both arrays.
      FCOptions::AddPoints(FCOptions::CorrelationSeries(againstG, f), std::span(x).subspan(1, count),
                           std::span(*features[static_cast<std::size_t>(f)]).subspan(1, count));
    }
  }
  FCOptions::ProcessEvents();
}

void ClearFCSeries() {
  for (int g = 0; g < 2; ++g)
    for (int f = 0; f < FCOptions::kCorrelationFeatures; ++f)
      FCOptions::ClearSeries(FCOptions::CorrelationSeries(g == 1, f));
}

// ---- Files
// ----------------------------------------------------------------------------------------------------

bool WriteCalibrationTable(std::string_view action) {
  const std::string path = kCalibrationTable;
  // "Clean" removes the table instead of adding to it.
  if (action == "Clean") return FCFiles::Remove(path);
  std::string text;
  // Rows are appended to the table already on disk; a failed read stops with a warning.
  if (const Files::Result read = Reading::ReadWhole(path, text); read.IsFailed()) {
    FCOptions::Warn(read.message);
    return false;
  }
  // A table someone left without its last line end would glue our first row onto its last.
  if (!text.empty() && text.back() != '\n') text += TextNumbers::kEol;
  for (std::int32_t k = 1; k <= MeanderCount; ++k) {
    const auto e = static_cast<std::size_t>(k);
    const double row[] = {MeanderTrueI[e],       MeanderTrueG[e], MeanderVT[e],
                          MeanderDV[e],          MeanderSubV[e],  MeanderPulseV[e],
                          MeanderNegPulseDur[e], MeanderDVdt[e],  MeanderTime[e]};
    // A row that is not a number stops before anything is written, so the file stays as it was.
    if (!FCFiles::AppendRow(text, row)) {
      std::string m = "Meander ";
      TextNumbers::AppendInt(m, k);
      FCOptions::Warn(m + " has a value that is not a number; nothing was added to \"" + path + "\".");
      return false;
    }
  }
  // Nothing at all to write removes the file.
  if (text.empty()) return FCFiles::Remove(path);
  return FCFiles::Rewrite(path, text);
}

bool WriteTrueIG() {
  const std::int32_t n = Init::CurrentSweep;
  if (n < 1 || n > Init::kMaxSweeps) return false;
  const std::int32_t L = Init::SweepLength[static_cast<std::size_t>(n)];
  const double dt = Init::SweepDt * 1000;
  std::string text;
  // Room for one row of about 28 characters per ten samples.
  text.reserve(static_cast<std::size_t>(L / 10 + 1) * 28);
  for (std::int32_t i = 0; i <= L; i += 10) {
    double I = 0, g = 0, C = 0;
    // The command is read two samples before the row's time.
    Reading::ProtocolCommand((i - 2) * dt, I, g, C);
    const double row[] = {i * dt, I, g};
    if (!FCFiles::AppendRow(text, row)) {
      FCOptions::Warn(std::string("The command of the recording is not a number; \"") + kTrueIGFile +
                      "\" was not written.");
      return false;
    }
  }
  return FCFiles::Rewrite(kTrueIGFile, text);
}

Approximation ApproximateSurfaces() {
  using ApproximateFC::FeatureTypeOf;
  const FCOptions::FiringClampOptions& o = FCOptions::Form1;
  const int types[] = {FeatureTypeOf(o.TypeZ1), FeatureTypeOf(o.TypeZ2), FeatureTypeOf(o.TypeZ3)};
  // All three or none: a z1 refitted beside the z2 of an earlier table would be estimated from as one set
  // while the labels still showed the former z1.
  auto fitted = Surfaces;
  for (std::size_t s = 1; s <= 3; ++s)
    if (!ApproximateFC::FitSurface(types[s - 1], fitted[s])) return Approximation::NotFitted;
  Surfaces = fitted;
  std::string lines[2];
  // Only z1 and z2 get an equation line and a label.
  for (std::size_t s = 1; s <= 2; ++s) {
    const ApproximateFC::TSurface& f = Surfaces[s];
    std::string& l = lines[s - 1];
    l = s == 1 ? "z1=(" : "z2=(";
    TextNumbers::AppendFixed(l, f.k1, 7, 4);
    l += ")*x*y+(";
    TextNumbers::AppendFixed(l, f.b1, 7, 4);
    l += ")*x+(";
    TextNumbers::AppendFixed(l, f.k2, 6, 3);
    l += ")*y+(";
    TextNumbers::AppendFixed(l, f.b2, 7, 3);
    l += ")";
  }
  FCOptions::SetLabel(FCOptions::Label::EquationZ1, lines[0]);
  FCOptions::SetLabel(FCOptions::Label::EquationZ2, lines[1]);
  std::string text = lines[0];
  text += TextNumbers::kEol;
  text += lines[1];
  text += TextNumbers::kEol;
  const bool written = FCFiles::Rewrite(kEquationsFile, text);
  if (const auto& show = FCOptions::CurrentSink().ShowEstimations) show();
  // Equations not written still count as fitted: Surfaces already changed.
  return written ? Approximation::Written : Approximation::EquationsNotWritten;
}

bool ApproximateAndWriteEquations() {
  // False both when not fitted and when the equations were not written.
  return ApproximateSurfaces() == Approximation::Written;
}

}  // namespace AnalyzeFC
