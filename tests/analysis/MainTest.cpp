#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SweepFixture.h"
#include "analysis/Analyzer.h"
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

TEST_F(MainTest, SpikeFeaturesAreDrawnWithTheThresholdsNeverAligned) {
  std::map<Main::Series, Main::SeriesPoints> drawn;
  Main::Sink.Draw = [&](Main::Series s, const Main::SeriesPoints& p) { drawn[s] = p; };
  Analyzer::SpikeCount = 2;
  Analyzer::SpikePeakTime[1] = 0.030;
  Analyzer::SpikePeakTime[2] = 0.070;
  Analyzer::SpikeISI[1] = 0.010;
  Analyzer::SpikeISI[2] = 0.040;
  Analyzer::SpikeVpeak[1] = 30;
  Analyzer::SpikeVav[1] = -60;
  Analyzer::SpikeWidthAP[1] = 1.5;
  Analyzer::SpikeVTTime[1] = 0.029;
  Analyzer::SpikeVT[1] = -45;
  Analyzer::SpikeVAHP[1] = -65;
  Analyzer::SpikeVAHPfast[1] = -55;
  // Stimuli every 25 ms; the index is carried from spike to spike.
  std::vector<std::int32_t> indices;
  Main::TheHooks().TimeSinceLastStimulus = [&](double x, std::int32_t& k) {
    indices.push_back(k);
    k = static_cast<std::int32_t>(x / 25);
    return x - 25.0 * k;
  };
  struct Case {
    bool align;
    double x1, x2;
  };
  for (const Case c : {Case{false, 30, 70}, Case{true, 5, 20}}) {
    SCOPED_TRACE(c.align);
    drawn.clear();
    indices.clear();
    Main::Options.AlignToStimuli = c.align;
    Main::DrawSpikes();
    ASSERT_EQ(drawn.size(), 6u);
    for (Main::Series s :
         {Main::Series::Spikes, Main::Series::WidthAP, Main::Series::VAHP, Main::Series::VAHPfast}) {
      ASSERT_EQ(drawn[s].x.size(), 2u);
      EXPECT_DOUBLE_EQ(drawn[s].x[0], c.x1);
      EXPECT_DOUBLE_EQ(drawn[s].x[1], c.x2);
    }
    EXPECT_EQ(drawn[Main::Series::Spikes].y[0], 30);
    EXPECT_EQ(drawn[Main::Series::WidthAP].y[0], 1.5);
    EXPECT_EQ(drawn[Main::Series::VAHP].y[0], -65);
    EXPECT_EQ(drawn[Main::Series::VAHPfast].y[0], -55);
    // The mean potential sits half an interval before its spike.
    EXPECT_DOUBLE_EQ(drawn[Main::Series::Vav].x[0], c.x1 - 5);
    EXPECT_DOUBLE_EQ(drawn[Main::Series::Vav].x[1], c.x2 - 20);
    EXPECT_EQ(drawn[Main::Series::Vav].y[0], -60);
    EXPECT_DOUBLE_EQ(drawn[Main::Series::VT].x[0], 29);
    EXPECT_EQ(drawn[Main::Series::VT].y[0], -45);
    if (c.align) {
      EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 1}));
    }
  }
  Main::TheHooks().TimeSinceLastStimulus = {};
  Main::Options.AlignToStimuli = false;
}
