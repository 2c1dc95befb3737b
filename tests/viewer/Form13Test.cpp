// "Analize Statistics" from TForm1's menu: the statistics of the shown sweep drawn into "Form13: Statistics".
#include <QAction>
#include <QLabel>
#include <QLayout>

#include "ViewerFixture.h"
#include "platform/chart/TChart.h"
#include "viewer/DDSpinEdit.h"
#include "viewer/Unit13.h"

namespace {

TForm13& Stats(TViewerWindows& w) {
  auto* f = dynamic_cast<TForm13*>(w.Form13.get());
  EXPECT_NE(f, nullptr);
  return *f;
}

}  // namespace

TEST_F(ViewerFixture, AnalizeStatisticsDrawsTheShownSweepIntoForm13) {
  WriteRecording(1, 20);
  Start();
  TForm13& f = Stats(W());
  EXPECT_EQ(f.windowTitle(), "Form13: Statistics");
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.Label2->text(), " Mean= ");
  EXPECT_EQ(f.DDSpinEdit4->GetValue(), -80);
  EXPECT_EQ(f.DDSpinEdit1->GetValue(), -50);
  EXPECT_EQ(f.DDSpinEdit2->GetValue(), 30);
  EXPECT_EQ(f.DDSpinEdit3->GetValue(), 1000);
  f.DDSpinEdit3->SetValue(100);
  ClickRow(0);
  ASSERT_EQ(Init::NumberOfSweeps, 1);
  Init::CurrentSweep = 1;
  Init::WindowStart = 0;
  Init::WindowEnd = 200;  // the whole 4001 samples at 0.05 ms
  ASSERT_TRUE(F1().Analizestatistics1->isEnabled());
  F1().Analizestatistics1->trigger();
  EXPECT_TRUE(f.isVisible());
  // 30 bars over [-80, -50) and the autocorrelation at lags 0..100 (0.05 ms apart), 1 at lag 0.
  ASSERT_EQ(f.Series1->Count(), 30);
  EXPECT_DOUBLE_EQ(f.Series1->XValue(0), -80);
  EXPECT_DOUBLE_EQ(f.Series1->XValue(29), -80 + 29.0);
  ASSERT_EQ(f.Series2->Count(), 101);
  EXPECT_NEAR(f.Series2->XValue(100), 5.0, 1e-9);
  EXPECT_NEAR(f.Series2->YValue(0), 1.0, 1e-9);
  EXPECT_TRUE(f.Label2->text().startsWith(" Mean = "));
  EXPECT_TRUE(f.Label3->text().startsWith(" Dispersion = "));
  EXPECT_TRUE(f.Label1->text().startsWith(" tau = "));
  // The resting samples fill their bin: -65 mV lies in bin 15.
  double shown = 0;
  for (int k = 0; k < f.Series1->Count(); ++k) shown += f.Series1->YValue(k);
  EXPECT_GT(f.Series1->YValue(15), 0.5);
  EXPECT_LT(shown, 1.0);
}

// Every pass shows only what it found itself: a pass too short for a tau shows none (not the last sweep's),
// and a window holding no sample of the sweep clears the window instead of leaving the last pass on show.
TEST_F(ViewerFixture, Form13ShowsNothingLeftFromTheLastPass) {
  WriteRecording(1, 20);
  Start();
  TForm13& f = Stats(W());
  f.DDSpinEdit3->SetValue(100);
  ClickRow(0);
  ASSERT_EQ(Init::NumberOfSweeps, 1);
  Init::CurrentSweep = 1;
  Init::WindowStart = 0;
  Init::WindowEnd = 200;
  F1().Analizestatistics1->trigger();
  ASSERT_TRUE(f.Label1->text().startsWith(" tau = "));

  // 100 samples: the lags fill, but fewer than nt_corr + 21 updates follow.
  Init::WindowEnd = 5.01;
  F1().Analizestatistics1->trigger();
  EXPECT_TRUE(f.Label2->text().startsWith(" Mean = "));
  EXPECT_EQ(f.Label1->text(), " tau= ");

  // Past the sweep's 200 ms: nothing to feed.
  F1().Analizestatistics1->trigger();  // the window with a mean shown again
  Init::WindowStart = 300;
  Init::WindowEnd = 400;
  F1().Analizestatistics1->trigger();
  EXPECT_EQ(f.Label2->text(), " Mean= ");
  EXPECT_EQ(f.Label3->text(), " Variance= ");
  EXPECT_EQ(f.Label1->text(), " tau= ");
  EXPECT_EQ(f.Series1->Count(), 0);
  EXPECT_EQ(f.Series2->Count(), 0);
}

TEST_F(ViewerFixture, Form13NarrowedBelowItsTwoSettingsSideBySideStacksThemWholeInTheWindow) {
  Start();
  TForm13& f = Stats(W());
  const QWidget* histogram = f.DDSpinEdit4->parentWidget();
  const QWidget* correlation = f.DDSpinEdit3->parentWidget();
  f.show();
  // Its own size: the two groups side by side.
  QCoreApplication::processEvents();
  EXPECT_EQ(histogram->y(), correlation->y());
  EXPECT_LT(f.minimumSizeHint().width(), histogram->width() + correlation->width());
  // As narrow as it lets itself be made: one above the other, each whole inside the window, the charts
  // above them.
  f.resize(f.minimumSizeHint());
  f.layout()->activate();
  EXPECT_EQ(f.width(), f.minimumSizeHint().width());
  EXPECT_GT(correlation->y(), histogram->y());
  for (const QWidget* group : {histogram, correlation}) {
    const QRect inWindow(group->mapTo(&f, QPoint(0, 0)), group->size());
    EXPECT_TRUE(f.rect().contains(inWindow));
    EXPECT_GE(group->width(), group->minimumSizeHint().width());
    EXPECT_GT(inWindow.top(), f.Chart2->geometry().bottom());
  }
  f.hide();
}
