#include "Writing.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "RealTime.h"
#include "UnlistedRecordings.h"
#include "platform/text/Sentences.h"
#include "platform/text/TextNumbers.h"
#include "recordings/FileReading.h"
#include "recordings/FileSafety.h"
#include "recordings/Init_DC.h"
#include "recordings/ReadWrite_pars.h"
#include "recordings/Reading.h"
#include "recordings/TraceFormat.h"

namespace Writing {

std::string CellDirectory;
bool WriteInFiles = true;
bool DontReadParameters = true;

namespace {

WritingSink sink;

void Tell(const std::string& message) {
  if (!message.empty() && sink.Message) sink.Message(message);
}

std::tm LocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return parts;
}

// Makes `name` a directory (creating it when missing) and enters it.
Files::Result EnterDirectory(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(name, ec)) {
    if (fs::exists(name, ec)) return Files::Result::Failed("\"" + name + "\" exists but is not a directory.");
    if (!fs::create_directory(name, ec) && ec)
      return Files::Result::Failed("Cannot create the directory \"" + name + "\": " + ec.message());
  }
  fs::current_path(name, ec);
  if (ec) return Files::Result::Failed("Cannot enter the directory \"" + name + "\": " + ec.message());
  return Files::Result::Ok();
}

// A stamp is taken when any file of this directory, or any line of "ListOfFiles", already belongs to it.
bool StampTaken(const std::string& stamp, const std::set<std::string>& names) {
  const std::string traceStart = stamp + "_trace";
  for (const std::string& n : {stamp + ".par", stamp + ".stim"})
    if (names.count(n)) return true;
  auto it = names.lower_bound(traceStart);
  return it != names.end() && it->compare(0, traceStart.size(), traceStart) == 0;
}

std::set<std::string> NamesInUse() {
  std::set<std::string> names;
  std::vector<FileReading::DirectoryEntry> entries;
  if (const Files::Result listed = FileReading::ListDirectory(".", entries); listed.IsDone()) {
    for (FileReading::DirectoryEntry& e : entries) names.insert(std::move(e.name));
  } else {
    // The recording is still written: its trace never replaces a file, and the list names most stamps.
    Tell("The cell directory cannot be listed (" + listed.message +
         "); the name of the new recording is chosen by \"ListOfFiles\" alone.");
  }
  std::vector<std::string> lines;
  if (Reading::ReadListOfFilesLines(lines).IsDone())
    for (std::string& l : lines) names.insert(std::move(l));
  return names;
}

}  // namespace

void SetSink(WritingSink s) {
  sink = std::move(s);
}

Date Today() {
  std::tm t = LocalTime();
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

TimeOfDay Now() {
  std::tm t = LocalTime();
  return {t.tm_hour, t.tm_min, t.tm_sec};
}

bool MakeDataDirectory() {
  return MakeDataDirectory(Today());
}

bool MakeDataDirectory(const Date& date) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path start = fs::current_path(ec);
  CellDirectory = start.string();
  std::string dateName;
  TextNumbers::AppendInt(dateName, date.year);
  dateName += '_';
  TextNumbers::AppendInt(dateName, date.month);
  dateName += '_';
  TextNumbers::AppendInt(dateName, date.day);
  Files::Result entered = EnterDirectory(dateName);
  if (entered.IsDone()) entered = EnterDirectory("Cell_1");
  if (!entered.IsDone()) {
    // The program goes on where the making stopped, and that is where its recordings go.
    CellDirectory = fs::current_path(ec).string();
    if (sink.DirectoryChanged) sink.DirectoryChanged(CellDirectory);
    Tell(entered.message);
    return false;
  }
  CellDirectory = fs::current_path(ec).string();
  // What a write killed midway left here (Clampdeck makes its cell directory at start-up).
  Tell(FileSafety::RemoveLeftoverTemporaries(".").message);
  if (sink.DirectoryChanged) sink.DirectoryChanged(CellDirectory);
  return true;
}

long long OverrunMs(std::int32_t elapsedMs, double T_end) {
  const double overrun = static_cast<double>(elapsedMs) - T_end;
  if (!std::isfinite(overrun)) return 0;
  constexpr double kLimit = 1e15;
  return static_cast<long long>(std::trunc(std::fmax(-kLimit, std::fmin(kLimit, overrun))));
}

