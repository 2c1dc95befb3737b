#include "RealTime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Acquisition.h"
#include "Artifacts.h"
#include "DaqBackend.h"
#include "Dynamic_VC.h"
#include "EngineSinks.h"
#include "EngineWarnings.h"
#include "FiringClamp.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "NaKSubprotocol.h"
#include "NoiseO.h"
#include "OnlineComp.h"
#include "PP_Analysis.h"
#include "SMOCs.h"
#include "TextNumbers.h"

namespace RealTime {

using namespace Init_DC;

std::int32_t ControlTime = 0;

namespace {

double traceStartMonotonicMs = 0;

// Closes the card tasks if a trace leaves RunTrace before its regular DaqStop (an exception in a step).
struct CardGuard {
  ~CardGuard() {
    if (Acquisition::TasksOpen()) Acquisition::DaqStop(DeviceNumber);
  }
};

// The subprotocol table is fixed, but most of its rows have no step yet: the step path walks only the rows
// that have one, split by where in the step they run.
struct SubprotocolSteps {
  std::array<const Measurement::SubprotocolEntry*, Measurement::Subprotocols.size()> before{}, after{};
  std::size_t beforeCount = 0, afterCount = 0;
};

const SubprotocolSteps& StepsOfSubprotocols() {
  static const SubprotocolSteps steps = [] {
    SubprotocolSteps s;
    for (const Measurement::SubprotocolEntry& e : Measurement::Subprotocols) {
      if (!e.Step) continue;
      if (e.StepsAfterCardIO)
        s.after[s.afterCount++] = &e;
      else
        s.before[s.beforeCount++] = &e;
    }
    return s;
  }();
  return steps;
}

std::string Quoted(const std::string& s) {
  return "\"" + s + "\"";
}

}  // namespace

Files::Result TraceRefusal() {
  if (!(AcqTime > 0) || !std::isfinite(AcqTime))
    return Files::Result::Failed("AcqTime must be a positive number of ms; it is " +
                                 TextNumbers::FormatFixed(AcqTime, 0, 3) + ".");
  const double steps = T_end / AcqTime;
  if (!std::isfinite(steps) || std::trunc(steps) > std::numeric_limits<std::int32_t>::max() ||
      std::trunc(steps) < std::numeric_limits<std::int32_t>::min())
    return Files::Result::Failed(
        "T_end / AcqTime gives more control steps than a trace can hold (at most 2147483647).");
  if (!std::isfinite(1000.0 / AcqTime))
    return Files::Result::Failed("AcqTime is too small for the card's sample clock.");
  if (DeviceNumber < 0 || DeviceNumber > Acquisition::kLastDevice)
    return Files::Result::Failed("Device number " + std::to_string(DeviceNumber) +
                                 " is not one of 0 (no card) to 5.");
  if (DeviceNumber == 0 && !Acquisition::ModelCellAvailable())
    return Files::Result::Failed(
        "The model cell (\"No DAQ-card\") is not available in this version; choose a card device.");
  if (DeviceNumber != 0 && !Daq::CurrentBackend().CardPresent())
    return Files::Result::Failed(std::string(Daq::CurrentBackend().Description()) +
                                 ". Choose \"No DAQ-card\" to run on the model cell.");
  if (DeviceNumber != 0) {
    const std::string why = Daq::CurrentBackend().ChannelRefusal(Acquisition::InputChannels(DeviceNumber),
                                                                 Acquisition::OutputChannels(DeviceNumber));
    if (!why.empty()) return Files::Result::Failed(why + " Choose another device or \"No DAQ-card\".");
    // A card whose clock does not make the step would record a time axis that is not its own.
    if (std::string pace =
            Daq::CurrentBackend().PacingRefusal(Acquisition::InputChannels(DeviceNumber), 1000.0 / AcqTime);
        !pace.empty())
      return Files::Result::Failed(pace);
  }
  if (const std::string p = Measurement::MissingProtocol(Measurement::Choices.ProtocolItemIndex); !p.empty())
    return Files::Result::Failed("The protocol " + Quoted(p) + " is not available in this version.");
  if (const std::string s = Measurement::MissingSubprotocol(Measurement::Choices); !s.empty())
    return Files::Result::Failed("The subprotocol " + Quoted(s) + " is not available in this version.");
  if (const std::string m = Na_and_K::NaKRefusal(); !m.empty()) return Files::Result::Failed(m);
  if (const std::string m = FiringClamp::FiringClampRefusal(); !m.empty()) return Files::Result::Failed(m);
  if (const std::string m = NoiseO::NoiseRefusal(); !m.empty()) return Files::Result::Failed(m);
  if (const std::string m = SMOCs::SmocRefusal(); !m.empty()) return Files::Result::Failed(m);
  if (const std::string m = Dynamic_VC::DynVcRefusal(); !m.empty()) return Files::Result::Failed(m);
  if (const std::string m = OnlineComp::OnlineCompRefusal(); !m.empty()) return Files::Result::Failed(m);
  if (const std::string m = Artifacts::ArtifactsRefusal(); !m.empty()) return Files::Result::Failed(m);
  if (const std::string m = PP_Analysis::PpRefusal(); !m.empty()) return Files::Result::Failed(m);
  if (!EnsureTraceArrays()) return Files::Result::Failed("Not enough memory for the trace arrays.");
  if (!EngineWarnings::EnsureList())
    return Files::Result::Failed("Not enough memory for the list of warnings.");
  return Files::Result::Ok();
}

namespace {

// The trace arrays are zero pages until first written: storing into a fresh page costs a page fault of
// ~15-40 us, every 512 steps, which is longer than a whole control step. Touching the pages this trace will
// fill before the card starts keeps that out of the loop; each value is written back unchanged.
void TouchTracePages() {
  const std::int32_t last = i_end.load(std::memory_order_relaxed);
  if (last < 0) return;
  const std::size_t count = static_cast<std::size_t>(std::min(last, kTraceLastIndex)) + 1;
  constexpr std::size_t kPerPage = 4096 / sizeof(double);
  auto touch = [count](const TraceArray& column) {
    double* data = column.get();
    if (!data) return;
    for (std::size_t k = 0; k < count; k += kPerPage) {
      volatile double* cell = data + k;
      *cell = *cell;
    }
  };
  if (!NoPlotsInBackground) {
    for (const TraceArray* column : {&t, &V, &Icom, &Ireal}) touch(*column);
    // Only the Na and K subprotocol writes ModelV, yet a "Dynamic VC" recording carries it: without the
    // subprotocol it would carry an older trace's model potentials.
    if (Protocol == 5 && If_NaAndK != 1 && ModelV) {
      std::fill(ModelV.get(), ModelV.get() + count, 0.0);
    } else {
      touch(ModelV);
    }
  }
  // The artifacts subprotocol stores every step, plotted or not.
  if (If_KillArtifacts == 1) {
    touch(ArtifactsVcorr);
    touch(ArtifactsG1);
  }
}

void Refuse(const std::string& why) {
  if (EngineSinks::TraceRefused) {
    EngineSinks::TraceRefused(why);
  } else {
    std::fprintf(stderr, "Trace not run: %s\n", why.c_str());
  }
}

}  // namespace

bool PrepareTrace() {
  NoPlotsInBackground = false;
  EngineSinks::Notify(EngineSinks::CopyControlsToGlobals);
  EngineSinks::Notify(EngineSinks::ControlsCopied);
  if (const Files::Result allowed = TraceRefusal(); !allowed.IsDone()) {
    Refuse(allowed.message);
    return false;
  }
  i_end = static_cast<std::int32_t>(std::trunc(T_end / AcqTime));
  EngineWarnings::Clear();
  Measurement::ProtocolInit();
  Measurement::SubprotocolInit();
  Measurement::TellUnrecordedSteps();
  TouchTracePages();
  if (const Files::Result started = Acquisition::DaqStart(DeviceNumber, 1000.0 / AcqTime);
      !started.IsDone()) {
    Refuse(started.message);
    return false;
  }
  Acquisition::DaqStepIO(DeviceNumber);
  if (IfInThread != 1) EngineSinks::Notify(EngineSinks::ClearPlots);
  EngineSinks::Notify(EngineSinks::TraceStarted);
  MarkTraceStart();
  traceStartMonotonicMs = MonotonicMsNow();
  return true;
}

void ControlStep() {
  CurrentTime = StepIndex * AcqTime;

  if (Protocol >= 0 && Protocol < Measurement::kProtocolCount) {
    if (auto step = Measurement::Protocols[Protocol].Step) step();
  }
  const SubprotocolSteps& steps = StepsOfSubprotocols();
  for (std::size_t k = 0; k < steps.beforeCount; ++k)
    if (*steps.before[k]->Switch == 1) steps.before[k]->Step();
  if (IfAddIreal == 1) CommandI += MeasuredI;
  if (StepIndex >= i_end.load(std::memory_order_relaxed)) CommandI = Icom_offset;

  Acquisition::DaqStepIO(DeviceNumber);

  for (std::size_t k = 0; k < steps.afterCount; ++k)
    if (*steps.after[k]->Switch == 1) steps.after[k]->Step();

  if (!NoPlotsInBackground && StepIndex >= 0 && StepIndex <= kTraceLastIndex) {
    const auto n = static_cast<std::size_t>(StepIndex);
    const double vn = MembraneV, in = MeasuredI;
    // Values beyond ten times the input scale are not measurements; neither is anything not finite.
    V[n] = 10 * V_scale >= std::abs(vn) ? vn : 0;
    Ireal[n] = 10 * Ireal_scale >= std::abs(in) ? in : 0;
    Icom[n] = std::isfinite(CommandI) ? CommandI : 0;
    t[n] = CurrentTime;
  }
}

bool RunTrace() {
  CardGuard guard;
  if (!PrepareTrace()) return false;

  StepIndex = -1;
  do {
    ++StepIndex;
    ControlStep();
  } while (StepIndex < i_end.load(std::memory_order_relaxed));

  MarkTraceEnd();
  EngineWarnings::Drain();
  const double elapsed = std::round(TraceEndMonotonicMs - traceStartMonotonicMs);
  ControlTime = elapsed >= 0 && elapsed <= std::numeric_limits<std::int32_t>::max()
                    ? static_cast<std::int32_t>(elapsed)
                    : (elapsed < 0 ? 0 : std::numeric_limits<std::int32_t>::max());
  std::string label = "Control time=";
  TextNumbers::AppendInt(label, ControlTime);
  label += " ms";
  EngineSinks::Notify(EngineSinks::Label5, label);
  label = "Trace number ";
  TextNumbers::AppendInt(label, TraceNumber);
  EngineSinks::Notify(EngineSinks::Label27, label);

  Acquisition::DaqStop(DeviceNumber);
  return true;
}

}  // namespace RealTime
