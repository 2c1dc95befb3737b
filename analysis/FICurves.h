#pragma once
// F-I curves (unit main): every sweep of the loaded recording analysed for spikes, its firing rates derived,
// the frequency-current and frequency-conductance points handed to the window, and one block of lines per
// sweep appended to the eleven result files of a result set. GUI thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "main.h"

namespace Main {

// 1/x when x >= limit, else 0.
double ReciprocalAbove(double x, double limit);

// The points one sweep adds to the F-I window: Chart1 against IC ("ISI[0]".."ISI[5]", "N of spikes",
// "nu_Last"), Chart2 against gC ("N of spikes", "nu_Last").
struct FIPoints {
  double IC = 0, gC = 0;
  std::array<bool, 6> HasISI{};     // ISI[i] > 0
  std::array<double, 6> ISIRate{};  // Hz
  std::int32_t SpikeCount = 0;
  double nu_Last = 0;  // Hz
};

struct FISink {
  std::function<void()> ShowForm{};  // the F-I window shown
  std::function<void(std::int32_t n)>
      ShowSweep{};  // sweep n read and analysed: shown as "Smpl" n with its spikes
  std::function<void(const FIPoints&)> AddPoints{};
};
extern FISink FISinks;

// The directory of the open result set, ending in "/"; "" before the first ResetOutputFiles and after one
// that failed (then no lines are appended anywhere until a set is created whole).
extern std::string ResultDir;

// Opens a result set in the current directory: DataDir and ResultDir := it followed by "/", and the eleven
// files are created empty. False, with a message naming the file, when one cannot be created.
bool ResetOutputFiles();

// The values one sweep's lines are made of.
struct FISweepValues {
  double gC = 0, IC = 0, gN = 0, IN = 0;
  double nu_Last = 0;
};
// The eleven files' text for the sweep just analysed (the per-spike arrays), CR LF line ends; false when a
// field is not finite (then nothing of the sweep is written).
bool FISweepLines(const FISweepValues& v, std::array<std::string, 11>& lines);

// Every sweep of the loaded recording: read, spikes detected, shown, rates derived, points added, lines
// appended to the result set. False when the run was refused or stopped (a message says why); sweeps done
// before a stop keep their lines.
bool BuildFICurves();
// The same inside a run already held (the directory batch).
bool BuildFICurvesInRun();

}  // namespace Main
