#pragma once
// Tracedeck's run procedures (unit main): the header of the chosen data format, one sweep read into the store
// (and smoothed), the nominal input of a sweep, the options copied into the analysis globals, the sweep drawn
// with its protocol's command and its spikes, the phase-plane and dI/dV plots, the recordings chosen in the
// list of files loaded as sweeps. The window copies its controls into `Options` before it runs any of them;
// results and requests for the window go through `Sink` (one bulk point list per series). GUI thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recordings/FileResult.h"

namespace AnalyzeFC {
enum class BatchRequest;
}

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
  // Drawing.
  double Smpl = 1;                // sweep shown
  bool ShowCommand = true;        // "Show command I and G"
  bool AlignToStimuli = false;    // on the current chart
  bool AlignToStimuliFC = false;  // on the firing-clamp chart: the stimulus times are read too
  double LissajousStart = 20;     // ms, "Window of analysis"
  double LissajousEnd = 20;       // ms
  double TauFilt = 1;             // ms, dI/dV smoothing; 0 or less: none
  bool LissajousShown = false;    // the "Lissajous" page is the one shown
  // Offline electrode compensation, copied into FC at every sweep read (the last four from the estimations
  // window; 0 while it is absent).
  double G1 = 0, C1C = 0, TauIfilt_us = 0;
  double DelayIreal = 5, DelayMeander = 5, DelayV = 8;
  double JunctionV = 0, OffsetI = 0, OffsetG = 0, FilterW = 0;
};
extern ViewerOptions Options;

// The series the drawing procedures fill, by their window names.
enum class Series : int {
  V,               // Series1 "V, exp."
  Ireal,           // Series2 "Ireal, exp."
  Icom,            // Series31 "Icom, exp."
  I,               // Series18 "I"
  G,               // Series19 "G"
  IvsV,            // Series10 "I vs. V"
  IrealVsV,        // Series22 "Ireal vs. V"
  IrealMeanderVm,  // Series23 "Ireal-Meander vs. Vm"
  IvsVm,           // Series24 "I vs. Vm"
  VdVdt,           // Series11 "V-dVdt"
  dIdVm,           // Series25 "dI/dVm"
  dIrealdVmPos,    // Series26 "dIreal/dVm at PosPulse"
  Spikes,          // Series6 "Spikes"
  Vav,             // Series7 "Vav"
  WidthAP,         // Series8 "WidthAP"
  VT,              // Series9 "VT"
  VAHP,            // Series20 "VAHP"
  VAHPfast,        // Series21 "VAHPfast"
  Count
};

struct SeriesPoints {
  std::vector<double> x, y;
  void Clear() {
    x.clear();
    y.clear();
  }
  void Add(double px, double py) {
    x.push_back(px);
    y.push_back(py);
  }
};

// What the window receives. Every member may be left empty.
struct ViewerSink {
  std::function<void(const std::string&)> Message{};
  std::function<void()> ProcessEvents{};
  std::function<void()> ShowFileList{};  // TForm4 shown (the list of Clampdeck's recordings)
  // Replaces every point of a series; the lists are reused from run to run.
  std::function<void(Series, const SeriesPoints&)> Draw{};
  std::function<void(const std::string&)> Status{};     // the firing-clamp tab's status label
  std::function<void(double G, double I)> ShowInput{};  // "g_Clamped", "I_Clamped"
  std::function<void(std::int32_t)> SetSmpl{};          // "Smpl" shown without a new read
  std::function<void()> ShowDIdVChart{};
  std::function<void()> SpikesFound{};  // the spikes of the current sweep are in Analyzer's arrays
};
extern ViewerSink Sink;

// What other units do for the viewer. An unset hook disables its menu item or button, or (inside a run) does
// nothing.
struct Hooks {
  std::function<bool()> ChooseOldFormatFiles, ChooseNewFormatDirectory;
  // x (ms) measured from the last stimulus before it; the index is carried from point to point.
  std::function<double(double x, std::int32_t& stimulusIndex)> TimeSinceLastStimulus;
  std::function<void()> ResetOutputFiles, BuildFICurves, TreatAllDirs, AnalyzeStatistics, SuperimposeSpikes;
  // Why the batch is asked for decides whether a batch already running keeps the request for after it.
  std::function<bool(AnalyzeFC::BatchRequest)> RunFiringClampBatch;
  std::function<void()> ClearFCSeries, WriteCalibrationTableClean, WriteTrueIG, ApproximateAndWriteEquations;
  std::function<void()> DrawApproximatedVsTrue, DrawLattices, RescaleLattices, WriteLattices;
};
Hooks& TheHooks();

