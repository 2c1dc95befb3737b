// Tracedeck started in a cell directory: its windows, its list of recordings, a click that plots a sweep.
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>
#include <cmath>
#include <filesystem>
#include <functional>

#include "ViewerFixture.h"
#include "platform/chart/TChart.h"
#include "platform/ui/WindowPlacement.h"
#include "viewer/DDSpinEdit.h"
#include "viewer/Unit1Table.h"
#include "viewer/Unit2.h"
#include "viewer/Unit3.h"
#include "viewer/Unit4.h"
#include "viewer/Unit7.h"

namespace fs = std::filesystem;

namespace {

// The value a trace file keeps: three decimals.
double Stored(double v) {
  return std::round(v * 1000) / 1000;
}

}  // namespace

TEST_F(ViewerFixture, StartsWithItsWindowsInOrderAndListsTheRecordings) {
  WriteRecording(1, 0);
  WriteRecording(2, 20);
  WriteRecording(3, 40);
  Start();
  // The statistics, estimations, current and conductance-splitting windows are there.
  EXPECT_EQ(W().CreationOrder(), (std::vector<std::string>{"TForm1", "TForm13", "TForm2", "TForm3", "TForm4",
                                                           "TForm5", "TForm6", "TForm7", "TForm8"}));
  EXPECT_EQ(W().Form13->windowTitle(), "Form13: Statistics");
  EXPECT_TRUE(F1().Analizestatistics1->isEnabled());
  EXPECT_TRUE(F1().reatAllDirs1->isEnabled());
  EXPECT_TRUE(F1().Brenksmethodofsplittingconductances1->isEnabled());
  EXPECT_EQ(F1().windowTitle(), "Tracedeck v.13.2");
  EXPECT_EQ(F1().size(), QSize(1209, 860));
  EXPECT_EQ(W().Form4->ListBox1->count(), 3);
  EXPECT_TRUE(W().Form4->isVisible());
  EXPECT_EQ(F1().DDSpinEdit2->GetValue(), 1);
  EXPECT_EQ(F1().PageControl1->currentIndex(), 3);
  EXPECT_EQ(F1().PageControl1->tabText(3), "Firing-Clamp");
  EXPECT_FALSE(F1().ComboBox2->isVisible());
  EXPECT_EQ(F1().ComboBox2->currentIndex(), 2);
  EXPECT_FALSE(F1().Button1->isEnabled());
  // The batch's panel starts "done" green and bold; the file label shows its caption until a file is read.
  EXPECT_EQ(F1().Panel1->styleSheet(), "background-color: #65b306; font-weight: bold;");
  EXPECT_EQ(F1().Label7->text(), "File  name:");
  // The directory box: the start directory, then "New directory".
  ASSERT_EQ(F1().ComboBox1->count(), 2);
  EXPECT_EQ(F1().ComboBox1->itemText(1), "New directory");
  EXPECT_EQ(std::filesystem::path(F1().ComboBox1->itemText(0).toStdString()),
            std::filesystem::current_path());
}

TEST_F(ViewerFixture, TheWindowsOfOtherUnitsFillTheirSlotsInTracedecksOrder) {
  ViewerSlotFactories saved = ViewerSlots();
  auto make = [](const char* title) {
    return [title](TViewerWindows&) {
      auto w = std::make_unique<QWidget>();
      w->setWindowTitle(title);
      return w;
    };
  };
  ViewerSlots().Form13 = make("Form13: Statistics");
  ViewerSlots().Form5 = make("Form5: Estimations_FC");
  ViewerSlots().Form6 = make("Form6: current");
  ViewerSlots().Form8 = make("Form8");
  Start();
  EXPECT_EQ(W().CreationOrder(), (std::vector<std::string>{"TForm1", "TForm13", "TForm2", "TForm3", "TForm4",
                                                           "TForm5", "TForm6", "TForm7", "TForm8"}));
  EXPECT_FALSE(W().Form13->isVisible());
  tracedeck_.reset();
  ViewerSlots() = {};
  TViewerWindows clampdeck(ViewerProgram::Clampdeck);
  EXPECT_EQ(clampdeck.CreationOrder(),
            (std::vector<std::string>{"TForm1", "TForm2", "TForm3", "TForm4", "TForm7"}));
  ViewerSlots() = saved;
}

TEST_F(ViewerFixture, ClosingTheMainWindowEndsTracedeck) {
  Start();
  int ended = 0;
  tracedeck_->OnMainWindowClosed = [&ended] { ++ended; };
  F1().close();
  EXPECT_EQ(ended, 1);
}

