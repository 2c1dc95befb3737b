/*
 * Builds the calibration signal set, scaled by a leak conductance G_L, and turns each signal into
 * a readable formula line. It estimates G_L as the mean of current step over potential step across
 * the stored trials, and derives firing-clamp pulse amplitudes from G_L. It also keeps a list of
 * calibration file names that is read from and written to a file and matched against table rows.
 * Signals and names are numbered from 1, and slot 0 is left empty.
 */
#include "DCUnit3.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Init_DC.h"
#include "ReadWrite_pars.h"
#include "ReadableNumbers.h"
#include "Reading.h"

namespace DCUnit3 {

std::array<TSignal, kMaxSignals + 1> CalibrationSignals{};
std::int32_t CalibrationSignalCount = 0;
std::vector<std::string> CalibrationFiles(1);
std::int32_t CalibrationFileCount = 0;

void TSignal::SetParams(std::int32_t kind, bool selected, double tI, double tG, double iStim, double gStim) {
  Kind = kind;
  Selected = selected;
  T_I = tI;
  T_g = tG;
  I_stim = iStim;
  g_stim = gStim;
}

namespace {

// The calibration set: amplitudes as multiples of G_L (signal 15's current is not scaled).
struct SignalRow {
  std::int32_t kind;
  double iPerGL;  // pA per nS of G_L
  bool iScaled;
  double gPerGL;  // nS per nS of G_L
  double tI, tG;  // ms
  bool selected;
};
// Row i - 1 becomes signal i. Kind 0 is a constant current plus a conductance term, and kind 3 is
// a sine current with a cosine-modulated conductance, as SignalListLine prints them.
constexpr std::array<SignalRow, kSignalCount> kSignals{{
    {0, 10, true, 0, 0, 0, false},
    {0, 40, true, 6, 0, 0, false},
    {0, -5, true, 1, 0, 0, false},
    {0, 0, true, 0.5, 0, 0, false},
    {0, 0, true, 1, 0, 0, false},
    {0, 0, true, 2, 0, 0, false},
    {3, 5, true, 1, 40, 70, false},
    {3, 20, true, 2, 40, 70, false},
    {3, 10, true, 1, 40, 70, true},
    {3, 40, true, 4, 30, 50, true},
    {3, 10, true, 0.5, 80, 140, true},
    {3, 20, true, 2, 80, 140, false},
    {3, 60, true, 4, 80, 140, true},
    {3, 100, true, 20, 80, 140, false},
    {0, 20, false, 7, 0, 0, false},
    {0, 40, true, -0.8, 0, 0, false},
    {3, 40, true, 20, 80, 140, true},
    {3, 100, true, 2, 80, 140, true},
}};

}  // namespace

void BuildCalibrationSignals(double gL) {
  CalibrationSignalCount = kSignalCount;
  CalibrationFileCount = 0;
  for (std::int32_t i = 1; i <= kSignalCount; ++i) {
    const SignalRow& r = kSignals[static_cast<std::size_t>(i - 1)];
    CalibrationSignals[static_cast<std::size_t>(i)] = TSignal{};
    // With gL = 5, row 9 gives I_stim 50 pA, g_stim 5 nS, T_I 40 ms and T_g 70 ms. Row 15, whose
    // current is unscaled, gives I_stim 20 and g_stim 35.
    CalibrationSignals[static_cast<std::size_t>(i)].SetParams(
        r.kind, r.selected, r.tI, r.tG, r.iScaled ? r.iPerGL * gL : r.iPerGL, r.gPerGL * gL);
  }
}

std::string ShortestNumber(double value) {
  return ReadableNumbers::Significant(value, 15);
}

std::string SignalListLine(const TSignal& s) {
  std::string line = "Icom=";
  // A kind other than 0 or 3 yields the bare "Icom=".
  if (s.Kind == 0) {
    line += ShortestNumber(s.I_stim) + "pA + " + ShortestNumber(s.g_stim) + "nS * (V-Vus)";
  } else if (s.Kind == 3) {
    line += ShortestNumber(s.I_stim) + "pA *sin(2 pi/" + ShortestNumber(s.T_I) + "ms * t) - " +
            ShortestNumber(s.g_stim) + "nS *(1+cos(2 pi/" + ShortestNumber(s.T_g) + "ms * t))*(V-Vus)";
  }
  return line;
}

MeanGLEstimate EstimateMeanGL(std::int32_t seriesLength) {
  MeanGLEstimate e;
  // The clamp keeps a negative or overlong series inside the stored results; slot 0 is never read.
  const std::int32_t last = std::clamp(seriesLength, 0, Init_DC::kLastStoredTrial);
  double sum = 0;
  for (std::int32_t k = 1; k <= last; ++k) {
    const Init_DC::PP_ParsVars& pp = Init_DC::ResultsOfTrial[static_cast<std::size_t>(k)].PP;
    // A step that is small or NaN is passed over without counting as skipped.
    if (!(std::abs(pp.I_step) > 0.1)) continue;
    // A trial whose potential did not move (or whose means are not numbers) says nothing of G_L.
    const double q = pp.I_step / (pp.V2_mean - pp.V1_mean);
    if (!std::isfinite(q)) {
      ++e.skipped;
      continue;
    }
    sum += q;
    ++e.used;
  }
  // Unless the sum exceeds 0.1 and the mean is finite and positive, gL stays as MeanGLEstimate
  // initialises it and usable stays false.
  if (e.used > 0 && sum > 0.1) {
    e.gL = sum / e.used;
    e.usable = std::isfinite(e.gL) && e.gL > 0;
  }
  return e;
}

bool PulsesForGL(double gL, FiringClampPulses& pulses) {
  if (!std::isfinite(gL) || gL <= 0) return false;
  // For example, gL = 5 gives term 7.6, positive 1.3 and negative trunc(9.75) / 10 = 0.9. The
  // bound also rejects NaN.
  const double term = (gL - 1.2) * 2;
  if (!(std::abs(term) < 1e9)) return false;
  const double positive = std::trunc(term) * 0.1 + 0.6;
  // The negative pulse derives from the positive one as the control holds it; a whisker of rounding in
  // 0.1-steps must not move it across a whole step.
  const double held = std::round(positive * 1e6) / 1e6;
  // The 1e-9 lifts a product that lands just below a whole number back onto it before truncation.
  const double negative = std::trunc(held * 10 * 3 / 4 + 1e-9) / 10;
  pulses.positiveNA = held;
  pulses.negativeNA = negative;
  return true;
}

void SetCalibrationFile(std::int32_t index, std::string name) {
  // The list grows as needed, and any slots it skips are left as empty names. CalibrationFileCount
  // is not changed here.
  if (index < 1) return;
  if (CalibrationFiles.size() <= static_cast<std::size_t>(index))
    CalibrationFiles.resize(static_cast<std::size_t>(index) + 1);
  CalibrationFiles[static_cast<std::size_t>(index)] = std::move(name);
}

Files::Result WriteCalibrationFileNames(const std::string& path) {
  std::string text;
  // Names 1..CalibrationFileCount that exist are written, each ended by CR LF, replacing the whole
  // file.
  for (std::int32_t i = 1; i <= CalibrationFileCount && static_cast<std::size_t>(i) < CalibrationFiles.size();
       ++i) {
    text += CalibrationFiles[static_cast<std::size_t>(i)];
    text += "\r\n";
  }
  return ReadWrite_pars::ReplaceFileWhole(path, text);
}

Files::Result ReadCalibrationFileNames(const std::string& path) {
  std::string text;
  if (Files::Result read = Reading::ReadWhole(path, text); !read.IsDone())
    return read;  // no file: the names in memory stay
  std::vector<std::string> names(1);
  for (std::string& line : Reading::NameLines(text)) {
    // One name with a path separator, or a "." or ".." entry, rejects the whole list and leaves
    // the names in memory unchanged. names.size() is the 1-based position of the offending line.
    if (line.find('/') != std::string::npos || line.find('\\') != std::string::npos || line == "." ||
        line == "..") {
      return Files::Result::Failed(
          "\"" + path + "\" line " + std::to_string(names.size()) + " names \"" + line +
          "\", which is not a file of the cell directory; the calibration names were "
          "not read.");
    }
    names.push_back(std::move(line));
  }
  CalibrationFiles = std::move(names);
  // Slot 0 stays empty, so the count is the size less one.
  CalibrationFileCount = static_cast<std::int32_t>(CalibrationFiles.size() - 1);
  return Files::Result::Ok();
}

std::int32_t LastRowNamed(const std::vector<std::string>& rows, std::string_view name) {
  // The search runs from the end, so the last of duplicate rows is returned, or -1 when none
  // match.
  for (std::size_t k = rows.size(); k-- > 0;)
    if (rows[k] == name) return static_cast<std::int32_t>(k);
  return -1;
}

std::vector<std::int32_t> RowsOfCalibrationFiles(const std::vector<std::string>& rows) {
  std::vector<std::int32_t> found;
  // The row indices come out in ascending order, each at most once, even when several names match
  // a row.
  for (std::size_t k = 0; k < rows.size(); ++k) {
    for (std::int32_t i = 1;
         i <= CalibrationFileCount && static_cast<std::size_t>(i) < CalibrationFiles.size(); ++i) {
      if (rows[k] == CalibrationFiles[static_cast<std::size_t>(i)]) {
        found.push_back(static_cast<std::int32_t>(k));
        break;
      }
    }
  }
  return found;
}

}  // namespace DCUnit3
