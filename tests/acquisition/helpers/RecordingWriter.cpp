// The writer the kill test stops midway: it starts as Clampdeck does (the dated cell directory, what killed
// writes left removed, the whole recordings they left listed), then writes recordings through the program's
// own writer and kills itself with SIGKILL at the chosen write point, counted over all of them, so the moment
// is set by a count, not a clock.
//
//   recording_writer <start directory> <first trace number> <recordings> <kill at point, 0: never>
//
// Trace n holds TraceLines(n) samples, so a reader can tell a whole trace from its name alone.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "KilledWriter.h"
#include "acquisition/Writing.h"
#include "recordings/AcqStateReset.h"
#include "recordings/FileSafety.h"
#include "recordings/Init_DC.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: recording_writer <start directory> <first trace> <recordings> <kill at>\n");
    return 2;
  }
  const int first = std::atoi(argv[2]);
  const int recordings = std::atoi(argv[3]);
  const long killAt = std::atol(argv[4]);
  std::filesystem::current_path(argv[1]);
  if (!Writing::MakeDataDirectory(KilledWriter::kDate)) return 3;
  Writing::LoadCellDirectory();

  using namespace Init_DC;
  ResetAcquisitionState();
  // Arrays for the longest trace written here, not the program's ten million samples: the thread sanitizer's
  // calloc fills what it hands out, which would cost every run of this program seconds.
  for (TraceArray* a : {&V, &Ireal, &Icom, &t, &ArtifactsVcorr, &ArtifactsG1, &ModelV}) {
    a->reset(static_cast<double*>(std::calloc(KilledWriter::kLongestTrace, sizeof(double))));
    if (!*a) return 4;
  }
  Writing::WriteInFiles = true;
  Protocol = 1;
  T_end = 100;
  AcqTime = 0.05;
  long points = 0;
  FileSafety::WritePointHook = [&](std::string_view) {
    if (++points == killAt) ::raise(SIGKILL);
  };
  for (int k = 0; k < recordings; ++k) {
    TraceNumber = first + k;
    const int lines = KilledWriter::TraceLines(TraceNumber);
    i_end = lines - 1;
    for (int n = 0; n < lines; ++n) {
      t[n] = 0.05 * n;
      V[n] = -65 + 0.001 * n;
      Icom[n] = TraceNumber;
      Ireal[n] = -n;
    }
    if (!Writing::WriteTraceFiles(
             Writing::CaptureTraceSettings(),
             Writing::TimeOfDay{TraceNumber / 3600, TraceNumber / 60 % 60, TraceNumber % 60})
             .IsDone())
      return 5;
  }
  return 0;
}
