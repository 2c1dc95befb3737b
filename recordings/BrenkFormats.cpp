/*
 * Reads two tabular recording formats into the shared Init store: it derives the voltage, current,
 * header and GE-sequence file names, parses a header into the header values, and copies one column
 * of the voltage and/or current table into the sweep planes. The dialogs hand their choice to
 * ChooseOldFormatFiles or ChooseNewFormatDirectory, which set the Init file names.
 * ReadHeaderOldFormat or ReadHeaderNewFormat must then set a positive SampleRate before
 * ReadSweepColumn(s) will read. Parsed tables are kept per plane in `kept` and reparsed only when
 * the file, its size, its time or Skip change. What the window shows goes only through the
 * callbacks given to SetSink.
 */
#include "BrenkFormats.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include "ExtracelStim.h"
#include "FileReading.h"
#include "Init.h"
#include "TextLines.h"
#include "platform/text/TextNumbers.h"

namespace BrenkFormats {

// Set from real 10 of each new header read; WindowEnd uses it when the sub-format is "ivb".
double IvbDuration = 0;

namespace {

// Starts with every callback empty; each use tests its callback before calling it.
BrenkSink sink;

using File = FileReading::InputFile;

// Sets `message` only on failure; callers test the returned file for truth and refuse with the
// message when it is false.
File Open(const std::string& path, std::string& message) {
  if (path.empty()) {
    message = "No data file is chosen.";
    return {};
  }
  FileReading::Opened f = FileReading::Open(path);
  if (!f.IsDone()) message = "Cannot open \"" + path + "\": " + f.message + ".";
  return std::move(f.file);
}

std::string At(const std::string& name, long long line, int column = 0) {
  std::string s = "\"" + name + "\", line ";
  TextNumbers::AppendInt(s, line);
  if (column > 0) {
    s += ", column ";
    TextNumbers::AppendInt(s, column);
  }
  return s + ": ";
}

// Joins notes with a newline between them; an empty `more` adds nothing, so no blank lines appear.
void Append(std::string& message, const std::string& more) {
  if (more.empty()) return;
  if (!message.empty()) message += '\n';
  message += more;
}

// Whole lines of a file, each without its line end, numbered from 1. A line over kLongestLine or a read
// error ends the lines with Failed() and a message.
class Lines {
 public:
  // The size is taken before any reading, because ParseTable estimates its row count from it.
  Lines(File& f, const std::string& name) : size_(f.Size()), buffer_(f, kLongestLine), name_(name) {}

  // Hands out one line per call, then moves the buffer's cursor past the LF and syncs it. When the
  // buffer is exhausted, a too-long line or a read error becomes the failure. A too-long flag seen
  // after advancing ends the lines at once, with this line's number, so the caller never gets that
  // line.
  bool Next(const char*& begin, const char*& end) {
    if (!buffer_.More()) {
      if (buffer_.TooLongLine()) TooLong(buffer_.TooLongLine());
      if (buffer_.ReadError()) failure_ = "Cannot read \"" + name_ + "\": " + buffer_.ReadErrorReason() + ".";
      return false;
    }
    begin = buffer_.Cursor();
    const char* lf = buffer_.LineEnd();
    buffer_.Cursor() = lf + 1;
    buffer_.Sync();
    // A CR just before the LF is dropped, so CRLF files parse alike; the lf > begin test keeps an
    // empty line from reading before its own start.
    end = lf > begin && lf[-1] == '\r' ? lf - 1 : lf;
    ++number_;
    if (buffer_.TooLongLine()) {
      TooLong(number_);
      return false;
    }
    return true;
  }
  long long Number() const { return number_; }
  std::size_t FileSize() const { return size_; }
  bool Failed() const { return !failure_.empty(); }
  const std::string& Failure() const { return failure_; }

 private:
  void TooLong(long long line) { failure_ = At(name_, line) + "the line is longer than 64 KiB."; }

