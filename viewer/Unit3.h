#pragma once
// "Form3": the spikes of the current sweep superimposed, 0 to 30 ms from each threshold.
#include <QWidget>

class TChart;
class TChartSeries;

class TForm3 : public QWidget {
  Q_OBJECT
 public:
  TForm3();
  TChart* Chart1 = nullptr;
  TChartSeries* Series1 = nullptr;
};
