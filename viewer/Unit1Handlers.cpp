// TForm1's menus and handlers, the directory and format boxes, the busy rule.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "DDSpinEdit.h"
#include "DataDirectories.h"
#include "Unit1.h"
#include "Unit1Table.h"
#include "Unit2.h"
#include "Unit4.h"
#include "Unit6.h"
#include "Unit7.h"
#include "ViewerWindows.h"
#include "analysis/Analyzer.h"
#include "platform/chart/TChart.h"
#include "platform/ui/RadioGroup.h"
#include "recordings/Init.h"
#include "recordings/MathMy.h"
#include "recordings/Reading.h"

using namespace Unit1;

namespace {

// Warning given when EnterDirectory cannot change into the chosen path.
constexpr const char* kSetDirectory = "Set the directory of data-files in the box below.";

// Raises `w` and every ancestor below `top`, so that it lies above whatever overlaps it in the window.
void BringToFront(QWidget* w, const QWidget* top) {
  for (; w && w != top; w = w->parentWidget()) w->raise();
}

// A null widget counts as outside; focusChanged passes null for old or now when focus comes from
// or goes to no widget.
bool Inside(const QWidget* container, const QWidget* w) {
  return w && (w == container || container->isAncestorOf(w));
}
// Always the last item of the directory box, after the remembered directories.
constexpr const char* kNewDirectory = "New directory";

// Returns fallback when MathMy::TruncToInt32 leaves n untouched; for example, TruncOr(7.9, 1) is 7
// if the conversion succeeds.
std::int32_t TruncOr(double v, std::int32_t fallback) {
  std::int32_t n = fallback;
  MathMy::TruncToInt32(v, n);
  return n;
}

}  // namespace

// ---- Runs and the busy rule
// ---------------------------------------------------------------------------------

bool TForm1::StartRun(const std::function<void()>& run) {
  // Checks in order: a run already in progress, a running trace, then the window's options, which
  // are first copied into Main::Options because OptionsRefusal judges them. Returns true only when
  // run() was called.
  if (Main::RunInProgress()) {
    statusBar()->showMessage("Busy: the viewer is running; the command was ignored.", 3000);
    return false;
  }
  if (RecordingsLocked()) return false;
  Main::Options = Options();
  const std::string refusal = Main::OptionsRefusal();
  if (!refusal.empty()) {
    windows_->Warning(refusal);
    return false;
  }
  // run() executes while this Main::RunScope lives, that is, until it returns.
  Main::RunScope run_scope;
  run();
  return true;
}

bool TForm1::RecordingsLocked() {
  // Without a TraceRunning hook, recordings are never locked.
  if (!ProgramHooks.TraceRunning || !ProgramHooks.TraceRunning()) return false;
  const char* why =
      "A trace is running: the viewer reads, deletes and lists no recording and changes no "
      "directory until it has ended.";
  statusBar()->showMessage(why, 5000);
  return true;
}

// ---- Wiring
// -------------------------------------------------------------------------------------------------

