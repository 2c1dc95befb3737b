// "Analize Statistics" walks the shown sweep's analysis window: the two "Pointer" series of TForm1 follow the
// walk every n_Pointer samples and the time read-out shows the time walked, on every page and over no
// control.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <utility>

#include "ViewerFixture.h"
#include "platform/chart/TChart.h"
#include "viewer/DDSpinEdit.h"
#include "viewer/Unit13.h"

TEST_F(ViewerFixture, TheStatisticsWalkMovesThePointersAndShowsTheTimeWalked) {
  WriteRecording(1, 20);
  Start();
  ClickRow(0);
  ASSERT_EQ(Init::NumberOfSweeps, 1);
  ASSERT_NEAR(Init::SweepDt, 5e-5, 1e-15);
  TChartSeries* onCurrent = F1().Series(4);
  TChartSeries* onV = F1().Series(5);
  ASSERT_EQ(onCurrent->ParentChart(), F1().Chart2);
  ASSERT_EQ(onV->ParentChart(), F1().Chart1);
  EXPECT_FALSE(F1().TimeMark->isVisible());
  EXPECT_EQ(F1().DDSpinEdit6->GetValue(), 40);

  // Samples 201 .. 1620 of the window; the last sample number that is a multiple of 40 is 1600 (counted
  // from the window's start it would be 1601).
  Init::CurrentSweep = 1;
  Init::WindowStart = 10.01;
  Init::WindowEnd = 81.01;
  F1().Analizestatistics1->trigger();
  ASSERT_EQ(onCurrent->Count(), 2);
  ASSERT_EQ(onV->Count(), 2);
  for (TChartSeries* s : {onCurrent, onV}) {
    EXPECT_EQ(s->XValue(0), 0);
    EXPECT_EQ(s->YValue(0), 0);
    EXPECT_NEAR(s->XValue(1), 80.0, 1e-9);
  }
  EXPECT_DOUBLE_EQ(onCurrent->YValue(1), 0.9 * 20);          // Ireal at 80 ms
  EXPECT_DOUBLE_EQ(onV->YValue(1), SyntheticV(80, 20, 20));  // between two spikes
  // 1419 samples after the first fed one: 70.95 ms.
  EXPECT_TRUE(F1().TimeMark->isVisible());
  EXPECT_EQ(F1().TimeMark->text(), "t=    0.071");

  // Another walk starts the markers afresh: n_Pointer 101 puts them on the spike peak at sample 1010.
  F1().DDSpinEdit6->SetValue(101);
  Init::WindowEnd = 50.51;
  F1().Analizestatistics1->trigger();
  ASSERT_EQ(onV->Count(), 2);
  EXPECT_EQ(onV->XValue(0), 0);
  EXPECT_NEAR(onV->XValue(1), 50.5, 1e-9);
  EXPECT_DOUBLE_EQ(onV->YValue(1), 30);
  EXPECT_EQ(F1().TimeMark->text(), "t=    0.040");  // sample 1010 is 809 after 201

  // A window before the first sample number of the marker leaves the markers at (0, 0) alone; the read-out
  // still shows the first (and only) sample fed.
  Init::WindowStart = 0;
  Init::WindowEnd = 0.06;
  F1().Analizestatistics1->trigger();
  EXPECT_EQ(onV->Count(), 1);
  EXPECT_EQ(onCurrent->Count(), 1);
  EXPECT_EQ(F1().TimeMark->text(), "t=    0.000");
}

// The read-out lies over no other widget of the window (the directory box, the file name, a tab), whichever
// page is shown, and shows its whole text.
TEST_F(ViewerFixture, TheTimeReadOutCoversNothingOnAnyPage) {
  WriteRecording(1, 20, 12001);  // 600 ms
  Start();
  ClickRow(0);
  F1().Detailed1->trigger();  // the top row's hidden buttons and format box shown as well
  Init::CurrentSweep = 1;
  Init::WindowStart = 10.01;
  Init::WindowEnd = 510.01;  // 10000 samples at 0.05 ms: 0.500 s walked
  F1().Analizestatistics1->trigger();
  QLabel* mark = F1().TimeMark;
  EXPECT_EQ(mark->text(), "t=    0.500");
  const auto globalRect = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
  for (int page = 0; page < F1().PageControl1->count(); ++page) {
    F1().PageControl1->setCurrentIndex(page);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    SCOPED_TRACE(F1().PageControl1->tabText(page).toStdString());
    ASSERT_TRUE(mark->isVisible());
    EXPECT_GE(mark->width(), mark->sizeHint().width());
    const QRect at = globalRect(mark);
    for (const QWidget* w : F1().findChildren<QWidget*>()) {
      if (w == mark || !w->isVisible() || w->isAncestorOf(mark) || w->window() != &F1()) continue;
      EXPECT_FALSE(globalRect(w).intersects(at))
          << "over " << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
  }
}

// The read-out and the markers belong to the walk just made: reading a recording takes them away (the
// markers' values are the walked sweep's), and a walk that feeds no sample (an analysis window outside the
// sweep) shows no time, rather than leaving the last walk's beside another recording's name.
TEST_F(ViewerFixture, TheTimeReadOutAndTheMarkersGoWithTheWalkTheyShow) {
  WriteRecording(1, 20);
  WriteRecording(2, 40);
  enum Then { kReadAnother, kReadItAgain, kWalkOverNoSample };
  const std::pair<const char*, Then> cases[] = {
      {"another recording read", kReadAnother},
      {"the same recording read again", kReadItAgain},
      {"a walk over no sample", kWalkOverNoSample},
  };
  for (const auto& [name, then] : cases) {
    SCOPED_TRACE(name);
    tracedeck_.reset();  // the windows of the case before let go of the program's sinks first
    Start();
    ClickRow(0);
    Init::CurrentSweep = 1;
    Init::WindowStart = 10.01;
    Init::WindowEnd = 81.01;
    F1().Analizestatistics1->trigger();
    ASSERT_TRUE(F1().TimeMark->isVisible());
    ASSERT_EQ(F1().TimeMark->text(), "t=    0.071");
    switch (then) {
      case kReadAnother:
        ClickRow(1);
        break;
      case kReadItAgain:
        ClickRow(0);
        break;
      case kWalkOverNoSample:
        Init::WindowStart = 500;
        Init::WindowEnd = 600;
        F1().Analizestatistics1->trigger();
        break;
    }
    EXPECT_FALSE(F1().TimeMark->isVisible()) << F1().TimeMark->text().toStdString();
    // A new walk starts its markers at (0, 0); a read leaves none.
    const int markers = then == kWalkOverNoSample ? 1 : 0;
    EXPECT_EQ(F1().Series(4)->Count(), markers);
    EXPECT_EQ(F1().Series(5)->Count(), markers);
  }
}
