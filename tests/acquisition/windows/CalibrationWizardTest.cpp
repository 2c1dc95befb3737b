#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "AnalyzeFC.h"
#include "ClampdeckFixture.h"
#include "DCUnit3.h"
#include "DCUnit3Form.h"
#include "DCUnit4.h"
#include "DDSpinEdit.h"
#include "EstimateFC.h"
#include "FakeBackend.h"
#include "Unit1.h"
#include "Unit4.h"
#include "Unit7.h"
#include "ViewerWindows.h"
#include "main.h"
#include "platform/ui/WindowPlacement.h"
#include "tools/ModelNeuronBehindTheCard.h"

namespace {

std::string FileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::size_t LineCount(const std::filesystem::path& p) {
  const std::string text = FileText(p);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The value written under `key` in a parameter file (the value is on the next line).
double ParValue(const std::string& par, const std::string& key) {
  const std::size_t at = par.find(key + "\r\n");
  if (at == std::string::npos) return std::nan("");
  return std::stod(par.substr(at + key.size() + 2));
}

// The card the main window's scripted device reaches, in use until the end of the scope.
struct CardInUse {
  explicit CardInUse(Daq::Backend& card) { Daq::SetCurrentBackend(&card); }
  ~CardInUse() { Daq::SetCurrentBackend(nullptr); }
  CardInUse(const CardInUse&) = delete;
  CardInUse& operator=(const CardInUse&) = delete;
};

class Wizard : public Clampdeck {
 protected:
  void StartWizard() {
    Start();
    wizard().Pause = [this](int ms) { pauses.push_back(ms); };
    wizard().Model1->trigger();
  }
  // The wizard records through a card: its "DAQ-card" item and the main window's scripted card (item 1).
  void ChooseTheCard() {
    wizard().Model1->setChecked(false);
    wizard().AcquiredatawithDAQcard2->setChecked(true);
    form().ComboBox2->setCurrentIndex(1);
  }
  TDCForm3& wizard() { return *app->DCForm3; }
  TDCForm4& signalWindow() { return *app->DCForm4; }
  TViewerWindows& viewer() { return *app->Viewer; }
  std::string Status() { return wizard().Label1->text().toStdString(); }
  std::filesystem::path cell() const { return start / CellDirectory(); }
  // What the viewer told its warnings window.
  std::string Warnings() { return viewer().Form7->Memo1->toPlainText().toStdString(); }
  std::vector<int> pauses;

  // "Record"'s trace: 10 s at the calibration's 30 us step, the firing clamp on, no stimulus.
  void ExpectTenSecondsInFiringClampWithoutStimulus(const std::string& recorded) {
    EXPECT_EQ(LineCount(cell() / recorded), 333334u);
    const std::string par = FileText(cell() / TraceFormat::ParFileNameOf(recorded));
    EXPECT_EQ(ParValue(par, "If_FiringClamp="), 1);
    EXPECT_EQ(ParValue(par, "CC.I_stim="), 0);
    EXPECT_EQ(ParValue(par, "CC.g_stim="), 0);
    EXPECT_EQ(ParValue(par, "AcqTime="), 0.03);
    EXPECT_EQ(ParValue(par, "T_end="), 10000);
  }
};

}  // namespace

TEST_F(Wizard, StartUpMakesTheWindowsInOrderAndShowsOnlyTheMainWindowAndTheWizard) {
  Start();
  struct Expected {
    const char* className;
    const char* caption;
    bool shown;
  };
  const std::vector<Expected> expected = {
      {"TDCForm1", nullptr, true},
      {"TDCForm2", nullptr, false},
      {"TDCForm3", "Firing-Clamp: all-in-one", true},
      {"THHForm18", nullptr, false},
      {"TForm1", nullptr, false},
      {"TForm2", "Form2: F_I_curves", false},
      {"TForm3", "Form3", false},
      {"TForm4", "Form4: List of files", false},
      {"TForm5", "Form5: Estimations_FC", false},
      {"TForm6", "Form6: current", false},
      {"TForm7", "Form7: Warnings", false},
      {"TForm13", "Form13: Statistics", false},
      {"TDCForm4", "Parameters of calibration signals", false},
      {"TForm8", nullptr, false},
      {"TDCForm9", nullptr, false},
  };
  const std::vector<QWidget*> windows = app->Windows();
  ASSERT_EQ(windows.size(), expected.size());
  for (std::size_t i = 0; i < windows.size(); ++i) {
    EXPECT_STREQ(windows[i]->metaObject()->className(), expected[i].className) << i;
    if (expected[i].caption) {
      EXPECT_EQ(windows[i]->windowTitle().toStdString(), expected[i].caption) << i;
    }
    EXPECT_EQ(windows[i]->isVisible(), expected[i].shown) << expected[i].className;
  }
  EXPECT_EQ(wizard().Label1->text(), " Status: ");
  EXPECT_FALSE(wizard().Panel4->isVisible());
  EXPECT_TRUE(wizard().AcquiredatawithDAQcard2->isChecked());
  // Ctrl+V of the main window shows the viewer in the cell directory.
  ASSERT_TRUE(form().Tracedeck1->isEnabled());
  form().Tracedeck1->trigger();
  EXPECT_TRUE(windows[4]->isVisible());
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(Writing::CellDirectory));
}

TEST_F(Wizard, MoveAllFramesMovesTheWizardAndTheSignalWindowToo) {
  Start();
  wizard().move(300, 200);
  signalWindow().move(250, 150);
  form().MoveAllFrames1->trigger();
  EXPECT_EQ(wizard().pos(), QPoint(0, 0));
  EXPECT_EQ(signalWindow().pos(), QPoint(0, 0));
}

