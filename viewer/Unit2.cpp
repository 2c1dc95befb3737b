/*
 * Builds the F-I curves window: Chart1 plots six ISI rate curves, a spike count and nu_Last
 * against the input, and Chart2 plots the spike count and nu_Last against conductance. Chart1's
 * series sit in Series[1..8], with index 0 unused, and Chart2's sit in LineSeries7 and
 * LineSeries8; Button1Click and ActivateAll each walk both sets. Both charts send their mouse
 * events through the form's eventFilter, where a left-button release toggles the series under the
 * pointer.
 */
#include "Unit2.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/chart/TChart.h"
#include "platform/ui/WindowPlacement.h"

TForm2::TForm2() {
  setWindowTitle("Form2: F_I_curves");
  resize(600, 640);
  Chart1 = new TChart;
  Chart1->setObjectName("Chart1");
  Chart1->LeftAxis().SetTitle("Rate (Hz)");
  Chart1->BottomAxis().SetTitle("I/G_L (mV)");
  Chart1->RightAxis().SetTitle("N of spikes");
  // The name is k-1, so Series[1] carries "ISI[0]" and Series[6] carries "ISI[5]".
  for (int k = 1; k <= 6; ++k) {
    Series[static_cast<std::size_t>(k)] =
        Chart1->AddSeries<TLineSeries>(QString("ISI[%1]").arg(k - 1), Qt::red);
  }
  // Series[7] is a count rather than a rate, so it goes on the right axis titled "N of spikes";
  // Series[8] stays on the left rate axis.
  Series[7] = Chart1->AddSeries<TLineSeries>("N of spikes", Qt::darkGreen);
  Series[7]->SetVertAxis(TVertAxis::Right);
  Series[8] = Chart1->AddSeries<TLineSeries>("nu_Last", Qt::green);
  Chart2 = new TChart;
  Chart2->setObjectName("Chart2");
  Chart2->LeftAxis().SetTitle("Rate (Hz)");
  Chart2->BottomAxis().SetTitle("G/G_L");
  Chart2->RightAxis().SetTitle("N of spikes");
  LineSeries7 = Chart2->AddSeries<TLineSeries>("N of spikes", Qt::darkGreen);
  LineSeries7->SetVertAxis(TVertAxis::Right);
  LineSeries8 = Chart2->AddSeries<TLineSeries>("nu_Last", Qt::green);
  // Only Chart1's eight series get visible 2×2 markers; Chart2's two series keep their default
  // pointer.
  for (int k = 1; k <= 8; ++k) {
    TSeriesPointer p;
    p.Visible = true;
    p.HorizSize = p.VertSize = 2;
    Series[static_cast<std::size_t>(k)]->SetPointer(p);
  }
  Button1 = new QPushButton("Clear");
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Chart1, 1);
  layout->addWidget(Chart2, 1);
  layout->addWidget(Button1, 0, Qt::AlignLeft);
  // Only the two charts are filtered, and the static_cast in eventFilter relies on `watched`
  // always being one of them.
  Chart1->installEventFilter(this);
  Chart2->installEventFilter(this);
  // Never opened so small that the curves, their axes or their names do not read.
  const QSize readable =
      WindowPlacement::LeastWith(this, {{Chart1, Chart1->ReadableSize()}, {Chart2, Chart2->ReadableSize()}});
  WindowPlacement::SetReadableSize(this, readable);
  // This can only enlarge the window: a size already above the readable one is kept.
  resize(size().expandedTo(readable));
}

void TForm2::Button1Click() {
  for (int k = 1; k <= 8; ++k) Series[static_cast<std::size_t>(k)]->Clear();
  LineSeries7->Clear();
  LineSeries8->Clear();
}

void TForm2::Chart1ClickSeries(TChartSeries* series) {
  // A null series, from a release away from every curve and legend entry, changes nothing.
  if (series) series->SetActive(!series->Active());
}

void TForm2::ActivateAll() {
  for (int k = 1; k <= 8; ++k) Series[static_cast<std::size_t>(k)]->SetActive(true);
  LineSeries7->SetActive(true);
  LineSeries8->SetActive(true);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  // A click (press and release at one place) on a curve or its legend entry.
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* chart = static_cast<TChart*>(watched);
    auto* me = static_cast<QMouseEvent*>(event);
    // Other buttons are ignored, and the event is still passed on to QWidget::eventFilter, so the
    // chart itself also receives the release.
    if (me->button() == Qt::LeftButton) Chart1ClickSeries(chart->SeriesAt(me->position().toPoint()));
  }
  return QWidget::eventFilter(watched, event);
}
