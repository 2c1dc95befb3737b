#include "Acquisition.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <string>

#include "ArtMode.h"
#include "EngineSinks.h"
#include "EngineWarnings.h"
#include "Init_DC.h"
#include "KeepPace.h"
#include "NeuronO.h"
#include "TextNumbers.h"

namespace Acquisition {

using namespace Init_DC;

Daq::TaskHandle AITask = Daq::kNoTask;
Daq::TaskHandle AOTask = Daq::kNoTask;
std::int32_t DaqStatus = 0;

const ModelCellDevice ModelCell{ArtMode::ModelCellInit, ArtMode::ModelCellStep};

namespace {

struct DeviceChannels {
  std::string_view inputs, output;
};
constexpr std::array<DeviceChannels, kLastDevice + 1> kChannels{{
    {"", ""},
    {"Dev1/ai0:1", "Dev1/ao0"},
    {"Dev2/ai0:1", "Dev2/ao0"},
    {"Dev3/ai0:1", "Dev3/ao0"},
    {"Dev4/ai0:1", "Dev4/ao0"},
    {"Dev5/ai0:1", "Dev5/ao0"},
}};

bool IsCardDevice(std::int32_t d) {
  return d >= 1 && d <= kLastDevice;
}

// The tasks belong to the backend that opened them, even if the process switches backends meanwhile.
Daq::Backend* openBackend = nullptr;
// Last value handed to the output, so that closing the tasks can put a live output back to 0 V.
double lastOutVolts = 0;
enum class CardEnd { None, Gone, CannotPace, NoReading, NoCommandTaken };

// Why the card ended the running trace; None while it runs on. Once set, no further card call is made.
CardEnd cardEnd = CardEnd::None;
std::int32_t cardEndStatus = 0;
double cardEndSilentMs = 0;  // how long the card had not answered when its silence ended the trace
// Mirrors Label85: true while it shows a card error, so that a failure during a report is not reported again.
std::atomic<bool> reportShowing{false};

// The watch on a card that no longer answers. Successful calls are not timed - the step path reads no clock
// - so a call only marks that it succeeded; the clock is read when a call fails and around a report's pause.
struct NoAnswerWatch {
  bool answeredSinceClock = false;  // a call of this kind succeeded since the last clock reading
  double sinceMs = 0;               // no call of this kind has succeeded since this time
};
NoAnswerWatch readWatch, writeWatch;
double lastClockMs = 0;  // the last reading of the acquisition clock by the card I/O in this trace

void StartWatching() {
  lastClockMs = MonotonicMsNow();
  readWatch = {false, lastClockMs};
  writeWatch = {false, lastClockMs};
}

// The rule that ends a trace on a card that has stopped answering: at a failed read (or write), the trace
// ends when no read (or write) has succeeded for kNoAnswerEndsTraceMs (20 s) on the acquisition clock,
// counted from the trace's start or from the last read (write) that succeeded, the failed calls' own waits
// and the error pauses included. Successful calls are not timed - the step path reads no clock - so the last
// success is taken to be when the failed call that followed it began: that call's return less its whole
// timeout (kCardTimeoutS, 10 s), but never before the last clock reading of the trace (its start, or the end
// of an error pause), which came before that call began. A call that fails at once after a success thus
// counts up to 10 s. A silent card (each read waits its 10 s timeout, then the 3 s pause) ends at its second
// failed read, 23 s after its last scan. A card that refuses every restart at once (a read of 0.1 s and the
// pause: 3.1 s a step) ends at its fifth failed read, 12.5 s on, or at its eighth, 21.8 s on, when the
// trace's start or an earlier pause came just before the first.
// Returns how long no call of the watch's kind has succeeded, in ms.
double NoAnswerFor(NoAnswerWatch& watch) {
  const double now = MonotonicMsNow();
  if (watch.answeredSinceClock) {
    watch.sinceMs = std::max(lastClockMs, now - kCardTimeoutS * 1000);
    watch.answeredSinceClock = false;
  }
  lastClockMs = now;
  return now - watch.sinceMs;
}

// Stop lowers i_end to 0: the pause then ends at once instead of holding the stopped trace.
bool StopPressedSince(std::int32_t iEndBefore) {
  return iEndBefore > 0 && i_end.load(std::memory_order_relaxed) == 0;
}

// The report's pause, on the acquisition clock in slices, letting pending messages run between them so that
// a click on Stop is seen in the GUI thread too.
void PauseUnlessStopped(std::int32_t iEndBefore) {
  const double start = MonotonicMsNow();
  for (double elapsed = 0; elapsed < kErrorPauseMs && !StopPressedSince(iEndBefore);
       elapsed = MonotonicMsNow() - start) {
    SleepForMs(std::min<double>(kStopCheckMs, kErrorPauseMs - elapsed));
    EngineWarnings::DrainAndProcessMessages();
  }
  lastClockMs = MonotonicMsNow();
}

void ReportCardError(std::string_view prefix, std::int32_t status) {
  if (reportShowing.exchange(true)) return;
  // The label goes back to idle however the report ends, or no later error could ever be shown.
  struct BackToIdle {
    ~BackToIdle() {
      reportShowing.store(false);
      try {
        EngineSinks::Notify(EngineSinks::Label85, " ");
      } catch (...) {
      }
    }
  } idle;
  const std::int32_t iEndBefore = i_end.load(std::memory_order_relaxed);
  std::string text(prefix);
  TextNumbers::AppendInt(text, status);
  EngineSinks::Notify(EngineSinks::Label85, text);
  EngineWarnings::DrainAndProcessMessages();
  PauseUnlessStopped(iEndBefore);
}

// The trace ends here as Stop ends it, keeping the steps so far; DaqStop says why.
void EndTraceByCard(CardEnd why, std::int32_t status) {
  cardEnd = why;
  cardEndStatus = status;
  i_end.store(0);
}

// A card that is gone, or cannot pace the loop, would fail every remaining step: such a status ends the trace
// at once.
bool EndsTraceAtOnce(std::int32_t status) {
  if (status == Daq::kDeviceGoneStatus) {
    EndTraceByCard(CardEnd::Gone, status);
    return true;
  }
  if (status == Daq::kCardCannotPaceStatus) {
    EndTraceByCard(CardEnd::CannotPace, status);
    return true;
  }
  return false;
}

// A failed read or write: reported with its pause, unless it ends the trace.
void CallFailed(std::string_view prefix, std::int32_t status, NoAnswerWatch& watch, CardEnd silence) {
  if (EndsTraceAtOnce(status)) return;
  if (const double silentMs = NoAnswerFor(watch); silentMs >= kNoAnswerEndsTraceMs) {
    cardEndSilentMs = silentMs;
    EndTraceByCard(silence, status);
    return;
  }
  ReportCardError(prefix, status);
}

std::string DeviceName(std::int32_t d) {
  return "Dev" + std::to_string(d);
}

// Why the card ended the trace, for the warnings window and the status line.
std::string CardEndSentence(std::int32_t d) {
  std::string text;
  switch (cardEnd) {
    case CardEnd::None:
      return {};
    case CardEnd::Gone:
      text = "The card " + DeviceName(d) + " is gone (unplugged, or its driver unloaded)";
      break;
    case CardEnd::CannotPace:
      text = "The card " + DeviceName(d) +
             " hands its scans over in batches and cannot pace the control loop one scan a step";
      break;
    case CardEnd::NoReading:
    case CardEnd::NoCommandTaken:
      text = "The card " + DeviceName(d) +
             (cardEnd == CardEnd::NoReading ? " gave no reading for " : " took no command for ") +
             TextNumbers::FormatFixed(cardEndSilentMs / 1000, 0, 1) + " s";
      break;
  }
  text += " (status ";
  TextNumbers::AppendInt(text, cardEndStatus);
  text += "): the trace was stopped at step ";
  TextNumbers::AppendInt(text, StepIndex);
  text += " (" + TextNumbers::FormatFixed(CurrentTime, 0, 3) + " ms); the steps run are kept.";
  return text;
}

}  // namespace

std::string_view InputChannels(std::int32_t d) {
  return IsCardDevice(d) ? kChannels[d].inputs : "";
}
std::string_view OutputChannels(std::int32_t d) {
  return IsCardDevice(d) ? kChannels[d].output : "";
}

bool TasksOpen() {
  return openBackend != nullptr;
}

double OutputVolts() {
  // A zero scale or a command that is not finite gives no defined voltage: the output rests at 0 V.
  if (Icom_scale == 0) return 0;
  const double out = (CommandI - Icom_offset) / Icom_scale;
  if (!std::isfinite(out)) return 0;
  // Without a usable potential the safety window cannot be checked.
  if (!std::isfinite(MembraneV)) return 0;
  if (MembraneV > Vmax) return 0;
  if (MembraneV < Vmin) return 0;
  // PreviousV = 0 marks "no previous reading": a first jump does not count.
  if (std::abs(MembraneV - PreviousV) > dVmax && PreviousV != 0) return 0;
  if (std::abs(out) > kCardRangeVolts) return 0;
  return out;
}

namespace {

// Writes the output back to 0 V if it was left live, stops and clears both tasks, and hands back what the
// card has to say about the trace.
std::string CloseTasks(Daq::Backend& card) {
  // A trace ended by Stop or an error may have left a live command on the output.
  if (lastOutVolts != 0 && cardEnd != CardEnd::Gone) {
    const double zero = 0;
    std::int32_t written = 0;
    card.WriteAnalogF64(AOTask, 1, false, kCardTimeoutS, Daq::Val_GroupByChannel, &zero, written);
  }
  lastOutVolts = 0;
  // A set-up that failed may have left a task uncreated: only those that exist are closed.
  for (const Daq::TaskHandle task : {AITask, AOTask})
    if (task != Daq::kNoTask) card.StopTask(task);
  for (const Daq::TaskHandle task : {AITask, AOTask})
    if (task != Daq::kNoTask) card.ClearTask(task);
  AITask = AOTask = Daq::kNoTask;
  openBackend = nullptr;
  KeepPace::End();
  return card.TakeTraceReport();
}

// Why the trace was not run: the set-up step that failed, in one sentence for the user, with what the card
// layer said.
std::string SetUpRefusal(std::int32_t d, const std::string& step, std::int32_t status,
                         const std::string& report) {
  std::string text = "The trace was not run: the card " + DeviceName(d) + " did not " + step + " (status ";
  TextNumbers::AppendInt(text, status);
  text += ")";
  if (!report.empty()) text += ". " + report;
  if (text.back() != '.') text += '.';
  return text;
}

}  // namespace

Files::Result DaqStart(std::int32_t d, double rate) {
  cardEnd = CardEnd::None;
  if (d == 0) {
    if (ModelCell.Init) ModelCell.Init();
    return Files::Result::Ok();
  }
  if (!IsCardDevice(d)) return Files::Result::Ok();
  Daq::Backend& card = Daq::CurrentBackend();
  openBackend = &card;
  lastOutVolts = 0;
  if (card.PacesInRealTime()) {
    const std::string refused = KeepPace::Begin(i_end.load(std::memory_order_relaxed));
    if (!refused.empty()) EngineSinks::Notify(EngineSinks::Warning, refused);
  }
  AITask = AOTask = Daq::kNoTask;
  const std::string inputs = "its inputs \"" + std::string(InputChannels(d)) + "\"";
  const std::string output = "its output \"" + std::string(OutputChannels(d)) + "\"";
  // Every set-up call is checked, in order: a task that is not set up would fail every step of the trace, so
  // the first call that fails refuses the trace, naming its step, and no further call is made.
  std::string failedStep;
  const auto done = [&failedStep](std::int32_t status, const std::string& step) {
    DaqStatus = status;
    if (status < 0) failedStep = step;
    return status >= 0;
  };
  const bool clocked = rate > 0;
  const bool ready =
      done(card.CreateTask("", AITask), "create the task of " + inputs) &&
      done(card.CreateTask("", AOTask), "create the task of " + output) &&
      done(card.CreateAIVoltageChan(AITask, InputChannels(d), "", Daq::Val_RSE, -kCardRangeVolts,
                                    kCardRangeVolts, Daq::Val_Volts),
           "set up " + inputs) &&
      done(card.CreateAOVoltageChan(AOTask, OutputChannels(d), "", -kCardRangeVolts, kCardRangeVolts,
                                    Daq::Val_Volts),
           "set up " + output) &&
      (!clocked ||
       (done(card.CfgSampClkTiming(AITask, "", rate, Daq::Val_Falling, Daq::Val_HWTimedSinglePoint, 2),
             "set the sample clock of " + inputs) &&
        done(card.CfgSampClkTiming(AOTask, "", rate, Daq::Val_Rising, Daq::Val_HWTimedSinglePoint, 1),
             "set the sample clock of " + output))) &&
      done(card.StartTask(AITask), "start " + inputs) && done(card.StartTask(AOTask), "start " + output);
  if (const std::string notice = card.TakeOpeningNotice(); !notice.empty())
    EngineSinks::Notify(EngineSinks::Warning, notice);
  if (!ready) {
    const std::int32_t status = DaqStatus;
    return Files::Result::Failed(SetUpRefusal(d, failedStep, status, CloseTasks(card)));
  }
  StartWatching();
  return Files::Result::Ok();
}

void DaqStepIO(std::int32_t d) {
  if (d == 0) {
    // The model cell's neuron lives on the trace's clock, as the Na and K step sets it for its neurons: a
    // neuron stopped as unstable names the time of the trace.
    NeuronO::ModelTime = CurrentTime / 1000;
    if (ModelCell.Step) ModelCell.Step();
    return;
  }
  if (!IsCardDevice(d) || !openBackend || cardEnd != CardEnd::None) return;
  Daq::Backend& card = *openBackend;

  const double out = OutputVolts();
  lastOutVolts = out;
  std::int32_t written = 0;
  const std::int32_t ws =
      card.WriteAnalogF64(AOTask, 1, false, kCardTimeoutS, Daq::Val_GroupByChannel, &out, written);
  if (ws < 0) {
    CallFailed("ErrorW=", ws, writeWatch, CardEnd::NoCommandTaken);
    if (cardEnd != CardEnd::None) return;
  } else {
    writeWatch.answeredSinceClock = true;
  }

  PreviousV = MembraneV;

  double b[2] = {0, 0};
  std::int32_t read = 0;
  const std::int32_t rs = card.ReadAnalogF64(AITask, 1, kCardTimeoutS, Daq::Val_GroupByChannel, b, 2, read);
  if (rs < 0) {
    CallFailed("ErrorR=", rs, readWatch, CardEnd::NoReading);
    return;
  }
  readWatch.answeredSinceClock = true;
  if (!(std::abs(b[0]) <= kCardRangeVolts && std::abs(b[1]) <= kCardRangeVolts)) return;
  const double v = b[0] * V_scale + V_offset;
  const double i = b[1] * Ireal_scale + Ireal_offset;
  // Scales from a parameter file can be large enough to overflow; such a reading is as unusable as one
  // beyond the input range.
  if (!std::isfinite(v) || !std::isfinite(i)) return;
  MembraneV = v;
  MeasuredI = i;
}

void DaqStop(std::int32_t d) {
  if (d == 0 || !IsCardDevice(d) || !openBackend) return;
  const std::string report = CloseTasks(*openBackend);
  if (const std::string why = CardEndSentence(d); !why.empty()) {
    EngineSinks::Notify(EngineSinks::Warning, report.empty() ? why : why + "\n" + report);
    EngineSinks::Notify(EngineSinks::Label85, why);
  } else if (!report.empty()) {
    EngineSinks::Notify(EngineSinks::Warning, report);
  }
}

bool CardEndedTrace() {
  return cardEnd != CardEnd::None;
}

}  // namespace Acquisition
