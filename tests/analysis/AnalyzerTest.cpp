#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "SweepFixture.h"
#include "analysis/AnalysisStateKept.h"
#include "analysis/Analyzer.h"
#include "recordings/Init.h"

using namespace Analyzer;
using sweeps::PiecewiseLinear;

namespace {

constexpr double kDt = 0.00005;  // 0.05 ms

class AnalyzerTest : public ::testing::Test {
 private:
  AnalysisStateKept analysisState_;

 protected:
  void SetUp() override { sweeps::ResetAnalysisState(); }
};

// Five test spikes 400 samples (20 ms) apart from sample 2000, in a window from 50 to 250 ms.
std::vector<double> Train(std::int32_t last, std::int32_t first, std::int32_t period, int count) {
  std::vector<std::pair<std::int32_t, double>> pts{{0, -60.0}};
  for (int k = 0; k < count; ++k) sweeps::AddSpike(pts, first + k * period);
  return PiecewiseLinear(last, pts);
}

}  // namespace

TEST_F(AnalyzerTest, PiecewiseLinearTrainGivesTheHandComputedFeatures) {
  const std::int32_t first = 2000, period = 400, last = 5000;
  sweeps::StoreSweep(1, Train(last, first, period, 5), kDt);
  Init::WindowStart = 50;
  Init::WindowEnd = 250;
  Init::AHPFastCriteria[1] = 0.005025;  // between samples, so no tie decides the fast-AHP sample

  ASSERT_EQ(DetectSpikes(1), DetectResult::Analysed);
  ASSERT_EQ(SpikeCount, 5);
  EXPECT_TRUE(DetectMessage().empty());
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    const std::int32_t s = first + (k - 1) * period;
    // Detected one sample past the peak, where the upstroke has turned.
    const double tDetect = (s + 21) * kDt;
    EXPECT_NEAR(SpikeISI[k], k == 1 ? tDetect - 0.050 : period * kDt, 1e-12);
    // Curvature peaks at the kink; the threshold is the sample before it.
    EXPECT_DOUBLE_EQ(SpikeVT[k], -60.0);
    EXPECT_NEAR(SpikeVTTime[k], (s - 1) * kDt, 1e-12);
    EXPECT_EQ(SpikeVTIndex[k], s - 1);
    EXPECT_DOUBLE_EQ(SpikeVpeak[k], 40.0);
    EXPECT_NEAR(SpikePeakTime[k], (s + 20) * kDt, 1e-12);
    // Half height -10 mV: crossed up at s+10 and down at s+40, 30 samples.
    EXPECT_NEAR(SpikeWidthAP[k], 1.500, 1e-9);
    EXPECT_DOUBLE_EQ(SpikeVAHP[k], -70.0);
    // From 5.025 ms after the peak (sample s+121) the recovery at +1 mV/ms is above -10 mV/ms at once.
    EXPECT_NEAR(SpikeVAHPfast[k], -70.0 + 0.05 * (121 - 64), 1e-9);
    // The interspike mean: samples from s+65 (2 ms after the detection and off the downstroke) up to the next
    // kink, or to the window's end: the recovery ramp (200 samples, mean -64.975) then the baseline.
    const std::int32_t stretchEnd = k < 5 ? s + period : last;
    const double baseline = stretchEnd - (s + 264);
    EXPECT_NEAR(SpikeVav[k], (200 * -64.975 + baseline * -60.0) / (200 + baseline), 1e-9);
  }
  EXPECT_DOUBLE_EQ(SpikePeakTime[0], 0.050);
  EXPECT_EQ(SpikeISI[6], 0.0);
}

TEST_F(AnalyzerTest, TableOfSweeps) {
  struct Case {
    const char* name;
    std::vector<double> v;
    double windowStart, windowEnd;
    int count;
  };
  sweeps::Lcg noise;
  std::vector<double> subthreshold(20001);
  for (auto& x : subthreshold) x = -60 + 3 * noise.Uniform();  // +-3 mV at 0.05 ms: slopes up to 120 mV/ms

  // Two upstrokes 0.5 ms apart, then a third 3 ms after the first.
  const std::vector<double> burst = PiecewiseLinear(3000, {{0, -60},
                                                           {1000, -60},
                                                           {1020, 40},
                                                           {1024, -40},
                                                           {1030, 30},
                                                           {1034, -60},
                                                           {1060, -60},
                                                           {1080, 40},
                                                           {1124, -70},
                                                           {1324, -60}});
  // The sweep starts on the upstroke.
  const std::vector<double> fromZero = PiecewiseLinear(1000, {{0, -60}, {20, 40}, {64, -70}, {264, -60}});

  std::vector<Case> cases;
  cases.push_back({"subthreshold noise", subthreshold, 0, 1000, 0});
  cases.push_back({"one spike", Train(3000, 1000, 400, 1), 0, 150, 1});
  cases.push_back({"burst", burst, 0, 150, 2});
  cases.push_back({"upstroke from sample 0", fromZero, 0, 50, 1});
  cases.push_back({"spike before the window", Train(3000, 500, 600, 3), 30, 150, 2});
  cases.push_back({"window ends before the sweep", Train(3000, 500, 600, 3), 0, 80, 2});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sweeps::StoreSweep(1, c.v, kDt);
    Init::WindowStart = c.windowStart;
    Init::WindowEnd = c.windowEnd;
    ASSERT_EQ(DetectSpikes(1), DetectResult::Analysed);
    EXPECT_EQ(SpikeCount, c.count);
  }
}

TEST_F(AnalyzerTest, SpikeBeforeTheWindowIsNotCountedButRestartsTheDeadTimeAndMean) {
  // Spikes at kinks 500, 1100, 1700; the first is detected at 521 (26.05 ms), before a window from 30 ms.
  sweeps::StoreSweep(1, Train(3000, 500, 600, 3), kDt);
  Init::WindowStart = 30;
  Init::WindowEnd = 150;
  DetectSpikes(1);
  ASSERT_EQ(SpikeCount, 2);
  EXPECT_NEAR(SpikeISI[1], 1121 * kDt - 0.030, 1e-12);
  EXPECT_NEAR(SpikeISI[2], 600 * kDt, 1e-12);
  EXPECT_NEAR(SpikePeakTime[1], 1120 * kDt, 1e-12);
  // The threshold search stays 5 samples after the window start and finds the kink.
  EXPECT_EQ(SpikeVTIndex[1], 1099);
}

