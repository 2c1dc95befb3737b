// A recording as the viewer loads it: the trace file (its number taken from the name), its ".par", the sweep
// stored from it and the command of its protocol at the trace's own times. Input: number, trace, ".par".
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "recordings/AcqStateReset.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/Reading.h"
#include "recordings/TraceFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzSupport::EnterScratchDirectory();
  const auto parts = FuzzSupport::Parts(data, size, 3);
  if (parts[0].size() > 40) return 0;
  const char* kExtensions[] = {".cc", ".us", ".pp", ".bg", ".NaK", ".VC", ".smc"};
  const std::string extension = kExtensions[parts[1].size() % std::size(kExtensions)];
  const std::string name = "1_0_0_trace" + std::string(parts[0]) + "_Err0" + extension;
  if (!TraceFormat::IsPlainFileName(name)) return 0;
  FuzzSupport::WriteFile(name, parts[1]);
  FuzzSupport::WriteFile("1_0_0.par", parts[2]);

  ResetAcquisitionState();
  if (Reading::ReadTraceFile(name)) {
    Reading::RecordingNames[1] = name;
    if (Reading::StoreTrace(1)) {
      const std::int32_t last = Init_DC::i_end.load();
      for (std::int32_t n = 0; n <= last && n < 64; ++n) {
        double I = 0, g = 0, C = 0;
        Reading::ProtocolCommand(Init_DC::t[static_cast<std::size_t>(n)], I, g, C);
      }
    }
  }
  std::remove(name.c_str());
  std::remove("1_0_0.par");
  return 0;
}
