// The edge cases of the viewer's small windows and of its run procedures, through the windows' own events:
// "d" on the list of files (asked first), "Refresh" in another format, the F-I curves hidden by a click and
// shown again, the warnings window's directory list, "Filter" and the "Lissajous" tab.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <cerrno>
#include <QTextCursor>
#include <cmath>

#include "ViewerFixture.h"
#include "platform/chart/TChart.h"
#include "platform/ui/AnswerQuestions.h"
#include "platform/ui/DirectoryListBox.h"
#include "recordings/FileSafety.h"
#include "recordings/Init_DC.h"
#include "viewer/DDSpinEdit.h"
#include "viewer/DataDirectories.h"
#include "viewer/Unit1Table.h"
#include "viewer/Unit2.h"
#include "viewer/Unit6.h"
#include "viewer/Unit7.h"
#include "viewer/Unit8Form.h"

namespace fs = std::filesystem;

namespace {

void SendMouse(QWidget* w, QEvent::Type type, QPoint at) {
  QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void Click(QWidget* w, QPoint at) {
  SendMouse(w, QEvent::MouseButtonPress, at);
  SendMouse(w, QEvent::MouseButtonRelease, at);
}

void KeyPress(QWidget* w, Qt::Key key, const QString& text) {
  QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(w, &e);
}

std::vector<double> YValues(const TChartSeries* s) {
  std::vector<double> y;
  for (int k = 0; k < s->Count(); ++k) y.push_back(s->YValue(k));
  return y;
}

// The stored value of a trace file: three decimals.
double Stored(double v) {
  return std::round(v * 1000) / 1000;
}

}  // namespace

// "d" asks first, naming every selected recording and its files: No (the default) leaves the files, the list
// and the selection as they were; Yes deletes those recordings and lists the rest.
TEST_F(ViewerFixture, DAsksBeforeItDeletesTheSelectedRecordings) {
  std::vector<std::string> names;
  for (int k = 1; k <= 4; ++k) names.push_back(WriteRecording(k, 20 * (k - 1), 401));
  const std::string listBefore = ReadText("ListOfFiles");
  Start();
  QListWidget* list = W().Form4->ListBox1;
  ASSERT_EQ(list->count(), 4);
  ClickRow(0);
  ClickRow(2, Qt::ControlModifier);
  ClickRow(3, Qt::ControlModifier);
  const std::vector<int> selected{0, 2, 3};
  ASSERT_EQ(W().Form4->SelectedRows(), selected);
  std::vector<std::string> asked;
  bool answer = false;
  const AnswerQuestions answers([&](const QString&, const QString& text) {
    asked.push_back(text.toStdString());
    return answer;
  });
  KeyPress(list, Qt::Key_X, "x");  // any other key: nothing
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(list->count(), 4);

  KeyPress(list, Qt::Key_D, "d");
  ASSERT_EQ(asked.size(), 1u);
  for (int k : selected) {
    EXPECT_NE(
        asked[0].find(names[k] + ": \"" + names[k] + "\", \"" + TraceFormat::ParFileNameOf(names[k]) + '"'),
        std::string::npos)
        << asked[0];
  }
  EXPECT_EQ(asked[0].find(names[1]), std::string::npos) << asked[0];
  EXPECT_EQ(W().Form4->Names(), names);
  EXPECT_EQ(W().Form4->SelectedRows(), selected);
  EXPECT_EQ(ReadText("ListOfFiles"), listBefore);
  for (const std::string& n : names) {
    EXPECT_TRUE(fs::exists(n)) << n;
    EXPECT_TRUE(fs::exists(TraceFormat::ParFileNameOf(n))) << n;
  }

  answer = true;
  KeyPress(list, Qt::Key_D, "d");
  EXPECT_EQ(asked.size(), 2u);
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text().toStdString(), names[1]);
  for (int k : selected) {
    EXPECT_FALSE(fs::exists(names[k])) << names[k];
    EXPECT_FALSE(fs::exists(TraceFormat::ParFileNameOf(names[k]))) << names[k];
  }
  EXPECT_TRUE(fs::exists(names[1]));
  EXPECT_TRUE(fs::exists(TraceFormat::ParFileNameOf(names[1])));
  EXPECT_EQ(ReadText("ListOfFiles"), names[1] + "\r\n" + TraceFormat::ParFileNameOf(names[1]) + "\r\n");
}

