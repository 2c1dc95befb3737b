// Clampdeck end to end on the offscreen platform: the windows of the start-up in a scratch start directory,
// traces run on the model cell through the main window's buttons, recordings read back by the viewer's
// reader.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ChannelO.h"
#include "ClampdeckFixture.h"
#include "ClampdeckStart.h"
#include "DCUnit1.h"
#include "DCUnit2.h"
#include "DCUnit3Form.h"
#include "DCUnit4.h"
#include "DCUnit9.h"
#include "DDSpinEdit.h"
#include "EngineSinks.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "Random.h"
#include "RunControl.h"
#include "TextNumbers.h"
#include "Unit1.h"
#include "Unit4.h"
#include "Unit7.h"
#include "ViewerWindows.h"
#include "WindowPlacement.h"
#include "Writing.h"
#include "acquisition/WarningLines.h"
#include "platform/ui/AnswerQuestions.h"
#include "recordings/AcqStateReset.h"
#include "recordings/FileSafety.h"
#include "recordings/Reading.h"
#include "recordings/ScratchDirectory.h"
#include "recordings/TraceFormat.h"

namespace {

namespace fs = std::filesystem;
using namespace Init_DC;

TEST_F(Clampdeck, StartUpMakesTheCellDirectoryAndASecondStartReusesIt) {
  Start();
  EXPECT_EQ(fs::current_path(), start / CellDirectory());
  EXPECT_EQ(Writing::CellDirectory, (start / CellDirectory()).string());
  EXPECT_EQ(form().DirectoryListBox1->Directory().toStdString(), (start / CellDirectory()).string());
  EXPECT_TRUE(Listed().empty());
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(form().isVisible());
  EXPECT_FALSE(app->DCForm2->isVisible());
  EXPECT_FALSE(app->DCForm9->isVisible());
  ShortTraces();
  form().Button1->click();
  ASSERT_EQ(Listed().size(), 1u);

  app.reset();
  fs::current_path(start);
  Start();
  EXPECT_EQ(fs::current_path(), start / CellDirectory());
  EXPECT_EQ(Listed(), InListOfFiles());
  EXPECT_EQ(Listed().size(), 1u);
}

// The last recording's ".par" turned into a directory: the next start lists the recording, and with
// parameters read from recordings, loading the list and clicking the recording say why they were not read.
TEST_F(Clampdeck, ADirectoryInPlaceOfTheLastParameterFileIsNamedNotFatal) {
  Start();
  ShortTraces();
  form().Button1->click();
  ASSERT_EQ(Listed().size(), 1u);
  const std::string par = TraceFormat::ParFileNameOf(Listed()[0]);
  fs::remove(par);
  fs::create_directory(par);

  app.reset();
  fs::current_path(start);
  warnings.clear();
  Start();
  ASSERT_EQ(Listed().size(), 1u);
  form().CheckBox12->setChecked(false);  // parameters are read from the recordings
  ASSERT_FALSE(Writing::DontReadParameters);
  const std::string said = "Parameter file \"" + par + "\": cannot be read: Is a directory";
  auto saidIt = [&] {
    return std::any_of(warnings.begin(), warnings.end(),
                       [&](const std::string& w) { return w.find(said) != std::string::npos; });
  };
  Writing::LoadListOfFiles();
  EXPECT_TRUE(saidIt()) << (warnings.empty() ? "" : warnings[0]);
  warnings.clear();
  Click(form().ListBox1, 0);
  EXPECT_TRUE(saidIt()) << (warnings.empty() ? "" : warnings[0]);
  EXPECT_TRUE(Idle());
  form().CheckBox12->setChecked(true);
}

TEST_F(Clampdeck, AFileNamedCell1InTheWayIsReportedAndTheProgramKeepsRunning) {
  fs::create_directories(CellDirectory().parent_path());
  WriteText(CellDirectory().string(), "not a directory");
  Start();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Cell_1"), std::string::npos) << warnings[0];
  // It goes on where the making stopped: in the date directory, where its recordings go.
  EXPECT_EQ(fs::current_path(), start / CellDirectory().parent_path());
  EXPECT_TRUE(Listed().empty());
  ShortTraces();
  form().Button1->click();
  ASSERT_EQ(Listed().size(), 1u);
  EXPECT_TRUE(fs::exists(start / CellDirectory().parent_path() / Listed()[0]));
  EXPECT_EQ(fs::current_path(), start / CellDirectory().parent_path());
  EXPECT_TRUE(Idle());
}

TEST_F(Clampdeck, RunOnceOnTheModelCellWritesOneRecordingThatReadsBackSampleBySample) {
  Start();
  ShortTraces();
  form().PageControl1->setCurrentIndex(DCUnit1::kOptions);
  form().Button1->click();
  EXPECT_EQ(form().PageControl1->currentIndex(), DCUnit1::kMeasure);
  EXPECT_TRUE(Idle());
  const std::vector<std::string> names = Listed();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names, InListOfFiles());
  EXPECT_EQ(i_end, 1000);
  EXPECT_GT(form().LineSeries2->Count(), 0);
  const std::vector<double> v(V.get(), V.get() + 1001);
  ASSERT_TRUE(Measurement::ClearTraceArrays());
  const TraceFormat::ReadOutcome r = Reading::ReadTraceSamples(names[0]);
  ASSERT_EQ(r.status, Files::Status::Done) << r.message;
  EXPECT_EQ(r.lastIndex, 1000);
  for (int n = 0; n <= 1000; ++n) ASSERT_NEAR(V[n], v[n], 0.0005) << n;
  // The model cell spikes under the rig's stimulus: the trace is no flat line.
  EXPECT_GT(*std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end()), 20);
}

TEST_F(Clampdeck, RunOnceFromTheNaAndKPageReturnsToIt) {
  Start();
  ShortTraces();
  form().PageControl1->setCurrentIndex(DCUnit1::kNaAndK);
  form().Button1->click();
  EXPECT_EQ(form().PageControl1->currentIndex(), DCUnit1::kNaAndK);
}

TEST_F(Clampdeck, ATongueSeriesOfTwoByTwoWritesFour) {
  Start();
  ShortTraces();
  form().RadioGroup2->SetItemIndex(3);
  form().DDSpinEdit21->SetValue(2);
  form().DDSpinEdit24->SetValue(2);
  form().DDSpinEdit55->SetValue(0);
  form().Button4->click();
  EXPECT_TRUE(Idle());
  const std::vector<std::string> names = Listed();
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names, InListOfFiles());
  for (int k = 1; k <= 4; ++k)
    EXPECT_NE(names[k - 1].find("_trace" + std::to_string(k) + "_"), std::string::npos) << names[k - 1];
}

