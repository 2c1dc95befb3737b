#pragma once
// The viewer's main window: the data directory and format, the charts of the current sweep and of the
// analyses, and every analysis option as a control. One table (Unit1Table.h) creates the option controls,
// copies them into the run procedures' options, applies the presets and the compensation defaults and resets
// the double-click set. The window moves values only; the run procedures live in unit main.
//
// Files: Unit1.cpp      layout, charts, series, top row;
//        Unit1Options.cpp  the option table and what walks it;
//        Unit1Handlers.cpp menus and handlers, the directory and format boxes.
#include <QColor>
#include <QMainWindow>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/main.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
class TChart;
class TChartSeries;
class TDDSpinEdit;
class TRadioGroup;
class TViewerWindows;

// What the program around the viewer tells it (Clampdeck sets these; Tracedeck leaves them unset).
struct TViewerProgramHooks {
  // True while a trace runs: the viewer then reads, deletes and lists no recording and changes no directory.
  std::function<bool()> TraceRunning;
  // Chooses a directory ("Directory for data-files") rooted at the given one; empty when cancelled.
  std::function<std::string(const std::string& caption, const std::string& root)> ChooseDirectory;
  // Chooses one file in the given directory; empty when cancelled.
  std::function<std::string(const std::string& root)> ChooseFile;
};