// The whole procedure through the buttons on the model cell: "Calibrate", "OK", "Record", "Analyse".
TEST_F(Wizard, CalibrateOkRecordAnalyseOnTheModelCell) {
  StartWizard();
  EXPECT_EQ(form().ComboBox2->currentIndex(), 0);
  const std::size_t before = Listed().size();
  wizard().Panel1->click();
  ASSERT_EQ(Status(), "If you agree with FC parameters, click OK:");
  EXPECT_TRUE(wizard().Panel1->isEnabled());
  // The test traces and the series of five were written.
  const std::size_t afterCalibrate = Listed().size();
  EXPECT_GE(afterCalibrate, before + 6);
  const double gL = form().DDSpinEdit18->GetValue();
  EXPECT_GT(gL, 0);
  DCUnit3::FiringClampPulses pulses;
  ASSERT_TRUE(DCUnit3::PulsesForGL(gL, pulses));
  EXPECT_DOUBLE_EQ(form().DDSpinEdit12->GetValue(), pulses.positiveNA);
  EXPECT_DOUBLE_EQ(form().DDSpinEdit13->GetValue(), pulses.negativeNA);
  EXPECT_TRUE(form().CheckBox16->isChecked());
  EXPECT_EQ(form().RadioGroup2->ItemIndex(), 1);
  EXPECT_EQ(form().DDSpinEdit10->GetValue(), 800);
  EXPECT_EQ(pauses, std::vector<int>{4000});
  ASSERT_TRUE(signalWindow().isVisible());
  ASSERT_EQ(signalWindow().CheckListBox1->count(), 18);
  EXPECT_EQ(signalWindow().Label1->text().toStdString(),
            "Estimated input conductance: GL=" + DCUnit3::ShortestNumber(gL) + " nS.");
  EXPECT_TRUE(wizard().Panel4->isVisible());
  EXPECT_TRUE(signalWindow().Panel1->isVisible());

  // "OK": the six checked signals recorded with the firing clamp on, named in order.
  std::ofstream(start / CellDirectory() / DCUnit3::kCalibrationTable) << "old\n";
  wizard().Panel4->click();
  EXPECT_EQ(Status(), "Ready for recordings");
  const std::vector<std::string> names = Listed();
  ASSERT_EQ(names.size(), afterCalibrate + 6);
  std::string expectedNames;
  for (std::size_t i = afterCalibrate; i < names.size(); ++i) expectedNames += names[i] + "\r\n";
  EXPECT_EQ(FileText(start / CellDirectory() / DCUnit3::kCalibrationFileNames), expectedNames);
  EXPECT_FALSE(std::filesystem::exists(start / CellDirectory() / DCUnit3::kCalibrationTable));
  EXPECT_FALSE(wizard().Panel4->isVisible());
  EXPECT_TRUE(signalWindow().Panel4->isVisible());
  EXPECT_FALSE(form().CheckBox16->isChecked());
  EXPECT_EQ(form().DDSpinEdit3->GetValue(), 10000);
  EXPECT_EQ(form().ComboBox1->currentIndex(), 0);
  EXPECT_EQ(form().DDSpinEdit1->GetValue(), 0);
  EXPECT_EQ(form().DDSpinEdit37->GetValue(), 0);
  EXPECT_EQ(pauses, (std::vector<int>{4000, 1000}));
  // The last calibration recording carries signal 18 and the firing clamp.
  const std::string& last = names.back();
  const std::string par = FileText(start / CellDirectory() / (last.substr(0, last.find("_trace")) + ".par"));
  EXPECT_EQ(ParValue(par, "If_FiringClamp="), 1);
  EXPECT_DOUBLE_EQ(ParValue(par, "CC.I_stim="), std::round(100 * gL * 1000) / 1000);
  EXPECT_DOUBLE_EQ(ParValue(par, "CC.g_stim="), std::round(2 * gL * 1000) / 1000);

  // "Record": 10 s with the last calibration recording's parameters, zero stimulus.
  wizard().Panel2->click();
  ASSERT_EQ(Status(), " Status: Recorded.");
  ASSERT_EQ(Listed().size(), names.size() + 1);
  ExpectTenSecondsInFiringClampWithoutStimulus(Listed().back());

  // "Analyse": the model cell measures no current, so the viewer finds no firing-clamp pulse in its
  // recordings; the wizard says so instead of "done".
  wizard().Panel3->click();
  EXPECT_EQ(Status(), " Status: Calibration: the calibration recordings gave no meander.");
  EXPECT_TRUE(wizard().Panel3->isEnabled());
  EXPECT_FALSE(std::filesystem::exists(cell() / AnalyzeFC::kCalibrationTable));
}

// The screen and the window manager's frames a test sets, back to the platform's at the end of the scope.
struct PlacementAsOn {
  PlacementAsOn(const QRect& screen, const QMargins& frame) {
    WindowPlacement::SetAvailableGeometry(screen);
    WindowPlacement::SetWindowManagerPlaces(true);
    WindowPlacement::SetAssumedFrame(frame);
  }
  ~PlacementAsOn() {
    WindowPlacement::SetAvailableGeometry(std::nullopt);
    WindowPlacement::SetWindowManagerPlaces(std::nullopt);
    WindowPlacement::SetAssumedFrame(std::nullopt);
  }
  PlacementAsOn(const PlacementAsOn&) = delete;
  PlacementAsOn& operator=(const PlacementAsOn&) = delete;
};

// The program's windows in the order they were shown or raised (the last one is in front).
class RaiseOrder : public QObject {
 public:
  RaiseOrder() { qApp->installEventFilter(this); }
  ~RaiseOrder() override { qApp->removeEventFilter(this); }
  std::vector<std::string> titles;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((event->type() == QEvent::ZOrderChange || (event->type() == QEvent::Show && !event->spontaneous())) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
      titles.push_back(static_cast<QWidget*>(watched)->windowTitle().toStdString());
    return QObject::eventFilter(watched, event);
  }
};

// "Calibrate" on laptop screens under a manager's frame: the signal window opens whole, its "OK" in place,
// clear of the wizard's buttons and status; the viewer's windows that "OK" then opens do not cover it.
TEST_F(Wizard, TheSignalWindowOpensClearOfTheWizardsButtonsAndStaysInFrontOfTheViewer) {
  auto global = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
  for (const QRect screen : {QRect(0, 0, 1366, 768), QRect(0, 0, 1280, 800)}) {
    app.reset();
    const PlacementAsOn placement(screen, QMargins(1, 24, 1, 1));
    StartWizard();
    wizard().Panel1->click();
    ASSERT_TRUE(signalWindow().isVisible()) << Status();
    const QRect frame = WindowPlacement::Frame(&signalWindow());
    const std::string where = std::to_string(screen.width()) + ": the signal window at " +
                              std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
                              std::to_string(frame.width()) + "x" + std::to_string(frame.height());
    EXPECT_TRUE(screen.contains(frame)) << where;
    EXPECT_TRUE(signalWindow().Panel1->isVisible()) << where;
    for (const QWidget* w : std::initializer_list<const QWidget*>{wizard().Panel1, wizard().Panel2,
                                                                  wizard().Panel3, wizard().Label1})
      EXPECT_FALSE(frame.intersects(global(w))) << where << " over " << w->objectName().toStdString();
    EXPECT_FALSE(WindowPlacement::MenuArea(&wizard()).intersects(frame)) << where;
  }
  // "OK" with the analysis right after: the viewer's windows come, the signal window stays in front.
  wizard().Analysecalibrationfilesimmediately1->setChecked(true);
  RaiseOrder order;
  wizard().Panel4->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(viewer().Form1->isVisible());
  EXPECT_NE(std::find(order.titles.begin(), order.titles.end(), "Tracedeck v.13.2"), order.titles.end());
  ASSERT_FALSE(order.titles.empty());
  EXPECT_EQ(order.titles.back(), "Parameters of calibration signals");
  EXPECT_TRUE(signalWindow().Panel4->isVisible());  // "Recalibrate"
}