TEST_F(ViewerFixture, AClickOnARowPlotsItsSweepThinned) {
  WriteRecording(1, 0);
  const std::string second = WriteRecording(2, 20);
  WriteRecording(3, 40);
  Start();
  ClickRow(1);
  ASSERT_EQ(Init::NumberOfSweeps, 1);
  const std::int32_t samples = 4001;
  const int expected = (samples - 1) / 30 + 1;
  TChartSeries* v = F1().Series(1);
  TChartSeries* ireal = F1().Series(2);
  TChartSeries* icom = F1().Series(31);
  ASSERT_EQ(v->Count(), expected);
  ASSERT_EQ(ireal->Count(), expected);
  ASSERT_EQ(icom->Count(), expected);
  for (int k = 0; k < expected; ++k) {
    const double t = k * 30 * 0.05;
    ASSERT_NEAR(v->XValue(k), t, 1e-9);
    ASSERT_NEAR(v->YValue(k), Stored(SyntheticV(t, 20, 20)), 1e-9) << k;
    const bool on = t >= 50 && t < 150;
    ASSERT_NEAR(icom->YValue(k), on ? 20 : 0, 1e-9);
    ASSERT_NEAR(ireal->YValue(k), on ? 18 : 0, 1e-9);
  }
  // Command I and G at the drawn samples that are multiples of 10: every one at Skip 30.
  TChartSeries* cmdI = F1().Series(18);
  TChartSeries* cmdG = F1().Series(19);
  ASSERT_EQ(cmdI->Count(), expected);
  ASSERT_EQ(cmdG->Count(), expected);
  for (int k = 0; k < cmdI->Count(); ++k) {
    const double t = cmdI->XValue(k);
    EXPECT_NEAR(cmdI->YValue(k), (t >= 50 && t < 150) ? 20 : 0, 1e-9) << t;
  }
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit8->GetValue(), 4.0);  // I_stim / G_L
  EXPECT_EQ(F1().Label7->text(), QString::fromStdString(second));
  EXPECT_TRUE(F1().Panel1->styleSheet().contains("#65b306"));
  // One "Spikes" point at each peak: five 1 ms spikes, 20 ms apart from 50 ms.
  TChartSeries* spikes = F1().Series(6);
  ASSERT_EQ(spikes->Count(), 5);
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(spikes->XValue(k), 50.5 + 20 * k, 0.051);
    EXPECT_NEAR(spikes->YValue(k), 30, 1e-9);
  }
  ClickRow(0);
  EXPECT_EQ(spikes->Count(), 0);
  // The compensation settings went into FC with their units.
  EXPECT_DOUBLE_EQ(Init::FC.TauIfilt, 0);
  EXPECT_EQ(Init::FC.DelayV, 8);
  EXPECT_EQ(F1().Panel1->text(), "");
}

// A copy gone wrong left a directory where the last recording's ".par" belongs: Tracedeck starts, lists both
// recordings and says why that ".par" was not read, at start and when its row is clicked.
TEST_F(ViewerFixture, ADirectoryInPlaceOfTheLastParameterFileIsNamedNotFatal) {
  WriteRecording(1, 0);
  const std::string second = WriteRecording(2, 20);
  const std::string par = TraceFormat::ParFileNameOf(second);
  fs::remove(par);
  fs::create_directory(par);
  const double kept = Init_DC::T_end;
  Init_DC::T_end = 123;  // in force before the start
  Start();
  EXPECT_EQ(W().Form4->ListBox1->count(), 2);
  const QString said =
      "Parameter file \"" + QString::fromStdString(par) + "\": cannot be read: Is a directory";
  EXPECT_TRUE(W().Form7->Memo1->toPlainText().contains(said))
      << W().Form7->Memo1->toPlainText().toStdString();
  EXPECT_EQ(Init_DC::T_end, 123);

  // Said once for each click, not once for each time the click reads the recording.
  for (int click = 1; click <= 2; ++click) {
    W().Form7->Memo1->clear();
    ClickRow(1);
    EXPECT_EQ(F1().Label7->text(), QString::fromStdString(second));
    const QString memo = W().Form7->Memo1->toPlainText();
    EXPECT_EQ(memo.count(said), 1) << memo.toStdString();
    EXPECT_TRUE(memo.contains(said + ". The recording is drawn and analysed with the parameters in force"))
        << memo.toStdString();
    EXPECT_EQ(Init_DC::T_end, 123);
  }
  Init_DC::T_end = kept;
}

