/*
 * Tests how TextNumbers writes and reads decimal numbers. FormatFixed is held to the exact
 * to_chars expansion, and ParseToken to from_chars, on both hand-picked and random values.
 * ParseDouble, ParseInt and ParseInt32 are tried on blanks, signs, range and junk, and NextLine
 * and NextDouble on scanning text line by line. ParseRightAligned must read only the layout
 * FormatFixed writes, and a comma locale must not change the separator. The random cases use fixed
 * seeds, so a failing value comes back on every run.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "CommaLocale.h"
#include "TextNumbers.h"

using namespace TextNumbers;

// The width is a minimum: 123.4 at width 2 widens to "123", width 0 pads nothing, and 2.6 with no
// decimals rounds to " 3".
TEST(TextNumbers, FormatsFixedRightAlignedAndWidens) {
  struct Case {
    double value;
    int width, decimals;
    const char* text;
  } cases[] = {
      {2.6, 2, 0, " 3"},
      {123.4, 2, 0, "123"},
      {-1.5, 6, 2, " -1.50"},
      {0.0, 10, 3, "     0.000"},
      {-12.3456, 10, 3, "   -12.346"},
      {1234567.891, 8, 3, "1234567.891"},
      {5, 0, 3, "5.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals), c.text) << c.value;
}

// Leading blanks, a plus sign and a trailing "\r" or blank are accepted; a comma, an inner blank,
// inf, nan and the out-of-range 1e999 are not.
TEST(TextNumbers, ParsesTolerantlyAndRejectsGarbage) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"  12.5", true, 12.5}, {"+3", true, 3},   {"-0.25\r", true, -0.25}, {"1e3 ", true, 1000},
      {"", false, 0},         {"   ", false, 0}, {"12 5", false, 0},       {"1,5", false, 0},
      {"abc", false, 0},      {"inf", false, 0}, {"nan", false, 0},        {"1e999", false, 0},
  };
  for (const auto& c : cases) {
    // A sentinel value that no case yields, so a stale or unwritten result shows up.
    double v = -99;
    EXPECT_EQ(ParseDouble(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  long long i = 0;
  double v0 = 0;
  EXPECT_TRUE(ParseInt(" +42", i));
  EXPECT_EQ(i, 42);
  EXPECT_FALSE(ParseInt("4.2", i));
  // The integer parser refuses what the real parser refuses: one sign at most.
  for (const char* bad : {"+-5", " +-5", "-+5", "++5", "--5", "+", "+ 5"}) {
    EXPECT_FALSE(ParseInt(bad, i)) << bad;
    EXPECT_FALSE(ParseDouble(bad, v0)) << bad;
  }
  // i still holds 42 from " +42", so none of the failed parses above wrote to it.
  EXPECT_EQ(i, 42);
  int32_t i32 = 0;
  // 99999999999 is past the int32 range, so ParseInt32 refuses it rather than wrapping.
  EXPECT_FALSE(ParseInt32("99999999999", i32));
  EXPECT_FALSE(ParseInt32("+-5", i32));
}

TEST(TextNumbers, DotSeparatorWhateverTheLocale) {
  // A comma locale must not change what we write or read.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // setlocale's returned string may be overwritten by the next setlocale call, so the old name is
  // copied before the locale changes.
  std::string saved = old ? old : "C";
  ASSERT_NE(UseACommaLocale(), nullptr) << kNoCommaLocale;
  EXPECT_EQ(FormatFixed(1.5, 6, 3), " 1.500");
  double v = 0;
  EXPECT_TRUE(ParseDouble("2.25", v));
  EXPECT_EQ(v, 2.25);
  // Restores the saved numeric locale so the tests after this one run in it.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(TextNumbers, ScansNumbersAndLines) {
  // The first line ends in "\r\n", the last has no newline, so both line ends and the final line
  // are covered.
  std::string_view text = "  1.000   -2.500\r\n3 4\nlast";
  std::size_t pos = 0;
  std::string_view line;
  ASSERT_TRUE(NextLine(text, pos, line));
  const char* p = line.data();
  const char* end = p + line.size();
  double a, b, c;
  ASSERT_TRUE(NextDouble(p, end, a));
  ASSERT_TRUE(NextDouble(p, end, b));
  // Only two numbers are on the first line, so a third read must fail at the line's end.
  EXPECT_FALSE(NextDouble(p, end, c));
  EXPECT_EQ(a, 1.0);
  EXPECT_EQ(b, -2.5);
  ASSERT_TRUE(NextLine(text, pos, line));
  EXPECT_EQ(line, "3 4");
  ASSERT_TRUE(NextLine(text, pos, line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(NextLine(text, pos, line));
  std::string_view bad = "1.0 x";
  p = bad.data();
  EXPECT_TRUE(NextDouble(p, bad.data() + bad.size(), a));
  // After "1.0" is read, p stands before "x", which is not a number.
  EXPECT_FALSE(NextDouble(p, bad.data() + bad.size(), a));
}

namespace {

// The exact decimal expansion, right-aligned: what every formatted number must be.
std::string Reference(double v, int width, int decimals) {
  char buf[512];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  // to_chars with a precision writes the binary value's exact decimal expansion, rounded; 512
  // bytes hold even the largest double, 309 integer digits plus the sign, point and 9 decimals.
  std::string s(buf, res.ptr);
  // Only shorter texts are padded; one as long as the width or longer is kept whole, as
  // FormatFixed widens.
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

}  // namespace

// The integer shortcut of the formatter must give the exact expansion's text, also next to halves.
TEST(TextNumbers, FormattingMatchesTheExactExpansion) {
  // Zeros of both signs, values next to a half of the last decimal, huge and tiny magnitudes, and
  // values on each side of 8e6.
  const double special[] = {0.0,
                            -0.0,
                            -0.0004,
                            -0.0005,
                            0.0005,
                            1.0005,
                            2.0005,
                            -12345.678,
                            0.1,
                            1e-300,
                            -1e-300,
                            4.0e9,
                            7.99e6,
                            7.9999999e6,
                            8.0e6,
                            8.0000001e6,
                            1e12,
                            -1e15,
                            123.4565,
                            123.4575,
                            999.9995,
                            -999.9995,
                            0.0015,
                            2.5e-4,
                            2.5,
                            -0.5,
                            1.5,
                            std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::denorm_min()};
  // 10 decimal counts times 29 values times 3 widths, including width 0, which pads nothing.
  for (int decimals = 0; decimals <= 9; ++decimals)
    for (double v : special)
      for (int width : {0, 10, 12})
        EXPECT_EQ(FormatFixed(v, width, decimals), Reference(v, width, decimals)) << v << " " << decimals;

  std::mt19937_64 gen(12345);
  for (int decimals = 0; decimals <= 8; ++decimals) {
    const double unit = std::pow(10.0, decimals);
    for (double scale : {1e-3, 1.0, 100.0, 1e4, 1e6, 1e7}) {
      std::uniform_real_distribution<double> d(-scale, scale);
      for (int i = 0; i < 10000; ++i) {
        const double v = d(gen);
        ASSERT_EQ(FormatFixed(v, 10, decimals), Reference(v, 10, decimals)) << v;
        // Values that land on or next to a half of the last decimal.
        const double q = std::round(v * 2 * unit) / (2 * unit);
        ASSERT_EQ(FormatFixed(q, 10, decimals), Reference(q, 10, decimals)) << q;
        // One step toward zero from the half, so rounding on either side of it is tested.
        const double n = std::nextafter(q, 0.0);
        ASSERT_EQ(FormatFixed(n, 10, decimals), Reference(n, 10, decimals)) << n;
      }
    }
  }
}

// Every parser ends in ParseToken; its shortcut for plain decimals must give from_chars' value.
TEST(TextNumbers, TokensReadAsFromCharsReadsThem) {
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> d(-1e6, 1e6);
  std::vector<std::string> texts = {"-0.000",
                                    "0.0",
                                    "5.",
                                    ".5",
                                    "123456789012345",
                                    "1234567890123456789.5",
                                    "0.1234567890123456789012345",
                                    "-999999.999",
                                    "1e-5",
                                    "2.5E3",
                                    "0.30000000000000004",
                                    "9007199254740993"};
  // Width 0 gives texts without padding, with 0 to 8 decimals.
  for (int i = 0; i < 50000; ++i) texts.push_back(FormatFixed(d(gen), 0, i % 9));
  for (const std::string& s : texts) {
    const char* b = s.data();
    double expected;
    const auto res = std::from_chars(b, b + s.size(), expected);
    // from_chars must take the whole text, so expected is the value of the full token.
    ASSERT_EQ(res.ptr, b + s.size()) << s;
    double v;
    ASSERT_TRUE(ParseToken(b, b + s.size(), v)) << s;
    ASSERT_EQ(v, expected) << s;
    // == cannot tell -0.0 from 0.0, so the sign bit is compared as well, for "-0.000".
    ASSERT_EQ(std::signbit(v), std::signbit(expected)) << s;
  }
  for (const char* bad :
       {"", "+", "-", ".", "+-1", "--1", "1-", "1.2.3", "0x10", "1e", "12a", "inf", "nan"}) {
    double v = 0;
    EXPECT_FALSE(ParseToken(bad, bad + std::strlen(bad), v)) << bad;
  }
}

// Maps a case's width and decimals to one of the four template instances tested; any other layout
// fails the test.
bool RightAligned(const char* field, int width, int decimals, double& value) {
  if (width == 9 && decimals == 2) return ParseRightAligned<9, 2>(field, value);
  if (width == 10 && decimals == 3) return ParseRightAligned<10, 3>(field, value);
  if (width == 11 && decimals == 3) return ParseRightAligned<11, 3>(field, value);
  if (width == 12 && decimals == 3) return ParseRightAligned<12, 3>(field, value);
  ADD_FAILURE() << "no layout " << width << "/" << decimals;
  return false;
}

TEST(TextNumbers, RightAlignedFieldsReadOnlyInTheWrittenForm) {
  struct Case {
    const char* field;  // the field, then bytes that follow it
    int width, decimals;
    bool ok;
    double value;
  } cases[] = {
      {"     1.500|", 10, 3, true, 1.5},
      {"   -65.123|", 10, 3, true, -65.123},
      {"-12345.678|", 10, 3, true, -12345.678},  // fills its field
      {"100000.000|", 10, 3, true, 100000},
      {"    -0.000|", 10, 3, true, -0.0},
      {"-1234567.891|", 12, 3, true, -1234567.891},
      {"12345678.912|", 12, 3, true, 12345678.912},
      {"     0.25|", 9, 2, true, 0.25},
      {"      .500|", 10, 3, false, 0},  // no integer digit
      {"     +1.500|", 11, 3, false, 0},
      {"   1.5000|", 10, 3, false, 0},  // the point elsewhere
      {"   1 2.500|", 10, 3, false, 0},
      {"  -1-2.500|", 10, 3, false, 0},
      {"  - 12.500|", 10, 3, false, 0},
      {"\t    1.500|", 10, 3, false, 0},
      {"    12.5x0|", 10, 3, false, 0},
      {"    12.50 |", 10, 3, false, 0},
      {"    1e.500|", 10, 3, false, 0},
      {"    \xfa"
       "9.500|",
       10, 3, false, 0},
      {"          |", 10, 3, false, 0},
  };
  for (const Case& c : cases) {
    std::string text(c.field);
    // The zero bytes lie past the '|', so a parser that looks beyond its field still reads inside
    // the string.
    text.append(16, '\0');
    double v = 99;
    ASSERT_EQ(RightAligned(text.data(), c.width, c.decimals, v), c.ok) << c.field;
    // A rejected field is judged by the result alone; its value is not checked.
    if (!c.ok) continue;
    EXPECT_EQ(v, c.value) << c.field;
    EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.field;
  }
}
