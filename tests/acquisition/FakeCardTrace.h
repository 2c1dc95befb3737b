#pragma once
// Runs traces of the real engine on the scripted card, headless and without waiting.
//
//   FakeCardTrace trace;                  // card device 1, "Current-Clamp", 0.1 ms steps, T_end 1 ms
//   Init_DC::CC.I_stim = 40;              // adjust any global before the run
//   trace.card.ScriptReads({{0, -0.065, 0.001}});
//   ASSERT_TRUE(RealTime::RunTrace());
//   Init_DC::V[3], trace.card.CallLog(), trace.label85, trace.pausesMs ...
//
// The constructor puts every global the engine reads into a known state, makes the scripted card the
// process's backend, replaces the clocks (monotonic and wall time advance only through SetClock or the
// error pause) and records every sink. The destructor closes card tasks a test left open (a failure of that
// test) and restores the "no card" backend, the system clocks and unset sinks. Link with the acquisition and
// platform_daq_simulated libraries.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Acquisition.h"
#include "EngineSinks.h"
#include "FakeBackend.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "RealTime.h"

struct FakeCardTrace {
  Daq::FakeBackend card;
  std::vector<std::string> label5, label27, label85, refused, warnings;
  std::vector<double> pausesMs;
  int processedMessages = 0;
  int clearedPlots = 0;
  // Runs inside "process pending messages" (a card error report), as a click would; e.g. Stop.
  std::function<void()> onProcessMessages;
  double monotonicMs = 1000;
  std::int32_t wallMsWithinHour = 0;
  // Each reading of a clock moves it on by this much (the wall clock wraps at the hour).
  double advancePerReadingMs = 0;

  FakeCardTrace() {
    Daq::SetCurrentBackend(&card);
    Init_DC::SetAcqClock({[this] {
                            const std::int32_t now = wallMsWithinHour;
                            wallMsWithinHour = static_cast<std::int32_t>(
                                (wallMsWithinHour + static_cast<std::int64_t>(advancePerReadingMs)) %
                                3600000);
                            return now;
                          },
                          [this] {
                            const double now = monotonicMs;
                            monotonicMs += advancePerReadingMs;
                            return now;
                          },
                          [this](double ms) {
                            pausesMs.push_back(ms);
                            monotonicMs += ms;
                          }});
    EngineSinks::Reset();
    EngineSinks::Label5 = [this](std::string_view s) { label5.emplace_back(s); };
    EngineSinks::Label27 = [this](std::string_view s) { label27.emplace_back(s); };
    EngineSinks::Label85 = [this](std::string_view s) { label85.emplace_back(s); };
    EngineSinks::TraceRefused = [this](std::string_view s) { refused.emplace_back(s); };
    EngineSinks::Warning = [this](std::string_view s) { warnings.emplace_back(s); };
    EngineSinks::ClearPlots = [this] { ++clearedPlots; };
    EngineSinks::ProcessPendingMessages = [this] {
      ++processedMessages;
      if (onProcessMessages) onProcessMessages();
    };
    SetDefaults();
  }

  // The error reports' pauses: each is slept in slices, so a Stop can end it.
  double PausedMs() const {
    double sum = 0;
    for (double ms : pausesMs) sum += ms;
    return sum;
  }
  // The card errors shown in Label85 ("ErrorW=", "ErrorR=").
  std::size_t ErrorReports() const {
    std::size_t n = 0;
    for (const std::string& s : label85) n += s.rfind("Error", 0) == 0;
    return n;
  }

  ~FakeCardTrace() {
    // A test that opened the card's tasks and did not close them would leave the card layer holding tasks
    // of a card that no longer exists, and the next test would see them.
    if (Acquisition::TasksOpen()) {
      ADD_FAILURE() << "the card's tasks were left open";
      Acquisition::DaqStop(Init_DC::DeviceNumber > 0 ? Init_DC::DeviceNumber : 1);
    }
    Daq::SetCurrentBackend(nullptr);
    Init_DC::ResetAcqClock();
    EngineSinks::Reset();
  }

  // A "Current-Clamp" trace of 11 steps on card device 1 with unit-free scales: 1 V in = 100 mV and 1000 pA,
  // 1 V out = 400 pA. A wide safety window, no stimulus, every subprotocol off.
  static void SetDefaults() {
    using namespace Init_DC;
    DeviceNumber = 1;
    AcqTime = 0.1;
    T_end = 1;
    i_end = 0;
    StepIndex = 0;
    TraceNumber = 1;
    SeriesLength = 0;
    IfInThread = 0;
    NoPlotsInBackground = false;
    IfAddIreal = 0;
    V_scale = 100;
    V_offset = 0;
    Ireal_scale = 1000;
    Ireal_offset = 0;
    Icom_scale = 400;
    Icom_offset = 0;
    Vmin = -1000;
    Vmax = 1000;
    dVmax = 2000;
    MembraneV = MeasuredI = CommandI = PreviousV = CurrentTime = 0;
    t_StartStim = 0;
    t_EndStim = 1e9;
    Vus = 0;
    CC = CC_ParsVars{};
    EC = EC_ParsVars{};
    Measurement::Choices = Measurement::WindowChoices{};
    Measurement::Choices.ProtocolItemIndex = 1;
  }
};
