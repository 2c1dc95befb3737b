/*
 * Finds trace files in the cell directory that "ListOfFiles" does not name, checks that each is a
 * whole recording, and appends the whole ones to the list, oldest first. ListWholeRecordings reads
 * the list, lists the directory, sorts the unlisted names by Age and runs WhyNotWhole on each.
 * WhyNotWhole checks a trace against its ".par" file, or against what its name tells when that
 * file is missing. The Outcome it returns feeds NewestRecording, which picks the recording to
 * show, and Messages, which turns the outcome into the reports for the user.
 */
#include "UnlistedRecordings.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "platform/text/TextNumbers.h"
#include "recordings/FileReading.h"
#include "recordings/Init_DC.h"
#include "recordings/ReadWrite_pars.h"
#include "recordings/Reading.h"
#include "recordings/TraceFormat.h"

namespace UnlistedRecordings {

namespace {

std::string Quoted(const std::string& name) {
  return "\"" + name + "\"";
}

std::string Number(double value, int decimals) {
  return TextNumbers::FormatFixed(value, 0, decimals);
}

// The time of day in the name, then the uniquifier of a second used twice, then the trace number: the
// order in which the writer took them.
struct Age {
  // The numbers of the name's stamp, split at '_', compared part by part; a part that does not
  // parse counts as 0. A stamp that has every part of a shorter one sorts after it.
  std::vector<long long> stamp;
  std::int32_t traceNumber = 0;
  std::string name;
  bool operator<(const Age& o) const {
    // The name breaks the last ties, so two different names never compare equal.
    return std::tie(stamp, traceNumber, name) < std::tie(o.stamp, o.traceNumber, o.name);
  }
};

Age AgeOf(const std::string& traceName) {
  Age age;
  age.name = traceName;
  const std::string_view stamp = TraceFormat::StampOf(traceName);
  std::size_t from = 0;
  // The <= lets an empty stamp, or the text after a final '_', count as one part of 0.
  while (from <= stamp.size()) {
    // The npos that find returns when no '_' is left is capped at the stamp's end, which closes
    // the last part.
    const std::size_t to = std::min(stamp.find('_', from), stamp.size());
    long long part = 0;
    if (!TextNumbers::ParseInt(stamp.substr(from, to - from), part)) part = 0;
    age.stamp.push_back(part);
    from = to + 1;
  }
  if (!TraceFormat::TraceNumberOf(traceName, age.traceNumber)) age.traceNumber = 0;
  return age;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + Quoted(n);
  return out;
}

// Whether a trace file reads whole as one trace: every line, with the same columns; Missing when it is gone.
Files::Result WhyNotRead(const TraceFormat::TraceSummary& trace) {
  using Files::Result;
  // A gone file is told apart from an unreadable one so that callers can fall back on it; the
  // checks then run from reading, to length, to columns.
  if (trace.read.IsMissing()) return Result::Missing("it is gone");
  if (!trace.read.IsDone())
    return Result::Failed(trace.read.message.empty() ? "it cannot be read" : trace.read.message);
  if (trace.read.cut) return Result::Failed("it holds more lines than a trace can");
  if (!trace.sameColumns) return Result::Failed("its lines hold different numbers of columns");
  return Result::Ok();
}

// Without its ".par" a trace is checked against what its name tells: ModelV only in a ".VC" trace, the two
// artifact columns or none.
Files::Result WhyTraceAloneNotWhole(const std::string& traceName) {
  const TraceFormat::TraceSummary trace = TraceFormat::SummariseTrace(traceName);
  if (Files::Result read = WhyNotRead(trace); !read.IsDone()) return read;
  const std::string vc(TraceFormat::ProtocolExtension(5, 0));
  // The extension of protocol 5 marks a trace that also holds ModelV, which adds one column.
  const int columns = TraceFormat::kMinColumns + (traceName.ends_with(vc) ? 1 : 0);
  // Without its parameters the artifact setting is unknown, so both widths pass.
  if (trace.read.columns != columns && trace.read.columns != columns + 2)
    return Files::Result::Failed(
        "its lines hold " + std::to_string(trace.read.columns) + " numbers where " +
        (columns > TraceFormat::kMinColumns ? "a " + Quoted(vc) + " trace" : "its protocol") + " writes " +
        std::to_string(columns) + " or " + std::to_string(columns + 2));
  return Files::Result::Ok();
}

}  // namespace

Files::Result WhyNotWhole(const std::string& traceName, bool* parMissing) {
  using Files::Result;
  // Cleared first, so a trace that fails never reports a missing ".par".
  if (parMissing) *parMissing = false;
  const std::string parName = TraceFormat::ParFileNameOf(traceName);
  std::string text;
  if (const Files::Result read = Reading::ReadWhole(parName, text); !read.IsDone()) {
    // Only a missing ".par" falls back to checking the trace alone; any other read failure is the
    // answer.
    if (!read.IsMissing()) return read;
    Result alone = WhyTraceAloneNotWhole(traceName);
    // Set only for a trace that passes alone.
    if (alone.IsDone() && parMissing) *parMissing = true;
    return alone;
  }
  // The parameter text is parsed over the captured present values, and the checks below look the
  // recording's values up by the globals' addresses.
  ReadWrite_pars::ParValues par = ReadWrite_pars::CaptureParameterValues();
  if (const ReadWrite_pars::ParFileResult r = ReadWrite_pars::ParseParameterValues(text, par); r.IsFailed())
    return Result::Failed("its parameter file " + Quoted(parName) + " is not whole (" + r.message + ")");

  const TraceFormat::TraceSummary trace = TraceFormat::SummariseTrace(traceName);
  if (Result read = WhyNotRead(trace); !read.IsDone()) return read;

  using namespace Init_DC;
  // Example: a protocol 5 trace written with If_KillArtifacts 1 needs kMinColumns + 3 columns.
  const int columns = TraceFormat::kMinColumns + (par.Integer(&Protocol) == 5 ? 1 : 0) +
                      (par.Integer(&If_KillArtifacts) == 1 ? 2 : 0);
  if (trace.read.columns != columns)
    return Result::Failed("its lines hold " + std::to_string(trace.read.columns) +
                          " numbers where its parameter file asks for " + std::to_string(columns));
  const std::int32_t lastIndex = par.Integer(&i_end);
  if (trace.read.lastIndex != lastIndex)
    return Result::Failed("it holds " + std::to_string(trace.read.lastIndex + 1LL) +
                          " samples where its parameter file says " + std::to_string(lastIndex + 1LL));
  // Every time and the control step are written with three decimals: each may be off by half the last one.
  const double step = par.Real(&AcqTime);
  const double span = trace.read.last[0] - trace.firstT;
  const double expected = lastIndex * step;
  // The rounding of the step grows over lastIndex steps, the two end times add 0.001, and 1e-9 of
  // the span covers floating point. Example: lastIndex 10000 at AcqTime 0.1 ms expects 1000 ms
  // with a slack of about 5.001 ms.
  const double slack = 0.0005 * lastIndex + 0.001 + 1e-9 * std::fabs(expected);
  // The negated test also fails a NaN span.
  if (!(std::fabs(span - expected) <= slack))
    return Result::Failed("it spans " + Number(span, 3) + " ms where its parameter file says " +
                          Number(expected, 3) + " ms");
  return Result::Ok();
}

Outcome ListWholeRecordings() {
  Outcome outcome;
  auto failed = [&outcome](std::string why) {
    // Replaces only the Result part of the outcome, keeping lastListed and any lists filled so
    // far.
    static_cast<Files::Result&>(outcome) = Files::Result::Failed(std::move(why));
    return outcome;
  };
  // Held until the function returns, across both the reading of the list and the appending to it.
  Reading::ListOfFilesLock lock;
  std::vector<std::string> lines;
  if (Reading::ReadListOfFilesLines(lines).IsFailed())
    return failed(
        "Recordings on disk that \"ListOfFiles\" does not name were not looked for, as the list "
        "cannot be read.");
  const std::set<std::string> listed(lines.begin(), lines.end());
  if (const std::vector<Reading::RecordingPair> pairs = Reading::PairsOf(lines); !pairs.empty())
    outcome.lastListed = pairs.back().trace;

  // Part of a listing would pass a recording it missed for one that is not there, and nothing more is known
  // of the rest: only a whole listing is searched.
  std::vector<FileReading::DirectoryEntry> entries;
  if (const Files::Result listing = FileReading::ListDirectory(".", entries); !listing.IsDone())
    return failed("The cell directory cannot be listed (" + listing.message +
                  "); recordings on disk that \"ListOfFiles\" does not name were not looked for.");
  std::vector<Age> unlisted;
  for (const FileReading::DirectoryEntry& e : entries)
    if (TraceFormat::IsTraceFileName(e.name) && !listed.count(e.name)) unlisted.push_back(AgeOf(e.name));
  // Sorting by Age appends the recordings in the order in which the writer took them.
  std::sort(unlisted.begin(), unlisted.end());

  std::vector<Reading::RecordingPair> whole;
  std::vector<std::string> withoutPar;
  for (const Age& a : unlisted) {
    bool parMissing = false;
    Files::Result r = WhyNotWhole(a.name, &parMissing);
    if (r.IsDone()) {
      whole.push_back({a.name, TraceFormat::ParFileNameOf(a.name)});
      if (parMissing) withoutPar.push_back(a.name);
    } else {
      outcome.notWhole.push_back({a.name, std::move(r.message)});
    }
  }
  if (whole.empty()) return outcome;
  Files::Result appended = Reading::AppendToListOfFiles(whole);
  if (!appended.IsDone()) {
    // When the append fails, every whole recording is reported as not added and none as added.
    for (const Reading::RecordingPair& p : whole) outcome.notAdded.push_back(p.trace);
    return failed(std::move(appended.message));
  }
  for (const Reading::RecordingPair& p : whole) outcome.added.push_back(p.trace);
  outcome.addedWithoutPar = std::move(withoutPar);
  // Whatever the append reported; Messages shows it.
  outcome.message = std::move(appended.message);
  return outcome;
}

std::string NewestRecording(const Outcome& outcome) {
  // Empty when nothing was added.
  if (outcome.added.empty()) return {};
  const std::string& added = outcome.added.back();
  // After the sort, the last name added is the newest of those added; it wins only when it is
  // newer than the last listed recording.
  if (outcome.lastListed.empty() || AgeOf(outcome.lastListed) < AgeOf(added)) return added;
  return outcome.lastListed;
}

std::vector<std::string> Messages(const Outcome& outcome) {
  std::vector<std::string> messages;
  if (!outcome.added.empty())
    messages.push_back("Recordings on disk that \"ListOfFiles\" did not name were added to it: " +
                       JoinNames(outcome.added) + ".");
  for (const std::string& trace : outcome.addedWithoutPar)
    messages.push_back(
        Quoted(trace) + " is listed without its parameters: its parameter file " +
        Quoted(TraceFormat::ParFileNameOf(trace)) +
        " is missing, so it is read with the parameters in force (those last loaded or set), not its own.");
  if (!outcome.notAdded.empty())
    messages.push_back("The recordings " + JoinNames(outcome.notAdded) +
                       " are whole but could not be added to \"ListOfFiles\": " + outcome.message);
  else if (!outcome.message.empty())
    messages.push_back(outcome.message);
  std::string left;
  for (const NotWhole& n : outcome.notWhole) {
    std::string_view why = n.why;
    // A trailing period is dropped, because the reasons are joined with "; " and the sentence adds
    // its own final period.
    if (why.ends_with('.')) why.remove_suffix(1);
    left += (left.empty() ? "" : "; ") + Quoted(n.trace) + ": " + std::string(why);
  }
  if (!left.empty())
    messages.push_back(
        "Trace files that \"ListOfFiles\" does not name are not whole recordings and stay "
        "out of it: " +
        left + ".");
  return messages;
}

}  // namespace UnlistedRecordings