// A click on a row whose trace file is no file to read says what is there, in the reading layer's words;
// nothing is read.
TEST_F(ViewerFixture, AClickOnARowWhoseTraceIsNoFileSaysWhatIsThere) {
  WriteRecording(1, 0);
  const std::string second = WriteRecording(2, 20);
  Start();
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "Is a directory"},
      {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "Is a named pipe, not a file"},
      {"a link to a device", [](const fs::path& p) { fs::create_symlink("/dev/null", p); },
       "Is a device, not a file"},
      {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
       "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(second);
    c.make(second);
    W().Form7->Memo1->clear();
    ClickRow(1);
    const QString memo = W().Form7->Memo1->toPlainText();
    EXPECT_TRUE(memo.contains(QString::fromStdString("Cannot read the trace file \"" + second +
                                                     "\": " + c.reason + ". Nothing was read.")))
        << memo.toStdString();
    EXPECT_EQ(Init::NumberOfSweeps, 0);
  }
}

// Names from an old directory whose bytes are not UTF-8: each row shows its name with those bytes written
// out, and a click reads the file of exactly that name.
TEST_F(ViewerFixture, ARowNamingBytesThatAreNotUtf8OpensThatFile) {
  const std::string written[] = {WriteRecording(1, 0), WriteRecording(2, 20)};
  WriteText("ListOfFiles", ReadText(std::string(CD_TEST_DATA_DIR) + "/lists/latin1.ListOfFiles"));
  std::vector<std::string> lines;
  const Files::Result listed = Reading::ReadListOfFilesLines(lines);
  ASSERT_TRUE(listed.IsDone()) << listed.message;
  const std::vector<Reading::RecordingPair> pairs = Reading::PairsOf(lines);
  ASSERT_EQ(pairs.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    fs::rename(written[k], pairs[k].trace);
    fs::rename(TraceFormat::ParFileNameOf(written[k]), pairs[k].par);
  }
  Start();
  ASSERT_EQ(W().Form4->ListBox1->count(), 2);
  EXPECT_EQ(W().Form4->ListBox1->item(0)->text(), "Zelle\\xE9_trace1_Err0.cc");
  EXPECT_EQ(W().Form4->ListBox1->item(1)->text(), "S\\xE9rie_trace2_Err0.cc");
  ClickRow(1);
  ASSERT_EQ(Init::NumberOfSweeps, 1);
  EXPECT_EQ(Reading::RecordingNames[1], pairs[1].trace);
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit8->GetValue(), 4.0);  // I_stim / G_L of its own ".par"
  EXPECT_EQ(F1().Label7->text(), "S\\xE9rie_trace2_Err0.cc");
}

// A recording a little longer than a sweep holds (45.1 s at 0.05 ms): read cut, and the warnings say so once
// for each click that reads it, alone or in a selection; a recording that fits says nothing of the kind.
TEST_F(ViewerFixture, ARecordingLongerThanASweepIsReadCutAndSaysSoOnce) {
  const std::string longer = WriteRecording(1, 0, 902001);
  WriteRecording(2, 20);
  Start();
  const QString said = QString::fromStdString(
      "\"" + longer +
      "\": only the first 45.0 s of 45.1 s were read: the viewer keeps 900,001 samples of a recording.");
  QPlainTextEdit* memo = W().Form7->Memo1;
  struct Case {
    const char* click;
    int before;  // a row clicked first, or -1
    int row;
    Qt::KeyboardModifiers mods;
    int said;
  };
  const Case cases[] = {
      {"the long recording", -1, 0, Qt::NoModifier, 1},
      {"the short one", -1, 1, Qt::NoModifier, 0},
      {"both, the long one first in the selection", 1, 0, Qt::ShiftModifier, 1},
  };
  for (const Case& c : cases) {
    if (c.before >= 0) ClickRow(c.before);
    memo->clear();
    ClickRow(c.row, c.mods);
    EXPECT_EQ(memo->toPlainText().count(said), c.said)
        << c.click << ": " << memo->toPlainText().toStdString();
    EXPECT_EQ(memo->toPlainText().count("only the first"), c.said) << c.click;
  }
  EXPECT_EQ(Init::NumberOfSweeps, 2);
  EXPECT_EQ(Init::SweepLength[1], Init::kSweepLastIndex);
}

