// Pictures of Clampdeck's main window for a person to look at: every page, with a made-up spiking trace in
// its charts, saved as DIR/mainwindow_<page>.png.
//
//   build/tools/mainwindow_screenshots DIR
//
// Run it under a real display server to see the real fonts; QT_QPA_PLATFORM=offscreen works without one.
#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <clocale>
#include <cmath>
#include <cstdio>

#include "DCUnit1.h"
#include "Init_DC.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const QDir dir(QString::fromLocal8Bit(argv[1]));
  if (!dir.exists()) {
    std::fprintf(stderr, "no such directory: %s\n", argv[1]);
    return 2;
  }
  using namespace Init_DC;
  if (!EnsureTraceArrays()) {
    std::fprintf(stderr, "not enough memory for the trace arrays\n");
    return 1;
  }

  TDCForm1 form;
  form.show();
  // A spiking-looking trace so that the charts have something to scale.
  AcqTime = 0.1;
  i_end = 2000;
  for (std::size_t n = 0; n <= 2000; ++n) {
    t[n] = n * 0.1;
    V[n] = -65 + 20 * std::sin(n * 0.05) + (n % 200 < 5 ? 80 : 0);
    Icom[n] = n >= 100 && n < 600 ? 20 : 0;
    Ireal[n] = Icom[n] + 5 * std::cos(n * 0.1);
  }
  form.PlotTrace();
  form.ListBox1->addItem("14_5_9_trace1_Err2.cc");

  int failed = 0;
  for (int page = 0; page < DCUnit1::kPageCount; ++page) {
    form.ShowPage(page);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const QString name = dir.filePath(QStringLiteral("mainwindow_%1.png").arg(page));
    if (form.grab().save(name)) {
      std::printf("%s\n", qPrintable(name));
    } else {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
      ++failed;
    }
  }
  return failed == 0 ? 0 : 1;
}
