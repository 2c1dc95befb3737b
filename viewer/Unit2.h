#pragma once
// "Form2: F_I_curves": the F-I curves against the input current and conductance, filled by the F-I analysis.
// A click on a curve hides or shows it.
#include <QWidget>
#include <array>

class QPushButton;
class TChart;
class TChartSeries;

class TForm2 : public QWidget {
  Q_OBJECT
 public:
  TForm2();

  TChart* Chart1 = nullptr;
  TChart* Chart2 = nullptr;
  QPushButton* Button1 = nullptr;
  // Series1..Series8 of Chart1 (index 1..8), LineSeries7 and LineSeries8 of Chart2.
  std::array<TChartSeries*, 9> Series{};
  TChartSeries* LineSeries7 = nullptr;
  TChartSeries* LineSeries8 = nullptr;

  void Button1Click();
  // Toggles the series clicked between shown and hidden.
  void Chart1ClickSeries(TChartSeries* series);
  // Every series on again ("Activate all curves" of the main window).
  void ActivateAll();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
