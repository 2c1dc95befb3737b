// The main window's trace plots: thinning by dt_draw, the point cap, the command points, the artifact and
// Na and K charts, the axis buttons and the visibility commands.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <vector>

#include "MainWindowFixture.h"

using namespace Init_DC;

namespace {

// Adds the global trace arrays to the fixture's fresh window and clears, on teardown, every sample
// a test wrote, since those arrays outlive each test.
class TracePlotTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // The trace arrays must exist before FillTrace writes into them; ASSERT_TRUE ends the test
    // here otherwise.
    ASSERT_TRUE(EnsureTraceArrays());
  }
  void TearDown() override {
    // Inclusive bound: FillTrace writes samples 0..last, and filled_ holds the largest last of any
    // fill.
    for (std::size_t i = 0; i <= filled_; ++i)
      t[i] = V[i] = Icom[i] = Ireal[i] = ArtifactsVcorr[i] = ArtifactsG1[i] = 0;
    MainWindowTest::TearDown();
  }
  // A trace of samples 0..last at `step` ms: V = n, Icom = 2n, Ireal = 3n.
  void FillTrace(std::int32_t last, double step) {
    // The sampling step, the same spacing written into t, and i_end, the last sample index
    // PlotTrace visits (StepIndex ends at it).
    AcqTime = step;
    i_end = last;
    for (std::int32_t n = 0; n <= last; ++n) {
      const auto i = static_cast<std::size_t>(n);
      t[i] = n * step;
      V[i] = n;
      Icom[i] = 2.0 * n;
      Ireal[i] = 3.0 * n;
      ArtifactsVcorr[i] = -n;
      ArtifactsG1[i] = 0.5 * n;
    }
    // A max, so that a shorter fill after a longer one, as in the point-cap test, does not shrink
    // the range teardown clears.
    filled_ = std::max(filled_, static_cast<std::size_t>(last));
  }
  // PlotTrace takes dt_draw from "dt_draw, ms=" (ClearPlots).
  void Plot(double dtDraw) {
    form->DDSpinEdit27->SetValue(dtDraw);
    form->PlotTrace();
  }

  std::size_t filled_ = 0;
};

}  // namespace

// A sample is drawn when it lies within half a step of a multiple of dt_draw: with a 0.1 ms step
// and dt_draw 0.3, 0.34 is 0.04 from 0.3 and drawn, while 0.36 and 0.4 are 0.06 and 0.1 from it
// and not; dt_draw 0.04 is below the half step 0.05, so every sample is drawn.
TEST(SampleIsDrawn, ThinsToTheSampleNearestEachMultiple) {
  struct Case {
    double time, dtDraw, acqTime;
    bool drawn;
  };
  // 310 * 0.03 comes out a hair below 9.3 in floating point; 311 * 0.03 is 0.03 past it, beyond
  // the 0.015 half step.
  const Case cases[] = {
      {0.7, 0, 0.1, true},  // dt_draw 0: every sample
      {0.0, 0.3, 0.1, true},
      {0.3, 0.3, 0.1, true},
      {0.4, 0.3, 0.1, false},
      {0.34, 0.3, 0.1, true},
      {0.36, 0.3, 0.1, false},
      {0.7, 0.04, 0.1, true},         // below half a step: every sample
      {0.3, -1, 0.1, false},          // negative: none
      {5.0, 1e-320, 0.1, true},       // a quotient beyond any number: still every sample
      {310 * 0.03, 0.3, 0.03, true},  // a hair below the multiple 9.3: still its sample
      {311 * 0.03, 0.3, 0.03, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DCUnit1::SampleIsDrawn(c.time, c.dtDraw, c.acqTime), c.drawn) << c.time << " " << c.dtDraw;
}

TEST_F(TracePlotTest, PlotTraceThinsByDtDraw) {
  struct Case {
    double dtDraw;
    int points;
  };
  // 101 samples at 0.1 ms, t = 0 .. 10 ms.
  const Case cases[] = {{0, 101}, {0.04, 101}, {0.5, 21}, {1, 11}, {-1, 0}};
  FillTrace(100, 0.1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dtDraw);
    Plot(c.dtDraw);
    EXPECT_EQ(form->LineSeries2->Count(), c.points);
    EXPECT_EQ(form->LineSeries4->Count(), c.points);
    EXPECT_EQ(form->LineSeries6->Count(), c.points);
    EXPECT_EQ(form->Series12->Count(), c.points / 10);
  }
  Plot(1);
  // With dt_draw 1, point 3 is sample 30: t = 3, V = 30, Icom = 60, Ireal = 90.
  EXPECT_DOUBLE_EQ(form->LineSeries2->XValue(3), 3);
  EXPECT_DOUBLE_EQ(form->LineSeries2->YValue(3), 30);
  EXPECT_DOUBLE_EQ(form->LineSeries4->YValue(3), 60);
  EXPECT_DOUBLE_EQ(form->LineSeries6->YValue(3), 90);
  // The scalars are left at the last sample visited.
  EXPECT_EQ(StepIndex, 100);
  EXPECT_DOUBLE_EQ(MembraneV, 100);
}

