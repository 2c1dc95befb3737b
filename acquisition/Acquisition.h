#pragma once
// Card input and output: per trace two card tasks (inputs ai0 = membrane potential and ai1 = measured
// current, output ao0 = command current) on the hardware-timed single-point clock; per control step one
// command sample written and one sample of both inputs read; at the end both tasks stopped and cleared.
//
// Device 0 has no card: the model cell (ArtMode.h) stands in for card and cell through ModelCell below.
// Devices 1..5 go through Daq::CurrentBackend() (the "no card" backend on a machine without a driver).
#include <cstdint>
#include <string>
#include <string_view>

#include "DaqBackend.h"
#include "recordings/FileResult.h"

namespace Acquisition {

extern Daq::TaskHandle AITask;
extern Daq::TaskHandle AOTask;
extern std::int32_t DaqStatus;  // status of the last set-up call made: the one that failed, when one did

inline constexpr std::int32_t kLastDevice = 5;
inline constexpr double kCardRangeVolts = 10.0;  // both inputs and the output: -10 V .. +10 V
inline constexpr double kCardTimeoutS = 10.0;    // of every read and write
inline constexpr int kErrorPauseMs = 3000;       // a card error stays in Label85 this long
inline constexpr int kStopCheckMs = 50;          // how often that pause looks whether Stop was pressed
// A card on which no read (or no write) has succeeded this long ends the trace (the rule is stated where it
// lives, in Acquisition.cpp).
inline constexpr double kNoAnswerEndsTraceMs = 20000;

// Channel strings of devices 1..5 ("Dev1/ai0:1", "Dev1/ao0"); empty for any other device number.
std::string_view InputChannels(std::int32_t d);
std::string_view OutputChannels(std::int32_t d);

// The model cell behind device 0. Both are set together when the model cell exists.
struct ModelCellDevice {
  void (*Init)() = nullptr;  // ModelCellInit: rebuild the model cell at rest
  void (*Step)() =
      nullptr;  // ModelCellStep: inject CommandI, integrate one step, set MembraneV and MeasuredI
};
extern const ModelCellDevice ModelCell;
inline bool ModelCellAvailable() {
  return ModelCell.Init && ModelCell.Step;
}

// Opens and starts both tasks of device d (1..5); without a sample clock when rate <= 0. d = 0:
// ModelCellInit. Done when the card runs; when a set-up call fails (creating a task, setting up its
// channels or its clock, starting it), no further one is made, the tasks made are stopped and cleared, and
// Failed says why, naming the card, the step and its channels, the status and what the card layer told.
[[nodiscard]] Files::Result DaqStart(std::int32_t d, double rate);
// Writes CommandI as one output sample (0 V when unsafe), then reads MembraneV and MeasuredI.
// d = 0: ModelCellStep.
// A failed write or read puts "ErrorW=" or "ErrorR=" and the status in Label85 for kErrorPauseMs (Stop ends
// the pause at once) and the trace goes on. A card that cannot run any more ends the trace as Stop does
// (i_end := 0) without that pause: at once when it is gone or cannot pace the loop, and when it has not
// answered for kNoAnswerEndsTraceMs.
void DaqStepIO(std::int32_t d);
// Leaves the output at 0 V, then stops and clears both tasks. d = 0: nothing. What the card layer has to say
// about the trace goes to the warnings; when the card ended the trace, why goes to the warnings and Label85.
void DaqStop(std::int32_t d);
// True from DaqStart to the next DaqStart when the card ended that trace before its last step.
bool CardEndedTrace();

// True from DaqStart of a card device to its DaqStop: the trace engine's guard closes the tasks when a trace
// ends any other way.
bool TasksOpen();

// The output voltage for the present command and potential, with every safety rule applied.
double OutputVolts();

}  // namespace Acquisition