TEST_F(AnalyzerTest, UpstrokeFromSampleZeroReadsNothingBeforeTheSweep) {
  sweeps::StoreSweep(1, PiecewiseLinear(1000, {{0, -60}, {20, 40}, {64, -70}, {264, -60}}), kDt);
  Init::WindowStart = 0;
  Init::WindowEnd = 50;
  DetectSpikes(1);
  ASSERT_EQ(SpikeCount, 1);
  // On a straight upstroke no sample has positive curvature: the search start (sample 5) stands, and the
  // threshold is the sample before it.
  EXPECT_EQ(SpikeVTIndex[1], 4);
  EXPECT_DOUBLE_EQ(SpikeVT[1], -40.0);
  EXPECT_DOUBLE_EQ(SpikeVpeak[1], 40.0);
}

TEST_F(AnalyzerTest, SpikeAtTheLastSampleReadsNothingOfAnOlderLongerSweep) {
  // An older sweep whose samples past the new end would raise the peak and deepen the AHP if read.
  std::vector<double> older(4000);
  for (std::size_t j = 0; j < older.size(); ++j) older[j] = j % 2 ? 100.0 : -100.0;
  sweeps::StoreSweep(1, older, kDt);
  // Detected at sample 1021: make that the last sample.
  sweeps::StoreSweep(1, Train(1021, 1000, 400, 1), kDt);
  Init::WindowStart = 0;
  Init::WindowEnd = 1000;
  DetectSpikes(1);
  ASSERT_EQ(SpikeCount, 1);
  EXPECT_DOUBLE_EQ(SpikeVpeak[1], 40.0);
  EXPECT_EQ(SpikeWidthAP[1], 0.0);  // never back below half height within the sweep
  EXPECT_DOUBLE_EQ(SpikeVAHP[1], -60.0);
  EXPECT_DOUBLE_EQ(SpikeVAHPfast[1], 37.5);  // the last sample of the span
}

TEST_F(AnalyzerTest, PlantedSpikesOnNoiseAreEachCountedOnce) {
  sweeps::Lcg noise;
  std::vector<std::pair<std::int32_t, double>> pts{{0, -60}};
  const std::vector<std::int32_t> planted{900, 1500, 1780, 2600, 4000, 4300, 6000};
  for (std::int32_t s : planted) sweeps::AddSpike(pts, s);
  std::vector<double> v = PiecewiseLinear(7000, pts);
  for (double& x : v) x += 0.5 * noise.Uniform();
  sweeps::StoreSweep(1, v, kDt);
  Init::WindowStart = 0;
  Init::WindowEnd = 350;
  DetectSpikes(1);
  ASSERT_EQ(SpikeCount, static_cast<int>(planted.size()));
  for (std::size_t k = 0; k < planted.size(); ++k)
    EXPECT_NEAR(SpikePeakTime[k + 1], (planted[k] + 20) * kDt, 2 * kDt) << k;
}

// A firing-clamp sweep is not analysed, but its count is its own: no reader can take the spikes of the sweep
// analysed before for its.
TEST_F(AnalyzerTest, FiringClampSweepAfterASweepWithSpikesCountsNone) {
  sweeps::StoreSweep(1, Train(3000, 1000, 400, 2), kDt);
  Init::WindowEnd = 150;
  DetectSpikes(1);
  ASSERT_EQ(SpikeCount, 2);
  const SpikeArray peaks = SpikePeakTime;
  sweeps::StoreSweep(2, Train(3000, 1000, 400, 2), kDt);
  EXPECT_EQ(DetectSpikes(2, /*firingClampSweep=*/true), DetectResult::FiringClamp);
  EXPECT_EQ(SpikeCount, 0);
  EXPECT_EQ(SpikePeakTime, peaks);  // nothing else is touched
}

TEST_F(AnalyzerTest, EachSpikePastTheLimitIsMeasuredIntoTheLastEntry) {
  // A compact spike every 100 samples (5 ms): 4101 of them.
  constexpr int kSpikes = kMaxSpikes + 1;
  std::vector<std::pair<std::int32_t, double>> pts{{0, -60}};
  for (int k = 0; k < kSpikes; ++k) {
    const std::int32_t s = 100 + 100 * k;
    pts.insert(pts.end(), {{s, -60}, {s + 10, 40}, {s + 20, -70}, {s + 40, -60}});
  }
  // The last spike is higher, and its stretch lower, so that it shows if it lands in entry 4100.
  const std::int32_t sLast = 100 + 100 * (kSpikes - 1);
  pts.back() = {sLast + 40, -60};
  pts[pts.size() - 3] = {sLast + 10, 60};
  const std::int32_t last = sLast + 100;
  std::vector<double> v = PiecewiseLinear(last, pts);
  sweeps::StoreSweep(1, v, kDt);
  Init::WindowStart = 0;
  Init::WindowEnd = last * 0.05;
  Init::SpikeCriteria[3] = 0.004;
  DetectSpikes(1);
  EXPECT_EQ(SpikeCount, kMaxSpikes);
  EXPECT_EQ(SpikesBeyondLimit, 1);
  EXPECT_NE(DetectMessage().find("4100"), std::string::npos);
  // Entry 4100 holds the 4101st spike: its peak, and its interval from the detection of spike 4099.
  EXPECT_NEAR(SpikePeakTime[kMaxSpikes], (sLast + 10) * kDt, 1e-12);
  EXPECT_DOUBLE_EQ(SpikeVpeak[kMaxSpikes], 60.0);
  EXPECT_NEAR(SpikeVTTime[kMaxSpikes], (sLast - 1) * kDt, 1e-12);
  EXPECT_NEAR(SpikeISI[kMaxSpikes], 200 * kDt, 1e-9);
  EXPECT_NEAR(SpikeISI[kMaxSpikes - 1], 100 * kDt, 1e-9);
  // Its mean potential is that of the stretch after the 4101st spike: its flat end at -60 mV.
  EXPECT_DOUBLE_EQ(SpikeVav[kMaxSpikes], -60.0);
}

