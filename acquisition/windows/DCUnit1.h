#pragma once
// Clampdeck's main window: the run buttons, the protocol and subprotocol choice, the nine parameter pages,
// the charts of the last trace and the cell's recording list.
//
// What other windows and run control use (all GUI thread):
//   CopyControlsToGlobals()  the copy of every parameter control into the globals, the records,
//                            Measurement::Choices and Writing's two switches; the engine calls it through
//                            EngineSinks::CopyControlsToGlobals from PrepareTrace (WireSinks sets that). It
//                            also fills the fields that the subprotocol initialisations take from this window
//                            (EC, TC, FC_online, Noise, NaK, Art.G2, DynVC), so those initialisations read
//                            records only.
//   ControlsRefusal()        why the controls cannot start a trace (a zero divisor, a count out of range),
//   naming
//                            the control; empty when they can. Run control asks it before RunTrace.
//   ParamsToForm()           the parameters read from a ".par" back into the controls (Writing's sink).
//   ApplyRigDefaults()       the chosen rig's values written through the controls.
//   ClearPlots(), AddPlotPoint(k), PlotTrace(), PlotArtifacts(), PlotNaKTraces(), PlotPointMessage().
//   WireSinks()              EngineSinks and Writing's sink to this window (queued when called off the GUI
//                            thread); run control may replace single sinks afterwards.
//   SetBusy(bool)            the busy indicator Panel1.
//   Button1 "Run Once", Button4 "Run Series", Button3 "Stop", Button11 "Patching", Button2/Button5 (hidden
//   thread buttons), ListBox1 (recordings), ListBox2 (hidden), DirectoryListBox1: public members; the run
//   commands are not connected here - run control connects their clicked() signals, and the Run menu clicks
//   these buttons. Hooks                    what windows built elsewhere do for this one (warnings window,
//   passive fits,
//                            dynamic voltage clamp, log window, viewer); an unset hook does nothing.
//
// The first show runs ApplyRigDefaults, then Hooks.StartUp (the cell directory and the recording list).
#include <QList>
#include <QMainWindow>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DDSpinEdit.h"
#include "DirectoryListBox.h"
#include "RadioGroup.h"
#include "TChart.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;

namespace DCUnit1 {

// Page indices of PageControl1.
enum Page : int {
  kMeasure = 0,
  kTongue = 1,
  kOptions = 2,
  kCurrentClamp = 3,
  kSMOCs = 4,
  kNaAndK = 5,
  kPassiveProperties = 6,
  kArtifacts = 7,
  kDynamicVC = 8,
};
inline constexpr int kPageCount = 9;

// Most points PlotTrace adds to each "Measure" series.
inline constexpr std::int32_t kMaxPlotPoints = 560001;

// Whether PlotTrace and PlotArtifacts plot the sample at time `time`: every sample when dt_draw is 0, the one
// nearest each multiple of a positive dt_draw, none for a negative dt_draw.
bool SampleIsDrawn(double time, double dtDraw, double acqTime);

// A table of the Na and K subprotocol's signals: rows 0 (time) .. 13, each holding samples 0 .. count.
struct NaKTraceView {
  std::span<const double* const> rows;  // 14 rows
  std::int32_t count = 0;
};
inline constexpr int kNaKTraceRows = 14;
inline constexpr std::int32_t kNaKTraceLastIndex = 1000000;

}  // namespace DCUnit1

struct TDCForm1Hooks {
  // Lines for "Form7: Warnings", which is then shown; one call carries all the lines of one engine drain.
  std::function<void(const std::string&)> Warning;
  std::function<void()> FitGL;    // "G_L, nS=" changed
  std::function<void()> FitTauM;  // "tau_m, ms=" changed
  std::function<void()> DynVcInit;
  std::function<void()> DynVcRestore;
  std::function<void()> ClearLogPlot;     // "Clear" also clears the log window's plot
  std::function<void()> ShowViewer;       // menu "Tracedeck"; the item is disabled while unset
  std::function<void()> MoveOtherFrames;  // the other acquisition windows to (0, 0)
  std::function<void()> StartUp;          // after the rig defaults on the first show
  // Whether a run command holds the settings (run control's SettingsHeld). While it does, an edit changes
  // only its control: the globals the engine and the writer read keep the running trace's values, and the
  // edits reach them at the next trace start (which copies every control) or through ApplyHeldEdits when the
  // command has ended.
  std::function<bool()> SettingsHeld;
};

class TDCForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TDCForm1(QWidget* parent = nullptr);
  ~TDCForm1() override;

  // ---- Run control's interface (see the top of this file)
  void CopyControlsToGlobals();
  std::string ControlsRefusal() const;
  void ParamsToForm();
  void ApplyRigDefaults();
  void ClearPlots();
  void AddPlotPoint(std::int32_t k);
  void PlotTrace();
  void PlotArtifacts();
  void PlotNaKTraces();  // Na_and_K::NaKTraceTable
  void PlotNaKTraces(const DCUnit1::NaKTraceView& table);
  void PlotPointMessage();  // the WM_ADDPOINT message: AddPlotPoint(10)
  // "Dynamic VC"'s chart layout (EngineSinks::DynVcLayout): "V" to the current chart as "I from VC", "Icom"
  // and "Ireal" to the voltage chart as "Vh for VC" and "Vreal for VC", "Show command I and G" kept and
  // unchecked; false puts all of it back. Switching to the layout in force does nothing.
  void DynVcLayout(bool voltageClamp);
  void WireSinks();
  // The "PassiveProperties" charts as the passive-properties analysis draws them, and the G_L and tau_m
  // hooks.
  void WirePassiveProperties();
  void SetBusy(bool busy);
  // The live rows of the parameter table (DCUnit1Table.h) changed while a run command held the settings,
  // copied into their globals in table order, then each row's rule once; run control calls it when the
  // command has ended.
  void ApplyHeldEdits();
  void ShowPage(int index);
  // Ensures Hooks.ShowViewer's menu item follows whether the hook is set.
  void HooksChanged();
  // The warnings go to Hooks.Warning, or to a message box when it is unset.
  void ShowWarning(const std::string& text);

  TDCForm1Hooks Hooks;

  // ---- Handlers, named after control and event
  void FormShow();
  void Button6Click();
  void Button7Click();
  void Button8Click();
  void Button9Click();
  void Button10Click();
  void DirectoryListBox1Change();
  void RadioGroup1Click();
  void CheckBox7Click();
  void ComboBox1Change();
  void ComboBox2DblClick();
  void DDSpinEdit3Change();
  void DDSpinEdit83Change();
  void DDSpinEdit1Change();
  void DDSpinEdit64Change();
  void DDSpinEdit64DblClick();
  void DDSpinEdit27DblClick();
  void DDSpinEdit30DblClick();
  void DDSpinEdit63DblClick();  // shared by "g_NaP", "gC" and "NofChan"
  void DDSpinEdit43DblClick();
  void DDSpinEdit44DblClick();
  void DDSpinEdit56DblClick();
  void TabSheetShow(int index);
  void TabSheetHide(int index);
  void SeriesDblClick(TChartSeries& series);
  void OpenOptionstab1Click();
  void MoveAllFrames1Click();
  void Activateallcurves1Click();
  void Sketchview1Click();
  void Tracedeck1Click();

  // ---- Rules of the parameter table's live rows: what a change does besides copying its control into its
  // globals (DCUnit1Table.h). Run when the row is applied, never while the settings are held.
  void ProtocolChosen();      // "Protocol": Protocol, SeriesLength := 0, "Dynamic VC" left
  void NaAndKChosen();        // "Na and K channels": If_NaAndK
  void AddIrealChosen();      // "Add Ireal (from AI1) to Icom": "Ireal_scale" as well
  void NoPlotsChosen();       // "No plots in the Background mode": NoPlotsInBackground
  void GLChanged();           // the G_L fit redrawn
  void TauMChanged();         // the tau_m fit redrawn
  void DynVcValuesChanged();  // the seven "Dynamic VC" values installed while that page is shown

  // ---- Top strip
  QPushButton* Button4 = nullptr;   // "Run Series"
  QPushButton* Button1 = nullptr;   // "Run Once"
  QPushButton* Button3 = nullptr;   // "Stop"
  QPushButton* Button11 = nullptr;  // "Patching"
  QPushButton* Button6 = nullptr;   // "Clear"
  QPushButton* Button2 = nullptr;   // "Run Once in Thread", hidden
  QPushButton* Button5 = nullptr;   // "Run Series in Thread", hidden
  QLabel* Label27 = nullptr;        // trace number
  QLabel* Label5 = nullptr;         // control time
  QFrame* Panel1 = nullptr;         // busy indicator
  QLabel* Label85 = nullptr;        // card status
  TDDSpinEdit* DDSpinEdit64 = nullptr;
  TRadioGroup* RadioGroup2 = nullptr;  // "Protocol"
  QGroupBox* GroupBox21 = nullptr;     // "SubProtocol"
  QCheckBox* CheckBox15 = nullptr;
  QCheckBox* CheckBox16 = nullptr;
  QCheckBox* CheckBox17 = nullptr;
  QCheckBox* CheckBox5 = nullptr;
  QCheckBox* CheckBox6 = nullptr;
  QCheckBox* CheckBox14 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QListWidget* ListBox2 = nullptr;

  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;   // "Measure"
  QWidget* TabSheet3 = nullptr;   // "Tongue"
  QWidget* TabSheet2 = nullptr;   // "Options"
  QWidget* TabSheet5 = nullptr;   // "Current-Clamp"
  QWidget* TabSheet9 = nullptr;   // "SMOCs"
  QWidget* TabSheet10 = nullptr;  // "Na and K channels"
  QWidget* TabSheet6 = nullptr;   // "PassiveProperties"
  QWidget* TabSheet4 = nullptr;   // "Artifacts"
  QWidget* TabSheet7 = nullptr;   // "Dynamic VC"

  // ---- Parameter controls (their captions, pages and values are in DCUnit1Params.cpp)
  TDDSpinEdit *DDSpinEdit1 = nullptr, *DDSpinEdit2 = nullptr, *DDSpinEdit3 = nullptr, *DDSpinEdit4 = nullptr;
  TDDSpinEdit *DDSpinEdit5 = nullptr, *DDSpinEdit6 = nullptr, *DDSpinEdit7 = nullptr, *DDSpinEdit8 = nullptr;
  TDDSpinEdit *DDSpinEdit9 = nullptr, *DDSpinEdit10 = nullptr, *DDSpinEdit11 = nullptr,
              *DDSpinEdit12 = nullptr;
  TDDSpinEdit *DDSpinEdit13 = nullptr, *DDSpinEdit14 = nullptr, *DDSpinEdit15 = nullptr,
              *DDSpinEdit16 = nullptr;
  TDDSpinEdit *DDSpinEdit17 = nullptr, *DDSpinEdit18 = nullptr, *DDSpinEdit19 = nullptr,
              *DDSpinEdit20 = nullptr;
  TDDSpinEdit *DDSpinEdit21 = nullptr, *DDSpinEdit22 = nullptr, *DDSpinEdit23 = nullptr,
              *DDSpinEdit24 = nullptr;
  TDDSpinEdit *DDSpinEdit25 = nullptr, *DDSpinEdit26 = nullptr, *DDSpinEdit27 = nullptr,
              *DDSpinEdit28 = nullptr;
  TDDSpinEdit *DDSpinEdit30 = nullptr, *DDSpinEdit31 = nullptr, *DDSpinEdit32 = nullptr,
              *DDSpinEdit33 = nullptr;
  TDDSpinEdit *DDSpinEdit34 = nullptr, *DDSpinEdit35 = nullptr, *DDSpinEdit36 = nullptr,
              *DDSpinEdit37 = nullptr;
  TDDSpinEdit *DDSpinEdit38 = nullptr, *DDSpinEdit39 = nullptr, *DDSpinEdit40 = nullptr,
              *DDSpinEdit41 = nullptr;
  TDDSpinEdit *DDSpinEdit42 = nullptr, *DDSpinEdit43 = nullptr, *DDSpinEdit44 = nullptr,
              *DDSpinEdit45 = nullptr;
  TDDSpinEdit *DDSpinEdit46 = nullptr, *DDSpinEdit47 = nullptr, *DDSpinEdit48 = nullptr,
              *DDSpinEdit49 = nullptr;
  TDDSpinEdit *DDSpinEdit50 = nullptr, *DDSpinEdit51 = nullptr, *DDSpinEdit52 = nullptr,
              *DDSpinEdit53 = nullptr;
  TDDSpinEdit *DDSpinEdit54 = nullptr, *DDSpinEdit55 = nullptr, *DDSpinEdit56 = nullptr,
              *DDSpinEdit57 = nullptr;
  TDDSpinEdit *DDSpinEdit58 = nullptr, *DDSpinEdit59 = nullptr, *DDSpinEdit60 = nullptr,
              *DDSpinEdit61 = nullptr;
  TDDSpinEdit *DDSpinEdit62 = nullptr, *DDSpinEdit63 = nullptr, *DDSpinEdit65 = nullptr,
              *DDSpinEdit66 = nullptr;
  TDDSpinEdit *DDSpinEdit67 = nullptr, *DDSpinEdit68 = nullptr, *DDSpinEdit69 = nullptr,
              *DDSpinEdit70 = nullptr;
  TDDSpinEdit *DDSpinEdit71 = nullptr, *DDSpinEdit72 = nullptr, *DDSpinEdit73 = nullptr,
              *DDSpinEdit74 = nullptr;
  TDDSpinEdit *DDSpinEdit75 = nullptr, *DDSpinEdit76 = nullptr, *DDSpinEdit77 = nullptr,
              *DDSpinEdit78 = nullptr;
  TDDSpinEdit *DDSpinEdit79 = nullptr, *DDSpinEdit80 = nullptr, *DDSpinEdit81 = nullptr,
              *DDSpinEdit82 = nullptr;
  TDDSpinEdit* DDSpinEdit83 = nullptr;
  QCheckBox *CheckBox7 = nullptr, *CheckBox9 = nullptr, *CheckBox10 = nullptr, *CheckBox12 = nullptr;
  QCheckBox *CheckBox11 = nullptr, *CheckBox13 = nullptr;
  QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr, *ComboBox3 = nullptr, *ComboBox4 = nullptr;
  QComboBox *ComboBox5 = nullptr, *ComboBox6 = nullptr, *ComboBox7 = nullptr;

  // ---- Options page extras
  TRadioGroup* RadioGroup1 = nullptr;  // "Defaults"
  QCheckBox* CheckBox2 = nullptr;      // "V"
  QCheckBox* CheckBox1 = nullptr;      // "Icom"
  QCheckBox* CheckBox3 = nullptr;      // "Ireal"
  TDirectoryListBox* DirectoryListBox1 = nullptr;

  // ---- Charts and their series
  TChart *Chart1 = nullptr, *Chart2 = nullptr, *Chart3 = nullptr, *Chart4 = nullptr, *Chart5 = nullptr;
  TChart *Chart6 = nullptr, *Chart7 = nullptr;
  QPushButton *Button7 = nullptr, *Button8 = nullptr, *Button9 = nullptr, *Button10 = nullptr;
  QCheckBox* CheckBox4 = nullptr;  // "Show command I and G"
  TLineSeries *LineSeries2 = nullptr, *LineSeries4 = nullptr, *LineSeries6 = nullptr;
  TPointSeries *Series12 = nullptr, *Series13 = nullptr;
  TLineSeries *Series1 = nullptr, *Series2 = nullptr, *Series3 = nullptr, *Series4 = nullptr;
  TLineSeries *Series5 = nullptr, *Series6 = nullptr, *Series7 = nullptr, *Series8 = nullptr;
  TLineSeries *Series9 = nullptr, *Series10 = nullptr, *Series11 = nullptr, *Series14 = nullptr;
  TLineSeries *Series15 = nullptr, *Series16 = nullptr, *Series17 = nullptr, *Series18 = nullptr;
  TLineSeries *Series19 = nullptr, *Series20 = nullptr;
  TPointSeries* PointSeries1 = nullptr;
  TLineSeries* LineSeries1 = nullptr;

  // ---- Menu
  QMenu *File1 = nullptr, *Options1 = nullptr, *Run1 = nullptr;
  QAction *OpenOptionstab1 = nullptr, *MoveAllFrames1 = nullptr, *ViewDCForm9forPatching1 = nullptr;
  QAction *Activateallcurves1 = nullptr, *Sketchview1 = nullptr, *Tracedeck1 = nullptr;
  QAction *RunOnce1 = nullptr, *RunSeries1 = nullptr, *Stop1 = nullptr;
  // Ctrl+O and F9: open the "Options" and "Run" menus (this window comes to the front first).
  QAction *OpenOptionsMenu = nullptr, *OpenRunMenu = nullptr;
  // Every menu key, for the program's other windows to share (ShareShortcuts): they act from any of them.
  QList<QAction*> MenuKeys() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateTopStrip(QWidget* strip);
  void CreatePages();
  void CreateParameterControls();
  void CreateCharts();
  void CreateMenus();
  void BindHandlers();
  void PageChanged(int index);
  void CopyDynVcControls();
  // "Scales:" and "Range checking" into their globals: what DynVcInit keeps as the window's ordinary values.
  void CopyScalesAndLimits();
  // Leaving "Dynamic VC" by any path puts the ordinary scales and charts back (nothing when none are kept).
  void LeaveDynVc();
  // One edit's value into its mirror; a write made by a mirror does not mirror back.
  void Mirror(const TDDSpinEdit* from, TDDSpinEdit* to);
  // Runs fn now on the GUI thread, or queued from another thread.
  void InGuiThread(std::function<void()> fn);
  // Each live row's change signal marks its row and applies it unless the settings are held.
  void BindLiveRows();
  void ControlsChanged(std::initializer_list<std::size_t> rows);
  bool SettingsHeldNow() const { return Hooks.SettingsHeld && Hooks.SettingsHeld(); }
  static void ProcessMessages();

  // The grid of each group of parameter controls, by page (-1: the top strip) and caption.
  std::map<std::pair<int, std::string>, QGridLayout*> groupGrids_;
  QGridLayout* pageGrids_[DCUnit1::kPageCount] = {};
  class QBoxLayout* chartLayouts_[DCUnit1::kPageCount] = {};
  int shownPage_ = -1;
  bool mirroring_ = false;         // a mirrored edit is being written
  bool fillingForm_ = false;       // ParamsToForm runs
  bool dynVcPending_ = false;      // a "Dynamic VC" value changed while it ran
  bool dynVcPageShown_ = false;    // the "Dynamic VC" page was shown since its values were last applied
  bool dynVcLayout_ = false;       // the charts are in the "Dynamic VC" layout
  bool dynVcShowCommand_ = false;  // "Show command I and G" before that layout
  bool firstShowDone_ = false;
  std::vector<std::size_t> heldRows_;  // live rows changed and not yet applied
  quint64 comboBox2PressMs_ = 0;       // the last press on the closed device list
  QWidget* comboBox2Popup_ = nullptr;  // the viewport of its popup
};