TEST_F(ViewerFixture, TableFormatChoiceAndStimulusAlignmentGoThroughTheirUnits) {
  WriteRecording(1, 20);
  Start();
  int asked = 0;
  F1().ProgramHooks.ChooseFile = [&asked](const std::string&) {
    ++asked;
    return std::string();  // cancelled
  };
  F1().ComboBox2->setCurrentIndex(0);
  EXPECT_FALSE(F1().ChooseDataFiles());
  EXPECT_EQ(asked, 1);
  F1().ComboBox2->setCurrentIndex(2);
  F1().CheckBox15->setChecked(true);
  ClickRow(0);
  TChartSeries* v = F1().Series(1);
  ASSERT_GT(v->Count(), 0);
  for (int k = 0; k < v->Count(); ++k) ASSERT_TRUE(std::isfinite(v->XValue(k)) && v->XValue(k) >= 0);
}

TEST_F(ViewerFixture, FICurvesOfTheSelectedRecordingsReachTheFICurvesWindow) {
  WriteRecording(1, 0);
  WriteRecording(2, 20);
  WriteRecording(3, 40);
  Start();
  ClickRow(0);
  ClickRow(2, Qt::ShiftModifier);
  ASSERT_EQ(Init::NumberOfSweeps, 3);
  ASSERT_TRUE(F1().FIcurves1->isEnabled());
  F1().FIcurves1->trigger();
  EXPECT_GT(W().Form2->Series[7]->Count(), 0);
  EXPECT_TRUE(std::filesystem::exists("out_nu.dat"));
}

TEST_F(ViewerFixture, SuperimposeVLaysTheSpikesOfTheSweepShownInForm3) {
  WriteRecording(1, 20);
  Start();
  ClickRow(0);
  ASSERT_TRUE(F1().SuperimposeV1->isEnabled());
  F1().SuperimposeV1->trigger();
  EXPECT_GT(W().Form3->Series1->Count(), 0);
  EXPECT_TRUE(W().Form3->isVisible());
}

// Tracedeck starts on "Firing-Clamp": a click on an ordinary recording shows "Plots" without a word, while a
// firing-clamp recording selected with it, and so left unanalysed there, is named.
TEST_F(ViewerFixture, AnOrdinaryRecordingShowsPlotsAndOnlyUnanalysedFiringClampRecordingsAreNamed) {
  WriteRecording(1, 20);
  const std::string fc = WriteRecording(2, 0);
  Init_DC::If_FiringClamp = 1;
  ASSERT_FALSE(ReadWrite_pars::WriteParameterFile(TraceFormat::ParFileNameOf(fc)).IsFailed());
  Init_DC::If_FiringClamp = 0;
  Start();
  ASSERT_EQ(F1().PageControl1->currentIndex(), Unit1::kFiringClamp);
  QPlainTextEdit* memo = W().Form7->Memo1;
  memo->clear();
  ClickRow(0);
  EXPECT_EQ(F1().PageControl1->currentIndex(), Unit1::kPlots);
  EXPECT_EQ(memo->toPlainText().toStdString(), "");
  EXPECT_EQ(Init::NumberOfSweeps, 1);

  F1().PageControl1->setCurrentIndex(Unit1::kFiringClamp);
  ClickRow(1, Qt::ShiftModifier);  // the ordinary recording first, so "Plots" again
  ASSERT_EQ(Init::NumberOfSweeps, 2);
  EXPECT_EQ(F1().PageControl1->currentIndex(), Unit1::kPlots);
  const QString said = QString::fromStdString(
      "\"" + fc +
      "\" of the selection is a firing-clamp recording and was not analysed: the \"Plots\" page is shown for "
      "a "
      "recording without firing clamp; select the firing-clamp recordings alone to analyse them.");
  EXPECT_EQ(memo->toPlainText().count(said), 1) << memo->toPlainText().toStdString();
  Init_DC::If_FiringClamp = 0;  // the tests after this one read no recording of the firing clamp
}

// A firing-clamp recording read after a spiking one: "SuperimposeV" lays it out at its own times, never at
// the spikes of the recording read before.
TEST_F(ViewerFixture, SuperimposeVNeverFoldsAFiringClampSweepAtTheSpikesOfTheRecordingBefore) {
  WriteRecording(1, 20);
  const std::string fc = WriteRecording(2, 0);
  Init_DC::If_FiringClamp = 1;
  ASSERT_FALSE(ReadWrite_pars::WriteParameterFile(TraceFormat::ParFileNameOf(fc)).IsFailed());
  Start();
  ClickRow(0);
  ASSERT_EQ(F1().Series(6)->Count(), 5);  // peaks at 50.5, 70.5, ... ms
  ClickRow(1);
  ASSERT_TRUE(Main::IsFiringClampSweep());
  F1().SuperimposeV1->trigger();
  TChartSeries* s = W().Form3->Series1;
  ASSERT_EQ(s->Count(), 4000);
  for (double t : {20.0, 60.0, 75.0, 140.0}) {
    const int point = static_cast<int>(std::lround(t / 0.05)) - 1;
    EXPECT_NEAR(s->XValue(point), t, 1e-9);
    EXPECT_NEAR(s->YValue(point), -65.0, 1e-9);
  }
  Init_DC::If_FiringClamp = 0;  // the tests after this one read no recording of the firing clamp
}

