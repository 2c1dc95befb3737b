// Pictures of the firing-clamp wizard, for a person to look at: the wizard after "Calibrate", the signal
// window, the "PassiveProperties" page after the series, the wizard after "OK", "Record" (and the whole
// screen then) and "Analyse", and
// the viewer's estimations window after "Analyse" (and with its z chart scaled to the current chart). The
// cell is the model cell's neuron behind the scripted card, whose measured current shows the firing clamp's
// pulses to the viewer. Run it in an empty scratch directory: the start-up makes its cell directory there.
//
//   build/tools/wizard_screenshots OUTDIR
//
// The whole screen is saved too at the start, after "Calibrate", "OK" and "Analyse". The screen's size and
// its window manager are the display's: run it through tools/screens.sh, e.g.
// tools/screens.sh 1366x768 openbox -- build/tools/wizard_screenshots OUTDIR.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <clocale>
#include <cstdio>
#include <string>

#include "ClampdeckStart.h"
#include "DCUnit1.h"
#include "DCUnit3Form.h"
#include "DCUnit4.h"
#include "ModelNeuronBehindTheCard.h"
#include "Screenshot.h"
#include "Unit5Form.h"
#include "ViewerWindows.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  Daq::FakeBackend card;
  card.RecordCalls = false;
  ModelNeuronBehindTheCard neuron;
  card.Responder = &neuron;
  Daq::SetCurrentBackend(&card);
  bool ok = true;
  {
    TClampdeck clampdeck;
    clampdeck.DCForm1->Hooks.Warning = [](const std::string& w) { std::fprintf(stderr, "%s\n", w.c_str()); };
    clampdeck.Show();
    clampdeck.DCForm1->ComboBox2->setCurrentIndex(1);  // the scripted card
    TDCForm3& wizard = *clampdeck.DCForm3;
    wizard.Pause = [](int) {};
    ok = SaveWindow(wizard, dir, "wizard_start.png") && ok;
    ok = SaveScreen(dir, "screen_start.png") && ok;
    wizard.Panel1->click();
    ok = SaveWindow(wizard, dir, "wizard_after_calibrate.png") && ok;
    ok = SaveScreen(dir, "screen_after_calibrate.png") && ok;
    ok = SaveWindow(*clampdeck.DCForm4, dir, "signal_window.png") && ok;
    clampdeck.DCForm1->ShowPage(DCUnit1::kPassiveProperties);
    ok = SaveWindow(*clampdeck.DCForm1, dir, "passive_properties_after_series.png") && ok;
    // Back to the page "Calibrate" left: showing the passive page chose its protocol, leaving it restores 1.
    clampdeck.DCForm1->ShowPage(DCUnit1::kOptions);
    wizard.Panel4->click();
    ok = SaveWindow(wizard, dir, "wizard_after_ok.png") && ok;
    ok = SaveScreen(dir, "screen_after_ok.png") && ok;
    wizard.Panel2->click();
    ok = SaveWindow(wizard, dir, "wizard_after_record.png") && ok;
    // The recording itself is seen on the main window's "Measure" page.
    ok = SaveScreen(dir, "screen_after_record.png") && ok;
    wizard.Panel3->click();
    ok = SaveWindow(wizard, dir, "wizard_after_analyse.png") && ok;
    ok = SaveScreen(dir, "screen_after_analyse.png") && ok;
    ok = SaveWindow(*clampdeck.Viewer->Form5, dir, "estimations_after_analyse.png") && ok;
    // The z chart's time axis is not automatic: a user sets it from the current chart's.
    if (auto* form5 = dynamic_cast<TForm5*>(clampdeck.Viewer->Form5.get())) {
      form5->Button5->click();
      ok = SaveWindow(*form5, dir, "estimations_z_scaled_to_i_plot.png") && ok;
    }
  }
  Daq::SetCurrentBackend(nullptr);
  return ok ? 0 : 1;
}
