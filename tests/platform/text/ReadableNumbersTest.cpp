// Numbers in messages: the model neurons' six significant digits (once "%.6g" in one of them), the
// calibration signals' fifteen, the trace durations' three trimmed decimals and the limits' grouped counts,
// all from one place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "ReadableNumbers.h"

using ReadableNumbers::Grouped;
using ReadableNumbers::Significant;
using ReadableNumbers::Trimmed;

TEST(ReadableNumbers, TextsAsTheMessagesShowThem) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string got, want;
  } cases[] = {
      {Significant(0.1 * 3, 15), "0.3"},  // 15 digits hide the last bit's noise
      {Significant(2.37, 15), "2.37"},
      {Significant(-0.5194763, 6), "-0.519476"},
      {Significant(-5, 6), "-5"},
      {Significant(0.01, 6), "0.01"},
      {Significant(1e308, 6), "1e+308"},
      {Significant(1234567, 6), "1.23457e+06"},
      {Significant(std::nan(""), 6), "nan"},
      {Significant(-inf, 6), "-inf"},
      {Significant(-0.0, 6), "0"},
      {Significant(-1e-9, 15), "-1e-09"},
      {Trimmed(0.05, 3), "0.05"},
      {Trimmed(12, 3), "12"},
      {Trimmed(1.0 / 3, 3), "0.333"},
      {Trimmed(100.5, 3), "100.5"},
      {Trimmed(899.9999, 3), "900"},
      {Trimmed(-0.0001, 3), "0"},
      {Trimmed(-2.25, 3), "-2.25"},
      {Trimmed(std::nan(""), 3), "NaN"},
      {Trimmed(inf, 3), "INF"},
      {Grouped(0), "0"},
      {Grouped(999), "999"},
      {Grouped(1000), "1,000"},
      {Grouped(900001), "900,001"},
      {Grouped(-6666667), "-6,666,667"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// Significant writes what printf's "%.*g" writes, the sign of a zero aside.
TEST(ReadableNumbers, SignificantIsPrintfsG) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> mantissa(-10, 10);
  std::uniform_int_distribution<int> exponent(-320, 308);
  for (int n = 0; n < 20000; ++n) {
    const double v = mantissa(random) * std::pow(10.0, exponent(random));
    if (!std::isfinite(v) || v == 0) continue;
    for (int digits : {6, 15}) {
      char printed[64];
      std::snprintf(printed, sizeof printed, "%.*g", digits, v);
      ASSERT_EQ(Significant(v, digits), printed) << digits;
    }
  }
}
