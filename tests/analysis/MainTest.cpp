#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SweepFixture.h"
#include "analysis/main.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/Reading.h"

namespace {

class MainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sweeps::ResetAnalysisState();
    Main::Brenk = {};
    Main::Sink.Message = [this](const std::string& m) { messages.push_back(m); };
  }
  void TearDown() override {
    Main::Brenk = Main::TableReaders();
    Main::Sink = {};
  }
  std::vector<std::string> messages;
};

}  // namespace

TEST_F(MainTest, OptionsReachTheAnalysisGlobalsWithTheirUnits) {
  Main::Options.TimeWindow = 20;
  Main::Options.TimeSincePeak = 3;
  Main::Options.n_Draw = 0;  // would divide the statistics refresh
  Main::Options.CurvatureScale = 4;
  Main::PickAnalysisOptions();
  EXPECT_DOUBLE_EQ(Init::SpikeCriteria[3], 0.020);
  EXPECT_DOUBLE_EQ(Init::AHPFastCriteria[1], 0.003);
  EXPECT_EQ(Init::n_Draw, 1);
  EXPECT_DOUBLE_EQ(Analyzer::CurvatureScale, 4);
}

TEST_F(MainTest, TableFormatsGoThroughTheirReadersAndRefuseWithoutThem) {
  Main::Options.Format = Main::kOldBrenkFormat;
  EXPECT_FALSE(Main::ReadHeaderByFormat());
  EXPECT_FALSE(Main::ReadSweep(1));
  ASSERT_EQ(messages.size(), 2u);

  std::int32_t askedSweep = 0, askedSkip = 0;
  Main::Brenk.ReadHeaderOldFormat = [](std::string&) { return true; };
  Main::Brenk.ReadSweepColumns = [&](std::int32_t n, std::int32_t skip, std::string&) {
    askedSweep = n;
    askedSkip = skip;
    sweeps::StoreSweep(n, std::vector<double>(10, -60.0), 0.001);
    return true;
  };
  Main::Brenk.BrenkSweepInput = [](std::int32_t n, double& G, double& I) {
    G = n;
    I = 2.0 * n;
  };
  Main::Options.Skip = 0;  // below 1 reads every row
  EXPECT_TRUE(Main::ReadHeaderByFormat());
  EXPECT_TRUE(Main::ReadSweep(3));
  EXPECT_EQ(askedSweep, 3);
  EXPECT_EQ(askedSkip, 1);
  double G = -1, I = -1;
  Main::SweepInput(3, G, I);
  EXPECT_DOUBLE_EQ(G, 3);
  EXPECT_DOUBLE_EQ(I, 6);
  EXPECT_FALSE(Main::ReadSweep(51));
}

TEST_F(MainTest, FiringClampFlagAppliesOnlyToClampdeckRecordings) {
  Init_DC::If_FiringClamp = 1;
  Main::Options.Format = Main::kVelmoFormat;
  EXPECT_TRUE(Main::IsFiringClampSweep());
  Main::Options.Format = Main::kNewBrenkFormat;
  EXPECT_FALSE(Main::IsFiringClampSweep());
  Init_DC::If_FiringClamp = 0;
}

TEST_F(MainTest, ClampdeckSweepWithoutARecordingIsNotRead) {
  Reading::RecordingNames[2] = "";
  EXPECT_FALSE(Main::ReadSweep(2));
  Reading::RecordingNames[2] = "no_such_trace1_Err0.cc";
  EXPECT_FALSE(Main::ReadSweep(2));
  EXPECT_FALSE(messages.empty());
  Reading::RecordingNames[2] = "";
}

TEST_F(MainTest, FilterSmoothsAndLeavesAFactorThatCannotSettle) {
  std::vector<double> step(101, 0.0);
  for (std::size_t j = 50; j < step.size(); ++j) step[j] = 10.0;
  Main::Options.Iterations = 1;
  // Factor 0.5: one forward and one backward pass.
  sweeps::StoreSweep(1, step, 0.00005);
  Main::Options.FilterScale = 0.1;
  Main::FilterSweep(Init::kPlaneV, 1);
  const double* V = Init::SweepMatrix.Plane(Init::kPlaneV, 1);
  EXPECT_GT(V[49], 0.0);
  EXPECT_LT(V[50], 10.0);
  // Factor 3 would ring without end: the sweep stays as it is.
  sweeps::StoreSweep(1, step, 0.0003);
  Main::FilterSweep(Init::kPlaneV, 1);
  for (std::size_t j = 0; j < step.size(); ++j) EXPECT_EQ(V[j], step[j]) << j;
  // A scale of 0 is refused.
  Main::Options.FilterScale = 0;
  Main::FilterSweep(Init::kPlaneV, 1);
  EXPECT_FALSE(messages.empty());
}

TEST_F(MainTest, OneRunAtATime) {
  EXPECT_FALSE(Main::RunInProgress());
  {
    Main::RunScope outer;
    EXPECT_TRUE(outer.Entered());
    EXPECT_TRUE(Main::RunInProgress());
    Main::RunScope inner;
    EXPECT_FALSE(inner.Entered());
  }
  EXPECT_FALSE(Main::RunInProgress());
}
