#include "Reading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <set>
#include <system_error>
#include <utility>

#include "CurrentClamp.h"
#include "ExtracelStim.h"
#include "FileReading.h"
#include "Init.h"
#include "Init_DC.h"
#include "MathMy.h"
#include "Passive.h"
#include "ReadWrite_pars.h"
#include "Tongue.h"
#include "platform/text/ReadableNumbers.h"
#include "platform/text/TextNumbers.h"

namespace Reading {

std::int32_t RecordingCount = 0;
std::array<std::string, kMaxRecordings + 1> RecordingNames;
std::string RecordingDirectory;
std::array<double, kMaxRecordings + 1> RecordingG{};
std::array<double, kMaxRecordings + 1> RecordingI{};
std::array<double, kMaxRecordings + 1> StoredRecordingG{}, StoredRecordingI{};
std::vector<std::string> FileList;

namespace {

ReadingSink sink;

void Tell(const std::string& message) {
  if (!message.empty() && sink.Message) sink.Message(message);
}

void ProcessEvents() {
  if (sink.ProcessEvents) sink.ProcessEvents();
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    text += TextNumbers::kEol;
  }
  return text;
}

}  // namespace

void SetSink(ReadingSink s) {
  sink = std::move(s);
}

bool RecordingsAreHere() {
  return RecordingDirectory.empty() || IsCurrentDirectory(RecordingDirectory);
}

bool IsCurrentDirectory(const std::string& directory) {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  if (ec) return false;
  // A directory removed since is nowhere: `equivalent` fails.
  const bool same = std::filesystem::equivalent(directory, here, ec);
  return !ec && same;
}

void ForgetRecordings() {
  for (std::string& name : RecordingNames) name.clear();
  RecordingDirectory.clear();
  if (sink.TraceRead) sink.TraceRead("", false);
}

Files::Result ReadWhole(const std::string& path, std::string& text) {
  Files::Result read = FileReading::ReadWhole(path, text);
  if (!read.IsDone()) read.message = "Cannot read \"" + path + "\": " + read.message + ".";
  return read;
}

// ---- "ListOfFiles"
// ------------------------------------------------------------------------------------------