TEST_F(Clampdeck, StopDuringABackgroundTraceEndsItWithTheStepsSoFar) {
  Start();
  form().RadioGroup2->SetItemIndex(0);
  form().DDSpinEdit3->SetValue(1);  // the log window moves and "Stop" is seen every 1 ms of trace time
  form().DDSpinEdit4->SetValue(0.1);
  // "Stop" is pressed while the trace lets the window's messages through for the third time: at step 20.
  const std::function<void()> processMessages = EngineSinks::ProcessPendingMessages;
  int passes = 0;
  EngineSinks::ProcessPendingMessages = [&] {
    if (++passes == 3) form().Button3->click();
    processMessages();
  };
  form().Button1->click();
  EXPECT_EQ(passes, 3);
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(app->DCForm2->isVisible());
  EXPECT_TRUE(ClearOfTheTopStrip(app->DCForm2.get()));
  const std::vector<std::string> names = Listed();
  ASSERT_EQ(names.size(), 1u);
  const TraceFormat::ReadOutcome r = Reading::ReadTraceSamples(names[0]);
  ASSERT_EQ(r.status, Files::Status::Done) << r.message;
  EXPECT_EQ(r.lastIndex, 20);
  // dt_draw = 0: a log point for every step written.
  EXPECT_EQ(app->DCForm2->LineSeries2->Count(), r.lastIndex + 1);
  form().Button6->click();  // "Clear" clears the log window too
  EXPECT_EQ(app->DCForm2->LineSeries2->Count(), 0);
}

TEST_F(Clampdeck, PatchingEndsByItselfWritesNothingAndRestoresTheMainWindow) {
  Start();
  const double tEnd = form().DDSpinEdit3->GetValue();
  const double acqTime = form().DDSpinEdit4->GetValue();
  app->DCForm9->DDSpinEdit3->SetValue(10);  // 600 traces of 10 ms
  bool panelShownWhileRunning = false;
  AfterPlottedTrace(1, [&] {
    panelShownWhileRunning = app->DCForm9->isVisible() && form().Button11->text() == "Stop patching" &&
                             form().Button11->isEnabled() && !form().Button1->isEnabled() &&
                             form().DDSpinEdit3->GetValue() == 10 && ClearOfTheTopStrip(app->DCForm9.get());
  });
  form().Button11->click();
  EXPECT_TRUE(panelShownWhileRunning);
  EXPECT_EQ(TraceNumber, RunControl::kMaxPatchingTraces);
  EXPECT_FALSE(app->DCForm9->isVisible());
  EXPECT_EQ(form().Button11->text().toStdString(), "Patching");
  EXPECT_EQ(form().DDSpinEdit3->GetValue(), tEnd);
  EXPECT_EQ(form().DDSpinEdit4->GetValue(), acqTime);
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(Listed().empty());
  EXPECT_FALSE(fs::exists("ListOfFiles"));
}

TEST_F(Clampdeck, StopPatchingByTheButtonEndsTheLoop) {
  Start();
  app->DCForm9->DDSpinEdit3->SetValue(10);
  AfterPlottedTrace(3, [this] { form().Button11->click(); });
  form().Button11->click();
  EXPECT_EQ(TraceNumber, 3);
  EXPECT_EQ(form().Button11->text().toStdString(), "Patching");
  EXPECT_FALSE(app->DCForm9->isVisible());
}

TEST_F(Clampdeck, ClickingARecordingLoadsAndPlotsIt) {
  Start();
  ShortTraces();
  form().DDSpinEdit64->SetValue(0);
  form().Button1->click();
  const std::vector<double> first(V.get(), V.get() + 1001);
  form().DDSpinEdit64->SetValue(300);
  form().Button1->click();
  ASSERT_EQ(Listed().size(), 2u);
  ASSERT_NE(std::vector<double>(V.get(), V.get() + 1001), first);
  form().LineSeries2->Clear();
  Click(form().ListBox1, 0);
  EXPECT_TRUE(Idle());
  for (int n = 0; n <= 1000; ++n) ASSERT_NEAR(V[n], first[n], 0.0005) << n;
  EXPECT_GT(form().LineSeries2->Count(), 0);

  // Under a name whose bytes are not UTF-8 (an older system's directory) the recording opens all the same.
  const std::vector<std::string> names = Listed();
  const std::string old = "S\xE9rie_trace1_Err0.cc";
  fs::rename(names[0], old);
  fs::rename(TraceFormat::ParFileNameOf(names[0]), "S\xE9rie.par");
  WriteText("ListOfFiles",
            old + "\r\nS\xE9rie.par\r\n" + names[1] + "\r\n" + TraceFormat::ParFileNameOf(names[1]) + "\r\n");
  Writing::LoadListOfFiles();
  EXPECT_EQ(Listed(), (std::vector<std::string>{"S\\xE9rie_trace1_Err0.cc", names[1]}));
  Click(form().ListBox1, 1);
  Click(form().ListBox1, 0);
  EXPECT_TRUE(Idle());
  for (int n = 0; n <= 1000; ++n) ASSERT_NEAR(V[n], first[n], 0.0005) << n;
}

