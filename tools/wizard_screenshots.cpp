// Pictures of the firing-clamp wizard on the model cell, for a person to look at: the wizard after
// "Calibrate", the signal window, the "PassiveProperties" page after the series, the wizard after "OK" and
// after "Analyse". Run it in an empty scratch directory: the start-up makes its cell directory there.
//
//   build/tools/wizard_screenshots OUTDIR
//
// Run it under a real display server (e.g. xvfb-run) to see the real fonts.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <clocale>
#include <cstdio>
#include <string>

#include "ClampdeckStart.h"
#include "DCUnit1.h"
#include "DCUnit3Form.h"
#include "DCUnit4.h"

namespace {

bool Save(QWidget& w, const std::string& dir, const char* name) {
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  const std::string path = dir + "/" + name;
  if (!w.grab().save(QString::fromStdString(path))) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  TClampdeck clampdeck;
  clampdeck.DCForm1->Hooks.Warning = [](const std::string& w) { std::fprintf(stderr, "%s\n", w.c_str()); };
  clampdeck.Show();
  TDCForm3& wizard = *clampdeck.DCForm3;
  wizard.Pause = [](int) {};
  wizard.Model1->trigger();
  bool ok = Save(wizard, dir, "wizard_start.png");
  wizard.Panel1->click();
  ok = Save(wizard, dir, "wizard_after_calibrate.png") && ok;
  ok = Save(*clampdeck.DCForm4, dir, "signal_window.png") && ok;
  clampdeck.DCForm1->ShowPage(DCUnit1::kPassiveProperties);
  ok = Save(*clampdeck.DCForm1, dir, "passive_properties_after_series.png") && ok;
  wizard.Panel4->click();
  ok = Save(wizard, dir, "wizard_after_ok.png") && ok;
  wizard.Panel3->click();
  ok = Save(wizard, dir, "wizard_after_analyse.png") && ok;
  return ok ? 0 : 1;
}
