// The charts of the main window: the last trace on "Measure", the artifact columns, the Na and K signals, and
// the axis and visibility commands.
#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <string>

#include "Background.h"
#include "DCUnit1.h"
#include "Init_DC.h"
#include "NaKSubprotocol.h"
#include "PP_Analysis.h"
#include "Reading.h"
#include "platform/text/ReadableNumbers.h"

using namespace DCUnit1;
using namespace Init_DC;

namespace DCUnit1 {

// Returns true for every sample when dtDraw is 0, and false for every sample when dtDraw is
// negative or NaN, since !(dtDraw > 0) catches both. Any positive step is passed to
// Background::NearMultiple together with the acquisition step.
bool SampleIsDrawn(double time, double dtDraw, double acqTime) {
  if (dtDraw == 0) return true;
  if (!(dtDraw > 0)) return false;
  // The nearest sample on either side of a multiple: step 310 at 0.03 ms lands a hair below 9.3 ms, and a
  // test on the side above alone would drop the point of that multiple.
  return Background::NearMultiple(time, dtDraw, acqTime);
}

}  // namespace DCUnit1

namespace {

// Builds a chart with three axis titles and the legend on top. The caller adds the chart to a
// layout, and the 160 pixel minimum height keeps a stacked chart from collapsing.
TChart* NewChart(const char* left, const char* bottom, const char* right) {
  auto* c = new TChart;
  c->LeftAxis().SetTitle(QString::fromUtf8(left));
  c->BottomAxis().SetTitle(QString::fromUtf8(bottom));
  c->RightAxis().SetTitle(QString::fromUtf8(right));
  c->SetLegendAlignment(TLegendAlignment::Top);
  c->setMinimumHeight(160);
  return c;
}

// Creates a series of type S on the chart and sets its line width. Passing right = true binds it
// to the right axis, which is used here for conductances and gating variables.
template <class S>
S* Add(TChart* chart, const char* title, const QColor& color, int width = 1, bool right = false) {
  S* s = chart->AddSeries<S>(QString::fromUtf8(title), color);
  s->SetLineWidth(width);
  if (right) s->SetVertAxis(TVertAxis::Right);
  return s;
}

// The pointer settings are edited in the local copy p and only reach the series through
// SetPointer.
void SmallMarks(TChartSeries* s, int size, TPointerStyle style = TPointerStyle::Rectangle) {
  TSeriesPointer p = s->Pointer();
  p.Visible = true;
  p.HorizSize = p.VertSize = size;
  p.Style = style;
  s->SetPointer(p);
}

const QColor kYellow(225, 195, 0);
// Wide enough for the labels and titles of both "Measure" charts' vertical axes.
constexpr double kMeasureGutter = 72;
const QColor kPurple(128, 0, 128);

// The axis range of `from` given to `to`, in the order that never puts the minimum above the maximum.
void CopyBottomAxis(TChart* from, TChart* to) {
  const double lo = from->BottomAxis().Minimum();
  const double hi = from->BottomAxis().Maximum();
  TChartAxis& axis = to->BottomAxis();
  axis.SetAutomatic(false);
  if (hi <= axis.Minimum()) {
    axis.SetMinimum(lo);
    axis.SetMaximum(hi);
  } else {
    axis.SetMaximum(hi);
    axis.SetMinimum(lo);
  }
}

}  // namespace