// "d" asks first, naming the recording and its files: No (the default) leaves everything as it was, Yes
// deletes that recording alone.
TEST_F(Clampdeck, TheKeyDDeletesExactlyTheSelectedRecordingAfterAYes) {
  Start();
  ShortTraces();
  for (int k = 0; k < 3; ++k) form().Button1->click();
  const std::vector<std::string> names = Listed();
  ASSERT_EQ(names.size(), 3u);
  std::vector<std::string> asked;
  bool answer = false;
  const AnswerQuestions answers([&](const QString&, const QString& text) {
    asked.push_back(text.toStdString());
    return answer;
  });
  form().ListBox1->setCurrentRow(1);
  Key(form().ListBox1, Qt::Key_D, "D");  // upper case does nothing
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(Listed().size(), 3u);
  Key(form().ListBox1, Qt::Key_D, "d");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(
      asked[0].find(names[1] + ": \"" + names[1] + "\", \"" + TraceFormat::ParFileNameOf(names[1]) + '"'),
      std::string::npos)
      << asked[0];
  EXPECT_EQ(Listed(), names);
  EXPECT_EQ(InListOfFiles(), names);
  EXPECT_EQ(form().ListBox1->currentRow(), 1);
  EXPECT_TRUE(form().ListBox1->item(1)->isSelected());
  EXPECT_TRUE(fs::exists(names[1]) && fs::exists(TraceFormat::ParFileNameOf(names[1])));
  EXPECT_FALSE(RunControl::Running());

  answer = true;
  Key(form().ListBox1, Qt::Key_D, "d");
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(Listed(), (std::vector<std::string>{names[0], names[2]}));
  EXPECT_EQ(InListOfFiles(), Listed());
  EXPECT_FALSE(fs::exists(names[1]));
  EXPECT_FALSE(fs::exists(TraceFormat::ParFileNameOf(names[1])));
  for (const std::string& n : {names[0], names[2]}) {
    EXPECT_TRUE(fs::exists(n));
    EXPECT_TRUE(fs::exists(TraceFormat::ParFileNameOf(n)));
  }
}

// A list changed behind the window's back is reported and shown anew without a question; a line that names
// the list itself is named in the question as staying, and stays.
TEST_F(Clampdeck, TheKeyDNeverDeletesTheListItself) {
  Start();
  ShortTraces();
  for (int k = 0; k < 2; ++k) form().Button1->click();
  const std::vector<std::string> names = Listed();
  ASSERT_EQ(names.size(), 2u);
  std::vector<std::string> asked;
  const AnswerQuestions answers([&](const QString&, const QString& text) {
    asked.push_back(text.toStdString());
    return true;
  });
  // A list whose first recording names the list as its parameter file.
  const std::string secondPar = TraceFormat::ParFileNameOf(names[1]);
  WriteText("ListOfFiles", names[1] + "\r\n" + secondPar + "\r\n");
  form().ListBox1->setCurrentRow(0);
  Key(form().ListBox1, Qt::Key_D, "d");
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(Listed(), (std::vector<std::string>{names[1]}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("has changed"), std::string::npos) << warnings[0];
  EXPECT_TRUE(fs::exists(names[0]));
  warnings.clear();

  WriteText("ListOfFiles", names[0] + "\r\nListOfFiles\r\n" + names[1] + "\r\n" + secondPar + "\r\n");
  Writing::LoadListOfFiles();
  ASSERT_EQ(Listed(), names);
  form().ListBox1->setCurrentRow(0);
  Key(form().ListBox1, Qt::Key_D, "d");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(asked[0].find("\"ListOfFiles\" is not the name of a trace file"), std::string::npos) << asked[0];
  EXPECT_EQ(Listed(), (std::vector<std::string>{names[1]}));
  EXPECT_EQ(ReadText("ListOfFiles"), names[1] + "\r\n" + secondPar + "\r\n");
  EXPECT_FALSE(fs::exists(names[0]));
  EXPECT_TRUE(fs::exists(names[1]) && fs::exists(secondPar));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("\"ListOfFiles\" is not the name of a trace file"), std::string::npos)
      << warnings[0];
}

// A trace file the system will not delete (another user's, in a shared directory with the sticky bit: made
// here by the fault hook, since root may delete anything) stays listed, in the window and in "ListOfFiles",
// with both its files, and the warning names it with the system's reason.
TEST_F(Clampdeck, TheKeyDRefusedByTheSystemKeepsTheRecordingAndSaysWhy) {
  Start();
  ShortTraces();
  for (int k = 0; k < 2; ++k) form().Button1->click();
  const std::vector<std::string> names = Listed();
  ASSERT_EQ(names.size(), 2u);
  const AnswerQuestions yes([](const QString&, const QString&) { return true; });
  FileSafety::TestFaults.RemoveError = [refused = names[1]](const std::string& p) {
    return p == refused ? EPERM : 0;
  };
  warnings.clear();
  form().ListBox1->setCurrentRow(1);
  Key(form().ListBox1, Qt::Key_D, "d");
  FileSafety::TestFaults = {};
  EXPECT_EQ(Listed(), names);
  EXPECT_EQ(InListOfFiles(), names);
  EXPECT_TRUE(fs::exists(names[1]) && fs::exists(TraceFormat::ParFileNameOf(names[1])));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find('"' + names[1] + "\" cannot be deleted (Operation not permitted)"),
            std::string::npos)
      << warnings[0];
  EXPECT_FALSE(RunControl::Running());
}

TEST_F(Clampdeck, AnOverflowingEpochOrNoTimeToRunRefusesTheTraceByName) {
  Start();
  ShortTraces();
  struct Case {
    TDDSpinEdit* TDCForm1::*edit;
    double value;
    const char* named;
  };
  for (const Case& c : {Case{&TDCForm1::DDSpinEdit28, 1e306, "\"Epoch, s=\""},
                        Case{&TDCForm1::DDSpinEdit3, -100, "\"T_end, ms=\""}}) {
    const double old = (form().*c.edit)->GetValue();
    (form().*c.edit)->SetValue(c.value);
    warnings.clear();
    form().Button1->click();
    EXPECT_TRUE(Listed().empty()) << c.named;
    ASSERT_EQ(warnings.size(), 1u) << c.named;
    EXPECT_NE(warnings[0].find(c.named), std::string::npos) << warnings[0];
    (form().*c.edit)->SetValue(old);
  }
  EXPECT_FALSE(fs::exists("ListOfFiles"));
  form().Button1->click();
  EXPECT_EQ(Listed().size(), 1u);
}

TEST_F(Clampdeck, TemporariesOfDeadWritesAreRemovedAtStart) {
  // A writer that has ended: its process id is free (until the system hands it out again).
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  fs::create_directories(CellDirectory());
  const std::string deadOnes[] = {"1_2_3_trace1_Err0.cc.tmp" + std::to_string(dead) + "_0",
                                  "ListOfFiles.tmp" + std::to_string(dead) + "_7",
                                  "1_2_3_trace2_Err0.us.tmp"};
  const std::string running[] = {"1_2_4.par.tmp" + std::to_string(::getppid()) + "_0",
                                 "ListOfFiles.tmp" + std::to_string(::getpid()) + "_3"};
  for (const std::string& n : deadOnes) WriteText((CellDirectory() / n).string(), "half");
  for (const std::string& n : running) WriteText((CellDirectory() / n).string(), "half");
  WriteText((CellDirectory() / "notes.tmp").string(), "not ours");
  Start();
  for (const std::string& n : deadOnes) EXPECT_FALSE(fs::exists(n)) << n;
  for (const std::string& n : running) EXPECT_TRUE(fs::exists(n)) << n;
  EXPECT_TRUE(fs::exists("notes.tmp"));
}