void TForm1::WireHandlers() {
  // Each button is bound to a copy of f owned by the connection.
  auto click = [this](QPushButton* b, std::function<void()> f) {
    connect(b, &QPushButton::clicked, this, [f = std::move(f)] { f(); });
  };
  // A hook run with the window's options, as one run.
  auto runHooks = [this](std::initializer_list<std::function<void()> Main::Hooks::*> hs) {
    // The initializer_list is copied into a vector, because the returned lambda outlives the list
    // it was built from.
    return [this, hs = std::vector(hs)] {
      // hs can be captured by reference because StartRun calls the run synchronously; the analysis
      // options are picked before any hook, and empty hooks are skipped.
      StartRun([&hs] {
        Main::PickAnalysisOptions();
        for (auto h : hs)
          if (Main::TheHooks().*h) (Main::TheHooks().*h)();
      });
    };
  };
  // A single hook as a one-element run.
  auto hook = [&runHooks](std::function<void()> Main::Hooks::*h) { return runHooks({h}); };
  using H = Main::Hooks;
  const auto fi = runHooks({&H::ResetOutputFiles, &H::BuildFICurves});
  const auto treat = runHooks({&H::TreatAllDirs});
  // The statistics window is shown even when StartRun then refuses the run.
  const auto statistics = [this, run = runHooks({&H::AnalyzeStatistics})] {
    if (windows_->Form13) windows_->Form13->show();
    run();
  };
  const auto superimpose = runHooks({&H::SuperimposeSpikes});
  connect(ReadAndDrawData1, &QAction::triggered, this, [this] { ReadAndDrawData1Click(); });
  connect(reatAllDirs1, &QAction::triggered, this, treat);
  connect(Analizestatistics1, &QAction::triggered, this, statistics);
  connect(FIcurves1, &QAction::triggered, this, fi);
  connect(SuperimposeV1, &QAction::triggered, this, superimpose);
  // The menu item does nothing if the viewer has no splitting window.
  connect(Brenksmethodofsplittingconductances1, &QAction::triggered, this, [this] {
    if (QWidget* split = windows_->SplittingWindow()) split->show();
  });
  connect(Sketchview1, &QAction::triggered, this, [this] { Sketchview1Click(); });
  connect(Detailed1, &QAction::triggered, this, [this] { Detailed1Click(); });
  connect(Activateallcurves1, &QAction::triggered, this, [this] { Activateallcurves1Click(); });
  click(Button1, [this] { ReadAndDrawData1Click(); });
  click(Button2, statistics);
  click(Button3, treat);
  click(Button4, fi);
  click(Button5, superimpose);
  click(Button6, [this] { StartRun([] { Main::DrawLissajous(); }); });
  click(Button30, [this] { StartRun([] { Main::DrawDIdV(); }); });
  // Clearing and writing are two separate runs, so each can be refused on its own.
  click(Button7, [clear = hook(&H::ClearFCSeries), write = hook(&H::WriteCalibrationTableClean)] {
    clear();
    write();
  });
  click(Button8, hook(&H::ApproximateAndWriteEquations));
  // Approximated-vs-true shows Chart9 and Chart10 and hides the lattices; Button25 below does the
  // reverse.
  click(Button9, [this, f = hook(&H::DrawApproximatedVsTrue)] {
    FrameLattice1->hide();
    FrameLattice2->hide();
    Chart9->show();
    Chart10->show();
    f();
  });
  click(Button25, [this, f = hook(&H::DrawLattices)] {
    FrameLattice1->show();
    FrameLattice2->show();
    Chart9->hide();
    Chart10->hide();
    f();
  });
  click(Button27, hook(&H::RescaleLattices));
  click(Button19, hook(&H::WriteLattices));
  click(Button10, hook(&H::WriteTrueIG));
  click(Button17, [this] { SetCalibrateMode(); });
  click(Button18, [this] { SetApproximateMode(); });
  click(Button20, [this] { Button20Click(); });
  // The axis and copy families.
  click(Button12, [this] { AxisCopy(Chart1, Chart2); });
  click(Button11, [this] { AxisCopy(Chart2, Chart1); });
  // Button15 copies Chart5's axis onto Form6's Chart6, but only when Form6 is a TForm6.
  click(Button15, [this] {
    auto* form6 = dynamic_cast<TForm6*>(windows_->Form6.get());
    if (!form6) return;
    form6->show();
    AxisCopy(Chart5, form6->Chart6);
  });
  click(Button26, [this] { AxisCopy(Chart6, Chart5); });
  click(Button13, [this] { AxisAuto(Chart1); });
  click(Button14, [this] { AxisAuto(Chart2); });
  click(Button16, [this] { AxisAuto(Chart5); });
  click(Button28, [this] { AxisAuto(Chart6); });
  click(Button21, [this] { Chart1->CopyToBMP(); });
  click(Button22, [this] { Chart2->CopyToBMP(); });
  click(Button23, [this] { Chart5->CopyToBMP(); });
  click(Button24, [this] { Chart3->CopyToBMP(); });
  click(Button29, [this] { Chart6->CopyToBMP(); });
  // A double click on any of these five charts makes Chart1's axes automatic, whichever chart was
  // clicked.
  for (TChart* c : {Chart1, Chart5, Chart6, Chart7, Chart8}) {
    connect(c, &TChart::DblClick, this, [this] {
      Chart1->BottomAxis().SetAutomatic(true);
      Chart1->LeftAxis().SetAutomatic(true);
    });
  }
  for (TChart* c : {Chart1, Chart2, Chart3, Chart4, Chart5, Chart6, Chart7, Chart8, Chart9, Chart10})
    connect(c, &TChart::SeriesDblClick, this, [this](TChartSeries* s) { SeriesDoubleClicked(s); });

  // The series a double click switches off and "Activate all curves" on, and those "Points' size increase"
  // enlarges.
  for (int k = 1; k <= 30; ++k)
    if (Series(k)) switchable_.push_back(Series(k));
  // Null series among 1..30 and 1..21 are skipped, so gaps in the numbering are tolerated.
  for (int k = 1; k <= 21; ++k)
    if (Series(k)) sized_.push_back(Series(k));
  // The point and line series are added without a null check, so these must exist.
  for (int k : {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12}) {
    switchable_.push_back(PointSeries(k));
    sized_.push_back(PointSeries(k));
  }
  for (int k : {1, 2}) {
    switchable_.push_back(LineSeries(k));
    sized_.push_back(LineSeries(k));
  }

  // textActivated fires only on a user choice; FillDirectoryBox rebuilds the box with signals
  // blocked.
  connect(ComboBox1, &QComboBox::textActivated, this, [this] { ComboBox1Change(); });
  connect(ComboBox2, &QComboBox::activated, this, [this] { ComboBox2Change(); });
  // Opening the Lissajous tab loads its window from Init and draws.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
    if (index == kLissajous) TabSheet3Show();
  });
  RadioGroup1->OnClick = [this] { ApplyParameterSet(); };
  // A page control is entered when the focus moves into it from outside.
  focusConnection_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (Inside(PageControl1, now) && !Inside(PageControl1, old)) PageControl1Enter();
    if (Inside(PageControl2, now) && !Inside(PageControl2, old)) PageControl2Enter();
  });
  // Clicks on Label7, Label4 and the memo are handled in eventFilter.
  Label7->installEventFilter(this);
  Label4->installEventFilter(this);
  Memo1->viewport()->installEventFilter(this);
}

