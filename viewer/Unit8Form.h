#pragma once
// "Form8: Brenk's method of splitting conductances": marks two sweeps of the viewer's store (at zero current
// and at a known current), splits the input conductance into GE and GI, plots both and writes
// "Brenk_GE_GI.dat" (the logic: analysis/Unit8.h).
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Unit8.h"

class QLabel;
class QPushButton;
class TChart;
class TLineSeries;
class TDDSpinEdit;
class TViewerWindows;

class TForm8 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm8(QWidget* parent = nullptr);

  // The viewer main window's "Skip" value, read anew by every drawing and by the file; unset: 1.
  std::function<double()> SkipValue;
  // Where the window's messages go besides its own status line (the warnings window).
  std::function<void(std::string_view)> Tell;

  TDDSpinEdit* DDSpinEdit1;   // Ip, pA
  TDDSpinEdit* DDSpinEdit2;   // VE, mV
  TDDSpinEdit* DDSpinEdit3;   // VI, mV
  TDDSpinEdit* DDSpinEdit4;   // time shift, ms
  TDDSpinEdit* DDSpinEdit5;   // VL, mV
  TDDSpinEdit* DDSpinEdit6;   // Filter weight
  TDDSpinEdit* DDSpinEdit7;   // GL, nS
  TDDSpinEdit* DDSpinEdit8;   // Iterations
  TDDSpinEdit* DDSpinEdit9;   // Ra, MOhm
  TDDSpinEdit* DDSpinEdit10;  // the constant potential, mV
  QPushButton* Button1;       // Mark the current trace as a trace at 0-current
  QPushButton* Button2;       // Mark the current trace as a trace at the following current (pA):
  QPushButton* Button3;       // Set constant voltage
  QPushButton* Button4;       // Split conductances
  QPushButton* Button5;       // Hide legends
  QPushButton* Button6;       // Activate all curves
  QPushButton* Button7;       // CopyToBMP of Chart1
  QPushButton* Button8;       // CopyToBMP of Chart2
  TChart* Chart1;
  TChart* Chart2;
  TLineSeries* Series1;  // V1
  TLineSeries* Series2;  // V2
  TLineSeries* Series3;  // GE
  TLineSeries* Series4;  // GI
  QLabel* StatusLabel;   // the last message

  // The boxes as the logic reads them.
  Unit8::Settings Settings() const;

  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void DrawMarkedTraces();
  void DrawConductances();

 private:
  // A message in the status line and the warnings window.
  void Say(const std::string& text);
  void ClearStatus();
  void SmoothAndDraw();
  // Empties the "GE" and "GI" series once the traces they were split from are no longer both marked.
  void ForgetConductances();
};

// The splitting window of a program's viewer windows, its "Skip" read from their TForm1.
std::unique_ptr<QWidget> MakeForm8(TViewerWindows& windows);