// A trace file the system will not delete (another user's, in a shared directory with the sticky bit: made
// here by the fault hook, since root may delete anything) keeps its recording in the list and in
// "ListOfFiles", and the warnings window names it with the system's reason; the other selected recording
// goes.
TEST_F(ViewerFixture, DRefusedByTheSystemKeepsTheRecordingListedAndSaysWhy) {
  std::vector<std::string> names;
  for (int k = 1; k <= 3; ++k) names.push_back(WriteRecording(k, 20 * (k - 1), 401));
  Start();
  QListWidget* list = W().Form4->ListBox1;
  ClickRow(1);
  ClickRow(2, Qt::ControlModifier);
  const AnswerQuestions yes([](const QString&, const QString&) { return true; });
  FileSafety::TestFaults.RemoveError = [refused = names[1]](const std::string& p) {
    return p == refused ? EPERM : 0;
  };
  W().Form7->Memo1->clear();
  KeyPress(list, Qt::Key_D, "d");
  FileSafety::TestFaults = {};
  EXPECT_EQ(W().Form4->Names(), (std::vector<std::string>{names[0], names[1]}));
  EXPECT_EQ(ReadText("ListOfFiles"), names[0] + "\r\n" + TraceFormat::ParFileNameOf(names[0]) + "\r\n" +
                                         names[1] + "\r\n" + TraceFormat::ParFileNameOf(names[1]) + "\r\n");
  EXPECT_TRUE(fs::exists(names[1]) && fs::exists(TraceFormat::ParFileNameOf(names[1])));
  EXPECT_FALSE(fs::exists(names[2]) || fs::exists(TraceFormat::ParFileNameOf(names[2])));
  const std::string warned = W().Form7->Memo1->toPlainText().toStdString();
  EXPECT_NE(warned.find('"' + names[1] + "\" cannot be deleted (Operation not permitted)"), std::string::npos)
      << warned;
  EXPECT_EQ(warned.find(names[2]), std::string::npos) << warned;
  EXPECT_TRUE(W().Form7->isVisible());
}

TEST_F(ViewerFixture, RefreshListsAgainOnlyInClampdecksFormat) {
  WriteRecording(1, 20, 401);
  Start();
  QListWidget* list = W().Form4->ListBox1;
  ASSERT_EQ(list->count(), 1);
  WriteRecording(2, 40, 401);  // recorded meanwhile
  F1().ProgramHooks.ChooseFile = [](const std::string&) { return std::string(); };
  for (int format : {0, 1}) {
    F1().ComboBox2->setCurrentIndex(format);
    W().Form4->Button1->click();  // "Refresh"
    EXPECT_EQ(list->count(), 1) << format;
  }
  F1().ComboBox2->setCurrentIndex(2);
  W().Form4->Button1->click();
  EXPECT_EQ(list->count(), 2);
}

TEST_F(ViewerFixture, AClickHidesAnFICurveAndActivateAllCurvesShowsEveryOneAgain) {
  WriteRecording(1, 0, 4001);
  WriteRecording(2, 20, 4001);
  WriteRecording(3, 40, 4001);
  Start();
  ClickRow(0);
  ClickRow(2, Qt::ShiftModifier);
  F1().FIcurves1->trigger();
  TForm2& f2 = *W().Form2;
  ASSERT_TRUE(f2.isVisible());
  int hidden = 0;
  for (TChart* chart : {f2.Chart1, f2.Chart2}) {
    // Each curve by a click on its legend entry; a hidden curve leaves the legend.
    for (;;) {
      const TChartLayout layout = chart->Layout(chart->rect());
      if (layout.legendItems.empty()) break;
      TChartSeries* s = layout.legendItems.front().first;
      ASSERT_TRUE(s->Active());
      Click(chart, layout.legendItems.front().second.center().toPoint());
      ASSERT_FALSE(s->Active()) << s->Title().toStdString();
      ++hidden;
    }
  }
  EXPECT_EQ(hidden, 10);
  F1().Activateallcurves1->trigger();
  for (std::size_t k = 1; k <= 8; ++k) EXPECT_TRUE(f2.Series[k]->Active()) << k;
  EXPECT_TRUE(f2.LineSeries7->Active());
  EXPECT_TRUE(f2.LineSeries8->Active());
  // A click on a curve itself hides the curve drawn there.
  const TChartLayout layout = f2.Chart1->Layout(f2.Chart1->rect());
  TChartSeries* count = f2.Series[7];
  ASSERT_GT(count->Count(), 0);
  const QPoint on = layout.frame.Pixel(count->XValue(0), count->YValue(0), TVertAxis::Right).toPoint();
  TChartSeries* there = f2.Chart1->SeriesAt(on);
  ASSERT_NE(there, nullptr);
  Click(f2.Chart1, on);
  EXPECT_FALSE(there->Active());
}

