#pragma once
// What the trace engine tells the main window, and what it asks of it, as plain callables.
//
// The engine never touches a widget. The main window sets these once at start-up; tests set them to
// recorders. An unset sink does nothing, except TraceRefused, whose message then goes to stderr. The engine
// calls them from the thread that runs the trace: in the thread mode that is the acquisition thread, so the
// window's sinks must hand label texts to the GUI thread (queued calls) and make ProcessPendingMessages do
// nothing off the GUI thread.
#include <functional>
#include <string_view>
#include <utility>

namespace EngineSinks {

inline std::function<void(std::string_view)> Label5;   // "Control time=... ms" after a trace
inline std::function<void(std::string_view)> Label27;  // "Trace number ..." after a trace
inline std::function<void(std::string_view)> Label85;  // card errors; its idle text is a single blank
inline std::function<void()> ProcessPendingMessages;   // lets the label be drawn and "Stop" act
// Warnings the control step recorded, as lines joined by "\n", one call per drain (EngineWarnings.h).
inline std::function<void(std::string_view)> Warning;

// Before a trace: copies every parameter control of the main window into the globals and records, and the
// window's choices into Measurement::Choices.
inline std::function<void()> CopyControlsToGlobals;
// Right after that copy, in the thread that runs the trace: run control keeps a series on the protocol of its
// first trial.
inline std::function<void()> ControlsCopied;
// Before a trace outside the thread mode: clears the "Measure" plots (and resets Label85).
inline std::function<void()> ClearPlots;
// A trace has been initialised and its first card read made; its loop starts next. Called in the thread that
// runs the trace: run control takes the settings its recording will describe.
inline std::function<void()> TraceStarted;
// A trace that cannot run: why, in one sentence for the user. The run command then returns to idle.
inline std::function<void(std::string_view)> TraceRefused;

// "Dynamic VC" installs (true) or restores (false) its chart layout: the potential's series to the current
// chart as "I from VC", the command and measured current to the voltage chart as "Vh for VC" and "Vreal for
// VC", "Show command I and G" kept and unchecked; and back.
inline std::function<void(bool voltageClamp)> DynVcLayout;

// Every sink back to unset.
void Reset();

template <class F, class... Args>
inline void Notify(const F& sink, Args&&... args) {
  if (sink) sink(std::forward<Args>(args)...);
}

}  // namespace EngineSinks
