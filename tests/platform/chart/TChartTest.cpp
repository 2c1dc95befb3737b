#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <cmath>
#include <limits>
#include <vector>

#include "ChartTestUtil.h"
#include "platform/chart/TChart.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);

// ---- spikes in a million points ----

struct SpikeCase {
  const char* name;
  bool fastLine;
  double spike;     // the one sample that differs from the zero baseline
  bool descending;  // x falling from point to point: the path without binary search
  bool zoomed;      // bottom axis fixed round the spike: the binary-searched stretch
};

class SpikeTest : public ::testing::TestWithParam<SpikeCase> {};

TEST_P(SpikeTest, NarrowSpikeReachesItsExtremePixel) {
  const SpikeCase& c = GetParam();
  constexpr int kPoints = 1'000'000;
  constexpr int kSpikeIndex = 654'321;
  TChart chart;
  chart.SetLegendVisible(false);
  TLineSeries* s =
      c.fastLine ? chart.AddSeries<TFastLineSeries>("V", kRed) : chart.AddSeries<TLineSeries>("V", kRed);
  s->Reserve(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    const double x = (c.descending ? kPoints - 1 - i : i) * 0.001;
    s->AddXY(x, i == kSpikeIndex ? c.spike : 0.0);
  }
  EXPECT_EQ(s->XSorted(), !c.descending);
  const double xSpike = s->XValue(kSpikeIndex);
  if (c.zoomed) chart.BottomAxis().SetMinMax(xSpike - 100, xSpike + 50);

  const QRect rect(0, 0, 800, 400);
  const QImage image = chart.Render(rect.size());
  const TChartFrame f = chart.Layout(rect).frame;
  const int px = static_cast<int>(std::floor(f.PixelX(xSpike)));
  const int peak = static_cast<int>(std::floor(f.PixelY(c.spike)));
  const int base = static_cast<int>(std::floor(f.PixelY(0)));
  EXPECT_TRUE(HasColorNear(image, px, peak, kRed)) << "spike extreme missing";
  // The spike is the only thing reaching that row, and the baseline runs from border to border.
  EXPECT_LE(CountColor(image, kRed, QRect(0, peak, 800, 1)), 3);
  const QRectF area = f.Area();
  EXPECT_TRUE(HasColorNear(image, static_cast<int>(area.left()), base, kRed, 0));
  EXPECT_TRUE(HasColorNear(image, static_cast<int>(area.right()) - 1, base, kRed, 0));
}