// A Clampdeck killed after a recording's files were whole but before its lines reached "ListOfFiles" leaves a
// recording no list names; killed before its ".par", a trace without it. The next start in its cell directory
// lists both, as does choosing a directory that holds them, and the warnings say so, and what the second is
// read with.
TEST_F(Clampdeck, AWholeRecordingTheListDoesNotNameIsListedByTheNextStartAndOnEnteringItsDirectory) {
  Start();
  ShortTraces();
  for (int k = 0; k < 3; ++k) form().Button1->click();
  const std::vector<std::string> recorded = Listed();
  ASSERT_EQ(recorded.size(), 3u);
  std::vector<std::string> lines;
  ASSERT_TRUE(Reading::ReadListOfFilesLines(lines).IsDone());
  const std::vector<std::string> firstPair(lines.begin(), lines.begin() + 2);
  ASSERT_TRUE(Reading::WriteListOfFilesLines(firstPair).IsDone());
  const std::string par = TraceFormat::ParFileNameOf(recorded[2]);
  ASSERT_TRUE(fs::remove(par));
  const std::vector<std::string> added = {
      "Recordings on disk that \"ListOfFiles\" did not name were added to it: \"" + recorded[1] + "\", \"" +
          recorded[2] + "\".",
      "\"" + recorded[2] + "\" is listed without its parameters: its parameter file \"" + par +
          "\" is missing, so it is read with the parameters in force (those last loaded or set), not its "
          "own."};

  // Another directory, chosen later, in the same state.
  const fs::path other = start / "Other";
  fs::copy(start / CellDirectory(), other);

  app.reset();
  fs::current_path(start);
  Start();
  EXPECT_EQ(Listed(), recorded);
  EXPECT_EQ(InListOfFiles(), recorded);
  EXPECT_EQ(warnings, added);

  warnings.clear();
  ASSERT_TRUE(form().DirectoryListBox1->SetDirectory(QString::fromStdString(other.string())));
  EXPECT_EQ(fs::current_path(), other);
  EXPECT_EQ(Listed(), recorded);
  EXPECT_EQ(warnings, added);
}

TEST_F(Clampdeck, AThreadTraceWritesTheSameFilesAsAGuiTrace) {
  Start();
  ShortTraces();
  form().Button1->click();
  form().Button2->click();  // the hidden "Run Once in Thread"
  EXPECT_EQ(IfInThread, 1);
  EXPECT_FALSE(form().Button1->isEnabled());
  WaitForIdle();
  EXPECT_EQ(IfInThread, 0);
  EXPECT_TRUE(Idle());
  const std::vector<std::string> names = Listed();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(ReadText(names[1]), ReadText(names[0]));
  EXPECT_EQ(ReadText(TraceFormat::ParFileNameOf(names[1])), ReadText(TraceFormat::ParFileNameOf(names[0])));
  EXPECT_EQ(form().Label27->text().toStdString(), "Trace number 1");
}

TEST_F(Clampdeck, ARefusedTraceReturnsTheButtonsAndTheIndicatorToIdle) {
  Start();
  form().DDSpinEdit4->SetValue(0);  // AcqTime 0
  for (QPushButton* b : {form().Button1, form().Button4, form().Button2}) {
    warnings.clear();
    b->click();
    WaitForIdle();
    EXPECT_TRUE(Idle()) << b->text().toStdString();
    EXPECT_EQ(warnings.size(), 1u) << b->text().toStdString();
  }
  EXPECT_TRUE(Listed().empty());
}

TEST_F(Clampdeck, ClosingTheMainWindowEndsTheProgram) {
  Start();
  int closed = 0;
  app->OnMainWindowClosed = [&] { ++closed; };
  form().close();
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(form().isVisible());
}

// ---- Windows: where they first appear on a bare screen, and the main window's keys from the others

class ClampdeckWindows : public Clampdeck {
 protected:
  void SetUp() override {
    Clampdeck::SetUp();
    WindowPlacement::SetAvailableGeometry(QRect(0, 0, 1600, 1000));
    WindowPlacement::SetWindowManagerPlaces(false);
  }
  void TearDown() override {
    WindowPlacement::SetAvailableGeometry(std::nullopt);
    WindowPlacement::SetWindowManagerPlaces(std::nullopt);
    Clampdeck::TearDown();
  }
  // Whether `window` covers none of the main window's menu bar, run buttons, protocol choice and list.
  bool ClearOfTheMainWindowsControls(const QWidget* window) {
    for (const QWidget* w : std::initializer_list<const QWidget*>{
             form().menuBar(), form().Button4, form().Button1, form().Button3, form().Button11,
             form().RadioGroup2, form().ListBox1, form().PageControl1->tabBar()})
      if (window->frameGeometry().intersects(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()))) return false;
    return true;
  }
};

TEST_F(ClampdeckWindows, TheWizardOpensBelowTheMainWindowAndLaterWindowsKeepClearOfBoth) {
  Start();
  const QRect main = form().frameGeometry();
  EXPECT_EQ(main.topLeft(), QPoint(0, 0));
  TDCForm3& wizard = *app->DCForm3;
  ASSERT_TRUE(wizard.isVisible());
  // Below the main window's pages, as far as the screen's height allows.
  EXPECT_TRUE(ClearOfTheMainWindowsControls(&wizard)) << wizard.x() << ", " << wizard.y();
  EXPECT_GE(wizard.frameGeometry().top(), main.bottom() - 8);
  EXPECT_TRUE(QRect(0, 0, 1600, 1000).contains(wizard.frameGeometry()));
  // The log window and the warnings window (a waveform warning) keep clear of the main window and the wizard.
  QWidget* warnings = app->Viewer->Form7.get();
  for (QWidget* later : {static_cast<QWidget*>(app->DCForm2.get()), warnings}) {
    later->show();
    const std::string title = later->windowTitle().toStdString();
    EXPECT_TRUE(ClearOfTheMainWindowsControls(later)) << title;
    EXPECT_FALSE(later->frameGeometry().intersects(wizard.frameGeometry())) << title;
    EXPECT_TRUE(QRect(0, 0, 1600, 1000).contains(later->frameGeometry())) << title;
  }
}