void TDCForm1::CreateCharts() {
  // ---- Measure
  Chart2 = NewChart("mV", "ms", "I");
  LineSeries2 = Add<TLineSeries>(Chart2, "V", Qt::black, 2);
  SmallMarks(LineSeries2, 2, TPointerStyle::Circle);
  Chart1 = NewChart("pA", "ms", "nS");
  LineSeries4 = Add<TLineSeries>(Chart1, "Icom", Qt::red);
  LineSeries6 = Add<TLineSeries>(Chart1, "Ireal", kYellow);
  Series12 = Add<TPointSeries>(Chart1, "I", Qt::darkGreen);
  SmallMarks(Series12, 1);
  Series13 = Add<TPointSeries>(Chart1, "G", Qt::blue, 1, true);
  SmallMarks(Series13, 1);

  Button8 = new QPushButton(QStringLiteral("Adjust scales to current plot"));
  Button9 = new QPushButton(QStringLiteral("Auto"));
  Button7 = new QPushButton(QStringLiteral("Adjust scales to voltage plot"));
  Button10 = new QPushButton(QStringLiteral("Auto"));
  CheckBox4 = new QCheckBox(QStringLiteral("Show command I and G"));
  CheckBox4->setChecked(true);
  auto* row2 = new QHBoxLayout;
  row2->addWidget(Button8);
  row2->addWidget(Button9);
  row2->addStretch(1);
  auto* row1 = new QHBoxLayout;
  row1->addWidget(Button7);
  row1->addWidget(Button10);
  row1->addWidget(CheckBox4);
  row1->addStretch(1);
  QBoxLayout* measure = chartLayouts_[kMeasure];
  measure->addLayout(row2);
  // The potential and the currents are read against each other in time: keep their time axes in line.
  for (TChart* c : {Chart2, Chart1}) c->SetMinSideWidths(kMeasureGutter, kMeasureGutter);
  measure->addWidget(Chart2, 1);
  measure->addLayout(row1);
  measure->addWidget(Chart1, 1);

  // ---- Na and K channels
  Chart4 = NewChart("mV", "ms", "I");
  Series3 = Add<TLineSeries>(Chart4, "V, real", Qt::red);
  Series4 = Add<TLineSeries>(Chart4, "V, model", Qt::blue);
  Chart5 = NewChart("pA", "ms", "I");
  Series5 = Add<TLineSeries>(Chart5, "Icom", Qt::red, 3);
  Series6 = Add<TLineSeries>(Chart5, "INa", Qt::darkGreen);
  Series7 = Add<TLineSeries>(Chart5, "IK", kYellow);
  Series8 = Add<TLineSeries>(Chart5, "m", Qt::red, 1, true);
  Series9 = Add<TLineSeries>(Chart5, "h", Qt::darkGreen, 1, true);
  Series10 = Add<TLineSeries>(Chart5, "n", Qt::blue, 1, true);
  Series16 = Add<TLineSeries>(Chart5, "INaP", Qt::green);
  Series17 = Add<TLineSeries>(Chart5, "mNaP", Qt::darkCyan, 1, true);
  Series18 = Add<TLineSeries>(Chart5, "hNaP", Qt::darkMagenta, 1, true);
  // Drawn light grey with marks: the form's white would vanish on the white plot.
  Series19 = Add<TLineSeries>(Chart5, "IC", QColor(190, 190, 190));
  SmallMarks(Series19, 1);
  Series20 = Add<TLineSeries>(Chart5, "IAHP", kPurple, 3);
  chartLayouts_[kNaAndK]->addWidget(Chart4, 1);
  chartLayouts_[kNaAndK]->addWidget(Chart5, 1);

  // ---- PassiveProperties
  Chart6 = NewChart("mV", "pA", "");
  PointSeries1 = Add<TPointSeries>(Chart6, "V", Qt::red);
  SmallMarks(PointSeries1, 3);
  LineSeries1 = Add<TLineSeries>(Chart6, "G_L fit", Qt::green, 4);
  Chart7 = NewChart("mV", "ms", "");
  Series14 = Add<TLineSeries>(Chart7, "V", Qt::red);
  Series15 = Add<TLineSeries>(Chart7, "exponential fit", Qt::blue);
  chartLayouts_[kPassiveProperties]->addWidget(Chart6, 1);
  chartLayouts_[kPassiveProperties]->addWidget(Chart7, 1);

  // ---- Artifacts
  Chart3 = NewChart("mV", "ms", "I");
  Series1 = Add<TLineSeries>(Chart3, "V", Qt::red);
  Series2 = Add<TLineSeries>(Chart3, "V_corr", Qt::darkGreen);
  Series11 = Add<TLineSeries>(Chart3, "G1", kYellow, 1, true);
  chartLayouts_[kArtifacts]->addWidget(Chart3, 1);
}

// Empties only the "Measure" series and blanks the truncation note. It also re-reads dt_draw from
// its spin edit, so PlotTrace and PlotArtifacts thin with the current setting.
void TDCForm1::ClearPlots() {
  for (TChartSeries* s :
       std::initializer_list<TChartSeries*>{LineSeries2, LineSeries4, LineSeries6, Series12, Series13})
    s->Clear();
  Label85->setText(QStringLiteral(" "));
  dt_draw = DDSpinEdit27->GetValue();
}

// Reads the shared CurrentTime, MembraneV, CommandI and MeasuredI, which the caller must set
// first. Each check box gates its own series.
void TDCForm1::AddPlotPoint(std::int32_t k) {
  const double x = CurrentTime;
  if (CheckBox2->isChecked()) LineSeries2->AddXY(x, MembraneV);
  if (CheckBox1->isChecked()) LineSeries4->AddXY(x, CommandI);
  if (CheckBox3->isChecked()) LineSeries6->AddXY(x, MeasuredI);
  if (CheckBox4->isChecked() && k % 10 == 0) {
    double I = 0, g = 0, C = 0;
    Reading::ProtocolCommand(x, I, g, C);
    Series12->AddXY(x, I);
    Series13->AddXY(x, g);
  }
}

