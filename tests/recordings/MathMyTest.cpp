#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "recordings/MathMy.h"

using namespace MathMy;

namespace {

// The first-order smoothing factor was written out by the sweep filter and dI/dV, by the curvature threshold
// search and by the meander features; the one rule gives each of them the factor it gave.
TEST(MathMy, FirstOrderFactorIsTheFactorEachSmootherUsed) {
  auto searchAndMeanders = [](double f) { return f >= 2.0 ? 1.0 : f; };
  auto filterAndDIdV = [](double a) { return a < 2.0 ? a : 1.0; };
  std::vector<double> ratios = {0.0,
                                -0.0,
                                std::nextafter(2.0, 0.0),
                                2.0,
                                std::numeric_limits<double>::denorm_min(),
                                1e300,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
  for (double r = -3; r <= 5; r += 1.0 / 64) ratios.push_back(r);
  for (double dt : {0.02, 0.033, 0.05, 0.1, 0.2, 0.5, 1.0})  // ms, over the time constants they divide by
    for (double tau : {0.1, 0.5, 1.0, 0.01}) ratios.push_back(dt / tau);
  for (double r : ratios) {
    EXPECT_EQ(FirstOrderFactor(r), searchAndMeanders(r)) << r;
    EXPECT_EQ(FirstOrderFactor(r), filterAndDIdV(r)) << r;
    EXPECT_EQ(FirstOrderSettles(r), r < 2.0) << r;
  }
  // No number smooths nothing; two of the three used to hand it on and make every smoothed value NaN.
  EXPECT_EQ(FirstOrderFactor(std::nan("")), 1.0);
  EXPECT_FALSE(FirstOrderSettles(std::nan("")));
}

TEST(MathMy, ScalarRoutines) {
  struct Case {
    const char* what;
    double got, want;
  };
  const double e20 = std::exp(20.0);
  const Case cases[] = {
      {"AbsValue(-3.5)", AbsValue(-3.5), 3.5},
      {"AbsValue(2)", AbsValue(2.0), 2.0},
      {"MaxReal(-1, -2)", MaxReal(-1, -2), -1},
      {"MinReal(-1, -2)", MinReal(-1, -2), -2},
      {"MaxInt(3, -7)", double(MaxInt(3, -7)), 3},
      {"MinInt(3, -7)", double(MinInt(3, -7)), -7},
      {"SmallerMagnitude(-2, 2) keeps the first on a tie", SmallerMagnitude(-2, 2), -2},
      {"SmallerMagnitude(2, -2)", SmallerMagnitude(2, -2), 2},
      {"SmallerMagnitude(3, -1)", SmallerMagnitude(3, -1), -1},
      {"SmallerMagnitude(-0.5, 4)", SmallerMagnitude(-0.5, 4), -0.5},
      {"ExpClipped(-21)", ExpClipped(-21), 0.0},
      {"ExpClipped(-20) is not clipped", ExpClipped(-20), std::exp(-20.0)},
      {"ExpClipped(20)", ExpClipped(20), e20},
      {"ExpClipped(25)", ExpClipped(25), e20},
      {"ExpClipped(1e300)", ExpClipped(1e300), e20},
      {"ExpClipped(1)", ExpClipped(1), std::exp(1.0)},
      {"ExpClipped(0)", ExpClipped(0), 1.0},
      {"PowerReal(2, 10)", PowerReal(2, 10), 1024},
      {"PowerReal(9, 0.5)", PowerReal(9, 0.5), 3},
      {"PowerReal(10, -2)", PowerReal(10, -2), 0.01},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-12 * std::max(1.0, std::fabs(c.want))) << c.what;
}

// Builds a system with a known solution; entries outside the leading n x n block are NaN so that any read
// past n shows in the result.
struct System {
  GaussMatrix A;
  GaussVector B;
  GaussVector X;
};

System MakeSystem(const std::vector<std::vector<double>>& rows, const std::vector<double>& x) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  System s;
  for (auto& r : s.A) r.fill(nan);
  s.B.fill(nan);
  s.X.fill(nan);
  const int n = static_cast<int>(rows.size());
  for (int i = 1; i <= n; ++i) {
    double b = 0;
    for (int k = 1; k <= n; ++k) {
      s.A[i][k] = rows[i - 1][k - 1];
      b += rows[i - 1][k - 1] * x[k - 1];
    }
    s.B[i] = b;
  }
  return s;
}

TEST(MathMy, GaussSolveKnownSystems) {
  struct Case {
    const char* what;
    std::vector<std::vector<double>> A;
    std::vector<double> x;
  };
  const Case cases[] = {
      {"n = 3", {{4, -2, 1}, {-2, 4, -2}, {1, -2, 4}}, {1, -2, 3}},
      {"n = 4", {{10, 1, 2, 3}, {1, 8, 1, -1}, {2, 1, 9, 0.5}, {3, -1, 0.5, 7}}, {0.5, -1.25, 2, 4}},
      // Normal matrix of a quadratic surface fit z = c1 + c2 x + c3 y + c4 x^2 + c5 xy + c6 y^2 on a 3 x 3
      // grid.
      {"n = 6 least squares",
       {{9, 0, 0, 6, 0, 6},
        {0, 6, 0, 0, 0, 0},
        {0, 0, 6, 0, 0, 0},
        {6, 0, 0, 6, 0, 4},
        {0, 0, 0, 0, 4, 0},
        {6, 0, 0, 4, 0, 6}},
       {1.5, -2, 0.25, 3, -0.75, 1}},
      {"zero first pivot swaps rows 1 and 2", {{0, 2, 1}, {3, 1, -1}, {1, -1, 2}}, {2, -1, 0.5}},
      {"tiny first pivot is swapped too", {{1e-25, 1, 0}, {1, 1, 1}, {0, 1, 3}}, {1, 2, -1}},
      {"zero middle pivot after elimination", {{1, 2, 3}, {2, 4, 7}, {1, 3, 2}}, {-1, 0.5, 2}},
      {"n = 1", {{4}}, {2.5}},
  };
  for (const Case& c : cases) {
    System s = MakeSystem(c.A, c.x);
    const int n = static_cast<int>(c.x.size());
    ASSERT_TRUE(GaussSolve(n, s.A, s.B, s.X)) << c.what;
    for (int i = 1; i <= n; ++i) EXPECT_NEAR(s.X[i], c.x[i - 1], 1e-10) << c.what << " X[" << i << "]";
  }
}

TEST(MathMy, GaussSolveReportsSingularSystems) {
  struct Case {
    const char* what;
    int n;
    std::vector<std::vector<double>> A;
  };
  const Case cases[] = {
      // The pivot column is zero below the pivot at the last elimination step: no row past n may be read.
      {"zero column below the last pivot", 3, {{1, 1, 1}, {1, 1, 2}, {1, 1, 3}}},
      {"first column all zero", 3, {{0, 1, 2}, {0, 3, 4}, {0, 5, 7}}},
      {"dependent rows leave a zero last pivot", 3, {{1, 2, 3}, {2, 4, 6}, {1, 1, 1}}},
      {"zero matrix", 4, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"NaN entry", 2, {{1, std::numeric_limits<double>::quiet_NaN()}, {0, 1}}},
  };
  for (const Case& c : cases) {
    System s = MakeSystem(c.A, std::vector<double>(c.n, 1.0));
    EXPECT_FALSE(GaussSolve(c.n, s.A, s.B, s.X)) << c.what;
    for (int i = 1; i <= c.n; ++i) EXPECT_EQ(s.X[i], 0.0) << c.what << " X[" << i << "]";
  }
  System s = MakeSystem({{1, 0}, {0, 1}}, {1, 1});
  EXPECT_FALSE(GaussSolve(0, s.A, s.B, s.X));
  EXPECT_FALSE(GaussSolve(21, s.A, s.B, s.X));
}

TEST(MathMy, GaussSolveLeavesInputsAlone) {
  System s = MakeSystem({{0, 2, 1}, {3, 1, -1}, {1, -1, 2}}, {1, 2, 3});
  const System before = s;
  ASSERT_TRUE(GaussSolve(3, s.A, s.B, s.X));
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(s.B[i], before.B[i]);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(s.A[i][k], before.A[i][k]);
  }
}

