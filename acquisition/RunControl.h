#pragma once
// Run control: the main window's commands that run traces ("Run Once", "Run Series", "Stop", the patching
// loop, the thread mode) and those that touch the recordings of the cell directory (loading one back,
// deleting one), as plain functions over the trace engine and the recording writer.
//
// One rule holds for all of them: while any trace runs, in either mode, every command that would start
// another trace, load or delete a recording or change the directory does nothing and returns false (Running()
// tells the windows). "Stop" always acts.
//
// The thread mode: StartThreadTrace copies the window's settings in the calling (GUI) thread, sets
// IfInThread, and runs the trace, the plot (through the sink's synchronised call) and the writing in an
// AcquisitionThread. While it runs, the engine's label and refusal sinks are handed to the GUI thread through
// RunSink::Queue and the window copy and message processing are switched off. The thread's last act is
// RunSink::ThreadFinished, which must make the GUI thread call FinishThreadTrace: that joins the thread, puts
// the sinks back, clears IfInThread and starts the next trial of a thread series or returns to idle.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace RunControl {

// What the windows do for run control. Unset members do nothing. All are called in the GUI thread except
// PlotTraceSynchronised and ThreadFinished (called by the acquisition thread) and Queue (either thread).
struct RunSink {
  std::function<void(bool busy)> Busy;  // the busy indicator and the run buttons
  std::function<void()> ProcessMessages;
  std::function<void()> PlotTrace;  // the "Measure" plots of the trace arrays (processes messages)
  std::function<void()> PlotArtifacts;
  std::function<void()> PlotNaKTraces;
  std::function<void()> ClearPlots;  // before a thread trace
  // Why the window's controls cannot start a trace (a zero divisor, naming the control), or empty. Asked
  // before every trace; a refusal goes to EngineSinks::TraceRefused.
  std::function<std::string()> ControlsRefusal;
  std::function<void(const std::string&)> Message;
  std::function<void()> PatchingEnded;  // "Patching" caption back, the patching panel hidden
  std::function<void(const std::vector<std::string>&)> SetRecordings;  // the recording list anew
  // Runs `call` in the GUI thread later (a queued call); from any thread.
  std::function<void(std::function<void()> call)> Queue;
  // From the acquisition thread: PlotTrace run in the GUI thread; returns when it has run.
  std::function<void()> PlotTraceSynchronised;
  // From the acquisition thread, its last act: the GUI thread must call FinishThreadTrace.
  std::function<void()> ThreadFinished;
  // The main window's page control: the page shown, and showing one (RunOnce shows its trace on "Measure").
  std::function<int()> CurrentPage;
  std::function<void(int page)> ShowPage;
};
void SetSink(RunSink sink);
const RunSink& Sink();

// True while a command holds the acquisition: a trace, a series, patching, a thread trace, or the loading or
// deleting of a recording.
bool Running();
// True while an acquisition thread exists (from its start to FinishThreadTrace).
bool ThreadTraceRunning();

// True from the start of a run command's first trace to the end of its last recording (RunOnce, RunSeries,
// patching, the thread mode): the settings belong to the traces then. An edit of the window changes only its
// control meanwhile, and reaches the globals when the command has ended or at the next trace start, which
// copies every control. The recordings describe the settings each trace started with.
bool SettingsHeld();

// Pages of the main window that RunOnce shows.
inline constexpr int kMeasurePage = 0;
inline constexpr int kNaAndKPage = 5;

// The longest patching loop, in traces.
inline constexpr std::int32_t kMaxPatchingTraces = 600;

// What a RunOnce did: whether its trace ran, and the trace file name it was written under (empty when
// "Write in files" is off, the trace was not plotted or the writing failed). writeFailure says what failed
// when it was to be written and was not, or not whole (its trace file may be on disk without its ".par").
// A RunOnce refused (busy, or the trace could not start) ran nothing.
// cardEnded: the card ended the trace before its last step (gone, silent, unable to pace); what it recorded
// is written and listed, but it is shorter than asked and no sample of a procedure that expects the whole
// trace.
struct TraceOutcome {
  bool ran = false;
  bool cardEnded = false;
  std::string writtenName;
  std::string writeFailure;
};

// One trace, plotted and written (unless "No plots in the Background mode"), shown on the "Measure" page; a
// command started from "Na and K channels" returns to that page.
TraceOutcome RunOnce();

// Trials 1 .. SeriesLength (as the last trial's initialisation set it), each plotted, written, analysed and
// kept in ResultsOfTrial while TraceNumber <= 200. Every trial runs the protocol of the first (the series'
// length and steps are that protocol's); the other controls are copied at each trial's start. Ends early,
// returning false, when a trial is refused, its recording could not be written (one message says what
// failed), or the card ended a trial (its recording is written; it is neither analysed nor kept in
// ResultsOfTrial).
bool RunSeries();
// i_end := 0 and SeriesLength := 0: the running trace ends after its current step, a series after its
// current trace. Patching goes on.
void Stop();

// Repeated traces, plotted, never written, until StopPatching, kMaxPatchingTraces traces or a trace the card
// ended or refused; then PatchingEnded.
bool RunPatching();
void StopPatching();  // the loop ends after its current trace
bool PatchingActive();

// Thread mode. Both return at once; false when busy or when the arrays cannot be had.
bool StartThreadTrace();
bool StartThreadSeries();
void FinishThreadTrace();
// The program is ending: a running thread trace is stopped and joined (its recording is still written).
void EndThreadTrace();

// A recording of the list back into the trace arrays, plotted, with PostTraceAnalysis. False when busy or not
// loaded.
bool LoadRecording(const std::string& traceName);
// Deletes the recording at `row` of the list showing `shownNames` (its trace and parameter files and its two
// lines of "ListOfFiles") once `confirm`, when given, has said yes to the question naming the recording and
// its files; the list is then shown anew. A list that no longer matches is only reported and shown anew; a no
// leaves everything as it was. False when busy, declined, or the recording is still listed (a file the
// system would not delete is named in a warning).
bool DeleteRecording(int row, const std::vector<std::string>& shownNames,
                     const std::function<bool(const std::string& question)>& confirm = {});

// The step index of the last step the last trace ran; RunOnce and the others make i_end this value when Stop
// lowered it, so the recording keeps every step that ran.
std::int32_t KeepStepsRun();

// The acquisition thread of the thread mode: created suspended (Resume starts it), run at normal priority;
// its owner joins it when ThreadFinished has been seen.
class AcquisitionThread {
 public:
  AcquisitionThread() = default;
  ~AcquisitionThread();
  AcquisitionThread(const AcquisitionThread&) = delete;
  AcquisitionThread& operator=(const AcquisitionThread&) = delete;
  void Resume();
  void Join();

 private:
  void Execute();
  std::thread thread_;
};
extern std::unique_ptr<AcquisitionThread> AcqThreadObject;

}  // namespace RunControl
