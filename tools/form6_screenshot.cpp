// A picture of "Form6: current" after a search for stimulation artifacts, for a person to look at: a 10 s
// sweep at 0.05 ms with a slow wave and an artifact every 500 ms from 250 ms, searched at 2 Hz.
//
//   build/tools/form6_screenshot OUT.png
//
// Run it under a real display server (e.g. xvfb-run) to see the real fonts.
#include <QApplication>
#include <QPixmap>
#include <clocale>
#include <cmath>
#include <cstdio>

#include "Init.h"
#include "Unit6.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  using namespace Init;
  double* ireal = SweepMatrix.Plane(kPlaneIreal, 1);
  for (int i = 0; i <= 200000; ++i)
    ireal[i] =
        20 + 40 * std::sin(i * 0.0005) + (i % 10000 == 5000 ? 1500 : 0) + (i % 10000 == 5001 ? -600 : 0);
  SweepLength[1] = 200000;
  SweepSources[1] = SweepSource::Table;
  SweepDt = 0.00005;
  CurrentSweep = 1;
  TForm6 form;
  form.resize(900, 500);
  const Files::Result r = form.ShowExtractedCurrent();
  std::printf("%s: %d stimuli%s%s\n", r.IsDone() ? "found" : "refused", ExtracelStim::StimCount,
              r.message.empty() ? "" : "; ", r.message.c_str());
  app.processEvents();
  return form.grab().save(argv[1]) ? 0 : 1;
}
