#include "DCUnit3Form.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "DCUnit1.h"
#include "DCUnit3.h"
#include "DCUnit4.h"
#include "DDSpinEdit.h"
#include "FileNameRows.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "RadioGroup.h"
#include "RunControl.h"
#include "TChartSeries.h"
#include "WindowPlacement.h"
#include "Writing.h"

namespace {

const QColor kGrey(128, 128, 128);
const QColor kLightGreen(144, 191, 128);
const QColor kRed(213, 0, 0);

void TextColour(QPushButton* panel, const QColor& colour) {
  panel->setStyleSheet(QString("QPushButton { color: %1; font-size: 21px; }").arg(colour.name()));
}

std::string InCellDirectory(const char* name) {
  if (Writing::CellDirectory.empty()) return name;
  return (std::filesystem::path(Writing::CellDirectory) / name).string();
}

// What the calibration batch left undone, for its status; empty when it analysed firing-clamp recordings and
// added their meanders to the calibration table.
std::string CalibrationMissing(const AnalyzeFC::BatchOutcome& out) {
  using AnalyzeFC::BatchStop;
  if (out.stop == BatchStop::Busy) return "Tracedeck is busy; nothing was analysed.";
  if (!out.Completed()) return out.why.empty() ? "the analysis stopped." : out.why;
  if (out.analysed <= 0) return "no firing-clamp recording was analysed.";
  if (out.rowsAppended <= 0) return "the calibration recordings gave no meander.";
  return {};
}

// Why the estimation batch over the one recording `name` estimated nothing; empty when it estimated it. The
// batch counts a recording as estimated only when at least one of its meanders gave an estimate; its
// meander count is that recording's, as it was the only one selected.
std::string EstimationMissing(const AnalyzeFC::BatchOutcome& out, const std::string& name) {
  using AnalyzeFC::BatchStop;
  const std::string quoted = "\"" + name + "\"";
  if (out.stop == BatchStop::Busy) return "Tracedeck is busy; nothing was analysed.";
  if (!out.Completed()) return out.why.empty() ? "the analysis stopped." : out.why;
  if (out.estimated >= 1) return {};
  if (out.analysed <= 0) return "the recording " + quoted + " is not a firing-clamp recording.";
  if (out.meanders < 1)
    return "the recording " + quoted + " gave no meander; its input I and G were not estimated.";
  return "the input I and G of " + quoted + " were not estimated.";
}

}  // namespace

