#pragma once
// The patching panel "DCForm9: Patching": short traces for use while patching a cell. While it is shown, the
// main window's T_end, AcqTime, t_StartStim, t_EndStim and top-strip I_stim hold the panel's values; hiding
// it puts the main window's own values back. A change of the panel's I_stim reaches the main window at once.
#include <QWidget>
#include <array>

#include "DDSpinEdit.h"

class TDCForm1;
class QShowEvent;
class QHideEvent;

namespace DCUnit9 {
// The main window's five values while the panel is shown: T_end, AcqTime, t_StartStim, t_EndStim, I_stim.
extern std::array<double, 5> PatchingSaved;
}  // namespace DCUnit9

class TDCForm9 : public QWidget {
  Q_OBJECT

 public:
  explicit TDCForm9(TDCForm1* mainWindow, QWidget* parent = nullptr);

  void FormShow();
  void FormHide();
  void DDSpinEdit64Change();

  TDDSpinEdit* DDSpinEdit3 = nullptr;   // "T_end, ms="
  TDDSpinEdit* DDSpinEdit4 = nullptr;   // "AcqTime, ms="
  TDDSpinEdit* DDSpinEdit9 = nullptr;   // "t_StartStim, ms="
  TDDSpinEdit* DDSpinEdit10 = nullptr;  // "t_EndStim, ms="
  TDDSpinEdit* DDSpinEdit64 = nullptr;  // "I_stim, pA ="

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The panel's edits and the main window's, in the order of PatchingSaved.
  std::array<TDDSpinEdit*, 5> Panel() const;
  std::array<TDDSpinEdit*, 5> Main() const;

  TDCForm1* main_;
  bool shown_ = false;
  bool placed_ = false;
};
