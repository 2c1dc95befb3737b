#pragma once
// The firing-clamp batch: every selected recording read, made current and, when it is a firing-clamp
// recording and the firing-clamp pages are shown, analysed, plotted, added to the calibration table,
// approximated and estimated. The viewer's list of files, its tolerance values and the acquisition's
// calibration wizard all start it here; what it did comes back as one outcome. GUI thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "Unit5.h"

namespace AnalyzeFC {

// The status texts of the "Firing-Clamp" tab, in the order the batch reaches them.
inline constexpr const char* kStatusRead = "Read selected files";
inline constexpr const char* kStatusAnalyze = "Analyze_FC";
inline constexpr const char* kStatusDraw = "Draw_FC";
inline constexpr const char* kStatusCorrelations = "Draw and write correlations";
inline constexpr const char* kStatusNoApproximation = "No Approximation";
inline constexpr const char* kStatusApproximation = "Approximation";
inline constexpr const char* kStatusNoEstimation = "No Estimation";
inline constexpr const char* kStatusEstimation = "Estimation";
inline constexpr const char* kStatusDone = "Done";

// Pages of the main window's page control that the batch looks at.
enum class BatchPage { Plots, FiringClamp, ApproximateFC, Other };

// The check boxes of the "Firing-Clamp" tab and the averaging window of the estimations window.
struct BatchOptions {
  bool WriteInFile = false;  // "Write in file": append every recording's meanders to the calibration table
  bool Approximate = true;   // "Approximate": fit the surfaces, estimate when the estimations window is shown
  double AverageDt = 250;    // "dt_av ,ms="
};

// What the batch asks of the windows. Every member may be left empty.
struct BatchHost {
  std::function<void(const std::string&)> Status{};   // the status label of the "Firing-Clamp" tab
  std::function<void(const std::string&)> Message{};  // refusals and warnings for the user
  // Reads every selected recording into the sweep store and draws sweep 1; the number of sweeps read (0 when
  // nothing was read).
  std::function<std::int32_t()> ReadSelectedFiles{};
  std::function<BatchPage()> ShownPage{};
  std::function<void(BatchPage)> ShowPage{};
  // Asked at each estimation step, after the approximation may have shown the window.
  std::function<bool()> EstimationsVisible{};
  std::function<void(const Unit5::Averages&)> ShowAverages{};
  // Empties the estimations window's estimates and averages: a recording that was not estimated must not
  // show the previous one's beside its own true input.
  std::function<void()> ClearEstimations{};
};

// Why a batch was started: a click in the list of files, a changed tolerance value or the calibration
// wizard. A tolerance change never appends calibration rows.
enum class BatchRequest { ListClick, ToleranceChange, Wizard };

// Why a batch ended before its last recording, or never began.
enum class BatchStop {
  Done,           // it went through every recording read
  NothingRead,    // no recording was read
  Approximation,  // the surfaces could not be fitted (no calibration table)
  WriteFailed,    // the calibration table could not be appended to, or "Equations.txt" not written
  Queued,         // a batch is running: this request runs once, after it
  Busy,           // a batch is running and the wizard's request was refused
};

// A recording that gave nothing while the batch went on through the others; the outcome keeps the last
// such. Calibrating without estimating, such a recording is named and skipped instead (the others' rows make
// the table, and the caller counts them), as one without a meander is.
enum class Shortfall {
  None,
  NotFiringClamp,   // a current-clamp recording among those estimated: it has no meander to estimate
  NoMeander,        // an estimated recording has no complete meander: its estimates are empty
  NoEstimate,       // an estimated recording's meanders all gave I = G = 0 (no convergence or compensation)
  RecordingFailed,  // a recording could not be read, reconstructed, analysed or estimated
};

struct BatchOutcome {
  std::int32_t read = 0;               // sweeps read
  std::int32_t analysed = 0;           // firing-clamp recordings analysed
  std::int32_t meanders = 0;           // complete meanders of the recordings analysed
  std::int32_t rowsAppended = 0;       // calibration rows appended
  std::int32_t estimated = 0;          // recordings of which at least one meander gave an estimate
  std::int32_t meandersEstimated = 0;  // meanders that gave an estimate
  bool splitEstimated = false;         // the last estimation split G into GE and GI
  std::int32_t noMeander = 0;          // firing-clamp recordings without a complete meander, estimated or not
  // Recordings that could not be read, reconstructed, analysed or estimated; calibrating, each is named in
  // the messages and skipped, as one without a meander is: the others' rows make the table.
  std::int32_t failed = 0;
  std::int32_t lastSweep = 0;  // the sweep reached when it stopped
  BatchStop stop = BatchStop::Done;
  Shortfall shortfall = Shortfall::None;
  std::string status;  // the last status shown
  // What the user was told: why it stopped, or else what the recording that gave nothing (named) gave.
  std::string why;
  // Every recording went through and gave what was asked of it.
  bool Completed() const { return stop == BatchStop::Done && shortfall == Shortfall::None; }
};

inline constexpr const char* kBatchBusy =
    "A firing-clamp analysis is running: wait until its status says \"Done\" and start again.";

// Runs the batch. A list click or tolerance change arriving while a batch runs (the batch processes window
// messages) is kept and run once after it, with the options and host it came with; a wizard request then is
// refused (Busy) with kBatchBusy. The caller decides whether it may start beside another viewer run (the
// viewer's StartRun refuses then); the batch counts as a run while it goes.
BatchOutcome RunFiringClampBatch(const BatchOptions& options, const BatchHost& host,
                                 BatchRequest request = BatchRequest::ListClick);

bool FiringClampBatchRunning();

}  // namespace AnalyzeFC
