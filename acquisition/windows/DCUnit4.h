#pragma once
// "Parameters of calibration signals": the firing-clamp calibration signals as formulas with check marks;
// "OK" (or, after a calibration, "Recalibrate") starts their recording.
#include <QWidget>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

class TDCForm4 : public QWidget {
  Q_OBJECT
 public:
  explicit TDCForm4(QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QListWidget* CheckListBox1;  // one checkable line per signal
  QPushButton* Panel4;         // "Recalibrate", hidden at start
  QPushButton* Panel1;         // "OK", hidden at start

  // What "OK" and "Recalibrate" do besides their own part: the wizard sets these.
  std::function<void(double tEndMs, double dtDrawMs)> SetMainWindowForCalibration;
  std::function<void()> AcceptCalibrationSignals;
  // Runs where the list is emptied, so the window can be drawn (process pending messages).
  std::function<void()> ProcessMessages;

  // Appends the line of signal `index` (from 1) and sets its check mark; index 1 empties the list first.
  void AddSignalToList(int index);
  // The signals' Selected flags follow the check marks of the rows that exist.
  void CheckListBox1ClickCheck();
  void Panel4Click();
  // Builds the 18 signals for `gL` and lists them.
  void ListCalibrationSignals(double gL);

 private:
  bool filling_ = false;
};
