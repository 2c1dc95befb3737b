#include "TraceFormat.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>  // fsync

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <system_error>
#include <vector>

#include "FileReading.h"
#include "FileSafety.h"
#include "TextLines.h"
#include "platform/text/TextNumbers.h"

namespace TraceFormat {

// ---- Names
// --------------------------------------------------------------------------------------------------

std::string_view ProtocolExtension(std::int32_t protocol, std::int32_t ifNaAndK) {
  switch (protocol) {
    case 0:
      return ".bg";
    case 1:
      return ifNaAndK == 1 ? ".NaK" : ".cc";
    case 2:
      return ".pp";
    case 3:
      return ".us";
    case 4:
      return ".smc";
    case 5:
      return ".VC";
    default:
      return "";
  }
}

std::string TimeStamp(int hour, int minute, int second, int uniquifier) {
  std::string s;
  TextNumbers::AppendInt(s, hour);
  s += '_';
  TextNumbers::AppendInt(s, minute);
  s += '_';
  TextNumbers::AppendInt(s, second);
  if (uniquifier > 0) {
    s += '_';
    TextNumbers::AppendInt(s, uniquifier);
  }
  return s;
}

std::string TraceFileName(std::string_view stamp, std::int32_t traceNumber, long long errorMs,
                          std::string_view extension) {
  std::string s(stamp);
  s += "_trace";
  TextNumbers::AppendInt(s, traceNumber);
  s += "_Err";
  TextNumbers::AppendInt(s, errorMs);
  s += extension;
  return s;
}

std::string_view StampOf(std::string_view traceName) {
  std::size_t p = traceName.find("_trace");
  if (p == std::string_view::npos) return {};
  return traceName.substr(0, p);
}

std::string ParFileNameOf(std::string_view traceName) {
  std::string_view stamp = StampOf(traceName);
  if (stamp.empty()) return {};
  return std::string(stamp) + ".par";
}

std::string StimFileNameOf(std::string_view traceName) {
  std::string_view stamp = StampOf(traceName);
  if (stamp.empty()) return {};
  return std::string(stamp) + ".stim";
}

bool TraceNumberOf(std::string_view traceName, std::int32_t& number) {
  std::size_t p = traceName.find("trace");
  if (p == std::string_view::npos) return false;
  p += 5;
  std::size_t q = traceName.find("_Err", p);
  if (q == std::string_view::npos) return false;
  std::int32_t n = 0;
  // Series count their traces from 1 (0 for a single trace); a negative number comes from no writer of ours
  // and would overflow the grid arithmetic of the protocols at its lowest value.
  if (!TextNumbers::ParseInt32(traceName.substr(p, q - p), n) || n < 0) return false;
  number = n;
  return true;
}

namespace {

bool IsStamp(std::string_view stamp) {
  return !stamp.empty() && IsPlainFileName(stamp) && stamp.find("_trace") == std::string_view::npos;
}

bool IsInteger(std::string_view text) {
  if (!text.empty() && text.front() == '-') text.remove_prefix(1);
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

bool IsTraceFileName(std::string_view name) {
  if (!IsPlainFileName(name) || !IsStamp(StampOf(name))) return false;
  std::int32_t number = 0;
  if (!TraceNumberOf(name, number)) return false;
  const std::size_t err = name.find("_Err", name.find("_trace"));
  std::string_view rest = name.substr(err + 4);
  const std::size_t dot = rest.find('.');
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : rest.substr(dot);
  if (!IsInteger(rest.substr(0, dot))) return false;
  if (extension.empty()) return true;
  for (std::int32_t protocol = 0; protocol <= 5; ++protocol)
    for (std::int32_t naK = 0; naK <= 1; ++naK)
      if (extension == ProtocolExtension(protocol, naK)) return true;
  return false;
}

bool IsParFileName(std::string_view name) {
  constexpr std::string_view kPar = ".par";
  return name.size() > kPar.size() && name.substr(name.size() - kPar.size()) == kPar &&
         IsStamp(name.substr(0, name.size() - kPar.size()));
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\0') return false;
  return true;
}

// ---- Writing
// ------------------------------------------------------------------------------------------------

namespace {

// The longest line: nine fields of a widened number each, their blanks and the line end.
constexpr std::size_t kMaxLine = 9 * (TextNumbers::kMaxFixedLength + 2) + 4;

inline double Finite(double v, long long& nonFinite) {
  if (std::isfinite(v)) return v;
  ++nonFinite;
  return 0.0;
}

char* WriteLine(char* p, const TraceSource& s, std::size_t n, long long& nonFinite) {
  p = TextNumbers::WriteFixed(p, Finite(s.t[n], nonFinite), kWidthT, kDecimals);
  *p++ = ' ';
  p = TextNumbers::WriteFixed(p, Finite(s.V[n], nonFinite), kWidthV, kDecimals);
  *p++ = ' ';
  p = TextNumbers::WriteFixed(p, Finite(s.Icom[n], nonFinite), kWidthIcom, kDecimals);
  *p++ = ' ';
  p = TextNumbers::WriteFixed(p, Finite(s.Ireal[n], nonFinite), kWidthIreal, kDecimals);
  *p++ = ' ';
  p = TextNumbers::WriteFixed(p, Finite(s.TongueU, nonFinite), kWidthTongue, kDecimals);
  *p++ = ' ';
  p = TextNumbers::WriteFixed(p, Finite(s.TongueS, nonFinite), kWidthTongue, kDecimals);
  // TongueS has no blank after it; the field after it is separated only by its own leading blanks. A value
  // that fills its field would merge with TongueS, so it gets one blank of its own.
  bool first = true;
  auto optional = [&](double v) {
    char field[TextNumbers::kMaxFixedLength + 16];
    char* e = TextNumbers::WriteFixed(field, Finite(v, nonFinite), kWidthOptional, kDecimals);
    const std::size_t len = static_cast<std::size_t>(e - field);
    if (first && field[0] != ' ') *p++ = ' ';
    first = false;
    std::memcpy(p, field, len);
    p += len;
    *p++ = ' ';
  };
  if (s.ModelV) optional(s.ModelV[n]);
  if (s.ArtifactsVcorr && s.ArtifactsG1) {
    optional(s.ArtifactsVcorr[n]);
    optional(s.ArtifactsG1[n]);
  }
  *p++ = '\r';
  *p++ = '\n';
  return p;
}

// Taken as an argument, read at the failure: any call in between may change errno.
std::string SystemReason(int error) {
  return std::generic_category().message(error);
}

std::string CannotRead(const std::string& path, const std::string& reason) {
  return "Cannot read the trace file \"" + path + "\": " + reason + ".";
}

}  // namespace

void AppendLine(std::string& out, const TraceSource& source, std::size_t n, long long& nonFinite) {
  char line[kMaxLine];
  char* e = WriteLine(line, source, n, nonFinite);
  out.append(line, e);
}

WriteOutcome WriteTrace(const std::string& path, const TraceSource& source, std::int32_t lastIndex) {
  WriteOutcome out;
  std::error_code ec;
  if (std::filesystem::exists(path, ec) || ec) {
    out.message = "The trace file \"" + path + "\" already exists; it is not replaced.";
    return out;
  }
  if (lastIndex < 0) lastIndex = 0;
  constexpr std::size_t kChunk = 4u << 20;
  std::unique_ptr<char[]> buffer(new char[kChunk + kMaxLine]);
  char* p = buffer.get();
  const std::string temp = FileSafety::TemporaryNameFor(path);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int openError = errno;
    out.message = "Cannot create the trace file \"" + path + "\": " + SystemReason(openError);
    return out;
  }
  FileSafety::AtWritePoint("temporary created");
  // The first failure's errno: what the user is told is why the write stopped, not what came after.
  int err = 0;
  auto flush = [&] {
    const std::size_t len = static_cast<std::size_t>(p - buffer.get());
    if (len) err = FileSafety::WriteAll(fd, std::string_view(buffer.get(), len));
    if (err == 0) out.bytes += len;
    p = buffer.get();
    FileSafety::AtWritePoint("data written");
  };
  const std::size_t last = static_cast<std::size_t>(lastIndex);
  for (std::size_t n = 0; n <= last && err == 0; ++n) {
    const long long before = out.nonFinite;
    p = WriteLine(p, source, n, out.nonFinite);
    if (out.nonFinite != before && out.firstNonFiniteLine < 0)
      out.firstNonFiniteLine = static_cast<long long>(n) + 1;
    if (static_cast<std::size_t>(p - buffer.get()) >= kChunk) flush();
  }
  if (err == 0) flush();
  // Synced before the rename, so that a crash cannot leave an empty or partial file under the final name.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0) {
    FileSafety::AtWritePoint("synced");
    // Another writer of this directory may have taken the name meanwhile: its file stays.
    if (!FileSafety::MoveIntoPlaceNoReplace(temp, path)) {
      const int moveError = errno;
      out.message = moveError == EEXIST
                        ? "The trace file \"" + path + "\" already exists; it is not replaced."
                        : "Cannot write the trace file \"" + path + "\": " + SystemReason(moveError);
      std::filesystem::remove(temp, ec);
      return out;
    }
    out.status = Files::Status::Done;
    return out;
  }
  out.message = "Cannot write the trace file \"" + path + "\": " + SystemReason(err);
  std::filesystem::remove(temp, ec);
  return out;
}

// ---- Reading
// ------------------------------------------------------------------------------------------------

namespace {

// Where WriteLine puts each field when no number is wider than its field: start and width.
struct FieldSpot {
  int start, width;
};
constexpr FieldSpot kSpots[kMaxColumns] = {{0, kWidthT},         {11, kWidthV},        {22, kWidthIcom},
                                           {33, kWidthIreal},    {46, kWidthTongue},   {57, kWidthTongue},
                                           {67, kWidthOptional}, {78, kWidthOptional}, {89, kWidthOptional}};

inline bool ReadSpot(const char* line, int k, double* values) {
  // Ireal alone has the wider field.
  return kSpots[k].width == kWidthIreal
             ? TextNumbers::ParseRightAligned<kWidthIreal, kDecimals>(line + kSpots[k].start, values[k])
             : TextNumbers::ParseRightAligned<kWidthT, kDecimals>(line + kSpots[k].start, values[k]);
}
static_assert(kWidthT == kWidthV && kWidthT == kWidthIcom && kWidthT == kWidthTongue &&
              kWidthT == kWidthOptional);

// A line laid out exactly as WriteLine writes it is read field by field at fixed places, so that the numbers
// of a line are parsed independently of each other. Returns the number of fields, or 0 (cursor unchanged)
// for any other line, which ParseLineAt then reads; where both read a line they give the same numbers.
// Needs 128 readable bytes past the line start.
int ParseWrittenLine(const char*& cursor, double* values) {
  const char* line = cursor;
  // "&", not "&&": all six fields are read, with no branch between them.
  const int fields = int{ReadSpot(line, 0, values)} & int{ReadSpot(line, 1, values)} &
                     int{ReadSpot(line, 2, values)} & int{ReadSpot(line, 3, values)} &
                     int{ReadSpot(line, 4, values)} & int{ReadSpot(line, 5, values)};
  if (!fields || line[10] != ' ' || line[21] != ' ' || line[32] != ' ' || line[45] != ' ' || line[56] != ' ')
    return 0;
  int count = kMinColumns;
  int end = kSpots[kMinColumns - 1].start + kSpots[kMinColumns - 1].width;
  // An optional field is written with a blank after it; the one after TongueS has no separator, so it is
  // taken here only when it starts with a blank of its own.
  while (count < kMaxColumns && line[end] == ' ') {
    if (!ReadSpot(line, count, values) || line[end + kWidthOptional] != ' ') return 0;
    end += kWidthOptional + 1;
    ++count;
  }
  if (line[end] == '\n') {
    cursor = line + end + 1;
  } else if (line[end] == '\r' && line[end + 1] == '\n') {
    cursor = line + end + 2;
  } else {
    return 0;
  }
  return count;
}

// ParseWrittenLine looks up to this far past a line start.
constexpr std::size_t kPadding = TextLines::kPadding;
static_assert(kPadding >= 128);

}  // namespace

int ParseLine(std::string_view line, double* values, int& badColumn) {
  // A line end inside the text would end the line early; callers hand lines without their ends.
  std::string padded(line.substr(0, line.find_first_of("\r\n")));
  padded += '\n';
  padded.append(kPadding, '\0');
  const char* cursor = padded.data();
  return TextLines::ParseLineAt(cursor, values, kMaxColumns, false, badColumn);
}

namespace {

std::string LineError(const std::string& path, long long lineNumber, const std::string& what) {
  std::string s = "Trace file \"" + path + "\", line ";
  TextNumbers::AppendInt(s, lineNumber);
  return s + ": " + what;
}

std::string ColumnProblem(int count, int badColumn) {
  std::string s;
  if (count < 0) {
    s = "column ";
    TextNumbers::AppendInt(s, badColumn);
    return s + " is not a number.";
  }
  if (count > kMaxColumns) return "more than 9 numbers.";
  TextNumbers::AppendInt(s, count);
  return s + (count == 1 ? " number" : " numbers") + " where 6 to 9 are expected.";
}

std::string TooLong(std::size_t maxLine) {
  std::string s = "longer than ";
  TextNumbers::AppendInt(s, static_cast<long long>(maxLine));
  return s + " characters.";
}

}  // namespace

namespace {

// The entries of the target arrays a read overwrites, saved block by block before their first write, so that
// a file found bad halfway leaves the arrays as they were. Only the entries that hold the previous recording
// are saved, and of those only the ones the read changes: a block is saved at its first write of other bits,
// from that entry on, while the entries before it still hold their old bits. The viewer reads the recording
// already in the arrays again on every click; that read then copies nothing.
class UndoLog {
 public:
  explicit UndoLog(std::size_t preserve) : preserve_(preserve) {}
  ~UndoLog() {
    for (double* c : copies_)
      if (c) ::munmap(c, preserve_ * sizeof(double));
  }
  UndoLog(const UndoLog&) = delete;
  UndoLog& operator=(const UndoLog&) = delete;

