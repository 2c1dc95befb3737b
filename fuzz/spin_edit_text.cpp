// The real-number spin edit's text rules: any text gives a finite value (or the minimum), in both programs'
// modes, and what it shows of a value reads back as that value to its decimals.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "viewer/DDSpinEdit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int width = data[0] % 24;
  const int decimals = data[1] % 9;
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  for (bool tracedeck : {false, true}) {
    const double v = DDSpinEdit::TextToValue(text, -7, tracedeck);
    if (!std::isfinite(v)) std::abort();
    const std::string shown = DDSpinEdit::ValueToText(v, width, decimals);
    if (shown.size() < static_cast<std::size_t>(width)) std::abort();
    const double back = DDSpinEdit::TextToValue(shown, -7, tracedeck);
    if (!std::isfinite(back)) std::abort();
    // Rounding to `decimals` moves a value by at most half a unit of the last decimal (relative for large
    // ones).
    const double unit = std::pow(10.0, -decimals);
    if (std::fabs(back - v) > 0.5 * unit + 1e-15 * std::fabs(v)) std::abort();
  }
  return 0;
}