TEST_F(ClampdeckWindows, TheMenuKeysActFromTheWizardAndTheLogWindowButNotOverAModalDialog) {
  Start();
  form().DDSpinEdit4->SetValue(0);  // no trace runs: the request stops at the controls' refusal
  int requests = 0;
  RunControl::RunSink sink = RunControl::Sink();
  sink.ControlsRefusal = [&requests, refuse = sink.ControlsRefusal] {
    ++requests;
    return refuse ? refuse() : std::string();
  };
  RunControl::SetSink(std::move(sink));
  auto press = [](QWidget* active, Qt::Key key) {
    QApplication::setActiveWindow(active);
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(active, &e);
  };
  app->DCForm2->show();
  press(app->DCForm3.get(), Qt::Key_F7);
  EXPECT_EQ(requests, 1);
  press(app->DCForm2.get(), Qt::Key_F7);
  EXPECT_EQ(requests, 2);
  press(app->DCForm2.get(), Qt::Key_F8);  // "Run Series"
  EXPECT_EQ(requests, 3);
  EXPECT_TRUE(Idle());
  // "Sketch view" (F3) from the wizard.
  const bool sketch = form().Sketchview1->isChecked();
  press(app->DCForm3.get(), Qt::Key_F3);
  EXPECT_NE(form().Sketchview1->isChecked(), sketch);
  EXPECT_EQ(form().DDSpinEdit27->GetValue(), sketch ? 0 : 1);

  QDialog dialog(app->DCForm3.get());
  dialog.setModal(true);
  dialog.show();
  press(&dialog, Qt::Key_F7);
  EXPECT_EQ(requests, 3);
  EXPECT_TRUE(Listed().empty());
}

// Every key of Clampdeck's menus and of the wizard's from a field of every kind in every window: the command
// runs and the field keeps its text, though the clipboard holds a number that a paste would insert.
TEST_F(ClampdeckWindows, EveryMenuKeyRunsItsCommandFromEveryFieldAndChangesNoField) {
  Start();
  TDCForm3& wizard = *app->DCForm3;
  TForm1& viewer = *app->Viewer->Form1;
  app->DCForm9->show();
  app->Viewer->Form7->show();
  app->Form8->show();
  viewer.show();
  form().DDSpinEdit4->SetValue(0);  // "Run Once" and "Run Series" stop at the controls' refusal
  form().DDSpinEdit64->SetValue(40);
  QApplication::clipboard()->setText("100.0");

  struct Field {
    const char* name;
    QWidget* widget;
  };
  const Field fields[] = {
      {"I_stim of the main window", form().DDSpinEdit64},
      {"the protocol's list of the main window", form().RadioGroup2->findChildren<QRadioButton*>().value(0)},
      {"the recording list of the main window", form().ListBox1},
      {"I_stim of the patching panel", app->DCForm9->DDSpinEdit64},
      {"the viewer's G1,nS", viewer.DDSpinEdit21},
      {"the viewer's directory box", viewer.ComboBox1},
      {"the viewer's list of files", app->Viewer->Form4->ListBox1},
      {"the warnings", app->Viewer->Form7->Memo1},
      {"Ip of the splitting window", app->Form8->findChildren<TDDSpinEdit*>().value(0)},
      {"the wizard's Calibrate", wizard.Panel1},
  };
  auto text = [](QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* l = qobject_cast<QListWidget*>(w)) return QString::number(l->currentRow());
    return QString();
  };
  for (const Field& f : fields) {
    ASSERT_NE(f.widget, nullptr) << f.name;
    QWidget* window = f.widget->window();
    // The window's own key first: the viewer's F3, the wizard's Ctrl+V; then the main window's shared keys.
    std::vector<QAction*> keys;
    if (window == &viewer) keys.push_back(viewer.Sketchview1);
    if (window == &wizard) keys.insert(keys.end(), {wizard.Clampdeck1, wizard.Tracedeck1});
    for (QAction* a : form().MenuKeys())
      if (std::none_of(keys.begin(), keys.end(), [a](QAction* k) { return k->shortcut() == a->shortcut(); }))
        keys.push_back(a);
    for (QAction* a : keys) {
      const std::string where = std::string(f.name) + ", " + a->shortcut().toString().toStdString();
      QApplication::setActiveWindow(window);
      f.widget->setFocus();
      ASSERT_EQ(QApplication::focusWidget(), f.widget) << where;
      if (auto* e = qobject_cast<QLineEdit*>(f.widget)) e->end(false);
      const QString before = text(f.widget);
      int runs = 0;
      const QMetaObject::Connection c = QObject::connect(a, &QAction::triggered, [&runs] { ++runs; });
      QKeyEvent press(QEvent::KeyPress, a->shortcut()[0].key(), a->shortcut()[0].keyboardModifiers());
      QApplication::sendEvent(f.widget, &press);
      QObject::disconnect(c);
      while (QWidget* menu = QApplication::activePopupWidget()) menu->close();  // F9, Ctrl+O
      EXPECT_EQ(runs, 1) << where;
      EXPECT_EQ(text(f.widget).toStdString(), before.toStdString()) << where;
    }
  }
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(Listed().empty());
}

// Whether `window` spares what a user of Clampdeck reaches for next: the titles of the main window's menu and
// its run buttons, and the wizard's menu titles and its three buttons.
bool SparesTheRunButtonsAndTheWizard(TClampdeck& app, const QWidget* window) {
  const TDCForm1& f = *app.DCForm1;
  const TDCForm3& wizard = *app.DCForm3;
  const QRect frame = WindowPlacement::Frame(window);
  if (WindowPlacement::MenuArea(&f).intersects(frame) || WindowPlacement::MenuArea(&wizard).intersects(frame))
    return false;
  for (const QWidget* w :
       std::initializer_list<const QWidget*>{f.Button4, f.Button1, f.Button3, f.Button11, wizard.Panel1,
                                             wizard.Panel2, wizard.Panel3, wizard.Label1})
    if (frame.intersects(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()))) return false;
  return true;
}

