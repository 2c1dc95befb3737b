#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "SweepFixture.h"
#include "analysis/AnalysisStateKept.h"
#include "analysis/DirectoryBatch.h"
#include "analysis/Statistics.h"
#include "recordings/Init.h"

using namespace Statistics;

namespace {

class StatisticsTest : public ::testing::Test {
 private:
  AnalysisStateKept analysisState_;

 protected:
  void SetUp() override {
    sweeps::ResetAnalysisState();
    Statistics::Sink = {};
    Statistics::Sink.Refresh = [this](const StatisticsSnapshot& s) {
      last = s;
      ++refreshes;
    };
    Init::n_Draw = 1;
    Init::SweepDt = 0.0001;
  }
  void TearDown() override { Statistics::Sink = {}; }

  // Feeds the samples at indices 0, 1, 2, ...
  void Feed(const std::vector<double>& xs, const CheckedSettings& s) {
    for (std::size_t i = 0; i < xs.size(); ++i) {
      Init::StatSampleIndex = static_cast<std::int32_t>(i);
      UpdateSignalStatistics(xs[i], s);
    }
  }

  StatisticsSnapshot last;
  int refreshes = 0;
};

CheckedSettings Settings(std::int32_t ntCorr, std::int32_t bins = 30, double min = -80, double max = -50) {
  CheckedSettings s;
  s.nt_corr = ntCorr;
  s.n_intervals = bins;
  s.HistMin = min;
  s.HistMax = max;
  return s;
}

// A level with first-order autoregressive noise: each sample `phi` times the last plus a uniform step.
std::vector<double> Ar1(std::size_t count, double phi, double level) {
  sweeps::Lcg noise;
  std::vector<double> xs(count);
  double y = 0;
  for (double& x : xs) x = level + (y = phi * y + noise.Uniform());
  return xs;
}

}  // namespace

TEST_F(StatisticsTest, TheSecondRestartDropsTheFirstSample) {
  Feed({100, 5, 7}, Settings(1000));
  EXPECT_EQ(StatCount, 2);
  EXPECT_DOUBLE_EQ(StatMean, 6);
  TakeSnapshot(last);
  EXPECT_DOUBLE_EQ(last.Dispersion, 1);
}

TEST_F(StatisticsTest, HistogramCountsOnlyTheRangeAndMaxFallsPastTheShownBins) {
  // Samples from index 1 on count (index 1 restarts, then counts); 3 bins over [-80, -50].
  Feed({-70, -70, -75, -65, -55, -90, -40, -50}, Settings(0, 3));
  // Counted: -70, -75, -65, -55 and -50 (bin 3, not shown); -90 and -40 are out of range. The total is one
  // more than the count.
  EXPECT_EQ(Histogram.total, 6);
  EXPECT_EQ(Histogram.bins[0], 1);
  EXPECT_EQ(Histogram.bins[1], 2);
  EXPECT_EQ(Histogram.bins[2], 1);
  EXPECT_EQ(Histogram.bins[3], 1);
  TakeSnapshot(last);
  ASSERT_EQ(last.Bars.size(), 3u);
  EXPECT_DOUBLE_EQ(last.Bars[1].first, -70);
  EXPECT_DOUBLE_EQ(last.Bars[1].second, 2.0 / 6.0);
}

TEST_F(StatisticsTest, SettingsAreLimitedOrRefused) {
  struct Case {
    StatisticsSettings in;
    bool ok;
    std::int32_t bins, lag;
  };
  const std::vector<Case> cases = {
      {{-80, -50, 30, 1000}, true, 30, 1000},    {{-80, -50, 0, 1000}, true, 1, 1000},
      {{-80, -50, 5000, 1000}, true, 999, 1000}, {{-80, -50, 30, 5000}, true, 30, 4000},
      {{-80, -50, 30, -3}, true, 30, 0},         {{-50, -50, 30, 1000}, false, 0, 0},
      {{-40, -50, 30, 1000}, false, 0, 0},       {{-80, NAN, 30, 1000}, false, 0, 0},
  };
  for (const Case& c : cases) {
    CheckedSettings out;
    std::string message;
    EXPECT_EQ(CheckSettings(c.in, out, message), c.ok);
    if (!c.ok) {
      EXPECT_FALSE(message.empty());
      continue;
    }
    EXPECT_EQ(out.n_intervals, c.bins);
    EXPECT_EQ(out.nt_corr, c.lag);
    EXPECT_EQ(message.empty(), c.bins == 30 && c.lag == 1000);
  }
}