void TForm1::WireOptionHandlers() {
  DDSpinEdit2->OnChange = [this] { DDSpinEdit2Change(); };
  DDSpinEdit3->OnDblClick = [this] { DDSpinEdit3DblClick(); };
  DDSpinEdit24->OnChange = [this] { DDSpinEdit24Change(); };
  DDSpinEdit27->OnChange = [this] { DDSpinEdit27Change(); };
  // DDSpinEdit36 shares DDSpinEdit27's change rule, which keeps the Lissajous end at least 10 ms
  // after its start.
  DDSpinEdit36->OnChange = [this] { DDSpinEdit27Change(); };
  const auto lissajous = [this] { StartRun([] { Main::DrawLissajous(); }); };
  // A click on either spin edit redraws the Lissajous figure as a run.
  DDSpinEdit27->OnClick = lissajous;
  DDSpinEdit36->OnClick = lissajous;
  for (TDDSpinEdit* e : {DDSpinEdit31, DDSpinEdit32, DDSpinEdit33})
    e->OnChange = [this] { ToleranceChange(); };
  connect(CheckBox20, &QCheckBox::clicked, this, [this] { CheckBox20Click(); });
  connect(CheckBox21, &QCheckBox::clicked, this, [this] { CheckBox21Click(); });
  connect(CheckBox24, &QCheckBox::clicked, this, [this] { CheckBox24Click(); });
  connect(CheckBox25, &QCheckBox::clicked, this, [this] { CheckBox25Click(); });
}