TraceSettings CaptureTraceSettings() {
  using namespace Init_DC;
  TraceSettings s;
  s.writeInFiles = WriteInFiles;
  s.protocol = Protocol;
  s.ifNaAndK = If_NaAndK;
  s.ifKillArtifacts = If_KillArtifacts;
  s.traceNumber = TraceNumber;
  s.T_end = T_end;
  s.tongueU = TongueU;
  s.tongueS = TongueS;
  s.parameters = ReadWrite_pars::CaptureParameterValues();
  return s;
}

WriteOutcome WriteTraceFiles(const TraceSettings& settings, const TimeOfDay& at) {
  using namespace Init_DC;
  WriteOutcome outcome;
  if (!settings.writeInFiles) return outcome;
  const auto fail = [&outcome](std::string message) {
    outcome.status = Files::Status::Failed;
    outcome.message = std::move(message);
    return outcome;
  };
  if (!t || !V || !Icom || !Ireal) return fail("There is no trace to write.");
  const std::int32_t last = std::clamp<std::int32_t>(i_end.load(), 0, kTraceLastIndex);

  // From the choice of the stamp to the list's new lines no other writer of this directory steps in, so two
  // programs recording here at once take different stamps and keep every line. Where the lock cannot be had
  // the recording is still written, since it exists nowhere else: the list refuses its lines, and the next
  // start's search for unlisted recordings lists it.
  Reading::ListOfFilesLock lock;
  // A directory that cannot be listed is told by NamesInUse, which lists it again at once.
  FileSafety::RemoveLeftoverTemporaries(".");
  const std::set<std::string> names = NamesInUse();
  std::string stamp = TraceFormat::TimeStamp(at.hour, at.minute, at.second);
  for (int u = 2; StampTaken(stamp, names); ++u)
    stamp = TraceFormat::TimeStamp(at.hour, at.minute, at.second, u);
  const std::string parName = stamp + ".par";
  const std::string traceName = TraceFormat::TraceFileName(
      stamp, settings.traceNumber, OverrunMs(RealTime::ControlTime, settings.T_end),
      TraceFormat::ProtocolExtension(settings.protocol, settings.ifNaAndK));

  TraceFormat::TraceSource source;
  source.t = t.get();
  source.V = V.get();
  source.Icom = Icom.get();
  source.Ireal = Ireal.get();
  source.TongueU = settings.tongueU;
  source.TongueS = settings.tongueS;
  if (settings.protocol == 5) source.ModelV = ModelV.get();
  if (settings.ifKillArtifacts == 1) {
    source.ArtifactsVcorr = ArtifactsVcorr.get();
    source.ArtifactsG1 = ArtifactsG1.get();
  }
  // The scalars end on the last sample, as after walking the arrays.
  StepIndex = last;
  CurrentTime = t[last];
  MembraneV = V[last];
  CommandI = Icom[last];
  MeasuredI = Ireal[last];

  TraceFormat::WriteOutcome w = TraceFormat::WriteTrace(traceName, source, last);
  if (!w.IsDone()) return fail(w.message);
  outcome.traceName = traceName;
  if (w.nonFinite > 0) {
    std::string m = "\"" + traceName + "\": ";
    TextNumbers::AppendInt(m, w.nonFinite);
    m += " values that were not numbers were written as 0 (first on line ";
    TextNumbers::AppendInt(m, w.firstNonFiniteLine);
    Tell(m + ").");
  }
  ReadWrite_pars::ParValues parameters = settings.parameters;
  parameters.SetInteger(&i_end, i_end.load());
  std::string parFailure;
  ReadWrite_pars::ParFileResult par = ReadWrite_pars::WriteParameterFile(parName, parameters);
  if (par.IsFailed())
    parFailure = par.message.empty() ? "Cannot write the parameter file \"" + parName + "\"." : par.message;
  // The trace is listed even without its parameters: a recording nobody can find is worse.
  const Files::Result listed = Reading::AppendToListOfFiles(traceName, parName);
  if (!listed.IsDone()) {
    return fail(
        Sentences::Join("The recording \"" + traceName +
                            "\" is on disk but could not be added to \"ListOfFiles\": " + listed.message,
                        parFailure));
  }
  Tell(listed.message);
  if (sink.AddRecording) sink.AddRecording(traceName);
  if (!parFailure.empty()) return fail(parFailure);
  return outcome;
}