namespace {

// A compact spike every 100 samples (5 ms) from sample 100, `count` of them: up to +40 mV in 0.5 ms, down to
// -70 mV and back to -60 mV.
std::vector<std::pair<std::int32_t, double>> CompactSpikes(int count) {
  std::vector<std::pair<std::int32_t, double>> pts{{0, -60}};
  for (int k = 0; k < count; ++k) {
    const std::int32_t s = 100 + 100 * k;
    pts.insert(pts.end(), {{s, -60}, {s + 10, 40}, {s + 20, -70}, {s + 40, -60}});
  }
  return pts;
}

}  // namespace

TEST_F(AnalyzerTest, TheEntryPastTheLimitTakesNoWidthOfAnEarlierSpike) {
  // The sweep ends right after the peak of the 4101st spike: it never falls back to half height.
  const std::int32_t sLast = 100 * (kMaxSpikes + 1);
  const std::int32_t last = sLast + 11;
  sweeps::StoreSweep(1, PiecewiseLinear(last, CompactSpikes(kMaxSpikes + 1)), kDt);
  Init::WindowEnd = last * 0.05;
  Init::SpikeCriteria[3] = 0.004;
  DetectSpikes(1);
  ASSERT_EQ(SpikesBeyondLimit, 1);
  EXPECT_NEAR(SpikePeakTime[kMaxSpikes], (sLast + 10) * kDt, 1e-12);
  EXPECT_EQ(SpikeWidthAP[kMaxSpikes], 0.0);
  // The 4099th's own: half height (-10 mV) crossed up at s+5 and down at s+10+50/11.
  EXPECT_NEAR(SpikeWidthAP[kMaxSpikes - 1], (5 + 50.0 / 11) * 0.05, 1e-9);
}