INSTANTIATE_TEST_SUITE_P(Chart, SpikeTest,
                         ::testing::Values(SpikeCase{"fastUp", true, 100, false, false},
                                           SpikeCase{"fastDown", true, -100, false, false},
                                           SpikeCase{"lineUp", false, 100, false, false},
                                           SpikeCase{"descendingDown", true, -100, true, false},
                                           SpikeCase{"zoomedUp", true, 100, false, true},
                                           SpikeCase{"descendingZoomed", false, 100, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- axes ----

TEST(ChartAxis, AutomaticRangesFollowTheActiveSeriesOfEachAxis) {
  TChart chart;
  auto* left = chart.AddSeries<TLineSeries>("V");
  auto* right = chart.AddSeries<TPointSeries>("G");
  auto* hidden = chart.AddSeries<TLineSeries>("hidden");
  right->SetVertAxis(TVertAxis::Right);
  left->AddXY(0, -70);
  left->AddXY(kNaN, 500);  // non-finite points take no part
  left->AddXY(10, -40);
  left->AddXY(5, std::numeric_limits<double>::infinity());
  right->AddXY(-2, 3);
  right->AddXY(4, 8);
  hidden->AddXY(-100, 1000);
  hidden->SetActive(false);

  struct Case {
    const TChartAxis& axis;
    double min, max;
  } cases[] = {{chart.LeftAxis(), -70, -40}, {chart.RightAxis(), 3, 8}, {chart.BottomAxis(), -2, 10}};
  for (const Case& c : cases) {
    EXPECT_TRUE(c.axis.Automatic());
    EXPECT_DOUBLE_EQ(c.axis.Minimum(), c.min);
    EXPECT_DOUBLE_EQ(c.axis.Maximum(), c.max);
  }
  hidden->SetActive(true);
  EXPECT_DOUBLE_EQ(chart.BottomAxis().Minimum(), -100);
  EXPECT_DOUBLE_EQ(chart.LeftAxis().Maximum(), 1000);
}

TEST(ChartAxis, ExtentsOfBarsAndBubbles) {
  TChart chart;
  auto* bars = chart.AddSeries<TBarSeries>("bins");
  bars->AddXY(1, 5);
  bars->AddXY(2, 7);
  bars->AddXY(3, 6);
  EXPECT_DOUBLE_EQ(chart.LeftAxis().Minimum(), 0);  // bars stand on zero
  EXPECT_DOUBLE_EQ(chart.LeftAxis().Maximum(), 7);
  EXPECT_DOUBLE_EQ(chart.BottomAxis().Minimum(), 0.5);
  EXPECT_DOUBLE_EQ(chart.BottomAxis().Maximum(), 3.5);
  bars->SetActive(false);
  auto* bubbles = chart.AddSeries<TBubbleSeries>("cells");
  bubbles->AddBubble(1, 0, 1, kBlue);
  bubbles->AddBubble(15, 0, 1);
  bubbles->AddBubble(7, 0, kNaN);  // kept, drawn as a dot
  EXPECT_DOUBLE_EQ(chart.LeftAxis().Minimum(), -1);
  EXPECT_DOUBLE_EQ(chart.LeftAxis().Maximum(), 1);
  EXPECT_DOUBLE_EQ(bubbles->RadiusValue(2), 0);
}

TEST(ChartAxis, FixedLimitsAreStoredAsGiven) {
  TChart chart;
  auto* s = chart.AddSeries<TLineSeries>("V");
  s->AddXY(0, 1);
  s->AddXY(10, 2);
  TChartAxis& axis = chart.BottomAxis();

  axis.SetMinMax(20, 5);  // a caller moving both limits passes through min > max
  EXPECT_FALSE(axis.Automatic());
  EXPECT_DOUBLE_EQ(axis.Minimum(), 20);
  EXPECT_DOUBLE_EQ(axis.Maximum(), 5);
  const QRect rect(0, 0, 300, 200);
  TChartFrame f = chart.Layout(rect).frame;  // drawn as the range between the two
  EXPECT_DOUBLE_EQ(f.xMin, 5);
  EXPECT_NEAR(f.ValueX(f.plot.right()), 20, 1e-9);
  EXPECT_FALSE(chart.Render(rect.size()).isNull());

  axis.SetMinMax(kNaN, 3);  // refused
  EXPECT_DOUBLE_EQ(axis.Minimum(), 20);
  axis.SetMinimum(std::numeric_limits<double>::infinity());
  EXPECT_DOUBLE_EQ(axis.Minimum(), 20);

  axis.SetMinMax(3, 3);  // an empty range is drawn widened round the value
  f = chart.Layout(rect).frame;
  EXPECT_TRUE(std::isfinite(f.xScale) && f.xScale > 0);
  EXPECT_LT(f.ValueX(f.plot.left()), 3);
  EXPECT_GT(f.ValueX(f.plot.right()), 3);

  axis.SetAutomatic(true);
  EXPECT_DOUBLE_EQ(axis.Minimum(), 0);
  EXPECT_DOUBLE_EQ(axis.Maximum(), 10);

  axis.SetMaximum(4);  // one fixed end, the other still follows the data
  EXPECT_TRUE(axis.AutomaticMinimum());
  EXPECT_FALSE(axis.AutomaticMaximum());
  EXPECT_DOUBLE_EQ(axis.Minimum(), 0);
  EXPECT_DOUBLE_EQ(axis.Maximum(), 4);
}

TEST(ChartAxis, ExtremeRangesDrawWithoutTrouble) {
  const double ranges[][2] = {{-1e300, 1e300}, {1e-300, 2e-300}, {0, 0}, {1e15, 1e15 + 1}, {-5e-7, 5e-7}};
  for (const auto& r : ranges) {
    TChart chart;
    auto* s = chart.AddSeries<TLineSeries>("V");
    s->AddXY(r[0], r[0]);
    s->AddXY(r[1], r[1]);
    const TChartLayout L = chart.Layout(QRect(0, 0, 400, 300));
    EXPECT_TRUE(std::isfinite(L.frame.xScale) && L.frame.xScale > 0) << r[0];
    EXPECT_TRUE(std::isfinite(L.frame.yScale[0]) && L.frame.yScale[0] > 0) << r[0];
    EXPECT_LT(L.ticks[0].size(), 50u);
    EXPECT_FALSE(chart.Render(QSize(400, 300)).isNull());
  }
  // Sizes too small for any plot still draw, and an empty size gives an empty image.
  TChart chart;
  chart.SetTitle("tiny");
  chart.AddSeries<TLineSeries>("V")->AddXY(1, 1);
  for (QSize size : {QSize(1, 1), QSize(3, 40), QSize(200, 2)}) EXPECT_EQ(chart.Render(size).size(), size);
  EXPECT_TRUE(chart.Render(QSize(0, 10)).isNull());
}

TEST(ChartAxis, RightAxisShowsOnlyWithASeriesOnIt) {
  TChart chart;
  chart.RightAxis().SetTitle("I");
  chart.AddSeries<TLineSeries>("V")->AddXY(0, 1);
  const QRect rect(0, 0, 400, 300);
  EXPECT_FALSE(chart.Layout(rect).rightAxisShown);  // a title alone shows no meaningless range
  chart.AddSeries<TPointSeries>("G")->SetVertAxis(TVertAxis::Right);
  EXPECT_TRUE(chart.Layout(rect).rightAxisShown);
}

TEST(ChartAxis, LeastSideWidthsKeepStackedChartsInLine) {
  // Two charts whose vertical labels need different widths, one with a right axis in use and one without.
  TChart potential, currents;
  potential.AddSeries<TLineSeries>("V")->AddXY(0, -65);
  potential.Series(0)->AddXY(1000, 20);
  currents.AddSeries<TLineSeries>("Icom")->AddXY(0, 0);
  currents.Series(0)->AddXY(1000, 12345.5);
  auto* g = currents.AddSeries<TPointSeries>("G");
  g->SetVertAxis(TVertAxis::Right);
  g->AddXY(0, 1);
  const QRect rect(0, 0, 800, 300);
  EXPECT_NE(potential.Layout(rect).frame.plot, currents.Layout(rect).frame.plot);
  for (TChart* c : {&potential, &currents}) {
    c->SetLegendAlignment(TLegendAlignment::Top);  // as on the main window: the legend takes no width
    c->SetMinSideWidths(90, 90);
  }
  EXPECT_EQ(potential.Layout(rect).frame.plot.left(), currents.Layout(rect).frame.plot.left());
  EXPECT_EQ(potential.Layout(rect).frame.plot.right(), currents.Layout(rect).frame.plot.right());
}

// ---- series ----

TEST(ChartSeries, PointsCanBeDeletedAndCleared) {
  TChart chart;
  auto* s = chart.AddSeries<TPointSeries>("Pointer");
  EXPECT_EQ(s->AddXY(0, 0), 0);
  EXPECT_EQ(s->AddXY(5, 50), 1);
  EXPECT_EQ(s->AddXY(2, 1), 2);
  EXPECT_FALSE(s->XSorted());
  s->Delete(s->Count() - 1);  // the moving marker: delete the last, add the new one
  s->Delete(7);               // out of range: ignored
  EXPECT_EQ(s->Count(), 2);
  EXPECT_DOUBLE_EQ(chart.LeftAxis().Maximum(), 50);
  s->Delete(1);  // the extreme goes, the range follows
  EXPECT_DOUBLE_EQ(chart.LeftAxis().Maximum(), 0);
  EXPECT_TRUE(std::isnan(s->XValue(3)));
  s->Clear();
  EXPECT_EQ(s->Count(), 0);
  EXPECT_TRUE(s->XSorted());
}

TEST(ChartSeries, AMovedSeriesKeepsItsPointsAndSettingsAndCountsInItsNewChartOnly) {
  TChart from, to;
  auto* s = from.AddSeries<TLineSeries>("V", kRed);
  auto* stays = from.AddSeries<TLineSeries>("Icom", kBlue);
  stays->AddXY(0, 1);
  s->AddXY(0, -70);
  s->AddXY(1, 40);
  s->SetLineWidth(2);
  from.MoveSeriesTo(s, to);
  EXPECT_EQ(s->ParentChart(), &to);
  EXPECT_EQ(from.SeriesCount(), 1);
  EXPECT_EQ(to.IndexOfSeries(s), 0);
  EXPECT_EQ(s->Count(), 2);
  EXPECT_EQ(s->Title(), "V");
  EXPECT_EQ(s->SeriesColor(), kRed);
  EXPECT_EQ(s->LineWidth(), 2);
  EXPECT_DOUBLE_EQ(to.LeftAxis().Minimum(), -70);
  EXPECT_DOUBLE_EQ(from.LeftAxis().Maximum(), 1);
  from.MoveSeriesTo(s, to);  // not from's any more: nothing happens
  EXPECT_EQ(to.SeriesCount(), 1);
  to.MoveSeriesTo(s, from);
  EXPECT_EQ(from.IndexOfSeries(s), 1);
  EXPECT_EQ(to.SeriesCount(), 0);
}

TEST(ChartSeries, PointerSizesAreBounded) {
  TChart chart;
  auto* s = chart.AddSeries<TLineSeries>("V");
  TSeriesPointer p = s->Pointer();
  p.HorizSize = -3;
  p.VertSize = 100000;
  s->SetPointer(p);
  EXPECT_EQ(s->Pointer().HorizSize, 0);
  EXPECT_LE(s->Pointer().VertSize, 64);
}

TEST(ChartSeries, LineMarkersShowOnlyWherePointsAreSparse) {
  struct Case {
    const char* name;
    bool pointSeries;
    int points;
    double zoomTo;  // > 0: the bottom axis fixed to [0, zoomTo]
    bool markers;
  } cases[] = {
      {"dense line", false, 20000, 0, false},  // marks at every point would thicken the line into a band
      {"sparse line", false, 12, 0, true},
      {"dense line zoomed in", false, 20000, 11, true},
      {"dense points", true, 20000, 0, true},  // a point series is nothing but its marks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TChart chart;
    chart.SetLegendVisible(false);
    TLineSeries* s =
        c.pointSeries ? chart.AddSeries<TPointSeries>("V", kRed) : chart.AddSeries<TLineSeries>("V", kRed);
    s->SetPointer({.Visible = true, .HorizSize = 2, .VertSize = 2, .Style = TPointerStyle::Circle});
    for (int i = 0; i < c.points; ++i) s->AddXY(i, 0);
    chart.LeftAxis().SetMinMax(-1, 1);
    if (c.zoomTo > 0) chart.BottomAxis().SetMinMax(0, c.zoomTo);
    const QRect rect(0, 0, 600, 300);
    const TChartFrame f = chart.Layout(rect).frame;
    EXPECT_EQ(s->MarkersShown(f), c.markers);
    // Two rows above the line only a mark reaches.
    const int above = static_cast<int>(std::lround(f.PixelY(0))) - 2;
    EXPECT_EQ(CountColor(chart.Render(rect.size()), kRed, QRect(0, above - 1, 600, 2)) > 0, c.markers);
  }
}

TEST(ChartSeries, LineSwitchLeavesTheMarkersAlone) {
  TChart chart;
  chart.SetLegendVisible(false);
  auto* s = chart.AddSeries<TLineSeries>("Estimated I", kRed);
  s->SetPointer({.Visible = true, .HorizSize = 2, .VertSize = 2, .Style = TPointerStyle::Rectangle});
  for (int i = 0; i < 20000; ++i) s->AddXY(i, i % 2 ? 1 : -1);
  chart.LeftAxis().SetMinMax(-2, 2);
  const QRect rect(0, 0, 600, 300);
  const TChartFrame f = chart.Layout(rect).frame;
  ASSERT_TRUE(s->LinesVisible());
  EXPECT_FALSE(s->MarkersShown(f));
  // Half-way between the two levels only the zigzag joining them draws.
  const int middle = static_cast<int>(std::lround(f.PixelY(0)));
  EXPECT_GT(CountColor(chart.Render(rect.size()), kRed, QRect(0, middle - 1, 600, 3)), 0);
  s->SetLinesVisible(false);
  EXPECT_FALSE(s->LinesVisible());
  EXPECT_TRUE(s->MarkersShown(f));
  EXPECT_EQ(CountColor(chart.Render(rect.size()), kRed, QRect(0, middle - 1, 600, 3)), 0);
  EXPECT_GT(CountColor(chart.Render(rect.size()), kRed), 0);
  s->SetLinesVisible(true);
  EXPECT_GT(CountColor(chart.Render(rect.size()), kRed, QRect(0, middle - 1, 600, 3)), 0);
}

TEST(ChartSeries, HiddenSeriesIsNotDrawnNorListed) {
  TChart chart;
  auto* red = chart.AddSeries<TLineSeries>("Icom", kRed);
  auto* blue = chart.AddSeries<TLineSeries>("Ireal", kBlue);
  for (int i = 0; i <= 100; ++i) {
    red->AddXY(i, std::sin(i * 0.1));
    blue->AddXY(i, std::cos(i * 0.1));
  }
  const QSize size(400, 300);
  EXPECT_GT(CountColor(chart.Render(size), kRed), 50);
  red->SetActive(false);
  const QImage image = chart.Render(size);
  EXPECT_EQ(CountColor(image, kRed), 0);
  EXPECT_GT(CountColor(image, kBlue), 50);
  const auto items = chart.Layout(QRect(QPoint(), size)).legendItems;
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].first, blue);
}

TEST(ChartSeries, NonFinitePointLeavesAGap) {
  TChart chart;
  chart.SetLegendVisible(false);
  auto* s = chart.AddSeries<TFastLineSeries>("V", kRed);
  for (int i = 0; i <= 10; ++i) s->AddXY(i, i == 5 ? kNaN : 1.0);
  chart.LeftAxis().SetMinMax(0, 2);
  const QRect rect(0, 0, 400, 300);
  const QImage image = chart.Render(rect.size());
  const TChartFrame f = chart.Layout(rect).frame;
  const int row = static_cast<int>(std::floor(f.PixelY(1)));
  EXPECT_TRUE(HasColorNear(image, static_cast<int>(f.PixelX(2)), row, kRed, 0));
  EXPECT_TRUE(HasColorNear(image, static_cast<int>(f.PixelX(8)), row, kRed, 0));
  EXPECT_FALSE(HasColorNear(image, static_cast<int>(f.PixelX(5)), row, kRed, 2));
}

TEST(ChartSeries, KindsDrawWhereTheirDataIs) {
  TChart chart;
  chart.SetLegendVisible(false);
  chart.BottomAxis().SetMinMax(0, 100);
  chart.LeftAxis().SetMinMax(0, 100);
  const QColor green(0, 200, 0), yellow(255, 255, 0), cyan(0, 255, 255), grey(128, 128, 128);
  auto* bars = chart.AddSeries<TBarSeries>("bars", grey);
  bars->AddXY(10, 40);
  bars->AddXY(20, 60);
  auto* bubbles = chart.AddSeries<TBubbleSeries>("cells", kRed);
  bubbles->AddBubble(50, 50, 5, green);  // per-point colour
  bubbles->AddBubble(70, 50, 5);         // series colour
  auto* points = chart.AddSeries<TPointSeries>("marks", kBlue);
  points->AddXY(30, 90);
  points->AddXY(40, 90, yellow);
  auto* shape = chart.AddSeries<TChartShape>("Ring", cyan);
  shape->SetBounds(80, 10, 95, 30);
  shape->SetText("x");

  const QRect rect(0, 0, 500, 400);
  const QImage image = chart.Render(rect.size());
  const TChartFrame f = chart.Layout(rect).frame;
  struct Probe {
    double x, y;
    QColor color;
  } probes[] = {{10, 20, grey}, {20, 50, grey},  {15, 33, Qt::white}, {50, 50, green},
                {70, 50, kRed}, {30, 90, kBlue}, {40, 90, yellow},    {82, 12, cyan}};
  for (const Probe& p : probes)
    EXPECT_TRUE(
        HasColorNear(image, static_cast<int>(f.PixelX(p.x)), static_cast<int>(f.PixelY(p.y)), p.color, 0))
        << p.x << "," << p.y;
}

TEST(ChartSeries, BorderedMarksAreOutlinedInBlackOnTheirOwnColour) {
  TChart chart;
  chart.SetLegendVisible(false);
  chart.BottomAxis().SetMinMax(0, 100);
  chart.LeftAxis().SetMinMax(0, 100);
  const QColor green(0, 200, 0);
  auto* cells = chart.AddSeries<TBubbleSeries>("cells", green);
  cells->AddBubble(50, 50, 40);
  auto* one = chart.AddSeries<TPointSeries>("series colour", green);
  one->AddXY(40, 50);
  auto* each = chart.AddSeries<TPointSeries>("own colours", kBlue);
  each->AddXY(60, 50, green);
  const QRect rect(0, 0, 500, 400);
  const TChartFrame f = chart.Layout(rect).frame;
  const int y = static_cast<int>(f.PixelY(50));
  const QRect around40(static_cast<int>(f.PixelX(40)) - 6, y - 6, 13, 13);
  const QRect around60(static_cast<int>(f.PixelX(60)) - 6, y - 6, 13, 13);
  EXPECT_EQ(CountColor(chart.Render(rect.size()), Qt::black, around40), 0);  // lost in the cell
  for (TPointSeries* s : {one, each}) {
    TSeriesPointer p = s->Pointer();
    p.Border = true;
    s->SetPointer(p);
  }
  const QImage image = chart.Render(rect.size());
  EXPECT_GE(CountColor(image, Qt::black, around40), 16);
  EXPECT_GE(CountColor(image, Qt::black, around60), 16);
  EXPECT_TRUE(HasColorNear(image, static_cast<int>(f.PixelX(60)), y, green, 0));  // filled inside
}

// ---- legend ----

TEST(ChartLegend, ListsActiveTitledSeriesAndTakesItsSpace) {
  TChart chart;
  auto* a = chart.AddSeries<TLineSeries>("V, exp.");
  chart.AddSeries<TLineSeries>("");  // untitled series are not listed
  auto* c = chart.AddSeries<TPointSeries>("Spikes");
  a->AddXY(0, 0);
  c->AddXY(1, 1);
  const QRect rect(0, 0, 500, 300);
  TChartLayout L = chart.Layout(rect);
  ASSERT_EQ(L.legendItems.size(), 2u);
  EXPECT_EQ(L.legendItems[0].first, a);
  EXPECT_EQ(L.legendItems[1].first, c);
  const double rightLegendWidth = L.frame.plot.width();

  chart.SetLegendAlignment(TLegendAlignment::Top);
  L = chart.Layout(rect);
  EXPECT_GT(L.frame.plot.width(), rightLegendWidth);
  EXPECT_LT(L.legend.bottom(), L.frame.plot.top());
  const double topLegendTop = L.frame.plot.top();

  chart.SetLegendVisible(false);
  L = chart.Layout(rect);
  EXPECT_TRUE(L.legendItems.empty());
  EXPECT_LT(L.frame.plot.top(), topLegendTop);
}

// At its readable size a chart holds a plot of kReadablePlot beside its axes and every legend entry whole;
// much narrower, the plot is smaller or the legend cut.
TEST(ChartLegend, AtItsReadableSizeThePlotAndEveryLegendEntryRead) {
  struct Case {
    const char* name;
    TLegendAlignment legend;
    bool rightAxis;
    QString title;
  };
  const Case cases[] = {
      {"right legend, two axes", TLegendAlignment::Right, true, ""},
      {"right legend, one axis, a title", TLegendAlignment::Right, false, "Histogram"},
      {"legend on top", TLegendAlignment::Top, true, ""},
  };
  for (const Case& c : cases) {
    TChart chart;
    chart.SetTitle(c.title);
    chart.SetLegendAlignment(c.legend);
    chart.LeftAxis().SetTitle("Rate (Hz)");
    chart.BottomAxis().SetTitle("I/G_L (mV)");
    chart.RightAxis().SetTitle("N of spikes");
    for (int k = 0; k < 6; ++k) chart.AddSeries<TLineSeries>(QString("ISI[%1]").arg(k))->AddXY(k, 100 * k);
    auto* count = chart.AddSeries<TLineSeries>("N of spikes, the whole train");
    count->AddXY(0, 40);
    if (c.rightAxis) count->SetVertAxis(TVertAxis::Right);
    count->SetActive(false);  // a hidden curve's entry counts: it comes back with a click
    const QSize readable = chart.ReadableSize();
    count->SetActive(true);
    TChartLayout L = chart.Layout(QRect(QPoint(0, 0), readable));
    EXPECT_GE(L.frame.plot.width(), TChart::kReadablePlot.width() - 1) << c.name;
    EXPECT_GE(L.frame.plot.height(), TChart::kReadablePlot.height() - 1) << c.name;
    EXPECT_FALSE(L.legendCut) << c.name;
    EXPECT_EQ(L.legendItems.size(), 7u) << c.name;
    EXPECT_LE(L.legend.bottom(), readable.height()) << c.name;
    L = chart.Layout(QRect(0, 0, readable.width() * 2 / 3, readable.height()));
    EXPECT_TRUE(L.legendCut || L.frame.plot.width() < TChart::kReadablePlot.width() - 1) << c.name;
  }
}

// ---- mouse ----

void SendMouse(TChart& chart, QEvent::Type type, QPointF pos, Qt::MouseButton button) {
  const Qt::MouseButtons buttons =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, pos, chart.mapToGlobal(pos), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(&chart, &event);
}

TEST(ChartMouse, DoubleClickReportsTheSeriesHit) {
  TChart chart;
  chart.resize(400, 300);
  auto* flat = chart.AddSeries<TLineSeries>("flat", kRed);
  auto* marks = chart.AddSeries<TPointSeries>("marks", kBlue);
  for (int i = 0; i <= 10; ++i) flat->AddXY(i, 1);
  marks->AddXY(8, 3);
  chart.LeftAxis().SetMinMax(0, 4);
  chart.BottomAxis().SetMinMax(0, 10);
  // The handlers hide the series, as the windows do with their curves.
  int flatCalls = 0;
  flat->OnDblClick = [&](TChartSeries& s) {
    ++flatCalls;
    s.SetActive(false);
  };
  std::vector<TChartSeries*> reported;
  int chartClicks = 0;
  QObject::connect(&chart, &TChart::SeriesDblClick, [&](TChartSeries* s) { reported.push_back(s); });
  QObject::connect(&chart, &TChart::DblClick, [&] { ++chartClicks; });

  const TChartLayout L = chart.Layout(chart.rect());
  const QPointF onLine = L.frame.Pixel(3.3, 1) + QPointF(0, 2);  // a couple of pixels off still hits
  const QPointF onMark = L.frame.Pixel(8, 3);
  const QPointF empty = L.frame.Pixel(5, 2.5);
  EXPECT_EQ(chart.SeriesAt(empty.toPoint()), nullptr);

  SendMouse(chart, QEvent::MouseButtonDblClick, onLine, Qt::LeftButton);
  SendMouse(chart, QEvent::MouseButtonDblClick, onLine, Qt::LeftButton);  // now hidden: no hit
  SendMouse(chart, QEvent::MouseButtonDblClick, onMark, Qt::LeftButton);
  SendMouse(chart, QEvent::MouseButtonDblClick, empty, Qt::LeftButton);
  EXPECT_EQ(flatCalls, 1);
  EXPECT_FALSE(flat->Active());
  EXPECT_EQ(reported, (std::vector<TChartSeries*>{flat, marks}));
  EXPECT_EQ(chartClicks, 4);

  // The legend entry of a series counts as the series.
  const TChartLayout after = chart.Layout(chart.rect());
  ASSERT_EQ(after.legendItems.size(), 1u);
  EXPECT_EQ(chart.SeriesAt(after.legendItems[0].second.center().toPoint()), marks);
}

TEST(ChartMouse, DragZoomsAndDraggingBackRestores) {
  TChart chart;
  chart.resize(400, 300);
  auto* s = chart.AddSeries<TLineSeries>("V");
  for (int i = 0; i <= 100; ++i) s->AddXY(i, i);
  const TChartFrame f = chart.Layout(chart.rect()).frame;
  const QPointF a = f.Pixel(20, 80), b = f.Pixel(60, 30);
  SendMouse(chart, QEvent::MouseButtonPress, a, Qt::LeftButton);
  SendMouse(chart, QEvent::MouseMove, b, Qt::LeftButton);
  SendMouse(chart, QEvent::MouseButtonRelease, b, Qt::LeftButton);
  EXPECT_TRUE(chart.Zoomed());
  EXPECT_FALSE(chart.BottomAxis().Automatic());
  EXPECT_NEAR(chart.BottomAxis().Minimum(), 20, 1);
  EXPECT_NEAR(chart.BottomAxis().Maximum(), 60, 1);
  EXPECT_NEAR(chart.LeftAxis().Minimum(), 30, 1);
  EXPECT_NEAR(chart.LeftAxis().Maximum(), 80, 1);

  SendMouse(chart, QEvent::MouseButtonPress, b, Qt::LeftButton);
  SendMouse(chart, QEvent::MouseButtonRelease, a, Qt::LeftButton);
  EXPECT_FALSE(chart.Zoomed());
  EXPECT_TRUE(chart.BottomAxis().Automatic());
  EXPECT_DOUBLE_EQ(chart.BottomAxis().Maximum(), 100);

  // Limits set by the program after a zoom are not overwritten by undoing that zoom.
  SendMouse(chart, QEvent::MouseButtonPress, a, Qt::LeftButton);
  SendMouse(chart, QEvent::MouseButtonRelease, b, Qt::LeftButton);
  chart.BottomAxis().SetMinMax(10, 20);
  SendMouse(chart, QEvent::MouseButtonPress, b, Qt::LeftButton);
  SendMouse(chart, QEvent::MouseButtonRelease, a, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(chart.BottomAxis().Minimum(), 10);
  EXPECT_DOUBLE_EQ(chart.BottomAxis().Maximum(), 20);
}

TEST(ChartMouse, RightDragPans) {
  TChart chart;
  chart.resize(400, 300);
  auto* s = chart.AddSeries<TLineSeries>("V");
  s->AddXY(0, 0);
  s->AddXY(100, 100);
  const TChartFrame f = chart.Layout(chart.rect()).frame;
  const QPointF from = f.Pixel(50, 50), to = f.Pixel(40, 50);
  SendMouse(chart, QEvent::MouseButtonPress, from, Qt::RightButton);
  SendMouse(chart, QEvent::MouseMove, to, Qt::RightButton);
  SendMouse(chart, QEvent::MouseButtonRelease, to, Qt::RightButton);
  // Mouse positions are whole pixels.
  const double pixel = 1 / f.xScale;
  EXPECT_NEAR(chart.BottomAxis().Minimum(), 10, pixel);
  EXPECT_NEAR(chart.BottomAxis().Maximum(), 110, pixel);
  EXPECT_NEAR(chart.BottomAxis().Maximum() - chart.BottomAxis().Minimum(), 100, 1e-9);
  EXPECT_NEAR(chart.LeftAxis().Minimum(), 0, pixel);
}

// ---- clipboard ----

TEST(ChartClipboard, CopyToBMPPutsTheChartImageOnTheClipboard) {
  TChart chart;
  chart.resize(320, 200);
  auto* s = chart.AddSeries<TLineSeries>("V", kRed);
  s->AddXY(0, 0);
  s->AddXY(1, 1);
  QGuiApplication::clipboard()->clear();
  chart.CopyToBMP();
  const QImage image = QGuiApplication::clipboard()->image();
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(320, 200));
  EXPECT_GT(CountColor(image, kRed), 20);
}

}  // namespace