// The whole procedure with a cell whose current is measured, the viewer's own windows and batch doing the
// analysis: one run, as each stage needs the files of the one before.
TEST_F(Wizard, AnalyseCalibratesInTheViewerAndEstimatesTheRecordedInput) {
  Daq::FakeBackend card;
  card.RecordCalls = false;
  ModelNeuronBehindTheCard neuron;
  card.Responder = &neuron;
  const CardInUse inUse(card);
  StartWizard();
  ChooseTheCard();
  wizard().Panel1->click();
  ASSERT_EQ(Status(), "If you agree with FC parameters, click OK:");
  const std::size_t afterCalibrate = Listed().size();
  wizard().Panel4->click();
  ASSERT_EQ(Status(), "Ready for recordings");
  const std::vector<std::string> names = Listed();
  ASSERT_EQ(names.size(), afterCalibrate + 6);
  wizard().Panel2->click();
  ASSERT_EQ(Status(), " Status: Recorded.");
  ExpectTenSecondsInFiringClampWithoutStimulus(Listed().back());

  // "Analyse" with another directory chosen in the viewer: the viewer calibrates on the six in the cell
  // directory, then estimates the recording's input; the chosen directory receives nothing.
  const std::filesystem::path elsewhere = start / "chosen_in_viewer";
  std::filesystem::create_directory(elsewhere);
  ASSERT_TRUE(viewer().Form1->EnterDirectory(elsewhere.string(), true));
  wizard().Panel3->click();
  EXPECT_EQ(Status(), " Status: Estimation of input I and G is done.") << Warnings();
  EXPECT_TRUE(wizard().Panel3->isEnabled());
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  EXPECT_EQ(Listed().size(), names.size() + 1);
  EXPECT_TRUE(viewer().Form5->isVisible());
  const std::string table = FileText(cell() / AnalyzeFC::kCalibrationTable);
  EXPECT_FALSE(table.empty());
  EXPECT_TRUE(std::filesystem::exists(cell() / AnalyzeFC::kEquationsFile));
  EXPECT_TRUE(std::filesystem::exists(cell() / AnalyzeFC::kTrueIGFile));
  // No input was injected: the true columns are 0 and every estimate is a number.
  std::istringstream estimates(FileText(cell() / EstimateFC::kEstimatesFile));
  int meanders = 0;
  for (std::string line; std::getline(estimates, line);) {
    std::istringstream row(line);
    std::vector<double> v;
    for (double x; row >> x;) v.push_back(x);
    ASSERT_EQ(v.size(), 11u) << line;
    EXPECT_EQ(v[0], 0) << line;
    EXPECT_EQ(v[1], 0) << line;
    EXPECT_TRUE(std::isfinite(v[2]) && std::isfinite(v[3])) << line;
    ++meanders;
  }
  EXPECT_GT(meanders, 0);

  // "Analyse" again: the table stays as it is and the recording is estimated afresh.
  std::filesystem::remove(cell() / EstimateFC::kEstimatesFile);
  wizard().Panel3->click();
  EXPECT_EQ(Status(), " Status: Estimation of input I and G is done.") << Warnings();
  EXPECT_EQ(FileText(cell() / AnalyzeFC::kCalibrationTable), table);
  EXPECT_TRUE(std::filesystem::exists(cell() / EstimateFC::kEstimatesFile));

  // The six calibrated one at a time in a copy of the cell directory give the same table.
  const std::filesystem::path copy = start / "one_by_one";
  std::filesystem::copy(cell(), copy);
  std::filesystem::remove(copy / AnalyzeFC::kCalibrationTable);
  ASSERT_TRUE(viewer().Form1->EnterDirectory(copy.string(), true));
  viewer().Form1->SetCalibrateMode();
  const std::vector<std::string> rows = viewer().Form4->Names();
  for (std::size_t i = afterCalibrate; i < names.size(); ++i) {
    viewer().Form4->ListBox1->clearSelection();
    const auto row = std::find(rows.begin(), rows.end(), names[i]);
    ASSERT_NE(row, rows.end()) << names[i];
    viewer().Form4->ListBox1->item(static_cast<int>(row - rows.begin()))->setSelected(true);
    const AnalyzeFC::BatchOutcome alone = ProcessSelectedFilesForWizard(viewer());
    EXPECT_EQ(alone.analysed, 1) << names[i] << alone.why;
  }
  EXPECT_EQ(FileText(copy / AnalyzeFC::kCalibrationTable), table);
}

TEST_F(Wizard, RecordTakesTheLastCalibrationRecordingsParametersAndRecordsWithZeroStimulus) {
  StartWizard();
  ShortTraces();
  // One recording with a stimulus, named as the calibration's last.
  form().DDSpinEdit1->SetValue(30);
  form().Button1->click();
  ASSERT_EQ(Listed().size(), 1u);
  DCUnit3::CalibrationFileCount = 1;
  DCUnit3::SetCalibrationFile(1, Listed()[0]);
  ASSERT_TRUE(
      DCUnit3::WriteCalibrationFileNames((start / CellDirectory() / DCUnit3::kCalibrationFileNames).string())
          .IsDone());
  form().DDSpinEdit1->SetValue(55);
  form().DDSpinEdit4->SetValue(0.2);
  form().ShowPage(DCUnit1::kOptions);
  wizard().Panel2->click();
  EXPECT_EQ(Status(), " Status: Recorded.");
  ASSERT_EQ(Listed().size(), 2u);
  // The 10 s recording is shown: "Measure" is in front.
  EXPECT_EQ(form().PageControl1->currentIndex(), DCUnit1::kMeasure);
  // The recording's own time step came back; the stimulus is zero and the trace 10 s long.
  EXPECT_EQ(form().DDSpinEdit4->GetValue(), 0.1);
  EXPECT_EQ(form().DDSpinEdit1->GetValue(), 0);
  EXPECT_EQ(form().DDSpinEdit3->GetValue(), 10000);
  EXPECT_TRUE(form().CheckBox12->isChecked());
}