// After a sweep with spikes past the limit, the next sweep, not analysed, says nothing of them and has no
// spikes at all.
TEST_F(AnalyzerTest, ASweepNotAnalysedSpeaksOfNoSpikeOfTheSweepBefore) {
  struct Case {
    const char* name;
    bool firingClamp;
    double dt;
    DetectResult result;
  };
  const Case cases[] = {{"firing clamp", true, kDt, DetectResult::FiringClamp},
                        {"no sample interval", false, 0.0, DetectResult::NoSweep}};
  const std::int32_t last = 100 * (kMaxSpikes + 2);
  const std::vector<double> busy = PiecewiseLinear(last, CompactSpikes(kMaxSpikes + 1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sweeps::ResetAnalysisState();
    sweeps::StoreSweep(1, busy, kDt);
    sweeps::StoreSweep(2, std::vector<double>(1000, -60.0), kDt);
    Init::WindowEnd = last * 0.05;
    DetectSpikes(1);
    ASSERT_FALSE(DetectMessage().empty());
    Init::SweepDt = c.dt;
    EXPECT_EQ(DetectSpikes(2, c.firingClamp), c.result);
    EXPECT_EQ(DetectMessage(), "");
    EXPECT_EQ(SpikeCount, 0);
  }
}

TEST_F(AnalyzerTest, WidthOfASpikeSampledAt02msIsWithinASampleOfTheTruth) {
  // A smooth spike: raised-cosine rise of 0.6 ms from -60 to +40, then a 1.5 ms cosine fall to -70.
  const double dt = 0.0002;
  const double t0 = 0.020;
  auto shape = [&](double t) {
    const double x = (t - t0) * 1000.0;  // ms
    if (x <= 0) return -60.0;
    if (x <= 0.6) return -60.0 + 50.0 * (1 - std::cos(M_PI * x / 0.6));
    if (x <= 2.1) return -15.0 + 55.0 * std::cos(M_PI * (x - 0.6) / 1.5);
    return -70.0;
  };
  std::vector<double> v(500);
  for (std::size_t j = 0; j < v.size(); ++j) v[j] = shape(j * dt);
  sweeps::StoreSweep(1, v, dt);
  Init::WindowEnd = 100;
  DetectSpikes(1);
  ASSERT_EQ(SpikeCount, 1);
  // The true width at the level half-way between the measured threshold and peak.
  const double half = (SpikeVpeak[1] + SpikeVT[1]) / 2;
  double up = 0, down = 0;
  for (double t = t0; t < t0 + 0.003; t += 1e-8) {
    if (up == 0 && shape(t) >= half) up = t;
    if (up != 0 && down == 0 && t > t0 + 0.0006 && shape(t) <= half) down = t;
  }
  const double truth = (down - up) * 1000.0;
  EXPECT_NEAR(SpikeWidthAP[1], truth, 0.2) << "truth " << truth;
  EXPECT_GT(SpikeWidthAP[1], 0.0);
}

TEST_F(AnalyzerTest, ThresholdSmoothingThatCannotSettleFollowsTheSamples) {
  // At 0.2 ms the factor 0.2/0.1 = 2 would never settle; at 0.5 ms 5 would diverge. The curvature still
  // peaks at the kink.
  for (double dt : {0.0002, 0.0005}) {
    SCOPED_TRACE(dt);
    const std::int32_t s = 200;
    std::vector<double> v =
        PiecewiseLinear(600, {{0, -60}, {s, -60}, {s + 4, 40}, {s + 12, -70}, {s + 40, -60}});
    sweeps::StoreSweep(1, v, dt);
    Init::WindowEnd = 600 * dt * 1000;
    DetectSpikes(1);
    ASSERT_EQ(SpikeCount, 1);
    EXPECT_EQ(SpikeVTIndex[1], s - 1);
    EXPECT_TRUE(std::isfinite(SpikeVT[1]));
  }
}

TEST_F(AnalyzerTest, DetectorStepFollowsItsStates) {
  DetectorCriteria c;
  c.dt_ms = 0.05;
  TSpikeDetector d;
  // Equality with V_min neither arms nor fires.
  SpikeDetectorStep(c, d, 0.001, -35, -35, -35);
  EXPECT_EQ(d.State, 0);
  SpikeDetectorStep(c, d, 0.002, -36, -35, -35);
  EXPECT_EQ(d.State, 3);
  SpikeDetectorStep(c, d, 0.003, -30, -36, -37);  // 120 mV/ms and 60 mV/ms: rising
  EXPECT_EQ(d.State, 1);
  SpikeDetectorStep(c, d, 0.004, -29.5, -30, -36);  // slowed to 10 mV/ms, second difference -2200
  EXPECT_EQ(d.State, 2);
  EXPECT_DOUBLE_EQ(d.LastSpikeTime, 0.004);
  // Within the 1 ms dead time the detector can re-arm but not rise.
  SpikeDetectorStep(c, d, 0.0045, -40, -29.5, -30);
  EXPECT_EQ(d.State, 3);
  SpikeDetectorStep(c, d, 0.0046, -20, -40, -40);
  EXPECT_EQ(d.State, 0);
  SpikeDetectorStep(c, d, 0.0051, -40, -40, -40);
  EXPECT_EQ(d.State, 3);
  SpikeDetectorStep(c, d, 0.0052, -20, -40, -40);
  EXPECT_EQ(d.State, 1);
}

TEST_F(AnalyzerTest, NoSweepOrNoIntervalIsNotAnalysed) {
  EXPECT_EQ(DetectSpikes(3), DetectResult::NoSweep);
  EXPECT_EQ(DetectSpikes(0), DetectResult::NoSweep);
  sweeps::StoreSweep(1, Train(1000, 100, 400, 1), 0.0);
  EXPECT_EQ(DetectSpikes(1), DetectResult::NoSweep);
}

TEST_F(AnalyzerTest, SuperimposeLimitsTheSweepAndMeasuresFromTheLastPeak) {
  sweeps::StoreSweep(1, Train(3000, 1000, 400, 2), kDt);
  Init::WindowEnd = 150;
  std::vector<std::pair<double, double>> points;
  EXPECT_EQ(SuperimposeSpikes(7, points), 1);
  ASSERT_EQ(points.size(), 3000u);
  EXPECT_NEAR(points[0].first, 0.05, 1e-9);             // sample 1, before any peak
  EXPECT_NEAR(points[1020 - 1].first, 0.0, 1e-9);       // at the first peak
  EXPECT_NEAR(points[1420 + 10 - 1].first, 0.5, 1e-9);  // 10 samples after the second
  Init::NumberOfSweeps = 0;
  EXPECT_EQ(SuperimposeSpikes(1, points), 0);
  EXPECT_TRUE(points.empty());
}

TEST_F(AnalyzerTest, SuperimposedFiringClampSweepIsNeverFoldedAtAnotherSweepsSpikes) {
  // Sweep 1 spikes with peaks at 51 and 71 ms; sweep 2, a firing-clamp sweep, is not analysed after it.
  sweeps::StoreSweep(1, Train(3000, 1000, 400, 2), kDt);
  sweeps::StoreSweep(2, Train(3000, 1000, 400, 0), kDt);
  Init::WindowEnd = 150;
  std::vector<std::pair<double, double>> points;
  ASSERT_EQ(SuperimposeSpikes(1, points), 1);
  ASSERT_EQ(SpikeCount, 2);
  EXPECT_NEAR(points[1200 - 1].first, 9.0, 1e-9);  // 60 ms is 9 ms after the first peak

  ASSERT_EQ(SuperimposeSpikes(2, points, /*firingClampSweep=*/true), 2);
  ASSERT_EQ(points.size(), 3000u);
  // Every sample at its own time from the sweep start.
  for (std::size_t j = 1; j <= points.size(); j += 97) {
    ASSERT_NEAR(points[j - 1].first, j * 0.05, 1e-9) << j;
    ASSERT_DOUBLE_EQ(points[j - 1].second, -60.0) << j;
  }
  EXPECT_NEAR(points[1200 - 1].first, 60.0, 1e-9);
  EXPECT_NEAR(points[1500 - 1].first, 75.0, 1e-9);
}

TEST_F(AnalyzerTest, EverySpikeOfALongTrainIsCounted) {
  // 1000 spikes 50 ms apart over 1,000,000 samples: longer than the store, so through the core.
  constexpr std::int32_t kLast = 999999;
  std::vector<double> v(kLast + 1, -60.0);
  int planted = 0;
  for (std::int32_t s = 500; s + 300 <= kLast; s += 1000, ++planted) {
    for (int m = 0; m <= 20; ++m) v[s + m] = -60 + 5.0 * m;
    for (int m = 0; m <= 44; ++m) v[s + 20 + m] = 40 - 2.5 * m;
    for (int m = 0; m <= 200; ++m) v[s + 64 + m] = -70 + 0.05 * m;
  }
  Init::WindowEnd = kLast * 0.05;
  DetectSpikes(v.data(), kLast, kDt);
  EXPECT_EQ(SpikeCount, planted);
  for (int k = 2; k <= SpikeCount; ++k) ASSERT_NEAR(SpikeISI[k], 0.05, 1e-9) << k;
}

TEST_F(AnalyzerTest, InterspikeMeansEqualThoseOfAPlainSampleBySampleSum) {
  // The detection loop sums the interspike samples without branches; a plain loop over the public detector
  // step must give the same means to the last bit.
  sweeps::Lcg noise;
  std::vector<std::pair<std::int32_t, double>> pts{{0, -62}};
  for (std::int32_t s : {700, 1500, 2300, 4100, 5200}) sweeps::AddSpike(pts, s);
  std::vector<double> v = PiecewiseLinear(7000, pts);
  for (double& x : v) x += 0.3 * noise.Uniform();
  sweeps::StoreSweep(1, v, kDt);
  Init::WindowStart = 10;
  Init::WindowEnd = 340;
  DetectSpikes(1);
  ASSERT_EQ(SpikeCount, 5);

  const DetectorCriteria c = CriteriaFor(kDt);
  TSpikeDetector d;
  std::vector<double> means(6, 0.0);
  double sum = 0;
  long long n = 0;
  int k = 0;
  for (std::int32_t j = 1; j <= 6800; ++j) {
    const double t = j * kDt;
    SpikeDetectorStep(c, d, t, v[j], v[j - 1], v[j >= 2 ? j - 2 : 0]);
    if (d.State == 2) {
      if (n > 0) means[k] = sum / static_cast<double>(n);
      if (t > 0.010) ++k;
      sum = 0;
      n = 0;
    } else if (v[j] < -15.0 && t - d.LastSpikeTime > 0.002 && std::fabs(v[j] - v[j - 1]) < 5.0 * c.dt_ms) {
      sum += v[j];
      ++n;
    }
  }
  if (n > 0) means[k] = sum / static_cast<double>(n);
  for (int s = 1; s <= 5; ++s) EXPECT_EQ(SpikeVav[s], means[s]) << s;
}

namespace {

// A fast train of smooth spikes: from each onset a raised-cosine rise of 0.6 ms to +40 mV, a 1.5 ms fall to
// -70 mV, then recovery towards -60 mV (tau 2 ms) until the next onset, whose rise starts wherever the
// recovery has got to. Onsets in ms.
std::vector<double> SmoothTrain(const std::vector<double>& onsets, double dt, double tEnd) {
  std::vector<double> v(static_cast<std::size_t>(std::llround(tEnd / 1000.0 / dt)) + 1, -60.0);
  auto after = [](double x, double from) {  // x ms after an onset, rise starting at `from`
    if (x <= 0.6) return from + (40.0 - from) * 0.5 * (1 - std::cos(M_PI * x / 0.6));
    if (x <= 2.1) return -15.0 + 55.0 * std::cos(M_PI * (x - 0.6) / 1.5);
    return -60.0 - 10.0 * std::exp(-(x - 2.1) / 2.0);
  };
  double from = -60.0;
  for (std::size_t s = 0; s < onsets.size(); ++s) {
    const double next = s + 1 < onsets.size() ? onsets[s + 1] : 1e300;
    for (std::size_t j = 0; j < v.size(); ++j) {
      const double t = j * dt * 1000.0;
      if (t > onsets[s] && t <= next) v[j] = after(t - onsets[s], from);
    }
    if (s + 1 < onsets.size()) from = after(next - onsets[s], from);
  }
  return v;
}

}  // namespace

TEST_F(AnalyzerTest, EverySpikeOfAFastTrainIsMeasuredOnItsOwnPeak) {
  struct Case {
    std::vector<double> onsets;  // ms
    double dt;                   // s
    double windowStart;          // ms
    std::size_t uncounted = 0;   // spikes detected before the window opens
  };
  const std::vector<double> uneven{18.2, 40, 55, 66, 74, 80, 86};
  std::vector<double> regular;  // 5 to 8 ms apart
  for (double t = 10; t < 120; t += 5 + static_cast<int>(t) % 4) regular.push_back(t);
  const std::vector<Case> cases{{uneven, 0.00025, 0},
                                {uneven, 0.0001, 0},
                                {uneven, 0.00005, 0},
                                {regular, 0.00025, 0},
                                {regular, 0.0001, 0},
                                {regular, 0.00005, 0},
                                // The window opens right after the detection of the spike at 74 ms: it is not
                                // counted, and the first counted spike's look-back reaches into it.
                                {uneven, 0.00025, 75.1, 5},
                                {uneven, 0.00005, 74.9, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dt " << c.dt << " window from " << c.windowStart << " ms");
    sweeps::ResetAnalysisState();
    const double tEnd = c.onsets.back() + 10;
    const std::vector<double> v = SmoothTrain(c.onsets, c.dt, tEnd);
    sweeps::StoreSweep(1, v, c.dt);
    Init::WindowStart = c.windowStart;
    Init::WindowEnd = tEnd;
    ASSERT_EQ(DetectSpikes(1), DetectResult::Analysed);

    // Each spike's own peak: the highest sample between its onset and the next.
    std::vector<double> peaks;
    for (std::size_t s = 0; s < c.onsets.size(); ++s) {
      if (s < c.uncounted) continue;
      const double next = s + 1 < c.onsets.size() ? c.onsets[s + 1] : tEnd;
      std::size_t best = 0;
      for (std::size_t j = 0; j < v.size(); ++j) {
        const double t = j * c.dt * 1000.0;
        if (t > c.onsets[s] && t <= next && (best == 0 || v[j] > v[best])) best = j;
      }
      peaks.push_back(best * c.dt);
    }
    ASSERT_EQ(SpikeCount, static_cast<std::int32_t>(peaks.size()));
    for (std::int32_t k = 1; k <= SpikeCount; ++k) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(SpikePeakTime[k], peaks[static_cast<std::size_t>(k - 1)], 1e-9);
      EXPECT_LT(SpikeVTTime[k], SpikePeakTime[k]);
      if (k > 1) {
        EXPECT_GT(SpikeVTTime[k], SpikePeakTime[k - 1]);
        EXPECT_GT(SpikePeakTime[k], SpikePeakTime[k - 1]);
      }
      // The threshold lies on the spike's own rise, below its peak by most of the spike's height.
      EXPECT_LT(SpikeVT[k], -20.0);
    }
  }
}

namespace {

// A Hodgkin-Huxley membrane (squid kinetics run phi times as fast as at 6.3 degrees) kicked into a spike by a
// 0.5 ms current pulse at each onset (ms): a fast upstroke from about -45 mV, a rounded peak near +40 mV and
// an undershoot below rest, the shape of a real train; at phi 6 a fast-spiking cell that follows onsets 2 ms
// apart. Integrated every 1 us and sampled every `usPerSample` us from 0 to tEnd (ms).
std::vector<double> HHTrain(const std::vector<double>& onsets, double tEnd, double phi = 2.0,
                            long long usPerSample = 10) {
  constexpr double h = 0.001, pulse = 80.0;  // ms, uA/cm2
  const long long kPerSample = usPerSample;
  const long long steps = std::llround(tEnd / h);
  auto rate = [](double scale, double y) {
    return std::fabs(y) < 1e-7 ? scale : scale * y / (1.0 - std::exp(-y));
  };
  auto gate = [phi](double x, double a, double b) {
    const double inf = a / (a + b);
    return inf + (x - inf) * std::exp(-phi * (a + b) * h);
  };
  double V = -65, m = 0.0529, hGate = 0.5961, n = 0.3177;
  std::vector<double> v;
  v.reserve(static_cast<std::size_t>(steps / kPerSample) + 1);
  std::size_t next = 0;
  for (long long s = 0; s <= steps; ++s) {
    if (s % kPerSample == 0) v.push_back(V);
    const double t = static_cast<double>(s) * h;
    while (next < onsets.size() && t >= onsets[next] + 0.5) ++next;
    const bool on = next < onsets.size() && t >= onsets[next];
    const double I = 120 * m * m * m * hGate * (V - 50) + 36 * n * n * n * n * (V + 77) + 0.3 * (V + 54.387);
    const double am = rate(1.0, (V + 40) / 10), bm = 4 * std::exp(-(V + 65) / 18);
    const double ah = 0.07 * std::exp(-(V + 65) / 20), bh = 1 / (1 + std::exp(-(V + 35) / 10));
    const double an = rate(0.1, (V + 55) / 10), bn = 0.125 * std::exp(-(V + 65) / 80);
    V += h * ((on ? pulse : 0.0) - I);
    m = gate(m, am, bm);
    hGate = gate(hGate, ah, bh);
    n = gate(n, an, bn);
  }
  return v;
}

struct MeasuredSpike {
  double detected;              // s
  double peak;                  // s
  std::int32_t threshold = -1;  // sample
};

// The plain rule, kept here to count what it gets wrong (window from 0): the detector; the threshold by
// maximal curvature at most 8 ms back, its smoothing factors as they come; the peak searched from the
// threshold until a private detector, having seen this spike, sees the next upstroke - that sample included.
std::vector<MeasuredSpike> PlainRuleSpikes(const std::vector<double>& V, double dt, double windowEnd) {
  const DetectorCriteria c = CriteriaFor(dt);
  const double delta = dt * 1000.0;
  const auto last = static_cast<std::int32_t>(V.size()) - 1;
  const std::int32_t nEnd = std::min(static_cast<std::int32_t>(windowEnd / 1000.0 / dt), last);
  const auto nWin = static_cast<std::int32_t>(Init::SpikeCriteria[3] / dt);
  std::vector<MeasuredSpike> spikes;
  TSpikeDetector d;
  for (std::int32_t i = 1; i <= nEnd; ++i) {
    SpikeDetectorStep(c, d, i * dt, V[i], V[i - 1], V[std::max(i - 2, 0)]);
    if (d.State != 2) continue;
    const std::int32_t start = std::max(5, i - static_cast<std::int32_t>(0.008 / dt));
    double d1 = (V[start + 1] - V[start]) / delta;
    double d2 = (V[start + 1] - 2 * V[start] + V[start - 1]) / (delta * delta);
    double kappaMax = 0;
    std::int32_t best = start;
    for (std::int32_t j = start; j <= std::min(i, last - 1); ++j) {
      d2 += ((V[j + 1] - 2 * V[j] + V[j - 1]) / (delta * delta) - d2) * (delta / 0.1);
      d1 += ((V[j + 1] - V[j]) / delta - d1) * (delta / 0.5);
      const double kappa = d2 / std::pow(CurvatureScale * CurvatureScale + d1 * d1, 1.5);
      if (d1 > 1e-6 && kappa > kappaMax) {
        kappaMax = kappa;
        best = j;
      }
    }
    const std::int32_t i0 = best - 1;
    double Vpeak = V[i0], tpeak = i0 * dt;
    TSpikeDetector own{1, -888};
    bool seen = false;
    for (std::int32_t j = i0 + 1; j < last; ++j) {
      if (V[j] > Vpeak) {
        Vpeak = V[j];
        tpeak = j * dt;
      }
      SpikeDetectorStep(c, own, j * dt, V[j], V[j - 1], V[j - 2]);
      seen = seen || own.State == 2;
      if (j == i0 + nWin || (own.State == 1 && seen) || j * dt > windowEnd / 1000.0) break;
    }
    spikes.push_back({i * dt, tpeak, i0});
  }
  return spikes;
}

// The spikes of the last analysed sweep as (detection, peak).
std::vector<MeasuredSpike> AnalysedSpikes() {
  std::vector<MeasuredSpike> spikes;
  double detected = Init::WindowStart / 1000.0;
  for (std::int32_t k = 1; k <= SpikeCount; ++k) {
    detected += SpikeISI[static_cast<std::size_t>(k)];
    const auto i = static_cast<std::size_t>(k);
    spikes.push_back({detected, SpikePeakTime[i], SpikeVTIndex[i]});
  }
  return spikes;
}

// A planted train and what each spike's own peak is: the highest sample after its onset up to the next
// onset, found without the detector.
struct PlantedTrain {
  std::vector<double> onsets;    // ms
  std::vector<double> ownPeaks;  // s

  PlantedTrain(const std::vector<double>& at, const std::vector<double>& v, double dt) : onsets(at) {
    for (std::size_t s = 0; s < onsets.size(); ++s) {
      const double next = s + 1 < onsets.size() ? onsets[s + 1] : 1e300;
      std::size_t best = 0;
      for (std::size_t j = 0; j < v.size(); ++j) {
        const double t = static_cast<double>(j) * dt * 1000.0;
        if (t > onsets[s] && t <= next && (best == 0 || v[j] > v[best])) best = j;
      }
      ownPeaks.push_back(static_cast<double>(best) * dt);
    }
  }
  // The planted spike whose stretch holds time t (s); -1 before the first onset.
  int SpikeAt(double t) const {
    return static_cast<int>(std::upper_bound(onsets.begin(), onsets.end(), t * 1000.0) - onsets.begin()) - 1;
  }
  // How many of the spikes are not on the peak of the planted spike they were detected in.
  int OffTheirOwnPeak(const std::vector<MeasuredSpike>& spikes) const {
    int wrong = 0;
    for (const MeasuredSpike& s : spikes) {
      const int planted = SpikeAt(s.detected);
      if (planted < 0 || std::fabs(s.peak - ownPeaks[static_cast<std::size_t>(planted)]) > 1e-9) ++wrong;
    }
    return wrong;
  }
};

}  // namespace

// Trains of smooth spikes and of Hodgkin-Huxley spikes (clean and on noise), 5 to 25 ms apart, sampled every
// 0.02 to 0.5 ms: every counted spike is measured on its own peak, its threshold on its own rise after the
// peak before it. Each shape's table holds hard cases: trains where the plain rule gets some spike wrong.
TEST_F(AnalyzerTest, TrainsAtEverySampleIntervalAreMeasuredOnTheirOwnPeaks) {
  struct Shape {
    const char* name;
    bool hh;
    double noise;  // mV either side
  };
  const Shape shapes[] = {
      {"smooth", false, 0.0}, {"Hodgkin-Huxley", true, 0.0}, {"Hodgkin-Huxley on noise", true, 0.5}};
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    int plainWrong = 0;
    for (double spacing : {5.0, 8.0, 10.0, 15.0, 25.0}) {
      // 30 spikes, each onset a little later in its period than the one before, so that the samples meet the
      // spikes at every phase.
      std::vector<double> onsets;
      for (int s = 0; s < 30; ++s) onsets.push_back(10.0 + s * spacing + 0.037 * (s % 7));
      const double tEnd = onsets.back() + spacing;
      const std::vector<double> fine = shape.hh ? HHTrain(onsets, tEnd) : SmoothTrain(onsets, 0.00001, tEnd);
      for (int every : {2, 5, 10, 25, 30, 40, 50}) {  // samples of 0.01 ms
        const double dt = every * 0.00001;
        SCOPED_TRACE(testing::Message() << shape.name << ", " << spacing << " ms apart, sampled every "
                                        << every / 100.0 << " ms");
        std::vector<double> v;
        sweeps::Lcg noise;
        for (std::size_t j = 0; j < fine.size(); j += static_cast<std::size_t>(every))
          v.push_back(fine[j] + shape.noise * noise.Uniform());
        const PlantedTrain train(onsets, v, dt);
        sweeps::ResetAnalysisState();
        sweeps::StoreSweep(1, v, dt);
        Init::WindowEnd = tEnd;
        ASSERT_EQ(DetectSpikes(1), DetectResult::Analysed);

        const std::vector<MeasuredSpike> ours = AnalysedSpikes();
        const int wrong = train.OffTheirOwnPeak(ours);
        const int plain = train.OffTheirOwnPeak(PlainRuleSpikes(v, dt, tEnd));
        EXPECT_EQ(wrong, 0) << SpikeCount << " spikes, " << wrong << " not on their own peak; the plain rule "
                            << plain;
        plainWrong += plain;
        // Down to 0.3 ms a sample every spike is seen; coarser, a narrow peak can fall between samples.
        if (dt <= 0.0003) {
          EXPECT_EQ(SpikeCount, 30);
        }
        for (std::int32_t k = 1; k <= SpikeCount; ++k) {
          SCOPED_TRACE(k);
          const auto i = static_cast<std::size_t>(k);
          EXPECT_LT(SpikeVT[i], SpikeVpeak[i]);
          EXPECT_LT(SpikeVTTime[i], SpikePeakTime[i]);
          // Between spikes these trains stay below V_min: a fast AHP above it would be read on the next
          // spike's upstroke.
          EXPECT_LT(SpikeVAHPfast[i], Init::SpikeCriteria[0]);
          if (k > 1) {
            EXPECT_GT(SpikeVTTime[i], SpikePeakTime[i - 1]);
            // Each in a planted spike of its own.
            EXPECT_NE(train.SpikeAt(ours[i - 1].detected), train.SpikeAt(ours[i - 2].detected));
          }
        }
      }
    }
    EXPECT_GT(plainWrong, 0);
  }
}