// The old format's header with no files chosen yet: the reader asks for them, the list of files goes, and
// the header's bridge and clamped conductance appear in the main window.
TEST_F(ViewerFixture, TheOldFormatsHeaderAsksForItsFilesAndShowsItsValues) {
  Start();
  Init::VoltageFileName.clear();
  Init::CurrentFileName.clear();
  Init::HeaderFileName.clear();
  int asked = 0;
  F1().ProgramHooks.ChooseFile = [&asked](const std::string&) {
    ++asked;
    return std::string(CD_TEST_DATA_DIR) + "/brenk/cell5_gst/cell5_gst_voltage.txt";
  };
  ASSERT_TRUE(W().Form4->isVisible());
  F1().ComboBox2->setCurrentIndex(0);
  F1().ComboBox2Change();
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(W().Form4->isVisible());
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit4->GetValue(), 12.5);  // "Bridge"
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit7->GetValue(), 3.0);   // "g_Clamped"
  EXPECT_TRUE(F1().Button1->isEnabled());
  Init::VoltageFileName.clear();
  Init::CurrentFileName.clear();
  Init::HeaderFileName.clear();
}

// Run > "ReadAndDrawData" in Clampdeck's format enters the chosen cell directory and draws from its list: its
// first recording, not the recording of the old sweep's name (here another cell's recording of the same
// stamp); a directory with nothing listed clears the charts and says so.
TEST_F(ViewerFixture, ReadAndDrawDataInAnotherCellDrawsThatCellsList) {
  const std::string first = WriteRecording(1, 20);
  fs::create_directory("cellB");
  fs::create_directory("cellC");
  fs::current_path(dir_ / "cellB");
  const std::string other = WriteRecording(2, 0);
  ASSERT_EQ(WriteRecording(1, 40), first);  // the same stamp in another cell
  fs::current_path(dir_);
  Start();
  ClickRow(0);
  ASSERT_EQ(F1().Label7->text(), QString::fromStdString(first));
  ASSERT_DOUBLE_EQ(F1().DDSpinEdit8->GetValue(), 4.0);

  std::string chosen = (dir_ / "cellB").string();
  F1().ProgramHooks.ChooseDirectory = [&chosen](const std::string&, const std::string&) { return chosen; };
  F1().ReadAndDrawData1->trigger();
  EXPECT_EQ(fs::current_path(), dir_ / "cellB");
  EXPECT_EQ(W().Form4->Names(), (std::vector<std::string>{other, first}));
  EXPECT_EQ(F1().Label7->text(), QString::fromStdString(other));
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit8->GetValue(), 0.0);  // its own I_stim, not the other cell's 40 pA
  EXPECT_GT(F1().Series(1)->Count(), 0);
  EXPECT_EQ(F1().Series(6)->Count(), 0);  // no spikes without a stimulus

  chosen = (dir_ / "cellC").string();
  F1().ReadAndDrawData1->trigger();
  EXPECT_EQ(fs::current_path(), dir_ / "cellC");
  EXPECT_EQ(F1().Series(1)->Count(), 0);
  EXPECT_EQ(F1().Series(2)->Count(), 0);
  EXPECT_EQ(F1().Series(6)->Count(), 0);
  EXPECT_EQ(F1().Label7->text(), "");
  EXPECT_TRUE(F1().Label19->text().startsWith("No recording is listed in"))
      << F1().Label19->text().toStdString();
}

// ---- Windows opened later, on a bare screen of 1600 x 1000

class TracedeckWindows : public ViewerFixture {
 protected:
  void SetUp() override {
    ViewerFixture::SetUp();
    WindowPlacement::SetAvailableGeometry(QRect(0, 0, 1600, 1000));
    WindowPlacement::SetWindowManagerPlaces(false);
  }
  void TearDown() override {
    WindowPlacement::SetAvailableGeometry(std::nullopt);
    WindowPlacement::SetWindowManagerPlaces(std::nullopt);
    WindowPlacement::SetAssumedFrame(std::nullopt);
    ViewerFixture::TearDown();
  }
};

