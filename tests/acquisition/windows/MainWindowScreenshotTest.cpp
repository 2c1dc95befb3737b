// Pictures of the main window for a person to look at: with CD_SCREENSHOT_DIR set, every page is saved there
// as "mainwindow_<page>.png" (run under a real display server to see the real fonts); otherwise skipped.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTabWidget>
#include <cmath>
#include <cstdlib>

#include "MainWindowFixture.h"

using namespace Init_DC;

TEST_F(MainWindowTest, ScreenshotsOfEveryPage) {
  const char* dir = std::getenv("CD_SCREENSHOT_DIR");
  if (!dir || !*dir) GTEST_SKIP() << "set CD_SCREENSHOT_DIR to save pictures of the main window";
  ASSERT_TRUE(EnsureTraceArrays());
  form->show();
  // A spiking-looking trace so that the charts have something to scale.
  AcqTime = 0.1;
  i_end = 2000;
  for (std::size_t n = 0; n <= 2000; ++n) {
    t[n] = n * 0.1;
    V[n] = -65 + 20 * std::sin(n * 0.05) + (n % 200 < 5 ? 80 : 0);
    Icom[n] = n >= 100 && n < 600 ? 20 : 0;
    Ireal[n] = Icom[n] + 5 * std::cos(n * 0.1);
  }
  form->PlotTrace();
  form->ListBox1->addItem("14_5_9_trace1_Err2.cc");
  for (int page = 0; page < DCUnit1::kPageCount; ++page) {
    form->ShowPage(page);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QString name = QDir(dir).filePath(QStringLiteral("mainwindow_%1.png").arg(page));
    EXPECT_TRUE(form->grab().save(name));
  }
  for (std::size_t n = 0; n <= 2000; ++n) t[n] = V[n] = Icom[n] = Ireal[n] = 0;
}