namespace {

// One spike x ms from its peak: a ramp from rest to -55 mV, a 0.5 ms upstroke to a rounded peak of
// 26.332 mV, a 1.2 ms fall to -75 mV and the after-hyperpolarisation back towards rest (tau 4 ms).
double SpikeShape(double x) {
  if (x <= -1.5) return -65.0;
  if (x <= -0.5) return -65.0 + 10.0 * (x + 1.5) * (x + 1.5);
  if (x <= 0) return -55.0 + 81.332 * std::sin(M_PI / 2 * (x + 0.5) / 0.5);
  if (x <= 1.2) return -24.334 + 50.666 * std::cos(M_PI * x / 1.2);
  return -65.0 - 10.0 * std::exp(-(x - 1.2) / 4.0);
}

}  // namespace

// Six identical spikes at 40 Hz sampled every 0.5 ms: the sample where the next upstroke is seen is that
// spike's peak, equal to this one's but for the last bit. Each spike keeps its own peak, and so the next
// threshold search starts at the right place.
TEST_F(AnalyzerTest, FortyHertzTrainAtHalfAMillisecondKeepsEachSpikeOnItsOwnPeak) {
  const double dt = 0.0005;
  const std::vector<double> peaks{0.022, 0.047, 0.072, 0.097, 0.122, 0.147};
  std::vector<double> v(400);
  for (std::size_t j = 0; j < v.size(); ++j) {
    const double t = static_cast<double>(j) * dt;
    std::size_t s = 0;
    while (s + 1 < peaks.size() && t > peaks[s + 1] - 0.0015) ++s;
    v[j] = SpikeShape((t - peaks[s]) * 1000.0);
  }
  sweeps::StoreSweep(1, v, dt);
  Init::WindowEnd = 199;
  ASSERT_EQ(DetectSpikes(1), DetectResult::Analysed);
  ASSERT_EQ(SpikeCount, 6);
  for (std::size_t k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(SpikePeakTime[k], peaks[k - 1], 1e-12);
    EXPECT_NEAR(SpikeVpeak[k], 26.332, 1e-9);
    // The threshold at the foot of the ramp, 2 ms before the peak: -65 mV from rest, just below on the
    // after-hyperpolarisation of the spike before.
    EXPECT_NEAR(SpikeVTTime[k], peaks[k - 1] - 0.002, 1e-12);
    EXPECT_NEAR(SpikeVT[k], k == 1 ? -65.0 : SpikeShape(23.0), 1e-9);
    EXPECT_NEAR(SpikeVAHP[k], SpikeShape(1.5), 1e-9);
    EXPECT_GT(SpikeWidthAP[k], 0.5);
    if (k > 1) {
      EXPECT_NEAR(SpikeISI[k], 0.025, 1e-12);
    }
  }
}