TEST_F(TracePlotTest, PlotTraceStopsAtThePointCapAndSaysSo) {
  // 1,000,001 samples at 0.01 ms span 10 s; the cap of 560,001 points reaches only samples
  // 0..560,000, that is 5.6 s, as the label says.
  FillTrace(1000000, 0.01);
  Plot(0);
  EXPECT_EQ(form->LineSeries2->Count(), DCUnit1::kMaxPlotPoints);
  EXPECT_DOUBLE_EQ(form->LineSeries2->YValue(DCUnit1::kMaxPlotPoints - 1), DCUnit1::kMaxPlotPoints - 1);
  EXPECT_EQ(StepIndex, DCUnit1::kMaxPlotPoints - 1);
  EXPECT_EQ(
      form->Label85->text().toStdString(),
      "Plotted: only the first 5.6 s of 10.0 s (a plot keeps 560,001 points); the recording holds the whole "
      "trace.");
  // The whole trace plotted, up to the cap itself or thinned below it: nothing to say.
  Plot(0.02);
  EXPECT_EQ(form->Label85->text().toStdString(), " ");
  // A trace of exactly kMaxPlotPoints samples fills the cap without passing it, so no message.
  FillTrace(DCUnit1::kMaxPlotPoints - 1, 0.01);
  Plot(0);
  EXPECT_EQ(form->LineSeries2->Count(), DCUnit1::kMaxPlotPoints);
  EXPECT_EQ(form->Label85->text().toStdString(), " ");
}

TEST_F(TracePlotTest, CurveSwitchesChooseTheSeries) {
  FillTrace(49, 0.1);
  // With both switches off the V series still gets all 50 samples while LineSeries6, Series12 and
  // Series13 stay empty.
  form->CheckBox4->setChecked(false);
  form->CheckBox3->setChecked(false);
  Plot(0);
  EXPECT_EQ(form->LineSeries2->Count(), 50);
  EXPECT_EQ(form->LineSeries6->Count(), 0);
  EXPECT_EQ(form->Series12->Count(), 0);
  EXPECT_EQ(form->Series13->Count(), 0);

  // The log window's point message adds one point with its command I and G.
  form->CheckBox4->setChecked(true);
  form->PlotPointMessage();
  EXPECT_EQ(form->LineSeries2->Count(), 51);
  EXPECT_EQ(form->Series12->Count(), 1);
  EXPECT_EQ(form->Series13->Count(), 1);
}