// Returns early when the mode is unchanged, so a repeated call cannot move the series a second
// time.
void TDCForm1::DynVcLayout(bool voltageClamp) {
  if (voltageClamp == dynVcLayout_) return;
  dynVcLayout_ = voltageClamp;
  // In voltage clamp the potential input carries the amplifier's current and the command is the holding
  // potential: each series goes to the chart of its unit.
  TChart* const potential = voltageClamp ? Chart2 : Chart1;
  TChart* const current = voltageClamp ? Chart1 : Chart2;
  potential->MoveSeriesTo(LineSeries2, *current);
  current->MoveSeriesTo(LineSeries4, *potential);
  current->MoveSeriesTo(LineSeries6, *potential);
  LineSeries2->SetTitle(voltageClamp ? QStringLiteral("I from VC") : QStringLiteral("V"));
  LineSeries4->SetTitle(voltageClamp ? QStringLiteral("Vh for VC") : QStringLiteral("Icom"));
  LineSeries6->SetTitle(voltageClamp ? QStringLiteral("Vreal for VC") : QStringLiteral("Ireal"));
  // The "Show command" state is saved on entering voltage clamp and restored on leaving, so the
  // user's choice survives the switch.
  if (voltageClamp) {
    dynVcShowCommand_ = CheckBox4->isChecked();
    CheckBox4->setChecked(false);
  } else {
    CheckBox4->setChecked(dynVcShowCommand_);
  }
}

// Returns with empty charts if any of the four trace arrays is null. The last index is clamped to
// 0..kTraceLastIndex.
void TDCForm1::PlotTrace() {
  ClearPlots();
  if (!t || !V || !Icom || !Ireal) return;
  const std::int32_t last = std::clamp<std::int32_t>(i_end.load(), 0, kTraceLastIndex);
  const auto expected = static_cast<std::size_t>(std::min<std::int32_t>(last + 1, kMaxPlotPoints));
  // Storage is reserved only when dt_draw is 0. In that case every sample is drawn, so the count
  // is known: last + 1, capped at kMaxPlotPoints.
  if (dt_draw == 0)
    for (TChartSeries* s : std::initializer_list<TChartSeries*>{LineSeries2, LineSeries4, LineSeries6})
      s->Reserve(expected);
  std::int32_t k = 0;
  // k counts drawn points from 1, which sets the every-tenth rhythm in AddPlotPoint. Plotting
  // stops once kMaxPlotPoints points are drawn.
  for (std::int32_t n = 0; n <= last; ++n) {
    StepIndex = n;
    const auto i = static_cast<std::size_t>(n);
    CurrentTime = t[i];
    MembraneV = V[i];
    CommandI = Icom[i];
    MeasuredI = Ireal[i];
    if (SampleIsDrawn(CurrentTime, dt_draw, AcqTime)) {
      ++k;
      AddPlotPoint(k);
      if (k >= kMaxPlotPoints) break;
    }
  }
  // A plot that ends before the trace must not pass for the whole trace; the recording holds all of it.
  if (const std::int32_t shown = StepIndex; shown < last) {
    std::string note =
        "Plotted: " +
        Reading::FirstPartOf(t[static_cast<std::size_t>(shown)] - t[0],
                             t[static_cast<std::size_t>(last)] - t[0], shown + 1LL, last + 1LL) +
        " (a plot keeps ";
    note += ReadableNumbers::Grouped(kMaxPlotPoints);
    note += " points); the recording holds the whole trace.";
    Label85->setText(QString::fromStdString(note));
  }
  ProcessMessages();
}

// Uses the same clamp and the same thinning as PlotTrace but has no point cap. It keeps whatever
// dt_draw the last ClearPlots read.
void TDCForm1::PlotArtifacts() {
  for (TChartSeries* s : std::initializer_list<TChartSeries*>{Series1, Series2, Series11}) s->Clear();
  if (!t || !V || !ArtifactsVcorr || !ArtifactsG1) return;
  const std::int32_t last = std::clamp<std::int32_t>(i_end.load(), 0, kTraceLastIndex);
  for (std::int32_t n = 0; n <= last; ++n) {
    const auto i = static_cast<std::size_t>(n);
    CurrentTime = t[i];
    if (!SampleIsDrawn(CurrentTime, dt_draw, AcqTime)) continue;
    Series1->AddXY(t[i], V[i]);
    Series2->AddXY(t[i], ArtifactsVcorr[i]);
    Series11->AddXY(t[i], ArtifactsG1[i]);
  }
  ProcessMessages();
}

