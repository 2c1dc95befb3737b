/*
 * Runs the directory batch and the window statistics. ListRecordings collects recording folders of
 * the old layout (suffix "_gst") or the new one (name containing "gs1") into Init::DirList.
 * TreatAllDirs names each recording's files, checks that they exist and builds its FI curves, and
 * it stops at the first failure. AnalyzeStatistics feeds the shown sweep's potential inside the
 * analysis window to Statistics, one sample at a time, and reports time marks and pointer moves
 * through the optional BatchSinks callbacks. The plain entries enter a RunScope and return false
 * when it cannot be entered; the InRun variants do the work inside one.
 */
#include "DirectoryBatch.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "FICurves.h"
#include "main.h"
#include "platform/text/TextNumbers.h"
#include "recordings/FileReading.h"
#include "recordings/Init.h"

namespace Main {

// Any callback may be empty; each one is tested before it is called.
BatchSink BatchSinks;

namespace {

bool EndsWith(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool Contains(const std::string& s, std::string_view part) {
  return s.find(part) != std::string::npos;
}

// The file set of recording D of the given kind, in the data directory.
void SetFileNames(RecordingKind kind, const std::string& D) {
  using namespace Init;
  // Example: old recording "A12" reads DataDir + "A12_gst/A12_gst_voltage.txt", and so on.
  // GESequenceFileName is set only for the new kind and otherwise keeps its last value.
  if (kind == RecordingKind::Old) {
    const std::string base = DataDir + D + "_gst/" + D + "_gst_";
    VoltageFileName = base + "voltage.txt";
    CurrentFileName = base + "current.txt";
    HeaderFileName = base + "header.txt";
  } else {
    const std::string base = DataDir + D + "/";
    VoltageFileName = base + "voltage.txt";
    CurrentFileName = base + "current.txt";
    HeaderFileName = base + "parameters.txt";
    GESequenceFileName = base + "GE_sequence.txt";
  }
}

// The files of the recording just named that are not there, one quoted name after another.
std::string MissingFiles(RecordingKind kind) {
  // Pointers to the globals, so that the names just set by SetFileNames are checked.
  std::vector<const std::string*> files{&Init::VoltageFileName, &Init::CurrentFileName,
                                        &Init::HeaderFileName};
  // Only the "gs1" variant of the new format reads its conductance sequence.
  if (kind == RecordingKind::New && Contains(Init::HeaderFileName, ".gs1"))
    files.push_back(&Init::GESequenceFileName);
  std::string missing;
  for (const std::string* f : files) {
    std::error_code ec;
    // Names come out as "a", "b". A query error counts as missing.
    if (!std::filesystem::is_regular_file(*f, ec)) missing += (missing.empty() ? "\"" : ", \"") + *f + "\"";
  }
  return missing;
}

// Trunc(x) as a sample index limited to [low, high].
std::int32_t SampleIndex(double x, std::int32_t low, std::int32_t high) {
  // Written as !(x >= low) so that NaN also gives low; x ≥ high is caught before trunc, so the
  // cast cannot overflow. Example: x = −0.5 truncates to 0.
  if (!(x >= static_cast<double>(low))) return low;
  if (x >= static_cast<double>(high)) return high;
  return static_cast<std::int32_t>(std::trunc(x));
}

}  // namespace

RecordingKind ListRecordings(const std::string& dir, std::string& problem) {
  // Index 0 is a placeholder so that recordings are numbered from 1; on a listing failure the list
  // stays empty with count 0.
  Init::DirList.assign(1, std::string());
  Init::DirCount = 0;
  std::vector<FileReading::DirectoryEntry> entries;
  const std::string where = dir.empty() ? "." : dir;
  // A listing cut short would analyse some of the recordings as if they were all.
  if (const Files::Result listed = FileReading::ListDirectory(where, entries); !listed.IsDone()) {
    problem = "Cannot list the directory \"" + where + "\": " + listed.message + ".";
    return RecordingKind::None;
  }
  std::vector<std::string> names;
  for (FileReading::DirectoryEntry& e : entries)
    if (e.directory) names.push_back(std::move(e.name));
  // Sorting makes the batch order independent of the listing order.
  std::sort(names.begin(), names.end());
  RecordingKind kind = RecordingKind::None;
  // E is a copy so the suffix can be cut. "x_gs1_gst" passes both tests but is listed once. The
  // returned kind is that of the last matching name in sorted order, and it applies to every
  // recording.
  for (std::string E : names) {
    bool listed = false;
    if (EndsWith(E, "_gst")) {
      E.resize(E.size() - 4);
      kind = RecordingKind::Old;
      listed = true;
    }
    if (Contains(E, "gs1")) {
      kind = RecordingKind::New;
      listed = true;
    }
    if (listed) Init::DirList.push_back(E);
  }
  Init::DirCount = static_cast<std::int32_t>(Init::DirList.size()) - 1;
  return kind;
}

bool TreatAllDirs() {
  RunScope run;
  return run.Entered() && TreatAllDirsInRun();
}

bool TreatAllDirsInRun() {
  if (!ResetOutputFiles()) return false;
  std::string problem;
  const RecordingKind kind = ListRecordings(Init::DataDir, problem);
  if (!problem.empty()) {
    Tell(problem + " Nothing was analysed.");
    return false;
  }
  if (Init::DirCount == 0) {
    Tell("No recordings of the other laboratory in \"" + Init::DataDir + "\": nothing to analyse.");
    return false;
  }
  // One reader serves the whole list: that of the kind found, whatever the format box shows.
  const std::int32_t shownFormat = Options.Format;
  Options.Format = kind == RecordingKind::Old ? kOldBrenkFormat : kNewBrenkFormat;
  bool ok = true;
  for (std::int32_t m = 1; m <= Init::DirCount; ++m) {
    std::string caption = "File number=";
    TextNumbers::AppendInt(caption, m, 3);
    if (BatchSinks.FileNumber) BatchSinks.FileNumber(m, caption);
    SetFileNames(kind, Init::DirList[static_cast<std::size_t>(m)]);
    const std::string missing = MissingFiles(kind);
    if (!missing.empty()) {
      Tell("The batch stopped at recording " + std::to_string(m) + ": missing " + missing + ".");
      ok = false;
      break;
    }
    // The batch stops at the first failure; the output of earlier recordings stays.
    if (!BuildFICurvesInRun()) {
      Tell("The batch stopped at recording " + std::to_string(m) + " (\"" +
           Init::DirList[static_cast<std::size_t>(m)] + "\").");
      ok = false;
      break;
    }
  }
  // This line is also reached after a break, so the shown format always comes back.
  Options.Format = shownFormat;
  return ok;
}

std::string TimeMarkText(double t) {
  std::string s = "t=";
  TextNumbers::AppendFixed(s, t, 9, 3);
  return s;
}

bool AnalyzeStatistics(const Statistics::StatisticsSettings& settings) {
  RunScope run;
  return run.Entered() && AnalyzeStatisticsInRun(settings);
}

bool AnalyzeStatisticsInRun(const Statistics::StatisticsSettings& settings) {
  Statistics::CheckedSettings checked;
  std::string message;
  const bool settingsOk = Statistics::CheckSettings(settings, checked, message);
  Tell(message);
  if (!settingsOk) return false;

  using namespace Init;
  const std::int32_t n = CurrentSweep;
  // A positive, finite SweepDt is needed because the window bounds are divided by it.
  if (n < 1 || n > kMaxSweeps || !SweepMatrix.IsAllocated(n) || !(SweepDt > 0) || !std::isfinite(SweepDt)) {
    // The window's last pass was of a sweep no longer shown.
    if (Statistics::Sink.Clear) Statistics::Sink.Clear();
    Tell("No sweep with a sample interval is shown: no statistics.");
    return false;
  }
  // The option is a double. It becomes the integer step between pointer moves, capped at
  // kSweepLastIndex + 1; values below 1, including NaN, become 1.
  std::int32_t nPointer = SampleIndex(Options.n_Pointer, 0, kSweepLastIndex + 1);
  if (nPointer < 1) {
    Tell("n_Pointer is at least 1.");
    nPointer = 1;
  }
  const double* V = std::as_const(SweepMatrix).Plane(kPlaneV, n);
  const double* Ireal = std::as_const(SweepMatrix).Plane(kPlaneIreal, n);
  const std::int32_t last = std::clamp(SweepLength[static_cast<std::size_t>(n)], 0, kSweepLastIndex);
  // i0 is the first sample after WindowStart's truncated index: 10.7 gives 10 and so i0 = 11, and
  // a start before 0 gives −1 and so i0 = 0.
  const std::int32_t i0 =
      std::max(0, SampleIndex(WindowStart / 1000.0 / SweepDt, -1, kSweepLastIndex + 1) + 1);
  // iEnd is WindowEnd's truncated index, limited to the sweep's last sample.
  const std::int32_t iEnd = std::min(SampleIndex(WindowEnd / 1000.0 / SweepDt, -1, kSweepLastIndex), last);

  if (BatchSinks.ClearPointers) BatchSinks.ClearPointers();
  if (iEnd < i0) {
    // Nothing is fed, so nothing would restart: the window would go on showing the last pass, of another
    // sweep or window, as this one's.
    if (Statistics::Sink.Clear) Statistics::Sink.Clear();
    Tell("The analysis window holds no sample of sweep " + std::to_string(n) + ": no statistics.");
    return false;
  }
  for (std::int32_t i = i0; i <= iEnd; ++i) {
    // StatSampleIndex counts from 0 at i0, so each time mark is relative to the window start.
    StatSampleIndex = i - i0;
    if (BatchSinks.ShowTimeMark) BatchSinks.ShowTimeMark(TimeMarkText(StatSampleIndex * SweepDt));
    Statistics::UpdateSignalStatistics(V[i], checked);
    // Pointers move where the absolute index i is a multiple of nPointer, and their time is
    // absolute, unlike the time mark.
    if (i % nPointer == 0 && BatchSinks.MovePointers)
      BatchSinks.MovePointers(i * SweepDt * 1000.0, Ireal[i], V[i]);
  }
  // This is reached only after at least one sample was fed.
  Statistics::FinishPass();
  return true;
}

}  // namespace Main