TDCForm3::TDCForm3(TDCForm1* form1, QWidget* parent) : QMainWindow(parent), form1_(form1) {
  setWindowTitle(kCaption);
  setObjectName("DCForm3");
  auto* central = new QWidget(this);
  central->setAutoFillBackground(true);
  QPalette pal = central->palette();
  pal.setColor(QPalette::Window, QColor(208, 192, 150));
  central->setPalette(pal);
  setCentralWidget(central);

  auto* all = new QVBoxLayout(central);
  auto* row = new QHBoxLayout;
  Panel1 = new QPushButton("Calibrate", central);
  Panel2 = new QPushButton("Record", central);
  Panel3 = new QPushButton("Analyse", central);
  for (QPushButton* p : {Panel1, Panel2, Panel3}) {
    p->setFixedSize(241, 59);
    TextColour(p, QColor(128, 0, 0));
    row->addWidget(p);
  }
  all->addLayout(row);
  auto* status = new QHBoxLayout;
  Label1 = new QLabel(" Status: ", central);
  Label1->setStyleSheet("QLabel { color: #800000; font-size: 19px; }");
  Panel4 = new QPushButton("OK", central);
  Panel4->hide();
  status->addWidget(Label1, 1);
  status->addWidget(Panel4);
  all->addLayout(status);

  QMenu* options = menuBar()->addMenu("Options");
  QMenu* source = options->addMenu("Data source");
  auto* group = new QActionGroup(this);
  Model1 = source->addAction("Model");
  AcquiredatawithDAQcard2 = source->addAction("Data acquired with DAQ-card");
  for (QAction* a : {Model1, AcquiredatawithDAQcard2}) {
    a->setCheckable(true);
    group->addAction(a);
  }
  // "Model" is unchecked by a second click, leaving neither checked; "Data acquired with DAQ-card" checks
  // itself again in its handler.
  group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  AcquiredatawithDAQcard2->setChecked(true);
  Analysecalibrationfilesimmediately1 = options->addAction("Analyse calibration files immediately");
  Analysecalibrationfilesimmediately1->setCheckable(true);
  Retreatcalibrationfiles1 = options->addAction("Delete calibration 'I_G_VT_dV_subV_PulseV_PulseDur.dat'");
  QMenu* open = menuBar()->addMenu("Open");
  Clampdeck1 = open->addAction("Clampdeck");
  Clampdeck1->setShortcut(QKeySequence("Ctrl+D"));
  Tracedeck1 = open->addAction("Tracedeck");
  Tracedeck1->setShortcut(QKeySequence("Ctrl+V"));
  open->addAction("-----------------");
  ViewForm5EstimationsFC1 = open->addAction("View Form5: Estimations_FC");
  View1 = open->addAction("View parameters of calibration signals");
  adjustSize();
  // Shown with the main window at start: below it, or beside it, not over its menu and run buttons, also
  // where a window manager runs (one that puts new windows at the screen's corner would cover them).
  WindowPlacement::PlaceAtFirstShow(
      this, [form1] { return form1; }, WindowPlacement::Side::Below, WindowPlacement::UnderManager::Always);

  connect(Panel1, &QPushButton::clicked, this, [this] { Panel1Click(); });
  connect(Panel2, &QPushButton::clicked, this, [this] { Panel2Click(); });
  connect(Panel3, &QPushButton::clicked, this, [this] { Panel3Click(); });
  connect(Panel4, &QPushButton::clicked, this, [this] { Panel4Click(); });
  connect(Model1, &QAction::triggered, this, [this] { Simulaterecordings1Click(); });
  connect(AcquiredatawithDAQcard2, &QAction::triggered, this, [this] { AcquiredatawithDAQcard2Click(); });
  connect(Retreatcalibrationfiles1, &QAction::triggered, this, [this] { Retreatcalibrationfiles1Click(); });
  connect(Clampdeck1, &QAction::triggered, this, [this] {
    form1_->show();
    form1_->raise();
  });
  connect(Tracedeck1, &QAction::triggered, this, [this] { Tracedeck1Click(); });
  connect(ViewForm5EstimationsFC1, &QAction::triggered, this, [this] { ViewForm5EstimationsFC1Click(); });
  connect(View1, &QAction::triggered, this, [this] { View1Click(); });
  Pause = [](int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
  };
  ProcessMessages = [] { QApplication::processEvents(); };
}

void TDCForm3::SetSignalWindow(TDCForm4* form4) {
  form4_ = form4;
  form4_->SetMainWindowForCalibration = [this](double tEnd, double dtDraw) {
    if (acting_ || RunControl::Running()) return;
    form1_->DDSpinEdit3->SetValue(tEnd);
    form1_->DDSpinEdit27->SetValue(dtDraw);
  };
  form4_->AcceptCalibrationSignals = [this] { AcceptCalibrationSignals(); };
  form4_->ProcessMessages = [this] { Messages(); };
}

void TDCForm3::Messages() {
  if (ProcessMessages) ProcessMessages();
}

void TDCForm3::PauseMs(int ms) {
  if (Pause) Pause(ms);
}

void TDCForm3::SetStatus(const std::string& text) {
  Label1->setText(QString::fromStdString(text));
}