TEST_F(TracedeckWindows, LaterWindowsOpenClearOfTheMainWindowsMenuAndTopRowAndOfTheListOfFiles) {
  Start();
  const QRect list = W().Form4->frameGeometry();
  EXPECT_FALSE(list.intersects(F1().frameGeometry()));
  auto global = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
  // Every window keeps clear of the main window's menu, its directory box and the list of files; those that
  // fit beside them (all but splitting and estimations) keep clear of the file name and the page tabs too.
  const std::vector<QRect> always = {global(F1().menuBar()), global(F1().ComboBox1), list};
  const std::vector<QRect> room = {global(F1().Label7), global(F1().PageControl1->tabBar())};
  // In the order a user opens them: F-I curves, statistics, superimposed spikes, warnings, splitting,
  // estimations.
  const std::vector<std::pair<QWidget*, bool>> later = {
      {W().Form2.get(), true}, {W().Form13.get(), true},       {W().Form3.get(), true},
      {W().Form7.get(), true}, {W().SplittingWindow(), false}, {W().Form5.get(), false}};
  for (const auto& [w, fits] : later) {
    ASSERT_NE(w, nullptr);
    w->show();
    const std::string title = w->windowTitle().toStdString();
    EXPECT_TRUE(QRect(0, 0, 1600, 1000).contains(w->frameGeometry()) || w->frameGeometry().height() > 1000)
        << title;
    for (const QRect& k : always) EXPECT_FALSE(w->frameGeometry().intersects(k)) << title;
    if (!fits) continue;
    for (const QRect& k : room) EXPECT_FALSE(w->frameGeometry().intersects(k)) << title;
  }
}

// The windows in the order they are handed to the screen (the last one handed is in front).
class ShowOrder : public QObject {
 public:
  ShowOrder() { qApp->installEventFilter(this); }
  ~ShowOrder() override { qApp->removeEventFilter(this); }
  std::vector<std::string> titles;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWindowType())
      for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == watched) titles.push_back(w->windowTitle().toStdString());
    return QObject::eventFilter(watched, event);
  }
};

TEST_F(TracedeckWindows, TheListOfFilesOpensAfterAndBesideTheMainWindowWithOrWithoutAWindowManager) {
  for (const bool manager : {false, true}) {
    tracedeck_.reset();
    WindowPlacement::SetWindowManagerPlaces(manager);
    ShowOrder order;
    Start();
    EXPECT_EQ(order.titles, (std::vector<std::string>{"Tracedeck v.13.2", "Form4: List of files"}))
        << manager;
    const QRect list = WindowPlacement::Frame(W().Form4.get());
    EXPECT_FALSE(list.intersects(WindowPlacement::Frame(&F1())))
        << manager << ": the list at " << list.left() << ", " << list.top();
    EXPECT_TRUE(QRect(0, 0, 1600, 1000).contains(list)) << manager;
  }
}

TEST_F(TracedeckWindows, OnALaptopScreenTheListIsWholeAndSparesTheMenuDirectoryAndPageTabs) {
  auto global = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
  for (const QRect screen : {QRect(0, 0, 1280, 800), QRect(0, 0, 1366, 768)}) {
    tracedeck_.reset();
    WindowPlacement::SetAvailableGeometry(screen);
    Start();
    const QRect list = WindowPlacement::Frame(W().Form4.get());
    EXPECT_TRUE(screen.contains(list)) << screen.width();
    // Beside the main window, which gave up the room for it: over none of its controls (Mode, Meanders).
    EXPECT_FALSE(list.intersects(WindowPlacement::Frame(&F1()))) << screen.width();
    EXPECT_EQ(F1().x(), 26) << screen.width();
    for (const QRect& spared : {global(F1().menuBar()), global(F1().ComboBox1),
                                global(F1().PageControl1->tabBar()), global(F1().PageControl2->tabBar())})
      EXPECT_FALSE(list.intersects(spared))
          << screen.width() << ": the list at " << list.left() << ", " << list.top();
  }
}

TEST_F(TracedeckWindows, TheListAndTheSmallWindowsStayAboveTheMainWindowAndAWarningOpensOffThem) {
  WindowPlacement::SetAvailableGeometry(QRect(0, 0, 1920, 1080));
  Start();
  // F-I curves, statistics and a warning, as a user opens them: each stays above the main window, and the
  // warning opens over none of the windows before it.
  for (QWidget* w : {static_cast<QWidget*>(W().Form4.get()), static_cast<QWidget*>(W().Form2.get()),
                     W().Form13.get(), static_cast<QWidget*>(W().Form7.get())}) {
    w->show();
    const std::string title = w->windowTitle().toStdString();
    EXPECT_EQ(w->windowType(), Qt::Tool) << title;
    EXPECT_EQ(w->windowHandle()->transientParent(), F1().windowHandle()) << title;
  }
  for (const QWidget* before :
       {static_cast<QWidget*>(W().Form4.get()), static_cast<QWidget*>(W().Form2.get()), W().Form13.get()})
    EXPECT_FALSE(WindowPlacement::Frame(W().Form7.get()).intersects(WindowPlacement::Frame(before)))
        << before->windowTitle().toStdString();
}

