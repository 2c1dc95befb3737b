#pragma once
// Stimulus artifacts of extracellular stimulation: the extracted current of the current sweep, the search
// for the artifacts in its second difference, and times expressed since the last stimulus. The stimulus
// table and the extracted current are the globals of Init.h (namespace ExtracelStim). Plain values in,
// results through a sink; the window that holds the two settings is TForm6. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "FileResult.h"
#include "Init.h"

namespace ExtracelStim {

// What the window shows during a search. Every member may be left empty.
struct StimSink {
  // Iextract[0..last], sample i at i * dtMs.
  std::function<void(const double* iextract, std::int32_t last, double dtMs)> ShowIextract{};
  std::function<void(const double* times, int count)> ShowStimuli{};  // StimTimes[1..count], at height 0
  std::function<void(double threshold)> ShowThreshold{};              // "ddI_limit"
  std::function<void(const std::string&)> Status{};                   // one status line
  std::function<void()> ProcessEvents{};
};
void SetSink(StimSink sink);

// The two settings of TForm6: "ddI_limit" (pA) and "Stimulation frequency, Hz".
struct StimSettings {
  double threshold = 5000;
  double frequency = 2;
};

// Each answers Done, with what the user should know as its message (or none), or Failed with the refusal.

// IrealSmoothed and Iextract of sweep CurrentSweep, shown through the sink.
Files::Result ComputeIextract();
// StimTimes and StimCount from Iextract of the current sweep.
Files::Result FindStimuli(const StimSettings& settings);
// ComputeIextract, the raw current where the smoothed current is 0 at sample 13, FindStimuli and, for a
// sweep of our own recordings, the ".stim" file of that recording (its name and directory taken at the
// start). A sweep of the other laboratory's tables keeps its stimuli in memory only.
Files::Result ShowExtractedCurrent(const StimSettings& settings);
// True while ShowExtractedCurrent runs (it processes pending messages): loading, directory changes and a
// second search then do nothing.
bool SearchRunning();

// Replaces t (ms) by the time since the last stimulus at or before t, 0 before the first stimulus and exactly
// at a stimulus. `k` is the caller's cursor into StimTimes, 0 at the start of a pass; it moves as far as t
// needs, so times may come in any order, and it never reads past StimCount.
void TimeSinceLastStimulus(double& t, std::int32_t& k);

}  // namespace ExtracelStim