TEST_F(Wizard, RecordWithNoCalibrationNameLoadsNothingAndSaysSo) {
  StartWizard();
  ShortTraces();
  const std::filesystem::path names = start / CellDirectory() / DCUnit3::kCalibrationFileNames;
  struct Case {
    std::string namesFile, status;
  };
  const Case cases[] = {
      {"", " Status: Recorded. No calibration recording was found; its parameters were not loaded."},
      {"sub/x.cc\r\n", " Status: Recorded. \"" + names.string() +
                           "\" line 1 names \"sub/x.cc\", which is not a file of the cell directory; the "
                           "calibration names were not read. The calibration recording's parameters were not "
                           "loaded."},
  };
  for (const Case& c : cases) {
    std::ofstream(names, std::ios::binary) << c.namesFile;
    DCUnit3::CalibrationFileCount = 0;
    wizard().Panel2->click();
    EXPECT_EQ(Status(), c.status);
  }
}

// The calibration recording is listed but its ".par" is gone: "Record" says its parameters were not loaded
// (and the user is told which file is missing) instead of a plain "Recorded." at the main window's settings.
TEST_F(Wizard, RecordSaysSoWhenTheCalibrationRecordingsParameterFileIsMissing) {
  StartWizard();
  ShortTraces();
  form().Button1->click();
  ASSERT_EQ(Listed().size(), 1u);
  const std::string calibration = Listed()[0];
  DCUnit3::CalibrationFileCount = 1;
  DCUnit3::SetCalibrationFile(1, calibration);
  ASSERT_TRUE(
      DCUnit3::WriteCalibrationFileNames((start / CellDirectory() / DCUnit3::kCalibrationFileNames).string())
          .IsDone());
  ASSERT_TRUE(std::filesystem::remove(cell() / TraceFormat::ParFileNameOf(calibration)));
  form().DDSpinEdit4->SetValue(0.2);
  warnings.clear();
  wizard().Panel2->click();
  EXPECT_EQ(Status(), " Status: Recorded. The parameter file of the calibration recording \"" + calibration +
                          "\" could not be read; its parameters were not loaded.");
  ASSERT_EQ(Listed().size(), 2u);
  // Recorded at the main window's step, as the status says.
  EXPECT_EQ(form().DDSpinEdit4->GetValue(), 0.2);
  const std::string par = TraceFormat::ParFileNameOf(calibration);
  EXPECT_TRUE(std::any_of(warnings.begin(), warnings.end(), [&](const std::string& w) {
    return w.find("\"" + par + "\"") != std::string::npos;
  })) << ::testing::PrintToString(warnings);
}

TEST_F(Wizard, ModelIsUncheckedByASecondClickAndTheCardItemStaysChecked) {
  Start();
  struct Step {
    QAction* TDCForm3::*item;
    bool model, card;
  };
  const Step steps[] = {{&TDCForm3::Model1, true, false},
                        {&TDCForm3::Model1, false, false},
                        {&TDCForm3::AcquiredatawithDAQcard2, false, true},
                        {&TDCForm3::AcquiredatawithDAQcard2, false, true},
                        {&TDCForm3::Model1, true, false},
                        {&TDCForm3::AcquiredatawithDAQcard2, false, true}};
  int k = 0;
  for (const Step& step : steps) {
    (wizard().*step.item)->trigger();
    EXPECT_EQ(wizard().Model1->isChecked(), step.model) << k;
    EXPECT_EQ(wizard().AcquiredatawithDAQcard2->isChecked(), step.card) << k;
    ++k;
  }
}

TEST_F(Wizard, AFailedTraceStopsCalibrateAndTheOkWritesNoNames) {
  StartWizard();
  // A card that is not there: the first test trace does not run.
  ChooseTheCard();
  wizard().Panel1->click();
  EXPECT_EQ(Status().rfind(" Status: Passive properties, I_min=-10pA: the trace did not run.", 0), 0u)
      << Status();
  EXPECT_TRUE(Listed().empty());
  EXPECT_TRUE(wizard().Panel1->isEnabled());
  EXPECT_FALSE(wizard().Panel4->isVisible());

  // Recording with "Write in files" off: the sample is not counted and the earlier names stay.
  std::ofstream(start / CellDirectory() / DCUnit3::kCalibrationFileNames, std::ios::binary) << "earlier\r\n";
  form().ComboBox2->setCurrentIndex(0);
  signalWindow().ListCalibrationSignals(2);
  form().CheckBox9->setChecked(false);
  ShortTraces();
  EXPECT_FALSE(wizard().AcceptCalibrationSignals());
  EXPECT_EQ(
      Status(),
      " Status: Calibration: Recording sample 1: the trace was not written in a file; the sample is not "
      "counted.");
  EXPECT_EQ(DCUnit3::CalibrationFileCount, 0);
  EXPECT_EQ(FileText(start / CellDirectory() / DCUnit3::kCalibrationFileNames), "earlier\r\n");
}

TEST_F(Wizard, NothingStartsWhileATraceRuns) {
  StartWizard();
  ShortTraces();
  std::string during;
  AfterPlottedTrace(1, [&] {
    wizard().Panel1->click();
    wizard().Panel2->click();
    wizard().Panel4->click();
    during = Status();
  });
  form().Button1->click();
  EXPECT_EQ(during, " Status: ");
  EXPECT_EQ(Listed().size(), 1u);
}

