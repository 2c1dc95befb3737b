// The old table format's header: whatever it accepts is finite with a sampling rate above 0.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzMemoryFile.h"
#include "recordings/BrenkFormats.h"

// A refusal must carry a message, and one that does ends the run quietly. An accepted header must
// have every listed field finite.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FuzzSupport::MemoryFile f = FuzzSupport::OpenMemory(text);
  if (!f) return 0;
  BrenkFormats::OldHeader h;
  if (const Files::Result parsed = BrenkFormats::ParseOldHeader(f.get(), "header", h); !parsed.IsDone()) {
    if (parsed.message.empty()) std::abort();
    return 0;
  }
  for (double v : {h.G0, h.GStep, h.WindowStart, h.StimDuration, h.SampleRate, h.I0, h.IStep, h.T2, h.Bridge})
    if (!std::isfinite(v)) std::abort();
  // Checked apart from the loop because 0 and negative rates are finite.
  if (!(h.SampleRate > 0)) std::abort();
  return 0;
}
