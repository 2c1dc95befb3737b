// Lattices of a calibration table whose features are known quadratics of I and G: the range of the first
// drawing, the nodes, both files against their format, writing before any drawing and a failed write.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AnalyzeFC.h"
#include "ApproximateFCLattice.h"
#include "FCFiles.h"
#include "FCTestSupport.h"
#include "platform/text/TextNumbers.h"

namespace {

using namespace ApproximateFC;

double SubV(double I, double G) {
  return -70 + 0.2 * I - 3 * G + 0.001 * I * I + 0.5 * G * G - 0.01 * I * G;
}
double DV(double I, double G) {
  return 20 + 0.05 * I - 1.5 * G - 0.0005 * I * I + 0.2 * G * G + 0.02 * I * G;
}

std::vector<std::string> LinesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class SurfaceLattice : public FCTest {
 protected:
  void SetUp() override {
    FCTest::SetUp();
    LatticeNI = LatticeNG = 0;
    LatticeI[0][0] = LatticeG[0][0] = LatticeZA[0][0] = LatticeZB[0][0] = 0;
    // Columns: I, G, VT, dV, subV, PulseV, NegPulseDur, dV/dt.
    std::string table;
    for (double I = -40; I <= 80; I += 20)
      for (double G = 0; G <= 4; G += 1) {
        const double row[] = {I, G, -60, DV(I, G), SubV(I, G), -40, 2, 1};
        ASSERT_TRUE(FCFiles::AppendRow(table, row));
      }
    WriteText(AnalyzeFC::kCalibrationTable, table);
  }
};

TEST_F(SurfaceLattice, FirstDrawingSpansTheRefittedRectangleWidenedAndNodesAreSurfaceValues) {
  AnalyzeFC::Surfaces[1] = {};  // no earlier fit: the range must come from the refit
  const LatticeDrawing d = DrawLattices(0, 1);
  ASSERT_EQ(d.error, "");
  EXPECT_DOUBLE_EQ(d.range.Imin, -44);
  EXPECT_DOUBLE_EQ(d.range.Imax, 88);
  EXPECT_DOUBLE_EQ(d.range.Gmin, -0.4);
  EXPECT_DOUBLE_EQ(d.range.Gmax, 4.4);
  EXPECT_EQ(LatticeNI, 100);
  EXPECT_EQ(LatticeNG, 80);
  EXPECT_EQ(d.dotsA.size(), 35u);
  EXPECT_DOUBLE_EQ(d.dotsA[0].z, SubV(-40, 0));
  EXPECT_DOUBLE_EQ(d.dotsB[0].z, DV(-40, 0));
  for (std::size_t h : {0u, 37u, 100u})
    for (std::size_t l : {0u, 11u, 80u}) {
      const double I = LatticeI[h][l], G = LatticeG[h][l];
      EXPECT_EQ(LatticeZA[h][l], SurfaceValue(AnalyzeFC::Surfaces[1], I, G));
      EXPECT_EQ(LatticeZB[h][l], SurfaceValue(AnalyzeFC::Surfaces[2], I, G));
      if (I >= -40 && I <= 80 && G >= 0 && G <= 4) {
        EXPECT_NEAR(LatticeZA[h][l], SubV(I, G), 1e-6);
      }
    }

  // Frame 1 on "z2": its lattice shows surface 2, its points still the z1 feature.
  FCOptions::Form1.TypeZ3 = FCOptions::kFeatureVT;
  const LatticeDrawing e = DrawLattices(1, 2);
  ASSERT_EQ(e.error, "");
  EXPECT_EQ(LatticeZA[5][5], SurfaceValue(AnalyzeFC::Surfaces[2], LatticeI[5][5], LatticeG[5][5]));
  EXPECT_DOUBLE_EQ(e.dotsA[0].z, SubV(-40, 0));
  EXPECT_DOUBLE_EQ(e.dotsB[0].z, -60);  // the z3 feature, VT
}

TEST_F(SurfaceLattice, BothFilesFollowTheirFormat) {
  ASSERT_EQ(DrawLattices(0, 1).error, "");
  ASSERT_TRUE(WriteLattices());
  const std::vector<std::string> lines = LinesOf(kLatticesFile);
  ASSERT_EQ(lines.size(), 2u + 8181u);
  EXPECT_EQ(lines[0], "ZONE T=\"Lattices_x_y_z1_z2.dat\"\r");
  EXPECT_EQ(lines[1], "I=  81 ,J= 101, K=1,F=POINT\r");
  for (std::size_t n = 0; n < 8181; ++n) {
    const std::string& line = lines[n + 2];
    ASSERT_EQ(line.size(), 4u * 10u + 3u + 1u) << n;
    ASSERT_EQ(line.back(), '\r');
    const std::size_t h = n / 81, l = n % 81;
    const double expected[] = {LatticeI[h][l], LatticeG[h][l], LatticeZA[h][l], LatticeZB[h][l]};
    for (std::size_t c = 0; c < 4; ++c) {
      const std::string field = line.substr(c * 11, 10);
      if (c > 0) {
        ASSERT_EQ(line[c * 11 - 1], ' ');
      }
      std::string want;
      TextNumbers::AppendFixed(want, expected[c], 10, 3);
      ASSERT_EQ(field, want) << n << " column " << c;
    }
  }
  const std::vector<std::string> points = LinesOf(kCalibrationPointsFile);
  ASSERT_EQ(points.size(), 35u);
  std::string first;
  for (double v : {-40.0, 0.0, SubV(-40, 0), DV(-40, 0)}) {
    if (!first.empty()) first += ' ';
    TextNumbers::AppendFixed(first, v, 10, 3);
  }
  EXPECT_EQ(points[0], first + "\r");
}

TEST_F(SurfaceLattice, WriteBeforeAnyDrawingHoldsOneNodeOfZeros) {
  ASSERT_TRUE(WriteLattices());
  const std::vector<std::string> lines = LinesOf(kLatticesFile);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "I=   1 ,J=   1, K=1,F=POINT\r");
  EXPECT_EQ(lines[2], "     0.000      0.000      0.000      0.000\r");
}