void TDCForm1::PlotNaKTraces(const NaKTraceView& table) {
  // Slot 0 is left null because row 0 of the table holds time. Rows 1 onward each feed one series,
  // in this order.
  TChartSeries* const series[kNaKTraceRows] = {nullptr,  Series3,  Series4,  Series5,  Series6,
                                               Series7,  Series8,  Series9,  Series10, Series16,
                                               Series17, Series18, Series19, Series20};
  for (int r = 1; r < kNaKTraceRows; ++r) series[r]->Clear();
  // If any needed row is missing or null, the charts stay cleared.
  const bool complete = table.rows.size() >= static_cast<std::size_t>(kNaKTraceRows) &&
                        std::all_of(table.rows.begin(), table.rows.begin() + kNaKTraceRows,
                                    [](const double* row) { return row != nullptr; });
  if (complete) {
    // Samples are read from index 1, and the count is clamped to 1..kNaKTraceLastIndex. A count of
    // 0 or less therefore still plots sample 1.
    const std::int32_t last = std::clamp<std::int32_t>(table.count, 1, kNaKTraceLastIndex);
    for (std::int32_t n = 1; n <= last; ++n) {
      CurrentTime = table.rows[0][n];
      for (int r = 1; r < kNaKTraceRows; ++r) series[r]->AddXY(CurrentTime, table.rows[r][n]);
    }
  }
  ProcessMessages();
}

// Plots from the table and count held by Na_and_K.
void TDCForm1::PlotNaKTraces() {
  NaKTraceView table;
  table.rows = Na_and_K::NaKTraceTable;
  table.count = Na_and_K::NaKTraceCount;
  PlotNaKTraces(table);
}

void TDCForm1::PlotPointMessage() {
  AddPlotPoint(10);
}

// Gives the current chart the time range of the voltage chart. Button8 does the reverse.
void TDCForm1::Button7Click() {
  CopyBottomAxis(Chart2, Chart1);
  ProcessMessages();
}

void TDCForm1::Button8Click() {
  CopyBottomAxis(Chart1, Chart2);
  ProcessMessages();
}

// Returns the voltage chart's time axis to automatic scaling. Button10 does the same for the
// current chart.
void TDCForm1::Button9Click() {
  Chart2->BottomAxis().SetAutomatic(true);
  ProcessMessages();
}

void TDCForm1::Button10Click() {
  Chart1->BottomAxis().SetAutomatic(true);
  ProcessMessages();
}

// Double-clicking a series hides it by deactivating it.
void TDCForm1::SeriesDblClick(TChartSeries& series) {
  series.SetActive(false);
}

// Routes the passive-property analysis output into the charts of that tab.
void TDCForm1::WirePassiveProperties() {
  // The analysis runs in the GUI thread (after a trial, a loaded recording, a changed G_L or tau_m).
  PP_Analysis::PpSink sink;
  // Each call appends one point. PointSeries1 is not cleared here, so points build up until it is
  // cleared elsewhere.
  sink.AddPoint = [this](double I, double dV) { PointSeries1->AddXY(I, dV); };
  // Replaces the fit line entirely. dV must be at least as long as I.
  sink.SetLine = [this](const std::vector<double>& I, const std::vector<double>& dV) {
    LineSeries1->Clear();
    for (std::size_t k = 0; k < I.size(); ++k) LineSeries1->AddXY(I[k], dV[k]);
  };
  // Replaces both charging curves. v and fit must each be at least as long as t.
  sink.SetChargingCurves = [this](const std::vector<double>& t, const std::vector<double>& v,
                                  const std::vector<double>& fit) {
    Series14->Clear();
    Series15->Clear();
    Series14->Reserve(t.size());
    Series15->Reserve(t.size());
    for (std::size_t k = 0; k < t.size(); ++k) {
      Series14->AddXY(t[k], v[k]);
      Series15->AddXY(t[k], fit[k]);
    }
  };
  sink.ProcessMessages = [] { ProcessMessages(); };
  PP_Analysis::SetSink(std::move(sink));
  // The fit commands run the PP_Analysis fits, which report through the sink set above.
  Hooks.FitGL = [] { PP_Analysis::FitGL(); };
  Hooks.FitTauM = [] { PP_Analysis::FitTauM(); };
}