namespace {

using AnalyzeFC::BatchOutcome;
using AnalyzeFC::BatchStop;

BatchOutcome Outcome(std::int32_t analysed, std::int32_t rows, std::int32_t estimated,
                     BatchStop stop = BatchStop::Done, const std::string& why = "") {
  BatchOutcome out;
  out.read = analysed;
  out.analysed = analysed;
  out.rowsAppended = rows;
  out.estimated = estimated;
  out.stop = stop;
  out.why = why;
  return out;
}

BatchOutcome GaveNothing(BatchOutcome out, AnalyzeFC::Shortfall shortfall) {
  out.shortfall = shortfall;
  return out;
}

// The viewer as the wizard sees it: a list of files, its selection and the batch's outcome.
struct FakeViewer {
  std::vector<std::string> rows;
  std::vector<int> selected;
  std::vector<std::vector<int>> processed;  // the selection at each batch
  std::vector<std::string> modes;
  BatchOutcome outcome = Outcome(1, 10, 1);
  bool busy = false;
  std::function<void()> duringBatch;  // what the batch writes

  void Wire(TDCForm3& wizard) {
    wizard.Viewer.ReadListOfFiles = [this] { return rows; };
    wizard.Viewer.Select = [this](const std::vector<int>& r) { selected = r; };
    wizard.Viewer.SetMode = [this](bool calibrate) {
      modes.push_back(calibrate ? "calibrate" : "approximate");
    };
    wizard.Viewer.ProcessSelectedFiles = [this] {
      processed.push_back(selected);
      if (duringBatch) duringBatch();
      return outcome;
    };
    wizard.Viewer.Busy = [this] { return busy; };
  }
};

}  // namespace

