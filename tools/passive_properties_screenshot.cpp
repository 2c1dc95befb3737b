// A picture of the "PassiveProperties" page after a "Run Series" of five current steps on the passive model
// cell (G_L 10 nS, tau_m 21 ms), for a person to look at. Run it in an empty scratch directory: the start-up
// makes its cell directory there and the series writes its recordings into it.
//
//   build/tools/passive_properties_screenshot OUT.png
//
// Run it under a real display server (e.g. xvfb-run) to see the real fonts.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <clocale>
#include <cstdio>

#include "ClampdeckStart.h"
#include "DCUnit1.h"
#include "PassiveModelCell.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  TClampdeck clampdeck;
  TDCForm1& form = ShowOnPassiveModelCell(clampdeck);
  form.DDSpinEdit4->SetValue(0.1);  // AcqTime, ms
  form.DDSpinEdit9->SetValue(100);  // the step from 100 to 700 ms
  form.DDSpinEdit10->SetValue(700);
  form.DDSpinEdit5->SetValue(-100);
  form.DDSpinEdit6->SetValue(100);
  form.DDSpinEdit7->SetValue(5);
  form.DDSpinEdit18->SetValue(10);
  form.DDSpinEdit54->SetValue(21);
  form.PageControl1->setCurrentIndex(DCUnit1::kPassiveProperties);
  form.Button4->click();  // "Run Series"
  form.ShowPage(DCUnit1::kPassiveProperties);
  for (int i = 0; i < 10; ++i) QApplication::processEvents();
  if (!form.grab().save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%s\n", argv[1]);
  return 0;
}