TEST_F(StatisticsTest, AutocorrelationIsCentredOnTheSamplesEachLagPairs) {
  // A -60 mV level with a +-2 mV square wave of 20 samples: lag 0 is 1, half a period -1, a period 1.
  std::vector<double> xs(4000);
  for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = -60 + ((i / 10) % 2 ? 2 : -2);
  Feed(xs, Settings(40));
  double r = 0;
  ASSERT_TRUE(Autocorrelation(0, r));
  EXPECT_DOUBLE_EQ(r, 1.0);
  ASSERT_TRUE(Autocorrelation(10, r));
  EXPECT_NEAR(r, -1.0, 1e-9);
  ASSERT_TRUE(Autocorrelation(20, r));
  EXPECT_NEAR(r, 1.0, 1e-9);
  ASSERT_TRUE(Autocorrelation(5, r));
  EXPECT_NEAR(r, 0.0, 0.01);
  TakeSnapshot(last);
  ASSERT_EQ(last.Correlation.size(), 41u);
  EXPECT_DOUBLE_EQ(last.Correlation[0].second, 1.0);
  EXPECT_NEAR(last.Correlation[10].first, 1.0, 1e-12);  // 10 samples of 0.1 ms
}

TEST_F(StatisticsTest, AutocorrelationMatchesTheDirectSumOverThePairs) {
  const std::vector<double> xs = Ar1(3000, 0.8, -55);
  const std::int32_t m = 50;
  Feed(xs, Settings(m));
  // The pairs: each update pairs the oldest sample of the window (samples 1 .. N-1-m) with the one k later.
  const std::size_t first = 1, lastA = xs.size() - 1 - m;
  for (std::int32_t k : {0, 1, 2, 7, 50}) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, c = 0;
    for (std::size_t j = first; j <= lastA; ++j) {
      const double a = xs[j], b = xs[j + static_cast<std::size_t>(k)];
      sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b, c += 1;
    }
    const double ma = sa / c, mb = sb / c;
    const double expected = (sab / c - ma * mb) / std::sqrt((saa / c - ma * ma) * (sbb / c - mb * mb));
    double r = 0;
    ASSERT_TRUE(Autocorrelation(k, r));
    EXPECT_NEAR(r, expected, 1e-9) << k;
  }
}

TEST_F(StatisticsTest, TauFromLagTwoAfterTheLagsFilled) {
  // AR(1) with 0.9 per sample: lag 2 correlates 0.81, tau = 2 dt / 0.19.
  const std::vector<double> xs = Ar1(200000, 0.9, -60);
  const std::int32_t m = 10;
  // Not before nt_corr + 21 correlation updates.
  Feed(std::vector<double>(xs.begin(), xs.begin() + m + 21), Settings(m));
  TakeSnapshot(last);
  EXPECT_FALSE(last.HasTau);
  Feed(xs, Settings(m));
  TakeSnapshot(last);
  ASSERT_TRUE(last.HasTau);
  EXPECT_NEAR(last.Tau, 2 * 0.0001 / 0.19, 0.05 * 2 * 0.0001 / 0.19);
}

TEST_F(StatisticsTest, ConstantSignalHasNoAutocorrelationAndNoTau) {
  Feed(std::vector<double>(500, -60.0), Settings(20));
  TakeSnapshot(last);
  EXPECT_EQ(last.Dispersion, 0.0);
  EXPECT_TRUE(last.Correlation.empty());
  EXPECT_FALSE(last.HasTau);
  double r;
  EXPECT_FALSE(Autocorrelation(0, r));
}

TEST_F(StatisticsTest, RefreshEveryTenNDrawSamples) {
  Init::n_Draw = 3;
  Feed(std::vector<double>(91, -60.0), Settings(5));
  EXPECT_EQ(refreshes, 4);  // indices 0, 30, 60, 90
}

// ---- The statistics walk over a sweep

namespace {

class StatisticsWalkTest : public StatisticsTest {
 protected:
  void SetUp() override {
    StatisticsTest::SetUp();
    Main::BatchSinks = {};
    Main::BatchSinks.ShowTimeMark = [this](const std::string& t) {
      if (marks.size() < 3) marks.push_back(t);
    };
    Main::BatchSinks.ClearPointers = [this] { pointers.clear(); };
    Main::BatchSinks.MovePointers = [this](double t, double, double) { pointers.push_back(t); };
    Main::Sink.Message = [this](const std::string& m) { messages.push_back(m); };
  }
  void TearDown() override {
    Main::BatchSinks = {};
    StatisticsTest::TearDown();
  }
  std::vector<std::string> marks, messages;
  std::vector<double> pointers;
};

}  // namespace

