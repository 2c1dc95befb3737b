#pragma once
// Warnings raised inside the control step.
//
// The step may not build text, allocate or wait for a window, so it only records what happened and when:
// (kind, time) into a list allocated once. Outside the step loop - before the engine lets pending window
// messages run, and after the trace - Drain turns the records into lines and hands them to
// EngineSinks::Warning as one text, one line per record (joined by "\n"), plus a line counting the records
// that did not fit. In the thread mode the sink is a queued call into the GUI thread, like Label5.
//
//   void DescribeLateSpike(std::string& line, double timeMs) {   // a kind is the function that words it
//     line = "Late spike at ";
//     TextNumbers::AppendFixed(line, timeMs, 6, 1);
//   }
//   ...
//   EngineWarnings::Record(DescribeLateSpike, CurrentTime);      // in the step
#include <cstddef>
#include <string>

namespace EngineWarnings {

// Writes the line of one record (the string arrives empty) for the time the step recorded, in ms.
using Describe = void (*)(std::string& line, double timeMs);

// Records kept between two drains; beyond this the step only counts.
inline constexpr std::size_t kCapacity = 65536;

// Step path: nothing allocated, nothing locked.
void Record(Describe kind, double timeMs) noexcept;

// Allocates the list on first use. False when the memory cannot be had.
bool EnsureList();
// Forgets every record and count (a trace starts).
void Clear() noexcept;

// Records (including those only counted) since the last drain.
std::size_t Pending() noexcept;

// The lines of everything recorded since the last drain, then empty. Nothing is sent when nothing was
// recorded.
void Drain();

// Drain, then EngineSinks::ProcessPendingMessages: the engine's way to let pending messages run.
void DrainAndProcessMessages();

}  // namespace EngineWarnings
