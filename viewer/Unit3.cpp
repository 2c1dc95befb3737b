/*
 * Builds "Form3": a single chart holding one point series, Series1, with the bottom axis fixed at
 * 0 to 30 and one-pixel markers. The window then grows to at least the size at which the chart
 * reads.
 */
#include "Unit3.h"

#include <QVBoxLayout>

#include "platform/chart/TChart.h"
#include "platform/ui/WindowPlacement.h"

TForm3::TForm3() {
  setWindowTitle("Form3");
  resize(500, 400);
  Chart1 = new TChart;
  Chart1->setObjectName("Chart1");
  Chart1->BottomAxis().SetMinMax(0, 30);
  Series1 = Chart1->AddSeries<TPointSeries>("Series1", Qt::red);
  // The series' own pointer is the starting point, so only the marker size changes.
  TSeriesPointer p = Series1->Pointer();
  p.HorizSize = p.VertSize = 1;
  Series1->SetPointer(p);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Chart1);
  const QSize readable = WindowPlacement::LeastWith(this, {{Chart1, Chart1->ReadableSize()}});
  WindowPlacement::SetReadableSize(this, readable);
  resize(size().expandedTo(readable));
}