std::vector<std::string> NameLines(std::string_view text) {
  std::vector<std::string> lines;
  // An editor may put a byte-order mark before the first name and leave line ends doubled ("\r\r\n"); no
  // name of ours begins with the one or ends in a carriage return.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::size_t pos = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  std::string_view line;
  while (TextNumbers::NextLine(text, pos, line)) {
    while (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
  }
  return lines;
}

Files::Result ReadListOfFilesLines(std::vector<std::string>& lines) {
  lines.clear();
  std::string text;
  Files::Result read = ReadWhole(kListOfFiles, text);
  if (!read.IsDone()) return read;
  lines = NameLines(text);
  return read;
}

Files::Result WriteListOfFilesLines(const std::vector<std::string>& lines) {
  Files::Result written = ReadWrite_pars::ReplaceFileWhole(kListOfFiles, JoinLines(lines));
  if (!written.IsDone()) written.message = "Cannot rewrite \"ListOfFiles\": " + written.message;
  return written;
}

Files::Result AppendToListOfFiles(const std::string& traceName, const std::string& parName) {
  return AppendToListOfFiles({{traceName, parName}});
}

Files::Result AppendToListOfFiles(const std::vector<RecordingPair>& pairs) {
  ListOfFilesLock lock;
  // Unlocked, another writer's lines added meanwhile would be lost with this rewrite.
  if (!lock.Held()) return lock.State();
  std::vector<std::string> lines;
  // An unreadable list must not be replaced by one that holds only the new recording.
  if (Files::Result read = ReadListOfFilesLines(lines); read.IsFailed()) return read;
  std::string note;
  if (lines.size() % 2 == 1) {
    // The last trace has no parameter line: without one the new trace would pair with the old ".par", and
    // every later recording with its neighbour's.
    std::string n = "\"ListOfFiles\" line ";
    TextNumbers::AppendInt(n, static_cast<long long>(lines.size()));
    note = n + " (\"" + lines.back() + "\") has no parameter line; an empty one was added after it.";
    lines.emplace_back();
  }
  for (const RecordingPair& p : pairs) {
    lines.push_back(p.trace);
    lines.push_back(p.par);
  }
  Files::Result written = WriteListOfFilesLines(lines);
  if (written.IsDone()) written.message = std::move(note);
  return written;
}

std::vector<RecordingPair> PairsOf(const std::vector<std::string>& lines) {
  std::vector<RecordingPair> pairs;
  pairs.reserve((lines.size() + 1) / 2);
  for (std::size_t i = 0; i < lines.size(); i += 2)
    pairs.push_back({lines[i], i + 1 < lines.size() ? lines[i + 1] : std::string()});
  return pairs;
}

namespace {

// Reads the parameter file named in a list or derived from a trace name, refusing names with a directory
// part. Done when a file was read and applied. Missing (no name, or no file) says nothing: the caller knows
// whose parameters are missing.
Files::Result ReadParametersNamed(const std::string& parName) {
  if (parName.empty()) return Files::Result::Missing({});
  if (!TraceFormat::IsPlainFileName(parName))
    return Files::Result::Failed("The parameter file name \"" + parName +
                                 "\" is not a plain file name; it was not read.");
  const ReadWrite_pars::ParFileResult r = ReadWrite_pars::ReadParameterFile(parName);
  if (r.IsFailed())
    return Files::Result::Failed(r.message.empty() ? "Cannot read the parameter file \"" + parName + "\"."
                                                   : r.message);
  return {r.status, {}};
}

bool TraceRunning() {
  if (Init_DC::IfInThread.load() != 1) return false;
  Tell("A trace is running; recordings can be read when it has ended.");
  return true;
}

}  // namespace

void ReadListOfFiles() {
  FileList.clear();
  std::vector<std::string> lines;
  if (const Files::Result listed = ReadListOfFilesLines(lines); !listed.IsDone()) {
    if (listed.IsFailed()) Tell(listed.message);
    if (sink.FileListChanged) sink.FileListChanged();
    return;
  }
  const std::vector<RecordingPair> pairs = PairsOf(lines);
  for (const RecordingPair& p : pairs) FileList.push_back(p.trace);
  RecordingCount = static_cast<std::int32_t>(std::min<std::size_t>(pairs.size(), INT32_MAX));
  if (sink.FileListChanged) sink.FileListChanged();
  ProcessEvents();
  if (pairs.empty() || TraceRunning()) return;
  if (const Files::Result read = ReadParametersNamed(pairs.back().par); read.IsFailed()) Tell(read.message);
}

// ---- Trace files
// --------------------------------------------------------------------------------------------

TraceFormat::ReadOutcome ReadTraceSamples(const std::string& name) {
  using namespace Init_DC;
  TraceFormat::ReadOutcome out;
  if (!TraceFormat::IsPlainFileName(name)) {
    out.message = "\"" + name + "\" is not a plain file name; it was not read.";
    return out;
  }
  if (!EnsureTraceArrays()) {
    out.message = "No memory for the trace arrays; \"" + name + "\" was not read.";
    return out;
  }
  TraceFormat::TraceTarget target{t.get(),           V.get(),      Icom.get(),
                                  Ireal.get(),       ModelV.get(), ArtifactsVcorr.get(),
                                  ArtifactsG1.get(), kTraceLength};
  // A bad file must leave the recording now in the arrays: samples 0..i_end.
  target.preserve = static_cast<std::size_t>(std::clamp<std::int32_t>(i_end.load(), 0, kTraceLastIndex)) + 1;
  out = TraceFormat::ReadTrace(name, target);
  if (out.status != Files::Status::Done) return out;
  i_end = out.lastIndex;
  StepIndex = out.lastIndex;
  CurrentTime = out.last[0];
  CommandI = out.last[2];
  MeasuredI = out.last[3];
  TongueU = out.last[4];
  TongueS = out.last[5];
  return out;
}

namespace {

// What a recording without parameters of its own is drawn and analysed with: the values that decide its
// command, its nominal input, its analysis window and whether it is taken for a firing-clamp recording.
std::string ParametersInForce() {
  using namespace Init_DC;
  auto number = [](std::string& s, double v) { TextNumbers::AppendFixed(s, v, 0, 3); };
  std::string s = "Protocol ";
  TextNumbers::AppendInt(s, Protocol);
  s += ", CC.I_stim ";
  number(s, CC.I_stim);
  s += " pA, CC.g_stim ";
  number(s, CC.g_stim);
  s += " nS, PP.G_L ";
  number(s, PP.G_L);
  s += " nS, stimulus ";
  number(s, t_StartStim);
  s += " to ";
  number(s, t_EndStim);
  s += " ms, T_end ";
  number(s, T_end);
  s += " ms, firing clamp ";
  s += If_FiringClamp == 1 ? "on" : "off";
  return s;
}

}  // namespace

Files::Result ReadParametersOfTrace(const std::string& traceName, std::int32_t lastIndex) {
  const std::string parName = TraceFormat::ParFileNameOf(traceName);
  Files::Result read = ReadParametersNamed(parName);
  // The parameter file states the i_end of the run, which may exceed what the file (and the arrays) hold.
  Init_DC::i_end = lastIndex;
  if (read.IsDone()) return read;
  // The recording is still read (the writer can leave one listed without its ".par" on a full disk), but with
  // parameters that are not its own: the user must know which.
  const std::string& problem = read.message;
  std::string message;
  if (!problem.empty())
    message = problem + (problem.ends_with('.') ? " " : ". ");
  else if (parName.empty())
    message = "\"" + traceName + "\" names no parameter file (its name has no \"_trace\"). ";
  else
    message = "\"" + traceName + "\": its parameter file \"" + parName + "\" is missing. ";
  message += "The recording is drawn and analysed with the parameters in force, not its own: " +
             ParametersInForce() + ".";
  read.message = std::move(message);
  return read;
}

bool ReadTraceFile(const std::string& name) {
  if (TraceRunning() || ExtracelStim::SearchRunning()) return false;
  TraceFormat::ReadOutcome r = ReadTraceSamples(name);
  if (r.status != Files::Status::Done) {
    Tell(r.message);
    return false;
  }
  Tell(r.message);  // the warning of a cut file
  Init::TraceV = r.last[1];
  Tell(ReadParametersOfTrace(name, r.lastIndex).message);
  if (sink.TraceRead) sink.TraceRead(name, Init_DC::If_FiringClamp == 1);
  return true;
}

bool SelectionFits(int count, std::string& message) {
  if (count <= Init::kMaxSweeps) return true;
  message = "At most 50 recordings can be read at once; ";
  TextNumbers::AppendInt(message, count);
  message += " are selected.";
  return false;
}

namespace {

bool Contains(const std::string& s, std::string_view part) {
  return s.find(part) != std::string::npos;
}

// A grid value of the "Tongue" protocol: first + (last - first) / (steps - 1) * index.
double GridValue(double first, double last, std::int32_t steps, long long index) {
  if (steps <= 1) return first;
  return first + (last - first) / static_cast<double>(steps - 1) * static_cast<double>(index);
}

void SetNominalInput(std::int32_t n) {
  using namespace Init_DC;
  const std::string& name = RecordingNames[static_cast<std::size_t>(n)];
  double I = 0, g = 0;
  if (Contains(name, ".us")) {
    if (US.Nu_steps < 1) Tell("\"" + name + "\": US.Nu_steps is below 1; it is taken as 1.");
    const long long nu = std::max<std::int32_t>(US.Nu_steps, 1);
    const long long k = (static_cast<long long>(TraceNumber) - 1) / nu;
    const long long j = static_cast<long long>(TraceNumber) - k * nu;
    I = GridValue(US.u_min, US.u_max, US.Nu_steps, j - 1);
    g = GridValue(US.s_min, US.s_max, US.Ns_steps, k);
  } else if (Contains(name, ".cc")) {
    if (PP.G_L != 0 && std::isfinite(PP.G_L)) {
      I = CC.I_stim / PP.G_L;
      g = CC.g_stim / PP.G_L;
    } else {
      Tell("\"" + name + "\": PP.G_L is 0; the nominal input of the sweep is set to 0.");
    }
  }
  if (!std::isfinite(I) || !std::isfinite(g)) I = g = 0;
  RecordingI[static_cast<std::size_t>(n)] = I;
  RecordingG[static_cast<std::size_t>(n)] = g;
}

}  // namespace

namespace {
std::string storeTraceCut;
}  // namespace

const std::string& StoreTraceCut() {
  return storeTraceCut;
}

std::string FirstPartOf(double keptMs, double totalMs, long long keptSamples, long long totalSamples) {
  std::string s = "only the first ";
  if (std::isfinite(keptMs) && std::isfinite(totalMs) && keptMs >= 0 && totalMs > keptMs) {
    TextNumbers::AppendFixed(s, keptMs / 1000.0, 0, 1);
    s += " s of ";
    TextNumbers::AppendFixed(s, totalMs / 1000.0, 0, 1);
    return s + " s";
  }
  s += ReadableNumbers::Grouped(keptSamples);
  s += " of ";
  s += ReadableNumbers::Grouped(totalSamples);
  return s + " samples";
}

bool StoreTrace(std::int32_t n) {
  using namespace Init_DC;
  using namespace Init;
  storeTraceCut.clear();
  if (n < 1 || n > kMaxSweeps) {
    std::string m = "Sweep ";
    TextNumbers::AppendInt(m, n);
    Tell(m + " does not exist: SweepMatrix holds sweeps 1 to 50.");
    return false;
  }
  if (!EnsureTraceArrays()) {
    Tell("No memory for the trace arrays.");
    return false;
  }
  const std::int32_t last = std::clamp<std::int32_t>(i_end.load(), 0, kSweepLastIndex);
  double* planes[3];
  try {
    // A sweep is allocated on its first store; without the memory nothing is stored and the viewer goes on.
    planes[0] = SweepMatrix.Plane(kPlaneV, n);
    planes[1] = SweepMatrix.Plane(kPlaneIreal, n);
    planes[2] = SweepMatrix.Plane(kPlaneIcom, n);
  } catch (const std::bad_alloc&) {
    std::string m = "Not enough memory for sweep ";
    TextNumbers::AppendInt(m, n);
    Tell(m + "; it was not stored.");
    return false;
  }
  SweepLength[static_cast<std::size_t>(n)] = last;
  SweepSources[static_cast<std::size_t>(n)] = SweepSource::Recording;
  // Every analysis of the sweep ends where the store does: the user must know the recording goes on.
  if (const std::int32_t read = i_end.load(); read > last) {
    storeTraceCut =
        "\"" + RecordingNames[static_cast<std::size_t>(n)] + "\": " +
        FirstPartOf(t[static_cast<std::size_t>(last)] - t[0], t[static_cast<std::size_t>(read)] - t[0],
                    static_cast<long long>(last) + 1, static_cast<long long>(read) + 1) +
        " were read: the viewer keeps ";
    storeTraceCut += ReadableNumbers::Grouped(static_cast<long long>(kSweepLength));
    storeTraceCut += " samples of a recording.";
  }
  const std::size_t count = static_cast<std::size_t>(last) + 1;
  std::copy_n(V.get(), count, planes[0]);
  std::copy_n(Ireal.get(), count, planes[1]);
  std::copy_n(Icom.get(), count, planes[2]);

  // A one-line trace has no second time; the step it was recorded with is the sample interval then.
  const double step = last >= 1 ? t[1] - t[0] : 0.0;
  if (step > 0 && std::isfinite(step))
    SweepDt = step / 1000.0;
  else if (AcqTime > 0 && std::isfinite(AcqTime))
    SweepDt = AcqTime / 1000.0;
  else
    Tell("\"" + RecordingNames[static_cast<std::size_t>(n)] +
         "\" gives no sample interval; the previous one is kept.");

  const std::string& name = RecordingNames[static_cast<std::size_t>(n)];
  if (Contains(name, ".us")) {
    WindowStart = US.t_StartStim_u;
    WindowEnd = MathMy::MinReal(T_end, US.t_EndStim_u);
  } else {
    WindowStart = t_StartStim;
    WindowEnd = MathMy::MinReal(T_end, t_EndStim);
  }

  std::int32_t number = 0;
  if (TraceFormat::TraceNumberOf(name, number)) {
    TraceNumber = number;
    SetNominalInput(n);
  } else {
    Tell("\"" + name +
         "\" carries no trace number between \"trace\" and \"_Err\"; its nominal input is set to 0.");
    RecordingI[static_cast<std::size_t>(n)] = 0;
    RecordingG[static_cast<std::size_t>(n)] = 0;
  }
  StoredRecordingI[static_cast<std::size_t>(n)] = RecordingI[static_cast<std::size_t>(n)];
  StoredRecordingG[static_cast<std::size_t>(n)] = RecordingG[static_cast<std::size_t>(n)];
  HeaderVus = Vus;
  HeaderG_L = PP.G_L;
  return true;
}

void ProtocolCommand(double t, double& I, double& g, double& C) {
  switch (Init_DC::Protocol) {
    case 0:
    case 5:
      I = g = C = 0;
      break;
    case 1:
    case 4:
      CurrentClamp::StimulusWaveform(t, I, g, C);
      break;
    case 2:
      Passive::PassiveCommand(t, I, g, C);
      break;
    case 3:
      Tongue::TongueCommand(t, I, g, C);
      break;
    default:
      break;
  }
}

// ---- Deleting recordings
// ------------------------------------------------------------------------------------

namespace {

// The lines of `lines` without the pairs numbered in `dropped`; an odd last line stays odd: no parameter line
// is invented.
std::vector<std::string> LinesWithout(const std::vector<std::string>& lines,
                                      const std::set<std::size_t>& dropped) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!dropped.count(i / 2)) kept.push_back(lines[i]);
  return kept;
}

