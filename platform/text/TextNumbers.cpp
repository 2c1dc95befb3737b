/*
 * Writes doubles in fixed notation and parses numbers from text. WriteFixed first tries FastFixed,
 * an integer path for 0..8 decimals, and falls back to to_chars when that path declines;
 * AppendFixed and FormatFixed wrap it. Every double parser ends in ParseToken, which tries an
 * exact quotient of two doubles before from_chars. ParseWhole adds the blank rules for whole
 * fields, NextDouble walks blank-separated tokens, and NextLine splits lines ending in CR LF or
 * LF.
 */
#include "TextNumbers.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace TextNumbers {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
// Text after a token may also hold CR and LF, so a field read up to its line end still parses.
bool IsTrailing(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && IsBlank(*p)) ++p;
  return p;
}

}  // namespace

namespace {

// Exact powers of ten as doubles; 1e22 is the largest a double holds exactly, which bounds the
// decimals of ParseToken's quotient path.
constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kPow10Int[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Below this magnitude of value * 10^decimals the product is within 2^-20 of the exact one, so a fraction
// further than kTieMargin from one half rounds the same way as the exact decimal expansion does.
constexpr double kFastLimit = 8.0e9;
constexpr double kTieMargin = 1e-5;
constexpr int kFastDecimals = 8;

// Fixed notation by integer arithmetic, written backwards from `end`; nullptr where only the exact decimal
// expansion can tell (large values, values next to a half). The divisor is a constant per instantiation.
template <int Decimals>
char* FastFixed(char* end, double value) {
  const double m = value * kPow10[Decimals];
  if (!(std::fabs(m) < kFastLimit)) return nullptr;
  const double floor = std::floor(m);
  const double frac = m - floor;
  // Fractions within 1e-5 of a half go to to_chars, because the product may have crossed the tie:
  // 0.125 with 2 decimals gives m = 12.5 and returns nullptr.
  if (std::fabs(frac - 0.5) < kTieMargin) return nullptr;
  // Rounds to nearest: 1.006 with 2 decimals gives m ≈ 100.6, floor 100, frac ≈ 0.6, so k = 101,
  // written "1.01".
  const long long k = static_cast<long long>(floor) + (frac > 0.5 ? 1 : 0);
  std::uint64_t whole = static_cast<std::uint64_t>(k < 0 ? -k : k);
  char* p = end;
  if constexpr (Decimals > 0) {
    // Splits k into the integer part and the last Decimals digits: k = 101 with 2 decimals gives
    // fraction 01 and whole 1.
    std::uint64_t fraction = whole % kPow10Int[Decimals];
    whole /= kPow10Int[Decimals];
    for (int i = 0; i < Decimals; ++i) {
      *--p = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    *--p = '.';
  }
  // A do-while loop, so a zero integer part still writes "0".
  do {
    *--p = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  // -0.0004 is written -0.000, as the exact expansion writes it.
  if (std::signbit(value)) *--p = '-';
  return p;
}

template <int... D>
char* FastFixedOf(char* end, double value, int decimals, std::integer_sequence<int, D...>) {
  char* p = nullptr;
  (void)((decimals == D && (p = FastFixed<D>(end, value), true)) || ...);
  return p;
}

}  // namespace

char* WriteFixed(char* dst, double value, int width, int decimals) {
  // Decimals are clamped to 0..20, the range kMaxFixedLength is sized for.
  if (decimals < 0) decimals = 0;
  if (decimals > 20) decimals = 20;
  char digits[kMaxFixedLength];
  const char* text = digits;
  int len;
  if (std::isnan(value)) {
    std::memcpy(digits, "NaN", 3);
    len = 3;
  } else if (std::isinf(value)) {
    len = value < 0 ? 4 : 3;
    std::memcpy(digits, value < 0 ? "-INF" : "INF", len);
  } else if (const char* fast = decimals <= kFastDecimals
                                    ? FastFixedOf(digits + sizeof digits, value, decimals,
                                                  std::make_integer_sequence<int, kFastDecimals + 1>())
                                    : nullptr) {
    text = fast;
    // The fast path writes backwards from the end of digits, so its length is measured from there.
    len = static_cast<int>(digits + sizeof digits - fast);
  } else {
    auto res = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    len = static_cast<int>(res.ptr - digits);
  }
  // Padding only ever widens the field; text longer than width is written whole.
  for (int i = len; i < width; ++i) *dst++ = ' ';
  std::memcpy(dst, text, static_cast<std::size_t>(len));
  return dst + len;
}

void AppendFixed(std::string& out, double value, int width, int decimals) {
  char buf[kMaxFixedLength + 64];
  if (width < 0) width = 0;
  // buf holds at most kMaxFixedLength plus the text, so any width beyond that limit is appended as
  // blanks first.
  if (static_cast<std::size_t>(width) > kMaxFixedLength) {
    out.append(static_cast<std::size_t>(width) - kMaxFixedLength, ' ');
    width = kMaxFixedLength;
  }
  char* end = WriteFixed(buf, value, width, decimals);
  out.append(buf, end);
}

std::string FormatFixed(double value, int width, int decimals) {
  std::string s;
  AppendFixed(s, value, width, decimals);
  return s;
}

void AppendInt(std::string& out, long long value, int width) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  int len = static_cast<int>(res.ptr - buf);
  if (width > len) out.append(static_cast<std::size_t>(width - len), ' ');
  out.append(buf, res.ptr);
}

bool ParseToken(const char* p, const char* end, double& value) {
  if (p == end) return false;
  const char* s = p;
  const bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  // Plain decimals of up to 15 significant digits and 22 decimals: the quotient of two exact doubles is the
  // correctly rounded value, the same as from_chars gives, at a fraction of its cost.
  std::uint64_t m = 0;
  int digits = 0, decimals = 0;
  // Subtracting '0' as unsigned makes bytes below '0' wrap to large values, so one comparison
  // tests for a digit.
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
  // With at most 15 digits, m is below 2^53 and exact as a double. With at most 22 decimals the
  // divisor is exact too, so one division rounds correctly: "-12.50" gives m = 1250, decimals 2,
  // value -12.5. Exponents, longer mantissas and stray characters go to from_chars.
  if (s == end && digits > 0 && digits <= 15 && decimals <= 22) {
    const double v = static_cast<double>(static_cast<std::int64_t>(m)) / kPow10[decimals];
    value = negative ? -v : v;
    return true;
  }
  const char* q = p;
  if (*q == '+') ++q;
  // from_chars takes a leading "-" itself; "+-1" is no number.
  if (q == end || *q == '+' || (q != p && *q == '-')) return false;
  double v;
  auto res = std::from_chars(q, end, v, std::chars_format::fixed | std::chars_format::scientific);
  // Trailing characters and overflow to infinity both fail, and value is then left untouched.
  if (res.ec != std::errc() || res.ptr != end || !std::isfinite(v)) return false;
  value = v;
  return true;
}

namespace {

template <typename T>
bool ParseWhole(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  const char* p = SkipBlanks(text.data(), end);
  const char* tokenEnd = p;
  while (tokenEnd < end && !IsTrailing(*tokenEnd)) ++tokenEnd;
  // The token runs from the first non-blank to the first blank, tab, CR or LF; anything else after
  // it fails, so "1 2" is refused.
  for (const char* q = tokenEnd; q < end; ++q)
    if (!IsTrailing(*q)) return false;
  if constexpr (std::is_floating_point_v<T>) {
    return ParseToken(p, tokenEnd, value);
  } else {
    // For integers the single "+" is consumed here, before the text reaches from_chars.
    if (p < tokenEnd && *p == '+') {
      ++p;
      // from_chars would take the "-" of "+-5" as the sign; the real parser refuses that text too.
      if (p < tokenEnd && *p == '-') return false;
    }
    if (p == tokenEnd) return false;
    T v{};
    const std::from_chars_result res = std::from_chars(p, tokenEnd, v);
    // An out-of-range integer fails here (for example through ParseInt32), leaving value
    // untouched.
    if (res.ec != std::errc() || res.ptr != tokenEnd) return false;
    value = v;
    return true;
  }
}

}  // namespace

bool ParseDouble(std::string_view text, double& value) {
  return ParseWhole(text, value);
}
bool ParseInt(std::string_view text, long long& value) {
  return ParseWhole(text, value);
}
bool ParseInt32(std::string_view text, int32_t& value) {
  return ParseWhole(text, value);
}

bool NextDouble(const char*& p, const char* end, double& value) {
  const char* q = p;
  while (q < end && IsTrailing(*q)) ++q;
  // p is moved past the leading whitespace before the parse, so a failing token leaves p at its
  // start.
  p = q;
  const char* tokenEnd = q;
  while (tokenEnd < end && !IsTrailing(*tokenEnd)) ++tokenEnd;
  if (!ParseToken(q, tokenEnd, value)) return false;
  p = tokenEnd;
  return true;
}

bool NextLine(std::string_view text, std::size_t& pos, std::string_view& line) {
  if (pos >= text.size()) return false;
  std::size_t nl = text.find('\n', pos);
  std::size_t stop = nl == std::string_view::npos ? text.size() : nl;
  std::size_t lineEnd = stop;
  // A CR is dropped only when it comes right before the LF or the end: "a\r\nb" gives "a" with pos
  // 3, then "b" with pos 4, then false.
  if (lineEnd > pos && text[lineEnd - 1] == '\r') --lineEnd;
  line = text.substr(pos, lineEnd - pos);
  pos = nl == std::string_view::npos ? text.size() : nl + 1;
  return true;
}

}  // namespace TextNumbers
