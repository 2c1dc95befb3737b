#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Init.h"
#include "Unit8.h"

using namespace Unit8;

namespace {

// Stores `samples` as sweep `n` of the viewer's store and makes it the current sweep.
void StoreSweep(int n, const std::vector<double>& samples, double dt) {
  double* v = Init::SweepMatrix.Plane(Init::kPlaneV, n);
  std::copy(samples.begin(), samples.end(), v);
  Init::SweepLength[static_cast<std::size_t>(n)] = static_cast<std::int32_t>(samples.size()) - 1;
  Init::NumberOfSweeps = std::max(Init::NumberOfSweeps, n);
  Init::CurrentSweep = n;
  Init::SweepDt = dt;
}

struct Split : ::testing::Test {
  void SetUp() override {
    Reset();
    Init::SweepMatrix.Clear();
    Init::NumberOfSweeps = 0;
    Init::CurrentSweep = 0;
    Init::SweepDt = 0;
  }
  void TearDown() override { SetUp(); }
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST_F(Split, TheTwoBalancesGiveGEAndGI) {
  Settings s;
  s.VE = 0;
  s.VI = -75;
  s.VL = -65;
  s.GL = 10;
  s.Ip = -40;
  struct Case {
    double ra, v2;
  };
  for (const Case& c : std::vector<Case>{{0, -61.875}, {100, -65.875}}) {
    SCOPED_TRACE(c.ra);
    StoreSweep(1, {-59.375, -59.375}, 0.0001);
    ASSERT_EQ(MarkZeroCurrent(), "");
    StoreSweep(2, {c.v2, c.v2}, 0.0001);
    ASSERT_EQ(MarkAtCurrent(), "");
    s.Ra = c.ra;
    std::string hint;
    ASSERT_EQ(SplitConductances(s, hint), "");
    EXPECT_EQ(hint, "");
    EXPECT_NEAR(SplitGE[0], 2, 1e-12);
    EXPECT_NEAR(SplitGI[0], 4, 1e-12);
    EXPECT_NEAR(SplitGE[1], 2, 1e-12);
  }
  // One sweep marked twice: no pair of balances to solve, both conductances 0.
  StoreSweep(1, {-60, -61, -62}, 0.0001);
  MarkZeroCurrent();
  MarkAtCurrent();
  std::string hint;
  s.Ra = 0;
  ASSERT_EQ(SplitConductances(s, hint), "");
  for (int i = 0; i <= 2; ++i) {
    EXPECT_EQ(SplitGE[i], 0);
    EXPECT_EQ(SplitGI[i], 0);
  }
}

TEST_F(Split, SmoothingAndItsLimits) {
  StoreSweep(1, {0, 2, 4, 6}, 0.0001);
  ASSERT_EQ(MarkZeroCurrent(), "");
  Settings s;
  s.weight = 0;
  s.iterations = 3;
  ASSERT_EQ(SmoothMarkedTraces(s), "");
  EXPECT_EQ(SmoothV1[3], 6);
  s.weight = 0.5;
  s.iterations = 0;
  ASSERT_EQ(SmoothMarkedTraces(s), "");
  EXPECT_EQ(SmoothV1[3], 6);
  s.iterations = 1;
  ASSERT_EQ(SmoothMarkedTraces(s), "");
  EXPECT_EQ(SmoothV1[1], 1);  // (V1[0] + V1[1]) / 2
  EXPECT_EQ(SmoothV1[2], 2.5);
  for (double w : {1.0, -1.0, 1.5, std::nan("")}) {
    s.weight = w;
    EXPECT_NE(SmoothMarkedTraces(s), "") << w;
  }
  s.weight = 0.5;
  s.iterations = 1001;
  EXPECT_NE(SmoothMarkedTraces(s), "");
  EXPECT_EQ(SmoothV1[2], 2.5);  // a refused setting changed nothing
}

TEST_F(Split, ShiftRangeSkipAndTheFile) {
  std::vector<double> v1(1001), v2(1001);
  for (int k = 0; k <= 1000; ++k) {
    v1[k] = -60 + 0.001 * k;
    v2[k] = -70 + 0.001 * k;
  }
  StoreSweep(1, v1, 0.0001);
  MarkZeroCurrent();
  StoreSweep(2, v2, 0.0001);
  MarkAtCurrent();
  Settings s;
  struct Case {
    double ms;
    std::int32_t samples, first, last;
  };
  for (const Case& c : std::vector<Case>{
           {10.05, 100, 0, 900}, {-10.05, -100, 100, 1000}, {0.3, 3, 0, 997}, {-0.3, -3, 3, 1000}}) {
    s.shiftMs = c.ms;
    ASSERT_EQ(UpdateShift(s), "");
    EXPECT_EQ(ShiftSamples, c.samples) << c.ms;
    EXPECT_EQ(SampleRange().first, c.first) << c.ms;
    EXPECT_EQ(SampleRange().last, c.last) << c.ms;
  }
  s.shiftMs = 1e12;
  ASSERT_EQ(UpdateShift(s), "");
  EXPECT_EQ(ShiftSamples, Init::kSweepLastIndex);
  EXPECT_TRUE(SampleRange().Empty());

  // Skip 30 with the range starting at 100: rows 120, 150, ... (100 is not a multiple of 30).
  s.shiftMs = -10.05;
  s.skip = 30;
  Points a, b;
  TracePoints(s, a, b);
  ASSERT_FALSE(a.empty());
  EXPECT_NEAR(a.front().first, 120 * 0.0001, 1e-15);
  EXPECT_NEAR(b.front().second, v2[20], 1e-12);
  s.skip = 0;  // counts as 1
  TracePoints(s, a, b);
  EXPECT_EQ(a.size(), 901u);

  const std::string path =
      (std::filesystem::temp_directory_path() / ("cd_split_" + std::to_string(::getpid()) + ".dat")).string();
  std::string hint;
  s.skip = 300;
  s.GL = 5;
  ASSERT_EQ(SplitConductances(s, hint), "");
  ASSERT_TRUE(WriteBrenkConductances(s, path).IsDone());
  const std::string text = Slurp(path);
  // Rows 300, 600, 900: V2 at index i as marked (not shifted), five fields 8 wide.
  ASSERT_EQ(text.size(), 3u * (5 * 8 + 4 + 2));
  EXPECT_EQ(text.substr(0, 8), "   0.030");
  EXPECT_EQ(text.substr(27, 17), " -59.700  -69.700");
  EXPECT_EQ(text.substr(44, 2), "\r\n");

  // With the range empty the file is made with no lines.
  s.shiftMs = 1e12;
  ASSERT_TRUE(WriteBrenkConductances(s, path).IsDone());
  EXPECT_EQ(Slurp(path), "");
  std::filesystem::remove(path);
  // A file that cannot be written says so.
  EXPECT_NE(WriteBrenkConductances(s, "/nonexistent-dir/Brenk_GE_GI.dat").message.find("Brenk_GE_GI.dat"),
            std::string::npos);
}

TEST_F(Split, NegativeShiftHoldsV2sLastSampleInTheFile) {
  StoreSweep(1, std::vector<double>(11, -60), 0.001);
  MarkZeroCurrent();
  StoreSweep(2, {-70, -71, -72, -73, -74, -75, -76}, 0.001);  // shorter
  MarkAtCurrent();
  Settings s;
  s.shiftMs = -3;  // pairs V1[i] with V2[i - 3]: rows 3..9
  ASSERT_EQ(UpdateShift(s), "");
  EXPECT_EQ(SampleRange().first, 3);
  EXPECT_EQ(SampleRange().last, 9);
  const std::string path =
      (std::filesystem::temp_directory_path() / ("cd_split_neg_" + std::to_string(::getpid()) + ".dat"))
          .string();
  ASSERT_TRUE(WriteBrenkConductances(s, path).IsDone());
  const std::string text = Slurp(path);
  // Row 9: V2 column at index 9 is past V2's end (6): its last sample.
  const std::string lastLine = text.substr(text.size() - 46, 44);
  EXPECT_EQ(lastLine.substr(36), " -76.000");
  std::filesystem::remove(path);
}

TEST_F(Split, WhatCannotBeDoneIsSaid) {
  EXPECT_NE(MarkZeroCurrent().find("No sweep"), std::string::npos);
  EXPECT_NE(MarkAtCurrent().find("No sweep"), std::string::npos);
  Settings s;
  EXPECT_NE(UpdateShift(s).find("No sweep"), std::string::npos);
  std::string hint;
  EXPECT_NE(SplitConductances(s, hint), "");

  StoreSweep(1, {-60, -61}, 0.0001);
  MarkZeroCurrent();
  ASSERT_EQ(SplitConductances(s, hint), "");
  EXPECT_NE(hint.find("V2 has not been marked"), std::string::npos);

  StoreSweep(2, {-70, -71}, 0.0002);  // another sampling interval
  MarkAtCurrent();
  EXPECT_TRUE(SampleRange().Empty());
  EXPECT_NE(SplitConductances(s, hint).find("different intervals"), std::string::npos);
  ASSERT_EQ(SetConstantV2(-75), "");  // a constant takes V1's interval
  EXPECT_FALSE(SampleRange().Empty());
  EXPECT_EQ(SmoothV2[1], -75);
}

TEST_F(Split, AConstantV2BeforeV1IsRefusedNotPairedWithZeros) {
  // Set before any V1, the constant would be one sample long; a V1 marked later would be split against
  // zeros after it, with V2 counted as set and so without the hint.
  EXPECT_NE(SetConstantV2(-75).find("0-current first"), std::string::npos);
  StoreSweep(1, {-59.375, -59.375, -59.375}, 0.0001);
  ASSERT_EQ(MarkZeroCurrent(), "");
  std::string hint;
  ASSERT_EQ(SplitConductances(Settings{}, hint), "");
  EXPECT_NE(hint.find("V2 has not been marked"), std::string::npos);

  ASSERT_EQ(SetConstantV2(-75), "");
  for (int k = 0; k <= 2; ++k) EXPECT_EQ(MarkedV2[k], -75) << k;
  ASSERT_EQ(SplitConductances(Settings{}, hint), "");
  EXPECT_EQ(hint, "");
}