TEST_F(ViewerFixture, TheWarningsWindowsDirectoryListEntersACellDirectoryAndWarnsOnOneItCannotEnter) {
  WriteRecording(1, 20, 401);
  const fs::path root = fs::current_path();
  fs::create_directory("Cell_2");
  fs::current_path("Cell_2");
  const std::string second = WriteRecording(2, 20, 401);
  const std::string third = WriteRecording(3, 40, 401);
  fs::current_path(root);
  Start();
  TForm7& f7 = *W().Form7;
  TDirectoryListBox* dirs = f7.DirectoryListBox1;
  ASSERT_EQ(W().Form4->ListBox1->count(), 1);

  // A double click on the row of the cell directory.
  int row = -1;
  for (int r = 0; r < dirs->count(); ++r)
    if (fs::path(dirs->RowDirectory(r).toStdString()) == root / "Cell_2") row = r;
  ASSERT_GE(row, 0);
  const QPoint at = dirs->visualItemRect(dirs->item(row)).center();
  SendMouse(dirs->viewport(), QEvent::MouseButtonPress, at);
  SendMouse(dirs->viewport(), QEvent::MouseButtonRelease, at);
  SendMouse(dirs->viewport(), QEvent::MouseButtonDblClick, at);
  SendMouse(dirs->viewport(), QEvent::MouseButtonRelease, at);
  EXPECT_EQ(fs::current_path(), root / "Cell_2");
  EXPECT_EQ(W().Form4->Names(), (std::vector<std::string>{second, third}));

  // A directory that went away before it could be entered: a warning, the list and directory kept.
  fs::create_directory("Gone");
  const std::function<void()> change = dirs->OnChange;
  dirs->OnChange = [&change] {
    fs::remove("Gone");
    change();
  };
  f7.Memo1->clear();
  ASSERT_TRUE(dirs->SetDirectory(QString::fromStdString((root / "Cell_2" / "Gone").string())));
  EXPECT_EQ(fs::current_path(), root / "Cell_2");
  EXPECT_EQ(W().Form4->Names(), (std::vector<std::string>{second, third}));
  EXPECT_TRUE(f7.Memo1->toPlainText().contains("Cannot enter")) << f7.Memo1->toPlainText().toStdString();
  EXPECT_EQ(fs::path(dirs->Directory().toStdString()), root / "Cell_2");
  fs::current_path(root);
}

// The newest warning is in sight when it comes, in a window raised with it and a sentence wide: after many
// older lines, and after the user scrolled back to the first.
TEST_F(ViewerFixture, EachWarningComesInSightInAWindowRaisedWithItAndASentenceWide) {
  Start();
  TForm7& f7 = *W().Form7;
  QPlainTextEdit* memo = f7.Memo1;
  struct Raises : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::ZOrderChange) ++count;
      return false;
    }
  } raises;
  f7.installEventFilter(&raises);
  auto newestInSight = [memo] {
    QTextCursor end(memo->document());
    end.movePosition(QTextCursor::End);
    return memo->viewport()->rect().contains(memo->cursorRect(end));
  };
  const struct {
    const char* what;
    std::function<void()> before;
  } cases[] = {
      {"thirty older lines, the window closed", [&] { f7.hide(); }},
      {"scrolled back to the first line", [&] { memo->verticalScrollBar()->setValue(0); }},
      {"the first line clicked", [&] { memo->setTextCursor(QTextCursor(memo->document())); }},
  };
  for (const auto& c : cases) {
    for (int k = 1; k <= 30; ++k) W().Warning("An older warning, number " + std::to_string(k) + ".");
    c.before();
    const int raised = raises.count;
    W().Warning("\"ListOfFiles\" does not exist; nothing was read.");
    EXPECT_TRUE(f7.isVisible()) << c.what;
    EXPECT_TRUE(newestInSight()) << c.what;
    EXPECT_GT(raises.count, raised) << c.what;
    EXPECT_GE(memo->viewport()->width(), TForm7::kSentence * QFontMetrics(memo->font()).averageCharWidth())
        << c.what;
  }
  f7.removeEventFilter(&raises);
}

