/*
 * Builds the current window: one chart with four series, the two settings of the artifact search,
 * and buttons wired to their click handlers. ShowExtractedCurrent installs a sink of callbacks
 * into ExtracelStim, so that the search draws the extracted current and the stimulus times here,
 * reports its status lines and keeps the window responsive; the sink is emptied once the search
 * returns. Status lines go to the label and, when Tell is set, to the warnings window as well. The
 * axis buttons switch the bottom axis between the voltage chart's range and automatic scaling.
 */
#include "Unit6.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "DDSpinEdit.h"
#include "TChart.h"

namespace {

// Every box here steps by 1 and shows two decimals in a field 90 pixels wide.
TDDSpinEdit* Spin(QWidget* parent, double value) {
  auto* s = new TDDSpinEdit(parent);
  TDDSpinEditSettings settings;
  settings.Increment = 1;
  settings.StrDecimals = 2;
  settings.StrWidth = 2;
  settings.Value = value;
  s->Apply(settings);
  s->setFixedWidth(90);
  return s;
}

}  // namespace

TForm6::TForm6(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Form6: current");
  setObjectName("Form6");

  Chart6 = new TChart(this);
  Chart6->LeftAxis().SetTitle("pA");
  Chart6->BottomAxis().SetTitle("ms");
  Chart6->SetLegendAlignment(TLegendAlignment::Top);
  LineSeries3 = Chart6->AddSeries<TLineSeries>("Ireal", Qt::red);
  PointSeries6 = Chart6->AddSeries<TPointSeries>("Pointer", Qt::blue);
  Series2 = Chart6->AddSeries<TFastLineSeries>("Iextract", Qt::darkGreen);
  Series1 = Chart6->AddSeries<TPointSeries>("Stimuli", Qt::black);
  TSeriesPointer marker = Series1->Pointer();
  marker.Style = TPointerStyle::Circle;
  marker.HorizSize = marker.VertSize = 4;
  Series1->SetPointer(marker);

  DDSpinEdit1 = Spin(this, 5000);
  DDSpinEdit2 = Spin(this, 2);
  Button1 = new QPushButton("Find stimulation artifacts", this);
  Button11 = new QPushButton("Adjust scales to voltage plot", this);
  Button14 = new QPushButton("Auto", this);
  Button21 = new QPushButton("CopyToBMP", this);
  StatusLabel = new QLabel(" ", this);

  auto* controls = new QHBoxLayout;
  controls->addWidget(new QLabel("ddI_limit", this));
  controls->addWidget(DDSpinEdit1);
  controls->addWidget(new QLabel("Stimulation frequency, Hz", this));
  controls->addWidget(DDSpinEdit2);
  controls->addWidget(Button1);
  controls->addStretch(1);
  auto* below = new QHBoxLayout;
  below->addWidget(Button21);
  below->addWidget(Button11);
  below->addWidget(Button14);
  below->addWidget(StatusLabel, 1);
  auto* all = new QVBoxLayout(this);
  all->addLayout(controls);
  all->addWidget(Chart6, 1);
  all->addLayout(below);
  resize(800, 450);

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button11, &QPushButton::clicked, this, [this] { Button11Click(); });
  connect(Button14, &QPushButton::clicked, this, [this] { Button14Click(); });
  connect(Button21, &QPushButton::clicked, this, [this] { Button21Click(); });
  // A double-click on a series hides it; a click on no series arrives as null and is ignored.
  connect(Chart6, &TChart::SeriesDblClick, this, [](TChartSeries* s) {
    if (s) s->SetActive(false);
  });
}

TForm6::~TForm6() = default;

ExtracelStim::StimSettings TForm6::Settings() const {
  return {DDSpinEdit1->GetValue(), DDSpinEdit2->GetValue()};
}

// Tests can replace event processing through the ProcessEvents hook; without the hook, Qt's own
// processing runs.
void TForm6::Pump() {
  if (ProcessEvents)
    ProcessEvents();
  else
    QCoreApplication::processEvents();
}

// An empty text shows as a single blank, so the label keeps its height; empty text is not
// forwarded to Tell.
void TForm6::Say(const std::string& text) {
  StatusLabel->setText(QString::fromStdString(text.empty() ? " " : text));
  if (!text.empty() && Tell) Tell(text);
}

Files::Result TForm6::ShowExtractedCurrent() {
  // This is checked before the sink is set, so a search that is already running keeps its
  // callbacks.
  if (ExtracelStim::SearchRunning())
    return Files::Result::Failed("A search for stimulation artifacts is running.");
  show();
  raise();
  // The settings are read once, before the search; the threshold restored afterwards comes from
  // this copy.
  const ExtracelStim::StimSettings settings = Settings();
  Button1->setEnabled(false);
  ExtracelStim::SetSink({.ShowIextract =
                             [this](const double* iextract, std::int32_t last, double dtMs) {
                               // One allocation and one redraw however long the sweep.
                               Series2->Clear();
                               // The points run from index 0 to last inclusive, hence last + 1;
                               // for example, last = 999 at 0.1 ms gives 1000 points from 0 to
                               // 99.9 ms.
                               Series2->Reserve(static_cast<std::size_t>(last) + 1);
                               for (std::int32_t i = 0; i <= last; ++i) Series2->AddXY(i * dtMs, iextract[i]);
                             },
                         .ShowStimuli =
                             [this](const double* times, int count) {
                               Series1->Clear();
                               // The stimulus times are read from index 1 to count, so times[0] is
                               // never drawn; each stimulus is placed at y = 0.
                               for (int k = 1; k <= count; ++k) Series1->AddXY(times[k], 0);
                             },
                         .ShowThreshold = [this](double threshold) { DDSpinEdit1->SetValue(threshold); },
                         .Status = [this](const std::string& line) { Say(line); },
                         .ProcessEvents = [this] { Pump(); }});
  const Files::Result out = ExtracelStim::ShowExtractedCurrent(settings);
  // The callbacks capture this window; they are removed as soon as the search returns.
  ExtracelStim::SetSink({});
  // A refused search leaves the threshold as the user set it.
  DDSpinEdit1->SetValue(settings.threshold);
  // Only a failed search puts its message here; during a search the status lines came through the
  // sink.
  if (!out.IsDone()) Say(out.message);
  // The button is re-enabled after the search whatever its result.
  Button1->setEnabled(true);
  return out;
}

void TForm6::Button1Click() {
  ShowExtractedCurrent();
}

void TForm6::Button11Click() {
  // If VoltageAxis is unset or returns null, the chart is left unchanged.
  const TChartAxis* axis = VoltageAxis ? VoltageAxis() : nullptr;
  if (!axis) return;
  // Automatic scaling is switched off first, so that the range set next is kept.
  Chart6->BottomAxis().SetAutomatic(false);
  Chart6->BottomAxis().SetMinMax(axis->Minimum(), axis->Maximum());
  // Lets the chart redraw now instead of after the handler returns.
  Pump();
}

void TForm6::Button14Click() {
  // The range follows the data again until the voltage range is applied anew.
  Chart6->BottomAxis().SetAutomatic(true);
  Pump();
}

void TForm6::Button21Click() {
  Chart6->CopyToBMP();
}
