/*
 * Builds the window that splits a pair of marked voltage traces into GE and GI. The form gathers
 * its boxes into Unit8::Settings and calls into Unit8 to mark traces, set a constant second trace,
 * smooth, split and write. Each of those Unit8 calls returns an empty string on success or a
 * reason; a reason is shown and ends the handler. After each new marking, the old GE and GI are
 * cleared and the traces are smoothed and redrawn. A split draws GE and GI on the second chart
 * over the first chart's time window and writes them to Unit8::kOutputFile. MakeForm8 connects the
 * skip value and the warnings to the viewer windows.
 */
#include "Unit8Form.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "DDSpinEdit.h"
#include "Init_DC.h"
#include "TChart.h"
#include "Unit1.h"
#include "ViewerWindows.h"

namespace {

// All boxes here are 90 pixels wide; only the value, the step and the decimals differ.
TDDSpinEdit* Spin(QWidget* parent, double value, double increment, int decimals) {
  return MakeSpinEdit(parent, value, increment, decimals, 90);
}

// Each trace is drawn with width 2, and every point is marked by a circle of size 2.
TLineSeries* TraceSeries(TChart* chart, const QString& title, const QColor& colour) {
  auto* s = chart->AddSeries<TLineSeries>(title, colour);
  s->SetLineWidth(2);
  TSeriesPointer p = s->Pointer();
  p.Visible = true;
  p.Style = TPointerStyle::Circle;
  p.HorizSize = p.VertSize = 2;
  s->SetPointer(p);
  return s;
}

}  // namespace

