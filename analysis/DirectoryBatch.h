#pragma once
// Two drivers of unit main: the F-I analysis over every recording of the other laboratory in the data
// directory (one result set for all), and the statistics walk over the current sweep's analysis window.
// GUI thread only; both are runs (Main::RunScope): commands arriving meanwhile that would start another run,
// load recordings or change directory do nothing.
#include <cstdint>
#include <functional>
#include <string>

#include "Statistics.h"

namespace Main {

struct BatchSink {
  // Label4 shown with its caption ("File number=" and the recording's number).
  std::function<void(std::int32_t m, const std::string& caption)> FileNumber{};
  // The two "Pointer" series cleared, each holding (0, 0).
  std::function<void()> ClearPointers{};
  // The markers moved to sample time t (ms): Ireal on Chart2, V on Chart1.
  std::function<void(double t_ms, double Ireal, double V)> MovePointers{};
  // The time read-out on TForm1 (text from TimeMarkText).
  std::function<void(const std::string& text)> ShowTimeMark{};
};
extern BatchSink BatchSinks;

// Kinds of recording the batch finds: directories "D_gst" (old format) and directories whose name contains
// "gs1" (new format).
enum class RecordingKind { None, Old, New };

// The recordings of `dir` as the batch finds them, in name order: DirList[1..DirCount] and the one kind that
// serves them all (the last matching entry's). A directory that cannot be listed whole lists none, and
// `problem` says why.
RecordingKind ListRecordings(const std::string& dir, std::string& problem);

// F-I analysis of every recording in the current directory into one result set. False when it was refused,
// found nothing or stopped (a message says why); recordings finished before a stop keep their lines.
bool TreatAllDirs();
// The same inside a run the caller already holds (the viewer's menu items hold theirs).
bool TreatAllDirsInRun();

// "t=" and t (s) right-aligned in 9 characters with 3 decimals.
std::string TimeMarkText(double t);

// The potential of sweep CurrentSweep over the analysis window fed to the statistics, the markers every
// n_Pointer samples (absolute sample numbers). False when refused or when the window holds no sample of the
// sweep (a message says why; the statistics window is then cleared).
bool AnalyzeStatistics(const Statistics::StatisticsSettings& settings);
bool AnalyzeStatisticsInRun(const Statistics::StatisticsSettings& settings);

}  // namespace Main