std::string QuotedList(const std::vector<std::string>& names) {
  std::string s;
  for (std::size_t k = 0; k < names.size(); ++k) s += (k ? ", \"" : "\"") + names[k] + '"';
  return s;
}

}  // namespace

bool PlanDeletion(const std::vector<int>& selectedRows, const std::vector<std::string>& shownNames,
                  const std::vector<std::string>& lines, DeletionPlan& plan, std::string& message) {
  plan = {};
  message.clear();
  if (selectedRows.empty()) return false;
  const std::vector<RecordingPair> pairs = PairsOf(lines);
  std::set<std::size_t> chosen;
  for (int row : selectedRows) {
    const auto r = static_cast<std::size_t>(row);
    if (row < 0 || r >= shownNames.size() || r >= pairs.size() || pairs[r].trace != shownNames[r]) {
      message =
          "\"ListOfFiles\" has changed since the list was shown; nothing was deleted. Refresh the list.";
      return false;
    }
    chosen.insert(r);
  }
  plan.remaining = LinesWithout(lines, chosen);
  std::set<std::string> stillNamed;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (chosen.count(i)) continue;
    stillNamed.insert(pairs[i].trace);
    stillNamed.insert(pairs[i].par);
    stillNamed.insert(TraceFormat::ParFileNameOf(pairs[i].trace));
  }
  auto take = [&](const std::string& name, std::vector<std::string>& files) {
    if (name.empty() || stillNamed.count(name)) return;
    if (!TraceFormat::IsPlainFileName(name)) {
      plan.problems.push_back("\"" + name + "\" is not a plain file name");
      return;
    }
    // A list line may name anything, "ListOfFiles" itself included: only a recording's own files go.
    if (!TraceFormat::IsTraceFileName(name) && !TraceFormat::IsParFileName(name)) {
      plan.problems.push_back("\"" + name + "\" is not the name of a trace file or a parameter file");
      return;
    }
    files.push_back(name);
    stillNamed.insert(name);
  };
  for (std::size_t r : chosen) {
    DeletionPlan::Recording& doomed = plan.recordings.emplace_back();
    doomed.name = pairs[r].trace;
    doomed.row = r;
    take(pairs[r].trace, doomed.files);
    take(pairs[r].par, doomed.files);
  }
  return true;
}

