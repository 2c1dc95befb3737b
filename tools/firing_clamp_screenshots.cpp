// Pictures of the firing-clamp analysis and the conductance splitting in Clampdeck's viewer, for a person to
// look at: "Form5: Estimations_FC" after an "Approximate" batch over a recording of the RC cell (calibrated
// on twelve recordings of it), every page of the viewer's main window after that batch (each tab of both page
// controls, the "Lissajous" tab again after " Lissajous" and "Draw dI/dV"), the "Approximate_FC" tab after
// "Draw approximated versus true z1, z2" and after "Draw lattices z1(I,G), z2(I,G)", and "Form8" after
// splitting two recordings of known conductances. The main window's size is printed beside each of its
// pictures: no command may change it. Run it in an empty scratch directory: the start-up makes its cell
// directory there and the recordings are written into it.
//
//   build/tools/firing_clamp_screenshots OUTDIR
//
// Run it under a real display server (e.g. xvfb-run) to see the real fonts.
#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/acquisition/KnownConductances.h"
#include "../tests/analysis/RCCellRecording.h"
#include "ClampdeckStart.h"
#include "DCUnit1.h"
#include "DDSpinEdit.h"
#include "PassiveModelCell.h"
#include "Screenshot.h"
#include "Unit1.h"
#include "Unit1Table.h"
#include "Unit4.h"
#include "Unit5Form.h"
#include "Unit7.h"
#include "Unit8Form.h"
#include "ViewerWindows.h"

namespace {

// The user's selection of `names` in the list of files, then the click that runs the batch over it.
void Select(TViewerWindows& v, const std::vector<std::string>& names) {
  QListWidget* list = v.Form4->ListBox1;
  list->clearSelection();
  for (const std::string& n : names)
    for (QListWidgetItem* item : list->findItems(QString::fromStdString(n), Qt::MatchExactly))
      item->setSelected(true);
  ProcessSelectedFiles(v);
}

// The main window as the user sees it, with its size, which no command may change.
bool SaveMainWindow(TForm1& f, const std::string& dir, const std::string& name) {
  const bool ok = SaveWindow(f, dir, name.c_str());
  std::printf("  %s: %dx%d\n", name.c_str(), f.width(), f.height());
  return ok;
}

// Every tab of the main window's large page control, then every tab of the small one over the "Firing-Clamp"
// tab, named "<prefix>_<tab>.png".
bool SaveEveryPage(TForm1& f, const std::string& dir, const std::string& prefix) {
  bool ok = true;
  for (int i = 0; i < f.PageControl1->count(); ++i) {
    f.PageControl1->setCurrentIndex(i);
    ok = SaveMainWindow(f, dir, prefix + "_" + f.PageControl1->tabText(i).toStdString() + ".png") && ok;
  }
  f.PageControl1->setCurrentIndex(Unit1::kFiringClamp);
  const int shown = f.PageControl2->currentIndex();
  for (int i = 0; i < f.PageControl2->count(); ++i) {
    f.PageControl2->setCurrentIndex(i);
    ok = SaveMainWindow(f, dir, prefix + "_small_" + f.PageControl2->tabText(i).toStdString() + ".png") && ok;
  }
  f.PageControl2->setCurrentIndex(shown);
  return ok;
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
  ShowOnPassiveModelCell(clampdeck);

  std::vector<std::string> calibration;
  int trace = 0;
  for (double I : {-40.0, 0.0, 40.0, 80.0})
    for (double g : {0.0, 2.0, 4.0}) calibration.push_back(RCCell::WriteRecording(++trace, I, g, 400));
  const std::string unknown = RCCell::WriteRecording(++trace, 30, 2.5, 2000);
  const std::string atZero = KnownConductances::Record(0, 0, 1);
  const std::string atIp = KnownConductances::Record(KnownConductances::kIp, 0, 2);
  for (const std::string& n : {unknown, atZero, atIp})
    if (n.empty()) {
      std::fprintf(stderr, "a recording could not be written\n");
      return 1;
    }

  clampdeck.DCForm1->Hooks.ShowViewer();  // Ctrl+V
  TViewerWindows& v = *clampdeck.Viewer;
  TForm1& f = *v.Form1;
  f.PageControl1->setCurrentIndex(Unit1::kFiringClamp);
  bool ok = SaveMainWindow(f, dir, "form1_at_start.png");
  f.SetCalibrateMode();
  Select(v, calibration);
  f.SetApproximateMode();
  Select(v, {unknown});
  auto& estimations = *dynamic_cast<TForm5*>(v.Form5.get());
  ok = SaveWindow(estimations, dir, "estimations_after_batch.png") && ok;
  estimations.Button6->click();  // "Auto" under the z1, z2 chart, whose time axis is not automatic
  ok = SaveWindow(estimations, dir, "estimations_z_chart_auto.png") && ok;
  ok = SaveEveryPage(f, dir, "form1_after_batch") && ok;

  f.PageControl1->setCurrentIndex(Unit1::kLissajous);
  f.Button6->click();   // " Lissajous"
  f.Button30->click();  // "Draw dI/dV", which shows its chart
  ok = SaveMainWindow(f, dir, "form1_lissajous_drawn.png") && ok;

  f.PageControl1->setCurrentIndex(Unit1::kApproximate);
  f.Button9->click();  // "Draw approximated versus true z1, z2"
  ok = SaveMainWindow(f, dir, "form1_approximated_vs_true.png") && ok;
  f.Button25->click();  // "Draw lattices z1(I,G), z2(I,G)"
  ok = SaveMainWindow(f, dir, "form1_lattices.png") && ok;

  auto& split = *dynamic_cast<TForm8*>(clampdeck.Form8.get());
  split.show();
  Select(v, {atZero});
  split.Button1->click();
  Select(v, {atIp});
  split.Button2->click();
  split.DDSpinEdit5->SetValue(KnownConductances::kVL);
  split.DDSpinEdit9->SetValue(KnownConductances::kRa);
  split.Button4->click();
  ok = SaveWindow(split, dir, "form8_after_split.png") && ok;
  // Whatever the viewer warned of, which may explain an empty picture.
  const std::string warnings = v.Form7->Memo1->toPlainText().trimmed().toStdString();
  if (!warnings.empty()) std::fprintf(stderr, "%s\n", warnings.c_str());
  return ok ? 0 : 1;
}
