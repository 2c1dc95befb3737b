/*
 * Builds the "Estimations_FC" window: a column of spin boxes and checkboxes on the left, and
 * stacked charts on the right, where Chart2 and Chart4 share one place and only one of them is
 * shown at a time. Edits to the estimation spins and to two checkboxes run PickOptions, which
 * writes the values into FCOptions::Form5 and Init::FC for the estimation code to read. "Average"
 * reads the estimates file, draws it through DrawEstimations and then its averages through
 * ShowAverages into Series[1..17]. Closing the window only hides it, so the drawn series and
 * settings remain.
 */
#include "Unit5Form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "AnalyzeFC.h"
#include "DDSpinEdit.h"
#include "EstimateFC.h"
#include "EstimateFCPlots.h"
#include "Init.h"
#include "TChart.h"
#include "main.h"
#include "platform/ui/ScreenFit.h"

namespace {

TDDSpinEdit* Spin(QWidget* parent, double value, double increment, int decimals) {
  return MakeSpinEdit(parent, value, increment, decimals, 80);
}

// Each estimation series shows 2×2 markers. `right` moves a series onto the right axis, which
// Chart3 uses for z2 and mean z2.
TLineSeries* EstimateSeries(TChart* chart, const QString& title, const QColor& colour, bool right = false) {
  auto* s = chart->AddSeries<TLineSeries>(title, colour);
  TSeriesPointer p = s->Pointer();
  p.Visible = true;
  p.HorizSize = p.VertSize = 2;
  s->SetPointer(p);
  if (right) s->SetVertAxis(TVertAxis::Right);
  return s;
}

// Every chart has "ms" on the bottom axis and its legend at the top; `left` and `right` title the
// two value axes.
TChart* EstimateChart(QWidget* parent, const char* left, const char* right) {
  auto* c = new TChart(parent);
  c->BottomAxis().SetTitle("ms");
  c->LeftAxis().SetTitle(left);
  c->RightAxis().SetTitle(right);
  c->SetLegendAlignment(TLegendAlignment::Top);
  return c;
}

// Replaces the series' contents with `points`, reserving room for all of them first; empty
// `points` leave the series empty.
void Fill(TLineSeries* s, const Unit5::Points& points) {
  s->Clear();
  s->Reserve(points.size());
  for (const auto& [x, y] : points) s->AddXY(x, y);
}

}  // namespace

