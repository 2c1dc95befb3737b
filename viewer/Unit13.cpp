/*
 * Builds the statistics window: a bar chart for the histogram, a line chart for the
 * autocorrelation, four spin edits for the histogram range, the interval count and nt_corr, and
 * three result labels. MakeForm13 installs the window as Statistics::Sink, so the statistics code
 * drives it through Restart, Clear and Refresh, and it rewires the TreatAllDirs and
 * AnalyzeStatistics hooks and the batch sinks to TForm1. The destructor empties Sink again. The
 * constructor measures the settings row both side by side and stacked, and resizeEvent switches
 * between the two at the measured width.
 */
#include "Unit13.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "DDSpinEdit.h"
#include "TChart.h"
#include "Unit1.h"
#include "ViewerWindows.h"
#include "analysis/DirectoryBatch.h"
#include "analysis/main.h"
#include "platform/text/TextNumbers.h"
#include "platform/ui/WindowPlacement.h"

namespace {

// Bare captions shown until a pass delivers numbers; Clear restores all three, and a Refresh
// without a tau restores kTauCaption.
constexpr const char* kTauCaption = " tau= ";
constexpr const char* kMeanCaption = " Mean= ";
constexpr const char* kDispersionCaption = " Variance= ";

// Step 10 and zero decimals, so all four settings show whole numbers; the fixed width keeps the
// groups' measured widths stable.
TDDSpinEdit* Spin(QWidget* parent, double value) {
  auto* s = new TDDSpinEdit(parent);
  TDDSpinEditSettings settings;
  settings.Increment = 10;
  settings.StrDecimals = 0;
  settings.Value = value;
  s->Apply(settings);
  s->setFixedWidth(90);
  return s;
}

// The number is appended to the caption by TextNumbers::AppendFixed with the arguments 9 and 2,
// and the result is converted for the label.
QString Labelled(const char* caption, double x) {
  std::string s = caption;
  TextNumbers::AppendFixed(s, x, 9, 2);
  return QString::fromStdString(s);
}

}  // namespace

TForm13::TForm13(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Form13: Statistics");
  setObjectName("Form13");

  Chart1 = new TChart(this);
  Chart1->BottomAxis().SetTitle("Hz");
  Series1 = Chart1->AddSeries<TBarSeries>("Series1", Qt::red);
  Chart2 = new TChart(this);
  Chart2->BottomAxis().SetTitle("tau, ms");
  Series2 = Chart2->AddSeries<TFastLineSeries>("Series2", Qt::blue);

  // Defaults: histogram from -80 to -50 in 30 intervals, correlation over 1000 samples;
  // DDSpinEdit4 is the minimum and DDSpinEdit1 the maximum.
  DDSpinEdit4 = Spin(this, -80);
  DDSpinEdit1 = Spin(this, -50);
  DDSpinEdit2 = Spin(this, 30);
  DDSpinEdit3 = Spin(this, 1000);
  Label1 = new QLabel(kTauCaption, this);
  Label2 = new QLabel(kMeanCaption, this);
  Label3 = new QLabel(kDispersionCaption, this);

  auto* histogram = new QGroupBox(" Parameters of ghystogram ", this);
  auto* h = new QHBoxLayout(histogram);
  h->addWidget(new QLabel("Min and Max", histogram));
  h->addWidget(DDSpinEdit4);
  h->addWidget(DDSpinEdit1);
  h->addWidget(new QLabel("n_intervals", histogram));
  h->addWidget(DDSpinEdit2);
  auto* correlation = new QGroupBox(" Parameters of corr. function", this);
  auto* c = new QHBoxLayout(correlation);
  c->addWidget(new QLabel(" nt_corr", correlation));
  c->addWidget(DDSpinEdit3);

  auto* labels = new QHBoxLayout;
  labels->addWidget(Label2);
  labels->addWidget(Label3);
  labels->addWidget(Label1);
  labels->addStretch(1);
  // Created without a parent widget; the direction of this row is switched below to measure both
  // arrangements.
  settings_ = new QBoxLayout(QBoxLayout::LeftToRight);
  settings_->addWidget(histogram, 0, Qt::AlignLeft);
  settings_->addWidget(correlation, 0, Qt::AlignLeft);
  settings_->addStretch(1);
  auto* all = new QVBoxLayout(this);
  all->addWidget(Chart1, 1);
  all->addWidget(Chart2, 1);
  all->addLayout(settings_);
  all->addLayout(labels);
  // Minimum width with both groups on one line; resizeEvent uses side by side only at or above
  // this width.
  sideBySide_ = all->totalMinimumSize().width();
  // After the direction change, invalidate() must run before totalMinimumSize, or the stacked size
  // would be computed from the side-by-side geometry.
  settings_->setDirection(QBoxLayout::TopToBottom);
  all->invalidate();
  stacked_ = all->totalMinimumSize();
  // Never opened so small that the histogram, the correlation or their axes do not read.
  const QSize readable =
      WindowPlacement::LeastWith(this, {{Chart1, Chart1->ReadableSize()}, {Chart2, Chart2->ReadableSize()}});
  WindowPlacement::SetReadableSize(this, readable);
  // Side by side is restored for the first look; the first resize picks the direction that fits.
  settings_->setDirection(QBoxLayout::LeftToRight);
  all->invalidate();
  // The smallest size is the stacked one's, whichever way the settings stand now.
  all->setSizeConstraint(QLayout::SetNoConstraint);
  // Without SetNoConstraint the layout would force the active arrangement's minimum, which is the
  // wider side-by-side one, and the window could never become narrow enough to stack.
  setMinimumSize(stacked_);
  // 700x600 unless the readable size is larger in a dimension; for example, readable 800x500 opens
  // at 800x600.
  resize(QSize(700, 600).expandedTo(readable));
}

