#pragma once
// "Form6: current": the extracted current of the current sweep, the stimulus artifacts found in it and the
// two settings of the search (the logic: recordings/ExtracelStim.h). The firing-clamp drawing fills "Ireal"
// and "Pointer". Constructed hidden; the search shows it.
#include <QWidget>
#include <functional>
#include <string>

#include "ExtracelStim.h"

class QLabel;
class QPushButton;
class TChart;
class TChartAxis;
class TDDSpinEdit;
class TFastLineSeries;
class TLineSeries;
class TPointSeries;

class TForm6 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm6(QWidget* parent = nullptr);
  ~TForm6() override;

  // The bottom axis of the viewer's voltage chart (TForm1.Chart2) for "Adjust scales to voltage plot";
  // unset or null: the button does nothing.
  std::function<const TChartAxis*()> VoltageAxis;
  // Pending window messages, processed during a search; tests may replace it.
  std::function<void()> ProcessEvents;
  // Messages besides the window's own status line (the warnings window).
  std::function<void(const std::string&)> Tell;

  TChart* Chart6;
  TLineSeries* LineSeries3;    // Ireal
  TPointSeries* PointSeries6;  // Pointer
  TFastLineSeries* Series2;    // Iextract
  TPointSeries* Series1;       // Stimuli
  TDDSpinEdit* DDSpinEdit1;    // ddI_limit, pA
  TDDSpinEdit* DDSpinEdit2;    // Stimulation frequency, Hz
  QPushButton* Button1;        // Find stimulation artifacts
  QPushButton* Button11;       // Adjust scales to voltage plot
  QPushButton* Button14;       // Auto
  QPushButton* Button21;       // CopyToBMP
  QLabel* StatusLabel;         // the last status line

  ExtracelStim::StimSettings Settings() const;

  // Shows the window and searches the current sweep with its settings, Button1 off meanwhile. This is what
  // the recordings' ShowExtractedCurrent hook runs.
  Files::Result ShowExtractedCurrent();

  void Button1Click();
  void Button11Click();
  void Button14Click();
  void Button21Click();

 private:
  void Say(const std::string& text);
  void Pump();
};