// Surfaces fitted but "Equations.txt" not written (told): the lattices of the fitted surfaces are drawn. They
// used to be refused as surfaces that "could not be fitted".
TEST_F(SurfaceLattice, EquationsNotWrittenStillDrawsTheFittedSurfaces) {
  AnalyzeFC::Surfaces[1] = {};
  std::filesystem::create_directory(AnalyzeFC::kEquationsFile);
  const LatticeDrawing d = DrawLattices(0, 1);
  EXPECT_EQ(d.error, "");
  EXPECT_TRUE(sink.Warned(AnalyzeFC::kEquationsFile));
  EXPECT_EQ(LatticeNI, 100);
  EXPECT_NEAR(LatticeZA[50][40], SubV(LatticeI[50][40], LatticeG[50][40]), 1e-6);
}

TEST_F(SurfaceLattice, RefusalsKeepTheLatticeAndTheFiles) {
  ASSERT_EQ(DrawLattices(0, 1).error, "");
  ASSERT_TRUE(WriteLattices());
  const std::string before = LinesOf(kLatticesFile)[100];
  const double node = LatticeZA[3][3];
  for (const LatticeRange r : {LatticeRange{5, 5, 0, 4}, LatticeRange{0, 80, 1, 1},
                               LatticeRange{0, std::nan(""), 0, 4}, LatticeRange{-1e308, 1e308, 0, 4}}) {
    EXPECT_NE(DrawLattices(0, 1, &r).error, "");
    EXPECT_EQ(LatticeNI, 100);
    EXPECT_EQ(LatticeZA[3][3], node);
  }
  EXPECT_TRUE(sink.Warned("width"));

  // Without a table nothing is drawn; "Write" still writes the last lattice.
  std::filesystem::remove(AnalyzeFC::kCalibrationTable);
  EXPECT_NE(DrawLattices(0, 1).error, "");
  EXPECT_TRUE(sink.Warned("Warning! Calibration has not been done yet!"));
  ASSERT_TRUE(WriteLattices());
  EXPECT_EQ(LinesOf(kLatticesFile)[100], before);

  // A file that cannot be written is named; the other is still written.
  std::filesystem::remove(kLatticesFile);
  std::filesystem::create_directory(kLatticesFile);
  EXPECT_FALSE(WriteLattices());
  EXPECT_TRUE(sink.Warned(kLatticesFile));
}

}  // namespace