namespace {

// PlanDeletion on the current directory's "ListOfFiles", whose lines are left in `lines`.
bool PlanDeletionHere(const std::vector<int>& selectedRows, const std::vector<std::string>& shownNames,
                      DeletionPlan& plan, std::vector<std::string>& lines, std::string& message) {
  if (const Files::Result listed = ReadListOfFilesLines(lines); !listed.IsDone()) {
    message = listed.IsFailed() ? listed.message : "There is no \"ListOfFiles\" here; nothing was deleted.";
    return false;
  }
  return PlanDeletion(selectedRows, shownNames, lines, plan, message);
}

}  // namespace

Files::Result DeleteRecordings(const std::vector<int>& selectedRows,
                               const std::vector<std::string>& shownNames) {
  if (selectedRows.empty()) return Files::Result::Failed({});
  ListOfFilesLock lock;
  if (!lock.Held()) return Files::Result::Failed(lock.State().message + " Nothing was deleted.");
  FileSafety::RemoveLeftoverTemporaries(".");
  DeletionPlan plan;
  std::vector<std::string> lines;
  std::string message;
  if (!PlanDeletionHere(selectedRows, shownNames, plan, lines, message))
    return Files::Result::Failed(message);

  // The files go first and a recording leaves the list only once all of them are gone, so that the list
  // never drops a recording still on disk. Its trace file goes before its parameter file: a trace file that
  // stays keeps its parameters beside it.
  std::vector<std::string> failures;
  std::set<std::size_t> gone;
  std::vector<std::string> goneNames;
  for (const DeletionPlan::Recording& doomed : plan.recordings) {
    std::size_t removed = 0;
    Files::Result refused;
    for (const std::string& name : doomed.files) {
      refused = FileSafety::RemoveFile(name);
      if (refused.IsFailed()) break;
      ++removed;
    }
    if (!refused.IsFailed()) {
      gone.insert(doomed.row);
      goneNames.push_back(doomed.name);
      continue;
    }
    std::string m =
        refused.message + " The recording \"" + doomed.name + "\" keeps its lines in \"ListOfFiles\"";
    if (removed > 0) m += ", though its trace file is gone";
    failures.push_back(m + ".");
  }
  if (!gone.empty()) {
    if (const Files::Result written = WriteListOfFilesLines(LinesWithout(lines, gone)); !written.IsDone())
      failures.push_back(written.message + ". It still names " + QuotedList(goneNames) +
                         ", whose files were deleted.");
  }
  for (const std::string& p : plan.problems) failures.push_back(p + "; it was not deleted.");
  std::string told;
  for (const std::string& f : failures) told += (told.empty() ? "" : "\n") + f;
  const bool done = failures.size() == plan.problems.size();
  return done ? Files::Result::Ok(std::move(told)) : Files::Result::Failed(std::move(told));
}

