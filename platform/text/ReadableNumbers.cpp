/*
 * Formats numbers for display. Significant uses to_chars in general notation. Trimmed takes
 * TextNumbers' fixed text and strips trailing zeros. Grouped inserts commas. The first two turn a
 * lone "-0" into "0".
 */
#include "ReadableNumbers.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "TextNumbers.h"

namespace ReadableNumbers {

namespace {

// A value that rounds to zero from below would read as "-0".
std::string Unsigned0(std::string text) {
  return text == "-0" ? "0" : text;
}

}  // namespace

std::string Significant(double value, int digits) {
  char buffer[64];
  // A digit count outside 1..17 is clamped, so 0 or a negative count gives one significant digit.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                    std::clamp(digits, 1, 17));
  return Unsigned0(std::string(buffer, result.ptr));
}

std::string Trimmed(double value, int decimals) {
  std::string text = TextNumbers::FormatFixed(value, 0, decimals);
  // Only text with a point is trimmed, so "100" keeps its zeros, "2.500" becomes "2.5" and "3.000"
  // becomes "3".
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return Unsigned0(std::move(text));
}

std::string Grouped(long long value) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  const char* digits = buf;
  std::string out;
  if (*digits == '-') out += *digits++;
  for (const char* d = digits; d < end; ++d) {
    // A comma goes before each digit whose count of digits still to come, itself included, is a
    // multiple of three: 1234567 gives "1,234,567".
    if (d != digits && (end - d) % 3 == 0) out += ',';
    out += *d;
  }
  return out;
}

}  // namespace ReadableNumbers