// Each control is enabled only while its hooks are set; FI curves and Button7 need both of their
// hooks.
void TForm1::HooksChanged() {
  const Main::Hooks& h = Main::TheHooks();
  const bool fi = h.ResetOutputFiles && h.BuildFICurves;
  FIcurves1->setEnabled(fi);
  Button4->setEnabled(fi);
  reatAllDirs1->setEnabled(static_cast<bool>(h.TreatAllDirs));
  Button3->setEnabled(static_cast<bool>(h.TreatAllDirs));
  Analizestatistics1->setEnabled(static_cast<bool>(h.AnalyzeStatistics));
  Button2->setEnabled(static_cast<bool>(h.AnalyzeStatistics));
  SuperimposeV1->setEnabled(static_cast<bool>(h.SuperimposeSpikes));
  Button5->setEnabled(static_cast<bool>(h.SuperimposeSpikes));
  Brenksmethodofsplittingconductances1->setEnabled(windows_ && windows_->SplittingWindow());
  Button7->setEnabled(h.ClearFCSeries && h.WriteCalibrationTableClean);
  Button8->setEnabled(static_cast<bool>(h.ApproximateAndWriteEquations));
  Button9->setEnabled(static_cast<bool>(h.DrawApproximatedVsTrue));
  Button25->setEnabled(static_cast<bool>(h.DrawLattices));
  Button27->setEnabled(static_cast<bool>(h.RescaleLattices));
  Button19->setEnabled(static_cast<bool>(h.WriteLattices));
  Button10->setEnabled(static_cast<bool>(h.WriteTrueIG));
  Button15->setEnabled(windows_ && windows_->Form6);
}

// ---- Directory and format
// -----------------------------------------------------------------------------------

void TForm1::showEvent(QShowEvent* e) {
  // Only a programmatic show runs FormShow; a spontaneous show from the window system does not.
  QMainWindow::showEvent(e);
  if (!e->spontaneous()) FormShow();
}

void TForm1::closeEvent(QCloseEvent* e) {
  QMainWindow::closeEvent(e);
}

namespace {

// Signals are blocked so that rebuilding never fires ComboBox1Change; a selected directory missing
// from dirs leaves no item selected (index -1).
void FillDirectoryBox(QComboBox* box, const std::vector<std::string>& dirs, const std::string& selected) {
  const QSignalBlocker block(box);
  box->clear();
  for (const std::string& d : dirs) box->addItem(QString::fromStdString(d));
  box->addItem(kNewDirectory);
  const auto at = std::find(dirs.begin(), dirs.end(), selected);
  box->setCurrentIndex(at == dirs.end() ? -1 : static_cast<int>(at - dirs.begin()));
}

}  // namespace

// Form4 is raised once per FormShow, after this window is visible, so the list lies in front of
// it.
void TForm1::setVisible(bool visible) {
  QMainWindow::setVisible(visible);
  if (!visible || !showListAfterShow_) return;
  showListAfterShow_ = false;
  windows_->Form4->show();
  windows_->Form4->raise();
}

void TForm1::FormShow() {
  // The list shows when this window has been handed to the screen (setVisible), so that it comes in front.
  showListAfterShow_ = true;
  const std::string current = QDir::currentPath().toStdString();
  knownDirs_ = DataDirectories::Remember(current);
  FillDirectoryBox(ComboBox1, knownDirs_, current);
  // Format 2 is the default, and Button1 serves only formats 0 and 1, so it starts disabled.
  ComboBox2->setCurrentIndex(2);
  Button1->setEnabled(false);
  // The directory box is refreshed regardless, but the list is read only when no trace or run
  // blocks it.
  if (RecordingsLocked() || Main::RunInProgress()) return;
  Init::DataDir = current;
  Reading::ReadListOfFiles();
}

