#include "Analyzer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/text/TextNumbers.h"
#include "recordings/Init.h"
#include "recordings/MathMy.h"

namespace Analyzer {

std::int32_t SpikeCount = 0;
SpikeArray SpikeISI{};
SpikeArray SpikePeakTime{};
SpikeArray SpikeVpeak{};
SpikeArray SpikeVT{};
SpikeArray SpikeWidthAP{};
SpikeArray SpikeVAHP{};
SpikeArray SpikeVAHPfast{};
SpikeArray SpikeVav{};
SpikeArray SpikeVTTime{};
std::array<std::int32_t, kMaxSpikes + 1> SpikeVTIndex{};
std::int32_t SpikesBeyondLimit = 0;
double CurvatureScale = 2;

namespace {

// The detector's dead time after a spike, s.
constexpr double kDeadTime = 0.001;
// How far before a spike the threshold search may start, s.
constexpr double kThresholdLookBack = 0.008;
// Beyond any sweep: sample indices computed from times are limited to it before the int conversion.
constexpr std::int32_t kFarIndex = 1'000'000'000;

// Trunc(x) as a sample index, range-checked: below `low` gives `low`, above `high` (or NaN) gives `high`.
std::int32_t TruncIndex(double x, std::int32_t low, std::int32_t high) {
  if (!(x < static_cast<double>(high))) return high;
  if (x < static_cast<double>(low)) return low;
  return std::max(low, static_cast<std::int32_t>(std::trunc(x)));
}

// The potential of sweep n; nullptr for a sweep never stored (reading allocates nothing).
const double* SweepV(std::int32_t n) {
  if (n < 1 || n > Init::kMaxSweeps) return nullptr;
  return std::as_const(Init::SweepMatrix).Plane(Init::kPlaneV, n);
}

}  // namespace

DetectorCriteria CriteriaFor(double dt) {
  DetectorCriteria c;
  c.V_min = Init::SpikeCriteria[0];
  c.dVdt_min = Init::SpikeCriteria[1];
  c.d2Vdt2_min = Init::SpikeCriteria[2];
  c.dt_ms = dt * 1000.0;
  return c;
}

void SpikeDetectorStep(const DetectorCriteria& c, TSpikeDetector& d, double t, double V, double V1,
                       double V2) {
  if (d.State == 2 || d.LastSpikeTime + kDeadTime > t) d.State = 0;
  if (d.State != 1 && V < c.V_min) d.State = 3;
  if (d.State != 3 && d.State != 1) return;
  if (V <= c.V_min) return;
  const double dt = c.dt_ms;
  const double slope = MathMy::MinReal((V - V2) / (2 * dt), (V - V1) / dt);
  if (slope > c.dVdt_min) {
    d.State = 1;
    return;
  }
  if (d.State == 1 && (V - 2 * V1 + V2) / (dt * dt) < -c.d2Vdt2_min) {
    d.State = 2;
    d.LastSpikeTime = t;
  }
}

void SpikeDetectorStep(double& LastSpikeTime, std::int32_t& State, double t, double V, double V1, double V2) {
  TSpikeDetector d{State, LastSpikeTime};
  SpikeDetectorStep(CriteriaFor(Init::SweepDt), d, t, V, V1, V2);
  State = d.State;
  LastSpikeTime = d.LastSpikeTime;
}

void SpikeThresholdByCurvature(const double* V, std::int32_t last, double dt, std::int32_t i, std::int32_t k,
                               std::int32_t rearmed) {
  const double delta = dt * 1000.0;
  const std::int32_t fromWindow = TruncIndex(Init::WindowStart / 1000.0 / dt, -kFarIndex, kFarIndex) + 5;
  // The search reads one sample either side of each step: it starts at sample 1 and ends one short of the
  // sweep's last sample.
  const std::int32_t start = std::clamp(std::max(fromWindow, i - TruncIndex(kThresholdLookBack / dt, 0, i)),
                                        std::int32_t{1}, std::max(last, std::int32_t{1}));
  const std::int32_t end = std::min(i, last - 1);
  // In a fast train 8 ms reach back over the spike before, whose upstroke and top have the larger curvature:
  // this spike would take that spike's threshold and, from there, its peak and AHP. Only samples after that
  // spike has fallen back below V_min may hold this one's threshold (one sample before the sample of maximal
  // curvature). The smoothed derivatives still run from the start of the look-back: started afresh on the
  // noisy top of the spike before, they would see its noise as the sharpest bend of the sweep.
  const std::int32_t first = rearmed >= 0 && rearmed < kFarIndex ? std::max(start, rearmed + 1) : start;
  std::int32_t best = first;
  if (start <= end) {
    double d1 = (V[start + 1] - V[start]) / delta;
    double d2 = (V[start + 1] - 2 * V[start] + V[start - 1]) / (delta * delta);
    const double a2 = MathMy::FirstOrderFactor(delta / 0.1);
    const double a1 = MathMy::FirstOrderFactor(delta / 0.5);
    const double s2 = CurvatureScale * CurvatureScale;
    double kappaMax = 0;
    for (std::int32_t j = start; j <= end; ++j) {
      d2 += ((V[j + 1] - 2 * V[j] + V[j - 1]) / (delta * delta) - d2) * a2;
      d1 += ((V[j + 1] - V[j]) / delta - d1) * a1;
      if (j >= first && d1 > 1e-6) {
        const double kappa = d2 / MathMy::PowerReal(s2 + d1 * d1, 1.5);
        if (kappa > kappaMax) {
          kappaMax = kappa;
          best = j;
        }
      }
    }
  }
  const std::int32_t index = std::min(best - 1, last);
  SpikeVT[static_cast<std::size_t>(k)] = V[index];
  SpikeVTTime[static_cast<std::size_t>(k)] = index * dt;
  SpikeVTIndex[static_cast<std::size_t>(k)] = index;
}

namespace {

// Where the half level is crossed between samples j and j+1: on the line through j-1 and j, as the width
// has always been measured, unless that point lies outside [j, j+1] (a flat step before j sends it far);
// then between j and j+1.
double CrossingTime(const double* V, std::int32_t j, double half, double dt) {
  if (j >= 1 && std::fabs(V[j] - V[j - 1]) > 1e-6) {
    const double t = (j - 1) * dt + (half - V[j - 1]) / (V[j] - V[j - 1]) * dt;
    if (t >= j * dt && t <= (j + 1) * dt) return t;
  }
  return j * dt + (half - V[j]) / (V[j + 1] - V[j]) * dt;
}

}  // namespace

void SpikeFeatures(const double* V, std::int32_t last, double dt, std::int32_t k, std::int32_t detected) {
  const auto kk = static_cast<std::size_t>(k);
  const double delta = dt * 1000.0;
  const std::int32_t i0 = std::clamp(SpikeVTIndex[kk], std::int32_t{0}, last);
  const std::int32_t nWin = TruncIndex(Init::SpikeCriteria[3] / dt, -1, kFarIndex);
  const double VT0 = V[i0];
  const double windowEnd = Init::WindowEnd / 1000.0;

  // The span: up to TimeWindow, the window end, the sweep's end, or the foot of the next spike's upstroke.
  std::int32_t j = i0;
  if (i0 < last) {
    const DetectorCriteria c = CriteriaFor(dt);
    // A private detector, started from this spike's own detection, repeats what the sweep's detector does
    // next and so finds the next upstroke.
    const std::int32_t from = std::clamp(detected, i0 + 1, last);
    TSpikeDetector private_{1, -888};
    for (j = i0 + 1;; ++j) {
      const double tj = j * dt;
      if (j == from) private_ = {2, tj};
      if (j > from) SpikeDetectorStep(c, private_, tj, V[j], V[j - 1], V[j - 2]);
      if (j > from && private_.State == 1) {
        // The sample where the detector sees the next upstroke can be the next spike's peak itself (at
        // 0.4-0.5 ms a sample), and the samples rising steeply into it are that spike's too: the span
        // ends on the last sample before them, so that no sample of the next spike is measured as this
        // one's.
        const double steep = c.dVdt_min * c.dt_ms;
        --j;
        while (j > from && V[j] - V[j - 1] > steep) --j;
        break;
      }
      if (static_cast<std::int64_t>(j) - i0 == nWin || tj > windowEnd || j == last) break;
    }
  }
  const std::int32_t spanEnd = std::max(j, i0);
  double Vpeak = VT0;
  double tpeak = i0 * dt;
  for (std::int32_t m = i0 + 1; m <= spanEnd; ++m)
    if (V[m] > Vpeak) {
      Vpeak = V[m];
      tpeak = m * dt;
    }
  SpikeVpeak[kk] = Vpeak;
  SpikePeakTime[kk] = tpeak;

  // Width at half height: crossings from the threshold sample on; a width only after an upward crossing.
  const double half = (Vpeak + VT0) / 2;
  double tUp = 0, tDown = 0;
  bool up = false;
  // Cleared for the sweep, but entry 4100 is measured again by every spike past the limit: one that never
  // falls back to half height must not keep an earlier spike's width.
  SpikeWidthAP[kk] = 0;
  for (std::int32_t m = i0; m <= std::min(spanEnd, last - 1); ++m) {
    if (V[m] < half && V[m + 1] >= half) {
      tUp = CrossingTime(V, m, half, dt);
      up = true;
    } else if (up && V[m] > half && V[m + 1] <= half) {
      tDown = CrossingTime(V, m, half, dt);
      SpikeWidthAP[kk] = (tDown - tUp) * 1000.0;
    }
  }

  // AHP: the lowest potential after the downward crossing.
  double VAHP = Vpeak;
  for (std::int32_t m = i0 + 1; m <= spanEnd; ++m)
    if (m * dt > tDown && V[m] < VAHP) VAHP = V[m];
  SpikeVAHP[kk] = VAHP;

  // Fast AHP: from TimeSincePeak after the peak, the first sample whose slope exceeds the criterion.
  const double fastSlope = Init::AHPFastCriteria[0];
  const double fastFrom = tpeak + Init::AHPFastCriteria[1];
  std::int32_t m = i0;
  for (m = i0 + 1; m <= spanEnd; ++m) {
    if (m * dt > fastFrom) {
      const double back = V[m] - V[m - 1];
      const double slope = (m < last ? MathMy::SmallerMagnitude(V[m + 1] - V[m], back) : back) / delta;
      if (slope > fastSlope) break;
    }
    if (m == spanEnd) break;
  }
  SpikeVAHPfast[kk] = V[std::min(m, spanEnd)];
}

void DetectSpikes(const double* V, std::int32_t last, double dt) {
  for (SpikeArray* a : {&SpikePeakTime, &SpikeISI, &SpikeWidthAP, &SpikeVpeak, &SpikeVT}) a->fill(0.0);
  const double windowStart = Init::WindowStart / 1000.0;
  SpikePeakTime[0] = windowStart;
  SpikeCount = 0;
  SpikesBeyondLimit = 0;

  const DetectorCriteria c = CriteriaFor(dt);
  TSpikeDetector d;
  // The running mean of the interspike potential is kept as a sum and a count: the same mean without a
  // division per sample on the long subthreshold stretches.
  double vavSum = 0;
  std::int64_t nAv = 0;
  // Sum of the intervals of the spikes before the entry being written: entry 4100 is written again by every
  // spike past the limit, always measured from the detection of spike 4099.
  double isiBefore = 0;
  double isiSum = 0;
  // The first sample below V_min after the last spike detected in this sweep, counted or not: the spike
  // before is over there. -1 while there is none.
  std::int32_t rearmed = -1;
  std::int32_t lastDetected = -1;
  const double vavSlope = 5.0 * c.dt_ms;  // |dV| per sample below 5 mV/ms

  const std::int32_t nEnd = std::min(TruncIndex(Init::WindowEnd / 1000.0 / dt, -1, kFarIndex), last);
  for (std::int32_t j = 1; j <= nEnd; ++j) {
    const double t = j * dt;
    const double Vj = V[j];
    const double V1 = V[j - 1];
    SpikeDetectorStep(c, d, t, Vj, V1, V[j >= 2 ? j - 2 : 0]);
    // After a spike the detector arms only at a sample below V_min.
    if (d.State == 3 && rearmed < lastDetected) rearmed = j;
    if (d.State == 2) {
      if (t > windowStart) {
        if (nAv > 0) SpikeVav[static_cast<std::size_t>(SpikeCount)] = vavSum / static_cast<double>(nAv);
        if (SpikeCount < kMaxSpikes) {
          isiBefore = isiSum;
          ++SpikeCount;
        } else {
          ++SpikesBeyondLimit;
        }
        const auto k = static_cast<std::size_t>(SpikeCount);
        SpikeISI[k] = t - windowStart - isiBefore;
        isiSum = isiBefore + SpikeISI[k];
        SpikeThresholdByCurvature(V, last, dt, j, SpikeCount, rearmed);
        SpikeFeatures(V, last, dt, SpikeCount, j);
      }
      lastDetected = j;
      nAv = 0;
      vavSum = 0;
      SpikeVav[static_cast<std::size_t>(SpikeCount)] = 0;
    } else {
      // Without branches: on noise the slope test is a coin toss the processor cannot predict. Adding 0 for a
      // sample left out keeps the sum exactly as it was.
      const bool take = (Vj < -15.0) & (t - d.LastSpikeTime > 0.002) & (std::fabs(Vj - V1) < vavSlope);
      nAv += take;
      vavSum += Vj * static_cast<double>(take);
    }
  }
  if (nAv > 0) SpikeVav[static_cast<std::size_t>(SpikeCount)] = vavSum / static_cast<double>(nAv);
}

DetectResult DetectSpikes(std::int32_t n, bool firingClampSweep) {
  // A sweep not analysed has no spikes: left alone, the count and the message about spikes past the limit
  // would be read as this sweep's, though they belong to the sweep analysed before.
  const auto none = [](DetectResult why) {
    SpikeCount = 0;
    SpikesBeyondLimit = 0;
    return why;
  };
  if (firingClampSweep) return none(DetectResult::FiringClamp);
  if (n < 1 || n > Init::kMaxSweeps || !(Init::SweepDt > 0) || !std::isfinite(Init::SweepDt))
    return none(DetectResult::NoSweep);
  const double* V = SweepV(n);
  if (!V) return none(DetectResult::NoSweep);
  DetectSpikes(V, std::clamp(Init::SweepLength[static_cast<std::size_t>(n)], 0, Init::kSweepLastIndex),
               Init::SweepDt);
  return DetectResult::Analysed;
}

std::string DetectMessage() {
  if (SpikesBeyondLimit == 0) return {};
  return "More than 4100 spikes in the sweep: entry 4100 describes the last of them, with its interval from "
         "spike 4099.";
}

std::int32_t SuperimposeSpikes(std::int32_t sweep, std::vector<std::pair<double, double>>& points,
                               bool firingClampSweep) {
  points.clear();
  if (Init::NumberOfSweeps < 1) return 0;
  const std::int32_t n = std::clamp(sweep, std::int32_t{1}, std::min(Init::NumberOfSweeps, Init::kMaxSweeps));
  Init::CurrentSweep = n;
  DetectSpikes(n, firingClampSweep);
  const std::int32_t count = std::clamp(SpikeCount, std::int32_t{0}, kMaxSpikes);
  const double* V = SweepV(n);
  if (!V || !(Init::SweepDt > 0)) return 0;
  const std::int32_t last =
      std::clamp(Init::SweepLength[static_cast<std::size_t>(n)], 0, Init::kSweepLastIndex);
  points.reserve(static_cast<std::size_t>(last));
  std::int32_t m = 0;
  for (std::int32_t j = 1; j <= last; ++j) {
    const double t = j * Init::SweepDt;
    while (m < count && SpikePeakTime[static_cast<std::size_t>(m + 1)] <= t) ++m;
    const double t0 = m > 0 ? SpikePeakTime[static_cast<std::size_t>(m)] : 0.0;
    points.emplace_back((t - t0) * 1000.0, V[j]);
  }
  return n;
}

}  // namespace Analyzer