TEST_F(StatisticsWalkTest, WalksTheWindowWithTimeMarksAndPointers) {
  std::vector<double> v(2001);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = -60 + ((i / 10) % 2 ? 2 : -2);
  sweeps::StoreSweep(1, v, 0.0001);  // 0.1 ms
  Init::CurrentSweep = 1;
  Init::WindowStart = 10.05;  // sample 100 (100.5 truncated) then the next: 101
  Init::WindowEnd = 150.01;   // sample 1500
  Main::Options.n_Pointer = 40;
  ASSERT_TRUE(Main::AnalyzeStatistics({-80, -50, 30, 100}));
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[0], "t=    0.000");
  EXPECT_EQ(marks[1], "t=    0.000");  // 0.0001 s
  EXPECT_EQ(Main::TimeMarkText(1.23456), "t=    1.235");
  // Pointers on absolute multiples of 40 within samples 101..1500.
  ASSERT_FALSE(pointers.empty());
  EXPECT_NEAR(pointers.front(), 120 * 0.1, 1e-9);
  EXPECT_NEAR(pointers.back(), 1480 * 0.1, 1e-9);
  EXPECT_EQ(Init::StatSampleIndex, 1500 - 101);
  double r = 0;
  ASSERT_TRUE(Autocorrelation(0, r));
  EXPECT_DOUBLE_EQ(r, 1.0);
}

TEST_F(StatisticsWalkTest, RefusesWithoutASweepOrWithBadSettings) {
  Init::CurrentSweep = 1;
  EXPECT_FALSE(Main::AnalyzeStatistics({-80, -50, 30, 100}));  // no sweep stored
  sweeps::StoreSweep(1, std::vector<double>(100, -60.0), 0.0001);
  EXPECT_FALSE(Main::AnalyzeStatistics({-50, -80, 30, 100}));  // min above max
  Init::SweepDt = 0;
  EXPECT_FALSE(Main::AnalyzeStatistics({-80, -50, 30, 100}));
  EXPECT_EQ(messages.size(), 3u);
  // n_Pointer below 1 is 1, with a message.
  Init::SweepDt = 0.0001;
  Init::WindowEnd = 5;
  Main::Options.n_Pointer = 0;
  messages.clear();
  EXPECT_TRUE(Main::AnalyzeStatistics({-80, -50, 30, 100}));
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(pointers.size(), 50u);
}

// What the window shows at the end of a walk is the whole window's statistics, whatever n_Draw: a refresh
// falls only on every 10 n_Draw-th sample, and the samples after the last one would be missing from it.
TEST_F(StatisticsWalkTest, TheWindowEndsShowingEverySampleOfThePass) {
  std::vector<double> v(1001);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = -70 + 0.01 * static_cast<double>(i);  // a ramp
  sweeps::StoreSweep(1, v, 0.0001);
  Init::CurrentSweep = 1;
  Init::WindowStart = 0;  // samples 1..
  struct Case {
    std::int32_t n_Draw;
    double windowEnd;   // ms
    std::int32_t last;  // the last sample fed
  };
  for (const Case c : {Case{1, 2.55, 25}, Case{1000, 50.05, 500}, Case{1, 3.15, 31}}) {
    Init::n_Draw = c.n_Draw;
    Init::WindowEnd = c.windowEnd;
    ASSERT_TRUE(Main::AnalyzeStatistics({-80, -50, 30, 5}));
    // The sample at index 0 (sample 1) is dropped by the second restart: samples 2..last are counted.
    const double first = v[2], lastV = v[static_cast<std::size_t>(c.last)];
    EXPECT_EQ(StatCount, c.last - 1) << c.n_Draw << " " << c.windowEnd;
    EXPECT_NEAR(last.Mean, (first + lastV) / 2, 1e-9) << c.n_Draw << " " << c.windowEnd;
  }
}

// A window that holds no sample of the sweep feeds nothing, so nothing restarts: the statistics window is
// cleared rather than left showing the last pass (of another sweep or window) as this one's.
TEST_F(StatisticsWalkTest, AnEmptyWindowClearsTheDisplayAndSaysSo) {
  int clears = 0;
  Statistics::Sink.Clear = [&] { ++clears; };
  sweeps::StoreSweep(1, std::vector<double>(100, -60.0), 0.0001);
  Init::CurrentSweep = 1;
  Init::WindowStart = 20;  // past the sweep's 10 ms
  Init::WindowEnd = 30;
  refreshes = 0;
  EXPECT_FALSE(Main::AnalyzeStatistics({-80, -50, 30, 5}));
  EXPECT_EQ(clears, 1);
  EXPECT_EQ(refreshes, 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "The analysis window holds no sample of sweep 1: no statistics.");
}
