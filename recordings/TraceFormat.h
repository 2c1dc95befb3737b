#pragma once
// The trace file that Clampdeck writes and both programs read: one line per control step, CR LF, fixed
// notation with three decimals. Fields: t (10), V (10), Icom (10), Ireal (12), TongueU (10), TongueS (10),
// each followed by one blank except TongueS; then optionally ModelV (10) and the two artifact columns (10
// each), each followed by one blank. A line therefore holds 6, 7 (ModelV), 8 (artifacts) or 9 (both) numbers,
// and the reader takes every line's own column count rather than the settings in force when it runs.
//
// The naming rules of a recording live here too, so that the writer and the two readers cannot drift apart.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FileResult.h"

namespace TraceFormat {

inline constexpr int kDecimals = 3;
inline constexpr int kWidthT = 10;
inline constexpr int kWidthV = 10;
inline constexpr int kWidthIcom = 10;
inline constexpr int kWidthIreal = 12;
inline constexpr int kWidthTongue = 10;
inline constexpr int kWidthOptional = 10;
inline constexpr int kMinColumns = 6;
inline constexpr int kMaxColumns = 9;

// ---- Names
// --------------------------------------------------------------------------------------------------

// Extension of a trace by Protocol (".NaK" for the current clamp with the Na and K subprotocol on); empty for
// a protocol number that has none.
std::string_view ProtocolExtension(std::int32_t protocol, std::int32_t ifNaAndK);

// "H_M_S" plus, when `uniquifier` > 0, "_" and it: the stamp that names a trace, its ".par" and its ".stim".
std::string TimeStamp(int hour, int minute, int second, int uniquifier = 0);

// stamp + "_trace" + number + "_Err" + error + extension.
std::string TraceFileName(std::string_view stamp, std::int32_t traceNumber, long long errorMs,
                          std::string_view extension);

// The recording's stamp: the name cut before its first "_trace"; empty when the name has no "_trace".
std::string_view StampOf(std::string_view traceName);
// The stamp plus ".par" / ".stim"; empty when the name carries no stamp.
std::string ParFileNameOf(std::string_view traceName);
std::string StimFileNameOf(std::string_view traceName);

// The number between the first "trace" and the first "_Err" after it. False when there is no such number or
// it is negative.
bool TraceNumberOf(std::string_view traceName, std::int32_t& number);

// Whether `name` has the form of a trace file: a stamp, "_trace", a trace number of 0 or more, "_Err", an
// integer and a protocol's extension (or none); or of a parameter file: a stamp and ".par". Only names of
// these forms are ever deleted with a recording.
bool IsTraceFileName(std::string_view name);
bool IsParFileName(std::string_view name);

// A name read from a file may be used as a path only when it is a plain file name: not empty, not "." or
// "..", no directory separator of either kind, no NUL.
bool IsPlainFileName(std::string_view name);

// ---- Writing
// ------------------------------------------------------------------------------------------------

// Column sources of one trace. The optional columns are written when their pointers are set (both artifact
// pointers or neither).
struct TraceSource {
  const double* t = nullptr;
  const double* V = nullptr;
  const double* Icom = nullptr;
  const double* Ireal = nullptr;
  double TongueU = 0;
  double TongueS = 0;
  const double* ModelV = nullptr;
  const double* ArtifactsVcorr = nullptr;
  const double* ArtifactsG1 = nullptr;
};

// Appends line n with its CR LF. A non-finite value is written as 0.000 and counted in `nonFinite`.
void AppendLine(std::string& out, const TraceSource& source, std::size_t n, long long& nonFinite);

// Failed, or Done with the trace whole on disk.
struct WriteOutcome : Files::Result {
  WriteOutcome() : Files::Result{Files::Status::Failed, {}} {}
  long long nonFinite = 0;            // values written as 0.000
  long long firstNonFiniteLine = -1;  // 1-based
  std::uint64_t bytes = 0;
};

// Writes lines 0..lastIndex to `path` through a temporary file beside it, renamed into place at the end, so a
// failure leaves no half trace. Refuses to replace an existing file.
WriteOutcome WriteTrace(const std::string& path, const TraceSource& source, std::int32_t lastIndex);

// ---- Reading
// ------------------------------------------------------------------------------------------------

struct TraceTarget {
  double* t = nullptr;
  double* V = nullptr;
  double* Icom = nullptr;
  double* Ireal = nullptr;
  double* ModelV = nullptr;
  double* ArtifactsVcorr = nullptr;
  double* ArtifactsG1 = nullptr;
  std::size_t capacity = 0;  // entries each array holds
  // Entries that hold the recording a failed read must leave in place (from index 0).
  std::size_t preserve = static_cast<std::size_t>(-1);
};

// The message when Done: a warning (the file was cut), or empty.
struct ReadOutcome : Files::Result {
  ReadOutcome() : Files::Result{Files::Status::Failed, {}} {}
  std::int32_t lastIndex = 0;  // index of the last sample stored
  bool cut = false;            // the file held more lines than the arrays
  int columns = 0;             // columns of the last line
  // The six leading numbers of the last line: t, V, Icom, Ireal, TongueU, TongueS.
  double last[kMinColumns] = {};
};

// No line of a trace (or of any other file we read line by line) comes near this; a longer one is an error,
// so that a file without line ends cannot make a reader take memory without end.
inline constexpr std::size_t kMaxLineLength = std::size_t{1} << 20;

// What a read saves to undo itself: only the entries it changes (true), or every entry of the previous
// recording it overwrites (false; the results are the same, which the tests compare).
inline bool UndoOnlyChanges = true;

// Reads the trace file at `path` into `target`. A malformed line or one longer than `maxLine` characters
// (named by file and line number) leaves the arrays as they were: what the read overwrote of the first
// `preserve` entries is put back. Blank lines are allowed only at the end of the file. Lines beyond the
// arrays are not read; the outcome says so. A path that is missing (Missing) or is no regular file, or a
// file that cannot be opened or read to its end, changes nothing; the message gives the system's reason.
ReadOutcome ReadTrace(const std::string& path, const TraceTarget& target,
                      std::size_t maxLine = kMaxLineLength);

// Whether ReadTrace would find a trace file at `path` to read: it is looked at and opened as ReadTrace does,
// and nothing is read. Missing or Failed with the sentence ReadTrace would give.
Files::Result TraceFileOpens(const std::string& path);

// A trace file read through without storing a sample: what ReadTrace would give with room for every line
// (its status, message, lastIndex, columns and last line), the time of its first line, and whether every
// line holds as many numbers as the first.
struct TraceSummary {
  ReadOutcome read;
  double firstT = 0;
  bool sameColumns = true;
};
TraceSummary SummariseTrace(const std::string& path, std::size_t maxLine = kMaxLineLength);

// Parses one line (without its line end). Returns the number of numbers (0..kMaxColumns), or -1 for a token
// that is not a finite number and kMaxColumns + 1 for too many; `badColumn` is then the 1-based column.
int ParseLine(std::string_view line, double* values, int& badColumn);

}  // namespace TraceFormat