TEST_F(ClampdeckWindows, TracedeckOpenedFromClampdeckSparesTheRunButtonsAndTheWizard) {
  struct Way {
    const char* what;
    std::function<void(TClampdeck&)> open;
  };
  const Way ways[] = {
      {"Options > Tracedeck", [](TClampdeck& a) { a.DCForm1->Tracedeck1->trigger(); }},
      {"the wizard's Open > Tracedeck", [](TClampdeck& a) { a.DCForm3->Tracedeck1->trigger(); }},
      {"the wizard's Open > View Form5",
       [](TClampdeck& a) { a.DCForm3->ViewForm5EstimationsFC1->trigger(); }},
  };
  // On laptop and desktop screens, with and without a window manager: the viewer's large windows are made
  // smaller where they would not fit beside them.
  for (const QRect screen :
       {QRect(0, 0, 1280, 800), QRect(0, 0, 1366, 768), QRect(0, 0, 1600, 1000), QRect(0, 0, 1920, 1080)})
    for (const bool manager : {false, true})
      for (const Way& way : ways) {
        app.reset();
        WindowPlacement::SetAvailableGeometry(screen);
        WindowPlacement::SetWindowManagerPlaces(manager);
        Start();
        way.open(*app);
        const std::string where = std::string(way.what) + " on " + std::to_string(screen.width()) + "x" +
                                  std::to_string(screen.height()) + (manager ? " with" : " without") +
                                  " a manager: ";
        QWidget* main = app->Viewer->Form1.get();
        QWidget* estimations = app->Viewer->Form5.get();
        QWidget* list = app->Viewer->Form4.get();
        ASSERT_TRUE(main->isVisible()) << where;
        // The list of files beside the viewer's main window, not over its charts.
        for (const QWidget* chart : main->findChildren<QWidget*>()) {
          if (estimations->isVisible() || !chart->inherits("TChart") || !chart->isVisible()) continue;
          const QRect area(chart->mapToGlobal(QPoint(0, 0)), chart->size());
          EXPECT_FALSE(WindowPlacement::Frame(list).intersects(area))
              << where << chart->objectName().toStdString();
        }
        for (QWidget* w : {main, estimations, list}) {
          if (!w->isVisible()) continue;
          const std::string title = w->windowTitle().toStdString();
          EXPECT_TRUE(SparesTheRunButtonsAndTheWizard(*app, w))
              << where << title << " at " << w->x() << ", " << w->y() << " " << w->width() << "x"
              << w->height();
          EXPECT_TRUE(screen.contains(WindowPlacement::Frame(w))) << where << title;
        }
      }
}

TEST_F(ClampdeckWindows, TheWizardAndItsSignalWindowStayAboveTheMainWindow) {
  Start();
  TDCForm3& wizard = *app->DCForm3;
  EXPECT_EQ(wizard.windowType(), Qt::Tool);
  ASSERT_NE(wizard.windowHandle(), nullptr);
  EXPECT_EQ(wizard.windowHandle()->transientParent(), form().windowHandle());
  app->DCForm4->show();
  EXPECT_EQ(app->DCForm4->windowHandle()->transientParent(), wizard.windowHandle());
}

TEST_F(ClampdeckWindows, TheSignalWindowOpensWholeOnTheScreenWhereverTheWizardPutsIt) {
  for (const bool manager : {false, true}) {
    app.reset();
    WindowPlacement::SetWindowManagerPlaces(manager);
    Start();
    TDCForm4& signalWindow = *app->DCForm4;
    // Where the wizard puts it at 1600 x 1000: beside the main window's "Firing-Clamp:" group.
    signalWindow.move(1105, 0);
    signalWindow.show();
    const QRect frame = WindowPlacement::Frame(&signalWindow);
    EXPECT_TRUE(QRect(0, 0, 1600, 1000).contains(frame))
        << manager << ": " << frame.left() << " .. " << frame.right() << ", " << frame.top() << " .. "
        << frame.bottom();
    EXPECT_EQ(frame.right(), 1599) << manager;  // moved in no further than needed
  }
}

TEST_F(ClampdeckWindows, UnderAWindowManagerTheLogAndWarningsWindowsStillOpenClearOfTheMainWindow) {
  WindowPlacement::SetWindowManagerPlaces(true);
  Start();
  for (QWidget* later :
       {static_cast<QWidget*>(app->DCForm2.get()), static_cast<QWidget*>(app->Viewer->Form7.get())}) {
    later->show();
    const std::string title = later->windowTitle().toStdString();
    EXPECT_TRUE(ClearOfTheMainWindowsControls(later)) << title << " at " << later->x() << ", " << later->y();
    EXPECT_TRUE(QRect(0, 0, 1600, 1000).contains(WindowPlacement::Frame(later))) << title;
  }
}

TEST_F(ClampdeckWindows, OnALaptopScreenTheWizardIsWholeAndSparesTheMenuRunButtonsAndPageTabs) {
  // Also where a window manager runs (one puts new windows at the screen's top left corner).
  for (const QRect screen : {QRect(0, 0, 1280, 800), QRect(0, 0, 1366, 768)})
    for (const bool manager : {false, true}) {
      app.reset();
      WindowPlacement::SetAvailableGeometry(screen);
      WindowPlacement::SetWindowManagerPlaces(manager);
      Start();
      const TDCForm3& wizard = *app->DCForm3;
      const QRect frame = WindowPlacement::Frame(&wizard);
      EXPECT_TRUE(wizard.testAttribute(Qt::WA_Moved)) << screen.width() << " " << manager;
      EXPECT_TRUE(screen.contains(frame)) << screen.width() << " " << manager;
      for (const QWidget* w : std::initializer_list<const QWidget*>{
               form().menuBar(), form().Button4, form().Button1, form().Button3, form().Button11,
               form().PageControl1->tabBar()})
        EXPECT_FALSE(frame.intersects(QRect(w->mapToGlobal(QPoint(0, 0)), w->size())))
            << screen.width() << " " << manager << " " << w->objectName().toStdString();
    }
}

TEST_F(ClampdeckWindows, AtStartTheMainWindowHasTheKeyboardWithoutAWindowManager) {
  Start();
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &form());
}

// ---- Firing clamp

