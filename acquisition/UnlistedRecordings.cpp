#include "UnlistedRecordings.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <system_error>
#include <tuple>

#include "platform/text/TextNumbers.h"
#include "recordings/Init_DC.h"
#include "recordings/ReadWrite_pars.h"
#include "recordings/Reading.h"
#include "recordings/TraceFormat.h"

namespace UnlistedRecordings {

namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& name) {
  return "\"" + name + "\"";
}

std::string Number(double value, int decimals) {
  return TextNumbers::FormatFixed(value, 0, decimals);
}

// A FIFO or device under a recording's name would block the read, and a directory cannot be one.
bool IsFile(const std::string& name, bool& missing) {
  std::error_code ec;
  const fs::file_status s = fs::status(name, ec);
  missing = s.type() == fs::file_type::not_found;
  return fs::is_regular_file(s);
}

// The time of day in the name, then the uniquifier of a second used twice, then the trace number: the
// order in which the writer took them.
struct Age {
  std::vector<long long> stamp;
  std::int32_t traceNumber = 0;
  std::string name;
  bool operator<(const Age& o) const {
    return std::tie(stamp, traceNumber, name) < std::tie(o.stamp, o.traceNumber, o.name);
  }
};

Age AgeOf(const std::string& traceName) {
  Age age;
  age.name = traceName;
  const std::string_view stamp = TraceFormat::StampOf(traceName);
  std::size_t from = 0;
  while (from <= stamp.size()) {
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

}  // namespace

std::string WhyNotWhole(const std::string& traceName) {
  bool missing = false;
  if (!IsFile(traceName, missing)) return missing ? "it is gone" : "it is not a file";
  const std::string parName = TraceFormat::ParFileNameOf(traceName);
  if (!IsFile(parName, missing))
    return "its parameter file " + Quoted(parName) + (missing ? " is missing" : " is not a file");

  std::string text;
  if (const Files::Result read = Reading::ReadWhole(parName, text); !read.IsDone())
    return read.IsMissing() ? "its parameter file " + Quoted(parName) + " is gone" : read.message;
  ReadWrite_pars::ParValues par = ReadWrite_pars::CaptureParameterValues();
  if (const ReadWrite_pars::ParFileResult r = ReadWrite_pars::ParseParameterValues(text, par); r.IsFailed())
    return "its parameter file " + Quoted(parName) + " is not whole (" + r.message + ")";

  const TraceFormat::TraceSummary trace = TraceFormat::SummariseTrace(traceName);
  if (trace.read.status != Files::Status::Done)
    return trace.read.message.empty() ? "it cannot be read" : trace.read.message;
  if (trace.read.cut) return "it holds more lines than a trace can";
  if (!trace.sameColumns) return "its lines hold different numbers of columns";

  using namespace Init_DC;
  const int columns = TraceFormat::kMinColumns + (par.Integer(&Protocol) == 5 ? 1 : 0) +
                      (par.Integer(&If_KillArtifacts) == 1 ? 2 : 0);
  if (trace.read.columns != columns)
    return "its lines hold " + std::to_string(trace.read.columns) +
           " numbers where its parameter file asks for " + std::to_string(columns);
  const std::int32_t lastIndex = par.Integer(&i_end);
  if (trace.read.lastIndex != lastIndex)
    return "it holds " + std::to_string(trace.read.lastIndex + 1LL) +
           " samples where its parameter file says " + std::to_string(lastIndex + 1LL);
  // Every time and the control step are written with three decimals: each may be off by half the last one.
  const double step = par.Real(&AcqTime);
  const double span = trace.read.last[0] - trace.firstT;
  const double expected = lastIndex * step;
  const double slack = 0.0005 * lastIndex + 0.001 + 1e-9 * std::fabs(expected);
  if (!(std::fabs(span - expected) <= slack))
    return "it spans " + Number(span, 3) + " ms where its parameter file says " + Number(expected, 3) + " ms";
  return {};
}

Outcome ListWholeRecordings() {
  Outcome outcome;
  Reading::ListOfFilesLock lock;
  std::vector<std::string> lines;
  if (Reading::ReadListOfFilesLines(lines).IsFailed()) return outcome;
  const std::set<std::string> listed(lines.begin(), lines.end());

  std::vector<Age> unlisted;
  std::error_code ec;
  for (fs::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (TraceFormat::IsTraceFileName(name) && !listed.count(name)) unlisted.push_back(AgeOf(name));
  }
  std::sort(unlisted.begin(), unlisted.end());

  std::vector<Reading::RecordingPair> whole;
  for (const Age& a : unlisted) {
    std::string why = WhyNotWhole(a.name);
    if (why.empty())
      whole.push_back({a.name, TraceFormat::ParFileNameOf(a.name)});
    else
      outcome.notWhole.push_back({a.name, std::move(why)});
  }
  if (whole.empty()) return outcome;
  if (const Files::Result appended = Reading::AppendToListOfFiles(whole); !appended.IsDone()) {
    outcome.failure = appended.message;
    for (const Reading::RecordingPair& p : whole) outcome.notAdded.push_back(p.trace);
    return outcome;
  }
  for (const Reading::RecordingPair& p : whole) outcome.added.push_back(p.trace);
  return outcome;
}

std::vector<std::string> Messages(const Outcome& outcome) {
  std::vector<std::string> messages;
  if (!outcome.added.empty())
    messages.push_back("Recordings on disk that \"ListOfFiles\" did not name were added to it: " +
                       JoinNames(outcome.added) + ".");
  if (!outcome.notAdded.empty())
    messages.push_back("The recordings " + JoinNames(outcome.notAdded) +
                       " are whole but could not be added to \"ListOfFiles\": " + outcome.failure);
  std::string left;
  for (const NotWhole& n : outcome.notWhole) {
    std::string_view why = n.why;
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
