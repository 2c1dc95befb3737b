// Where the windows of the two programs first appear, for a person to look at. Each step prints the frame of
// every shown window and saves the whole screen:
//
//   build/tools/placement_screenshots clampdeck OUTDIR    # Clampdeck at start-up with its wizard, then
//                                                         # Tracedeck from its Options menu and the wizard's
//                                                         # estimations (run it in a scratch directory: it
//                                                         # makes its cell directory there)
//   cd CELL_DIR && build/tools/placement_screenshots tracedeck OUTDIR
//                                                         # Tracedeck there with its list, F-I curves and
//                                                         # statistics, then every later window, open
//
// The screen's size and its window manager are the display's: run it through tools/screens.sh, e.g.
// tools/screens.sh 1280x800 openbox -- build/tools/placement_screenshots clampdeck OUTDIR.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <clocale>
#include <cstdio>
#include <string>

#include "ClampdeckStart.h"
#include "DCUnit1.h"
#include "DCUnit3Form.h"
#include "TracedeckStart.h"
#include "Unit1.h"
#include "Unit3.h"
#include "Unit7.h"
#include "ViewerWindows.h"
#include "WindowPlacement.h"

namespace {

void Settle() {
  // A window manager frames and places a window a moment after it is mapped.
  for (int i = 0; i < 40; ++i) {
    QApplication::processEvents();
    QThread::msleep(25);
  }
}

bool SaveScreen(const QDir& dir, const char* name) {
  Settle();
  for (const QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) {
      const QRect r = w->frameGeometry();
      std::printf("  %-45s x %4d .. %4d  y %4d .. %4d\n", qPrintable(w->windowTitle()), r.left(), r.right(),
                  r.top(), r.bottom());
    }
  const QWindow* focus = QGuiApplication::focusWindow();
  std::printf("  keyboard focus: %s\n", focus ? qPrintable(focus->title()) : "none of the program's windows");
  const QString path = dir.filePath(QString::fromUtf8(name));
  if (!QGuiApplication::primaryScreen()->grabWindow(0).save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

int Clampdeck(const QDir& out) {
  TClampdeck clampdeck;
  clampdeck.DCForm1->Hooks.Warning = [](const std::string& w) { std::fprintf(stderr, "%s\n", w.c_str()); };
  clampdeck.Show();
  bool ok = SaveScreen(out, "clampdeck_start.png");
  clampdeck.DCForm1->Tracedeck1->trigger();  // Options > Tracedeck
  ok = SaveScreen(out, "clampdeck_tracedeck.png") && ok;
  clampdeck.DCForm3->ViewForm5EstimationsFC1->trigger();
  ok = SaveScreen(out, "clampdeck_estimations.png") && ok;
  return ok ? 0 : 1;
}

int Tracedeck(const QDir& out) {
  QApplication::setQuitOnLastWindowClosed(false);
  TTracedeck tracedeck;
  TViewerWindows& w = *tracedeck.Windows;
  tracedeck.Show();
  bool ok = SaveScreen(out, "tracedeck_start.png");
  w.Form1->FIcurves1->trigger();
  Settle();
  w.Form1->Analizestatistics1->trigger();
  ok = SaveScreen(out, "tracedeck_fi_statistics.png") && ok;
  w.Form3->show();
  w.Form7->Warning("a warning");
  if (w.SplittingWindow()) w.SplittingWindow()->show();
  if (w.Form5) w.Form5->show();
  ok = SaveScreen(out, "tracedeck_all.png") && ok;
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const QRect screen = WindowPlacement::AvailableGeometry(nullptr);
  std::printf(
      "available %dx%d at (%d, %d), %s\n", screen.width(), screen.height(), screen.left(), screen.top(),
      WindowPlacement::WindowManagerPlaces() ? "a window manager places windows" : "no window manager");
  const std::string step = argc == 3 ? argv[1] : "";
  const QDir out(QString::fromLocal8Bit(argc == 3 ? argv[2] : ""));
  if (step == "clampdeck" && out.exists()) return Clampdeck(out);
  if (step == "tracedeck" && out.exists()) return Tracedeck(out);
  std::fprintf(stderr, "usage: %s clampdeck|tracedeck OUTDIR\n", argv[0]);
  return 2;
}