TEST(MathMy, Solve2x2) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::array<double, 4> M;
    std::array<double, 2> R;
    bool ok;
    double x1, x2;
  };
  const Case cases[] = {
      {"plain", {2, 1, 1, 3}, {5, 10}, true, 1, 3},
      {"m11 = 0: row 2 is added to row 1", {0, 1, 1, 0}, {2, 3}, true, 3, 2},
      // After the row add m11 is exactly 0 while det = 2e-7: dividing by m11 would give NaN.
      {"m11 ~ 0 after the row add", {1e-9, 100, -1e-9, 100}, {100.5, 99.5}, true, 5e8, 1},
      {"dependent rows", {1, 2, 2, 4}, {3, 6}, false, kSingular2x2, kSingular2x2},
      {"zero matrix", {0, 0, 0, 0}, {1, 1}, false, kSingular2x2, kSingular2x2},
      {"NaN entry", {1, nan, 0, 1}, {1, 1}, false, kSingular2x2, kSingular2x2},
      {"det underflows to 0", {1e-300, 0, 0, 1e-300}, {1, 1}, false, kSingular2x2, kSingular2x2},
      {"overflowing solution", {1, 0, 0, 10}, {1e308, 1}, false, kSingular2x2, kSingular2x2},
  };
  for (const Case& c : cases) {
    std::array<double, 2> X{};
    EXPECT_EQ(Solve2x2(c.M, c.R, X), c.ok) << c.what;
    EXPECT_NEAR(X[0], c.x1, 1e-9 * std::max(1.0, std::fabs(c.x1))) << c.what;
    EXPECT_NEAR(X[1], c.x2, 1e-9) << c.what;
  }
}

