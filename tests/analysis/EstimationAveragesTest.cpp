/*
 * Tests how meander estimates are sorted into time bins and averaged per bin. Meanders fills the
 * AnalyzeFC meander arrays, then Unit5::AverageEstimations reads them with a bin width and returns
 * an error, a warning and one point per non-empty bin, each at the bin's time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AnalyzeFC.h"
#include "Unit5.h"

namespace {
// Fills slots 1..n, so G is I/10, Z1 is 1 and Z2 is 2 for every meander.
void Meanders(const std::vector<std::pair<double, double>>& timeAndI) {
  AnalyzeFC::MeanderCount = static_cast<std::int32_t>(timeAndI.size());
  for (std::size_t k = 0; k < timeAndI.size(); ++k) {
    AnalyzeFC::MeanderTime[k + 1] = timeAndI[k].first;
    AnalyzeFC::MeanderEstI[k + 1] = timeAndI[k].second;
    AnalyzeFC::MeanderEstG[k + 1] = timeAndI[k].second / 10;
    AnalyzeFC::MeanderZ1[k + 1] = 1;
    AnalyzeFC::MeanderZ2[k + 1] = 2;
  }
}
}  // namespace

TEST(EstimationAverages, BinsRoundHalvesToEvenAndEmptyBinsShowNothing) {
  // Time over width: 375/250 = 1.5 and 625/250 = 2.5 both give bin 2, and 0.5 gives 0.
  EXPECT_EQ(Unit5::BinOf(1.5 * 250, 250), 2);
  EXPECT_EQ(Unit5::BinOf(2.5 * 250, 250), 2);
  EXPECT_EQ(Unit5::BinOf(0.5 * 250, 250), 0);
  EXPECT_EQ(Unit5::BinOf(-200, 250), -1);
  EXPECT_EQ(Unit5::BinOf(1e9, 250), -1);

  Meanders({{10, 10}, {20, 30}, {1000, 50}});  // bins 0, 0, 4
  Unit5::Averages a = Unit5::AverageEstimations(250);
  ASSERT_EQ(a.error, "");
  EXPECT_EQ(a.warning, "");
  EXPECT_EQ(Unit5::MaxBin, 4);
  ASSERT_EQ(a.meanI.size(), 2u);  // bins 1..3 got no meander
  EXPECT_EQ(a.meanI[0], (std::pair<double, double>{0, 20}));
  EXPECT_EQ(a.meanI[1], (std::pair<double, double>{1000, 50}));
  EXPECT_EQ(a.meanG[0].second, 2);
  EXPECT_EQ(a.meanZ2[1].second, 2);

  // A later run with fewer meanders shows none of the earlier bins.
  Meanders({{1000, 7}});
  a = Unit5::AverageEstimations(250);
  ASSERT_EQ(a.meanI.size(), 1u);
  EXPECT_EQ(a.meanI[0], (std::pair<double, double>{1000, 7}));
  EXPECT_EQ(Unit5::MeanEstI[0], 0);
}

TEST(EstimationAverages, NothingToAverageAndBadSettings) {
  Meanders({});
  // A negative count behaves like no meanders at all.
  AnalyzeFC::MeanderCount = -2;
  Unit5::Averages a = Unit5::AverageEstimations(250);
  ASSERT_EQ(a.meanI.size(), 1u);  // bin 0 alone, and it is 0
  EXPECT_EQ(a.meanI[0], (std::pair<double, double>{0, 0}));
  for (double bad : {0.0, -5.0, std::nan("")}) EXPECT_NE(Unit5::AverageEstimations(bad).error, "") << bad;
  // -10 and 1e8 get bin -1 and are left out, while 100/250 = 0.4 falls in bin 0.
  Meanders({{-10, 1}, {100, 3}, {1e8, 5}});
  a = Unit5::AverageEstimations(250);
  EXPECT_NE(a.warning.find("2 meanders were left out"), std::string::npos) << a.warning;
  ASSERT_EQ(a.meanI.size(), 1u);
  EXPECT_EQ(a.meanI[0].second, 3);
}
