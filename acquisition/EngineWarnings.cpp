/*
 * Holds a fixed-size buffer of (describing function, time) records that Record fills from the step
 * and Drain turns into text. EnsureList must have allocated the buffer before Record keeps
 * anything. Until then, and once the buffer is full, each record is only counted in `beyond`.
 */
#include "EngineWarnings.h"

#include <memory>
#include <new>

#include "EngineSinks.h"
#include "TextNumbers.h"

namespace EngineWarnings {

namespace {

struct Entry {
  Describe kind;
  double timeMs;
};

std::unique_ptr<Entry[]> list;
std::size_t kept = 0;
std::size_t beyond = 0;

}  // namespace

void Record(Describe kind, double timeMs) noexcept {
  // No allocation here: without a list or with a full list, the record only raises the overflow
  // count.
  if (list && kept < kCapacity) {
    list[kept++] = {kind, timeMs};
  } else {
    ++beyond;
  }
}

bool EnsureList() {
  if (list) return true;
  // nothrow makes a failed allocation return false instead of throwing.
  list.reset(new (std::nothrow) Entry[kCapacity]);
  return list != nullptr;
}

void Clear() noexcept {
  kept = 0;
  beyond = 0;
}

std::size_t Pending() noexcept {
  return kept + beyond;
}

void Drain() {
  if (kept == 0 && beyond == 0) return;
  std::string text, line;
  for (std::size_t k = 0; k < kept; ++k) {
    line.clear();
    if (list[k].kind) list[k].kind(line, list[k].timeMs);
    if (!text.empty()) text += '\n';
    text += line;
  }
  // For example, 65538 records since the last drain give 65536 lines plus "... and 2 more warnings
  // not listed."
  if (beyond > 0) {
    if (!text.empty()) text += '\n';
    text += "... and ";
    TextNumbers::AppendInt(text, static_cast<long long>(beyond));
    text += beyond == 1 ? " more warning not listed." : " more warnings not listed.";
  }
  // Clear only resets the counts; the allocated list is reused by the next trace.
  Clear();
  EngineSinks::Notify(EngineSinks::Warning, text);
}

void DrainAndProcessMessages() {
  Drain();
  EngineSinks::Notify(EngineSinks::ProcessPendingMessages);
}

}  // namespace EngineWarnings