TEST_F(ViewerFixture, FilterSmoothsThePotentialOnlyBeforeDrawingAndSpikeDetection) {
  WriteRecording(1, 20);
  Start();
  ClickRow(0);
  const std::vector<double> vRaw = YValues(F1().Series(1));
  const std::vector<double> irealRaw = YValues(F1().Series(2));
  const std::vector<double> icomRaw = YValues(F1().Series(31));
  ASSERT_EQ(F1().Series(6)->Count(), 5);

  F1().CheckBox17->setChecked(true);  // "Filter": scale 0.1 ms, 2 iterations
  ClickRow(0);
  // The smoother run here on the stored potential: a = 0.05 / 0.1, forward then backward, twice.
  std::vector<double> x;
  for (int j = 0; j <= 4000; ++j) x.push_back(Stored(SyntheticV(j * 0.05, 20, 20)));
  const double a = 0.5;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t j = 1; j < x.size(); ++j) x[j] = x[j - 1] + a * (x[j] - x[j - 1]);
    for (std::size_t j = x.size() - 1; j-- > 0;) x[j] = x[j + 1] + a * (x[j] - x[j + 1]);
  }
  const std::vector<double> v = YValues(F1().Series(1));
  ASSERT_EQ(v.size(), vRaw.size());
  int changed = 0;
  for (std::size_t k = 0; k < v.size(); ++k) {
    ASSERT_NEAR(v[k], x[30 * k], 1e-9) << k;
    changed += v[k] != vRaw[k];
  }
  EXPECT_GT(changed, 0);
  EXPECT_EQ(YValues(F1().Series(2)), irealRaw);
  EXPECT_EQ(YValues(F1().Series(31)), icomRaw);
  // The spikes are found on the smoothed potential: their peaks are the smoothed ones.
  TChartSeries* spikes = F1().Series(6);
  ASSERT_EQ(spikes->Count(), 5);
  for (int k = 0; k < 5; ++k) {
    const auto j = static_cast<std::size_t>(std::lround(spikes->XValue(k) / 0.05));
    EXPECT_NEAR(spikes->YValue(k), x[j], 1e-9);
    EXPECT_LT(spikes->YValue(k), 30);
  }
}

TEST_F(ViewerFixture, TheLissajousTabTakesTheSweepsAnalysisWindowAndPlotsOnlyInside) {
  WriteRecording(1, 20);
  Start();
  ClickRow(0);
  TChartSeries* iv = F1().Series(10);
  TChartSeries* vdvdt = F1().Series(11);
  EXPECT_EQ(iv->Count(), 0);  // another tab is shown
  const double* pv = Init::SweepMatrix.Plane(Init::kPlaneV, 1);
  const double* pi = Init::SweepMatrix.Plane(Init::kPlaneIreal, 1);
  auto expectSamples = [&](int first, int last) {
    ASSERT_EQ(iv->Count(), last - first + 1);
    ASSERT_EQ(vdvdt->Count(), last - first + 1);
    for (int k = 0; k < iv->Count(); ++k) {
      const int j = first + k;
      ASSERT_EQ(iv->XValue(k), pv[j]) << j;
      ASSERT_EQ(iv->YValue(k), pi[j]) << j;
      ASSERT_EQ(vdvdt->XValue(k), pv[j]) << j;
      ASSERT_NEAR(vdvdt->YValue(k), (pv[j] - pv[j - 1]) / 0.05, 1e-9) << j;
    }
  };

  // The tab shown: the window is the stimulus, 50 to 150 ms, both ends excluded.
  F1().PageControl1->setCurrentIndex(Unit1::kLissajous);
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit26->GetValue(), 50);
  EXPECT_DOUBLE_EQ(F1().DDSpinEdit27->GetValue(), 150);
  expectSamples(1001, 2999);
  // Without a recording with the firing clamp the corrected series stay empty.
  for (int s : {22, 23, 24}) EXPECT_EQ(F1().Series(s)->Count(), 0) << s;

  // A narrower window typed, then a row clicked while the tab is shown.
  F1().DDSpinEdit26->SetValue(60);
  F1().DDSpinEdit27->SetValue(70);
  ClickRow(0);
  expectSamples(1201, 1399);

  // A click in "End, ms" or in "tau_filt, ms" draws the figures again for the window the boxes show.
  F1().DDSpinEdit26->SetValue(80);
  F1().DDSpinEdit27->SetValue(90);
  expectSamples(1201, 1399);  // typing alone draws nothing
  Click(F1().DDSpinEdit27, QPoint(5, 5));
  expectSamples(1601, 1799);
  F1().DDSpinEdit26->SetValue(30);
  F1().DDSpinEdit27->SetValue(40);
  Click(F1().DDSpinEdit36, QPoint(5, 5));
  expectSamples(601, 799);
}

