// Pictures of the main window after two traces on the passive model cell (10 nS, 21 ms), for a person to look
// at: "Measure" in the "Dynamic VC" layout after a trace whose law runs away and is held at Vh0, and the
// "Artifacts" page after a current-clamp trace with "Artifacts" checked. Run it in an empty scratch
// directory: the start-up makes its cell directory there and the traces write their recordings into it.
//
//   build/tools/clamps_screenshots MEASURE_VC.png ARTIFACTS.png
//
// Run it under a real display server (e.g. xvfb-run) to see the real fonts.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <clocale>
#include <cstdio>

#include "ClampdeckStart.h"
#include "DCUnit1.h"
#include "PassiveModelCell.h"

namespace {

bool Save(TDCForm1& form, int page, const char* path) {
  form.ShowPage(page);
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  if (!form.grab().save(QString::fromLocal8Bit(path))) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return false;
  }
  std::printf("%s\n", path);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s MEASURE_VC.png ARTIFACTS.png\n", argv[0]);
    return 2;
  }
  TClampdeck clampdeck;
  TDCForm1& form = ShowOnPassiveModelCell(clampdeck);
  form.DDSpinEdit4->SetValue(0.03);  // AcqTime, ms
  form.DDSpinEdit3->SetValue(300);   // T_end, ms
  form.DDSpinEdit9->SetValue(100);   // t_StartStim, ms
  form.DDSpinEdit10->SetValue(250);  // t_EndStim, ms
  form.DDSpinEdit18->SetValue(10);   // G_L, nS
  form.DDSpinEdit27->SetValue(0);    // dt_draw: every sample

  form.PageControl1->setCurrentIndex(DCUnit1::kDynamicVC);
  form.Button1->click();  // "Run Once"
  if (!Save(form, DCUnit1::kMeasure, argv[1])) return 1;

  form.PageControl1->setCurrentIndex(DCUnit1::kCurrentClamp);
  form.DDSpinEdit1->SetValue(200);    // I_stim, pA
  form.DDSpinEdit50->SetValue(20);    // G2, nS
  form.CheckBox17->setChecked(true);  // "Artifacts"
  form.Button1->click();
  return Save(form, DCUnit1::kArtifacts, argv[2]) ? 0 : 1;
}
