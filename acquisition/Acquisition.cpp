#include "Acquisition.h"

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
// Set when the card reported that it is gone: no further call can succeed, so the trace ends as by Stop.
bool cardGone = false;
// Mirrors Label85: true while it shows a card error, so that a failure during a report is not reported again.
std::atomic<bool> reportShowing{false};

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
  std::string text(prefix);
  TextNumbers::AppendInt(text, status);
  EngineSinks::Notify(EngineSinks::Label85, text);
  EngineWarnings::DrainAndProcessMessages();
  SleepForMs(kErrorPauseMs);
}

// A card that has gone would fail every remaining step, each with its 3 s report: the trace ends here as
// Stop ends it, keeping the steps so far, with one report.
void CardGone(std::string_view prefix, std::int32_t status) {
  cardGone = true;
  i_end.store(0);
  ReportCardError(prefix, status);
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

void DaqStart(std::int32_t d, double rate) {
  if (d == 0) {
    if (ModelCell.Init) ModelCell.Init();
    return;
  }
  if (!IsCardDevice(d)) return;
  Daq::Backend& card = Daq::CurrentBackend();
  openBackend = &card;
  lastOutVolts = 0;
  cardGone = false;
  if (card.PacesInRealTime()) {
    const std::string refused = KeepPace::Begin(i_end.load(std::memory_order_relaxed));
    if (!refused.empty()) EngineSinks::Notify(EngineSinks::Warning, refused);
  }
  AITask = AOTask = Daq::kNoTask;
  DaqStatus = card.CreateTask("", AITask);
  DaqStatus = card.CreateTask("", AOTask);
  DaqStatus = card.CreateAIVoltageChan(AITask, InputChannels(d), "", Daq::Val_RSE, -kCardRangeVolts,
                                       kCardRangeVolts, Daq::Val_Volts);
  DaqStatus = card.CreateAOVoltageChan(AOTask, OutputChannels(d), "", -kCardRangeVolts, kCardRangeVolts,
                                       Daq::Val_Volts);
  if (rate > 0) {
    DaqStatus = card.CfgSampClkTiming(AITask, "", rate, Daq::Val_Falling, Daq::Val_HWTimedSinglePoint, 2);
    DaqStatus = card.CfgSampClkTiming(AOTask, "", rate, Daq::Val_Rising, Daq::Val_HWTimedSinglePoint, 1);
  }
  DaqStatus = card.StartTask(AITask);
  DaqStatus = card.StartTask(AOTask);
}

void DaqStepIO(std::int32_t d) {
  if (d == 0) {
    // The model cell's neuron lives on the trace's clock, as the Na and K step sets it for its neurons: a
    // neuron stopped as unstable names the time of the trace.
    NeuronO::ModelTime = CurrentTime / 1000;
    if (ModelCell.Step) ModelCell.Step();
    return;
  }
  if (!IsCardDevice(d) || !openBackend || cardGone) return;
  Daq::Backend& card = *openBackend;

  const double out = OutputVolts();
  lastOutVolts = out;
  std::int32_t written = 0;
  const std::int32_t ws =
      card.WriteAnalogF64(AOTask, 1, false, kCardTimeoutS, Daq::Val_GroupByChannel, &out, written);
  if (ws == Daq::kDeviceGoneStatus) {
    CardGone("ErrorW=", ws);
    return;
  }
  if (ws < 0) ReportCardError("ErrorW=", ws);

  PreviousV = MembraneV;

  double b[2] = {0, 0};
  std::int32_t read = 0;
  const std::int32_t rs = card.ReadAnalogF64(AITask, 1, kCardTimeoutS, Daq::Val_GroupByChannel, b, 2, read);
  if (rs == Daq::kDeviceGoneStatus) {
    CardGone("ErrorR=", rs);
    return;
  }
  if (rs < 0) {
    ReportCardError("ErrorR=", rs);
    return;
  }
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
  Daq::Backend& card = *openBackend;
  // A trace ended by Stop or an error may have left a live command on the output.
  if (lastOutVolts != 0) {
    const double zero = 0;
    std::int32_t written = 0;
    card.WriteAnalogF64(AOTask, 1, false, kCardTimeoutS, Daq::Val_GroupByChannel, &zero, written);
    lastOutVolts = 0;
  }
  card.StopTask(AITask);
  card.StopTask(AOTask);
  card.ClearTask(AITask);
  card.ClearTask(AOTask);
  AITask = AOTask = Daq::kNoTask;
  openBackend = nullptr;
  KeepPace::End();
  if (const std::string report = card.TakeTraceReport(); !report.empty())
    EngineSinks::Notify(EngineSinks::Warning, report);
}

}  // namespace Acquisition