class TApproximateFCViews;
class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(TViewerWindows* windows);
  ~TForm1() override;

  // ---- Top row
  QComboBox* ComboBox1 = nullptr;
  QComboBox* ComboBox2 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Panel1 = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr,
              *Button5 = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QTabWidget* PageControl2 = nullptr;
  QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr, *TabSheet4 = nullptr,
          *TabSheet5 = nullptr;

  // ---- Charts and their buttons
  TChart *Chart1 = nullptr, *Chart2 = nullptr, *Chart3 = nullptr, *Chart4 = nullptr, *Chart5 = nullptr,
         *Chart6 = nullptr, *Chart7 = nullptr, *Chart8 = nullptr, *Chart9 = nullptr, *Chart10 = nullptr;
  QPushButton *Button6 = nullptr, *Button7 = nullptr, *Button8 = nullptr, *Button9 = nullptr,
              *Button10 = nullptr, *Button11 = nullptr, *Button12 = nullptr, *Button13 = nullptr,
              *Button14 = nullptr, *Button15 = nullptr, *Button16 = nullptr, *Button17 = nullptr,
              *Button18 = nullptr, *Button19 = nullptr, *Button20 = nullptr, *Button21 = nullptr,
              *Button22 = nullptr, *Button23 = nullptr, *Button24 = nullptr, *Button25 = nullptr,
              *Button26 = nullptr, *Button27 = nullptr, *Button28 = nullptr, *Button29 = nullptr,
              *Button30 = nullptr;
  QLabel *Label18 = nullptr, *Label19 = nullptr, *Label20 = nullptr, *Label21 = nullptr, *Label22 = nullptr,
         *Label24 = nullptr, *Label25 = nullptr, *Label26 = nullptr;
  QComboBox *ComboBox3 = nullptr, *ComboBox4 = nullptr, *ComboBox5 = nullptr;
  TRadioGroup* RadioGroup1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  QListWidget* ListBox2 = nullptr;
  QWidget *FrameLattice1 = nullptr, *FrameLattice2 = nullptr;  // the two TFrameLattice
  // Chart9, Chart10 and the two frames: the surface views of the "Approximate_FC" tab.
  std::unique_ptr<TApproximateFCViews> ApproximateViews;

  // Series by their names: Series(1) is "Series1"; PointSeries(7), LineSeries(2) likewise. Null for numbers
  // the window does not have.
  TChartSeries* Series(int number) const;
  TChartSeries* PointSeries(int number) const;
  TChartSeries* LineSeries(int number) const;

  // ---- Option controls (created by the table)
  TDDSpinEdit *DDSpinEdit1 = nullptr, *DDSpinEdit2 = nullptr, *DDSpinEdit3 = nullptr, *DDSpinEdit4 = nullptr,
              *DDSpinEdit5 = nullptr, *DDSpinEdit6 = nullptr, *DDSpinEdit7 = nullptr, *DDSpinEdit8 = nullptr,
              *DDSpinEdit9 = nullptr, *DDSpinEdit10 = nullptr, *DDSpinEdit11 = nullptr,
              *DDSpinEdit12 = nullptr, *DDSpinEdit13 = nullptr, *DDSpinEdit14 = nullptr,
              *DDSpinEdit15 = nullptr, *DDSpinEdit16 = nullptr, *DDSpinEdit17 = nullptr,
              *DDSpinEdit18 = nullptr, *DDSpinEdit19 = nullptr, *DDSpinEdit20 = nullptr,
              *DDSpinEdit21 = nullptr, *DDSpinEdit22 = nullptr, *DDSpinEdit23 = nullptr,
              *DDSpinEdit24 = nullptr, *DDSpinEdit25 = nullptr, *DDSpinEdit26 = nullptr,
              *DDSpinEdit27 = nullptr, *DDSpinEdit28 = nullptr, *DDSpinEdit29 = nullptr,
              *DDSpinEdit30 = nullptr, *DDSpinEdit31 = nullptr, *DDSpinEdit32 = nullptr,
              *DDSpinEdit33 = nullptr, *DDSpinEdit34 = nullptr, *DDSpinEdit35 = nullptr,
              *DDSpinEdit36 = nullptr, *DDSpinEdit37 = nullptr, *DDSpinEdit38 = nullptr,
              *DDSpinEdit39 = nullptr, *DDSpinEdit40 = nullptr, *DDSpinEdit41 = nullptr;
  QCheckBox *CheckBox1 = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr,
            *CheckBox5 = nullptr, *CheckBox6 = nullptr, *CheckBox7 = nullptr, *CheckBox8 = nullptr,
            *CheckBox9 = nullptr, *CheckBox10 = nullptr, *CheckBox11 = nullptr, *CheckBox12 = nullptr,
            *CheckBox13 = nullptr, *CheckBox14 = nullptr, *CheckBox15 = nullptr, *CheckBox16 = nullptr,
            *CheckBox17 = nullptr, *CheckBox18 = nullptr, *CheckBox19 = nullptr, *CheckBox20 = nullptr,
            *CheckBox21 = nullptr, *CheckBox22 = nullptr, *CheckBox23 = nullptr, *CheckBox24 = nullptr,
            *CheckBox25 = nullptr;

  // ---- Menu
  QAction *ReadAndDrawData1 = nullptr, *reatAllDirs1 = nullptr, *Analizestatistics1 = nullptr,
          *FIcurves1 = nullptr, *SuperimposeV1 = nullptr, *Brenksmethodofsplittingconductances1 = nullptr,
          *Sketchview1 = nullptr, *Detailed1 = nullptr, *Activateallcurves1 = nullptr;

  // ---- Options and runs
  // The controls as the run procedures read them.
  Main::ViewerOptions Options() const;
  // Why a run cannot start with the present controls (names the control); empty when it can.
  std::string ControlsRefusal() const;
  // Copies the controls into Main::Options and runs `run`, unless a run is going on, a trace runs or the
  // options are refused (then the message says why). False when it did not run.
  bool StartRun(const std::function<void()>& run);
  // True (with a status message) while the viewer must not touch the recordings or the directory.
  bool RecordingsLocked();

  // ---- Handlers
  void FormShow();
  void ComboBox1Change();
  void ComboBox2Change();
  bool ChooseDataFiles();
  bool ChooseVelmoDirectory();
  void ReadAndDrawData1Click();
  void DDSpinEdit2Change();
  void Sketchview1Click();
  void DDSpinEdit3DblClick();
  void Detailed1Click();
  void Activateallcurves1Click();
  void DDSpinEdit24Change();
  void Button20Click();
  void ApplyParameterSet();
  void SetCalibrateMode();
  void SetApproximateMode();
  void CheckBox20Click();
  void CheckBox21Click();
  void CheckBox24Click();
  void CheckBox25Click();
  void TabSheet3Show();
  void DDSpinEdit27Change();
  void ToleranceChange();
  void Memo1Click();
  // The two page controls overlap: the one entered comes to the front.
  void PageControl1Enter();
  void PageControl2Enter();
  // Enables the menu items and buttons whose hooks are set.
  void HooksChanged();

  // Makes `directory` current and the data directory, adds it to the directory box and selects it, and lists
  // its recordings when the format is Clampdeck's. False (with a warning) when it cannot be entered.
  bool EnterDirectory(const std::string& directory, bool listRecordings);
  // The directories of the directory box, before "New directory".
  const std::vector<std::string>& KnownDirectories() const { return knownDirs_; }

  // Panel1's colour: busy red while the firing-clamp batch runs, done green otherwise (also at start).
  void SetPanelColour(const QColor& colour);
  // Shows `sweep`'s number in "Smpl" without reading it again.
  void ShowSmpl(int sweep);
  // Every series drawn by the run procedures, by their names in unit main.
  TChartSeries* SeriesOf(Main::Series s) const;
  // "Spikes": one point at each peak the detector found in the current sweep.
  void DrawSpikes();
  // The statistics walk's markers: the two "Pointer" series each hold (0, 0) and the sample walked last.
  void ClearPointers();
  void MovePointers(double t_ms, double Ireal, double V);
  // Another recording or sweep is shown: the markers and the read-out of the walk made on the one before go.
  void ForgetStatisticsWalk();
  // The walk's time read-out, in the top row under the file name.
  void ShowTimeMark(const std::string& text);
  QLabel* TimeMark = nullptr;

  bool SavedAlignToStimuli = false;
  TViewerProgramHooks ProgramHooks;

 public:
  // Shows the list of files once the main window is on the screen: shown after it, the list is in front.
  void setVisible(bool visible) override;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateTopRow(QWidget* top);
  void CreatePages();
  void CreatePlotsPage();
  void CreateOptionsPage();
  void CreateLissajousPage();
  void CreateFiringClampPage();
  void CreateApproximatePage();
  void CreateSmallPages();
  void CreateMenu();
  void CreateOptionControls();
  void WireOptionHandlers();
  void WireHandlers();
  TChartSeries* AddSeries(TChart* chart, const char* name, const char* title, int kind, QColor color,
                          bool right = false);
  QGridLayout* GroupGrid(int page, const char* group);
  // The boxes the table put on `chart` ("Align to stimuli" and the like), for the row under the chart.
  QWidget* ChartBoxes(int page, const char* chart);
  void AxisCopy(TChart* chart, TChart* from);
  void AxisAuto(TChart* chart);
  void SeriesDoubleClicked(TChartSeries* s);

  TViewerWindows* windows_;
  std::array<TChartSeries*, 32> series_{};
  std::array<TChartSeries*, 13> pointSeries_{};
  std::array<TChartSeries*, 3> lineSeries_{};
  std::vector<TChartSeries*> switchable_;  // switched off by a double click, on by "Activate all curves"
  std::vector<TChartSeries*> sized_;       // enlarged by "Points' size increase"
  std::map<std::pair<int, std::string>, QGridLayout*> grids_;
  std::map<int, QGridLayout*> pageGrids_;
  std::vector<std::string> knownDirs_;
  bool shownOnce_ = false;
  bool showListAfterShow_ = false;
  // The application outlives the window: its focus signal must not reach a window already destroyed.
  QMetaObject::Connection focusConnection_;
  friend class TViewerWindows;
};