namespace {

// What a counted spike's own samples are, from the planted onsets and the samples alone: its peak is the
// highest sample after its onset up to the next onset; the spike before it lasts until that spike's
// potential is first back below V_min after its peak.
struct OwnSamples {
  bool ownSpike = false;  // in a planted spike no other counted spike is in
  std::int32_t peak = -1;
  std::int32_t firstAfterPrevious = 0;
};

std::vector<OwnSamples> OwnSamplesOf(const PlantedTrain& train, const std::vector<double>& v, double dt,
                                     const std::vector<MeasuredSpike>& spikes) {
  const auto last = static_cast<std::int32_t>(v.size()) - 1;
  auto firstLaterThan = [&](double ms) {
    std::int32_t j = 0;
    while (j <= last && !(j * dt * 1000.0 > ms)) ++j;
    return j;
  };
  std::vector<int> planted;
  for (const MeasuredSpike& s : spikes) planted.push_back(train.SpikeAt(s.detected));
  std::vector<OwnSamples> own(spikes.size());
  std::int32_t previousEnd = 0;
  for (std::size_t k = 0; k < spikes.size(); ++k) {
    const int p = planted[k];
    const bool alone = (k == 0 || planted[k - 1] != p) && (k + 1 == spikes.size() || planted[k + 1] != p);
    if (p < 0 || !alone) continue;
    const auto next = static_cast<std::size_t>(p) + 1;
    const std::int32_t from = firstLaterThan(train.onsets[next - 1]);
    const std::int32_t to = next < train.onsets.size() ? firstLaterThan(train.onsets[next]) - 1 : last;
    std::int32_t peak = from;
    for (std::int32_t j = from; j <= to; ++j)
      if (v[static_cast<std::size_t>(j)] > v[static_cast<std::size_t>(peak)]) peak = j;
    own[k] = {true, peak, previousEnd};
    previousEnd = peak;
    while (previousEnd < last && !(v[static_cast<std::size_t>(previousEnd)] < Init::SpikeCriteria[0]))
      ++previousEnd;
  }
  return own;
}

// Neither threshold nor peak on the spike before, the threshold not after the peak. When the detector sees
// every spike of the train, the peak is the highest sample of the spike's own; a spike it never sees is no
// spike to the analysis, which measures it as part of the one before (and looks back over it for a
// threshold).
bool OnItsOwnSamples(const MeasuredSpike& s, const OwnSamples& own, double dt, bool everySpikeSeen) {
  const auto peak = static_cast<std::int32_t>(std::llround(s.peak / dt));
  return own.ownSpike && (peak == own.peak || !everySpikeSeen) && s.threshold >= own.firstAfterPrevious &&
         s.threshold <= peak;
}

}  // namespace

