// The ".stim" reader: whatever it accepts is finite, at most 200 times, and writes out and reads back to the
// same text.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzSupport.h"
#include "recordings/Init.h"
#include "recordings/Reading.h"

namespace {

std::string Slurp(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzSupport::EnterScratchDirectory();
  Reading::RecordingNames[1] = "1_0_0_trace1_Err0.cc";
  Init::CurrentSweep = 1;
  FuzzSupport::WriteFile("1_0_0.stim", std::string_view(reinterpret_cast<const char*>(data), size));
  ExtracelStim::StimCount = 0;
  if (!Reading::ReadStimFile()) return 0;
  using namespace ExtracelStim;
  if (StimCount < 1 || StimCount > kMaxStimuli) std::abort();
  for (int k = 1; k <= StimCount; ++k)
    if (!std::isfinite(StimTimes[static_cast<std::size_t>(k)])) std::abort();
  if (!Reading::WriteStimFile()) return 0;  // a time too large for the file's field is refused, not written
  const std::string first = Slurp("1_0_0.stim");
  if (!Reading::ReadStimFile() || !Reading::WriteStimFile() || Slurp("1_0_0.stim") != first) std::abort();
  return 0;
}
