// The points of the estimations window: every meander on the eight plain series, the reversal potentials
// only above 0.1 nS, the potential from GE and GI only on request, aligned times when aligning.
#include <gtest/gtest.h>

#include "AnalyzeFC.h"
#include "EstimateFC.h"
#include "EstimateFCPlots.h"
#include "FCOptions.h"
#include "analysis/AnalysisStateKept.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"

namespace {

using EstimateFC::EstimationSeries;
using S = EstimationSeries;

class EstimationPlot : public testing::Test {
 private:
  AnalysisStateKept analysisState_;

 protected:
  void SetUp() override {
    using namespace AnalyzeFC;
    FCOptions::Form1 = {};
    EstimateFC::SplitEstimated = true;  // as an estimation that split G leaves it
    Init_DC::Vus = -70;
    ExtracelStim::StimCount = 0;
    const double estG[] = {0, 0.05, 0.1, 0.2, 2};
    MeanderCount = 5;
    for (std::size_t k = 1; k <= 5; ++k) {
      MeanderTime[k] = 100.0 * static_cast<double>(k);
      MeanderEstI[k] = 10.0 * static_cast<double>(k);
      MeanderEstG[k] = estG[k - 1];
      MeanderTrueI[k] = 1;
      MeanderTrueG[k] = 2;
      MeanderZ1[k] = 3;
      MeanderZ2[k] = 4;
      MeanderGE[k] = 5;
      MeanderGI[k] = 6;
      MeanderVsyn[k] = -60;
      MeanderVFromGEGI[k] = -55;
    }
  }
  void TearDown() override {
    ExtracelStim::StimCount = 0;
    EstimateFC::SplitEstimated = true;
  }
};

TEST_F(EstimationPlot, EveryMeanderOnThePlainSeriesReversalPotentialsAboveOneTenthNanosiemens) {
  const EstimateFC::EstimationPlot p = EstimateFC::EstimationPlotPoints({.VSyn = true, .VFromGEGI = false});
  for (S s : {S::EstimatedI, S::EstimatedG, S::TrueI, S::TrueG, S::Z2, S::Z1, S::GE, S::GI})
    EXPECT_EQ(p[s].size(), 5u) << static_cast<int>(s);
  EXPECT_EQ(p[S::EstimatedI][4], (std::pair<double, double>{500, 50}));
  EXPECT_EQ(p[S::Z2][0].second, 4);
  // G = 0.1 nS is not above it.
  ASSERT_EQ(p[S::VsynOfIG].size(), 2u);
  EXPECT_EQ(p[S::VsynOfIG][0], (std::pair<double, double>{400, 40 / 0.2 - 70}));
  EXPECT_EQ(p[S::Vsyn].size(), 2u);
  EXPECT_TRUE(p[S::VFromGEGI].empty());

  const EstimateFC::EstimationPlot q = EstimateFC::EstimationPlotPoints({.VSyn = false, .VFromGEGI = true});
  EXPECT_TRUE(q[S::VsynOfIG].empty());
  EXPECT_TRUE(q[S::Vsyn].empty());
  EXPECT_EQ(q[S::VFromGEGI].size(), 5u);
}

// Settings that allowed no split left GE, GI and what follows from them at 0: they are not drawn as values.
TEST_F(EstimationPlot, WithoutASplitOnlyWhatDoesNotNeedItIsDrawn) {
  EstimateFC::SplitEstimated = false;
  const EstimateFC::EstimationPlot p = EstimateFC::EstimationPlotPoints({.VSyn = true, .VFromGEGI = true});
  for (S s : {S::EstimatedI, S::EstimatedG, S::TrueI, S::TrueG, S::Z2, S::Z1})
    EXPECT_EQ(p[s].size(), 5u) << static_cast<int>(s);
  EXPECT_EQ(p[S::VsynOfIG].size(), 2u);
  for (S s : {S::GE, S::GI, S::Vsyn, S::VFromGEGI}) EXPECT_TRUE(p[s].empty()) << static_cast<int>(s);
}

TEST_F(EstimationPlot, NoMeanderNoPoints) {
  for (std::int32_t count : {0, -2}) {
    AnalyzeFC::MeanderCount = count;
    const EstimateFC::EstimationPlot p = EstimateFC::EstimationPlotPoints({.VSyn = true, .VFromGEGI = true});
    for (const auto& s : p.series) EXPECT_TRUE(s.empty());
  }
}

TEST_F(EstimationPlot, AlignedTimesCountFromTheLastStimulus) {
  ExtracelStim::StimCount = 1;
  ExtracelStim::StimTimes[1] = 250;
  FCOptions::Form1.AlignToStimuli = true;
  const EstimateFC::EstimationPlot p = EstimateFC::EstimationPlotPoints({});
  ASSERT_EQ(p[S::EstimatedI].size(), 5u);
  EXPECT_EQ(p[S::EstimatedI][2].first, 50);
  EXPECT_EQ(p[S::EstimatedI][4].first, 250);
}

}  // namespace
