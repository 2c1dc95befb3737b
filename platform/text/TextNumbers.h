#pragma once
// The one number formatter and parser of every text file we write or read.
// Fixed notation, "." as separator whatever the locale, right-aligned in a field that widens when needed.
#include <cstddef>
#include <cstdint>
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

// Line helpers: files are written with CR LF; readers accept CR LF and LF.
inline constexpr std::string_view kEol = "\r\n";
// Splits off the next line of `text` starting at `pos` (without its CR LF or LF); false at the end.
bool NextLine(std::string_view text, std::size_t& pos, std::string_view& line);

}  // namespace TextNumbers
