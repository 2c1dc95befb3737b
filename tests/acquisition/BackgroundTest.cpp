#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "RunControlFixture.h"
#include "acquisition/Background.h"

namespace {

using namespace Init_DC;

TEST(BackgroundTimes, NearMultipleIsTheStepNearestEachMultiple) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double time, period, step;
    bool near;
  } cases[] = {
      {0, 1, 0.1, true},         // step 0 counts
      {0.3, 0.1, 0.1, true},     // 3 x 0.1 lands just above 0.3 ...
      {30 * 0.1, 1, 0.1, true},  // ... or a product just off an integer
      {0.30000000000000004, 0.1, 0.1, true},
      {0.29999999999999999, 0.1, 0.1, true},
      {0.05, 0.1, 0.1, false},  // exactly half a step: not nearer than half a step
      {0.2, 1, 0.1, false},
      {999.9, 1000, 0.1, false},
      {1000, 1000, 0.1, true},
      {7, 0, 0.1, true},  // dt_draw = 0: every step; T_end = 0 never divides by zero
      {7, -2, 0.1, false},
      {8, -2, 0.1, true},
      {7, nan, 0.1, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Background::NearMultiple(c.time, c.period, c.step), c.near)
        << c.time << " " << c.period << " " << c.step;
}

TEST(BackgroundTimes, LogWindowFollowsTheTrace) {
  struct Case {
    double time, epoch, lo, hi;
  } cases[] = {
      {500, 10000, 0, 10},     // Epoch longer than the trace so far: [0, Epoch]
      {25000, 10000, 15, 25},  // then it follows the trace
      {25000, 0, 0, 25},       // no Epoch: the whole trace so far
      {25000, -5, 0, 25},     {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    double lo = -1, hi = -1;
    Background::LogWindowAt(c.time, c.epoch, lo, hi);
    EXPECT_DOUBLE_EQ(lo, c.lo) << c.time << " " << c.epoch;
    EXPECT_DOUBLE_EQ(hi, c.hi) << c.time << " " << c.epoch;
  }
}

class BackgroundTrace : public RunControlFiles {
 protected:
  void SetUp() override {
    RunControlFiles::SetUp();
    Measurement::Choices.ProtocolItemIndex = 0;
    T_end = 1;  // the log window moves every 10 steps
    dt_draw = 0;
    Epoch = 10000;
    Background::SetSink({.ShowLogWindow = [this] { ++shows; },
                         .AddLogPoint = [this](const Background::LogPoint& p) { points.push_back(p); },
                         .PostLogBatch = {},
                         .MoveLogWindow =
                             [this](double lo, double hi) {
                               windows.push_back({lo, hi});
                             }});
    // "Stop" on the third message processing: at step 20.
    trace->onProcessMessages = [this] {
      if (trace->processedMessages == 1) firstI_end = i_end;
      if (trace->processedMessages == 3) RunControl::Stop();
    };
  }
  int shows = 0;
  std::vector<Background::LogPoint> points;
  std::vector<std::pair<double, double>> windows;
  std::int32_t firstI_end = 0;
};

TEST_F(BackgroundTrace, StopEndsTheTraceWithTheStepsSoFar) {
  trace->card.ScriptReads({{0, -0.6, 0.01}, {0, -0.61, 0.02}});
  ASSERT_TRUE(RunControl::RunOnce().ran);
  EXPECT_EQ(firstI_end, Background::kPlottedTraceSteps);
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(StepIndex, 20);
  ASSERT_EQ(points.size(), 21u);  // dt_draw = 0: a point every step
  EXPECT_DOUBLE_EQ(points[20].t, 20 * 0.1 / 1000);
  for (const Background::LogPoint& p : points) EXPECT_EQ(p.Icom, 0);
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_DOUBLE_EQ(windows[2].first, 0);
  EXPECT_DOUBLE_EQ(windows[2].second, 10);
  // Plotted and written, with every step that ran.
  EXPECT_EQ(plots, 1);
  const std::vector<std::string> names = TraceNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(LineCount(names[0]), 21);
  EXPECT_NE(names[0].find(".bg"), std::string::npos);
}

TEST_F(BackgroundTrace, NoPlotsMovesTheWindowButNeitherPlotsNorWrites) {
  Measurement::Choices.NoPlotsInBackground = true;
  for (bool series : {false, true}) {
    SCOPED_TRACE(series ? "Run Series" : "Run Once");
    trace->processedMessages = 0;
    points.clear();
    windows.clear();
    ASSERT_TRUE(series ? RunControl::RunSeries() : RunControl::RunOnce().ran);
    EXPECT_EQ(firstI_end, 36000000);  // one hour of 0.1 ms steps
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(windows.size(), 3u);
    EXPECT_EQ(plots, 0);
    EXPECT_TRUE(ListLines().empty());
  }
}

TEST_F(BackgroundTrace, ThreadModeBatchesLogPointsAndWindowMovesWithoutLosingAny) {
  std::vector<Background::LogBatch> batches;
  Background::SetSink({.ShowLogWindow = {},
                       .AddLogPoint = [this](const Background::LogPoint& p) { points.push_back(p); },
                       .PostLogBatch = [&](Background::LogBatch&& b) { batches.push_back(b); },
                       .MoveLogWindow =
                           [this](double lo, double hi) {
                             windows.push_back({lo, hi});
                           }});
  AcqTime = 0.1;
  T_end = 0;  // the window moves every step: still one batch at a time
  Epoch = 1;
  Background::BackgroundInit();
  IfInThread = 1;
  for (int n = 0; n < 100; ++n) {
    StepIndex = n;
    CurrentTime = n * AcqTime;
    MembraneV = -n;
    Background::BackgroundStep();
    if (n == 49) Background::LogPointsHandled();
  }
  Background::FlushLogPoints();
  IfInThread = 0;
  EXPECT_TRUE(points.empty());
  EXPECT_TRUE(windows.empty());
  ASSERT_EQ(batches.size(), 3u);  // step 0; steps 1..50 after the GUI took the first; the rest at the end
  EXPECT_EQ(batches[0].points.size(), 1u);
  EXPECT_EQ(batches[1].points.size(), 50u);
  std::vector<double> v;
  for (const auto& b : batches) {
    EXPECT_TRUE(b.moveWindow);
    for (const Background::LogPoint& p : b.points) v.push_back(p.V);
  }
  ASSERT_EQ(v.size(), 100u);
  for (int n = 0; n < 100; ++n) EXPECT_EQ(v[n], -n);  // each point carries its own step's values
  // The latest window: 99 x 0.1 ms with an Epoch of 1 ms.
  EXPECT_DOUBLE_EQ(batches[2].minimumS, (99 * 0.1 - 1) / 1000);
  Background::LogPointsHandled();
}

}  // namespace
