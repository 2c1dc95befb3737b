#include "TextNumbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

using namespace TextNumbers;

TEST(TextNumbers, FormatsFixedRightAlignedAndWidens) {
  struct Case {
    double value;
    int width, decimals;
    const char* text;
  } cases[] = {
      {2.6, 2, 0, " 3"},          {123.4, 2, 0, "123"},      {-1.5, 6, 2, " -1.50"},
      {0.0, 10, 3, "     0.000"}, {-12.3456, 10, 3, "   -12.346"}, {1234567.891, 8, 3, "1234567.891"},
      {5, 0, 3, "5.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFixed(c.value, c.width, c.decimals), c.text) << c.value;
}

TEST(TextNumbers, ParsesTolerantlyAndRejectsGarbage) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"  12.5", true, 12.5}, {"+3", true, 3},       {"-0.25\r", true, -0.25}, {"1e3 ", true, 1000},
      {"", false, 0},         {"   ", false, 0},     {"12 5", false, 0},       {"1,5", false, 0},
      {"abc", false, 0},      {"inf", false, 0},     {"nan", false, 0},        {"1e999", false, 0},
  };
  for (const auto& c : cases) {
    double v = -99;
    EXPECT_EQ(ParseDouble(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
  long long i = 0;
  EXPECT_TRUE(ParseInt(" +42", i));
  EXPECT_EQ(i, 42);
  EXPECT_FALSE(ParseInt("4.2", i));
  int32_t i32 = 0;
  EXPECT_FALSE(ParseInt32("99999999999", i32));
}

TEST(TextNumbers, DotSeparatorWhateverTheLocale) {
  // A comma locale must not change what we write or read; skip when none is installed.
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no comma locale installed";
  EXPECT_EQ(FormatFixed(1.5, 6, 3), " 1.500");
  double v = 0;
  EXPECT_TRUE(ParseDouble("2.25", v));
  EXPECT_EQ(v, 2.25);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(TextNumbers, ScansNumbersAndLines) {
  std::string_view text = "  1.000   -2.500\r\n3 4\nlast";
  std::size_t pos = 0;
  std::string_view line;
  ASSERT_TRUE(NextLine(text, pos, line));
  const char* p = line.data();
  const char* end = p + line.size();
  double a, b, c;
  ASSERT_TRUE(NextDouble(p, end, a));
  ASSERT_TRUE(NextDouble(p, end, b));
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
  EXPECT_FALSE(NextDouble(p, bad.data() + bad.size(), a));
}
