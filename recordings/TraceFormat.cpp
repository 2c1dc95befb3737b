#include "TraceFormat.h"

#include <string.h>  // memrchr
#include <unistd.h>  // fsync

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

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
  return TextNumbers::ParseInt32(traceName.substr(p, q - p), number);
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

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Below this magnitude of value*1000 the product is within 2^-21 of the exact one, so a fraction further than
// kTieMargin from one half rounds the same way as the exact decimal expansion does.
constexpr double kFastLimit = 8.0e9;
constexpr double kTieMargin = 1e-5;

}  // namespace

char* WriteFixed3(char* dst, double value, int width) {
  const double m = value * 1000.0;
  if (!(std::fabs(m) < kFastLimit)) return TextNumbers::WriteFixed(dst, value, width, kDecimals);
  const double floor = std::floor(m);
  const double frac = m - floor;
  if (std::fabs(frac - 0.5) < kTieMargin) return TextNumbers::WriteFixed(dst, value, width, kDecimals);
  long long k = static_cast<long long>(floor) + (frac > 0.5 ? 1 : 0);
  const bool negative = std::signbit(value);  // -0.0004 prints as -0.000, as the general formatter does
  unsigned long long a = static_cast<unsigned long long>(k < 0 ? -k : k);

  char digits[32];
  char* end = digits + sizeof digits;
  char* p = end;
  unsigned fraction = static_cast<unsigned>(a % 1000);
  unsigned long long whole = a / 1000;
  *--p = static_cast<char>('0' + fraction % 10);
  fraction /= 10;
  std::memcpy(p -= 2, kDigitPairs + 2 * fraction, 2);
  *--p = '.';
  do {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (negative) *--p = '-';
  const int len = static_cast<int>(end - p);
  for (int i = len; i < width; ++i) *dst++ = ' ';
  std::memcpy(dst, p, static_cast<std::size_t>(len));
  return dst + len;
}

namespace {

// The longest line: nine fields of a widened number each, their blanks and the line end.
constexpr std::size_t kMaxLine = 9 * (TextNumbers::kMaxFixedLength + 2) + 4;

inline double Finite(double v, long long& nonFinite) {
  if (std::isfinite(v)) return v;
  ++nonFinite;
  return 0.0;
}

char* WriteLine(char* p, const TraceSource& s, std::size_t n, long long& nonFinite) {
  p = WriteFixed3(p, Finite(s.t[n], nonFinite), kWidthT);
  *p++ = ' ';
  p = WriteFixed3(p, Finite(s.V[n], nonFinite), kWidthV);
  *p++ = ' ';
  p = WriteFixed3(p, Finite(s.Icom[n], nonFinite), kWidthIcom);
  *p++ = ' ';
  p = WriteFixed3(p, Finite(s.Ireal[n], nonFinite), kWidthIreal);
  *p++ = ' ';
  p = WriteFixed3(p, Finite(s.TongueU, nonFinite), kWidthTongue);
  *p++ = ' ';
  p = WriteFixed3(p, Finite(s.TongueS, nonFinite), kWidthTongue);
  // TongueS has no blank after it; the field after it is separated only by its own leading blanks. A value
  // that fills its field would merge with TongueS, so it gets one blank of its own.
  bool first = true;
  auto optional = [&](double v) {
    char field[TextNumbers::kMaxFixedLength + 16];
    char* e = WriteFixed3(field, Finite(v, nonFinite), kWidthOptional);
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

struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string SystemReason() {
  return std::generic_category().message(errno);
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
  const std::string temp = path + ".tmp";
  errno = 0;
  File f(std::fopen(temp.c_str(), "wb"));
  if (!f) {
    out.message = "Cannot create the trace file \"" + path + "\": " + SystemReason();
    return out;
  }
  constexpr std::size_t kChunk = 4u << 20;
  std::unique_ptr<char[]> buffer(new char[kChunk + kMaxLine]);
  char* p = buffer.get();
  bool failed = false;
  auto flush = [&] {
    const std::size_t len = static_cast<std::size_t>(p - buffer.get());
    if (len && std::fwrite(buffer.get(), 1, len, f.get()) != len) failed = true;
    out.bytes += len;
    p = buffer.get();
  };
  const std::size_t last = static_cast<std::size_t>(lastIndex);
  for (std::size_t n = 0; n <= last && !failed; ++n) {
    const long long before = out.nonFinite;
    p = WriteLine(p, source, n, out.nonFinite);
    if (out.nonFinite != before && out.firstNonFiniteLine < 0)
      out.firstNonFiniteLine = static_cast<long long>(n) + 1;
    if (static_cast<std::size_t>(p - buffer.get()) >= kChunk) flush();
  }
  if (!failed) flush();
  errno = 0;
  // Synced before the rename, so that a crash cannot leave an empty or partial file under the final name.
  if (failed || std::fflush(f.get()) != 0 || ::fsync(::fileno(f.get())) != 0) failed = true;
  const std::string reason = failed ? SystemReason() : std::string();
  if (std::fclose(f.release()) != 0 && !failed) failed = true;
  if (!failed) {
    std::filesystem::rename(temp, path, ec);
    if (ec) {
      out.message = "Cannot write the trace file \"" + path + "\": " + ec.message();
      std::filesystem::remove(temp, ec);
      return out;
    }
    out.ok = true;
    return out;
  }
  out.message = "Cannot write the trace file \"" + path + "\": " + (reason.empty() ? "write error" : reason);
  std::filesystem::remove(temp, ec);
  return out;
}

// ---- Reading
// ------------------------------------------------------------------------------------------------

namespace {

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// A token [p, end) the word-wise scan declined: long mantissas, exponents, junk. Up to 15 significant digits
// and 22 decimals the quotient of two exact doubles is the correctly rounded value, the same as from_chars
// gives; anything else goes to from_chars itself.
bool ParseTokenScalar(const char* p, const char* end, double& value) {
  const char* s = p;
  const bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  unsigned long long m = 0;
  int digits = 0, decimals = 0;
  while (s < end && static_cast<unsigned>(*s - '0') < 10) {
    m = m * 10 + static_cast<unsigned>(*s++ - '0');
    ++digits;
  }
  if (s < end && *s == '.') {
    ++s;
    while (s < end && static_cast<unsigned>(*s - '0') < 10) {
      m = m * 10 + static_cast<unsigned>(*s++ - '0');
      ++digits;
      ++decimals;
    }
  }
  if (s == end && digits > 0 && digits <= 15 && decimals <= 22) {
    const double v = static_cast<double>(m) / kPow10[decimals];
    value = negative ? -v : v;
    return true;
  }
  const char* q = p;
  if (*q == '+') ++q;
  // "+-1" must not reach from_chars as "-1".
  if (q == end || *q == '+' || (q != p && *q == '-')) return false;
  double v;
  auto res = std::from_chars(q, end, v, std::chars_format::fixed | std::chars_format::scientific);
  if (res.ec != std::errc() || res.ptr != end || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Word-wise scanning of a line. Needs 8 readable bytes at every position up to the line's end, and the byte
// at the end must be neither a blank nor a digit nor a point (a line end, or the zero padding of the buffer).
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;

inline std::uint64_t Load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
// 0x80 in every byte of x that is not zero.
inline std::uint64_t NonZeroBytes(std::uint64_t x) {
  return (((x & kLow7) + kLow7) | x) & kHigh;
}
inline int LeadingZeroBytes(std::uint64_t nonZero) {
  return nonZero ? std::countr_zero(nonZero) >> 3 : 8;
}
// How many of the first bytes of w are blanks (spaces).
inline int LeadingSpaces(std::uint64_t w) {
  return LeadingZeroBytes(NonZeroBytes(w ^ (kOnes * ' ')));
}
// 0x80 in every byte of w that is not a decimal digit. A byte of 0xFA or more may hide a digit after it; the
// scalar path then takes the token.
inline std::uint64_t NonDigitBytes(std::uint64_t w) {
  const std::uint64_t high = w & 0xF0F0F0F0F0F0F0F0ULL;
  const std::uint64_t high6 = (w + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL;
  return NonZeroBytes((high ^ (kOnes * 0x30)) | (high6 ^ (kOnes * 0x30)));
}
// How many of the first bytes of w are decimal digits.
inline int LeadingDigits(std::uint64_t w) {
  return LeadingZeroBytes(NonDigitBytes(w));
}
// The value of the first k (1..8) digit bytes of w.
inline std::uint64_t DigitsValue(std::uint64_t w, int k) {
  std::uint64_t v = (w << (8 * (8 - k))) & 0x0F0F0F0F0F0F0F0FULL;
  v = (v * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
  return ((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
}

constexpr std::uint64_t kPow10Int[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// A token ends at a blank or at the line end: LF, or CR LF.
inline bool AtTokenEnd(const char* p) {
  return IsBlank(*p) || *p == '\n' || (*p == '\r' && p[1] == '\n');
}

// Parses the line at `cursor`, which must end with LF within the buffer, followed by 8 readable bytes. On
// success `cursor` moves past the line end.
int ParseLineAt(const char*& cursor, double* values, int& badColumn) {
  const char* p = cursor;
  int count = 0;
  badColumn = 0;
  for (;;) {
    for (int k = 8; k == 8;) {
      k = LeadingSpaces(Load8(p));
      p += k;
    }
    while (IsBlank(*p)) ++p;
    if (*p == '\n' || (*p == '\r' && p[1] == '\n')) {
      cursor = p + (*p == '\r' ? 2 : 1);
      return count;
    }
    if (count == kMaxColumns) {
      badColumn = count + 1;
      return kMaxColumns + 1;
    }
    const char* token = p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const std::uint64_t w = Load8(p);
    const std::uint64_t nonDigit = NonDigitBytes(w);
    const int whole = LeadingZeroBytes(nonDigit);
    // The usual token, "digits.digits" within 8 bytes: one word, the point squeezed out, parsed at once.
    if (whole < 7 && ((w >> (8 * whole)) & 0xFF) == '.') {
      const int afterPoint = 8 * (whole + 1);
      const int decimals = LeadingZeroBytes((nonDigit >> afterPoint) | (kHigh << (64 - afterPoint)));
      const int length = whole + 1 + decimals;
      if (length < 8 && whole + decimals > 0 && AtTokenEnd(p + length)) {
        const std::uint64_t low = whole ? w & (~std::uint64_t{0} >> (64 - 8 * whole)) : 0;
        const std::uint64_t high = (w >> 8) & ~(whole ? ~std::uint64_t{0} >> (64 - 8 * whole) : 0);
        const double v = static_cast<double>(DigitsValue(low | high, whole + decimals)) / kPow10[decimals];
        values[count++] = negative ? -v : v;
        p += length;
        continue;
      }
    }
    if (whole < 8) {
      std::uint64_t m = whole ? DigitsValue(w, whole) : 0;
      const char* q = p + whole;
      int decimals = 0;
      if (*q == '.') {
        ++q;
        const std::uint64_t f = Load8(q);
        decimals = LeadingDigits(f);
        if (decimals > 0 && decimals < 8) m = m * kPow10Int[decimals] + DigitsValue(f, decimals);
        q += decimals;
      }
      if (decimals < 8 && whole + decimals > 0 && AtTokenEnd(q)) {
        const double v = static_cast<double>(m) / kPow10[decimals];
        values[count++] = negative ? -v : v;
        p = q;
        continue;
      }
    }
    p = token;
    while (!AtTokenEnd(p)) ++p;
    if (!ParseTokenScalar(token, p, values[count])) {
      badColumn = count + 1;
      return -1;
    }
    ++count;
  }
}

constexpr std::size_t kPadding = 16;

}  // namespace

int ParseLine(std::string_view line, double* values, int& badColumn) {
  // A line end inside the text would end the line early; callers hand lines without their ends.
  std::string padded(line.substr(0, line.find_first_of("\r\n")));
  padded += '\n';
  padded.append(kPadding, '\0');
  const char* cursor = padded.data();
  return ParseLineAt(cursor, values, badColumn);
}

namespace {

// Holds a large piece of a file that ends at a line end; every line in it ends with LF (one is added after an
// unterminated last line), and zero padding follows, as ParseLineAt needs.
class LineBuffer {
 public:
  explicit LineBuffer(std::FILE* f) : f_(f), buffer_(new char[capacity_ + kPadding + 1]) {}

  // The next unread line starts at Cursor(); false when the file is exhausted (or unreadable: ReadError).
  bool More() {
    while (pos_ >= complete_) {
      if (eof_) return false;
      Refill();
    }
    return true;
  }
  const char*& Cursor() { return cursor_; }
  void Sync() { pos_ = static_cast<std::size_t>(cursor_ - buffer_.get()); }
  bool ReadError() const { return readError_; }

 private:
  static constexpr std::size_t kChunk = 8u << 20;

  void Refill() {
    const std::size_t rest = size_ - pos_;
    if (rest == capacity_) {
      // One line longer than the buffer: grow it rather than cut the line.
      std::unique_ptr<char[]> bigger(new char[capacity_ * 2 + kPadding + 1]);
      std::memcpy(bigger.get(), buffer_.get() + pos_, rest);
      buffer_ = std::move(bigger);
      capacity_ *= 2;
    } else if (rest) {
      std::memmove(buffer_.get(), buffer_.get() + pos_, rest);
    }
    pos_ = 0;
    size_ = rest;
    const std::size_t want = capacity_ - size_;
    const std::size_t got = std::fread(buffer_.get() + size_, 1, want, f_);
    size_ += got;
    if (got < want) {
      eof_ = true;
      if (std::ferror(f_)) readError_ = true;
      if (size_ > 0 && buffer_[size_ - 1] != '\n') buffer_[size_++] = '\n';
    }
    std::memset(buffer_.get() + size_, 0, kPadding);
    const void* last = size_ ? memrchr(buffer_.get(), '\n', size_) : nullptr;
    complete_ = last ? static_cast<std::size_t>(static_cast<const char*>(last) - buffer_.get()) + 1 : 0;
    cursor_ = buffer_.get();
  }

  std::FILE* f_;
  std::size_t capacity_ = kChunk;
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  std::size_t complete_ = 0;
  const char* cursor_ = nullptr;
  bool eof_ = false;
  bool readError_ = false;
};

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

}  // namespace

namespace {

// The entries of the target arrays a read overwrites, saved block by block before their first write, so that
// a file found bad halfway leaves the arrays as they were. Only the entries that hold the previous recording
// are saved.
class UndoLog {
 public:
  explicit UndoLog(std::size_t preserve) : preserve_(preserve) {}

  void Write(int k, double* array, std::size_t n, double value) {
    if (n >= saved_[k] && n < preserve_) Save(k, array, n);
    array[n] = value;
  }

  void Restore() {
    for (const Block& b : blocks_)
      std::memcpy(b.array + b.start, b.values.data(), b.values.size() * sizeof(double));
    blocks_.clear();
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 16;
  struct Block {
    double* array;
    std::size_t start;
    std::vector<double> values;
  };

  void Save(int k, double* array, std::size_t n) {
    const std::size_t start = saved_[k];
    const std::size_t stop = std::min(preserve_, (n / kBlock + 1) * kBlock);
    blocks_.push_back({array, start, std::vector<double>(array + start, array + stop)});
    saved_[k] = stop;
  }

  std::size_t preserve_;
  std::size_t saved_[7] = {};
  std::vector<Block> blocks_;
};

}  // namespace

ReadOutcome ReadTrace(const std::string& path, const TraceTarget& target) {
  ReadOutcome out;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    out.status = ReadStatus::Missing;
    return out;
  }
  if (!target.t || !target.V || !target.Icom || !target.Ireal || target.capacity == 0) {
    out.message = "No memory for the trace arrays; \"" + path + "\" was not read.";
    return out;
  }
  errno = 0;
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    out.message = "Cannot open the trace file \"" + path + "\": " + SystemReason();
    return out;
  }
  const std::size_t capacity = target.capacity;
  UndoLog undo(std::min(target.preserve, capacity));
  LineBuffer lines(f.get());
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
    const int c = ParseLineAt(lines.Cursor(), values, badColumn);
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
      return fail(LineError(path, lineNumber, ColumnProblem(c, badColumn)));
    count = c;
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
    std::memcpy(out.last, values, sizeof out.last);
    ++n;
  }
  if (lines.ReadError()) return fail("Cannot read the trace file \"" + path + "\": read error.");
  if (n == 0) return fail("The trace file \"" + path + "\" holds no samples.");
  out.status = ReadStatus::Done;
  out.lastIndex = static_cast<std::int32_t>(n - 1);
  out.columns = count;
  if (out.cut) {
    std::string s = "The trace file \"" + path + "\" holds more lines than the trace arrays; the first ";
    TextNumbers::AppendInt(s, static_cast<long long>(n));
    out.message = s + " were read.";
  }
  return out;
}

}  // namespace TraceFormat