// Fast trains of smooth and of fast-spiking Hodgkin-Huxley spikes, 2 to 25 ms apart, clean and on 1-3 mV of
// noise, sampled every 0.02 to 0.5 ms: no spike's threshold or peak lies on the spike before it, and each
// peak is the highest sample of its own spike. Where the threshold the rule finds in the full look-back lies
// on the spike's own samples, it is the threshold measured.
TEST_F(AnalyzerTest, NoisyFastTrainsMeasureEverySpikeOnItsOwnSamples) {
  int row = 0;
  for (bool hh : {false, true}) {
    for (double spacing : {2.0, 2.5, 3.0, 4.0, 5.0, 8.0, 12.0, 25.0}) {
      std::vector<double> onsets;
      for (int s = 0; s < 30; ++s) onsets.push_back(10.0 + s * spacing + 0.037 * (s % 7));
      const double tEnd = onsets.back() + spacing;
      const std::vector<double> fine = hh ? HHTrain(onsets, tEnd, 6.0, 1) : std::vector<double>{};
      for (int us : {20, 33, 50, 100, 200, 300, 500}) {
        const double dt = us * 1e-6;
        std::vector<double> clean;
        if (hh) {
          for (std::size_t j = 0; j < fine.size(); j += static_cast<std::size_t>(us))
            clean.push_back(fine[j]);
        } else {
          clean = SmoothTrain(onsets, dt, tEnd);
        }
        for (double noiseMv : {0.0, 1.0, 2.0, 3.0}) {
          SCOPED_TRACE(testing::Message()
                       << (hh ? "fast-spiking Hodgkin-Huxley" : "smooth") << ", " << spacing
                       << " ms apart, sampled every " << us / 1000.0 << " ms, noise " << noiseMv << " mV");
          sweeps::Lcg noise;
          noise.state += static_cast<std::uint64_t>(++row);
          std::vector<double> v = clean;
          for (double& x : v) x += noiseMv * noise.Uniform();
          const PlantedTrain train(onsets, v, dt);
          Init::WindowEnd = tEnd;
          DetectSpikes(v.data(), static_cast<std::int32_t>(v.size()) - 1, dt);

          const std::vector<MeasuredSpike> ours = AnalysedSpikes();
          const std::vector<OwnSamples> own = OwnSamplesOf(train, v, dt, ours);
          const bool everySpikeSeen = ours.size() == onsets.size();
          int off = 0;
          for (std::size_t k = 0; k < ours.size(); ++k)
            off += !OnItsOwnSamples(ours[k], own[k], dt, everySpikeSeen);
          EXPECT_EQ(off, 0) << off << " of " << SpikeCount << " spikes off their own samples";
          if (us <= 100) {
            EXPECT_EQ(SpikeCount, 30);
          }
          // Below 0.2 ms a sample both smoothings settle, as the rule has them.
          if (us < 200) {
            const std::vector<MeasuredSpike> plain = PlainRuleSpikes(v, dt, tEnd);
            ASSERT_EQ(plain.size(), ours.size());
            for (std::size_t k = 0; k < ours.size(); ++k)
              if (OnItsOwnSamples({ours[k].detected, ours[k].peak, plain[k].threshold}, own[k], dt,
                                  everySpikeSeen)) {
                EXPECT_EQ(ours[k].threshold, plain[k].threshold) << k;
              }
          }
        }
      }
    }
  }
}