  void Write(int k, double* array, std::size_t n, double value) {
    if (n >= saved_[k] && n < preserve_ && !(UndoOnlyChanges && SameBits(array[n], value))) Save(k, array, n);
    array[n] = value;
  }

  void Restore() {
    for (const Block& b : blocks_)
      std::memcpy(b.array + b.start, copies_[b.k] + b.start, (b.stop - b.start) * sizeof(double));
    blocks_.clear();
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 16;
  struct Block {
    int k;
    double* array;
    std::size_t start, stop;
  };

  static bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

  // The saved entries sit at their own places in one mapping per array: only the pages of saved blocks are
  // touched, and unmapping gives every one back, where heap blocks may stay resident after the read.
  void Save(int k, double* array, std::size_t n) {
    if (!copies_[k]) {
      void* p = ::mmap(nullptr, preserve_ * sizeof(double), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
      copies_[k] = static_cast<double*>(p);
    }
    const std::size_t start = UndoOnlyChanges ? n : saved_[k];
    const std::size_t stop = std::min(preserve_, (n / kBlock + 1) * kBlock);
    std::memcpy(copies_[k] + start, array + start, (stop - start) * sizeof(double));
    blocks_.push_back({k, array, start, stop});
    saved_[k] = stop;
  }

  std::size_t preserve_;
  std::size_t saved_[7] = {};
  double* copies_[7] = {};
  std::vector<Block> blocks_;
};

}  // namespace

namespace {

// Walks the lines of a trace file: `take(n, values, count)` receives sample n, up to `capacity` samples;
// `undo.Restore()` runs before a failure is returned.
template <class Take, class Undo>
ReadOutcome WalkTraceLines(const std::string& path, FileReading::InputFile& f, std::size_t capacity,
                           std::size_t maxLine, Take&& take, Undo& undo) {
  ReadOutcome out;
  TextLines::LineBuffer lines(f, maxLine);
  double values[kMaxColumns];
  int badColumn = 0, count = 0;
  std::size_t n = 0;
  long long lineNumber = 0, firstBlank = 0;
  auto fail = [&](std::string message) {
    undo.Restore();
    out.message = std::move(message);
    return out;
  };
  while (lines.More()) {
    ++lineNumber;
    int c = ParseWrittenLine(lines.Cursor(), values);
    if (c == 0) c = TextLines::ParseLineAt(lines.Cursor(), values, kMaxColumns, false, badColumn);
    lines.Sync();
    if (c == 0) {  // nothing but blanks
      if (!firstBlank) firstBlank = lineNumber;
      continue;
    }
    if (firstBlank) return fail(LineError(path, firstBlank, "empty line inside the trace."));
    if (n == capacity) {
      out.cut = true;
      break;
    }
    if (c < kMinColumns || c > kMaxColumns)
      return fail(LineError(path, lineNumber,
                            lines.CursorLineTooLong() ? TooLong(maxLine) : ColumnProblem(c, badColumn)));
    count = c;
    take(n, values, count);
    std::memcpy(out.last, values, sizeof out.last);
    ++n;
  }
  if (lines.TooLongLine()) return fail(LineError(path, lines.TooLongLine(), TooLong(maxLine)));
  if (lines.ReadError()) return fail(CannotRead(path, lines.ReadErrorReason()));
  if (n == 0) return fail("The trace file \"" + path + "\" holds no samples.");
  out.status = Files::Status::Done;
  out.lastIndex = static_cast<std::int32_t>(n - 1);
  out.columns = count;
  if (out.cut) {
    std::string s = "The trace file \"" + path + "\" holds more lines than the trace arrays; the first ";
    TextNumbers::AppendInt(s, static_cast<long long>(n));
    out.message = s + " were read.";
  }
  return out;
}

ReadOutcome ReadTraceLines(const std::string& path, FileReading::InputFile& f, const TraceTarget& target,
                           std::size_t maxLine, UndoLog& undo) {
  const auto store = [&target, &undo](std::size_t n, const double* values, int count) {
    undo.Write(0, target.t, n, values[0]);
    undo.Write(1, target.V, n, values[1]);
    undo.Write(2, target.Icom, n, values[2]);
    undo.Write(3, target.Ireal, n, values[3]);
    int next = kMinColumns;
    if (count == 7 || count == 9) {
      if (target.ModelV) undo.Write(4, target.ModelV, n, values[next]);
      ++next;
    }
    if (count >= 8) {
      if (target.ArtifactsVcorr) undo.Write(5, target.ArtifactsVcorr, n, values[next]);
      if (target.ArtifactsG1) undo.Write(6, target.ArtifactsG1, n, values[next + 1]);
    }
  };
  return WalkTraceLines(path, f, target.capacity, maxLine, store, undo);
}

}  // namespace

Files::Result TraceFileOpens(const std::string& path) {
  FileReading::Opened f = FileReading::Open(path);
  if (f.IsDone()) return Files::Result::Ok();
  if (f.IsMissing()) return Files::Result::Missing(CannotRead(path, f.message));
  return Files::Result::Failed(CannotRead(path, f.message));
}

TraceSummary SummariseTrace(const std::string& path, std::size_t maxLine) {
  TraceSummary summary;
  ReadOutcome& out = summary.read;
  FileReading::Opened f = FileReading::Open(path);
  if (!f.IsDone()) {
    if (f.IsMissing()) out.status = Files::Status::Missing;
    out.message = CannotRead(path, f.message);
    return summary;
  }
  struct NothingToUndo {
    void Restore() {}
  } nothing;
  int firstCount = 0;
  const auto note = [&summary, &firstCount](std::size_t n, const double* values, int count) {
    if (n == 0) {
      summary.firstT = values[0];
      firstCount = count;
    }
    summary.sameColumns = summary.sameColumns && count == firstCount;
  };
  try {
    // Beyond this many lines no sample index fits the parameter file's i_end.
    const auto most = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    out = WalkTraceLines(path, f.file, most, maxLine, note, nothing);
  } catch (const std::bad_alloc&) {
    out.message = "Not enough memory to read the trace file \"" + path + "\".";
  }
  return summary;
}

ReadOutcome ReadTrace(const std::string& path, const TraceTarget& target, std::size_t maxLine) {
  ReadOutcome out;
  if (!target.t || !target.V || !target.Icom || !target.Ireal || target.capacity == 0) {
    out.message = "No memory for the trace arrays; \"" + path + "\" was not read.";
    return out;
  }
  FileReading::Opened f = FileReading::Open(path);
  if (!f.IsDone()) {
    if (f.IsMissing()) out.status = Files::Status::Missing;
    out.message = CannotRead(path, f.message);
    return out;
  }
  UndoLog undo(std::min(target.preserve, target.capacity));
  try {
    return ReadTraceLines(path, f.file, target, maxLine, undo);
  } catch (const std::bad_alloc&) {
    undo.Restore();
    out.message = "Not enough memory to read the trace file \"" + path + "\"; it was not read.";
    return out;
  }
}

}  // namespace TraceFormat
