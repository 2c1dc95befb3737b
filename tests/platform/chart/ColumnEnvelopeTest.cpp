#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/chart/ColumnEnvelope.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A 101 x 101 pixel plot: x and y in 0..100 map one unit to one pixel, y upwards.
TChartFrame UnitFrame() {
  TChartFrame f;
  f.plot = QRectF(10.5, 20.5, 100, 100);
  f.xMin = 0;
  f.xScale = 1;
  f.yMin[0] = 0;
  f.yScale[0] = 1;
  return f;
}

TEST(ColumnEnvelope, ManyPointsInOneColumnBecomeOneVerticalRun) {
  // 1000 points within x 50.0 .. 50.4 swinging between y 10 and 90, then one point further right.
  std::vector<double> xs, ys;
  for (int i = 0; i < 1000; ++i) {
    xs.push_back(50 + i * 0.0004);
    ys.push_back(i == 500 ? 90 : (i == 700 ? 10 : 40));
  }
  xs.push_back(60);
  ys.push_back(40);
  for (bool sorted : {false, true}) {
    TLineEnvelope env;
    BuildLineEnvelope(xs.data(), ys.data(), 0, xs.size(), UnitFrame(), TVertAxis::Left, env, sorted);
    ASSERT_EQ(env.polylines.size(), 1u);
    EXPECT_TRUE(env.segments.empty());
    const QPolygonF& poly = env.polylines[0];
    ASSERT_EQ(poly.size(), 5);  // first, min, max, last of column 50, then column 60
    const double bottom = 120.5;
    EXPECT_DOUBLE_EQ(poly[0].x(), 60.5);
    EXPECT_DOUBLE_EQ(poly[1].y(), bottom - 90);  // highest value = smallest pixel row
    EXPECT_DOUBLE_EQ(poly[2].y(), bottom - 10);
    EXPECT_DOUBLE_EQ(poly[3].y(), bottom - 40);
    EXPECT_EQ(poly[4], QPointF(70.5, bottom - 40));
  }
}

TEST(ColumnEnvelope, NonFiniteValueInsideAColumnBreaksTheLineOnEveryPath) {
  std::vector<double> xs, ys;
  for (int k = 0; k < 100; ++k) {
    xs.push_back(50 + k * 0.001);
    ys.push_back(k == 50 ? kNaN : (k == 70 ? std::numeric_limits<double>::infinity() : k * 0.5));
  }
  for (bool sorted : {false, true}) {
    TLineEnvelope env;
    BuildLineEnvelope(xs.data(), ys.data(), 0, xs.size(), UnitFrame(), TVertAxis::Left, env, sorted);
    ASSERT_EQ(env.polylines.size(), 3u) << sorted;
    EXPECT_DOUBLE_EQ(env.polylines[0].back().y(), 120.5 - 49 * 0.5) << sorted;
    EXPECT_DOUBLE_EQ(env.polylines[2].back().y(), 120.5 - 99 * 0.5) << sorted;
  }
}

TEST(ColumnEnvelope, NonFiniteValuesBreakTheLine) {
  const std::vector<double> xs = {10, 20, 30, 40, kNaN, 60};
  const std::vector<double> ys = {5, 5, kNaN, 5, 5, 5};
  TLineEnvelope env;
  BuildLineEnvelope(xs.data(), ys.data(), 0, xs.size(), UnitFrame(), TVertAxis::Left, env);
  ASSERT_EQ(env.polylines.size(), 3u);
  EXPECT_EQ(env.polylines[0].size(), 2);
  EXPECT_EQ(env.polylines[1].size(), 1);
  EXPECT_EQ(env.polylines[2].size(), 1);
}

TEST(ColumnEnvelope, LinesLeavingThePlotAreClippedAtItsBorder) {
  // From far left to the middle, then far off to the right and up: two clipped pieces.
  const std::vector<double> xs = {-1000, 50, 1e9};
  const std::vector<double> ys = {50, 50, 1e12};
  TLineEnvelope env;
  const TChartFrame f = UnitFrame();
  BuildLineEnvelope(xs.data(), ys.data(), 0, xs.size(), f, TVertAxis::Left, env);
  ASSERT_EQ(env.segments.size(), 2u);
  const QRectF clip = f.plot.adjusted(-1, -1, 1, 1);
  for (const QLineF& s : env.segments) {
    EXPECT_TRUE(clip.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(s.p1()));
    EXPECT_TRUE(clip.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(s.p2()));
  }
  EXPECT_DOUBLE_EQ(env.segments[0].p1().x(), clip.left());
  EXPECT_DOUBLE_EQ(env.segments[0].p1().y(), f.PixelY(50));
}