// The online meander replayed from the recorded potential of the step before; the lines it warns with.
struct MeanderReplay {
  std::vector<double> command;
  std::vector<std::string> warnings;
};
MeanderReplay ReplayMeander(const std::vector<double>& v, std::int32_t last, double acqTime) {
  const FC_online_ParsVars& fc = FC_online;  // rate, Vmin and the currents as the trace had them
  const auto period = static_cast<std::int32_t>(std::trunc(1000 / fc.rate / acqTime));
  const auto pulseSteps = static_cast<std::int32_t>(std::trunc(fc.PositivePulseDuration / acqTime));
  const std::int32_t lastStep = last - static_cast<std::int32_t>(std::trunc(50 / acqTime));
  MeanderReplay r;
  double pulse = 0;
  for (std::int32_t n = 0; n <= last; ++n) {
    const double vBefore = n > 0 ? v[n - 1] : v[0];
    if (n % period == 0) {
      if (pulse < 0) r.warnings.push_back("FC error: negative step has reached positive pulse!");
      pulse = fc.PositivePulseCurrent;
    } else if ((n - pulseSteps) % period == 0) {
      if (vBefore < fc.Vmin && period <= n && n <= lastStep)
        r.warnings.push_back("FC error: V<Vmin before negative pulse! Time=" +
                             TextNumbers::FormatFixed(n * acqTime, 6, 1) + "ms");
      pulse = -fc.NegativePulseCurrent;
    } else if (vBefore < fc.Vmin && pulse < 0) {
      pulse = 0;
    }
    if (n < period || n > lastStep) pulse = 0;
    r.command.push_back(pulse);
  }
  return r;
}

TEST_F(Clampdeck, FiringClampOnACurrentClampTraceDeliversTheMeanderAndItsWarningsAlsoFromTheThread) {
  Start();  // the "Brasko" rig: 200 Hz, 0.8 and 0.4 nA, 0.81 ms, Vmin -75 mV
  ShortTraces();
  form().DDSpinEdit1->SetValue(0);     // no stimulus
  form().DDSpinEdit11->SetValue(-90);  // below the reach of the negative pulse
  form().CheckBox16->setChecked(true);
  form().PageControl1->setCurrentIndex(DCUnit1::kCurrentClamp);
  form().Button1->click();
  ASSERT_TRUE(Idle());
  ASSERT_NO_FATAL_FAILURE(ReadBackTheOnlyRecording(1000));
  const std::vector<double> v(V.get(), V.get() + 1001);
  const MeanderReplay replay = ReplayMeander(v, 1000, 0.1);
  for (int n = 0; n <= 1000; ++n) ASSERT_NEAR(Icom[n], replay.command[n], 0.0005) << n;
  // Both pulses were delivered; the limit is never reached, so every period from the third warns.
  EXPECT_NE(std::count(replay.command.begin(), replay.command.end(), 800.0), 0);
  EXPECT_NE(std::count(replay.command.begin(), replay.command.end(), -400.0), 0);
  EXPECT_FALSE(replay.warnings.empty());
  EXPECT_EQ(WarningLines(warnings), replay.warnings);

  warnings.clear();
  form().Button2->click();  // "Run Once in Thread"
  WaitForIdle();
  EXPECT_TRUE(Idle());
  EXPECT_EQ(WarningLines(warnings), replay.warnings);
}

TEST_F(Clampdeck, AFiringClampRefusedForItsRateWritesNothingAndReturnsToIdle) {
  Start();
  ShortTraces();
  form().CheckBox16->setChecked(true);
  form().DDSpinEdit8->SetValue(0);  // rate_FC
  for (QPushButton* b : {form().Button1, form().Button2}) {
    warnings.clear();
    b->click();
    WaitForIdle();
    EXPECT_TRUE(Idle()) << b->text().toStdString();
    ASSERT_EQ(warnings.size(), 1u) << b->text().toStdString();
    EXPECT_NE(warnings[0].find("\"rate_FC, Hz\""), std::string::npos) << warnings[0];
  }
  EXPECT_TRUE(Listed().empty());
}

TEST_F(Clampdeck, NoiseOfTheCurrentAloneIsTheSeededProcess) {
  Start();
  ShortTraces();
  form().DDSpinEdit1->SetValue(0);    // no stimulus
  form().DDSpinEdit70->SetValue(25);  // sgm_I, pA
  form().DDSpinEdit71->SetValue(0);   // sgm_G, nS
  form().CheckBox14->setChecked(true);
  form().PageControl1->setCurrentIndex(DCUnit1::kCurrentClamp);
  Random::SetSeedOverride(2024);
  form().Button1->click();
  Random::SetSeedOverride(std::nullopt);
  ASSERT_TRUE(Idle());
  ASSERT_NO_FATAL_FAILURE(ReadBackTheOnlyRecording(1000));
  Random::Seed(2024);
  double xI = 0;
  for (int n = 0; n < 1000; ++n) {  // the last step holds the offset
    xI = xI - 0.1 / 3 * xI + std::sqrt(2 * 0.1 / 3) * 25 * Random::Gaussian(0, 1);
    Random::Gaussian(0, 1);
    ASSERT_NEAR(Icom[n], xI, 0.0005) << n;
  }
}

// ---- SMOCs: the conductance recovered from the command and the potential of the step before

class ClampdeckSmocs : public Clampdeck {
 protected:
  // A "SMOCs" trace without stimulus, read back from its recording.
  void RunSmocs(int order, int timing, double rate) {
    Start();
    ShortTraces();
    form().DDSpinEdit1->SetValue(0);
    form().DDSpinEdit32->SetValue(2);    // tau_raise, ms
    form().DDSpinEdit34->SetValue(20);   // tau_decay, ms
    form().DDSpinEdit35->SetValue(2);    // g_max, nS
    form().DDSpinEdit36->SetValue(-90);  // V_rev, mV
    form().DDSpinEdit33->SetValue(rate);
    form().ComboBox3->setCurrentIndex(order - 1);
    form().ComboBox4->setCurrentIndex(timing);
    form().PageControl1->setCurrentIndex(DCUnit1::kSMOCs);
    Random::SetSeedOverride(77);
    form().Button1->click();
    Random::SetSeedOverride(std::nullopt);
    ASSERT_TRUE(Idle());
    ASSERT_TRUE(warnings.empty()) << warnings[0];
    ASSERT_NO_FATAL_FAILURE(ReadBackTheOnlyRecording(1000));
  }
  // The recorded command against -(V - V_rev) g, g of each step from `conductance`; the file keeps 3
  // decimals.
  template <class G>
  static void ExpectCommand(G conductance) {
    for (int n = 1; n < 1000; ++n) {  // step 0 used a reading not recorded; the last step holds the offset
      const double g = conductance(n);
      ASSERT_NEAR(Icom[n], -(V[n - 1] + 90) * g, 0.0006 + 0.0005 * g) << n;
    }
  }
};