std::string DeletionQuestion(const std::vector<int>& selectedRows, const std::vector<std::string>& shownNames,
                             std::string& message) {
  message.clear();
  if (selectedRows.empty()) return {};
  DeletionPlan plan;
  std::vector<std::string> lines;
  if (!PlanDeletionHere(selectedRows, shownNames, plan, lines, message)) return {};
  const std::size_t n = plan.recordings.size();
  std::string q = n == 1 ? "Delete this recording and its files?"
                         : "Delete these " + std::to_string(n) + " recordings and their files?";
  q += " Deleted files cannot be brought back.\n";
  for (const DeletionPlan::Recording& doomed : plan.recordings) {
    q += '\n' + doomed.name + ": ";
    if (doomed.files.empty()) {
      q += "no file is deleted, its lines leave \"ListOfFiles\"";
      continue;
    }
    q += QuotedList(doomed.files);
  }
  if (!plan.problems.empty()) q += '\n';
  for (const std::string& p : plan.problems) q += '\n' + p + "; it is not deleted.";
  return q;
}

Files::Result DeleteSelectedRecordings(const std::vector<int>& selectedRows) {
  Files::Result deleted = DeleteRecordings(selectedRows, FileList);
  Tell(deleted.message);
  ProcessEvents();
  ReadListOfFiles();
  return deleted;
}

