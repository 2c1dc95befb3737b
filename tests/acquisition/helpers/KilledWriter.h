#pragma once
// What the kill test and its writer program agree on.
#include "acquisition/Writing.h"

namespace KilledWriter {

inline constexpr Writing::Date kDate{2026, 1, 2};

// Most traces are short; every third is long enough (about 5 MB) to be written in more than one piece.
inline constexpr int kLongestTrace = 70000;
inline int TraceLines(int traceNumber) {
  return traceNumber % 3 == 0 ? kLongestTrace : 200;
}

}  // namespace KilledWriter