TEST_F(ClampdeckSmocs, FirstOrderAtAFixedRateJumpsAtEachEventAndDecaysBetween) {
  ASSERT_NO_FATAL_FAILURE(RunSmocs(1, 0, 50));  // events every 200 steps
  double g = 0;
  std::vector<double> expected;
  for (int n = 0; n < 1000; ++n) {
    g = n % 200 == 0 ? g + 2 : g - 0.1 / 20 * g;
    expected.push_back(g);
  }
  ExpectCommand([&](int n) { return expected[n]; });
  EXPECT_NEAR(-Icom[200] / (V[199] + 90) - -Icom[199] / (V[198] + 90), 2, 0.01);
}

TEST_F(ClampdeckSmocs, SecondOrderAtRandomIntervalsFollowsTheSeededEvents) {
  ASSERT_NO_FATAL_FAILURE(RunSmocs(2, 1, 40));
  Random::Seed(77);
  std::vector<double> expected;
  double x = 0, dxdt = 0;
  std::int64_t next = 0;
  int events = 0;
  for (int n = 0; n < 1000; ++n) {
    double input = 0;
    if (n == 0 || n == next) {
      if (n != 0) {
        input = 1000 / 0.1;
        ++events;
      }
      const double interval = static_cast<double>(Random::Below(200000)) / 100000 / 40 * 1000;
      const auto ahead = static_cast<std::int64_t>(std::trunc(interval / 0.1));
      next = n + (ahead > 0 ? ahead : 1);
    }
    DualExpSynapseStep(0, x, dxdt, 1000 / 2.0, 1000 / 20.0, 0.1 / 1000, input);
    expected.push_back(2 * x);
  }
  EXPECT_GE(events, 2);
  ExpectCommand([&](int n) { return expected[n]; });
}

// ---- "Passive Properties" on a passive model cell: G_L 10 nS and tau_m 21 ms

class ClampdeckPassive : public Clampdeck {
 protected:
  void RunPassiveSeries() {
    Start();
    form().ComboBox2->setCurrentIndex(0);                         // "No DAQ-card": the model cell
    form().ComboBox5->setCurrentText(QStringLiteral("Passive"));  // the model neuron of the cell
    form().DDSpinEdit42->SetValue(21);                            // Area*10^5, cm^2
    form().DDSpinEdit3->SetValue(100);                            // T_end, which the protocol overrides
    form().DDSpinEdit4->SetValue(0.1);
    form().DDSpinEdit9->SetValue(100);  // the step from 100 to 700 ms
    form().DDSpinEdit10->SetValue(700);
    form().DDSpinEdit5->SetValue(-100);
    form().DDSpinEdit6->SetValue(100);
    form().DDSpinEdit7->SetValue(5);
    form().DDSpinEdit18->SetValue(10);
    form().DDSpinEdit54->SetValue(21);
    form().PageControl1->setCurrentIndex(DCUnit1::kPassiveProperties);
    form().Button4->click();  // "Run Series"
  }
  // The largest distance between the curves "V" and "exponential fit".
  double FitDistance() {
    double worst = 0;
    for (int k = 0; k < form().Series14->Count(); ++k)
      worst = std::max(worst, std::abs(form().Series14->YValue(k) - form().Series15->YValue(k)));
    return worst;
  }
};

TEST_F(ClampdeckPassive, ASeriesOfFiveStepsShowsTheCellsConductanceAndTimeConstant) {
  RunPassiveSeries();
  ASSERT_TRUE(Idle());
  ASSERT_TRUE(warnings.empty()) << warnings[0];
  const std::vector<std::string> names = Listed();
  ASSERT_EQ(names.size(), 5u);
  for (const std::string& n : names) {
    EXPECT_EQ(n.substr(n.size() - 3), ".pp");
    ASSERT_NO_FATAL_FAILURE(ReadBack(n, 10000));  // 1000 ms whatever T_end
  }

  const TPointSeries& points = *form().PointSeries1;
  ASSERT_EQ(points.Count(), 5);
  double sum = 0;
  int used = 0;
  for (int k = 0; k < points.Count(); ++k) {
    const double I = points.XValue(k), dV = points.YValue(k);
    EXPECT_NEAR(I, -100 + 50 * k, 1e-9);
    if (std::abs(I) <= 0.1) continue;
    sum += I / dV;
    ++used;
    // The line of the entered G_L meets the point.
    EXPECT_NEAR(I / 10, dV, 0.01 * std::abs(dV)) << k;
  }
  EXPECT_NEAR(sum / used, 10, 0.1);
  ASSERT_EQ(form().LineSeries1->Count(), 2);
  EXPECT_EQ(form().LineSeries1->YValue(1), 10);

  // tau_m read off the last trial's charging curve: where the potential has gone 1 - 1/e of its way.
  const TLineSeries& v = *form().Series14;
  const double v1 = PP.V1_mean, v2 = PP.V2_mean;
  double tau = 0;
  for (int k = 1; k < v.Count(); ++k) {
    const double f0 = (v.YValue(k - 1) - v1) / (v2 - v1), f1 = (v.YValue(k) - v1) / (v2 - v1);
    if (v.XValue(k) > 100 && f1 >= 1 - std::exp(-1.0)) {
      const double x0 = v.XValue(k - 1), x1 = v.XValue(k);
      tau = x0 + (x1 - x0) * (1 - std::exp(-1.0) - f0) / (f1 - f0) - 100;
      break;
    }
  }
  EXPECT_NEAR(tau, 21, 0.03 * 21);
  EXPECT_LT(FitDistance(), 0.2);
  form().DDSpinEdit54->SetValue(42);
  EXPECT_GT(FitDistance(), 1);

  // Clicking a recording of the series analyses it again: its point once more.
  Click(form().ListBox1, 4);
  WaitForIdle();
  ASSERT_EQ(points.Count(), 6);
  EXPECT_EQ(points.XValue(5), points.XValue(4));
  EXPECT_NEAR(points.YValue(5), points.YValue(4), 0.001);
}

}  // namespace
