#include "RunControl.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include "Acquisition.h"
#include "Background.h"
#include "EngineSinks.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "NaKSubprotocol.h"
#include "PP_Analysis.h"
#include "Reading.h"
#include "RealTime.h"
#include "Writing.h"
#include "platform/text/Sentences.h"

namespace RunControl {

using namespace Init_DC;

std::unique_ptr<AcquisitionThread> AcqThreadObject;

namespace {

RunSink sink;
std::atomic<bool> running{false};
std::atomic<bool> settingsHeld{false};
std::atomic<bool> patchingGoOn{false};
std::atomic<bool> patchingActive{false};

// Thread mode. Written by the GUI thread before the thread starts and read after it is joined, except the
// atomics.
bool threadSeries = false;
bool threadTraceRan = false;
std::string threadWriteFailure;
std::atomic<bool> threadDone{false};
std::atomic<bool> programEnding{false};

// The directory the recordings of the running command go to: the one current when it started.
std::filesystem::path traceDirectory;

// The settings of the trace now running, taken by the thread that runs it when its loop is about to start,
// and read by the same thread when it writes the recording.
Writing::TraceSettings traceSettings;

template <class F, class... Args>
void Call(const F& f, Args&&... args) {
  if (f) f(std::forward<Args>(args)...);
}

void Tell(const std::string& message) {
  if (!message.empty()) Call(sink.Message, message);
}

bool TryHold() {
  bool expected = false;
  return running.compare_exchange_strong(expected, true);
}

// The acquisition is held from a successful TryHold to the end of this scope; the settings too when the
// command runs traces.
class Hold {
 public:
  explicit Hold(bool showBusy, bool holdSettings = false) : showBusy_(showBusy) {
    if (holdSettings) settingsHeld.store(true);
    if (showBusy_) Call(sink.Busy, true);
  }
  ~Hold() {
    settingsHeld.store(false);
    running.store(false);
    if (showBusy_) Call(sink.Busy, false);
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  bool showBusy_;
};

bool ControlsRefuse() {
  if (!sink.ControlsRefusal) return false;
  const std::string why = sink.ControlsRefusal();
  if (why.empty()) return false;
  if (EngineSinks::TraceRefused) {
    EngineSinks::TraceRefused(why);
  } else {
    Tell(why);
  }
  return true;
}

// A series runs the protocol of its first trial to its end: its length and its steps are that protocol's, and
// a "Protocol" chosen meanwhile is the next command's. Every other control is copied at each trial's start.
// Set from the series' start to its end, in the GUI thread; read by the thread that runs a trial, which
// starts after the write.
bool seriesRunning = false;
std::optional<std::int32_t> seriesProtocol;

void BeginSeries() {
  seriesRunning = true;
  seriesProtocol.reset();
}

void EndSeries() {
  seriesRunning = false;
  seriesProtocol.reset();
}

// Right after the window's controls are copied for a trace, in the thread that runs it: in a series, in the
// GUI thread or the thread mode alike, the first trial's "Protocol" is kept and every later trial runs it
// again. Outside a series nothing.
void ApplySeriesProtocol() {
  if (!seriesRunning) return;
  if (!seriesProtocol) {
    seriesProtocol = Measurement::Choices.ProtocolItemIndex;
  } else {
    Measurement::Choices.ProtocolItemIndex = *seriesProtocol;
  }
}

// The trace about to run leaves its settings in traceSettings when its loop starts.
void TakeSettingsAtTraceStart() {
  traceSettings = {};
  EngineSinks::ControlsCopied = ApplySeriesProtocol;
  EngineSinks::TraceStarted = [] { traceSettings = Writing::CaptureTraceSettings(); };
}

// What a trace that ran could not do - steps past the arrays not recorded, a model neuron stopped as
// unstable - told to the warnings window and the status line, from the thread that ran it.
void ReportTraceEnd() {
  std::string text = Measurement::UnrecordedStepsReport();
  if (const std::string stopped = Na_and_K::StoppedNeurons(); !stopped.empty())
    text += (text.empty() ? "" : "\n") + stopped;
  if (text.empty()) return;
  EngineSinks::Notify(EngineSinks::Warning, text);
  EngineSinks::Notify(EngineSinks::Label85, text);
}

// One trace of the GUI thread; false when refused.
bool RunOneTrace() {
  if (ControlsRefuse()) return false;
  TakeSettingsAtTraceStart();
  if (!RealTime::RunTrace()) return false;
  ReportTraceEnd();
  return true;
}

void CaptureDirectory() {
  std::error_code ec;
  // A trace starts in the cell directory whatever directory the viewer's windows browsed meanwhile, so no
  // recording lands away from its cell's list.
  if (!Writing::CellDirectory.empty() &&
      !std::filesystem::equivalent(std::filesystem::current_path(ec), Writing::CellDirectory, ec)) {
    std::error_code enter;
    std::filesystem::current_path(Writing::CellDirectory, enter);
  }
  traceDirectory = std::filesystem::current_path(ec);
}

// The writer names its files relative to the current directory: that must still be the directory of the
// trace start.
// `last` is the last step the trace ran: a "Stop" pressed while the trace was plotted lowered i_end again,
// and the recording keeps every step all the same.
// In the thread mode the GUI thread does not touch the current directory while the thread runs.
// The caller tells a failure (in the GUI thread).
Writing::WriteOutcome WriteTrace(std::int32_t last) {
  if (i_end.load() < last) i_end.store(last);
  std::error_code ec;
  if (!traceDirectory.empty() && std::filesystem::current_path(ec) != traceDirectory) {
    std::filesystem::current_path(traceDirectory, ec);
    if (ec) {
      Writing::WriteOutcome failed;
      failed.status = Files::Status::Failed;
      failed.message = "The recording cannot be written: its directory \"" + traceDirectory.string() +
                       "\" cannot be entered (" + ec.message() + ").";
      return failed;
    }
  }
  return Writing::WriteTraceFiles(traceSettings, Writing::Now());
}

// A series in the GUI thread ends with its command, however the command ends (an exception included): a later
// trace never runs the protocol of a series gone by.
struct GuiSeries {
  GuiSeries() { BeginSeries(); }
  ~GuiSeries() { EndSeries(); }
  GuiSeries(const GuiSeries&) = delete;
  GuiSeries& operator=(const GuiSeries&) = delete;
};

// The write's failure, then that the series ended there.
std::string SeriesStopped(const std::string& failure, std::int32_t trial) {
  return Sentences::Join(failure, "The series was stopped after trial " + std::to_string(trial) + ".");
}

// ---- The engine's sinks while a thread trace runs

struct EngineSinkSet {
  std::function<void(std::string_view)> Label5, Label27, Label85, TraceRefused, Warning;
  std::function<void()> ProcessPendingMessages, CopyControlsToGlobals, ClearPlots;
};
EngineSinkSet savedEngineSinks;

std::function<void(std::string_view)> QueuedText(const std::function<void(std::string_view)>& f) {
  if (!f || !sink.Queue) return nullptr;
  return
      [f, queue = sink.Queue](std::string_view text) { queue([f, copy = std::string(text)] { f(copy); }); };
}

void EngineSinksForThread() {
  using namespace EngineSinks;
  savedEngineSinks = {
      Label5,    Label27, Label85, TraceRefused, Warning, ProcessPendingMessages, CopyControlsToGlobals,
      ClearPlots};
  Label5 = QueuedText(savedEngineSinks.Label5);
  Warning = QueuedText(savedEngineSinks.Warning);
  Label27 = QueuedText(savedEngineSinks.Label27);
  Label85 = QueuedText(savedEngineSinks.Label85);
  std::function<void(std::string_view)> refused = savedEngineSinks.TraceRefused;
  if (!refused)
    refused = [](std::string_view why) {
      std::fprintf(stderr, "Trace not run: %.*s\n", int(why.size()), why.data());
    };
  TraceRefused = QueuedText(refused);
  if (!TraceRefused) TraceRefused = refused;
  // The window's controls were copied before the thread started; messages are the GUI thread's own.
  ProcessPendingMessages = nullptr;
  CopyControlsToGlobals = nullptr;
  ClearPlots = nullptr;
}

void EngineSinksBack() {
  using namespace EngineSinks;
  Label5 = savedEngineSinks.Label5;
  Label27 = savedEngineSinks.Label27;
  Label85 = savedEngineSinks.Label85;
  TraceRefused = savedEngineSinks.TraceRefused;
  Warning = savedEngineSinks.Warning;
  ProcessPendingMessages = savedEngineSinks.ProcessPendingMessages;
  CopyControlsToGlobals = savedEngineSinks.CopyControlsToGlobals;
  ClearPlots = savedEngineSinks.ClearPlots;
  savedEngineSinks = {};
}

void ThreadIdle() {
  EndSeries();
  settingsHeld.store(false);
  running.store(false);
  Call(sink.Busy, false);
}

// One trial of the thread mode, TraceNumber already set. False (and idle) when it could not start.
bool StartThreadTrial() {
  if (ControlsRefuse()) {
    ThreadIdle();
    return false;
  }
  if (!Measurement::ClearTraceArrays()) {
    Tell("Not enough memory for the trace arrays.");
    ThreadIdle();
    return false;
  }
  Call(sink.ClearPlots);
  // Everything the thread reads of the window is copied here, in the GUI thread.
  NoPlotsInBackground = false;
  EngineSinks::Notify(EngineSinks::CopyControlsToGlobals);
  EngineSinksForThread();
  TakeSettingsAtTraceStart();
  threadDone.store(false);
  threadTraceRan = false;
  threadWriteFailure.clear();
  IfInThread.store(1);
  AcqThreadObject = std::make_unique<AcquisitionThread>();
  AcqThreadObject->Resume();
  return true;
}

bool StartThreadMode(bool series) {
  if (!TryHold()) return false;
  settingsHeld.store(true);
  Call(sink.Busy, true);
  threadSeries = series;
  if (series) BeginSeries();
  programEnding.store(false);
  CaptureDirectory();
  TraceNumber = 1;
  return StartThreadTrial();
}

}  // namespace

void SetSink(RunSink s) {
  sink = std::move(s);
}

const RunSink& Sink() {
  return sink;
}

bool Running() {
  return running.load();
}

bool ThreadTraceRunning() {
  return AcqThreadObject != nullptr;
}

bool SettingsHeld() {
  return settingsHeld.load();
}

std::int32_t KeepStepsRun() {
  const std::int32_t last = StepIndex;
  if (last > i_end.load()) i_end.store(last);
  return i_end.load();
}

TraceOutcome RunOnce() {
  TraceOutcome outcome;
  if (!TryHold()) return outcome;
  const int page = sink.CurrentPage ? sink.CurrentPage() : kMeasurePage;
  Call(sink.ShowPage, kMeasurePage);
  {
    Hold hold(true, true);
    Call(sink.ProcessMessages);
    IfInThread.store(0);
    TraceNumber = 1;
    CaptureDirectory();
    if (RunOneTrace()) {
      outcome.ran = true;
      outcome.cardEnded = Acquisition::CardEndedTrace();
      const std::int32_t last = KeepStepsRun();
      if (!NoPlotsInBackground) {
        Call(sink.PlotTrace);
        if (If_KillArtifacts == 1) Call(sink.PlotArtifacts);
        if (If_NaAndK == 1) Call(sink.PlotNaKTraces);
        Writing::WriteOutcome written = WriteTrace(last);
        outcome.writtenName = written.IsDone() ? written.traceName : std::string();
        outcome.writeFailure = written.IsDone() ? std::string() : std::move(written.message);
        Tell(outcome.writeFailure);
      }
    }
  }
  if (page == kNaAndKPage) Call(sink.ShowPage, kNaAndKPage);
  return outcome;
}

bool RunSeries() {
  if (!TryHold()) return false;
  bool ranAll = true;
  {
    Hold hold(true, true);
    Call(sink.ProcessMessages);
    IfInThread.store(0);
    TraceNumber = 0;
    CaptureDirectory();
    const GuiSeries series;
    do {
      ++TraceNumber;
      if (!RunOneTrace()) {
        ranAll = false;
        break;
      }
      const std::int32_t last = KeepStepsRun();
      // An unplotted background trace stored nothing: there is no trace to show or write.
      if (!NoPlotsInBackground) {
        Call(sink.PlotTrace);
        if (const Writing::WriteOutcome written = WriteTrace(last); !written.IsDone()) {
          // An I/O error ends the command: no further trial runs on the cell unrecorded.
          Tell(SeriesStopped(written.message, TraceNumber));
          ranAll = false;
          break;
        }
      }
      // A card that ended a trial would end the next one too; the trial it cut short is no trial to analyse.
      if (Acquisition::CardEndedTrace()) {
        ranAll = false;
        break;
      }
      Measurement::PostTraceAnalysis();
      StoreSeriesTrial(TraceNumber);
      Measurement::PostTraceWait();
    } while (TraceNumber < SeriesLength.load());
  }
  Call(sink.ProcessMessages);
  return ranAll;
}

void Stop() {
  i_end.store(0);
  SeriesLength.store(0);
}

bool RunPatching() {
  if (!TryHold()) return false;
  patchingGoOn.store(true);
  patchingActive.store(true);
  {
    Hold hold(true, true);
    Call(sink.ProcessMessages);
    IfInThread.store(0);
    TraceNumber = 0;
    do {
      ++TraceNumber;
      if (!RunOneTrace()) break;
      KeepStepsRun();
      Call(sink.PlotTrace);
      if (Acquisition::CardEndedTrace()) break;
      Measurement::PostTraceWait();
      if (TraceNumber >= kMaxPatchingTraces) break;
    } while (patchingGoOn.load());
    patchingActive.store(false);
    patchingGoOn.store(false);
    Call(sink.PatchingEnded);
  }
  Call(sink.ProcessMessages);
  return true;
}

void StopPatching() {
  patchingGoOn.store(false);
}

bool PatchingActive() {
  return patchingActive.load();
}

bool StartThreadTrace() {
  return StartThreadMode(false);
}

bool StartThreadSeries() {
  return StartThreadMode(true);
}

void FinishThreadTrace() {
  if (!AcqThreadObject) return;
  AcqThreadObject->Join();
  AcqThreadObject.reset();
  EngineSinksBack();
  IfInThread.store(0);
  PP_Analysis::RedrawAfterThreadTrace();
  const bool written = threadWriteFailure.empty();
  if (!written) {
    const bool moreDue = threadSeries && TraceNumber < SeriesLength.load() && !programEnding.load();
    Tell(moreDue ? SeriesStopped(threadWriteFailure, TraceNumber) : threadWriteFailure);
    threadWriteFailure.clear();
  }
  const bool trialWhole = threadTraceRan && written && !Acquisition::CardEndedTrace();
  if (threadSeries && trialWhole) Measurement::PostTraceAnalysis();
  if (threadSeries && trialWhole && !programEnding.load() && TraceNumber < SeriesLength.load()) {
    ++TraceNumber;
    StartThreadTrial();
    return;
  }
  ThreadIdle();
}

void EndThreadTrace() {
  if (!AcqThreadObject) return;
  programEnding.store(true);
  // The thread may be waiting for its plot in this thread: serve it until the thread is done. Stop again and
  // again: a trace still in its initialisation sets i_end anew.
  while (!threadDone.load()) {
    Stop();
    Call(sink.ProcessMessages);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  FinishThreadTrace();
}

bool LoadRecording(const std::string& traceName) {
  if (!TryHold()) return false;
  bool loaded = false;
  {
    Hold hold(true);
    Call(sink.ProcessMessages);
    loaded = Writing::LoadTraceFile(traceName);
    if (loaded) Measurement::PostTraceAnalysis();
  }
  Call(sink.ProcessMessages);
  return loaded;
}

bool DeleteRecording(int row, const std::vector<std::string>& shownNames,
                     const std::function<bool(const std::string& question)>& confirm) {
  if (row < 0 || !TryHold()) return false;
  bool deleted = false;
  {
    // Held while the user is asked, so no trace starts and writes meanwhile.
    Hold hold(false);
    std::string message;
    const std::string question = Reading::DeletionQuestion({row}, shownNames, message);
    if (!question.empty()) {
      if (confirm && !confirm(question)) return false;
      const Files::Result r = Reading::DeleteRecordings({row}, shownNames);
      deleted = r.IsDone();
      message = r.message;
    }
    Tell(message);
    std::vector<std::string> lines;
    if (const Files::Result listed = Reading::ReadListOfFilesLines(lines); listed.IsFailed())
      Tell(listed.message);
    std::vector<std::string> traces;
    for (const Reading::RecordingPair& p : Reading::PairsOf(lines)) traces.push_back(p.trace);
    FileCount = static_cast<std::int32_t>(std::min<std::size_t>(traces.size(), INT32_MAX));
    Call(sink.SetRecordings, traces);
  }
  Call(sink.ProcessMessages);
  return deleted;
}

// ---- AcquisitionThread

AcquisitionThread::~AcquisitionThread() {
  Join();
}

void AcquisitionThread::Resume() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Execute(); });
}

void AcquisitionThread::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void AcquisitionThread::Execute() {
  bool ran = false;
  try {
    ran = RealTime::RunTrace();
    if (ran) {
      ReportTraceEnd();
      const std::int32_t last = KeepStepsRun();
      Background::FlushLogPoints();
      if (!NoPlotsInBackground) {
        if (!programEnding.load()) Call(sink.PlotTraceSynchronised);
        Writing::WriteOutcome written = WriteTrace(last);
        threadWriteFailure = written.IsDone() ? std::string() : std::move(written.message);
      }
    }
  } catch (const std::exception& e) {
    if (sink.Queue)
      sink.Queue([what = std::string(e.what())] { Tell("The trace ended with an error: " + what); });
  }
  threadTraceRan = ran;
  threadDone.store(true);
  Call(sink.ThreadFinished);
}

}  // namespace RunControl