// The other laboratory's readers, which live with the recordings: Done (with a note, or none) or Failed; an
// unset one refuses its format.
struct BrenkReaders {
  std::function<Files::Result()> ReadHeaderOldFormat{};
  std::function<Files::Result()> ReadHeaderNewFormat{};
  // Both tables of sweep n, every `skip`-th row.
  std::function<Files::Result(std::int32_t n, std::int32_t skip)> ReadSweepColumns{};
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
// it has no name, cannot be read, or the names belong to another directory than the current one.
bool ReadRecordingSweep(std::int32_t n);

// Smooths plane p of sweep n in place, forward and backward, "Iterations" times with the time constant
// "Filter scale", by the rule of SmoothingFactor; a sweep it leaves as it is is told through the warnings
// and the status line.
void FilterSweep(std::int32_t p, std::int32_t n);

// The rule of MathMy::FirstOrderFactor for the smoothers a user sets (a sweep's "Filter", the dI/dV's
// "tau_filt, ms"): each step moves by the factor a = sample interval / time constant (`step` and `scale` in
// one unit, `toMs` ms to that unit), which settles only for a below 2. For a time constant above 0, `factor`
// is a; where a is 2 or more (or no number) nothing is smoothed: `factor` is 1, which leaves every value as
// it is, and `note` says that `subject` is not smoothed and why, naming the control.
struct Smoothing {
  double factor = 1;
  std::string note;
};
Smoothing SmoothingFactor(double step, double scale, double toMs, const std::string& subject,
                          const char* control);

// Sweep n by the chosen format, smoothed when "Filter" is on, the ten compensation settings copied into FC; a
// firing-clamp recording has its meander reconstructed through `ReconstructMeander` (false when it refused
// the recording: FC then holds no sweep). False when the sweep could not be read.
bool ReadSweep(std::int32_t n);
extern std::function<bool(std::int32_t n)> ReconstructMeander;

// Nominal conductance and current of sweep n (g/G_L and I/G_L for Clampdeck recordings).
void RecordingInput(std::int32_t n, double& G, double& I);
void SweepInput(std::int32_t n, double& G, double& I);

// Whether FC holds the recording now stored as sweep n: set by ReadSweep's reconstruction, cleared whenever
// sweep n is stored without it.
bool FCHoldsSweep(std::int32_t n);

// Refusal of options that would divide by zero or overflow a count, naming the control; empty when a run may
// start.
std::string OptionsRefusal();
// The sweep a run shows: Trunc("Smpl") limited to 1..NumberOfSweeps (1 without sweeps).
std::int32_t LimitedSweep(double smpl);

// Sweep n on the potential and current charts, every Skip-th sample (at most 560000 a series), with the
// protocol's command I and G; its nominal input shown.
void DrawSweep(std::int32_t n);
// The spikes of the last analysed sweep over it: peaks, mean interspike potentials, widths, thresholds, AHPs
// and fast AHPs; all but the thresholds measured from the last stimulus when "Align to stimuli" is on.
void DrawSpikes();
// The complete display of the sweep chosen in "Smpl": header, sweep, stimuli, drawing, spikes, phase plane.
// Clampdeck format with no sweep loaded from the current directory (none yet, or the directory changed):
// the first recording of the current list of files is read as sweep 1; with none to read the charts are
// cleared and the status says so. A sweep that cannot be read leaves the sweep shown, and "Smpl", as they
// were.
bool ReadAndDrawData();
// Sweep n, read already, becomes the one shown: "Smpl", the charts, its spikes and the phase plane.
void ShowSweepRead(std::int32_t n);
// Phase-plane plots of the "Lissajous" tab inside the analysis window, of sweep "Smpl" (limited to the sweeps
// loaded); empty while no sweep is shown (after the charts were cleared).
void DrawLissajous();
// dI/dVm of the firing-clamp reconstruction inside the analysis window, likewise.
void DrawDIdV();
// The recordings at `selectedRows` of the list showing `names` loaded as sweeps 1.., then the first drawn.
// A sweep's name changes only with its samples: when the first recording cannot be read, the store, its
// names, NumberOfSweeps and "Smpl" stay as they were.
bool ReadSelectedFiles(const std::vector<int>& selectedRows, const std::vector<std::string>& names);

// The loaded sweeps come from a Clampdeck recording made with the firing clamp. The flag comes from a
// Clampdeck parameter file, so it never applies to the other laboratory's tables.
bool IsFiringClampSweep();

// One viewer run at a time: the F-I analysis, the batch and the statistics walk process window messages, and
// a command arriving meanwhile that would start another run, load recordings or change directory must do
// nothing. The window asks RunInProgress() before such commands.
bool RunInProgress();
// How many runs have been entered since the program started: tells one run from the next.
std::uint64_t RunsEntered();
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