bool TDCForm3::Begin(QPushButton* panel) {
  if (acting_ || RunControl::Running() || (Viewer.Busy && Viewer.Busy())) return false;
  // Recordings, names and tables belong to the cell directory, whatever directory the viewer chose.
  if (!Writing::CellDirectory.empty()) {
    std::error_code ec;
    std::filesystem::current_path(Writing::CellDirectory, ec);
    if (ec) {
      SetStatus(" Status: The cell directory cannot be entered: " + ec.message());
      return false;
    }
  }
  acting_ = true;
  if (panel) {
    panel->setEnabled(false);
    TextColour(panel, kGrey);
  }
  return true;
}

void TDCForm3::End(QPushButton* panel, const QColor& text) {
  acting_ = false;
  if (panel) {
    panel->setEnabled(true);
    TextColour(panel, text);
  }
}

// One trace by RunOnce; false with the stage named when it did not run.
bool TDCForm3::RunTrace(const std::string& stage) {
  if (RunControl::RunOnce().ran) return true;
  SetStatus(" Status: " + stage + ": the trace did not run.");
  return false;
}

// ---- "Calibrate"

void TDCForm3::Panel1Click() {
  if (!Begin(Panel1)) return;
  if (Model1->isChecked()) form1_->ComboBox2->setCurrentIndex(0);
  const bool ok = CalibrateStart();
  if (ok) SetStatus("If you agree with FC parameters, click OK:");
  End(Panel1, kLightGreen);
}

bool TDCForm3::CalibrateStart() {
  using namespace Init_DC;
  TDCForm1& f = *form1_;
  SetStatus(" Status: Opening \"PassiveProperties\" panel");
  Messages();
  // The page first: leaving "PassiveProperties" chooses "Current-Clamp", which must not undo the choice.
  f.ShowPage(DCUnit1::kMeasure);
  f.RadioGroup2->SetItemIndex(2);
  Protocol = 2;
  f.CheckBox16->setChecked(false);

  SetStatus(" Status: Trying to inject current -10pA");
  Messages();
  f.DDSpinEdit5->SetValue(-10);
  f.DDSpinEdit3->SetValue(1000);
  for (int trial = 1; trial <= 10; ++trial) {
    if (!RunTrace("Passive properties, I_min=" + DCUnit3::ShortestNumber(f.DDSpinEdit5->GetValue()) + "pA"))
      return false;
    Measurement::PostTraceAnalysis();
    const double d = std::fabs(PP.V2_mean - PP.V1_mean);
    if (d >= 10) break;
    f.DDSpinEdit5->SetValue(f.DDSpinEdit5->GetValue() - 10);
    SetStatus(" Status: Trying to inject current" +
              std::to_string(static_cast<long long>(std::trunc(f.DDSpinEdit5->GetValue()))) + "pA");
    Messages();
  }
  f.DDSpinEdit5->SetValue(f.DDSpinEdit5->GetValue() * 1.2);
  f.DDSpinEdit6->SetValue(0);
  f.DDSpinEdit7->SetValue(5);
  f.PointSeries1->Clear();
  f.ShowPage(DCUnit1::kPassiveProperties);

  SetStatus(" Status: Runing Series");
  Messages();
  if (!RunControl::RunSeries()) {
    SetStatus(" Status: Runing Series: a trace of the series did not run.");
    return false;
  }

  SetStatus(" Status: Estimation of mean G_L");
  Messages();
  const DCUnit3::MeanGLEstimate estimate = DCUnit3::EstimateMeanGL(SeriesLength.load());
  if (estimate.usable) f.DDSpinEdit18->SetValue(estimate.gL);
  if (f.Hooks.FitGL) f.Hooks.FitGL();
  Measurement::PostTraceWait();
  Messages();
  const double gL = f.DDSpinEdit18->GetValue();
  DCUnit3::FiringClampPulses pulses;
  if (!DCUnit3::PulsesForGL(gL, pulses)) {
    SetStatus(" Status: Estimation of mean G_L: no usable trial, and G_L=" + DCUnit3::ShortestNumber(gL) +
              " nS cannot set the firing clamp.");
    return false;
  }
  if (!estimate.usable) SetStatus(" Status: Estimation of mean G_L: no usable trial; G_L kept.");
  PauseMs(4000);

  SetStatus(" Status: Opening \"Current-Clamp\" panel");
  Messages();
  f.RadioGroup2->SetItemIndex(1);
  Protocol = 1;
  f.ShowPage(DCUnit1::kCurrentClamp);
  f.DDSpinEdit10->SetValue(800);

  SetStatus(" Status: Setting FIRING-CLAMP");
  Messages();
  f.CheckBox16->setChecked(true);
  f.DDSpinEdit12->SetValue(pulses.positiveNA);
  // The negative pulse follows the value the positive control now holds.
  const double shownPositive = f.DDSpinEdit12->GetValue();
  f.DDSpinEdit13->SetValue(std::trunc(shownPositive * 10 * 3 / 4) / 10);
  f.ShowPage(DCUnit1::kOptions);

  if (!form4_) {
    SetStatus(" Status: The window of calibration signals is missing.");
    return false;
  }
  form4_->Label1->setText(
      QString::fromStdString("Estimated input conductance: GL=" + DCUnit3::ShortestNumber(gL) + " nS."));
  form4_->Label2->setText("If you agree with FC parameters, then, please,");
  form4_->Label3->setText("select or deselect proper functions for calibration signals");
  form4_->Label4->setText("and click OK.");
  // Placed at the size it will have with its "OK": grown after, it would reach over the wizard's buttons.
  form4_->Panel1->show();
  form4_->adjustSize();
  // Beside the main window's "Firing-Clamp:" group, 480 pixels above this window's top, moved the least
  // that keeps it whole on the screen and clear of this window's buttons and status and of the run buttons.
  int left = f.x();
  for (QGroupBox* g : f.findChildren<QGroupBox*>())
    if (g->title() == "Firing-Clamp:") {
      left = f.x() + g->mapTo(&f, QPoint(0, 0)).x() + g->width() + 8;
      break;
    }
  WindowPlacement::MoveClearOfKeptParts(form4_, QPoint(left, std::max(0, y() - 480)));
  form4_->show();
  form4_->ListCalibrationSignals(gL);
  Panel4->show();
  return true;
}

