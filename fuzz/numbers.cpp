// The number parsers: none may crash, and the fast paths must give the general parser's value to the bit.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text/TextNumbers.h"

namespace {

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The general reading of one token: from_chars, which rounds correctly, with a lone leading "+" allowed.
bool GeneralToken(std::string_view token, double& value) {
  if (!token.empty() && token[0] == '+') {
    token.remove_prefix(1);
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) return false;
  }
  if (token.empty()) return false;
  const char* end = token.data() + token.size();
  const auto r =
      std::from_chars(token.data(), end, value, std::chars_format::fixed | std::chars_format::scientific);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

template <int Width>
void CheckRightAligned(std::string_view text) {
  if (text.size() < static_cast<std::size_t>(Width)) return;
  char field[Width + 8] = {};
  std::memcpy(field, text.data(), Width);
  double fast = 0;
  if (!TextNumbers::ParseRightAligned<Width, 3>(field, fast)) return;
  std::string_view token(field, Width);
  while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
  double general = 0;
  if (!TextNumbers::ParseToken(token.data(), token.data() + token.size(), general) ||
      !SameBits(fast, general))
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  double d = 0;
  long long ll = 0;
  std::int32_t i32 = 0;
  if (TextNumbers::ParseDouble(text, d) && !std::isfinite(d)) std::abort();
  TextNumbers::ParseInt(text, ll);
  if (TextNumbers::ParseInt32(text, i32) && (!TextNumbers::ParseInt(text, ll) || ll != i32)) std::abort();

  // Every token ParseToken accepts reads the same as the general parser reads it.
  const char* p = text.data();
  const char* end = p + text.size();
  for (int k = 0; k < 64; ++k) {
    const char* start = p;
    if (!TextNumbers::NextDouble(p, end, d)) break;
    std::string_view token(start, static_cast<std::size_t>(p - start));
    while (!token.empty() &&
           (token.front() == ' ' || token.front() == '\t' || token.front() == '\r' || token.front() == '\n'))
      token.remove_prefix(1);
    double general = 0;
    if (!GeneralToken(token, general) || !SameBits(d, general)) std::abort();
  }

  CheckRightAligned<10>(text);
  CheckRightAligned<12>(text);

  // What the formatter writes of a parsed value reads back as a finite number.
  if (TextNumbers::ParseDouble(text, d)) {
    const std::string written = TextNumbers::FormatFixed(d, 10, 3);
    double back = 0;
    if (!TextNumbers::ParseDouble(written, back)) std::abort();
  }
  return 0;
}
