// The new table format's header and its GE sequence (two parts of one input): what is accepted is finite, the
// count whole and not negative, and the sequence never holds more than the sweeps it was asked for.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzMemoryFile.h"
#include "FuzzSupport.h"
#include "recordings/BrenkFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts = FuzzSupport::Parts(data, size, 2);
  FuzzSupport::MemoryFile f = FuzzSupport::OpenMemory(parts[0]);
  if (!f) return 0;
  BrenkFormats::NewHeader h;
  if (const Files::Result parsed = BrenkFormats::ParseNewHeader(f.get(), "parameters.txt", h);
      !parsed.IsDone()) {
    if (parsed.message.empty()) std::abort();
    return 0;
  }
  if (h.SweepCount < 0 || !(h.reals[6] > 0)) std::abort();
  for (int k = 1; k <= 21; ++k)
    if (!std::isfinite(h.reals[k])) std::abort();
  FuzzSupport::MemoryFile g = FuzzSupport::OpenMemory(parts[1]);
  if (!g) return 0;
  const int count = static_cast<int>(std::min<long long>(h.SweepCount, BrenkFormats::kMaxColumns));
  // One guard entry past the 50 sweeps: the sequence must never reach it.
  std::array<double, BrenkFormats::kMaxColumns + 2> ge{};
  ge.back() = 12345;
  int fallbacks = 0;
  if (!BrenkFormats::ParseGESequence(g.get(), "GE_sequence.txt", count, ge.data(), fallbacks).IsDone())
    return 0;
  if (fallbacks < 0 || fallbacks > count || ge.back() != 12345) std::abort();
  for (int n = count + 1; n <= BrenkFormats::kMaxColumns; ++n)
    if (ge[static_cast<std::size_t>(n)] != 0) std::abort();
  for (double v : ge)
    if (!std::isfinite(v)) std::abort();
  return 0;
}