// ---- "OK"

void TDCForm3::Panel4Click() {
  if (acting_ || RunControl::Running()) return;
  AcceptCalibrationSignals();
}

bool TDCForm3::AcceptCalibrationSignals() {
  if (!Begin(nullptr)) return false;
  bool ok = RecordCalibrationSignals();
  if (ok) {
    PrepareForRecordings();
    if (Analysecalibrationfilesimmediately1->isChecked()) ok = CalibrateInViewer();
  }
  End(nullptr, kRed);
  TextColour(Panel1, kRed);
  return ok;
}

bool TDCForm3::RecordCalibrationSignals() {
  form1_->CheckBox16->setChecked(true);
  DCUnit3::CalibrationFileCount = 0;
  for (int i = 1; i <= DCUnit3::CalibrationSignalCount; ++i)
    if (!RecordSignalIfSelected(i)) {
      // The names and the table of an earlier calibration stay as they were.
      form1_->CheckBox16->setChecked(false);
      return false;
    }
  SetStatus(" Status: Writing calibration file names in a file");
  if (const Files::Result written =
          DCUnit3::WriteCalibrationFileNames(InCellDirectory(DCUnit3::kCalibrationFileNames));
      !written.IsDone()) {
    SetStatus(" Status: Writing calibration file names in a file: " + written.message);
    form1_->CheckBox16->setChecked(false);
    return false;
  }
  SetStatus(" Status: Deleting estimation file");
  std::error_code ec;
  std::filesystem::remove(InCellDirectory(DCUnit3::kCalibrationTable), ec);
  form1_->CheckBox16->setChecked(false);
  Panel4->hide();
  if (form4_) form4_->Panel4->show();
  if (ec) {
    // The new recordings' rows would join the old calibration's, and "Analyse" would estimate with it.
    SetStatus(std::string(" Status: Deleting estimation file: \"") + DCUnit3::kCalibrationTable +
              "\" cannot be deleted (" + ec.message() + "); it holds an earlier calibration.");
    return false;
  }
  SetStatus(" Status: End of calibrating recordings.");
  Messages();
  PauseMs(1000);
  return true;
}