TForm5::TForm5(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Form5: Estimations_FC");
  setObjectName("Form5");

  Chart1 = EstimateChart(this, "I (pA)", "G/GL");
  Chart2 = EstimateChart(this, "G (nS)", "G/GL");
  Chart3 = EstimateChart(this, "z1(mV)", "z2 (mV)");
  // Chart3's bottom axis starts fixed, so it keeps whatever range Button5 sets until Button6
  // ("Auto") turns automatic scaling back on.
  Chart3->BottomAxis().SetAutomatic(false);
  Chart4 = EstimateChart(this, "mV", "G/GL");
  // Chart4 ("V from GE,GI") starts hidden; DrawEstimations swaps it in for Chart2 when CheckBox3
  // is checked.
  Chart4->hide();

  // The indices are the ones that DrawEstimations, ShowAverages and SinkSeries use, not the
  // creation order. Series[3]/[5] and [4]/[6] share the titles "True I" and "True G" and differ
  // only in colour: 5 and 6 are the ones SinkSeries hands out.
  Series[1] = EstimateSeries(Chart1, "Estimated I", Qt::red);
  Series[3] = EstimateSeries(Chart1, "True I", Qt::blue);
  Series[5] = EstimateSeries(Chart1, "True I", Qt::darkCyan);
  Series[7] = EstimateSeries(Chart1, "mean_Estim_I", Qt::black);
  Series[2] = EstimateSeries(Chart2, "Estimated G      ", Qt::red);
  Series[4] = EstimateSeries(Chart2, "True G", Qt::blue);
  Series[6] = EstimateSeries(Chart2, "True G", Qt::darkCyan);
  Series[14] = EstimateSeries(Chart2, "GI", Qt::darkGreen);
  Series[13] = EstimateSeries(Chart2, "GE", Qt::magenta);
  Series[8] = EstimateSeries(Chart2, "mean_Estim_G", Qt::black);
  Series[10] = EstimateSeries(Chart3, "z1", Qt::red);
  Series[9] = EstimateSeries(Chart3, "z2", Qt::blue, true);
  Series[12] = EstimateSeries(Chart3, "mean z1", Qt::darkRed);
  Series[11] = EstimateSeries(Chart3, "mean z2", Qt::darkBlue, true);
  Series[15] = EstimateSeries(Chart3, "V_syn", Qt::darkGreen);
  Series[16] = EstimateSeries(Chart3, "V_syn", Qt::magenta);
  Series[17] = EstimateSeries(Chart4, "V from GE,GI", Qt::red);
  // GE, GI and V from GE,GI start as markers only, but the next DrawEstimations sets the lines of
  // all 17 series to CheckBox1's state.
  for (int k : {13, 14, 17}) Series[static_cast<std::size_t>(k)]->SetLinesVisible(false);

  // DDSpinEdit10 (dt_av) gets no OnChange below; it is read only when "Average" runs, through
  // AverageDt.
  DDSpinEdit10 = Spin(this, 250, 10, 0);
  DDSpinEdit1 = Spin(this, 0, 1, 1);
  DDSpinEdit2 = Spin(this, 0, 1, 0);
  DDSpinEdit3 = Spin(this, -80, 1, 0);
  DDSpinEdit5 = Spin(this, 0, 1, 1);
  DDSpinEdit4 = Spin(this, 0, 0.1, 2);
  DDSpinEdit6 = Spin(this, 0, 0.1, 2);
  DDSpinEdit11 = Spin(this, 0, 1, 0);
  DDSpinEdit7 = Spin(this, 1000, 10, 0);
  DDSpinEdit9 = Spin(this, 0, 10, 0);
  DDSpinEdit8 = Spin(this, 0.12, 0.01, 2);
  DDSpinEdit12 = Spin(this, 0, 0.1, 1);
  DDSpinEdit13 = Spin(this, -50, 1, 0);
  CheckBox1 = new QCheckBox("show lines", this);
  CheckBox1->setChecked(true);
  CheckBox2 = new QCheckBox("V_syn", this);
  CheckBox2->setChecked(true);
  CheckBox3 = new QCheckBox("V from GE,GI", this);
  CheckBox4 = new QCheckBox("NMDA", this);

  Button1 = new QPushButton("Average", this);
  Button2 = new QPushButton("CopyToBMP", this);
  Button3 = new QPushButton("CopyToBMP", this);
  Button4 = new QPushButton("Activate all curves", this);
  Button5 = new QPushButton("Adjust scales to I-plot", this);
  Button6 = new QPushButton("Auto", this);
  Button7 = new QPushButton("Hide legends", this);
  Button9 = new QPushButton("CopyToBMP", this);
  Button11 = new QPushButton("Adjust scales to voltage plot", this);
  Button14 = new QPushButton("Auto", this);
  Button21 = new QPushButton("CopyToBMP", this);

  // Boxes in a column at the left, the three chart rows at the right, each with its buttons under it.
  auto* boxes = new QGridLayout;
  // The lambda and the direct placements share `row`, so each label-and-edit pair or full-width
  // widget takes the next grid row in the order listed.
  int row = 0;
  auto labelled = [&](const char* label, QWidget* edit) {
    boxes->addWidget(new QLabel(label, this), row, 0);
    boxes->addWidget(edit, row++, 1);
  };
  labelled("dt_av ,ms=", DDSpinEdit10);
  boxes->addWidget(Button1, row++, 0, 1, 2);
  labelled("Junction potential", DDSpinEdit1);
  labelled("Offset current", DDSpinEdit5);
  labelled("Offset cond.", DDSpinEdit4);
  labelled("w to filter z1,z2", DDSpinEdit6);
  labelled("VE", DDSpinEdit2);
  labelled("VI", DDSpinEdit3);
  boxes->addWidget(new QLabel("Reversal ", this), row++, 0, 1, 2);
  boxes->addWidget(CheckBox2, row++, 0, 1, 2);
  labelled("tau1,      tau2, ms", DDSpinEdit7);
  labelled("", DDSpinEdit9);
  labelled("k, mM/s/nS", DDSpinEdit8);
  boxes->addWidget(CheckBox4, row++, 0, 1, 2);
  labelled("Mg", DDSpinEdit12);
  labelled("Veff, mV", DDSpinEdit13);
  boxes->addWidget(CheckBox1, row++, 0, 1, 2);
  boxes->addWidget(CheckBox3, row++, 0, 1, 2);
  boxes->addWidget(Button4, row++, 0, 1, 2);
  boxes->addWidget(Button7, row++, 0, 1, 2);
  // The stretch after the last row keeps the boxes packed at the top of the column.
  boxes->setRowStretch(row, 1);

  auto buttons = [](std::initializer_list<QWidget*> ws) {
    auto* h = new QHBoxLayout;
    for (QWidget* w : ws) h->addWidget(w);
    h->addStretch(1);
    return h;
  };
  auto* charts = new QVBoxLayout;
  charts->addWidget(Chart1, 1);
  charts->addLayout(buttons({Button11, Button14, Button21}));
  charts->addWidget(Chart2, 1);
  charts->addWidget(Chart4, 1);
  // This row, between Chart2/Chart4 and Chart3, holds both copy buttons of the G or V chart and
  // the "VL=" box.
  auto* vlRow = buttons({Button2, Button9, new QLabel("VL=", this), DDSpinEdit11});
  charts->addLayout(vlRow);
  charts->addWidget(Chart3, 1);
  charts->addLayout(buttons({Button5, Button6, Button3}));

  // On a screen lower than the window, the window keeps to the screen and its content scrolls.
  auto* all = new QHBoxLayout(ScreenFit::ScrollingPage(this));
  all->addLayout(boxes);
  all->addLayout(charts, 1);
  ScreenFit::FitMainWindow(this, QSize(1100, 850));

  // Every box that PickOptions reads is listed here, so the shared options follow each edit
  // without a separate apply step. dt_av is left out.
  for (TDDSpinEdit* e : {DDSpinEdit1, DDSpinEdit2, DDSpinEdit3, DDSpinEdit4, DDSpinEdit5, DDSpinEdit6,
                         DDSpinEdit7, DDSpinEdit8, DDSpinEdit9, DDSpinEdit11, DDSpinEdit12, DDSpinEdit13})
    e->OnChange = [this] { PickOptions(); };
  // CheckBox1 and CheckBox3 are not connected: they change only the drawing, which DrawEstimations
  // reads on the next "Average".
  for (QCheckBox* c : {CheckBox2, CheckBox4})
    connect(c, &QCheckBox::toggled, this, [this] { PickOptions(); });
  // Zeroing "VL=" zeroes VL itself; the junction potential has its own box.
  DDSpinEdit1->OnDblClick = [this] { DDSpinEdit1->SetValue(0); };
  DDSpinEdit11->OnDblClick = [this] { DDSpinEdit11->SetValue(0); };
  for (TDDSpinEdit* e : {DDSpinEdit5, DDSpinEdit4, DDSpinEdit6}) e->OnDblClick = [e] { e->SetValue(0); };

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  connect(Button11, &QPushButton::clicked, this, [this] { Button11Click(); });
  connect(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
  // Returns both upper charts' bottom axes to automatic scaling; processEvents lets the charts
  // repaint before the handler returns.
  connect(Button14, &QPushButton::clicked, this, [this] {
    Chart1->BottomAxis().SetAutomatic(true);
    Chart2->BottomAxis().SetAutomatic(true);
    QCoreApplication::processEvents();
  });
  connect(Button6, &QPushButton::clicked, this, [this] {
    Chart3->BottomAxis().SetAutomatic(true);
    QCoreApplication::processEvents();
  });
  connect(Button7, &QPushButton::clicked, this, [this] {
    // Each legend is flipped on its own, so charts whose legends already differ keep differing.
    // Chart4 is not included.
    for (TChart* c : {Chart1, Chart2, Chart3}) c->SetLegendVisible(!c->LegendVisible());
  });
  connect(Button21, &QPushButton::clicked, this, [this] { Chart1->CopyToBMP(); });
  auto copyGOrV = [this] {
    if (Chart2->isVisible()) Chart2->CopyToBMP();
    if (Chart4->isVisible()) Chart4->CopyToBMP();
  };
  connect(Button2, &QPushButton::clicked, this, copyGOrV);
  connect(Button9, &QPushButton::clicked, this, copyGOrV);
  connect(Button3, &QPushButton::clicked, this, [this] { Chart3->CopyToBMP(); });
  // A double-click hides a series; Button4 ("Activate all curves") brings all 17 back.
  for (TChart* c : {Chart1, Chart2, Chart3, Chart4})
    connect(c, &TChart::SeriesDblClick, this, [](TChartSeries* s) {
      if (s) s->SetActive(false);
    });
  // Fills the shared options with the boxes' starting values before any change has fired.
  PickOptions();
}

// Writes to two shared places: the estimation settings go to FCOptions::Form5, and the junction
// potential, offsets and filter width go to Init::FC.
void TForm5::PickOptions() {
  FCOptions::EstimationOptions& o = FCOptions::Form5;
  o.VE = DDSpinEdit2->GetValue();
  o.VI = DDSpinEdit3->GetValue();
  o.VL = DDSpinEdit11->GetValue();
  o.Mg = DDSpinEdit12->GetValue();
  o.Veff = DDSpinEdit13->GetValue();
  o.NMDA = CheckBox4->isChecked();
  o.VSyn = CheckBox2->isChecked();
  o.Tau1 = DDSpinEdit7->GetValue();
  o.Tau2 = DDSpinEdit9->GetValue();
  o.KConc = DDSpinEdit8->GetValue();
  Init::FC.JunctionV = DDSpinEdit1->GetValue();
  Init::FC.OffsetI = DDSpinEdit5->GetValue();
  Init::FC.OffsetG = DDSpinEdit4->GetValue();
  Init::FC.FilterW = DDSpinEdit6->GetValue();
}

// Copies the same four corrections that PickOptions puts into Init::FC, read straight from the
// boxes, into the run options `o`.
void TForm5::CopyCorrections(Main::ViewerOptions& o) const {
  o.JunctionV = DDSpinEdit1->GetValue();
  o.OffsetI = DDSpinEdit5->GetValue();
  o.OffsetG = DDSpinEdit4->GetValue();
  o.FilterW = DDSpinEdit6->GetValue();
}

double TForm5::AverageDt() const {
  return DDSpinEdit10->GetValue();
}

// Empty text and a missing Tell are both ignored, so callers can pass an error or warning string
// that may be empty, as Button1Click does.
void TForm5::Say(const std::string& text) {
  if (!text.empty() && Tell) Tell(text);
}

void TForm5::DrawEstimations() {
  // Exactly one of Chart2 and Chart4 is shown, following CheckBox3.
  const bool vFromGEGI = CheckBox3->isChecked();
  Chart4->setVisible(vFromGEGI);
  Chart2->setVisible(!vFromGEGI);
  const bool lines = CheckBox1->isChecked();
  for (std::size_t k = 1; k <= 17; ++k) Series[k]->SetLinesVisible(lines);
  using S = EstimateFC::EstimationSeries;
  const EstimateFC::EstimationPlot plot =
      EstimateFC::EstimationPlotPoints({.VSyn = CheckBox2->isChecked(), .VFromGEGI = vFromGEGI});
  // Z2 goes to 9 and Z1 to 10, matching the right-axis z2 series. Indices 5–8, 11 and 12 are
  // absent: the true inputs from the analysis are left alone, and ShowAverages fills the means.
  const std::pair<S, int> targets[] = {{S::EstimatedI, 1}, {S::EstimatedG, 2}, {S::TrueI, 3},
                                       {S::TrueG, 4},      {S::Z2, 9},         {S::Z1, 10},
                                       {S::GE, 13},        {S::GI, 14},        {S::VsynOfIG, 15},
                                       {S::Vsyn, 16},      {S::VFromGEGI, 17}};
  for (const auto& [s, k] : targets) Fill(Series[static_cast<std::size_t>(k)], plot[s]);
  QCoreApplication::processEvents();
}

// The means go to the dark series: 7 is mean I, 8 mean G, 11 mean z2 on the right axis, and 12
// mean z1.
void TForm5::ShowAverages(const Unit5::Averages& a) {
  Fill(Series[7], a.meanI);
  Fill(Series[8], a.meanG);
  Fill(Series[11], a.meanZ2);
  Fill(Series[12], a.meanZ1);
  QCoreApplication::processEvents();
}

// Series 5 and 6, the true inputs drawn per sample, keep their points; all other series are
// emptied.
void TForm5::ClearEstimations() {
  for (std::size_t k = 1; k <= 17; ++k)
    if (k != 5 && k != 6) Series[k]->Clear();
}

// Only TrueI and TrueG have a target here; any other kind returns nullptr, which the caller has to
// handle.
TLineSeries* TForm5::SinkSeries(FCOptions::Series series) const {
  switch (series) {
    case FCOptions::Series::TrueI:
      return Series[5];
    case FCOptions::Series::TrueG:
      return Series[6];
    default:
      return nullptr;
  }
}

void TForm5::Button1Click() {
  // The scope is not entered while another run holds it; the button then only reports this.
  Main::RunScope scope;
  if (!scope.Entered()) {
    Say("An analysis is running; \"Average\" does nothing until it ends.");
    return;
  }
  // The file holds the times as they were estimated; aligning them again would shift them twice.
  struct RestoreAlign {
    // The destructor puts AlignToStimuli back on every return below, including the early refusals.
    bool was = FCOptions::Form1.AlignToStimuli;
    ~RestoreAlign() { FCOptions::Form1.AlignToStimuli = was; }
  } restore;
  FCOptions::Form1.AlignToStimuli = false;
  // Reloads the options from the boxes, so the refusal check, the read and the averaging all use
  // the values now shown.
  PickOptions();
  // Refused before the file is read: its estimates must not be drawn beside the averages of others.
  if (const std::string why = Unit5::AverageWindowRefusal(AverageDt()); !why.empty()) {
    Say(why);
    return;
  }
  // A failed read returns before anything is drawn, leaving the charts as they were.
  if (!EstimateFC::ReadTrueAndEstimated()) return;
  // The true input drawn per sample is the last analysed recording's: beside the file's rows of another
  // recording it would pass for theirs.
  if (!AnalyzeFC::EstimatesOfDrawnRecording() && (Series[5]->Count() > 0 || Series[6]->Count() > 0)) {
    Series[5]->Clear();
    Series[6]->Clear();
    Say(std::string("\"") + EstimateFC::kEstimatesFile +
        "\" holds the estimates of a recording other than the one analysed last: that one's true input is "
        "no longer drawn beside them.");
  }
  DrawEstimations();
  const Unit5::Averages a = Unit5::AverageEstimations(AverageDt());
  Say(a.error);
  Say(a.warning);
  // The averages are drawn only when there is no error; a warning alone still lets them be drawn.
  if (a.error.empty()) ShowAverages(a);
}

void TForm5::Button4Click() {
  for (std::size_t k = 1; k <= 17; ++k) Series[k]->SetActive(true);
}

void TForm5::Button11Click() {
  double lo = 0, hi = 0;
  // A missing callback, or one that returns false, leaves the axes alone; otherwise both upper
  // charts take the lo..hi range it returns.
  if (!VoltagePlotRange || !VoltagePlotRange(lo, hi)) return;
  for (TChart* c : {Chart1, Chart2}) c->BottomAxis().SetMinMax(lo, hi);
  QCoreApplication::processEvents();
}

void TForm5::Button5Click() {
  const double lo = Chart1->BottomAxis().Minimum(), hi = Chart1->BottomAxis().Maximum();
  Chart3->BottomAxis().SetMinMax(lo, hi);
  QCoreApplication::processEvents();
}

void TForm5::closeEvent(QCloseEvent* event) {
  // The close is ignored and the window only hidden, so the form and its drawn series stay for the
  // next show.
  hide();
  event->ignore();
}