TEST_F(TracePlotTest, ArtifactAndNaKCharts) {
  FillTrace(20, 0.1);
  // PlotArtifacts reads the global dt_draw, not the spin edit; 21 samples over 0..2 ms at 0.5 ms
  // give 5 expected points, point 1 being sample 5 (Vcorr -5, G1 2.5).
  dt_draw = 0.5;
  form->PlotArtifacts();
  EXPECT_EQ(form->Series1->Count(), 5);
  EXPECT_DOUBLE_EQ(form->Series2->YValue(1), -5);
  EXPECT_DOUBLE_EQ(form->Series11->YValue(1), 2.5);

  // Row r, sample n holds 100r + n, so each plotted value names its row and sample: Series20's
  // 1305 is row 13, sample 5.
  std::array<std::vector<double>, DCUnit1::kNaKTraceRows> storage;
  std::array<const double*, DCUnit1::kNaKTraceRows> rows{};
  for (int r = 0; r < DCUnit1::kNaKTraceRows; ++r) {
    storage[r].assign(6, 0);
    for (int n = 0; n < 6; ++n) storage[r][n] = 100 * r + n;
    rows[r] = storage[r].data();
  }
  // Five samples are plotted as samples 1..5, each x taken from row 0 and each y from the series'
  // own row.
  form->PlotNaKTraces({rows, 5});
  for (TChartSeries* s :
       {static_cast<TChartSeries*>(form->Series3), static_cast<TChartSeries*>(form->Series20)})
    EXPECT_EQ(s->Count(), 5);
  EXPECT_DOUBLE_EQ(form->Series3->XValue(0), 1);  // sample 1 first, time from row 0
  EXPECT_DOUBLE_EQ(form->Series3->YValue(0), 101);
  EXPECT_DOUBLE_EQ(form->Series20->YValue(4), 1305);
  // A count of 0 still yields one point.
  form->PlotNaKTraces({rows, 0});  // at least one sample
  EXPECT_EQ(form->Series5->Count(), 1);
}

TEST_F(TracePlotTest, AxisButtonsCopyTheTimeRangeAndAutoRestoresIt) {
  form->Chart2->BottomAxis().SetMinMax(10, 20);
  form->Chart1->BottomAxis().SetMinMax(30, 40);
  // Button7 copies Chart2's time range onto Chart1 and fixes it there; Button8 copies the other
  // way; Button9 and Button10 hand both axes back to automatic.
  form->Button7->click();
  EXPECT_DOUBLE_EQ(form->Chart1->BottomAxis().Minimum(), 10);
  EXPECT_DOUBLE_EQ(form->Chart1->BottomAxis().Maximum(), 20);
  EXPECT_FALSE(form->Chart1->BottomAxis().Automatic());
  form->Chart1->BottomAxis().SetMinMax(100, 200);
  form->Button8->click();
  EXPECT_DOUBLE_EQ(form->Chart2->BottomAxis().Minimum(), 100);
  EXPECT_DOUBLE_EQ(form->Chart2->BottomAxis().Maximum(), 200);
  form->Button9->click();
  form->Button10->click();
  EXPECT_TRUE(form->Chart2->BottomAxis().Automatic());
  EXPECT_TRUE(form->Chart1->BottomAxis().Automatic());
}

TEST_F(TracePlotTest, DoubleClickHidesASeriesUntilActivateAllCurves) {
  // These 18 series hide on a double click; Series19 and LineSeries2 have no handler at all.
  std::vector<TChartSeries*> hidable{
      form->Series1,  form->Series2,  form->Series3,  form->Series4,  form->Series5,  form->Series6,
      form->Series7,  form->Series8,  form->Series9,  form->Series10, form->Series11, form->Series12,
      form->Series13, form->Series14, form->Series15, form->Series16, form->Series17, form->Series18};
  for (TChartSeries* s : hidable) {
    ASSERT_TRUE(s->OnDblClick);
    s->OnDblClick(*s);
    EXPECT_FALSE(s->Active());
  }
  EXPECT_FALSE(form->Series19->OnDblClick);
  EXPECT_FALSE(form->LineSeries2->OnDblClick);
  form->Activateallcurves1->trigger();
  for (TChartSeries* s : hidable) EXPECT_TRUE(s->Active());
}

TEST_F(TracePlotTest, ClearEmptiesTheMeasureAndPassiveChartsAndTheLog) {
  FillTrace(9, 0.1);
  Plot(0);
  form->PointSeries1->AddXY(1, 2);
  form->LineSeries1->AddXY(1, 2);
  // Button6 empties the trace, PointSeries1 and LineSeries1, and asks once for the log plot to be
  // cleared through the hook the fixture records.
  form->Button6->click();
  for (TChartSeries* s : std::initializer_list<TChartSeries*>{
           form->LineSeries2, form->LineSeries4, form->LineSeries6, form->PointSeries1, form->LineSeries1})
    EXPECT_EQ(s->Count(), 0);
  EXPECT_EQ(calls, std::vector<std::string>({"ClearLogPlot"}));
}
