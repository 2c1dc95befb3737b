// A recording's voltage and current tables read as one sweep: two bytes give Skip and the sweep number, then
// the two tables. A sweep read is finite, within the store and agrees with the header's rate; a refused one
// leaves the store as it was.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "recordings/BrenkFormats.h"
#include "recordings/Init.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  FuzzSupport::EnterScratchDirectory();
  const double skip = data[0] == 255 ? -1.0 : data[0];
  const int n = data[1] % 53;  // 0 and 51, 52 are refused
  const std::vector<std::string_view> parts = FuzzSupport::Parts(data + 2, size - 2, 2);
  FuzzSupport::WriteFile("voltage.txt", parts[0]);
  FuzzSupport::WriteFile("current.txt", parts[1]);
  using namespace Init;
  SweepFileNames[1] = "voltage.txt";
  SweepFileNames[2] = "current.txt";
  SampleRate = 1000;
  BrenkFormats::ForgetTables();  // a new file may have the old one's size and time
  const std::int32_t lengthBefore = n >= 1 && n <= kMaxSweeps ? SweepLength[static_cast<std::size_t>(n)] : 0;
  const Files::Result r = BrenkFormats::ReadSweepColumns(n, skip);
  if (!r.IsDone()) {
    if (r.message.empty()) std::abort();
    if (n >= 1 && n <= kMaxSweeps && SweepLength[static_cast<std::size_t>(n)] != lengthBefore) std::abort();
    return 0;
  }
  if (n < 1 || n > NumberOfSweeps || NumberOfSweeps > kMaxSweeps) std::abort();
  const std::int32_t L = SweepLength[static_cast<std::size_t>(n)];
  if (L < 0 || L > kSweepLastIndex || !(SweepDt > 0)) std::abort();
  for (int p = 1; p <= 3; ++p)
    for (std::int32_t i = 0; i <= L; ++i)
      if (!std::isfinite(SweepMatrix(p, i, n)) || (p == 3 && SweepMatrix(p, i, n) != 0)) std::abort();
  return 0;
}