bool TDCForm3::RecordSignalIfSelected(int index) {
  if (index < 1 || index > DCUnit3::CalibrationSignalCount) return true;
  const DCUnit3::TSignal& s = DCUnit3::CalibrationSignals[static_cast<std::size_t>(index)];
  if (!s.Selected) return true;
  return RecordCalibrationSignal(s.Kind, s.T_I, s.T_g, s.I_stim, s.g_stim);
}

bool TDCForm3::RecordCalibrationSignal(int kind, double tI, double tG, double iStim, double gStim) {
  using DCUnit3::CalibrationFileCount;
  ++CalibrationFileCount;
  const std::string sample = " Status: Calibration: Recording sample " + std::to_string(CalibrationFileCount);
  SetStatus(sample);
  Messages();
  TDCForm1& f = *form1_;
  f.ComboBox1->setCurrentIndex(kind);
  f.DDSpinEdit2->SetValue(tI);
  f.DDSpinEdit52->SetValue(tG);
  f.DDSpinEdit1->SetValue(iStim);
  f.DDSpinEdit37->SetValue(gStim);
  const RunControl::TraceOutcome outcome = RunControl::RunOnce();
  if (!outcome.ran || outcome.writtenName.empty() || outcome.cardEnded) {
    --CalibrationFileCount;
    SetStatus(sample + (!outcome.ran ? ": the trace did not run; the sample is not counted."
                        : outcome.cardEnded
                            ? ": the card ended the trace (see the warnings); the sample is not "
                              "counted."
                            : ": the trace was not written in a file; the sample is not counted."));
    return false;
  }
  DCUnit3::SetCalibrationFile(CalibrationFileCount, outcome.writtenName);
  Measurement::PostTraceWait();
  return true;
}

void TDCForm3::PrepareForRecordings() {
  SetStatus(" Status: Changing Options");
  Messages();
  TDCForm1& f = *form1_;
  f.DDSpinEdit3->SetValue(10000);
  f.ComboBox1->setCurrentIndex(0);
  f.DDSpinEdit1->SetValue(0);
  f.DDSpinEdit37->SetValue(0);
  f.DDSpinEdit27->SetValue(1);
  SetStatus("Ready for recordings");
  Messages();
}

// ---- The viewer

bool TDCForm3::CalibrateInViewer() {
  if (!Viewer.ReadListOfFiles || !Viewer.Select || !Viewer.SetMode || !Viewer.ProcessSelectedFiles) {
    SetStatus(" Status: Calibrating in Tracedeck: its windows are not available.");
    return false;
  }
  if (Viewer.ShowViewer) Viewer.ShowViewer();
  if (Viewer.ShowFiringClampPage) Viewer.ShowFiringClampPage();
  const std::vector<std::string> rows = Viewer.ReadListOfFiles();
  SetStatus(" Status: Selecting calibration files in Tracedeck window");
  Messages();
  if (const Files::Result read =
          DCUnit3::ReadCalibrationFileNames(InCellDirectory(DCUnit3::kCalibrationFileNames));
      read.IsFailed()) {
    SetStatus(" Status: Selecting calibration files: " + read.message);
    return false;
  }
  const std::vector<std::int32_t> chosen = DCUnit3::RowsOfCalibrationFiles(rows);
  if (chosen.empty()) {
    SetStatus(" Status: Selecting calibration files: no calibration recording is in the list.");
    return false;
  }
  Viewer.Select(std::vector<int>(chosen.begin(), chosen.end()));
  Messages();
  PauseMs(2000);
  SetStatus(" Status: Calibrating with the selected files");
  Viewer.SetMode(true);
  const std::string table = InCellDirectory(DCUnit3::kCalibrationTable);
  const bool tableBefore = std::filesystem::exists(table);
  const AnalyzeFC::BatchOutcome outcome = Viewer.ProcessSelectedFiles();
  SetStatus(" Status: Un-selecting files");
  Viewer.Select({});
  Viewer.SetMode(false);
  if (const std::string missing = CalibrationMissing(outcome); !missing.empty()) {
    // A table this calibration began but did not finish would be taken by the next "Analyse" as done.
    if (!tableBefore && outcome.stop != AnalyzeFC::BatchStop::Busy) {
      std::error_code ec;
      std::filesystem::remove(table, ec);
    }
    SetStatus(" Status: Calibration: " + missing);
    return false;
  }
  SetStatus(" Status: Calibration is done.");
  Messages();
  return true;
}

