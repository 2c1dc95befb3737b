#include "main.h"

#include <algorithm>
#include <cmath>

#include "Analyzer.h"
#include "platform/text/TextNumbers.h"
#include "recordings/BrenkFormats.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/Reading.h"

namespace Main {

ViewerOptions Options;
ViewerSink Sink;
BrenkReaders TableReaders() {
  auto told = [](const BrenkFormats::Outcome& r, std::string& message) {
    message = r.message;
    return r.ok;
  };
  return {
      .ReadHeaderOldFormat = [told](std::string& m) { return told(BrenkFormats::ReadHeaderOldFormat(), m); },
      .ReadHeaderNewFormat = [told](std::string& m) { return told(BrenkFormats::ReadHeaderNewFormat(), m); },
      .ReadSweepColumns = [told](std::int32_t n, std::int32_t skip,
                                 std::string& m) { return told(BrenkFormats::ReadSweepColumns(n, skip), m); },
      .BrenkSweepInput = [](std::int32_t n, double& G,
                            double& I) { Tell(BrenkFormats::BrenkSweepInput(n, G, I).message); }};
}

BrenkReaders Brenk = TableReaders();
std::function<void(std::int32_t n)> ReconstructMeander;

namespace {

bool running = false;

// Trunc of a control value into [low, high]; NaN gives low.
std::int32_t TruncInto(double x, std::int32_t low, std::int32_t high) {
  if (!(x >= static_cast<double>(low))) return low;
  if (x >= static_cast<double>(high)) return high;
  return static_cast<std::int32_t>(std::trunc(x));
}

bool ValidSweep(std::int32_t n) {
  return n >= 1 && n <= Init::kMaxSweeps;
}

}  // namespace

void Tell(const std::string& message) {
  if (!message.empty() && Sink.Message) Sink.Message(message);
}

void ProcessEvents() {
  if (Sink.ProcessEvents) Sink.ProcessEvents();
}

std::int32_t SkipRows() {
  return TruncInto(Options.Skip, 1, Init::kSweepLastIndex + 1);
}

void PickAnalysisOptions() {
  Init::n_Draw = TruncInto(Options.n_Draw, 1, 1'000'000'000);
  Init::SpikeCriteria = {Options.V_min, Options.dVdt_min, Options.d2Vdt2_min, Options.TimeWindow / 1000.0};
  Init::AHPFastCriteria = {Options.AHPFast_dVdt_min, Options.TimeSincePeak / 1000.0};
  Analyzer::CurvatureScale = Options.CurvatureScale;
}

bool ShowFileList() {
  if (Sink.ShowFileList) Sink.ShowFileList();
  return true;
}

bool ReadHeaderByFormat() {
  PickAnalysisOptions();
  std::string message;
  bool ok = false;
  switch (Options.Format) {
    case kOldBrenkFormat:
      if (Brenk.ReadHeaderOldFormat)
        ok = Brenk.ReadHeaderOldFormat(message);
      else
        message = "Old Brenk's format cannot be read here.";
      break;
    case kNewBrenkFormat:
      if (Brenk.ReadHeaderNewFormat)
        ok = Brenk.ReadHeaderNewFormat(message);
      else
        message = "New Brenk's format cannot be read here.";
      break;
    case kVelmoFormat:
      return ShowFileList();
    default:
      message = "No data format is chosen.";
      break;
  }
  Tell(message);
  return ok;
}

bool ReadRecordingSweep(std::int32_t n) {
  if (!ValidSweep(n)) return false;
  const std::string name = Reading::RecordingNames[static_cast<std::size_t>(n)];
  if (name.empty()) return false;
  // Only a recording actually read is stored: a failed read keeps the sweep and the display as they were.
  if (!Reading::ReadTraceFile(name)) {
    Tell("The recording \"" + name + "\" could not be read; sweep " + std::to_string(n) + " is unchanged.");
    return false;
  }
  return Reading::StoreTrace(n);
}

void FilterSweep(std::int32_t p, std::int32_t n) {
  if (!ValidSweep(n) || p < 1 || p > 3) return;
  const double scale = Options.FilterScale / 1000.0;
  if (!(scale > 0) || !std::isfinite(scale)) {
    Tell("\"Filter scale\" must be above 0 ms; the sweep is not smoothed.");
    return;
  }
  double a = Init::SweepDt / scale;
  if (!(a > 0) || !std::isfinite(a)) return;
  if (a >= 2.0) a = 1.0;  // never settles: the sweep stays as it is
  const std::int32_t passes = TruncInto(Options.Iterations, 0, 1'000'000);
  double* x = Init::SweepMatrix.Plane(p, n);
  const std::int32_t L = std::clamp(Init::SweepLength[static_cast<std::size_t>(n)], 0, Init::kSweepLastIndex);
  for (std::int32_t it = 0; it < passes; ++it) {
    for (std::int32_t j = 1; j <= L; ++j) x[j] = x[j - 1] + a * (x[j] - x[j - 1]);
    for (std::int32_t j = L - 1; j >= 0; --j) x[j] = x[j + 1] + a * (x[j] - x[j + 1]);
  }
}

bool IsFiringClampSweep() {
  return Options.Format == kVelmoFormat && Init_DC::If_FiringClamp == 1;
}

bool ReadSweep(std::int32_t n) {
  bool ok = false;
  switch (Options.Format) {
    case kOldBrenkFormat:
    case kNewBrenkFormat: {
      std::string message;
      if (!ValidSweep(n))
        message = "Sweep " + std::to_string(n) + " does not exist: the store holds sweeps 1 to 50.";
      else if (Brenk.ReadSweepColumns)
        ok = Brenk.ReadSweepColumns(n, SkipRows(), message);
      else
        message = "The other laboratory's tables cannot be read here.";
      Tell(message);
      break;
    }
    case kVelmoFormat:
      ok = ReadRecordingSweep(n);
      break;
    default:
      break;
  }
  if (!ok) return false;
  if (Options.Filter) FilterSweep(Init::kPlaneV, n);
  if (IsFiringClampSweep() && ReconstructMeander) ReconstructMeander(n);
  return true;
}

void RecordingInput(std::int32_t n, double& G, double& I) {
  if (n < 0 || n > Reading::kMaxRecordings) return;
  G = Reading::RecordingG[static_cast<std::size_t>(n)];
  I = Reading::RecordingI[static_cast<std::size_t>(n)];
}

void SweepInput(std::int32_t n, double& G, double& I) {
  switch (Options.Format) {
    case kOldBrenkFormat:
    case kNewBrenkFormat:
      if (Brenk.BrenkSweepInput) Brenk.BrenkSweepInput(n, G, I);
      break;
    case kVelmoFormat:
      RecordingInput(n, G, I);
      break;
    default:
      break;
  }
}

bool RunInProgress() {
  return running;
}

RunScope::RunScope() : entered_(!running) {
  if (entered_) running = true;
}

RunScope::~RunScope() {
  if (entered_) running = false;
}

}  // namespace Main