TForm8::TForm8(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Form8: Brenk's method of splitting conductances");
  setObjectName("Form8");
  // The money-green of the desktop's colour set.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(192, 220, 192));
  setPalette(pal);

  // The starting values and steps: for example, the current of the second marking starts at -40 pA
  // and steps by 10.
  DDSpinEdit1 = Spin(this, -40, 10, 0);
  DDSpinEdit2 = Spin(this, 0, 1, 0);
  DDSpinEdit3 = Spin(this, -75, 1, 0);
  DDSpinEdit4 = Spin(this, 0, 100, 2);
  DDSpinEdit6 = Spin(this, 0, 0.1, 3);
  DDSpinEdit8 = Spin(this, 1, 1, 0);
  DDSpinEdit9 = Spin(this, 0, 5, 0);
  DDSpinEdit7 = Spin(this, 0, 0.1, 2);
  DDSpinEdit5 = Spin(this, -30, 1, 0);
  DDSpinEdit10 = Spin(this, -75, 1, 0);

  Button1 = new QPushButton("Mark the current trace as a trace at 0-current", this);
  Button2 = new QPushButton("Mark the current trace as a trace at the following current (pA):", this);
  Button3 = new QPushButton("Set  constant voltage as V(t)=                  mV", this);
  Button4 = new QPushButton("Split conductances", this);
  Button5 = new QPushButton("Hide legends", this);
  Button6 = new QPushButton("Activate all curves", this);
  Button7 = new QPushButton("CopyToBMP", this);
  Button8 = new QPushButton("CopyToBMP", this);
  StatusLabel = new QLabel(" ", this);

  Chart1 = new TChart(this);
  Chart1->LeftAxis().SetTitle("mV");
  Chart1->SetLegendAlignment(TLegendAlignment::Top);
  Series1 = TraceSeries(Chart1, "V1", Qt::red);
  Series2 = TraceSeries(Chart1, "V2", Qt::green);
  Chart2 = new TChart(this);
  Chart2->LeftAxis().SetTitle("nS");
  Chart2->SetLegendAlignment(TLegendAlignment::Top);
  Series3 = TraceSeries(Chart2, "GE", Qt::red);
  Series4 = TraceSeries(Chart2, "GI", Qt::green);

  // Marking buttons along the top, the boxes in a narrow column at the left, the charts at the right.
  auto* top = new QHBoxLayout;
  top->addWidget(Button1);
  top->addWidget(Button2);
  top->addWidget(DDSpinEdit1);
  top->addWidget(Button3);
  top->addWidget(DDSpinEdit10);
  top->addStretch(1);

  auto* boxes = new QGridLayout;
  int row = 0;
  // Each call puts a label and its box on the next grid row; row is captured by reference, so
  // successive calls stack downwards.
  auto labelled = [&](const char* label, TDDSpinEdit* edit) {
    boxes->addWidget(new QLabel(label, this), row, 0);
    boxes->addWidget(edit, row++, 1);
  };
  labelled("VE, mV", DDSpinEdit2);
  labelled("VI, mV", DDSpinEdit3);
  labelled("time shift, ms", DDSpinEdit4);
  labelled("Filter weight", DDSpinEdit6);
  labelled("Iterations", DDSpinEdit8);
  labelled("Ra, MOhm", DDSpinEdit9);
  labelled("GL, nS", DDSpinEdit7);
  labelled("VL, mV", DDSpinEdit5);
  // The split button spans both columns; the stretch row after it pushes the last two buttons to
  // the bottom.
  boxes->addWidget(Button4, row++, 0, 1, 2);
  boxes->setRowStretch(row++, 1);
  boxes->addWidget(Button6, row++, 0, 1, 2);
  boxes->addWidget(Button5, row++, 0, 1, 2);

  auto* charts = new QVBoxLayout;
  charts->addWidget(Chart1, 1);
  charts->addWidget(Button7, 0, Qt::AlignLeft);
  charts->addWidget(Chart2, 1);
  charts->addWidget(Button8, 0, Qt::AlignLeft);

  auto* middle = new QHBoxLayout;
  middle->addLayout(boxes);
  middle->addLayout(charts, 1);
  auto* all = new QVBoxLayout(this);
  all->addLayout(top);
  all->addLayout(middle, 1);
  all->addWidget(StatusLabel);
  resize(1100, 720);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
  // Each chart's legend is toggled separately, so the same button both hides the legends and shows
  // them again.
  connect(Button5, &QPushButton::clicked, this, [this] {
    Chart1->SetLegendVisible(!Chart1->LegendVisible());
    Chart2->SetLegendVisible(!Chart2->LegendVisible());
  });
  connect(Button6, &QPushButton::clicked, this, [this] {
    for (TLineSeries* s : {Series1, Series2, Series3, Series4}) s->SetActive(true);
  });
  connect(Button7, &QPushButton::clicked, this, [this] { Chart1->CopyToBMP(); });
  connect(Button8, &QPushButton::clicked, this, [this] { Chart2->CopyToBMP(); });
  for (TChart* c : {Chart1, Chart2})
    connect(c, &TChart::SeriesDblClick, this, [](TChartSeries* s) {
      if (s) s->SetActive(false);
    });
  // A new time shift only redraws the traces without smoothing them again; on a refusal the
  // earlier drawing stays.
  DDSpinEdit4->OnChange = [this] {
    const std::string why = Unit8::UpdateShift(Settings());
    if (!why.empty()) {
      Say(why);
      return;
    }
    DrawMarkedTraces();
  };
  // Filter weight and iterations both change the smoothing, so either one re-smooths and redraws.
  DDSpinEdit6->OnChange = [this] { SmoothAndDraw(); };
  DDSpinEdit8->OnChange = [this] { SmoothAndDraw(); };
}

Unit8::Settings TForm8::Settings() const {
  Unit8::Settings s;
  s.Ip = DDSpinEdit1->GetValue();
  s.VE = DDSpinEdit2->GetValue();
  s.VI = DDSpinEdit3->GetValue();
  s.shiftMs = DDSpinEdit4->GetValue();
  s.weight = DDSpinEdit6->GetValue();
  s.iterations = DDSpinEdit8->GetValue();
  s.Ra = DDSpinEdit9->GetValue();
  s.GL = DDSpinEdit7->GetValue();
  s.VL = DDSpinEdit5->GetValue();
  s.constantV = DDSpinEdit10->GetValue();
  // Falls back to a skip of 1 while no SkipValue hook is set.
  s.skip = SkipValue ? SkipValue() : 1;
  return s;
}

void TForm8::Say(const std::string& text) {
  StatusLabel->setText(QString::fromStdString(text));
  if (Tell && !text.empty()) Tell(text);
}

void TForm8::ClearStatus() {
  // Nothing to tell: the warnings window stays as it is.
  StatusLabel->setText(" ");
}