// Only what "Record" wrote is estimated, and only in the cell directory it was written in: the list's last
// row may be a calibration recording or an older recording, whose estimates would then pass for the new
// one's. False with the status saying why.
bool TDCForm3::RecordingToEstimate() {
  if (recordedName_.empty()) {
    SetStatus(" Status: Estimation: \"Record\" has written no recording; there is none to estimate.");
    return false;
  }
  if (recordedDirectory_ != Writing::CellDirectory) {
    SetStatus(" Status: Estimation: the recording \"" + recordedName_ +
              "\" was made in the cell directory \"" + recordedDirectory_ +
              "\", not in this one; nothing was estimated.");
    return false;
  }
  return true;
}

bool TDCForm3::EstimateInViewer() {
  if (!Viewer.ReadListOfFiles || !Viewer.Select || !Viewer.ProcessSelectedFiles) {
    SetStatus(" Status: Estimating in Tracedeck: its windows are not available.");
    return false;
  }
  if (!RecordingToEstimate()) return false;
  SetStatus(" Status: Analyzing data and estimating input I and G");
  const std::vector<std::string> rows = Viewer.ReadListOfFiles();
  SetStatus(" Status: Selecting the last file in Tracedeck window");
  Messages();
  const std::int32_t row = DCUnit3::LastRowNamed(rows, recordedName_);
  if (row < 0) {
    SetStatus(" Status: Estimation: the recording \"" + recordedName_ +
              "\" is not in the list of recordings; nothing was estimated.");
    return false;
  }
  Viewer.Select({static_cast<int>(row)});
  const AnalyzeFC::BatchOutcome outcome = Viewer.ProcessSelectedFiles();
  if (const std::string missing = EstimationMissing(outcome, recordedName_); !missing.empty()) {
    SetStatus(" Status: Estimation: " + missing);
    return false;
  }
  SetStatus(" Status: Estimation of input I and G is done.");
  return true;
}

void TDCForm3::ShowViewer() {
  if (Viewer.ShowViewer) Viewer.ShowViewer();
}

// ---- "Record" and "Analyse"