// Fixed at the stacked size, so a parent layout never demands the side-by-side width.
QSize TForm13::minimumSizeHint() const {
  return stacked_;
}

void TForm13::resizeEvent(QResizeEvent* event) {
  // At exactly sideBySide_ the groups stay side by side; one pixel narrower they stack.
  const auto direction = width() >= sideBySide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
  // The layout is invalidated only when the direction actually changes, not on every resize.
  if (settings_->direction() != direction) {
    settings_->setDirection(direction);
    layout()->invalidate();
  }
  QWidget::resizeEvent(event);
}

TForm13::~TForm13() {
  // The statistics' display points into this window.
  Statistics::Sink = {};
}

// Read fresh at each statistics run through the AnalyzeStatistics hook installed by MakeForm13.
Statistics::StatisticsSettings TForm13::Settings() const {
  Statistics::StatisticsSettings s;
  s.HistMin = DDSpinEdit4->GetValue();
  s.HistMax = DDSpinEdit1->GetValue();
  s.n_intervals = DDSpinEdit2->GetValue();
  s.nt_corr = DDSpinEdit3->GetValue();
  return s;
}

// Empties both series but leaves the labels as they are; Clear also resets the captions.
void TForm13::Restart() {
  Series1->Clear();
  Series2->Clear();
}

void TForm13::Refresh(const Statistics::StatisticsSnapshot& s) {
  Label2->setText(Labelled(" Mean = ", s.Mean));
  Label3->setText(Labelled(" Dispersion = ", s.Dispersion));
  // A pass without bars keeps the previous histogram, while the correlation below is always
  // replaced, even by an empty one.
  if (!s.Bars.empty()) {
    Series1->Clear();
    Series1->Reserve(s.Bars.size());
    for (const auto& [x, y] : s.Bars) Series1->AddXY(x, y);
  }
  Series2->Clear();
  Series2->Reserve(s.Correlation.size());
  for (const auto& [x, y] : s.Correlation) Series2->AddXY(x, y);
  // A pass without a tau yet shows none: the last one came from another pass, maybe of another sweep.
  Label1->setText(s.HasTau ? Labelled(" tau = ", s.Tau) : QString(kTauCaption));
}

void TForm13::Clear() {
  Restart();
  Label1->setText(kTauCaption);
  Label2->setText(kMeanCaption);
  Label3->setText(kDispersionCaption);
}

// The sink and hook lambdas keep the raw pointer f and a reference to `windows`, so both objects
// must outlive the callbacks.
std::unique_ptr<QWidget> MakeForm13(TViewerWindows& windows) {
  auto form = std::make_unique<TForm13>();
  TForm13* f = form.get();
  Statistics::StatisticsSink sink;
  sink.Restart = [f] { f->Restart(); };
  sink.Clear = [f] { f->Clear(); };
  sink.Refresh = [f](const Statistics::StatisticsSnapshot& s) { f->Refresh(s); };
  // ProcessEvents lets the viewer's windows repaint while a statistics pass runs.
  sink.ProcessEvents = [&windows] { windows.ProcessEvents(); };
  Statistics::Sink = std::move(sink);
  // The menu items hold the run themselves: the in-run drivers are the ones called.
  Main::TheHooks().TreatAllDirs = [] { Main::TreatAllDirsInRun(); };
  Main::TheHooks().AnalyzeStatistics = [f] { Main::AnalyzeStatisticsInRun(f->Settings()); };
  // The file number argument is ignored; only the caption is shown, and nothing happens if Form1
  // or its Label4 is absent.
  Main::BatchSinks.FileNumber = [&windows](std::int32_t, const std::string& caption) {
    if (!windows.Form1 || !windows.Form1->Label4) return;
    windows.Form1->Label4->setText(QString::fromStdString(caption));
    windows.Form1->Label4->show();
  };
  // The marker sinks forward to TForm1's marker methods only while Form1 exists.
  Main::BatchSinks.ClearPointers = [&windows] {
    if (windows.Form1) windows.Form1->ClearPointers();
  };
  Main::BatchSinks.MovePointers = [&windows](double t_ms, double Ireal, double V) {
    if (windows.Form1) windows.Form1->MovePointers(t_ms, Ireal, V);
  };
  Main::BatchSinks.ShowTimeMark = [&windows](const std::string& text) {
    if (windows.Form1) windows.Form1->ShowTimeMark(text);
  };
  return form;
}