// Changes the process's working directory. On failure only a warning is given and nothing else
// changes. The path stored in Init::DataDir is read back from QDir rather than taken from the
// argument.
bool TForm1::EnterDirectory(const std::string& directory, bool listRecordings) {
  std::error_code ec;
  std::filesystem::current_path(directory, ec);
  if (ec) {
    windows_->Warning(kSetDirectory);
    return false;
  }
  const std::string current = QDir::currentPath().toStdString();
  Init::DataDir = current;
  knownDirs_ = DataDirectories::Remember(current);
  FillDirectoryBox(ComboBox1, knownDirs_, current);
  if (listRecordings && ComboBox2->currentIndex() == 2) Reading::ReadListOfFiles();
  return true;
}

void TForm1::ComboBox1Change() {
  // When busy or locked, the box is refilled with the directory in use, undoing the user's pick.
  if (Main::RunInProgress() || RecordingsLocked()) {
    FillDirectoryBox(ComboBox1, knownDirs_, QDir::currentPath().toStdString());
    return;
  }
  const std::string chosen = ComboBox1->currentText().toStdString();
  if (!EnterDirectory(chosen, true)) {
    FillDirectoryBox(ComboBox1, knownDirs_, QDir::currentPath().toStdString());
    // A failed change leaves the old directory, whose list is read again for format 2.
    if (ComboBox2->currentIndex() == 2) Reading::ReadListOfFiles();
  }
}

void TForm1::ComboBox2Change() {
  // Button1 is enabled for formats 0 and 1 only.
  Button1->setEnabled(ComboBox2->currentIndex() != 2);
  if (Main::RunInProgress() || RecordingsLocked()) return;
  StartRun([] { Main::ReadHeaderByFormat(); });
}

bool TForm1::ChooseVelmoDirectory() {
  if (RecordingsLocked()) return false;
  const std::string root = ComboBox1->currentText().toStdString();
  std::string dir;
  // A ChooseDirectory hook takes precedence over the Qt dialog; an empty result means the choice
  // was cancelled.
  if (ProgramHooks.ChooseDirectory)
    dir = ProgramHooks.ChooseDirectory("Directory for data-files", root);
  else
    dir = QFileDialog::getExistingDirectory(this, "Directory for data-files", QString::fromStdString(root))
              .toStdString();
  if (dir.empty()) return false;
  // The chosen directory is entered first, so its list is the one read.
  return EnterDirectory(dir, true);
}

bool TForm1::ChooseDataFiles() {
  const Main::Hooks& h = Main::TheHooks();
  if (RecordingsLocked()) return false;
  // Format 0 and format 1 rely on hooks and fail when these are missing; any other index fails.
  switch (ComboBox2->currentIndex()) {
    case 0:
      return h.ChooseOldFormatFiles && h.ChooseOldFormatFiles();
    case 1:
      return h.ChooseNewFormatDirectory && h.ChooseNewFormatDirectory();
    case 2:
      return ChooseVelmoDirectory();
    default:
      return false;
  }
}