  std::size_t size_;
  TextLines::LineBuffer buffer_;
  std::string name_;
  long long number_ = 0;
  std::string failure_;
};

// The next blank-separated token of [p, end); false when there is none.
bool NextToken(const char*& p, const char* end, const char*& token, const char*& tokenEnd) {
  while (p < end && TextLines::IsBlank(*p)) ++p;
  // Leaves `p` just after the token, so repeated calls walk the line token by token.
  if (p == end) return false;
  token = p;
  while (p < end && !TextLines::IsBlank(*p)) ++p;
  tokenEnd = p;
  return true;
}

// Quotes at most 40 characters: a 50-character token is shown as its first 40 followed by ....
std::string Token(const char* p, const char* end) {
  std::string s(p, std::min<std::size_t>(static_cast<std::size_t>(end - p), 40));
  return "\"" + s + (end - p > 40 ? "...\"" : "\"");
}

}  // namespace

void SetSink(BrenkSink s) {
  sink = std::move(s);
}

// ---- Names
// --------------------------------------------------------------------------------------------------

Files::Result OldFormatFiles(const std::string& voltageFile, FileSet& files) {
  // For "/d/x_gst_voltage.txt" the stem is "/d/x_gst_", giving "/d/x_gst_current.txt" and
  // "/d/x_gst_header.txt"; the old format has no GE sequence, so that name stays empty.
  std::string message;
  constexpr std::string_view kVoltage = "voltage.txt";
  if (voltageFile.size() < kVoltage.size() ||
      voltageFile.compare(voltageFile.size() - kVoltage.size(), kVoltage.size(), kVoltage) != 0) {
    message = "\"" + voltageFile + "\" is not a voltage table: its name must end in \"voltage.txt\".";
    return Files::Result::Failed(std::move(message));
  }
  const std::string stem = voltageFile.substr(0, voltageFile.size() - kVoltage.size());
  files = {voltageFile, stem + "current.txt", stem + "header.txt", ""};
  return Files::Result::Ok(std::move(message));
}

// For dataDir "/d" and recording "R" the voltage table is "/d/R_gst/R_gst_voltage.txt".
FileSet OldFormatFilesOf(const std::string& dataDir, const std::string& recording) {
  const std::string stem = dataDir + "/" + recording + "_gst/" + recording + "_gst_";
  return {stem + "voltage.txt", stem + "current.txt", stem + "header.txt", ""};
}

FileSet NewFormatFiles(const std::string& directory) {
  return {directory + "/voltage.txt", directory + "/current.txt", directory + "/parameters.txt",
          directory + "/GE_sequence.txt"};
}

// Searches the whole path, directory names included, for ".gs1", then ".gst", then ".ivb". So a
// header "/x/a.gs1/parameters.txt" gives "gs1", even though the header's own name has no such
// suffix.
std::string SubFormatOf(const std::string& headerPath) {
  for (const char* sub : {"gs1", "gst", "ivb"})
    if (headerPath.find(std::string(".") + sub) != std::string::npos) return sub;
  return {};
}

// ---- Choosing the files
// -------------------------------------------------------------------------------------

Choice ChooseOldFormatFiles(const std::string& chosen, const std::vector<std::string>& comboItems,
                            bool traceRunning) {
  // Cancel, a running trace and a bad name all return before any state is touched.
  Choice c;
  if (chosen.empty()) return c;
  if (traceRunning) {
    c.message = "A trace is running; data files can be chosen when it has ended.";
    return c;
  }
  FileSet files;
  if (const Files::Result named = OldFormatFiles(chosen, files); !named.IsDone()) {
    c.message = named.message;
    return c;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  // The parent of the absolute path becomes the current directory; `ec` can come from either call,
  // and one check covers both.
  const fs::path dir = fs::absolute(fs::path(chosen), ec).parent_path();
  // The dialog left its directory current: F-I results are written beside the tables.
  if (!ec) fs::current_path(dir, ec);
  if (ec) {
    c.message = "Cannot enter the directory of \"" + chosen + "\": " + ec.message();
    return c;
  }
  // The Init names change only after the directory change has succeeded.
  Init::VoltageFileName = files.voltage;
  Init::CurrentFileName = files.current;
  Init::HeaderFileName = files.header;
  Init::DataDir = dir.string();
  c.ok = true;
  // Only the first 20 items are tried. Empty items are skipped because an empty string is found in
  // every name. With items "A", "B" and a name containing "B", comboIndex becomes 1.
  const int first = static_cast<int>(std::min<std::size_t>(comboItems.size(), 20));
  for (int i = 0; i < first && c.comboIndex < 0; ++i)
    if (!comboItems[static_cast<std::size_t>(i)].empty() &&
        files.voltage.find(comboItems[static_cast<std::size_t>(i)]) != std::string::npos)
      c.comboIndex = i;
  // With no match and more than 20 items, item 20 is chosen; with 20 items or fewer, the selection
  // stays.
  if (c.comboIndex < 0 && comboItems.size() > 20) c.comboIndex = 20;
  return c;
}

Choice ChooseNewFormatDirectory(const std::string& chosen) {
  // No file is opened here; a missing file shows up only when the header or a table is read.
  Choice c;
  if (chosen.empty()) return c;
  const FileSet files = NewFormatFiles(chosen);
  Init::DataDir = chosen;
  Init::VoltageFileName = files.voltage;
  Init::CurrentFileName = files.current;
  Init::HeaderFileName = files.header;
  Init::GESequenceFileName = files.geSequence;
  c.ok = true;
  return c;
}

// ---- Header parsers
// -----------------------------------------------------------------------------------------

Files::Result ParseOldHeader(File& f, const std::string& name, OldHeader& h) {
  std::string message;
  OldHeader read;
  double* const kLine[14] = {
      nullptr, nullptr,          nullptr,  &read.G0,    &read.GStep, &read.WindowStart, &read.StimDuration,
      nullptr, &read.SampleRate, &read.I0, &read.IStep, &read.T2,    nullptr,           &read.Bridge};
  Lines lines(f, name);
  const char *b, *e;
  while (lines.Number() < 13 && lines.Next(b, e)) {
    double* target = kLine[lines.Number()];
    if (!target) continue;
    const char *token, *tokenEnd;
    if (!NextToken(b, e, token, tokenEnd) || !TextNumbers::ParseToken(token, tokenEnd, *target)) {
      message = At(name, lines.Number()) + "the line does not start with a number.";
      return Files::Result::Failed(std::move(message));
    }
  }
  if (lines.Failed()) {
    message = lines.Failure();
    return Files::Result::Failed(std::move(message));
  }
  // Reached when the file ended early without a read failure: a 10-line header reports "holds 10
  // lines".
  if (lines.Number() < 13) {
    message = "The header \"" + name + "\" holds ";
    TextNumbers::AppendInt(message, lines.Number());
    message += " lines where 13 are needed.";
    return Files::Result::Failed(std::move(message));
  }
  // Written as !(x > 0) so that NaN is refused along with zero and negatives.
  if (!(read.SampleRate > 0)) {
    message = At(name, 8) + "the sampling rate must be above 0.";
    return Files::Result::Failed(std::move(message));
  }
  // Values are parsed into `read` and copied only here, so a refused header leaves `h` as it was.
  h = read;
  return Files::Result::Ok(std::move(message));
}

Files::Result ParseNewHeader(File& f, const std::string& name, NewHeader& h) {
  std::string message;
  NewHeader read;
  Lines lines(f, name);
  const char *b, *e;
  // Tokens are counted across lines: token 0 is the sweep count and tokens 1..21 go to
  // reals[1..21], however the file breaks them into lines.
  int got = 0;       // 0: the count is next; k: real k was read last
  // If the file is empty, the loop below finds no line, and the result is the "holds 0 numbers"
  // refusal.
  lines.Next(b, e);  // the first line is a title
  while (got < 22 && lines.Next(b, e)) {
    const char *token, *tokenEnd;
    // Tokens after the 22nd on the same line are never looked at.
    while (got < 22 && NextToken(b, e, token, tokenEnd)) {
      if (got == 0) {
        long long count = -1;
        // A dot is rejected before integer parsing, so "25" is accepted and "25.0" is refused; a
        // negative count is refused as well.
        const bool whole = std::none_of(token, tokenEnd, [](char c) { return c == '.'; }) &&
                           TextNumbers::ParseInt(std::string_view(token, tokenEnd - token), count);
        if (!whole || count < 0) {
          message = At(name, lines.Number()) + "the sweep count " + Token(token, tokenEnd) +
                    " is not a whole number of 0 or more.";
          return Files::Result::Failed(std::move(message));
        }
        read.SweepCount = count;
      } else if (!TextNumbers::ParseToken(token, tokenEnd, read.reals[got])) {
        message = At(name, lines.Number()) + Token(token, tokenEnd) + " is not a number.";
        return Files::Result::Failed(std::move(message));
      }
      ++got;
    }
  }
  if (lines.Failed()) {
    message = lines.Failure();
    return Files::Result::Failed(std::move(message));
  }
  if (got < 22) {
    message = "The header \"" + name + "\" holds ";
    TextNumbers::AppendInt(message, got);
    message += " numbers after its first line where 22 are needed.";
    return Files::Result::Failed(std::move(message));
  }
  // reals[6] is the sampling rate; !(x > 0) also refuses NaN.
  if (!(read.reals[6] > 0)) {
    message = "The header \"" + name + "\": the sampling rate (real 6) must be above 0.";
    return Files::Result::Failed(std::move(message));
  }
  h = read;
  return Files::Result::Ok(std::move(message));
}

Files::Result ParseGESequence(File& f, const std::string& name, int count, double* ge, int& fallbacks) {
  std::string message;
  // read[n] holds the GE of line n; entries that are never parsed stay 0.
  std::array<double, kMaxColumns + 1> read{};
  // A count outside 0..50 is clamped, so at most 50 lines are read and ge[1..50] written.
  count = std::clamp(count, 0, kMaxColumns);
  int missing = 0;
  Lines lines(f, name);
  const char *b, *e;
  int n = 0;
  // Line n gives the GE of sweep n. Lines after the count-th are not read.
  while (n < count && lines.Next(b, e)) {
    ++n;
    const char *token, *tokenEnd;
    double index;
    // A blank line, or a line with one token, counts as a fallback and leaves 0 for that sweep.
    if (!NextToken(b, e, token, tokenEnd)) {
      ++missing;
      continue;
    }
    // The first token must be a number, but its value is not stored; the sweep is given by the
    // line's position.
    if (!TextNumbers::ParseToken(token, tokenEnd, index)) {
      message = At(name, n, 1) + Token(token, tokenEnd) + " is not a number.";
      return Files::Result::Failed(std::move(message));
    }
    if (!NextToken(b, e, token, tokenEnd)) {
      ++missing;
      continue;
    }
    if (!TextNumbers::ParseToken(token, tokenEnd, read[static_cast<std::size_t>(n)])) {
      message = At(name, n, 2) + Token(token, tokenEnd) + " is not a number.";
      return Files::Result::Failed(std::move(message));
    }
  }
  if (lines.Failed()) {
    message = lines.Failure();
    return Files::Result::Failed(std::move(message));
  }
  // Lines the file lacks also count. With count 5, a file of 3 lines whose second line has one
  // token gives missing = 1 + 2 = 3.
  missing += count - n;
  // Written only on success, into ge[1..count]; ge[0] is never written.
  std::copy(read.begin() + 1, read.begin() + 1 + count, ge + 1);
  fallbacks = missing;
  if (missing > 0) {
    message = "\"" + name + "\" gives no GE for ";
    TextNumbers::AppendInt(message, missing);
    message += missing == 1 ? " sweep" : " sweeps";
    message += "; they take the sweep number times the header's GE step.";
  }
  return Files::Result::Ok(std::move(message));
}

// ---- Headers
// ------------------------------------------------------------------------------------------------

namespace {

Files::Result Refused(std::string message) {
  return Files::Result::Failed(std::move(message));
}

// When no files are chosen yet, the user is asked; false (nothing changed) when nothing is chosen.
constexpr const char* kSearching =
    "A search for stimulation artifacts is running; read again when it has ended.";

// A chosen voltage name counts as files chosen. Otherwise the sink's dialog decides, and an absent
// callback gives false.
bool FilesChosen() {
  if (!Init::VoltageFileName.empty()) return true;
  return sink.ChooseDataFiles && sink.ChooseDataFiles();
}

// Both headers end alike: the tables become the sweep files, and a header read is shown.
void NameTablesAndShow() {
  using namespace Init;
  SweepFileNames[1] = VoltageFileName;
  SweepFileNames[2] = CurrentFileName;
  // Without a header file, the conductance and bridge values are not shown.
  if (HeaderFileName.empty()) return;
  if (sink.ShowGClamped) sink.ShowGClamped(HeaderGShown);
  if (sink.ShowBridge) sink.ShowBridge(HeaderBridge);
}

void ZeroValuesTheOldFormatLacks() {
  using namespace Init;
  HeaderG_L = HeaderVus = HeaderGEOffset = HeaderVE = HeaderGEStep = 0;
  GESequence.fill(0);
}

}  // namespace

// Refuses while an artifact search runs, hides the file list, and makes sure files are chosen. The
// header is parsed into a local value, and the store is written only after the parse succeeds.
Files::Result ReadHeaderOldFormat() {
  using namespace Init;
  if (ExtracelStim::SearchRunning()) return Refused(kSearching);
  if (sink.HideFileList) sink.HideFileList();
  if (!FilesChosen()) return Refused("No data files were chosen.");
  Files::Result out;
  if (!HeaderFileName.empty()) {
    std::string message;
    File f = Open(HeaderFileName, message);
    if (!f) return Refused(message);
    OldHeader h;
    if (Files::Result parsed = ParseOldHeader(f, HeaderFileName, h); !parsed.IsDone()) return parsed;
    HeaderG0 = HeaderGShown = h.G0;
    HeaderGStep = h.GStep;
    WindowStart = h.WindowStart;
    HeaderStimDuration = h.StimDuration;
    SampleRate = h.SampleRate;
    HeaderI0 = h.I0;
    HeaderIStep = h.IStep;
    HeaderT2 = h.T2;
    HeaderBridge = h.Bridge;
  } else {
    // Without a header, only the shown conductance is set to 15; the other header values keep what
    // they held.
    HeaderGShown = 15;
  }
  ZeroValuesTheOldFormatLacks();
  NumberOfSweeps = 25;
  // For example, a WindowStart of 100 and a stimulus duration of 500 give a WindowEnd of 600.
  WindowEnd = WindowStart + HeaderStimDuration;
  NameTablesAndShow();
  return out;
}

// Store values are written only after the header and any GE sequence have both parsed, so a
// refused GE file leaves the store as it was.
Files::Result ReadHeaderNewFormat() {
  using namespace Init;
  if (ExtracelStim::SearchRunning()) return Refused(kSearching);
  if (sink.HideFileList) sink.HideFileList();
  if (!FilesChosen()) return Refused("No data directory was chosen.");
  Files::Result out;
  if (!HeaderFileName.empty()) {
    std::string message;
    File f = Open(HeaderFileName, message);
    if (!f) return Refused(message);
    NewHeader h;
    if (Files::Result parsed = ParseNewHeader(f, HeaderFileName, h); !parsed.IsDone()) return parsed;
    const std::string sub = SubFormatOf(HeaderFileName);
    // At most 50 sweeps are read, whatever the header counts; the count is also capped to
    // INT32_MAX when stored.
    const int sweeps = static_cast<int>(std::min<long long>(h.SweepCount, kMaxColumns));
    std::array<double, kMaxSweeps + 1> ge{};
    // Only "gs1" has a GE sequence file. For the other sub-formats, ge stays all zeros, and
    // BrenkSweepInput then falls back on the GE step.
    if (sub == "gs1") {
      File g = Open(GESequenceFileName, message);
      if (!g) return Refused(message);
      int fallbacks = 0;
      Files::Result parsed = ParseGESequence(g, GESequenceFileName, sweeps, ge.data(), fallbacks);
      if (!parsed.IsDone()) return parsed;
      // The fallback note travels with a successful result.
      Append(out.message, parsed.message);
    }
    if (h.SweepCount > kMaxColumns) {
      std::string m = "The header \"" + HeaderFileName + "\" counts ";
      TextNumbers::AppendInt(m, h.SweepCount);
      Append(out.message, m + " sweeps; sweeps 1 to 50 are read.");
    }
    const double* r = h.reals;
    SubFormat = sub;
    HeaderSweepCount = static_cast<std::int32_t>(std::min<long long>(h.SweepCount, INT32_MAX));
    NumberOfSweeps = sweeps;
    HeaderG0 = r[1];
    HeaderGStep = r[2];
    WindowStart = r[3];
    HeaderStimDuration = r[4];
    SampleRate = r[6];
    HeaderI0 = r[7];
    HeaderIStep = r[8];
    HeaderT2 = r[9];
    IvbDuration = r[10];
    HeaderBridge = r[11];
    HeaderSpare1 = r[12];
    HeaderSpare2 = r[13];
    HeaderSpare3 = r[14];
    HeaderSpare4 = r[15];
    HeaderSpare5 = r[16];
    HeaderG_L = r[17];
    HeaderVus = r[18];
    HeaderGEOffset = r[19];
    HeaderVE = r[20];
    HeaderGEStep = r[21];
    GESequence = ge;
    // For example, G0 10, GE offset 2 and G_L 0.5 give a shown conductance of 11. A non-finite
    // result is replaced with 0 and noted.
    HeaderGShown = HeaderG0 + HeaderGEOffset * HeaderG_L;
    if (!std::isfinite(HeaderGShown)) {
      HeaderGShown = 0;
      Append(out.message,
             "The header \"" + HeaderFileName + "\" gives no finite clamped conductance; 0 is shown.");
    }
  } else {
    HeaderGShown = 15;
  }
  // Without a header, SubFormat is the one from the last header read, so the ivb choice can come
  // from an earlier recording.
  WindowEnd = SubFormat == "ivb" ? HeaderT2 + IvbDuration : WindowStart + HeaderStimDuration;
  NameTablesAndShow();
  return out;
}

// ---- Tables
// ------------------------------------------------------------------------------------------------

namespace {
// 2 MiB (2 << 20 = 2097152 bytes).
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

template <class T>
T* LargeRowsAllocator<T>::allocate(std::size_t n) {
  // Refuses a count whose byte size would overflow size_t.
  if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
  const std::size_t bytes = n * sizeof(T);
  if (bytes < kHugePage) return std::allocator<T>().allocate(n);
  // aligned_alloc needs a size that is a multiple of the alignment, so 3 MiB is rounded up to 4
  // MiB.
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, rounded);
  if (!p) throw std::bad_alloc();
  ::madvise(p, rounded, MADV_HUGEPAGE);  // only advice: without huge pages the rows work the same
  return static_cast<T*>(p);
}

template <class T>
void LargeRowsAllocator<T>::deallocate(T* p, std::size_t n) noexcept {
  // Chooses the release by the same size test as allocate, so `n` must be the count that was
  // allocated.
  if (n * sizeof(T) < kHugePage)
    std::allocator<T>().deallocate(p, n);
  else
    std::free(p);
}

// The member definitions live only in this file, so the double version used by Table is
// instantiated here.
template struct LargeRowsAllocator<double>;

Files::Result ParseTable(File& f, const std::string& name, std::int32_t skip, int column, std::size_t budget,
                         Table& table) {
  std::string message;
  Table t;
  // The memory of the table parsed before is reused: fresh pages cost more than the parse itself.
  t.values.swap(table.values);
  t.values.clear();
  // Every early return leaves `table` empty; only the success path sets `parsed` after the move.
  struct EmptyOnFailure {
    Table& table;
    bool parsed = false;
    ~EmptyOnFailure() {
      if (!parsed) table = Table{};
    }
  } outcome{table};
  skip = std::clamp(skip, 1, kMaxSkip);
  // A budget of 0 holds only the asked column from the first line on.
  bool holdAll = budget > 0;
  // Copies the asked column out of the rows held so far into a new vector, or zeros when that
  // column is not held, and releases the wide buffer.
  auto holdOnlyColumn = [&] {
    // Past the budget the rows keep only the column asked for.
    std::vector<double, LargeRowsAllocator<double>> one(static_cast<std::size_t>(t.rows));
    if (column >= 1 && column <= t.held)
      for (std::int32_t r = 0; r < t.rows; ++r) one[static_cast<std::size_t>(r)] = t.At(r, column);
    t.values = std::move(one);
    t.held = 1;
    t.heldColumn = column;
    holdAll = false;
  };
  Lines lines(f, name);
  const char *b, *e;
  double values[kMaxColumns];
  long long firstBlank = 0;
  while (lines.Next(b, e)) {
    int bad = 0;
    const char* cursor = b;  // the line still ends with its LF in the buffer
    // A negative count marks a non-number, and `bad` gives its 1-based position, which the loop
    // below uses to find and quote that token.
    const int c = TextLines::ParseLineAt(cursor, values, kMaxColumns, true, bad);
    if (c < 0) {
      const char* p = b;
      const char *token = b, *tokenEnd = b;
      for (int k = 0; k < bad; ++k) NextToken(p, e, token, tokenEnd);
      message = At(name, lines.Number(), bad) + Token(token, tokenEnd) + " is not a number.";
      return Files::Result::Failed(std::move(message));
    }
    // Blank lines may only end the table. The first blank one is remembered, and any later line
    // with numbers is refused with the blank line's number.
    if (c == 0) {
      if (!firstBlank) firstBlank = lines.Number();
      continue;
    }
    if (firstBlank) {
      message = At(name, firstBlank) + "an empty line inside the table.";
      return Files::Result::Failed(std::move(message));
    }
    // After 900002 counted lines, the table is marked cut, and the rest is left unread.
    if (t.lines == kMaxTableLines) {
      t.cut = true;
      break;
    }
    if (t.columns == 0) {
      t.columns = c;
      if (holdAll) {
        t.held = std::min(c, kMaxColumns);
      } else {
        t.held = 1;
        t.heldColumn = column;
      }
      // Room for the rows the file's size promises, as far as the budget goes, so the rows are not copied
      // as they grow.
      const std::size_t lineBytes = static_cast<std::size_t>(e - b) + 2;
      const std::size_t rows = std::min<std::size_t>(
          Init::kSweepLength, lines.FileSize() / lineBytes / static_cast<std::size_t>(skip) + 2);
      const std::size_t want = rows * static_cast<std::size_t>(t.held);
      // The reserve is skipped when all columns are held and would not fit the budget, so the
      // budget is not overrun up front.
      if (!holdAll || want * sizeof(double) <= budget) t.values.reserve(want);
    } else if (c != t.columns) {
      message = At(name, lines.Number());
      TextNumbers::AppendInt(message, c);
      message += c == 1 ? " number" : " numbers";
      message += " where the first line has ";
      TextNumbers::AppendInt(message, t.columns);
      message += '.';
      return Files::Result::Failed(std::move(message));
    }
    if (t.lines % skip == 0 && t.rows < Init::kSweepLastIndex + 1) {
      if (holdAll) {
        t.values.insert(t.values.end(), values, values + t.held);
        // rows is raised for the copy so that the row just inserted is kept, then lowered again
        // because the count is raised below.
        if (t.values.size() * sizeof(double) > budget) {
          ++t.rows;
          holdOnlyColumn();
          --t.rows;
        }
      } else {
        // An asked column beyond the line's numbers stores 0.
        t.values.push_back(column >= 1 && column <= std::min(c, kMaxColumns) ? values[column - 1] : 0.0);
      }
      ++t.rows;
    }
    ++t.lines;
  }
  if (lines.Failed()) {
    message = lines.Failure();
    return Files::Result::Failed(std::move(message));
  }
  // A file of only blank lines, or an empty file, is refused.
  if (t.lines == 0) {
    message = "The table \"" + name + "\" holds no numbers.";
    return Files::Result::Failed(std::move(message));
  }
  table = std::move(t);
  outcome.parsed = true;
  return Files::Result::Ok(std::move(message));
}

namespace {

// Bytes each table may hold with all columns; 256 MiB until SetTableBudget changes it.
std::size_t tableBudget = std::size_t{256} << 20;
long long tableParses = 0;

// The last table parsed for each plane, kept while its file, size, time and Skip stay the same.
struct Kept {
  bool valid = false;
  std::string path;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type time{};
  std::int32_t skip = 0;
  Table table;
};
// Indexed by plane number; ReadSweepColumn(s) use only the voltage and current planes.
std::array<Kept, 3> kept;

const Table* TableOf(int p, std::int32_t skip, int column, std::string& message) {
  const std::string& path = Init::SweepFileNames[static_cast<std::size_t>(p)];
  if (path.empty()) {
    message = p == 1 ? "No voltage table is chosen." : "No current table is chosen.";
    return nullptr;
  }
  // Opened first, even when the kept table serves: what is now at the path must be a file we can read.
  File f = Open(path, message);
  if (!f) return nullptr;
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  // The time is asked only when the size was read, and one check covers both.
  const auto time = ec ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(path, ec);
  if (ec) {
    message = "Cannot open \"" + path + "\": " + ec.message();
    return nullptr;
  }
  Kept& k = kept[static_cast<std::size_t>(p)];
  // A table that holds all columns serves any sweep; one narrowed to a single column serves only
  // that column.
  if (k.valid && k.path == path && k.size == size && k.time == time && k.skip == skip &&
      (k.table.heldColumn == 0 || k.table.heldColumn == column))
    return &k.table;
  ++tableParses;
  // Marked invalid before parsing, so a refused parse, which empties the table, is never served
  // later.
  k.valid = false;
  if (Files::Result parsed = ParseTable(f, path, skip, column, tableBudget, k.table); !parsed.IsDone()) {
    message = std::move(parsed.message);
    return nullptr;
  }
  k.valid = true;
  k.path = path;
  k.size = size;
  k.time = time;
  k.skip = skip;
  return &k.table;
}

std::int32_t SkipOf(double skip, std::string& note) {
  // Written as !(x >= 1) so NaN also becomes 1. 2.7 is truncated to 2, and 0.5 becomes 1 with a
  // note.
  if (!(skip >= 1)) {
    note = "\"Skip\" below 1 is taken as 1.";
    return 1;
  }
  if (skip > kMaxSkip) {
    note = "\"Skip\" above 900001 is taken as 900001.";
    return kMaxSkip;
  }
  return static_cast<std::int32_t>(skip);
}

std::string SweepNumberProblem(int n) {
  std::string m = "Sweep ";
  TextNumbers::AppendInt(m, n);
  return m + " does not exist: sweeps are numbered 1 to 50.";
}

// What the reader limited, for the user.
std::string Limits(const Table& t, const std::string& path) {
  std::string m;
  if (t.columns > kMaxColumns) {
    std::string s = "\"" + path + "\" holds ";
    TextNumbers::AppendInt(s, t.columns);
    Append(m, s + " columns; sweeps 1 to 50 are read.");
  }
  if (t.cut) Append(m, "\"" + path + "\" holds more than 900002 lines; the lines after that were not read.");
  return m;
}

// Plane planes[k] of sweep n takes column n of tables[k]; plane 3 is zeroed; then the sweep's geometry.
Files::Result Store(int n, const int* planes, const Table* const* tables, int count, std::int32_t skip,
                    std::string notes) {
  using namespace Init;
  // The first table decides the row count, the sweep count and the range check. In
  // ReadSweepColumns both tables have equal lines and skip, and so equal rows.
  const Table& first = *tables[0];
  const int sweeps = std::min(first.columns, kMaxColumns);
  if (n > sweeps) {
    std::string m = "\"" + SweepFileNames[static_cast<std::size_t>(planes[0])] + "\" holds ";
    TextNumbers::AppendInt(m, first.columns);
    m += first.columns == 1 ? " column" : " columns";
    m += "; there is no sweep ";
    TextNumbers::AppendInt(m, n);
    return Refused(m + ".");
  }
  double* target[3];
  double* icom;
  try {
    // All plane pointers are fetched before any copying, so a memory failure refuses before a
    // value is written.
    for (int k = 0; k < count; ++k) target[k] = SweepMatrix.Plane(planes[k], n);
    icom = SweepMatrix.Plane(kPlaneIcom, n);
  } catch (const std::bad_alloc&) {
    std::string m = "Not enough memory for sweep ";
    TextNumbers::AppendInt(m, n);
    return Refused(m + "; it was not read.");
  }
  for (int k = 0; k < count; ++k)
    for (std::int32_t r = 0; r < first.rows; ++r) target[k][r] = tables[k]->At(r, n);
  std::fill_n(icom, first.rows, 0.0);
  const std::size_t s = static_cast<std::size_t>(n);
  // The last sample index: 1000 rows give 999.
  SweepLength[s] = first.rows - 1;
  SweepSources[s] = SweepSource::Table;
  // For example, skip 4 at 20000 samples per second gives 0.0002.
  SweepDt = static_cast<double>(skip) / SampleRate;
  NumberOfSweeps = sweeps;
  for (int k = 0; k < count; ++k)
    Append(notes, Limits(*tables[k], SweepFileNames[static_cast<std::size_t>(planes[k])]));
  // Shows the last plane's file, which is the current table when both are read.
  if (sink.ShowFileName) sink.ShowFileName(SweepFileNames[static_cast<std::size_t>(planes[count - 1])]);
  return Files::Result::Ok(std::move(notes));
}

// Order matters: a running search is refused first, then a sweep outside 1..50, then a missing or
// non-finite sampling rate from an unread header.
bool CanRead(int n, std::string& problem) {
  if (ExtracelStim::SearchRunning()) {
    problem = kSearching;
    return false;
  }
  if (n < 1 || n > kMaxColumns) {
    problem = SweepNumberProblem(n);
    return false;
  }
  if (!(Init::SampleRate > 0) || !std::isfinite(Init::SampleRate)) {
    problem = "The sampling rate is not above 0; the header must be read first.";
    return false;
  }
  return true;
}

}  // namespace

Files::Result ReadSweepColumn(int p, int n, double skip) {
  std::string message;
  if (p != Init::kPlaneV && p != Init::kPlaneIreal) return Refused("Only tables 1 and 2 can be read.");
  if (!CanRead(n, message)) return Refused(message);
  std::string notes;
  const std::int32_t s = SkipOf(skip, notes);
  const Table* t = TableOf(p, s, n, message);
  if (!t) return Refused(message);
  // A single plane and a single table are passed as one-element arrays.
  return Store(n, &p, &t, 1, s, notes);
}

Files::Result ReadSweepColumns(int n, double skip) {
  std::string message;
  if (!CanRead(n, message)) return Refused(message);
  std::string notes;
  const std::int32_t s = SkipOf(skip, notes);
  const Table* v = TableOf(Init::kPlaneV, s, n, message);
  if (!v) return Refused(message);
  // The voltage pointer stays valid here because each plane has its own entry in `kept`.
  const Table* i = TableOf(Init::kPlaneIreal, s, n, message);
  if (!i) return Refused(message);
  if (v->lines != i->lines || v->columns != i->columns) {
    auto shape = [](const Table& t) {
      std::string s;
      TextNumbers::AppendInt(s, t.lines);
      s += " lines of ";
      TextNumbers::AppendInt(s, t.columns);
      return s + " numbers";
    };
    return Refused("The tables \"" + Init::SweepFileNames[1] + "\" (" + shape(*v) + ") and \"" +
                   Init::SweepFileNames[2] + "\" (" + shape(*i) + ") do not agree; sweep " +
                   std::to_string(n) + " was not read.");
  }
  const int planes[2] = {Init::kPlaneV, Init::kPlaneIreal};
  const Table* tables[2] = {v, i};
  return Store(n, planes, tables, 2, s, notes);
}

void SetTableBudget(std::size_t bytes) {
  tableBudget = bytes;
  // Forgetting the tables makes the next read parse again under the new budget.
  ForgetTables();
}

long long TableParses() {
  return tableParses;
}

void ForgetTables() {
  // Each entry becomes invalid, and its rows are released.
  for (Kept& k : kept) k = Kept{};
}

Files::Result BrenkSweepInput(int n, double& G, double& I) {
  using namespace Init;
  // The range here is 1..kMaxSweeps, not the 50 columns of a table.
  if (n < 1 || n > kMaxSweeps) return Refused(SweepNumberProblem(n));
  const double sweep = n;
  const double listed = GESequence[static_cast<std::size_t>(n)];
  // A listed GE of 0 counts as unlisted. With GE step 1.5, sweep 2 then gets GE 3.
  const double ge = listed != 0 ? listed : sweep * HeaderGEStep;
  // G = G0 + (n−1)·GStep + (GEOffset + ge)·G_L. For example, n 3, G0 10, GStep 2 and G_L 0 give G
  // = 14.
  G = HeaderG0 + (sweep - 1) * HeaderGStep + (HeaderGEOffset + ge) * HeaderG_L;
  const double drive = HeaderI0 + (sweep - 1) * HeaderIStep;
  // With G_L nonzero, the whole sum is divided by G_L; with G_L 0, the division is skipped and ge
  // is used directly.
  if (HeaderG_L != 0)
    I = (drive + (HeaderVE - HeaderVus) * ge * HeaderG_L) / HeaderG_L;
  else
    I = drive + (HeaderVE - HeaderVus) * ge;
  Files::Result out;
  // Each non-finite value is replaced with 0 on its own, and the result carries a message.
  if (!std::isfinite(G) || !std::isfinite(I)) {
    std::string m = "The nominal input of sweep ";
    TextNumbers::AppendInt(m, n);
    out.message = m + " is not a finite number; 0 is used.";
    if (!std::isfinite(G)) G = 0;
    if (!std::isfinite(I)) I = 0;
  }
  return out;
}

}  // namespace BrenkFormats