// ---- Stimulus times
// -----------------------------------------------------------------------------------------

std::string StimFileName() {
  const std::int32_t k = Init::CurrentSweep;
  if (k < 0 || k > kMaxRecordings) return {};
  return TraceFormat::StimFileNameOf(RecordingNames[static_cast<std::size_t>(k)]);
}

std::string StimFilePath() {
  const std::string name = StimFileName();
  if (name.empty() || !TraceFormat::IsPlainFileName(name) || RecordingDirectory.empty()) return name;
  return (std::filesystem::path(RecordingDirectory) / name).string();
}

bool WriteStimFile() {
  const std::string name = StimFileName();
  if (name.empty() || !TraceFormat::IsPlainFileName(name)) {
    Tell("The current sweep has no recording name; the stimulus times were not saved.");
    return false;
  }
  if (const Files::Result written = WriteStimFileAs(StimFilePath()); !written.IsDone()) {
    Tell(written.message);
    return false;
  }
  return true;
}

Files::Result WriteStimFileAs(const std::string& path) {
  using namespace ExtracelStim;
  if (path.empty())
    return Files::Result::Failed(
        "The current sweep has no recording name; the stimulus times were not saved.");
  const int count = std::clamp<std::int32_t>(StimCount, 0, kMaxStimuli);
  std::string text;
  for (int k = 1; k <= count; ++k) {
    const double v = StimTimes[static_cast<std::size_t>(k)];
    if (!std::isfinite(v))
      return Files::Result::Failed("Stimulus time " + std::to_string(k) + " is not a number; \"" + path +
                                   "\" was not written.");
    TextNumbers::AppendFixed(text, v, 9, 3);
    text += TextNumbers::kEol;
  }
  Files::Result written = ReadWrite_pars::ReplaceFileWhole(path, text);
  if (!written.IsDone()) written.message = "Cannot write \"" + path + "\": " + written.message;
  return written;
}