void TForm8::ForgetConductances() {
  // GE and GI belong to the pair they were split from: under a newly marked trace they would read as its
  // result.
  Series3->Clear();
  Series4->Clear();
}

void TForm8::SmoothAndDraw() {
  const std::string why = Unit8::SmoothMarkedTraces(Settings());
  if (!why.empty()) {
    Say(why);
    return;
  }
  DrawMarkedTraces();
}

void TForm8::Button1Click() {
  const std::string why = Unit8::MarkZeroCurrent();
  if (!why.empty()) {
    Say(why);
    return;
  }
  // Only after a successful zero-current marking does the GL box take Init_DC::PP.G_L; the split
  // then uses it unless the user edits the box.
  DDSpinEdit7->SetValue(Init_DC::PP.G_L);
  ClearStatus();
  ForgetConductances();
  SmoothAndDraw();
}

void TForm8::Button2Click() {
  const std::string why = Unit8::MarkAtCurrent();
  if (!why.empty()) {
    Say(why);
    return;
  }
  ClearStatus();
  ForgetConductances();
  SmoothAndDraw();
}

void TForm8::Button3Click() {
  // Takes the voltage from the box beside the button; on a refusal the conductances drawn earlier
  // stay.
  const std::string why = Unit8::SetConstantV2(DDSpinEdit10->GetValue());
  if (!why.empty()) {
    Say(why);
    return;
  }
  ForgetConductances();
  SmoothAndDraw();
}

void TForm8::Button4Click() {
  const Unit8::Settings s = Settings();
  // The traces are smoothed again with the same settings as the split, so the split works on the
  // current weight and iterations.
  if (const std::string why = Unit8::SmoothMarkedTraces(s); !why.empty()) {
    Say(why);
    return;
  }
  std::string hint;
  // The hint filled in by the split is shown only when writing succeeds; a write failure's message
  // takes its place.
  if (const std::string why = Unit8::SplitConductances(s, hint); !why.empty()) {
    Say(why);
    return;
  }
  // The conductances are drawn before writing, so a failed write still leaves GE and GI on the
  // chart.
  DrawConductances();
  const Files::Result written = Unit8::WriteBrenkConductances(s, Unit8::kOutputFile);
  if (!written.IsDone())
    Say(written.message);
  else if (!hint.empty())
    Say(hint);
  else
    ClearStatus();
}

void TForm8::DrawMarkedTraces() {
  Unit8::Points v1, v2;
  // Both traces are taken with the current settings, so the time shift and the skip apply to the
  // drawing.
  Unit8::TracePoints(Settings(), v1, v2);
  Series1->Clear();
  Series2->Clear();
  Series1->Reserve(v1.size());
  Series2->Reserve(v2.size());
  for (const auto& [x, y] : v1) Series1->AddXY(x, y);
  for (const auto& [x, y] : v2) Series2->AddXY(x, y);
  // Shows the new points at once, before the handler returns.
  QCoreApplication::processEvents();
}

void TForm8::DrawConductances() {
  Unit8::Points ge, gi;
  Unit8::ConductancePoints(Settings(), ge, gi);
  Series3->Clear();
  Series4->Clear();
  Series3->Reserve(ge.size());
  Series4->Reserve(gi.size());
  for (const auto& [x, y] : ge) Series3->AddXY(x, y);
  for (const auto& [x, y] : gi) Series4->AddXY(x, y);
  // Both charts over the same time window.
  Chart2->BottomAxis().SetMinMax(Chart1->BottomAxis().Minimum(), Chart1->BottomAxis().Maximum());
  QCoreApplication::processEvents();
}

std::unique_ptr<QWidget> MakeForm8(TViewerWindows& windows) {
  auto form = std::make_unique<TForm8>();
  // Form1's Skip is read at each call, and 1.0 is used while Form1 does not exist; windows is
  // captured by reference, so it must outlive the form.
  form->SkipValue = [&windows] { return windows.Form1 ? windows.Form1->Options().Skip : 1.0; };
  // Every non-empty status reason of the form reaches the viewer's warnings window.
  form->Tell = [&windows](std::string_view text) { windows.Warning(std::string(text)); };
  return form;
}
