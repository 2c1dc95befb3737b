#pragma once
// The one number formatter and parser of every text file we write or read.
// Fixed notation, "." as separator whatever the locale, right-aligned in a field that widens when needed.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace TextNumbers {

// Longest text AppendFixed can produce for a finite double with up to 20 decimals, plus the field width.
constexpr std::size_t kMaxFixedLength = 352;

// Writes `value` with `decimals` decimals, right-aligned with leading blanks in at least `width` characters,
// at `dst`; returns the end. A value longer than the field widens it. Non-finite values are written as
// "NaN"/"INF"/"-INF" (callers that write files refuse them before they get here).
char* WriteFixed(char* dst, double value, int width, int decimals);

void AppendFixed(std::string& out, double value, int width, int decimals);
std::string FormatFixed(double value, int width, int decimals);

// Integer in at least `width` characters, right-aligned.
void AppendInt(std::string& out, long long value, int width = 0);

// Parses a whole field: leading blanks and one leading "+" are skipped, trailing blanks, tabs, CR and LF are
// allowed, anything else makes the parse fail. Accepts "." only as separator. Non-finite results fail.
bool ParseDouble(std::string_view text, double& value);
bool ParseInt(std::string_view text, long long& value);
bool ParseInt32(std::string_view text, int32_t& value);

// Reads the next blank-separated number from [p, end), moving p past it. Fails at the end of the text
// or on a token that is not a finite number; p is then left at the failing token.
bool NextDouble(const char*& p, const char* end, double& value);

// The number that is the whole token [p, end) (no blanks): an optional sign, digits with an optional point,
// an optional exponent. False for anything else or a result that is not finite. Every parser here ends in
// this one, so all readers agree to the last bit.
bool ParseToken(const char* p, const char* end, double& value);

// The number right-aligned in the field [field, field + Width) as WriteFixed writes it: blanks, an optional
// "-", at least one digit, ".", exactly Decimals digits, filling the field to its end. False for anything
// else (a widened or left-aligned number, a tab, an exponent), which callers then read the general way; where
// it succeeds the value is the one ParseToken gives for the same characters. Needs 8 readable bytes past the
// field. Inline and fixed in its layout, because it is what reads a trace file.
template <int Width, int Decimals>
bool ParseRightAligned(const char* field, double& value);

// Line helpers: files are written with CR LF; readers accept CR LF and LF.
inline constexpr std::string_view kEol = "\r\n";
// Splits off the next line of `text` starting at `pos` (without its CR LF or LF); false at the end.
bool NextLine(std::string_view text, std::size_t& pos, std::string_view& line);

// ---- Implementation of ParseRightAligned
// Eight bytes at a time, the lowest address in the lowest byte.
namespace detail {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
inline constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
inline constexpr std::uint64_t kBlanks = kOnes * ' ';
inline constexpr std::uint64_t kZeros = kOnes * '0';
inline constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
inline constexpr std::uint64_t kPow10Int[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

inline std::uint64_t Load8(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
// 0x80 in every byte of x that is not zero.
inline std::uint64_t NonZeroBytes(std::uint64_t x) {
  return (((x & kLow7) + kLow7) | x) & kHigh;
}
// 0x80 in every byte of w that is not a decimal digit: its high nibble must be 3 and its low one at most 9.
// No step carries from one byte into the next.
inline std::uint64_t NonDigitBytes(std::uint64_t w) {
  const std::uint64_t high = (w & 0xF0F0F0F0F0F0F0F0ULL) ^ (kOnes * 0x30);
  const std::uint64_t low = ((w & 0x0F0F0F0F0F0F0F0FULL) + kOnes * 0x06) & 0xF0F0F0F0F0F0F0F0ULL;
  return NonZeroBytes(high | low);
}
// The value of the digits in the first k (1..8) bytes of w, the first byte the most significant.
inline std::uint64_t DigitsValue(std::uint64_t w, int k) {
  std::uint64_t v = (w << (8 * (8 - k))) & 0x0F0F0F0F0F0F0F0FULL;
  v = (v * 2561) >> 8;
  v = ((v & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
  return ((v & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
}

}  // namespace detail

template <int Width, int Decimals>
bool ParseRightAligned(const char* field, double& value) {
  using namespace detail;
  constexpr int kWhole = Width - Decimals - 1;  // blanks, sign and integer digits before the point
  static_assert(kWhole >= 1 && kWhole <= 8 && Decimals >= 1 && Decimals <= 7);
  if (field[kWhole] != '.') return false;
  const std::uint64_t fraction = Load8(field + kWhole + 1);
  constexpr std::uint64_t kFractionBytes = ~std::uint64_t{0} >> (64 - 8 * Decimals);
  if (NonDigitBytes(fraction) & kFractionBytes) return false;
  // The bytes before the point at the top of a word, blanks below them: the digits then end at the top.
  std::uint64_t w = Load8(field);
  if constexpr (kWhole < 8) w = (w << (8 * (8 - kWhole))) | (kBlanks >> (8 * kWhole));
  const std::uint64_t nonDigits = NonDigitBytes(w);
  if (nonDigits >> 56) return false;  // no digit before the point
  // The digit bytes (those above the highest byte that is not one), and below them an optional "-", then
  // blanks only.
  const int below = nonDigits ? 64 - std::countl_zero(nonDigits) : 0;  // bits under the digits
  const std::uint64_t digitBytes = below ? ~std::uint64_t{0} << below : ~std::uint64_t{0};
  std::uint64_t rest = w & ~digitBytes;
  const bool negative = below && ((rest >> (below - 8)) & 0xFF) == '-';
  if (negative) rest ^= std::uint64_t{'-' ^ ' '} << (below - 8);
  if (rest != (kBlanks & ~digitBytes)) return false;
  const std::uint64_t integer = DigitsValue((w & digitBytes) | (kZeros & ~digitBytes), 8);
  const std::uint64_t m = integer * kPow10Int[Decimals] + DigitsValue(fraction, Decimals);
  const double v = static_cast<double>(static_cast<std::int64_t>(m)) / kPow10[Decimals];
  value = negative ? -v : v;
  return true;
}

}  // namespace TextNumbers