// Whether `w` reads: as large as its readable size, each of its charts at its own, the warnings' text a
// sentence wide.
std::string UnreadableWhy(const QWidget* w) {
  std::string why;
  const QSize readable = WindowPlacement::ReadableSize(w);
  if (readable.isEmpty() || w->width() < readable.width() || w->height() < readable.height())
    why += " below its readable size";
  for (const TChart* chart : w->findChildren<TChart*>()) {
    const QSize r = chart->ReadableSize();
    if (chart->width() < r.width() || chart->height() < r.height() || chart->Layout(chart->rect()).legendCut)
      why += " a chart " + std::to_string(chart->width()) + "x" + std::to_string(chart->height());
  }
  for (const QPlainTextEdit* text : w->findChildren<QPlainTextEdit*>())
    if (text->viewport()->width() < TForm7::kSentence * QFontMetrics(text->font()).averageCharWidth())
      why += " the text " + std::to_string(text->viewport()->width()) + " px wide";
  return why;
}

// The share of `frame` that `others` cover.
double CoveredShare(const QRect& frame, const std::vector<QRect>& others) {
  QRegion over;
  for (const QRect& o : others) over += o.intersected(frame);
  std::int64_t area = 0;
  for (const QRect& r : over) area += static_cast<std::int64_t>(r.width()) * r.height();
  return static_cast<double>(area) / (static_cast<double>(frame.width()) * frame.height());
}

TEST_F(TracedeckWindows, FICurvesThenStatisticsOpenReadableOnLaptopAndDesktopScreens) {
  auto global = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
  for (const QRect screen : {QRect(0, 0, 1280, 800), QRect(0, 0, 1366, 768), QRect(0, 0, 1920, 1080)}) {
    tracedeck_.reset();
    WindowPlacement::SetAvailableGeometry(screen);
    Start();
    const bool desktop = screen.width() >= 1920;
    const std::vector<QRect> spared = {global(F1().menuBar()), global(F1().ComboBox1), global(F1().Label7),
                                       WindowPlacement::Frame(W().Form4.get())};
    const std::vector<QRect> tabs = {global(F1().PageControl1->tabBar()),
                                     global(F1().PageControl2->tabBar())};
    // As a user opens them: never smaller than they read; on a desktop side by side off the page tabs, on a
    // laptop screen over the main window's charts, the first still in sight more than half.
    std::vector<QRect> opened;
    for (QWidget* w : {static_cast<QWidget*>(W().Form2.get()), W().Form13.get()}) {
      w->show();
      const QRect frame = WindowPlacement::Frame(w);
      const std::string where = std::to_string(screen.width()) + " " + w->windowTitle().toStdString() +
                                " at " + std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
                                std::to_string(frame.width()) + "x" + std::to_string(frame.height());
      EXPECT_TRUE(screen.contains(frame)) << where;
      EXPECT_EQ(UnreadableWhy(w), "") << where;
      for (const QRect& k : spared) EXPECT_FALSE(frame.intersects(k)) << where;
      if (desktop) {
        for (const QRect& k : tabs) EXPECT_FALSE(frame.intersects(k)) << where;
        for (const QRect& before : opened) EXPECT_FALSE(frame.intersects(before)) << where;
      }
      opened.push_back(frame);
    }
    EXPECT_LT(CoveredShare(opened[0], {opened[1]}), 0.5) << screen.width();
    W().Form2->hide();
    W().Form13->hide();
  }
}

