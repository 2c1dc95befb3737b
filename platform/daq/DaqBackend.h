#pragma once
// The card layer: the few operations the acquisition asks of an acquisition card, behind one interface.
//
// The acquisition never talks to a driver directly. It asks `Daq::CurrentBackend()` for the backend in use
// and calls the operations below. Each returns an int32 status: 0 or positive on success, negative on error.
// Backends:
//   - NoCardBackend (NoCard.h): what a machine without a card driver gives; every call fails.
//     It is the process default.
//   - ComediBackend (ComediBackend.h): a card through comedilib; Clampdeck makes it the process's backend at
//     start-up when it finds one (UseComediIfPresent).
//   - FakeBackend (simulated/FakeBackend.h): a scripted card for tests, benchmarks and tools; the programs
//     never link it.
// `SetCurrentBackend` switches the process to another backend; it must not be called while a trace runs.
#include <cstdint>
#include <string>
#include <string_view>

namespace Daq {

// Opaque task handle; 0 is never a valid task.
using TaskHandle = std::uint64_t;
constexpr TaskHandle kNoTask = 0;

// Argument values of the card calls. The numbers are those the card's own interface defines.
constexpr std::int32_t Val_RSE = 10083;                 // referenced single-ended inputs
constexpr std::int32_t Val_Volts = 10348;               // channel units
constexpr std::int32_t Val_Rising = 10280;              // active clock edge
constexpr std::int32_t Val_Falling = 10171;             // active clock edge
constexpr std::int32_t Val_HWTimedSinglePoint = 12522;  // sample mode: one sample per hardware clock tick
constexpr std::int32_t Val_GroupByChannel = 0;          // data layout of multi-channel buffers

// Status of a read or write on a card that has gone away (unplugged, driver unloaded): nothing more can be
// done with it, so the trace ends instead of reporting the same failure every step.
constexpr std::int32_t kDeviceGoneStatus = -19;
// Status of a read on a card that hands its scans over in batches (a frame of several scans at a time,
// whatever the command asks): the loop cannot take one scan per control step, so the trace ends;
// TakeTraceReport says how the scans arrive and the shortest step this card can pace.
constexpr std::int32_t kCardCannotPaceStatus = -20;

// The card operations, declared once for the interface and for every backend:
//   DAQ_BACKEND_OPERATIONS(virtual, = 0);   in Backend,
//   DAQ_BACKEND_OPERATIONS(, override);     in a backend.
// CfgSampClkTiming's empty `source` means the task's own sample clock. ReadAnalogF64 fills `data` (room for
// `arraySize` values) with `sampsPerChan` samples of every channel of the task.
#define DAQ_BACKEND_OPERATIONS(VIRTUAL, SPECIFIER)                                                      \
  VIRTUAL std::int32_t CreateTask(std::string_view name, TaskHandle& task) SPECIFIER;                   \
  VIRTUAL std::int32_t CreateAIVoltageChan(TaskHandle task, std::string_view physicalChannel,           \
                                           std::string_view channelName, std::int32_t terminalConfig,   \
                                           double minVal, double maxVal, std::int32_t units) SPECIFIER; \
  VIRTUAL std::int32_t CreateAOVoltageChan(TaskHandle task, std::string_view physicalChannel,           \
                                           std::string_view channelName, double minVal, double maxVal,  \
                                           std::int32_t units) SPECIFIER;                               \
  VIRTUAL std::int32_t CfgSampClkTiming(TaskHandle task, std::string_view source, double rate,          \
                                        std::int32_t activeEdge, std::int32_t sampleMode,               \
                                        std::int32_t sampsPerChan) SPECIFIER;                           \
  VIRTUAL std::int32_t StartTask(TaskHandle task) SPECIFIER;                                            \
  VIRTUAL std::int32_t WriteAnalogF64(TaskHandle task, std::int32_t sampsPerChan, bool autoStart,       \
                                      double timeout, std::int32_t dataLayout, const double* data,      \
                                      std::int32_t& sampsWritten) SPECIFIER;                            \
  VIRTUAL std::int32_t ReadAnalogF64(TaskHandle task, std::int32_t sampsPerChan, double timeout,        \
                                     std::int32_t fillMode, double* data, std::uint32_t arraySize,      \
                                     std::int32_t& sampsRead) SPECIFIER;                                \
  VIRTUAL std::int32_t StopTask(TaskHandle task) SPECIFIER;                                             \
  VIRTUAL std::int32_t ClearTask(TaskHandle task) SPECIFIER

class Backend {
 public:
  virtual ~Backend() = default;

  // False when no card can be reached (no driver, no device); the operations then fail.
  virtual bool CardPresent() const = 0;
  // One line for the user: which card layer is in use, or why there is none.
  virtual std::string_view Description() const = 0;

  DAQ_BACKEND_OPERATIONS(virtual, = 0);

  // Why the given input and output channels cannot serve a trace (no such channel, no -10..10 V range, no
  // ground-referenced input), in one sentence for the user; empty when they can. Asked before a trace starts.
  virtual std::string ChannelRefusal(std::string_view /*inputs*/, std::string_view /*output*/) { return {}; }
  // Why the card cannot pace these inputs one scan a step at `rate` (scans per second), in one sentence for
  // the user: its driver runs no endless scan, or its clock does not make the step (the sentence names the
  // shortest step it makes with these channels); empty when it can, or when only starting them can tell.
  // Asked before a trace starts, after ChannelRefusal.
  virtual std::string PacingRefusal(std::string_view /*inputs*/, double /*rate*/) { return {}; }
  // What the user should know about the card as it opens, once however often it opens (a board calibrated in
  // software whose calibration file is missing: it converts by its nominal range); empty when there is
  // nothing new. Asked when a trace has set up its channels; forgets it once asked.
  virtual std::string TakeOpeningNotice() { return {}; }
  // What the user should know about the trace that just ended (scans the loop was too late for, the
  // driver's own error messages), or, after a StartTask that failed, why the card could not start (the card,
  // the subdevice, the system's text of the error); empty when nothing happened. Forgets it once asked.
  virtual std::string TakeTraceReport() { return {}; }
  // True for a real card, whose clock paces the loop in real time: the trace then locks its memory and runs
  // at a real-time priority where the system allows it.
  virtual bool PacesInRealTime() const { return false; }
};

// The backend the acquisition uses. Never null: without a call to SetCurrentBackend it is the "no card" one.
Backend& CurrentBackend();
// `backend` must outlive its use; nullptr returns the process to the "no card" backend.
void SetCurrentBackend(Backend* backend);

}  // namespace Daq
