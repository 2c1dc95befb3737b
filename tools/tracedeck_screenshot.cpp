// Pictures of Tracedeck after a click on a recording Clampdeck made on the model cell, for a person to look
// at. Two steps, each its own process, so that the second one's memory is Tracedeck's alone:
//
//   build/tools/tracedeck_screenshot record DATA_DIR   # Clampdeck in DATA_DIR: Run Once (F7) at 0, 20, 40
//   pA;
//                                                      # prints the cell directory
//   cd CELL_DIR && build/tools/tracedeck_screenshot view OUTDIR
//                                                      # Tracedeck there, the second row clicked; saves the
//                                                      # screen and the two windows, prints VmHWM and VmRSS
//
// Run it under a real display server (e.g. xvfb-run -a -s "-screen 0 1600x1000x24") to see the real fonts.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <clocale>
#include <cstdio>
#include <fstream>
#include <string>

#include "ClampdeckStart.h"
#include "DCUnit1.h"
#include "DDSpinEdit.h"
#include "TracedeckStart.h"
#include "Unit1.h"
#include "Unit4.h"
#include "ViewerWindows.h"
#include "Writing.h"
#include "recordings/FileSafety.h"

namespace {

void Settle() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

bool Save(const QPixmap& picture, const QDir& dir, const char* name) {
  const QString path = dir.filePath(QString::fromUtf8(name));
  if (!picture.save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// The process's own peak and present resident memory, as the kernel counts them.
void PrintMemory() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM", 0) == 0 || line.rfind("VmRSS", 0) == 0) std::printf("%s\n", line.c_str());
}

int Record(const char* dataDir) {
  if (!QDir::setCurrent(QString::fromLocal8Bit(dataDir))) {
    std::fprintf(stderr, "cannot enter %s\n", dataDir);
    return 2;
  }
  TClampdeck clampdeck;
  TDCForm1& form = *clampdeck.DCForm1;
  form.Hooks.Warning = [](const std::string& w) { std::fprintf(stderr, "%s\n", w.c_str()); };
  clampdeck.Show();
  form.ComboBox2->setCurrentIndex(0);  // "No DAQ-card": the model cell of the start-up rig
  for (double iStim : {0.0, 20.0, 40.0}) {
    form.DDSpinEdit1->SetValue(iStim);
    form.RunOnce1->trigger();  // F7
    Settle();
  }
  std::printf("%s\n", Writing::CellDirectory.c_str());
  return 0;
}

int View(const char* outDir) {
  const QDir dir(QString::fromLocal8Bit(outDir));
  if (!dir.exists()) {
    std::fprintf(stderr, "no such directory: %s\n", outDir);
    return 2;
  }
  // As Tracedeck starts (TracedeckStart), without its message loop.
  QApplication::setQuitOnLastWindowClosed(false);
  FileSafety::RemoveLeftoverTemporaries(".");
  TTracedeck tracedeck;
  tracedeck.Show();
  Settle();
  QListWidget* list = tracedeck.Windows->Form4->ListBox1;
  if (list->count() < 2) {
    std::fprintf(stderr, "the list of files has %d rows; record first\n", list->count());
    return 1;
  }
  // A real click on the second row: the press selects it, the release plots it.
  const QPoint at = list->visualItemRect(list->item(1)).center();
  QWidget* viewport = list->viewport();
  QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(viewport, &release);
  Settle();
  bool ok = Save(QGuiApplication::primaryScreen()->grabWindow(0), dir, "tracedeck_screen.png");
  ok = Save(tracedeck.Windows->Form1->grab(), dir, "tracedeck_main.png") && ok;
  ok = Save(tracedeck.Windows->Form4->grab(), dir, "tracedeck_list.png") && ok;
  PrintMemory();
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const std::string step = argc == 3 ? argv[1] : "";
  if (step == "record") return Record(argv[2]);
  if (step == "view") return View(argv[2]);
  std::fprintf(stderr, "usage: %s record DATA_DIR | view OUTDIR\n", argv[0]);
  return 2;
}