TEST(ColumnEnvelope, VisibleRangeKeepsOneNeighbourEachSide) {
  const std::vector<double> xs = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  struct Case {
    double lo, hi;
    std::size_t begin, end;
  } cases[] = {
      {2.5, 5.5, 2, 7}, {-5, 100, 0, 10}, {3, 3, 2, 5}, {20, 30, 9, 10}, {-3, -1, 0, 1}, {5.5, 2.5, 2, 7},
  };
  for (const Case& c : cases) {
    std::size_t b, e;
    VisibleRange(xs.data(), xs.size(), c.lo, c.hi, b, e);
    EXPECT_EQ(b, c.begin) << c.lo << ".." << c.hi;
    EXPECT_EQ(e, c.end) << c.lo << ".." << c.hi;
  }
}

TEST(ColumnEnvelope, DistinctPixelsDrawEachPixelOnce) {
  const std::vector<double> xs = {10, 10.2, 10.4, 11, kNaN, 500, 30};
  const std::vector<double> ys = {10, 10.1, 10.2, 10, 10, 10, kNaN};
  std::vector<std::size_t> indices;
  const auto pixels =
      DistinctPixels(xs.data(), ys.data(), 0, xs.size(), UnitFrame(), TVertAxis::Left, 2, &indices);
  ASSERT_EQ(pixels.size(), 2u);
  EXPECT_EQ(indices, (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(pixels[0], QPointF(20.5, 110.5));
}

TEST(ColumnEnvelope, SortedDistinctPixelsMatchThePointByPointPath) {
  // A dense noisy trace running past both sides of the plot and off its top.
  std::vector<double> xs, ys;
  for (int k = 0; k < 20000; ++k) {
    xs.push_back(-10 + k * 0.006);
    ys.push_back(50 + 60 * std::sin(k * 0.01) + (k * 7919 % 100) * 0.05);
  }
  const TChartFrame f = UnitFrame();
  const auto point = DistinctPixels(xs.data(), ys.data(), 0, xs.size(), f, TVertAxis::Left, 3);
  const auto sorted =
      DistinctPixels(xs.data(), ys.data(), 0, xs.size(), f, TVertAxis::Left, 3, nullptr, true);
  auto key = [](const std::vector<QPointF>& v) {
    std::vector<std::pair<double, double>> out;
    for (const QPointF& p : v) out.push_back({p.x(), p.y()});
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_GT(point.size(), 500u);
  // Points right on a column border may fall to either side; nothing else may differ.
  const auto a = key(point), b = key(sorted);
  EXPECT_NEAR(static_cast<double>(a.size()), static_cast<double>(b.size()), a.size() * 0.02);
  std::size_t common = 0;
  for (const auto& p : b) common += std::binary_search(a.begin(), a.end(), p) ? 1 : 0;
  EXPECT_GE(common, b.size() * 98 / 100);
}

TEST(ColumnEnvelope, ClipSegmentCases) {
  const QRectF r(0, 0, 10, 10);
  struct Case {
    QPointF a, b;
    bool visible;
    QPointF ca, cb;
  } cases[] = {
      {{1, 1}, {5, 5}, true, {1, 1}, {5, 5}}, {{-10, 5}, {20, 5}, true, {0, 5}, {10, 5}},
      {{-10, -10}, {-1, 20}, false, {}, {}},  {{5, -5}, {5, 5}, true, {5, 0}, {5, 5}},
      {{20, 20}, {30, 30}, false, {}, {}},
  };
  for (const Case& c : cases) {
    QPointF a = c.a, b = c.b;
    ASSERT_EQ(ClipSegment(a, b, r), c.visible) << c.a.x() << "," << c.a.y();
    if (!c.visible) continue;
    EXPECT_EQ(a, c.ca);
    EXPECT_EQ(b, c.cb);
  }
}

}  // namespace
