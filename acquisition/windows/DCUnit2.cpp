/*
 * Builds the log window: a voltage chart above a current chart, both against trace time in
 * seconds, fed with the background protocol's log points. ConnectBackgroundSink gives the
 * background protocol callbacks that each hand their work to the GUI thread. There, single points
 * go to all three series, and a batch adds its points, optionally fixes both time axes, then
 * reports itself handled. Points pile up across traces until ClearLogPlot. PlaceBeside must be
 * called before the first show, since showEvent uses the stored main window.
 */
#include "DCUnit2.h"

#include <QShowEvent>
#include <QVBoxLayout>
#include <utility>

#include "Init_DC.h"
#include "QueuedCall.h"
#include "WindowPlacement.h"

namespace {

// The classic inactive window border grey.
const QColor kInactiveBorder(212, 208, 200);
// Yellow dark enough to be seen on the white plot, as on the main window.
const QColor kYellow(225, 195, 0);

TLineSeries* LogSeries(TChart* chart, const QString& title, const QColor& color) {
  TLineSeries* s = chart->AddSeries<TLineSeries>(title, color);
  s->SetLineWidth(2);
  s->SetPointer({.Visible = true, .HorizSize = 2, .VertSize = 2, .Style = TPointerStyle::Circle});
  return s;
}

TChart* LogChart(const QString& leftTitle) {
  auto* chart = new TChart;
  chart->LeftAxis().SetTitle(leftTitle);
  chart->BottomAxis().SetTitle(QStringLiteral("t (s)"));
  chart->SetLegendAlignment(TLegendAlignment::Top);
  chart->setMinimumSize(560, 220);
  return chart;
}

// Runs `fn` at once in the GUI thread, queued from any other.
void InGuiThread(QObject* context, std::function<void()> fn) {
  QueuedCall::InThreadOf(context, std::move(fn));
}

}  // namespace

TDCForm2::TDCForm2(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QStringLiteral("DCForm2: log-file"));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kInactiveBorder);
  setPalette(pal);
  setAutoFillBackground(true);

  Chart2 = LogChart(QStringLiteral("V (mV)"));
  LineSeries2 = LogSeries(Chart2, QStringLiteral("V"), Qt::green);
  Chart1 = LogChart(QStringLiteral("I (pA)"));
  LineSeries4 = LogSeries(Chart1, QStringLiteral("Icom"), Qt::red);
  LineSeries6 = LogSeries(Chart1, QStringLiteral("Ireal"), kYellow);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);
  column->addWidget(Chart2, 1);
  column->addWidget(Chart1, 1);
  adjustSize();
}

void TDCForm2::PlaceBeside(const QWidget* mainWindow) {
  placeBeside_ = mainWindow;
}

void TDCForm2::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // placed_ takes the placement's result, so a show whose placement fails is retried at the next
  // show, and a placed window is never moved again.
  if (!placed_) placed_ = PlaceBesideMainWindow(this, placeBeside_);
}

void TDCForm2::AddLogPoint() {
  AddLogPoint(Background::CurrentLogPoint());
}

void TDCForm2::AddLogPoint(const Background::LogPoint& p) {
  LineSeries2->AddXY(p.t, p.V);
  LineSeries4->AddXY(p.t, p.Icom);
  LineSeries6->AddXY(p.t, p.Ireal);
}

void TDCForm2::ClearLogPlot() {
  LineSeries2->Clear();
  LineSeries4->Clear();
  LineSeries6->Clear();
}

void TDCForm2::LogPointMessage(const std::vector<Background::LogPoint>& points) {
  for (const Background::LogPoint& p : points) AddLogPoint(p);
}

// Both bottom axes get the same limits, so a voltage point and the currents of the same time stay
// one above the other.
void TDCForm2::MoveLogWindow(double minimumS, double maximumS) {
  Chart2->BottomAxis().SetMinMax(minimumS, maximumS);
  Chart1->BottomAxis().SetMinMax(minimumS, maximumS);
}

void TDCForm2::ConnectBackgroundSink() {
  Background::SetSink(
      {.ShowLogWindow = [this] { InGuiThread(this, [this] { show(); }); },
       .AddLogPoint =
           [this](const Background::LogPoint& p) { InGuiThread(this, [this, p] { AddLogPoint(p); }); },
       .PostLogBatch =
           [this](Background::LogBatch&& batch) {
             // The batch is moved into the queued call, so its points live until the GUI thread
             // runs it.
             QueuedCall::Post(this, [this, batch = std::move(batch)] {
               LogPointMessage(batch.points);
               if (batch.moveWindow) MoveLogWindow(batch.minimumS, batch.maximumS);
               // Reported only after the batch's points are in the series and the window has
               // moved.
               Background::LogPointsHandled();
             });
           },
       .MoveLogWindow = [this](double lo,
                               double hi) { InGuiThread(this, [this, lo, hi] { MoveLogWindow(lo, hi); }); }});
}
