#pragma once
// The trace engine: one trace of one trial, from the copy of the window's parameters to the stopped card.
//
// RunTrace: PrepareTrace (copy of the controls, step count, protocol and subprotocol initialisations, card
// start, a first write and read), then ControlStep for StepIndex = 0 .. i_end (i_end read again after every
// step, so Stop - i_end := 0 - ends the loop after the current step), then the control time in Label5, the
// trace number in Label27, and the card stopped. Whatever ends the trace, the card tasks are stopped and
// cleared with the output at 0 V.
//
// Running a trace on the scripted card (tests/acquisition/FakeCardTrace.h does all of this in its constructor
// and records every sink):
//
//   Daq::FakeBackend card;                             // platform/daq/simulated/FakeBackend.h
//   Daq::SetCurrentBackend(&card);
//   Init_DC::SetAcqClock({{}, {}, [](double) {}});     // the 3000 ms error pause returns at once
//   Init_DC::DeviceNumber = 1;                         // a card device; 0 is the model cell
//   Init_DC::AcqTime = 0.1;  Init_DC::T_end = 10;      // steps 0..100
//   Init_DC::V_scale = 100;  Init_DC::Ireal_scale = 1000;  Init_DC::Icom_scale = 400;
//   Init_DC::Vmin = -150;  Init_DC::Vmax = 100;  Init_DC::dVmax = 50;
//   Measurement::Choices.ProtocolItemIndex = 1;        // "Current-Clamp"; Init_DC::CC holds its stimulus
//   card.ScriptReads({{0, -0.65, 0.02}, ...});        // volts of ai0 and ai1 per read, then card.DefaultRead
//   bool ran = RealTime::RunTrace();                   // false: refused, the reason went to TraceRefused
//   // Init_DC::t, V, Icom, Ireal hold steps 0..i_end; card.CallLog() lists every card call.
//   Daq::SetCurrentBackend(nullptr);  Init_DC::ResetAcqClock();
//
// With no EngineSinks::CopyControlsToGlobals set, PrepareTrace leaves the globals as the test set them.
#include <cstdint>
#include <string>

#include "recordings/FileResult.h"

namespace RealTime {

// One whole trace. False when the trace was refused (the reason went to EngineSinks::TraceRefused): before
// any initialisation or card call, or because the card's tasks did not start (they are closed again); nothing
// was stored in the trace arrays then. True when it ran, also when the card ended it early
// (Acquisition::CardEndedTrace()).
bool RunTrace();

// Everything before step 0. False when the trace cannot run: refused before any initialisation or card call,
// or after the initialisations when the card did not start.
bool PrepareTrace();

// One control step at StepIndex.
void ControlStep();

// Done when a trace with the present globals and Measurement::Choices can run, else Failed saying why. Also
// checks that the trace arrays can be had.
Files::Result TraceRefusal();

// Length of the last trace's step loop in ms, on a monotonic clock (what Label5 shows; the writer's "_Err").
extern std::int32_t ControlTime;

}  // namespace RealTime
