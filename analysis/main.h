#pragma once
// Tracedeck's run procedures (unit main): the header of the chosen data format, one sweep read into the store
// (and smoothed), the nominal input of a sweep, the options copied into the analysis globals. The window
// copies its controls into `Options` before it runs any of them; results and requests for the window go
// through `Sink`. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>

namespace Main {

// Items of the format box.
enum DataFormat : std::int32_t { kOldBrenkFormat = 0, kNewBrenkFormat = 1, kVelmoFormat = 2 };

// The F-I options of the "Options" tab.
struct FIOptions {
  double BridgeMin = 0;            // "to be >": a table recording is analysed only when this <= HeaderBridge
  double LimitInterval = 8888888;  // ms, longest analysis window
  bool CutTrain = true;            // "Cut spike train if ISI changes in N times"
  double CutFactor = 5;            // N
  double nuLastMinSpikes = 2;      // "Calculate nu_Last if number of spikes >"
  bool nuLastLastThird = false;    // "Calculate nu_Last on last 1/3 of stim. period"
  bool nuLastLastTwoThirds = false;  // "Calculate nu_Last on last 2/3 of stim. period"
};

// The values of TForm1's controls the procedures read, as the controls show them (ms where they show ms).
struct ViewerOptions {
  std::int32_t Format = kVelmoFormat;  // ComboBox2.ItemIndex
  double n_Draw = 1;
  double V_min = -35;             // mV
  double dVdt_min = 15;           // mV/ms
  double d2Vdt2_min = 10;         // mV/ms^2
  double TimeWindow = 50;         // ms
  double AHPFast_dVdt_min = -10;  // mV/ms
  double TimeSincePeak = 5;       // ms
  double CurvatureScale = 2;      // mV/ms
  double Skip = 30;               // every Skip-th table row is kept
  bool Filter = false;            // smooth the potential after reading
  double FilterScale = 0.1;       // ms
  double Iterations = 2;
  double n_Pointer = 40;  // statistics marker every n_Pointer samples
  FIOptions FI;
};
extern ViewerOptions Options;

// What the window receives. Every member may be left empty.
struct ViewerSink {
  std::function<void(const std::string&)> Message{};
  std::function<void()> ProcessEvents{};
  std::function<void()> ShowFileList{};  // TForm4 shown (the list of Clampdeck's recordings)
};
extern ViewerSink Sink;

// The other laboratory's readers, which live with the recordings. Each returns false with a message when it
// cannot read; an unset one refuses its format.
struct BrenkReaders {
  std::function<bool(std::string& message)> ReadHeaderOldFormat{};
  std::function<bool(std::string& message)> ReadHeaderNewFormat{};
  // Both tables of sweep n, every `skip`-th row.
  std::function<bool(std::int32_t n, std::int32_t skip, std::string& message)> ReadSweepColumns{};
  std::function<void(std::int32_t n, double& G, double& I)> BrenkSweepInput{};
};
extern BrenkReaders Brenk;
// The readers of recordings/BrenkFormats, which Brenk holds from the start.
BrenkReaders TableReaders();

void Tell(const std::string& message);
void ProcessEvents();

// "Skip" as a row step: below 1 is 1.
std::int32_t SkipRows();

// The options into the analysis globals: n_Draw (at least 1), SpikeCriteria, AHPFastCriteria (ms -> s), the
// curvature scale.
void PickAnalysisOptions();

// PickAnalysisOptions, then the header of the chosen format (the Clampdeck format shows its list). False when
// the format has no header to give (cancelled, unreadable, unknown format); the message has been told.
bool ReadHeaderByFormat();
bool ShowFileList();

// Clampdeck format: the recording RecordingNames[n] read and stored as sweep n. False (sweep unchanged) when
// it has no name or cannot be read.
bool ReadRecordingSweep(std::int32_t n);

// Smooths plane p of sweep n in place, forward and backward, "Iterations" times with the time constant
// "Filter scale". A factor SweepDt/scale of 2 or more would never settle: the sweep is then left as it is.
void FilterSweep(std::int32_t p, std::int32_t n);

// Sweep n by the chosen format, smoothed when "Filter" is on; a firing-clamp recording has its meander
// reconstructed through `ReconstructMeander`. False when the sweep could not be read.
bool ReadSweep(std::int32_t n);
extern std::function<void(std::int32_t n)> ReconstructMeander;

// Nominal conductance and current of sweep n (g/G_L and I/G_L for Clampdeck recordings).
void RecordingInput(std::int32_t n, double& G, double& I);
void SweepInput(std::int32_t n, double& G, double& I);

// The loaded sweeps come from a Clampdeck recording made with the firing clamp. The flag comes from a
// Clampdeck parameter file, so it never applies to the other laboratory's tables.
bool IsFiringClampSweep();

// One viewer run at a time: the F-I analysis, the batch and the statistics walk process window messages, and
// a command arriving meanwhile that would start another run, load recordings or change directory must do
// nothing. The window asks RunInProgress() before such commands.
bool RunInProgress();
class RunScope {
 public:
  RunScope();  // Entered() is false when another run is in progress
  ~RunScope();
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
  bool Entered() const { return entered_; }

 private:
  bool entered_;
};

}  // namespace Main