namespace {

// LoadListOfFiles, with the parameters of `newest` when given and listed: a start can add an older
// recording after the newest one.
void LoadList(const std::string& newest) {
  std::vector<std::string> lines;
  const Files::Result listed = Reading::ReadListOfFilesLines(lines);
  if (listed.IsFailed()) Tell(listed.message);
  std::vector<std::string> traces;
  const std::vector<Reading::RecordingPair> pairs = Reading::PairsOf(lines);
  for (const Reading::RecordingPair& p : pairs) traces.push_back(p.trace);
  if (sink.SetRecordings) sink.SetRecordings(traces);
  if (!listed.IsDone()) return;
  Init_DC::FileCount = static_cast<std::int32_t>(std::min<std::size_t>(pairs.size(), INT32_MAX));
  if (sink.ProcessEvents) sink.ProcessEvents();
  if (DontReadParameters || pairs.empty() || Init_DC::IfInThread.load() == 1) return;
  auto chosen = std::prev(pairs.end());
  if (!newest.empty() && chosen->trace != newest) {
    const auto found = std::find_if(pairs.rbegin(), pairs.rend(),
                                    [&](const Reading::RecordingPair& p) { return p.trace == newest; });
    if (found != pairs.rend()) chosen = std::prev(found.base());
  }
  const std::string& parName = chosen->par;
  if (parName.empty()) return;
  if (!TraceFormat::IsPlainFileName(parName)) {
    Tell("The parameter file name \"" + parName + "\" is not a plain file name; it was not read.");
    return;
  }
  ReadWrite_pars::ParFileResult r = ReadWrite_pars::ReadParameterFile(parName);
  if (r.IsFailed()) {
    Tell(r.message);
    return;
  }
  if (!r.IsDone()) {
    // Silent, the main window would go on with settings of no recording as if they were the last one's.
    Tell("The parameter file \"" + parName + "\" of the last recording, \"" + chosen->trace +
         "\", is missing; the main window keeps its settings.");
    return;
  }
  if (sink.ParamsToForm) sink.ParamsToForm();
  if (chosen != std::prev(pairs.end()))
    Tell("The settings are those of \"" + chosen->trace + "\", the last recording made, not of \"" +
         pairs.back().trace + "\", which ends \"ListOfFiles\" because it was added there later.");
}

}  // namespace

void LoadListOfFiles() {
  LoadList({});
}

void LoadCellDirectory() {
  // A Clampdeck killed after a recording's files were whole and before its lines were in the list left a
  // recording that only this finds. The thread's writer holds the directory while it runs.
  std::string newest;
  if (Init_DC::IfInThread.load() != 1) {
    const UnlistedRecordings::Outcome outcome = UnlistedRecordings::ListWholeRecordings();
    for (const std::string& m : UnlistedRecordings::Messages(outcome)) Tell(m);
    newest = UnlistedRecordings::NewestRecording(outcome);
  }
  LoadList(newest);
}

bool LoadTraceFile(const std::string& name, bool* parametersLoaded) {
  using namespace Init_DC;
  if (parametersLoaded) *parametersLoaded = false;
  if (IfInThread.load() == 1) {
    Tell("A trace is running; recordings can be loaded when it has ended.");
    return false;
  }
  TraceFormat::ReadOutcome r = Reading::ReadTraceSamples(name);
  if (r.status != Files::Status::Done) {
    Tell(r.message);
    return false;
  }
  Tell(r.message);
  MembraneV = r.last[1];
  if (!DontReadParameters) {
    const Files::Result parameters = Reading::ReadParametersOfTrace(name, r.lastIndex);
    const bool read = parameters.IsDone();
    std::string message = parameters.message;
    if (read && sink.ParamsToForm) sink.ParamsToForm();
    // A missing parameter file is silent to the reader; here the window would go on with other settings
    // than the recording's without a word.
    if (!read && message.empty()) {
      const std::string parName = TraceFormat::ParFileNameOf(name);
      message = parName.empty() ? "\"" + name + "\" names no parameter file"
                                : "The parameter file \"" + parName + "\" of \"" + name + "\" is missing";
      message += "; the main window keeps its parameters.";
    }
    Tell(message);
    if (parametersLoaded) *parametersLoaded = read;
  }
  if (sink.PlotTrace) sink.PlotTrace();
  return true;
}

}  // namespace Writing