namespace {

// Through the current window when the program has one, else with its default settings.
void ComputeStimuli() {
  if (sink.ShowExtractedCurrent) {
    sink.ShowExtractedCurrent();
    return;
  }
  Tell(ExtracelStim::ShowExtractedCurrent({}).message);
}

}  // namespace

namespace {

// The table of an empty ".stim": one stimulus at 0 ms. A sweep never keeps the stimuli of the sweep before.
void OneStimulusAtZero() {
  ExtracelStim::StimTimes.fill(0);
  ExtracelStim::StimCount = 1;
}

constexpr const char* kTakenAsZero = " The stimulus times of this sweep are taken as one stimulus at 0 ms.";

}  // namespace

bool ReadStimFile() {
  using namespace ExtracelStim;
  // Whatever follows replaces the table, or leaves this one: never the previous sweep's.
  OneStimulusAtZero();
  const std::int32_t sweep = Init::CurrentSweep;
  if (sweep >= 1 && sweep <= Init::kMaxSweeps &&
      Init::SweepSources[static_cast<std::size_t>(sweep)] == Init::SweepSource::Table) {
    ComputeStimuli();
    return true;
  }
  const std::string name = StimFileName();
  if (name.empty() || !TraceFormat::IsPlainFileName(name)) {
    Tell(std::string("The current sweep has no recording name; its stimulus times cannot be read.") +
         kTakenAsZero);
    return false;
  }
  std::string text;
  const Files::Result read = ReadWhole(StimFilePath(), text);
  switch (read.status) {
    case Files::Status::Missing:
      ComputeStimuli();
      return true;
    case Files::Status::Failed:
      Tell((read.message.ends_with('.') ? read.message : read.message + ".") + kTakenAsZero);
      return false;
    case Files::Status::Done:
      break;
  }
  std::array<double, kMaxStimuli + 1> times{};
  int count = 0;
  std::size_t pos = 0;
  std::string_view line;
  long long lineNumber = 0;
  while (count < kMaxStimuli && TextNumbers::NextLine(text, pos, line)) {
    ++lineNumber;
    const char* p = line.data();
    const char* end = p + line.size();
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p == end) continue;
    double v;
    // One number per line; whatever follows it on the line is not read.
    const char* tokenEnd = p;
    while (tokenEnd < end && *tokenEnd != ' ' && *tokenEnd != '\t') ++tokenEnd;
    if (!TextNumbers::ParseDouble(std::string_view(p, static_cast<std::size_t>(tokenEnd - p)), v)) {
      Tell("Stimulus file \"" + name + "\", line " + std::to_string(lineNumber) + ": not a number." +
           kTakenAsZero);
      return false;
    }
    times[static_cast<std::size_t>(++count)] = v;
  }
  // An empty file counts as one stimulus at 0, as it always has.
  if (count == 0) count = 1;
  if (!std::is_sorted(times.begin() + 1, times.begin() + 1 + count)) {
    // Earlier versions could write a file out of order; the times since the last stimulus need them ordered.
    std::sort(times.begin() + 1, times.begin() + 1 + count);
    Tell("The stimulus times in \"" + name + "\" are not in ascending order; they were put in order.");
  }
  StimTimes = times;
  StimCount = count;
  return true;
}

}  // namespace Reading