TEST_F(Wizard, AnalyseCalibratesOnTheNamedRecordingsThenEstimatesTheRecordedOne) {
  StartWizard();
  ShortTraces();
  wizard().Panel2->click();
  ASSERT_EQ(Status().rfind(" Status: Recorded.", 0), 0u) << Status();
  const std::string recorded = Listed().back();
  FakeViewer viewer;
  viewer.Wire(wizard());
  // A recording made after it in the main window is not the one "Record" made.
  viewer.rows = {"a.cc", "b.cc", "c.cc", "b.cc", recorded, "d.cc"};
  std::ofstream(start / CellDirectory() / DCUnit3::kCalibrationFileNames, std::ios::binary)
      << "b.cc\r\nc.cc\r\nmissing.cc\r\n";
  wizard().Panel3->click();
  EXPECT_EQ(Status(), " Status: Estimation of input I and G is done.");
  ASSERT_EQ(viewer.processed.size(), 2u);
  EXPECT_EQ(viewer.processed[0], (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(viewer.processed[1], (std::vector<int>{4}));
  EXPECT_EQ(viewer.modes, (std::vector<std::string>{"calibrate", "approximate"}));
  EXPECT_EQ(pauses, std::vector<int>{2000});
  EXPECT_TRUE(wizard().Panel3->isEnabled());

  // With a calibration table the estimation comes at once.
  std::ofstream(start / CellDirectory() / DCUnit3::kCalibrationTable) << "table\n";
  viewer.processed.clear();
  wizard().Panel3->click();
  ASSERT_EQ(viewer.processed.size(), 1u);
  EXPECT_EQ(viewer.processed[0], (std::vector<int>{4}));
}

// With "Write in files" off "Record" runs its trace but writes nothing. It says so, and "Analyse" then has
// nothing to estimate: it used to estimate the list's last row, the sixth calibration recording, and say
// "done". Nor does it fall back on what an earlier "Record" wrote.
// A card that goes away mid-trace ends it early: the part recorded is kept and listed, but it is neither a
// calibration sample nor the recording "Analyse" estimates.
TEST_F(Wizard, ATraceTheCardEndedIsNeitherASampleNorTheRecordingToEstimate) {
  Daq::FakeBackend card;
  card.RecordCalls = false;
  std::vector<Daq::ReadScript> goneAfterTwentyReads(20);
  goneAfterTwentyReads.push_back({Daq::kDeviceGoneStatus});
  const CardInUse inUse(card);
  StartWizard();
  ChooseTheCard();

  card.ScriptReads(goneAfterTwentyReads);
  wizard().Panel2->click();
  EXPECT_EQ(
      Status(),
      " Status: Acquiring: the card ended the trace (see the warnings); it was kept, but \"Analyse\" does "
      "not estimate a recording cut short.");
  EXPECT_EQ(Listed().size(), 1u);
  FakeViewer viewer;
  viewer.Wire(wizard());
  viewer.rows = Listed();
  wizard().Panel3->click();
  EXPECT_EQ(Status(), " Status: Estimation: \"Record\" has written no recording; there is none to estimate.");
  EXPECT_TRUE(viewer.processed.empty());

  card.ScriptReads(goneAfterTwentyReads);
  signalWindow().ListCalibrationSignals(2);
  ShortTraces();
  EXPECT_FALSE(wizard().AcceptCalibrationSignals());
  EXPECT_EQ(
      Status(),
      " Status: Calibration: Recording sample 1: the card ended the trace (see the warnings); the sample is "
      "not counted.");
  EXPECT_EQ(DCUnit3::CalibrationFileCount, 0);
  EXPECT_EQ(Listed().size(), 2u);
  EXPECT_EQ(card.OpenTasks(), 0u);
}

TEST_F(Wizard, ARecordThatWroteNothingIsSaidAndAnalyseEstimatesNoOtherRecording) {
  StartWizard();
  ShortTraces();
  for (int k = 1; k <= 6; ++k) form().Button1->click();
  ASSERT_EQ(Listed().size(), 6u);
  DCUnit3::CalibrationFileCount = 6;
  for (int k = 1; k <= 6; ++k) DCUnit3::SetCalibrationFile(k, Listed()[static_cast<std::size_t>(k - 1)]);
  ASSERT_TRUE(
      DCUnit3::WriteCalibrationFileNames((start / CellDirectory() / DCUnit3::kCalibrationFileNames).string())
          .IsDone());
  std::ofstream(cell() / DCUnit3::kCalibrationTable) << "table\n";
  FakeViewer viewer;
  viewer.Wire(wizard());
  const std::string none =
      " Status: Estimation: \"Record\" has written no recording; there is none to estimate.";

  form().CheckBox9->setChecked(false);
  wizard().Panel2->click();
  EXPECT_EQ(Status(), " Status: Acquiring: the trace was not written in a file; nothing was recorded.");
  EXPECT_EQ(Listed().size(), 6u);
  EXPECT_TRUE(wizard().Panel2->isEnabled());
  viewer.rows = Listed();
  wizard().Panel3->click();
  EXPECT_EQ(Status(), none);
  EXPECT_TRUE(viewer.processed.empty());
  EXPECT_TRUE(wizard().Panel3->isEnabled());

  // A recording that could not be written whole (here: not listed) is not one to estimate, and not said to be
  // unwritten.
  form().CheckBox9->setChecked(true);
  const std::filesystem::path list = cell() / "ListOfFiles";
  std::filesystem::rename(list, cell() / "ListOfFiles.kept");
  std::filesystem::create_directory(list);
  wizard().Panel2->click();
  EXPECT_EQ(
      Status(),
      " Status: Acquiring: the recording could not be written whole (see the warnings); \"Analyse\" has "
      "nothing to estimate.");
  std::filesystem::remove(list);
  std::filesystem::rename(cell() / "ListOfFiles.kept", list);
  wizard().Panel3->click();
  EXPECT_EQ(Status(), none);
  EXPECT_TRUE(viewer.processed.empty());

  // A written recording is estimated; after a "Record" that wrote nothing it is not estimated again.
  wizard().Panel2->click();
  ASSERT_EQ(Status(), " Status: Recorded.");
  ASSERT_EQ(Listed().size(), 7u);
  viewer.rows = Listed();
  wizard().Panel3->click();
  EXPECT_EQ(Status(), " Status: Estimation of input I and G is done.");
  ASSERT_EQ(viewer.processed.size(), 1u);
  EXPECT_EQ(viewer.processed[0], std::vector<int>{6});

  // Another cell directory may hold a recording of the same name; it is not the one "Record" made.
  const std::string cellDirectory = Writing::CellDirectory;
  const std::filesystem::path other = start / "other_cell";
  std::filesystem::create_directory(other);
  Writing::CellDirectory = other.string();
  wizard().Panel3->click();
  Writing::CellDirectory = cellDirectory;
  EXPECT_EQ(Status(), " Status: Estimation: the recording \"" + Listed().back() +
                          "\" was made in the cell directory \"" + cellDirectory +
                          "\", not in this one; nothing was estimated.");
  EXPECT_EQ(viewer.processed.size(), 1u);

  form().CheckBox9->setChecked(false);
  wizard().Panel2->click();
  EXPECT_EQ(Status(), " Status: Acquiring: the trace was not written in a file; nothing was recorded.");
  wizard().Panel3->click();
  EXPECT_EQ(Status(), none);
  EXPECT_EQ(viewer.processed.size(), 1u);
}

TEST_F(Wizard, AnalyseSaysWhatWasMissingInsteadOfDone) {
  StartWizard();
  ShortTraces();
  wizard().Panel2->click();
  ASSERT_EQ(Listed().size(), 1u) << Status();
  const std::string r = Listed().back();
  FakeViewer viewer;
  viewer.Wire(wizard());
  const std::filesystem::path names = start / CellDirectory() / DCUnit3::kCalibrationFileNames;
  struct Case {
    std::vector<std::string> rows;
    std::string namesFile;
    BatchOutcome outcome;
    bool table;
    std::string status;
    std::int32_t meanders = 5;  // the meanders of the recordings the batch analysed
  };
  const std::string busy = " Status: Calibration: Tracedeck is busy; nothing was analysed.";
  const std::string quoted = "\"" + r + "\"";
  const std::vector<Case> cases = {
      {{"a.cc", r},
       "x.cc\r\n",
       Outcome(1, 10, 0),
       false,
       " Status: Selecting calibration files: no calibration recording is in the list."},
      {{"a.cc", r},
       "a.cc\r\n",
       Outcome(0, 0, 0),
       false,
       " Status: Calibration: no firing-clamp recording was analysed."},
      {{"a.cc", r}, "a.cc\r\n", Outcome(0, 0, 0, BatchStop::Busy, AnalyzeFC::kBatchBusy), false, busy},
      {{"a.cc", r},
       "a.cc\r\n",
       Outcome(0, 0, 0, BatchStop::NothingRead, "No recording was read."),
       false,
       " Status: Calibration: No recording was read."},
      // Analysed, but no row reached the table.
      {{"a.cc", r},
       "a.cc\r\n",
       Outcome(1, 10, 0, BatchStop::WriteFailed, "The table could not be appended to."),
       false,
       " Status: Calibration: The table could not be appended to."},
      {{"a.cc", r},
       "a.cc\r\n",
       Outcome(1, 0, 0),
       false,
       " Status: Calibration: the calibration recordings gave no meander."},
      {{},
       "",
       Outcome(1, 0, 1),
       true,
       " Status: Estimation: the recording " + quoted +
           " is not in the list of recordings; nothing was estimated."},
      {{r, "later.cc"}, "", Outcome(1, 0, 1), true, " Status: Estimation of input I and G is done."},
      {{r},
       "",
       Outcome(0, 0, 0),
       true,
       " Status: Estimation: the recording " + quoted + " is not a firing-clamp recording."},
      {{r},
       "",
       Outcome(0, 0, 0, BatchStop::Busy, AnalyzeFC::kBatchBusy),
       true,
       " Status: Estimation: Tracedeck is busy; nothing was analysed."},
      {{r},
       "",
       Outcome(1, 0, 0, BatchStop::Approximation, "The surfaces could not be fitted."),
       true,
       " Status: Estimation: The surfaces could not be fitted."},
      {{r},
       "",
       Outcome(1, 0, 0),
       true,
       " Status: Estimation: the input I and G of " + quoted + " were not estimated."},
      // The batch refused the estimation of a recording without a complete meander.
      {{r},
       "",
       Outcome(1, 0, 0),
       true,
       " Status: Estimation: the recording " + quoted +
           " gave no meander; its input I and G were not estimated.",
       -2},
      // Every meander reached the iteration limit: the batch says so, and so does the wizard.
      {{r},
       "",
       GaveNothing(
           Outcome(1, 0, 0, BatchStop::Done, quoted + " gave no estimate: none of its 5 meanders converged."),
           AnalyzeFC::Shortfall::NoEstimate),
       true,
       " Status: Estimation: " + quoted + " gave no estimate: none of its 5 meanders converged."},
      {{r}, "", Outcome(1, 0, 1), true, " Status: Estimation of input I and G is done."},
  };
  for (const Case& c : cases) {
    viewer.rows = c.rows;
    viewer.outcome = c.outcome;
    viewer.outcome.meanders = c.meanders;
    std::ofstream(names, std::ios::binary) << c.namesFile;
    std::error_code ec;
    std::filesystem::remove(start / CellDirectory() / DCUnit3::kCalibrationTable, ec);
    if (c.table) std::ofstream(start / CellDirectory() / DCUnit3::kCalibrationTable) << "table\n";
    const std::size_t batches = viewer.processed.size();
    wizard().Panel3->click();
    EXPECT_EQ(Status(), c.status) << c.namesFile;
    // A calibration that was not done is not followed by an estimation, which selects only the recording.
    ASSERT_LE(viewer.processed.size() - batches, 1u) << c.status;
    if (c.table && viewer.processed.size() > batches) {
      EXPECT_EQ(viewer.processed.back(), std::vector<int>{0}) << c.status;
    }
    EXPECT_TRUE(wizard().Panel3->isEnabled());
  }
}

// A calibration that stopped after some rows reached the table: "Analyse" said the calibration failed, and
// the next click found the table and estimated with it. The table it began now goes with the failure, so
// the next click calibrates again; one that another batch writes while the viewer is busy stays.
TEST_F(Wizard, ACalibrationThatFailedLeavesNoTableForTheNextAnalyse) {
  StartWizard();
  ShortTraces();
  wizard().Panel2->click();
  ASSERT_EQ(Listed().size(), 1u) << Status();
  const std::string r = Listed().back();
  FakeViewer viewer;
  viewer.Wire(wizard());
  viewer.rows = {"a.cc", "b.cc", r};
  std::ofstream(cell() / DCUnit3::kCalibrationFileNames, std::ios::binary) << "a.cc\r\nb.cc\r\n";
  const std::filesystem::path table = cell() / DCUnit3::kCalibrationTable;
  const std::vector<int> calibration{0, 1}, estimation{2};
  viewer.duringBatch = [&] {
    if (viewer.processed.back() == calibration) std::ofstream(table, std::ios::app) << "row\n";
  };
  struct Case {
    BatchOutcome outcome;
    std::string status;
    bool tableAfter;
  };
  const Case cases[] = {
      {Outcome(2, 10, 0, BatchStop::WriteFailed, "The table could not be appended to."),
       " Status: Calibration: The table could not be appended to.", false},
      {Outcome(0, 0, 0, BatchStop::Busy, AnalyzeFC::kBatchBusy),
       " Status: Calibration: Tracedeck is busy; nothing was analysed.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    std::filesystem::remove(table);
    viewer.processed.clear();
    viewer.outcome = c.outcome;
    wizard().Panel3->click();
    EXPECT_EQ(Status(), c.status);
    EXPECT_EQ(std::filesystem::exists(table), c.tableAfter);
    EXPECT_EQ(viewer.processed, std::vector<std::vector<int>>{calibration});
    // The next click calibrates again when the table is gone.
    viewer.outcome = Outcome(2, 10, 1);
    wizard().Panel3->click();
    EXPECT_EQ(Status(), " Status: Estimation of input I and G is done.");
    const std::vector<std::vector<int>> again{calibration, calibration, estimation};
    const std::vector<std::vector<int>> straight{calibration, estimation};
    EXPECT_EQ(viewer.processed, c.tableAfter ? straight : again);
  }
}

// "OK" deletes the calibration table so that the new recordings make it afresh. When it cannot, it used to go
// on to "Ready for recordings", and the new rows joined the earlier calibration's.
TEST_F(Wizard, OkSaysSoWhenTheEarlierCalibrationTableCannotBeDeleted) {
  StartWizard();
  DCUnit3::BuildCalibrationSignals(2);
  for (int k = 1; k <= DCUnit3::CalibrationSignalCount; ++k)
    DCUnit3::CalibrationSignals[static_cast<std::size_t>(k)].Selected = false;
  const std::filesystem::path table = cell() / DCUnit3::kCalibrationTable;
  std::filesystem::create_directories(table / "in_the_way");
  EXPECT_FALSE(wizard().AcceptCalibrationSignals());
  EXPECT_EQ(Status().rfind(std::string(" Status: Deleting estimation file: \"") + DCUnit3::kCalibrationTable +
                               "\" cannot be deleted (",
                           0),
            0u)
      << Status();
  EXPECT_TRUE(wizard().Panel1->isEnabled());

  std::filesystem::remove_all(table);
  std::ofstream(table) << "old\n";
  EXPECT_TRUE(wizard().AcceptCalibrationSignals());
  EXPECT_EQ(Status(), "Ready for recordings");
  EXPECT_FALSE(std::filesystem::exists(table));
}

TEST_F(Wizard, NoActionStartsWhileTheViewersBatchRunsAndEachEntersTheCellDirectory) {
  StartWizard();
  FakeViewer viewer;
  viewer.Wire(wizard());
  viewer.busy = true;
  wizard().Panel3->click();
  wizard().Panel2->click();
  EXPECT_EQ(Status(), " Status: ");
  EXPECT_TRUE(viewer.processed.empty());
  EXPECT_TRUE(Listed().empty());

  // A directory chosen in the viewer receives nothing: the wizard records in the cell directory.
  viewer.busy = false;
  const std::filesystem::path elsewhere = start / "chosen_in_viewer";
  std::filesystem::create_directory(elsewhere);
  std::filesystem::current_path(elsewhere);
  ShortTraces();
  wizard().Panel2->click();
  EXPECT_EQ(Listed().size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(Writing::CellDirectory));
}

// In Clampdeck the wizard asks the viewer itself: while another command of the viewer runs, no button acts.
TEST_F(Wizard, NoActionStartsWhileTheViewerRunsACommand) {
  StartWizard();
  ShortTraces();
  {
    Main::RunScope viewerCommand;
    wizard().Panel1->click();
    wizard().Panel2->click();
    wizard().Panel3->click();
  }
  EXPECT_EQ(Status(), " Status: ");
  EXPECT_TRUE(Listed().empty());
  EXPECT_FALSE(viewer().Form1->isVisible());
}

namespace {

// A passive cell behind the scripted card: V = -65 mV + `mVPerPA` * command (pA), at once.
class OhmicCell : public Daq::ReadResponder {
 public:
  explicit OhmicCell(double mVPerPA) : mVPerPA_(mVPerPA) {}
  Daq::ReadScript Read(double lastWrittenVolts) override {
    using namespace Init_DC;
    const double commandPA = lastWrittenVolts * Icom_scale + Icom_offset;
    return {0, (-65 + mVPerPA_ * commandPA - V_offset) / V_scale, 0};
  }

 private:
  double mVPerPA_;
};

}  // namespace

TEST_F(Wizard, TheTestCurrentGrowsUntilTheResponseReachesTenMillivolts) {
  struct Case {
    double mVPerPA;
    std::size_t testTraces;
    double iMin;
  };
  // 12 mV at -10 pA: one test trace, then the series from -12 pA. No response: ten, then from -132 pA.
  for (const Case& c : {Case{1.2, 1, -12}, Case{0, 10, -132}}) {
    Daq::FakeBackend card;
    card.RecordCalls = false;
    OhmicCell cell(c.mVPerPA);
    card.Responder = &cell;
    Daq::SetCurrentBackend(&card);
    StartWizard();
    ChooseTheCard();
    form().DDSpinEdit18->SetValue(2);
    wizard().Panel1->click();
    Daq::SetCurrentBackend(nullptr);
    EXPECT_EQ(Status(), "If you agree with FC parameters, click OK:") << c.mVPerPA;
    EXPECT_DOUBLE_EQ(form().DDSpinEdit5->GetValue(), c.iMin);
    EXPECT_EQ(Listed().size(), c.testTraces + 5) << c.mVPerPA;
    if (c.mVPerPA > 0) {
      // The series' steps -12, -9, -6, -3, 0 pA give G_L = 1 / 1.2 nS.
      EXPECT_NEAR(form().DDSpinEdit18->GetValue(), 0.83, 0.01);
    } else {
      EXPECT_EQ(form().DDSpinEdit18->GetValue(), 2);  // no usable trial: G_L kept
    }
    app.reset();
    std::filesystem::current_path(start);
    std::filesystem::remove_all(start / CellDirectory());
  }
}

// Leaving the "PassiveProperties" page chooses "Current-Clamp": started from that page, "Calibrate" must
// still run its test traces and its series as "Passive Properties".
TEST_F(Wizard, CalibrateStartedOnThePassivePropertiesPageMeasuresPassiveProperties) {
  Daq::FakeBackend card;
  card.RecordCalls = false;
  OhmicCell cell(1.2);
  card.Responder = &cell;
  Daq::SetCurrentBackend(&card);
  StartWizard();
  ChooseTheCard();
  form().ShowPage(DCUnit1::kPassiveProperties);
  wizard().Panel1->click();
  Daq::SetCurrentBackend(nullptr);
  EXPECT_EQ(Status(), "If you agree with FC parameters, click OK:");
  const std::vector<std::string> names = Listed();
  ASSERT_EQ(names.size(), 6u);
  for (const std::string& n : names) EXPECT_TRUE(n.ends_with(".pp")) << n;
  EXPECT_DOUBLE_EQ(form().DDSpinEdit5->GetValue(), -12);
  EXPECT_NEAR(form().DDSpinEdit18->GetValue(), 0.83, 0.01);
}

// Each calibration signal, recorded with the firing clamp off, commands I(t) - (V of the step before - Vus) *
// g(t) inside the stimulus window and nothing outside it.
TEST_F(Wizard, EachCalibrationSignalCommandsItsFormulaInsideTheWindow) {
  using namespace Init_DC;
  StartWizard();
  ShortTraces();
  form().DDSpinEdit53->SetValue(0);  // no capacitive term
  form().CheckBox16->setChecked(false);
  DCUnit3::BuildCalibrationSignals(2);
  for (int k = 1; k <= DCUnit3::kSignalCount; ++k) {
    const DCUnit3::TSignal s = DCUnit3::CalibrationSignals[static_cast<std::size_t>(k)];
    ASSERT_TRUE(wizard().RecordCalibrationSignal(s.Kind, s.T_I, s.T_g, s.I_stim, s.g_stim)) << k << Status();
    form().CheckBox16->setChecked(false);
    const double vus = form().DDSpinEdit30->GetValue();
    int first = -1;
    for (int n = 1; n <= 1000; ++n) {
      const double tn = t[n];
      const bool inside = tn >= 20 - 1e-9 && tn < 80 - 1e-9;
      if (!inside) {
        EXPECT_EQ(Icom[n], 0) << "signal " << k << " n " << n;
        continue;
      }
      if (first < 0) first = n;
      if (n != first && n % 97 != 0) continue;
      double i = s.I_stim, g = s.g_stim;
      if (s.Kind == 3) {
        i = s.I_stim * std::sin(2 * M_PI * tn / s.T_I);
        g = s.g_stim * (std::cos(2 * M_PI * tn / s.T_g) + 1);
      }
      EXPECT_NEAR(Icom[n], i - (V[n - 1] - vus) * g, 1e-6 * (1 + std::fabs(Icom[n])))
          << "signal " << k << " n " << n;
    }
    EXPECT_EQ(first, 200) << k;
  }
  EXPECT_EQ(DCUnit3::CalibrationFileCount, 18);
  EXPECT_EQ(Listed().size(), 18u);
}

// "Delete calibration ..." deletes the table; a table that cannot be deleted is told in the status, as the
// next "Analyse" would take it as this cell's calibration. It used to stay without a word.
TEST_F(Wizard, DeletingTheCalibrationTableTellsAFailure) {
  Start();
  const std::filesystem::path table = cell() / DCUnit3::kCalibrationTable;
  std::ofstream(table) << "old\n";
  const std::string before = Status();
  wizard().Retreatcalibrationfiles1->trigger();
  EXPECT_FALSE(std::filesystem::exists(table));
  EXPECT_EQ(Status(), before);
  wizard().Retreatcalibrationfiles1->trigger();  // nothing left to delete is no failure
  EXPECT_EQ(Status(), before);

  std::filesystem::create_directories(table / "kept");  // a directory with something in it stays
  wizard().Retreatcalibrationfiles1->trigger();
  EXPECT_TRUE(std::filesystem::exists(table));
  EXPECT_EQ(Status().rfind(" Status: The calibration \"", 0), 0u) << Status();
  EXPECT_NE(Status().find(DCUnit3::kCalibrationTable), std::string::npos) << Status();
  EXPECT_NE(Status().find("could not be deleted"), std::string::npos) << Status();
}