// "Align to stimuli" on a recording without its ".stim": the stimuli are searched through the current
// window, with its settings, which shows the extracted current; the ".stim" is written beside the recording.
TEST_F(ViewerFixture, AlignedDrawingFindsTheStimuliThroughTheCurrentWindow) {
  const std::string name = WriteRecording(1, 20);
  Start();
  auto* form6 = dynamic_cast<TForm6*>(W().Form6.get());
  ASSERT_NE(form6, nullptr);
  EXPECT_FALSE(form6->isVisible());
  F1().CheckBox15->setChecked(true);
  ClickRow(0);
  EXPECT_TRUE(form6->isVisible());
  EXPECT_EQ(form6->Series2->Count(), Init::SweepLength[1] + 1);  // "Iextract"
  EXPECT_TRUE(fs::exists(TraceFormat::StimFileNameOf(name)));
}

TEST_F(ViewerFixture, TheWarningsWindowsListShowsTheCurrentDirectoryWheneverItIsShown) {
  const fs::path start = fs::current_path();
  fs::create_directories("Cell_1");
  fs::create_directories("Cell_2");
  Start();
  TForm7& f7 = *W().Form7;
  // The directory is entered after the window was made, as Clampdeck enters its cell directory.
  fs::current_path("Cell_1");
  f7.show();
  EXPECT_EQ(fs::path(f7.DirectoryListBox1->Directory().toStdString()), start / "Cell_1");
  // Open already, a new warning shows it again.
  fs::current_path(start / "Cell_2");
  W().Warning("Set the directory of data-files in the box below.");
  EXPECT_EQ(fs::path(f7.DirectoryListBox1->Directory().toStdString()), start / "Cell_2");
  // Showing it enters nothing and lists nothing anew.
  EXPECT_EQ(fs::current_path(), start / "Cell_2");
  fs::current_path(start);
}

TEST_F(ViewerFixture, MarkingATraceForSplittingSendsNoMessageToTheWarningsWindow) {
  WriteRecording(1, 0, 401);
  WriteRecording(2, 20, 401);
  Start();
  ClickRow(0);
  auto* form8 = dynamic_cast<TForm8*>(W().SplittingWindow());
  ASSERT_NE(form8, nullptr);
  form8->show();
  W().Form7->hide();
  W().Form7->Memo1->clear();
  form8->Button1->click();  // "Mark the current trace as a trace at 0-current"
  form8->Button2->click();  // "... at the following current (pA):"
  EXPECT_GT(form8->Series1->Count(), 0);
  form8->DDSpinEdit9->SetValue(100);  // Ra, so that the two marks differ
  form8->Button4->click();            // "Split conductances"
  EXPECT_FALSE(W().Form7->isVisible());
  EXPECT_TRUE(W().Form7->Memo1->toPlainText().isEmpty()) << W().Form7->Memo1->toPlainText().toStdString();
  // A mark that cannot be made still says why.
  Init::NumberOfSweeps = 0;
  form8->Button1->click();
  EXPECT_TRUE(W().Form7->isVisible());
  EXPECT_FALSE(W().Form7->Memo1->toPlainText().trimmed().isEmpty());
}

TEST_F(ViewerFixture, TheDirectoryBoxOffersTheDirectoriesEnteredAtTheNextStartMostRecentFirst) {
  const fs::path start = fs::current_path();
  for (const char* d : {"Cell_1", "Cell_2"}) fs::create_directories(d);
  Start();
  ASSERT_TRUE(F1().EnterDirectory((start / "Cell_1").string(), true));
  ASSERT_TRUE(F1().EnterDirectory((start / "Cell_2").string(), true));
  tracedeck_.reset();
  fs::current_path(start);
  Start();
  std::vector<std::string> offered;
  for (int i = 0; i < F1().ComboBox1->count(); ++i)
    offered.push_back(F1().ComboBox1->itemText(i).toStdString());
  EXPECT_EQ(offered, (std::vector<std::string>{start.string(), (start / "Cell_2").string(),
                                               (start / "Cell_1").string(), "New directory"}));
  EXPECT_EQ(F1().ComboBox1->currentIndex(), 0);
  // Kept in the test's own settings, never the user's.
  const QSettings kept(QSettings::IniFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                       "Viewer");
  EXPECT_EQ(QCoreApplication::organizationName(), "ClampdeckTests");
  EXPECT_EQ(kept.value("DataDirectories").toStringList().size(), 3);

  // At most 29, the oldest dropped.
  for (int k = 0; k < 35; ++k) DataDirectories::Remember("/data/cell_" + std::to_string(k));
  const std::vector<std::string> dirs = DataDirectories::Load();
  ASSERT_EQ(dirs.size(), DataDirectories::kMost);
  EXPECT_EQ(dirs.front(), "/data/cell_34");
  EXPECT_EQ(dirs.back(), "/data/cell_6");
}
