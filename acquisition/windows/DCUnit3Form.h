#pragma once
// "Firing-Clamp: all-in-one": the firing-clamp procedure in three buttons. "Calibrate" measures the passive
// properties, estimates G_L, sets the firing clamp and offers the calibration signals; "OK" records the
// chosen ones; "Record" makes one recording with the last calibration recording's parameters; "Analyse" has
// the viewer calibrate (when no table exists) and estimate the input current and conductance of the last
// recording. It works the main window through its own controls, so their change handlers run as a user's
// clicks would, and runs traces through RunControl.
//
// One thing at a time: while a wizard action or any other trace runs, the buttons, "OK" and "Recalibrate" do
// nothing. A stage that fails (a trace refused or not written, no usable G_L, a busy viewer) ends its action,
// and the status names it.
#include <QMainWindow>
#include <functional>
#include <string>
#include <vector>

#include "AnalyzeFCBatch.h"

class QAction;
class QColor;
class QLabel;
class QMenu;
class QPushButton;
class TDCForm1;
class TDCForm4;

// What the viewer does for the wizard; Clampdeck's start-up sets these from the viewer windows.
struct TDCForm3Viewer {
  std::function<void()> ShowViewer;       // the viewer's main window and its list, in the cell directory
  std::function<void()> ShowEstimations;  // the main window, the list and "Form5: Estimations_FC"
  // Shows the list of files, reads the cell directory's "ListOfFiles" into it and returns its rows.
  std::function<std::vector<std::string>()> ReadListOfFiles;
  std::function<void()> ShowFiringClampPage;
  std::function<void(const std::vector<int>& rows)> Select;  // exactly these rows selected
  std::function<void(bool calibrate)> SetMode;               // SetCalibrateMode (true) or SetApproximateMode
  // ProcessSelectedFiles: the firing-clamp batch over the selection, and what it did.
  std::function<AnalyzeFC::BatchOutcome()> ProcessSelectedFiles;
  // True while the viewer's batch runs.
  std::function<bool()> Busy;
};

class TDCForm3 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TDCForm3(TDCForm1* form1, QWidget* parent = nullptr);
  // The calibration-signal window: its "OK" and "Recalibrate" record through this window.
  void SetSignalWindow(TDCForm4* form4);

  QPushButton* Panel1;  // "Calibrate"
  QPushButton* Panel2;  // "Record"
  QPushButton* Panel3;  // "Analyse"
  QPushButton* Panel4;  // "OK", hidden at start
  QLabel* Label1;       // status line
  QAction *Model1, *AcquiredatawithDAQcard2, *Analysecalibrationfilesimmediately1, *Retreatcalibrationfiles1;
  QAction *Clampdeck1, *Tracedeck1, *ViewForm5EstimationsFC1, *View1;

  // The wizard's pauses (4000, 1000 and 2000 ms), so the user can see a stage; tests make them nothing.
  std::function<void(int ms)> Pause;
  std::function<void()> ProcessMessages;
  TDCForm3Viewer Viewer;

  // Handlers
  void Panel1Click();
  void Panel2Click();
  void Panel3Click();
  void Panel4Click();
  void Simulaterecordings1Click();
  void AcquiredatawithDAQcard2Click();
  void Retreatcalibrationfiles1Click();
  void Tracedeck1Click();
  void ViewForm5EstimationsFC1Click();
  void View1Click();

  // Operations; each false when its action had to stop (the status says why).
  bool CalibrateStart();
  bool AcceptCalibrationSignals();
  bool RecordCalibrationSignals();
  bool RecordCalibrationSignal(int kind, double tI, double tG, double iStim, double gStim);
  bool RecordSignalIfSelected(int index);  // CalibrationSignals[index]
  void PrepareForRecordings();
  bool CalibrateInViewer();
  bool EstimateInViewer();
  void ShowViewer();

  void SetStatus(const std::string& text);
  bool ActionRunning() const { return acting_; }

  static constexpr const char* kCaption = "Firing-Clamp: all-in-one";

 private:
  // Enters the cell directory and claims the wizard; false (nothing done) when another action or trace runs.
  bool Begin(QPushButton* panel);
  void End(QPushButton* panel, const QColor& text);
  bool RunTrace(const std::string& stage);
  bool RecordingToEstimate();
  void PauseMs(int ms);
  void Messages();

  TDCForm1* form1_;
  TDCForm4* form4_ = nullptr;
  bool acting_ = false;
  // The trace file the last "Record" wrote; empty when it wrote none. "Analyse" estimates only this one.
  std::string recordedName_, recordedDirectory_;
};