TEST(MathMy, LowPass2Step) {
  // dt (a + b) = 1: the output jumps to the input and z is kept.
  double y = 1, z = 0.25;
  LowPass2Step(0, y, z, 3, 7, 0.1, 5);
  EXPECT_EQ(y, 5);
  EXPECT_EQ(z, 0.25);

  // One ordinary step by hand: z += dt (ab (x - y) - (a + b) z); y += dt z.
  y = 1, z = 0.5;
  LowPass2Step(0, y, z, 2, 3, 0.01, 4);
  const double zWant = 0.5 + 0.01 * (6 * 3 - 5 * 0.5);
  EXPECT_DOUBLE_EQ(z, zWant);
  EXPECT_DOUBLE_EQ(y, 1 + 0.01 * zWant);

  // Mode 1 ignores b.
  double y1 = 1, z1 = 0.5, y2 = 1, z2 = 0.5;
  LowPass2Step(1, y1, z1, 2, 99, 0.01, 4);
  LowPass2Step(0, y2, z2, 2, 2, 0.01, 4);
  EXPECT_EQ(y1, y2);
  EXPECT_EQ(z1, z2);

  // Critically damped: a step input is approached without overshoot.
  y = 0, z = 0;
  double prev = 0;
  for (int i = 0; i < 5000; ++i) {
    LowPass2Step(1, y, z, 5, 0, 0.001, 1);
    ASSERT_GE(y, prev - 1e-15);
    ASSERT_LE(y, 1 + 1e-12);
    prev = y;
  }
  EXPECT_NEAR(y, 1, 1e-6);
}

}  // namespace