void TDCForm3::Panel2Click() {
  if (!Begin(Panel2)) return;
  // From here until a new recording is on disk, "Analyse" has nothing of "Record" to estimate.
  recordedName_.clear();
  SetStatus(" Status: Read parameters of the last calibration file");
  TDCForm1& f = *form1_;
  f.CheckBox12->setChecked(false);
  Writing::DontReadParameters = false;
  Writing::LoadListOfFiles();
  const Files::Result named =
      DCUnit3::ReadCalibrationFileNames(InCellDirectory(DCUnit3::kCalibrationFileNames));
  const std::vector<std::string> rows = FileNameRows::Names(f.ListBox1);
  // Empty when the calibration recording's parameters are in the main window; else what the status adds.
  std::string note = " No calibration recording was found; its parameters were not loaded.";
  if (named.IsFailed()) {
    note = " " + named.message + " The calibration recording's parameters were not loaded.";
  } else if (DCUnit3::CalibrationFileCount > 0 &&
             static_cast<std::size_t>(DCUnit3::CalibrationFileCount) < DCUnit3::CalibrationFiles.size()) {
    const std::string& last =
        DCUnit3::CalibrationFiles[static_cast<std::size_t>(DCUnit3::CalibrationFileCount)];
    if (DCUnit3::LastRowNamed(rows, last) >= 0) {
      bool parameters = false;
      if (!Writing::LoadTraceFile(last, &parameters))
        note =
            " The calibration recording \"" + last + "\" could not be read; its parameters were not loaded.";
      else if (!parameters)
        note = " The parameter file of the calibration recording \"" + last +
               "\" could not be read; its parameters were not loaded.";
      else
        note.clear();
    }
  }
  f.CheckBox12->setChecked(true);
  Writing::DontReadParameters = true;
  PrepareForRecordings();
  SetStatus(" Status: Acquiring");
  Messages();
  const RunControl::TraceOutcome outcome = RunControl::RunOnce();
  if (!outcome.ran) SetStatus(" Status: Acquiring: the trace did not run.");
  End(Panel2, kRed);
  if (!outcome.ran) return;
  if (!outcome.writeFailure.empty()) {
    // Its trace file may be on disk, but without its parameters or its place in the list it is no recording
    // "Analyse" can estimate.
    SetStatus(
        " Status: Acquiring: the recording could not be written whole (see the warnings); \"Analyse\" "
        "has nothing to estimate.");
    return;
  }
  if (outcome.writtenName.empty()) {
    SetStatus(" Status: Acquiring: the trace was not written in a file; nothing was recorded.");
    return;
  }
  if (outcome.cardEnded) {
    // Kept and listed, but cut short: estimating it would pass a part of the recording off as the whole.
    SetStatus(
        " Status: Acquiring: the card ended the trace (see the warnings); it was kept, but \"Analyse\" "
        "does not estimate a recording cut short.");
    return;
  }
  recordedName_ = outcome.writtenName;
  recordedDirectory_ = Writing::CellDirectory;
  SetStatus(" Status: Recorded." + note);
  Messages();
}

void TDCForm3::Panel3Click() {
  if (!Begin(Panel3)) return;
  bool ok = true;
  // Nothing is calibrated for an estimation that cannot come.
  if (!RecordingToEstimate()) ok = false;
  if (ok && !std::filesystem::exists(InCellDirectory(DCUnit3::kCalibrationTable))) ok = CalibrateInViewer();
  if (ok) EstimateInViewer();
  End(Panel3, kRed);
  Messages();
}

// ---- Menu

void TDCForm3::Simulaterecordings1Click() {
  if (Model1->isChecked()) form1_->ComboBox2->setCurrentIndex(0);
}

void TDCForm3::AcquiredatawithDAQcard2Click() {
  AcquiredatawithDAQcard2->setChecked(true);
}

void TDCForm3::Retreatcalibrationfiles1Click() {
  const std::string table = InCellDirectory(DCUnit3::kCalibrationTable);
  std::error_code ec;
  std::filesystem::remove(table, ec);  // a table that is not there is no failure
  // A table left in place would be taken by the next "Analyse" as this cell's calibration.
  if (ec)
    SetStatus(" Status: The calibration \"" + table + "\" could not be deleted (" + ec.message() + ").");
}

void TDCForm3::Tracedeck1Click() {
  ShowViewer();
}

void TDCForm3::ViewForm5EstimationsFC1Click() {
  if (Viewer.ShowEstimations) Viewer.ShowEstimations();
}

void TDCForm3::View1Click() {
  if (!form4_) return;
  form4_->show();
  form4_->raise();
}
