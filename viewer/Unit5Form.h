#pragma once
// "Form5: Estimations_FC": the firing-clamp estimates over time (estimated and true input, z1 and z2, GE and
// GI, reversal potentials, averages over time windows) and the corrections the reconstruction and the
// estimation read. Created hidden; closing it only hides it. The points come from analysis/EstimateFCPlots
// and analysis/Unit5.
#include <QCheckBox>
#include <QWidget>
#include <array>
#include <functional>
#include <span>
#include <string>

#include "FCOptions.h"
#include "Unit5.h"

class QPushButton;
class TChart;
namespace Main {
struct ViewerOptions;
}
class TLineSeries;
class TDDSpinEdit;

class TForm5 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm5(QWidget* parent = nullptr);

  // The bottom-axis range of the main window's firing-clamp chart; false when there is none.
  std::function<bool(double& minimum, double& maximum)> VoltagePlotRange;
  // Where the window's messages go (the warnings window).
  std::function<void(const std::string&)> Tell;
  // Its corrections of the reconstruction (junction potential, offsets, z filter weight) into the options
  // every sweep read copies into FC.
  void CopyCorrections(Main::ViewerOptions& o) const;

  TChart* Chart1;  // I
  TChart* Chart2;  // G
  TChart* Chart3;  // z1, z2, V_syn
  TChart* Chart4;  // V from GE,GI, in Chart2's place
  // Series1..Series17 at indices 1..17.
  std::array<TLineSeries*, 18> Series{};

  TDDSpinEdit* DDSpinEdit1;   // "Junction potential"
  TDDSpinEdit* DDSpinEdit2;   // "VE"
  TDDSpinEdit* DDSpinEdit3;   // "VI"
  TDDSpinEdit* DDSpinEdit4;   // "Offset cond."
  TDDSpinEdit* DDSpinEdit5;   // "Offset current"
  TDDSpinEdit* DDSpinEdit6;   // "w to filter z1,z2"
  TDDSpinEdit* DDSpinEdit7;   // tau1
  TDDSpinEdit* DDSpinEdit8;   // "k, mM/s/nS"
  TDDSpinEdit* DDSpinEdit9;   // tau2
  TDDSpinEdit* DDSpinEdit10;  // "dt_av ,ms="
  TDDSpinEdit* DDSpinEdit11;  // "VL="
  TDDSpinEdit* DDSpinEdit12;  // "Mg"
  TDDSpinEdit* DDSpinEdit13;  // "Veff, mV"
  QCheckBox* CheckBox1;       // "show lines"
  QCheckBox* CheckBox2;       // "V_syn"
  QCheckBox* CheckBox3;       // "V from GE,GI"
  QCheckBox* CheckBox4;       // "NMDA"
  QPushButton* Button1;       // "Average"
  QPushButton* Button2;       // "CopyToBMP" (Chart2)
  QPushButton* Button3;       // "CopyToBMP" (Chart3)
  QPushButton* Button4;       // "Activate all curves"
  QPushButton* Button5;       // "Adjust scales to I-plot"
  QPushButton* Button6;       // "Auto" (Chart3)
  QPushButton* Button7;       // "Hide legends"
  QPushButton* Button9;       // "CopyToBMP" (Chart4)
  QPushButton* Button11;      // "Adjust scales to voltage plot"
  QPushButton* Button14;      // "Auto" (Chart1)
  QPushButton* Button21;      // "CopyToBMP" (Chart1)

  // The boxes into FCOptions::Form5 and the corrections of Init::FC; every change of a box does it.
  void PickOptions();
  double AverageDt() const;

  // The meander arrays of the last estimation onto Series1..4, 9, 10, 13..17.
  void DrawEstimations();
  // Bin means onto "mean_Estim_I", "mean_Estim_G", "mean z2", "mean z1".
  void ShowAverages(const Unit5::Averages& averages);
  // Empties every series but the sampled true input (Series5, Series6), which the meander drawing keeps.
  void ClearEstimations();
  // The series a core sink series is drawn on here (Series5, Series6), else nullptr.
  TLineSeries* SinkSeries(FCOptions::Series series) const;

  void Button1Click();   // "Average"
  void Button4Click();   // "Activate all curves"
  void Button11Click();  // "Adjust scales to voltage plot"
  void Button5Click();   // "Adjust scales to I-plot"

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Say(const std::string& text);
};
