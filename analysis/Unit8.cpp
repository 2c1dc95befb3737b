/*
 * Keeps two potential traces of one cell, V1 and V2, copied from the viewer's current sweep (or V2
 * set to a constant), smooths both, and solves the two current balances at each sample for GE and
 * GI. All six arrays share one block that is allocated on first use. Each mark or smoothing change
 * re-smooths both traces with the last weight and passes. ShiftSamples offsets V2 against V1 and
 * is read anew from the box before each use. SampleRange bounds the rows where both traces exist,
 * and the point and file routines walk those rows thinned by Skip.
 */
#include "Unit8.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Init.h"
#include "ReadWrite_pars.h"
#include "TextNumbers.h"

namespace Unit8 {

double* MarkedV1 = nullptr;
double* MarkedV2 = nullptr;
double* SmoothV1 = nullptr;
double* SmoothV2 = nullptr;
double* SplitGE = nullptr;
double* SplitGI = nullptr;
std::int32_t MarkedLen1 = 0, MarkedLen2 = 0;
std::int32_t ShiftSamples = 0;
double MarkedDt1 = 0, MarkedDt2 = 0;
bool V2Marked = false;

namespace {

// Owns the block that the six public pointers point into. Reset zeroes it but keeps it allocated.
std::unique_ptr<double[]> storage;

// All six arrays in one block, zero at first. False when memory is short.
bool EnsureArrays() {
  if (storage) return true;
  try {
    // make_unique for an array value-initialises it, so every array starts at zero.
    storage = std::make_unique<double[]>(6 * Init::kSweepLength);
  } catch (const std::bad_alloc&) {
    return false;
  }
  double* p = storage.get();
  for (double** a : {&MarkedV1, &MarkedV2, &SmoothV1, &SmoothV2, &SplitGE, &SplitGI}) {
    *a = p;
    p += Init::kSweepLength;
  }
  return true;
}

const char* kNoMemory = "Not enough memory for the marked traces.";

// The sweep shown now, or why there is none.
std::string CurrentSweepSamples(const double*& samples, std::int32_t& last) {
  using namespace Init;
  if (CurrentSweep < 1 || CurrentSweep > kMaxSweeps || CurrentSweep > NumberOfSweeps ||
      !SweepMatrix.IsAllocated(CurrentSweep) || !(SweepDt > 0) || !std::isfinite(SweepDt))
    return "No sweep is loaded: load a recording first.";
  samples = SweepMatrix.Plane(kPlaneV, CurrentSweep);
  // The clamp keeps the copy of last + 1 samples inside an array of kSweepLength.
  last = std::clamp(SweepLength[static_cast<std::size_t>(CurrentSweep)], 0, kSweepLastIndex);
  return {};
}

// Negative iterations pass this check and become 0 passes in SmoothMarkedTraces.
bool Valid(double w, double iterations, std::string& why) {
  if (!(w > -1 && w < 1)) {
    why =
        "\"Filter weight\" must lie between -1 and 1 (exclusive): at 1 the smoothing sticks, beyond it "
        "it grows without bound.";
    return false;
  }
  if (!std::isfinite(iterations) || iterations > 1000) {
    why = "\"Iterations\" must be at most 1000.";
    return false;
  }
  return true;
}

// Each pass is a forward first-order recursion on the already smoothed previous sample. With w =
// 0.5, the samples 0, 2, 2 become 0, 1, 1.5 after one pass. With w = 0, or with 0 passes, the copy
// is unchanged.
void Smooth(const double* marked, double* smooth, std::int32_t len, double w, std::int32_t passes) {
  for (std::int32_t k = 0; k <= len; ++k) smooth[k] = marked[k];
  for (std::int32_t p = 0; p < passes; ++p)
    for (std::int32_t k = 1; k <= len; ++k) smooth[k] = w * smooth[k - 1] + (1 - w) * smooth[k];
}

// The last settings the smoothing ran with, so a new mark is smoothed alike.
double lastWeight = 0;
std::int32_t lastPasses = 1;

void SmoothBoth() {
  Smooth(MarkedV1, SmoothV1, MarkedLen1, lastWeight, lastPasses);
  Smooth(MarkedV2, SmoothV2, MarkedLen2, lastWeight, lastPasses);
}

double RowTime(std::int32_t i) {
  // Both traces are timed with V1's interval; SampleRange refuses marks whose intervals differ.
  return i * MarkedDt1;
}

}  // namespace

std::string MarkZeroCurrent() {
  const double* samples = nullptr;
  std::int32_t last = 0;
  if (std::string why = CurrentSweepSamples(samples, last); !why.empty()) return why;
  if (!EnsureArrays()) return kNoMemory;
  MarkedLen1 = last;
  MarkedDt1 = Init::SweepDt;
  // While V2 is unmarked, its length follows V1's, so the range covers V1 paired with V2's zeros.
  if (MarkedLen2 == 0) MarkedLen2 = MarkedLen1;
  std::copy(samples, samples + last + 1, MarkedV1);
  SmoothBoth();
  return {};
}

std::string MarkAtCurrent() {
  const double* samples = nullptr;
  std::int32_t last = 0;
  if (std::string why = CurrentSweepSamples(samples, last); !why.empty()) return why;
  if (!EnsureArrays()) return kNoMemory;
  MarkedLen2 = last;
  MarkedDt2 = Init::SweepDt;
  V2Marked = true;
  std::copy(samples, samples + last + 1, MarkedV2);
  SmoothBoth();
  return {};
}

std::string SetConstantV2(double volts) {
  if (!std::isfinite(volts)) return "The constant voltage is not a number.";
  // The constant takes V1's length: before V1 it would be one sample long, and a V1 marked later would be
  // paired with zeros after it while V2 counts as set.
  if (!MarkedV1 || MarkedDt1 <= 0)
    return "Mark the trace at 0-current first: the constant voltage takes its length.";
  if (!EnsureArrays()) return kNoMemory;
  MarkedLen2 = MarkedLen1;
  MarkedDt2 = MarkedDt1;
  V2Marked = true;
  std::fill(MarkedV2, MarkedV2 + MarkedLen2 + 1, volts);
  SmoothBoth();
  return {};
}

std::string SmoothMarkedTraces(const Settings& s) {
  std::string why;
  if (!Valid(s.weight, s.iterations, why)) return why;
  lastWeight = s.weight;
  // Truncation gives 2 passes for 2.7, and 0 for any negative count.
  lastPasses = static_cast<std::int32_t>(std::max(0.0, std::trunc(s.iterations)));
  if (!EnsureArrays()) return kNoMemory;
  SmoothBoth();
  return {};
}

std::string UpdateShift(const Settings& s) {
  // Before V1 is marked, the sweep's interval is used.
  const double dt = MarkedDt1 > 0 ? MarkedDt1 : Init::SweepDt;
  if (!(dt > 0) || !std::isfinite(dt)) return "No sweep is loaded: the time shift has no samples to count.";
  if (!std::isfinite(s.shiftMs)) return "The time shift is not a number.";
  const double q = s.shiftMs / 1000 / dt;
  // 0.3 ms at 0.1 ms is 2.9999999999999996 in binary: a shift meant as whole samples stays whole.
  const double nearest = std::round(q);
  // Away from a whole number the shift truncates toward zero: 0.25 ms at 0.1 ms gives 2 samples,
  // and -0.25 ms gives -2.
  const double samples = std::abs(q - nearest) <= 1e-9 * std::max(1.0, std::abs(q)) ? nearest : std::trunc(q);
  ShiftSamples = static_cast<std::int32_t>(std::clamp(samples, -static_cast<double>(Init::kSweepLastIndex),
                                                      static_cast<double>(Init::kSweepLastIndex)));
  return {};
}

Range SampleRange() {
  Range r;
  if (!MarkedV1) return r;
  // Marks of different sampling cannot be paired sample by sample.
  if (MarkedDt2 > 0 && MarkedDt1 > 0 && MarkedDt2 != MarkedDt1) return r;
  // The bounds keep i + ShiftSamples within 0..MarkedLen2. For example, with both lengths 100 and
  // a shift of -3, rows 3..100 pair with V2 samples 0..97. A shift of 5 gives rows 0..95.
  r.first = std::max(0, -ShiftSamples);
  r.last = std::min(MarkedLen1, MarkedLen2 - ShiftSamples);
  return r;
}

std::int32_t SkipOf(const Settings& s) {
  // A NaN skip also gives 1.
  if (!(s.skip >= 1)) return 1;
  if (s.skip > Init::kSweepLastIndex) return Init::kSweepLastIndex;
  return static_cast<std::int32_t>(std::trunc(s.skip));
}

namespace {
template <class F>
void ForPlottedRows(const Settings& s, F&& f) {
  const Range r = SampleRange();
  const std::int32_t skip = SkipOf(s);
  for (std::int32_t i = r.first; i <= r.last; ++i)
    if (i == 0 || i % skip == 0) f(i);
}
}  // namespace

void TracePoints(const Settings& s, Points& v1, Points& v2) {
  v1.clear();
  v2.clear();
  // The refusal text is dropped, and a refused shift keeps the previous ShiftSamples.
  UpdateShift(s);
  ForPlottedRows(s, [&](std::int32_t i) {
    v1.emplace_back(RowTime(i), SmoothV1[i]);
    v2.emplace_back(RowTime(i), SmoothV2[i + ShiftSamples]);
  });
}

void ConductancePoints(const Settings& s, Points& ge, Points& gi) {
  ge.clear();
  gi.clear();
  UpdateShift(s);
  ForPlottedRows(s, [&](std::int32_t i) {
    ge.emplace_back(RowTime(i), SplitGE[i]);
    gi.emplace_back(RowTime(i), SplitGI[i]);
  });
}

std::string SplitConductances(const Settings& s, std::string& hint) {
  hint.clear();
  if (!MarkedV1 || MarkedDt1 <= 0) return "Mark the trace at 0-current first.";
  if (MarkedDt2 > 0 && MarkedDt2 != MarkedDt1)
    return "V1 and V2 were sampled at different intervals and cannot be paired sample by sample.";
  for (double v : {s.Ip, s.VE, s.VI, s.Ra, s.GL, s.VL})
    if (!std::isfinite(v)) return "A value of the window is not a number.";
  if (std::string why = UpdateShift(s); !why.empty()) return why;
  if (!V2Marked)
    hint =
        "V2 has not been marked: the split pairs V1 with zeros. Mark a trace at a known current or set a "
        "constant voltage.";
  // The drop is in mV: pA times MOhm gives µV, so -40 pA across 50 MOhm is -2 mV.
  const double dV = s.Ip * s.Ra / 1000;
  const Range r = SampleRange();
  for (std::int32_t i = r.first; i <= r.last; ++i) {
    const double a = SmoothV1[i];
    const double b = SmoothV2[i + ShiftSamples] - dV;
    // d and dp are the Cramer determinants of the two balances, and dp equals -d. Both vanish when
    // a = b or VE = VI.
    const double d = (a - s.VI) * (b - s.VE) - (b - s.VI) * (a - s.VE);
    const double gi = -(s.GL * ((a - s.VL) * (b - s.VE) - (b - s.VL) * (a - s.VE)) + s.Ip * (a - s.VE)) / d;
    const double dp = (a - s.VE) * (b - s.VI) - (b - s.VE) * (a - s.VI);
    const double ge = -(s.GL * ((a - s.VL) * (b - s.VI) - (b - s.VL) * (a - s.VI)) + s.Ip * (a - s.VI)) / dp;
    const bool solvable = std::abs(d) > 1e-8 && std::isfinite(gi) && std::isfinite(ge);
    // An unsolvable sample repeats the previous result, and the first row of the range gets 0.
    SplitGI[i] = solvable ? gi : (i > r.first ? SplitGI[i - 1] : 0);
    SplitGE[i] = solvable ? ge : (i > r.first ? SplitGE[i - 1] : 0);
  }
  return {};
}

Files::Result WriteBrenkConductances(const Settings& s, const std::string& path) {
  std::string text;
  UpdateShift(s);
  // Without V1 an empty text is still passed on to replace the file.
  if (MarkedV1) {
    ForPlottedRows(s, [&](std::int32_t i) {
      // V2 as marked, at index i; past its end (a negative shift) its last sample.
      const double v2 = MarkedV2[std::min(i, MarkedLen2)];
      const double fields[5] = {RowTime(i), SplitGE[i], SplitGI[i], MarkedV1[i], v2};
      for (int k = 0; k < 5; ++k) {
        if (k) text += ' ';
        // Non-finite values are written as 0.
        TextNumbers::AppendFixed(text, std::isfinite(fields[k]) ? fields[k] : 0, 8, 3);
      }
      text += "\r\n";
    });
  }
  Files::Result written = ReadWrite_pars::ReplaceFileWhole(path, text);
  if (!written.IsDone())
    written.message = "\"" + std::string(kOutputFile) + "\" cannot be written: " + written.message;
  return written;
}

void Reset() {
  // The block and the six pointers stay, so later marks reuse the same memory.
  if (storage) std::fill(storage.get(), storage.get() + 6 * Init::kSweepLength, 0.0);
  MarkedLen1 = MarkedLen2 = ShiftSamples = 0;
  MarkedDt1 = MarkedDt2 = 0;
  V2Marked = false;
  lastWeight = 0;
  lastPasses = 1;
}

}  // namespace Unit8
