// The threshold-table loader on rows of any text: a table it builds holds finite thresholds on a finite,
// positive grid; a refusal leaves the table as it was.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "models/ThresholdTables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> rows;
  while (!text.empty() && rows.size() <= ThresholdTables::kMaxRows + 1) {
    const std::size_t end = text.find('\n');
    rows.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  ThresholdTables::TThresholdTable table;
  table.Scale = -1;
  if (!ThresholdTables::BuildFromRows(rows, table).empty()) {
    if (table.Scale != -1 || table.Built != 0) std::abort();
    return 0;
  }
  if (table.Built != 1 || !(table.Scale > 0) || !std::isfinite(table.Scale) || !std::isfinite(table.TMin))
    std::abort();
  for (double v : table.Table)
    if (!std::isfinite(v)) std::abort();
  return 0;
}