TEST_F(TracedeckWindows, UnderAManagersFrameSmallWindowsOpenedOneAfterAnotherReadAndStayInSight) {
  auto global = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
  auto text = [](const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
  };
  // Title bars and borders of managers, which the platform here never tells: with them the three windows no
  // longer fit side by side at their readable sizes on a laptop screen.
  const QMargins frames[] = {{1, 24, 1, 1}, {4, 28, 4, 4}, {5, 30, 5, 5}};
  for (const QRect screen : {QRect(0, 0, 1280, 800), QRect(0, 0, 1366, 768)})
    for (const QMargins& frame : frames) {
      tracedeck_.reset();
      WindowPlacement::SetAvailableGeometry(screen);
      WindowPlacement::SetWindowManagerPlaces(true);
      WindowPlacement::SetAssumedFrame(frame);
      Start();
      const std::string where = std::to_string(screen.width()) + " title bar " + std::to_string(frame.top());
      const std::vector<QRect> spared = {WindowPlacement::MenuArea(&F1()).boundingRect(),
                                         global(F1().ComboBox1), global(F1().Label7),
                                         WindowPlacement::Frame(W().Form4.get())};
      // As a user meets them: F-I curves with nothing chosen, the warning that says so, then statistics.
      W().Form2->show();
      W().Warning("No recording is chosen in the list of files: nothing to analyse.");
      W().Form13->show();
      const std::vector<QWidget*> small = {W().Form2.get(), W().Form7.get(), W().Form13.get()};
      for (std::size_t i = 0; i < small.size(); ++i) {
        const QWidget* w = small[i];
        const QRect f = WindowPlacement::Frame(w);
        const std::string what = where + " " + w->windowTitle().toStdString() + " at " + text(f);
        EXPECT_TRUE(screen.contains(f)) << what;
        EXPECT_EQ(UnreadableWhy(w), "") << what;
        for (const QRect& k : spared) EXPECT_FALSE(f.intersects(k)) << what << " over " << text(k);
        // None hides more than half of one opened before it, nor opens on its frame.
        std::vector<QRect> later;
        for (std::size_t j = i + 1; j < small.size(); ++j) later.push_back(WindowPlacement::Frame(small[j]));
        EXPECT_LT(CoveredShare(f, later), 0.5) << what;
      }
      // A window the user moved stays where the user put it when the next small window opens.
      W().Form2->move(W().Form2->pos() + QPoint(-80, 60));
      const QRect moved = WindowPlacement::Frame(W().Form2.get());
      W().Form3->show();
      EXPECT_EQ(WindowPlacement::Frame(W().Form2.get()), moved) << where;
      for (QWidget* w : small) w->hide();
      W().Form3->hide();
    }
}

TEST_F(TracedeckWindows, AtStartTheMainWindowHasTheKeyboardWithoutAWindowManager) {
  Start();
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &F1());
}

TEST_F(TracedeckWindows, F3SwitchesSketchPlottingFromEveryWindowAndFieldAndChangesNoField) {
  Start();
  W().Form2->show();
  auto pressF3 = [](QWidget* active) {
    QApplication::setActiveWindow(active);
    QKeyEvent e(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(active, &e);
  };
  const bool sketch = F1().Sketchview1->isChecked();
  pressF3(W().Form2.get());
  EXPECT_NE(F1().Sketchview1->isChecked(), sketch);
  pressF3(W().Form4.get());
  EXPECT_EQ(F1().Sketchview1->isChecked(), sketch);
  pressF3(&F1());
  EXPECT_NE(F1().Sketchview1->isChecked(), sketch);

  // From a field of every kind, and the field keeps its text; the viewer has no Ctrl+V of its own, so there
  // the number fields paste as usual.
  W().Form7->show();
  W().Form13->show();
  W().SplittingWindow()->show();
  const std::pair<const char*, QWidget*> fields[] = {
      {"G1,nS", F1().DDSpinEdit21},
      {"the directory box", F1().ComboBox1},
      {"the list of files", W().Form4->ListBox1},
      {"the warnings", W().Form7->Memo1},
      {"the statistics' histogram minimum", W().Form13->findChildren<TDDSpinEdit*>().value(0)},
      {"Ip of the splitting window", W().SplittingWindow()->findChildren<TDDSpinEdit*>().value(0)},
  };
  auto text = [](QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    return QString::number(static_cast<QListWidget*>(w)->currentRow());
  };
  for (const auto& [name, field] : fields) {
    ASSERT_NE(field, nullptr) << name;
    QApplication::setActiveWindow(field->window());
    field->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), field) << name;
    const QString before = text(field);
    const bool checked = F1().Sketchview1->isChecked();
    QKeyEvent e(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
    QApplication::sendEvent(field, &e);
    EXPECT_NE(F1().Sketchview1->isChecked(), checked) << name;
    EXPECT_EQ(text(field).toStdString(), before.toStdString()) << name;
  }
  QApplication::clipboard()->setText("100");
  F1().DDSpinEdit21->setFocus();
  F1().DDSpinEdit21->selectAll();
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  QApplication::sendEvent(F1().DDSpinEdit21, &paste);
  EXPECT_EQ(F1().DDSpinEdit21->text().toStdString(), "100");
}
