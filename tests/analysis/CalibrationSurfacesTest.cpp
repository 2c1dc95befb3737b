// Reading the calibration table, fitting surfaces of known polynomials and evaluating them inside and outside
// the calibrated rectangle.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>

#include "AnalyzeFC.h"
#include "ApproximateFC.h"
#include "FCFiles.h"
#include "FCTestSupport.h"

namespace {

using namespace ApproximateFC;

using Poly = std::function<double(double, double)>;

// A calibration table on the grid I x G whose subV column (type 5) is z(I, G) and whose other features are
// fixed numbers; the ninth column is the row number.
void WriteTable(const std::vector<double>& Is, const std::vector<double>& Gs, const Poly& z) {
  std::string text;
  double row = 0;
  for (double I : Is)
    for (double G : Gs) {
      const double values[] = {I, G, -50, 10, z(I, G), -20, 3, 0.5, ++row};
      FCFiles::AppendRow(text, values);
    }
  std::ofstream(AnalyzeFC::kCalibrationTable, std::ios::binary) << text;
}

const std::vector<double> kGridI = {-40, 0, 40, 80};
const std::vector<double> kGridG = {0, 2, 4};

class Surfaces : public FCTest {};

TEST_F(Surfaces, ReadingTheTable) {
  EXPECT_FALSE(ReadCalibrationTable());
  EXPECT_EQ(sink.warnings, std::vector<std::string>{"Warning! Calibration has not been done yet!"});
  for (const char* empty : {"", "\r\n  \r\n"}) {
    sink.warnings.clear();
    WriteText(AnalyzeFC::kCalibrationTable, empty);
    EXPECT_FALSE(ReadCalibrationTable());
    EXPECT_TRUE(sink.Warned("Calibration has not been done yet!"));
  }
  WriteText(AnalyzeFC::kCalibrationTable, "1 2 3 4 5 6 7 8 x\r\n\r\n 9 10 11 12 13 14 15 16\n");
  ASSERT_TRUE(ReadCalibrationTable());
  EXPECT_EQ(CalCount, 2);
  EXPECT_EQ(CalI[2], 9);
  EXPECT_EQ(CalDVdt[2], 16);
  double I = 0, G = 0, z = 0;
  for (int type = 3; type <= 8; ++type) {
    CalibrationPoint(1, type, I, G, z);
    EXPECT_EQ(z, type);
  }
  EXPECT_EQ(I, 1);
  EXPECT_EQ(G, 2);

  // A malformed row is named and changes nothing.
  for (const char* bad : {"1 2 3 4 5 6 7\r\n", "1 2 3 4 5 6 7 nan\r\n", "1 2 3 4 5,5 6 7 8\r\n"}) {
    sink.warnings.clear();
    WriteText(AnalyzeFC::kCalibrationTable, std::string("20 2 3 4 5 6 7 8\r\n") + bad);
    EXPECT_FALSE(ReadCalibrationTable());
    EXPECT_TRUE(sink.Warned("\"I_G_VT_dV_subV_PulseV_PulseDur.dat\", line 2 is not a row of eight numbers"));
    EXPECT_EQ(CalCount, 2);
    EXPECT_EQ(CalI[1], 1);
  }
}

TEST_F(Surfaces, ReadingStopsAtTheLimit) {
  std::string text;
  for (int j = 1; j <= kMaxCalibrationRows + 2; ++j) text += std::to_string(j) + " 1 2 3 4 5 6 7 8\r\n";
  WriteText(AnalyzeFC::kCalibrationTable, text);
  ASSERT_TRUE(ReadCalibrationTable());
  EXPECT_EQ(CalCount, kMaxCalibrationRows);
  EXPECT_EQ(CalI[kMaxCalibrationRows], kMaxCalibrationRows);
  EXPECT_TRUE(sink.Warned("holds more than 10000 rows; the rows from line 10001 on were not used."));
}

TEST_F(Surfaces, FitsRecoverKnownPolynomials) {
  struct Case {
    std::int32_t form;
    TSurface expected;
  };
  TSurface quadratic{0.001, 0.5, 0.25, 0.125, -2, -70};
  TSurface cylinder{0, 0, 0.25, 0.125, -2, -70};
  TSurface plane{0, 0, 0, 0.125, -2, -70};
  for (const Case& c : {Case{FCOptions::kQuadratic, quadratic}, Case{FCOptions::kCylindrical, cylinder},
                        Case{FCOptions::kPlane, plane}}) {
    SCOPED_TRACE(c.form);
    WriteTable(kGridI, kGridG, [&](double x, double y) { return QuadraticSurfaceValue(c.expected, x, y); });
    FCOptions::Form1.Form = c.form;
    FCOptions::Form1.SaturationUnder = 7;
    FCOptions::Form1.SaturationGScale = 3;
    TSurface s;
    ASSERT_TRUE(FitSurface(FCOptions::kFeatureSubV, s));
    EXPECT_NEAR(s.q1, c.expected.q1, 1e-12);
    EXPECT_NEAR(s.q2, c.expected.q2, 1e-10);
    EXPECT_NEAR(s.k1, c.expected.k1, 1e-12);
    EXPECT_NEAR(s.b1, c.expected.b1, 1e-10);
    EXPECT_NEAR(s.k2, c.expected.k2, 1e-10);
    EXPECT_NEAR(s.b2, c.expected.b2, 1e-9);
    EXPECT_EQ(s.Imin, -40);
    EXPECT_EQ(s.Imax, 80);
    EXPECT_EQ(s.Gmin, 0);
    EXPECT_EQ(s.Gmax, 4);
    EXPECT_DOUBLE_EQ(s.MeanI, 20);
    EXPECT_DOUBLE_EQ(s.MeanG, 2);
    EXPECT_EQ(Saturation.UnderPulseVT, 7);
    EXPECT_EQ(Saturation.UnderPulseV, 7);
    EXPECT_EQ(Saturation.GScale, 3);
  }
  // The rectangle always holds I = 0, G = 0; the means are those of the rows.
  WriteTable({10, 30}, {1, 3}, [](double x, double) { return x; });
  TSurface s;
  ASSERT_TRUE(FitSurface(FCOptions::kFeatureSubV, s));
  EXPECT_EQ(s.Imin, 0);
  EXPECT_EQ(s.Gmin, 0);
  EXPECT_DOUBLE_EQ(s.MeanZ, 20);
  EXPECT_DOUBLE_EQ(s.MeanZ2, 500);
  // "nearest point" fits nothing: the surface keeps what it had.
  FCOptions::Form1.Form = FCOptions::kNearestPoint;
  TSurface kept{1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(FitSurface(FCOptions::kFeatureSubV, kept));
  EXPECT_EQ(kept.q1, 1);
  EXPECT_EQ(kept.Imax, 0);
}

TEST_F(Surfaces, FitsThatTheRowsDoNotDetermineFail) {
  struct Case {
    std::int32_t form;
    std::vector<double> Is, Gs;
    int type;
    const char* warning;
  };
  const Case cases[] = {
      {FCOptions::kQuadratic, kGridI, {2}, 5, "The quadratic surface of subV (type 5) cannot be fitted"},
      // Two conductances fix no y^2 term: the elimination leaves only round-off in that pivot.
      {FCOptions::kQuadratic, kGridI, {0.3, 0.7}, 5, "singular normal matrix"},
      {FCOptions::kCylindrical, {0}, kGridG, 4, "The cylindrical surface of PulseV-VT (type 4)"},
      {FCOptions::kPlane, {5}, kGridG, 8, "The linear plane surface of dVdt (type 8)"},
      {FCOptions::kPlane, kGridI, kGridG, 9, "The feature types are 3 to 8"},
      {FCOptions::kPlane, kGridI, kGridG, 2, "The feature types are 3 to 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    sink.warnings.clear();
    WriteTable(c.Is, c.Gs, [](double x, double y) { return 0.5 * x + y * y; });
    FCOptions::Form1.Form = c.form;
    TSurface s{1, 2, 3, 4, 5, 6, -1, 1, -1, 1};
    EXPECT_FALSE(FitSurface(c.type, s));
    EXPECT_TRUE(sink.Warned(c.warning));
    EXPECT_EQ(s.q1, 1);
    EXPECT_EQ(s.b2, 6);
    EXPECT_EQ(s.Imin, -1);
  }
  // The same two conductances determine a plane.
  WriteTable(kGridI, {0.3, 0.7}, [](double x, double y) { return 0.5 * x + y; });
  FCOptions::Form1.Form = FCOptions::kPlane;
  TSurface s;
  EXPECT_TRUE(FitSurface(5, s));
  EXPECT_NEAR(s.k2, 1, 1e-6);
}

TSurface Paraboloid() {
  TSurface s;
  s.q1 = s.q2 = 1;
  s.Imin = -40;
  s.Imax = 80;
  s.Gmin = 0;
  s.Gmax = 4;
  return s;
}

TEST(SurfaceValue, InsideOnTheBorderAndAlongRays) {
  const TSurface s = Paraboloid();          // centre (20, 2), value 404
  EXPECT_EQ(SurfaceValue(s, 80, 4), 6416);  // the border counts as inside
  EXPECT_EQ(SurfaceValue(s, -40, 1), 1601);
  EXPECT_DOUBLE_EQ(SurfaceValue(s, 200, 2), 404 + (6404.0 - 404) / 60 * 180);
  // Linear along the ray, continuous at the border.
  const double a = SurfaceValue(s, 80, 2), b = SurfaceValue(s, 140, 2), c = SurfaceValue(s, 200, 2);
  EXPECT_NEAR(c - b, b - a, 1e-9);
  EXPECT_NEAR(SurfaceValue(s, 80 + 1e-9, 3), QuadraticSurfaceValue(s, 80, 3), 1e-4);
  // Straight above and below the centre the ray leaves through (20, 4) and (20, 0).
  EXPECT_NEAR(SurfaceValue(s, 20, 10), 404 + (416.0 - 404) / 2 * 8, 1e-9);
  EXPECT_NEAR(SurfaceValue(s, 20, -6), 404 + (400.0 - 404) / 2 * 8, 1e-9);
  // A diagonal ray through a corner.
  EXPECT_NEAR(SurfaceValue(s, 140, 6), 404 + (6416.0 - 404) * 2, 1e-6);
  EXPECT_NEAR(SurfaceValue(s, -100, -2), 404 + (1600.0 - 404) * 2, 1e-6);
  // Outside, the second derivatives are 0 and the first ones follow the ray.
  EXPECT_EQ(SurfaceDerivXX(s, 200, 2), 0);
  EXPECT_EQ(SurfaceDerivXX(s, 20, 2), 2);
  EXPECT_NEAR(SurfaceDerivX(s, 200, 2), 6000.0 / 60, 1e-3);
  EXPECT_EQ(SurfaceDerivY(s, 10, 1), 2);
}

TEST(SurfaceValue, PlaneIsTheSameInsideAndOutside) {
  TSurface s = Paraboloid();
  s.q1 = s.q2 = 0;
  s.b1 = 2;
  s.k2 = 3;
  s.b2 = 1;
  for (const auto& [x, y] : {std::pair{200.0, 50.0}, std::pair{-300.0, -7.0}, std::pair{20.0, 100.0}}) {
    EXPECT_NEAR(SurfaceValue(s, x, y), 2 * x + 3 * y + 1, 1e-9);
    EXPECT_NEAR(SurfaceDerivX(s, x, y), 2, 1e-6);
    EXPECT_NEAR(SurfaceDerivY(s, x, y), 3, 1e-6);
  }
  // A surface never fitted has no rectangle: its polynomial everywhere, never a NaN.
  TSurface none{0, 0, 0, 1, 1, 0};
  EXPECT_EQ(SurfaceValue(none, 5, 5), 10);
  EXPECT_EQ(SurfaceDerivX(none, 5, 5), 1);
}

TEST_F(Surfaces, NearestCalibrationRow) {
  WriteText(AnalyzeFC::kCalibrationTable,
            "10 1 0 5 1 0 0 0\r\n20 2 0 5 1 0 0 0\r\n30 3 0 7 2 0 0 0\r\n40 4 0 0 0 0 0 9\r\n");
  ASSERT_TRUE(ReadCalibrationTable());
  double I = -1, G = -1;
  NearestCalibrationPoint(I, G, 1.1, 5.2, 0);  // z1 subV, z2 PulseV-VT; rows 1 and 2 tie: the first
  EXPECT_EQ(I, 10);
  EXPECT_EQ(G, 1);
  FCOptions::Form1.UseThree = true;
  FCOptions::Form1.TypeZ3 = 8;
  NearestCalibrationPoint(I, G, 0, 0, 9);
  EXPECT_EQ(I, 40);
  I = G = -1;
  NearestCalibrationPoint(I, G, 1e9, 0, 0);  // nothing nearer than 1e8
  EXPECT_EQ(I, -1);
  EXPECT_EQ(G, -1);
}

TEST_F(Surfaces, ApproximationWritesTheEquations) {
  EXPECT_FALSE(AnalyzeFC::ApproximateAndWriteEquations());
  EXPECT_FALSE(Exists(AnalyzeFC::kEquationsFile));
  EXPECT_EQ(sink.showEstimations, 0);

  // subV = 0.125 I - 2 G - 70 and, for z2 = PulseV-VT, a constant 10: both planes of the quadratic form.
  WriteTable(kGridI, kGridG,
             [](double x, double y) { return 0.001 * x * x + 0.25 * x * y + 0.125 * x - 2 * y - 70; });
  ASSERT_TRUE(AnalyzeFC::ApproximateAndWriteEquations());
  const std::string z1 = "z1=( 0.2500)*x*y+( 0.1250)*x+(-2.000)*y+(-70.000)";
  const std::string z2 = sink.labels[FCOptions::Label::EquationZ2];
  EXPECT_EQ(ReadText(AnalyzeFC::kEquationsFile), z1 + "\r\n" + z2 + "\r\n");
  EXPECT_EQ(sink.labels[FCOptions::Label::EquationZ1], z1);
  // Round-off of the zero coefficients may carry a sign; the fields keep their widths.
  EXPECT_EQ(z2.size(), z1.size());
  EXPECT_EQ(z2.substr(0, 4), "z2=(");
  EXPECT_EQ(z2.substr(z2.size() - 10), "+( 10.000)");
  EXPECT_EQ(sink.showEstimations, 1);
  EXPECT_NEAR(AnalyzeFC::Surfaces[1].q1, 0.001, 1e-12);
  EXPECT_NEAR(AnalyzeFC::Surfaces[3].b2, -70, 1e-9);  // z3 is subV too
}

TEST_F(Surfaces, AFailedApproximationKeepsTheWholeFormerSet) {
  WriteTable(kGridI, kGridG, [](double x, double y) { return 0.125 * x - 2 * y - 70; });
  ASSERT_TRUE(AnalyzeFC::ApproximateAndWriteEquations());
  const auto before = AnalyzeFC::Surfaces;
  const std::string shown = sink.labels[FCOptions::Label::EquationZ1];
  const std::string written = ReadText(AnalyzeFC::kEquationsFile);

  // A new table whose z1 fits, and a z2 that cannot be fitted: z1 must not change alone, or the estimation
  // would pair the new z1 with the former z2 while "z1=" still shows the former equation.
  WriteTable(kGridI, kGridG, [](double x, double y) { return 0.5 * x + 3 * y - 60; });
  FCOptions::Form1.TypeZ2 = 9;
  EXPECT_FALSE(AnalyzeFC::ApproximateAndWriteEquations());
  for (std::size_t s = 1; s <= 3; ++s) {
    EXPECT_EQ(AnalyzeFC::Surfaces[s].b1, before[s].b1) << s;
    EXPECT_EQ(AnalyzeFC::Surfaces[s].k2, before[s].k2) << s;
    EXPECT_EQ(AnalyzeFC::Surfaces[s].b2, before[s].b2) << s;
  }
  EXPECT_EQ(sink.labels[FCOptions::Label::EquationZ1], shown);
  EXPECT_EQ(ReadText(AnalyzeFC::kEquationsFile), written);
}

}  // namespace