// The run starts only after files or a directory have actually been chosen.
void TForm1::ReadAndDrawData1Click() {
  if (Main::RunInProgress() || RecordingsLocked()) return;
  if (!ChooseDataFiles()) return;
  StartRun([] { Main::ReadAndDrawData(); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // Mouse releases on these widgets are consumed, so they do not reach the widgets themselves.
  if ((watched == Label7 || watched == Label4) && event->type() == QEvent::MouseButtonRelease) {
    ChooseDataFiles();
    return true;
  }
  if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonRelease) {
    Memo1Click();
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- Sweep choice and sketch plotting
// ------------------------------------------------------------------------

void TForm1::ShowSmpl(int sweep) {
  // Blocking signals keeps a value set by code from triggering DDSpinEdit2Change and a reread.
  const QSignalBlocker block(DDSpinEdit2);
  DDSpinEdit2->SetValue(sweep);
}

// A sweep within 1..count is read and drawn; otherwise the box is clamped. For example, with 10
// sweeps, 14 becomes 10, 0.5 truncates to 0 and becomes 1, and with no sweeps any value becomes 1.
void TForm1::DDSpinEdit2Change() {
  if (Main::RunInProgress()) return;
  const std::int32_t count = Init::NumberOfSweeps;
  const std::int32_t n = TruncOr(DDSpinEdit2->GetValue(), 1);
  if (n >= 1 && n <= count) {
    StartRun([] { Main::ReadAndDrawData(); });
    return;
  }
  const std::int32_t limited = std::clamp<std::int32_t>(n, 1, std::max<std::int32_t>(count, 1));
  // SetValue is called only when the box does not already show the clamped value.
  if (limited != n || DDSpinEdit2->GetValue() != limited) DDSpinEdit2->SetValue(limited);
}

void TForm1::Sketchview1Click() {
  // Skip 1 switches to sketch mode with Skip trunc(1/0.03) = 33; any other Skip returns it to 1
  // and unchecks the item.
  if (TruncOr(DDSpinEdit3->GetValue(), 0) == 1) {
    Sketchview1->setChecked(true);
    DDSpinEdit3->SetValue(std::trunc(1 / 0.03));
  } else {
    Sketchview1->setChecked(false);
    DDSpinEdit3->SetValue(1);
  }
}

void TForm1::DDSpinEdit3DblClick() {
  // A double click toggles Skip between 1 and 30.
  DDSpinEdit3->SetValue(TruncOr(DDSpinEdit3->GetValue(), 0) != 1 ? 1 : 30);
}

void TForm1::Detailed1Click() {
  const bool on = Detailed1->isChecked();
  for (QWidget* w :
       {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2), static_cast<QWidget*>(Button3),
        static_cast<QWidget*>(Button4), static_cast<QWidget*>(Button5), static_cast<QWidget*>(ComboBox2)})
    w->setVisible(on);
}

void TForm1::Activateallcurves1Click() {
  // Form2's curves are switched on as well.
  for (TChartSeries* s : switchable_) s->SetActive(true);
  if (windows_->Form2) windows_->Form2->ActivateAll();
}

void TForm1::SeriesDoubleClicked(TChartSeries* s) {
  // The membership test runs first, but series 3..9 return before it is used.
  const bool switchable = std::find(switchable_.begin(), switchable_.end(), s) != switchable_.end();
  // Series 3 .. 9 of the potential chart stay on: only the recorded curves and the analyses' series hide.
  for (int k = 3; k <= 9; ++k)
    if (s == Series(k)) return;
  if (switchable) s->SetActive(false);
}

void TForm1::DDSpinEdit24Change() {
  // The current value is added on each change, so sizes accumulate: a size of 3 with value 2
  // becomes 5, and a later change to 3 makes it 8, clamped to 0..100.
  const std::int32_t n = TruncOr(DDSpinEdit24->GetValue(), 0);
  for (TChartSeries* s : sized_) {
    TSeriesPointer p = s->Pointer();
    p.HorizSize = std::clamp(p.HorizSize + n, 0, 100);
    p.VertSize = std::clamp(p.VertSize + n, 0, 100);
    s->SetPointer(p);
  }
}

void TForm1::Button20Click() {
  windows_->MoveAllToTopLeft();
}

// ---- Modes and small rules
// ----------------------------------------------------------------------------------

namespace {
void SetBold(QPushButton* b, bool bold) {
  QFont f = b->font();
  f.setBold(bold);
  b->setFont(f);
}
}  // namespace

// Calibrate mode remembers CheckBox14 (align to stimuli on the Firing-Clamp page) and clears it;
// SetApproximateMode restores it.
void TForm1::SetCalibrateMode() {
  SetBold(Button17, true);
  SetBold(Button18, false);
  CheckBox11->setChecked(true);
  CheckBox12->setChecked(false);
  SavedAlignToStimuli = CheckBox14->isChecked();
  CheckBox14->setChecked(false);
}

void TForm1::SetApproximateMode() {
  SetBold(Button17, false);
  SetBold(Button18, true);
  CheckBox11->setChecked(false);
  CheckBox12->setChecked(true);
  CheckBox14->setChecked(SavedAlignToStimuli);
}

// z3 is editable only while "If use 3" is checked.
void TForm1::CheckBox21Click() {
  DDSpinEdit30->setEnabled(CheckBox21->isChecked());
}

void TForm1::CheckBox24Click() {
  // CheckBox24 and CheckBox25 exclude each other; checking one unchecks the other.
  if (CheckBox24->isChecked()) CheckBox25->setChecked(false);
}

void TForm1::CheckBox25Click() {
  if (CheckBox25->isChecked()) CheckBox24->setChecked(false);
}

void TForm1::TabSheet3Show() {
  DDSpinEdit26->SetValue(Init::WindowStart);
  DDSpinEdit27->SetValue(Init::WindowEnd);
  StartRun([] { Main::DrawLissajous(); });
}

void TForm1::DDSpinEdit27Change() {
  // The end stays at least 10 ms after the start; for example, with a start of 20 an end of 25
  // becomes 30.
  const double least = DDSpinEdit26->GetValue() + 10;
  if (DDSpinEdit27->GetValue() < least) DDSpinEdit27->SetValue(least);
}

void TForm1::ToleranceChange() {
  // During a batch the batch keeps it for a rerun; a rerun for a tolerance never appends calibration rows.
  ProcessSelectedFiles(*windows_, AnalyzeFC::BatchRequest::ToleranceChange);
}

void TForm1::Memo1Click() {
  Memo1->hide();
}

void TForm1::PageControl1Enter() {
  BringToFront(PageControl1, this);
}

void TForm1::PageControl2Enter() {
  BringToFront(PageControl2, this);
}

// The order of the two sets keeps the minimum below the maximum in between. For example, axis
// 0..100 taking 200..300: since 300 > 0, the maximum goes first. Taking -50..-10: since -10 is not
// above 0, the minimum goes first.
void TForm1::AxisCopy(TChart* chart, TChart* from) {
  TChartAxis& axis = chart->BottomAxis();
  const double lo = from->BottomAxis().Minimum(), hi = from->BottomAxis().Maximum();
  if (hi > axis.Minimum()) {
    axis.SetMaximum(hi);
    axis.SetMinimum(lo);
  } else {
    axis.SetMinimum(lo);
    axis.SetMaximum(hi);
  }
  // Lets the chart repaint before the handler returns.
  windows_->ProcessEvents();
}

void TForm1::AxisAuto(TChart* chart) {
  chart->BottomAxis().SetAutomatic(true);
  windows_->ProcessEvents();
}

void TForm1::DrawSpikes() {
  Main::DrawSpikes();
}

void TForm1::ClearPointers() {
  // Each marker series keeps a single anchor point at (0, 0), which MovePointers never deletes.
  for (TChartSeries* s : {Series(4), Series(5)}) {
    s->Clear();
    s->AddXY(0, 0);
  }
  // A walk starts: until it feeds a sample, no time of the walk before is shown.
  TimeMark->hide();
}

void TForm1::ForgetStatisticsWalk() {
  // Unlike ClearPointers, no (0, 0) anchor is left.
  for (TChartSeries* s : {Series(4), Series(5)}) s->Clear();
  TimeMark->hide();
}

void TForm1::MovePointers(double t_ms, double Ireal, double V) {
  const std::pair<TChartSeries*, double> markers[] = {{Series(4), Ireal}, {Series(5), V}};
  // (0, 0) stays: the marker replaces only the position walked before.
  for (const auto& [s, y] : markers) {
    // Example: [(0,0),(5,1)] becomes [(0,0),(t_ms,y)]; a series with one point or none only grows.
    if (s->Count() > 1) s->Delete(s->Count() - 1);
    s->AddXY(t_ms, y);
  }
}

void TForm1::ShowTimeMark(const std::string& text) {
  TimeMark->setText(QString::fromStdString(text));
  // The label is sized to the new text and raised above the charts before it is shown.
  TimeMark->adjustSize();
  TimeMark->raise();
  TimeMark->show();
}
