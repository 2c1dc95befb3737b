#include "TextNumbers.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace TextNumbers {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsTrailing(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const char* SkipBlanks(const char* p, const char* end) {
  while (p < end && IsBlank(*p)) ++p;
  return p;
}

}  // namespace

char* WriteFixed(char* dst, double value, int width, int decimals) {
  if (decimals < 0) decimals = 0;
  if (decimals > 20) decimals = 20;
  char digits[kMaxFixedLength];
  int len;
  if (std::isnan(value)) {
    std::memcpy(digits, "NaN", 3);
    len = 3;
  } else if (std::isinf(value)) {
    len = value < 0 ? 4 : 3;
    std::memcpy(digits, value < 0 ? "-INF" : "INF", len);
  } else {
    auto res = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    len = static_cast<int>(res.ptr - digits);
  }
  for (int i = len; i < width; ++i) *dst++ = ' ';
  std::memcpy(dst, digits, len);
  return dst + len;
}

void AppendFixed(std::string& out, double value, int width, int decimals) {
  char buf[kMaxFixedLength + 64];
  if (width < 0) width = 0;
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

namespace {

template <typename T>
bool ParseWhole(std::string_view text, T& value) {
  const char* p = SkipBlanks(text.data(), text.data() + text.size());
  const char* end = text.data() + text.size();
  if (p < end && *p == '+') ++p;
  if (p == end) return false;
  T v{};
  std::from_chars_result res;
  if constexpr (std::is_floating_point_v<T>) {
    res = std::from_chars(p, end, v, std::chars_format::fixed | std::chars_format::scientific);
  } else {
    res = std::from_chars(p, end, v);
  }
  if (res.ec != std::errc()) return false;
  for (const char* q = res.ptr; q < end; ++q)
    if (!IsTrailing(*q)) return false;
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(v)) return false;
  }
  value = v;
  return true;
}

}  // namespace

bool ParseDouble(std::string_view text, double& value) { return ParseWhole(text, value); }
bool ParseInt(std::string_view text, long long& value) { return ParseWhole(text, value); }
bool ParseInt32(std::string_view text, int32_t& value) { return ParseWhole(text, value); }

bool NextDouble(const char*& p, const char* end, double& value) {
  const char* q = p;
  while (q < end && IsTrailing(*q)) ++q;
  p = q;
  if (q < end && *q == '+') ++q;
  if (q == end) return false;
  double v;
  auto res = std::from_chars(q, end, v, std::chars_format::fixed | std::chars_format::scientific);
  if (res.ec != std::errc() || !std::isfinite(v)) return false;
  if (res.ptr < end && !IsTrailing(*res.ptr)) return false;
  value = v;
  p = res.ptr;
  return true;
}

bool NextLine(std::string_view text, std::size_t& pos, std::string_view& line) {
  if (pos >= text.size()) return false;
  std::size_t nl = text.find('\n', pos);
  std::size_t stop = nl == std::string_view::npos ? text.size() : nl;
  std::size_t lineEnd = stop;
  if (lineEnd > pos && text[lineEnd - 1] == '\r') --lineEnd;
  line = text.substr(pos, lineEnd - pos);
  pos = nl == std::string_view::npos ? text.size() : nl + 1;
  return true;
}

}  // namespace TextNumbers
