#pragma once
// A scripted card for tests and benchmarks.
//
// Records every call with its arguments and the status it returned, hands out scripted input samples and
// statuses, and can pace reads at the sample clock of the input task, as a hardware-timed single-point
// read does. Tasks are checked like a real driver checks them: a call on a task that was never created or is
// already cleared fails with kInvalidTaskStatus.
//
//   Daq::FakeBackend fake;
//   Daq::SetCurrentBackend(&fake);
//   fake.ScriptReads({{0, 0.5, -0.1}, {-7, 0, 0}});   // first read 0.5 V / -0.1 V, second read fails
//   ... run a trace ...
//   fake.CallLog();  // {"CreateTask(\"\") -> 1", "CreateAIVoltageChan(1, \"Dev1/ai0:1\", ...)", ...}
//   Daq::SetCurrentBackend(nullptr);
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DaqBackend.h"

namespace Daq {

enum class Op {
  CreateTask,
  CreateAIVoltageChan,
  CreateAOVoltageChan,
  CfgSampClkTiming,
  StartTask,
  WriteAnalogF64,
  ReadAnalogF64,
  StopTask,
  ClearTask,
};
constexpr std::size_t kOpCount = 9;
std::string_view OpName(Op op);

// Status of a call on a task that does not exist (never created, failed to create, or cleared).
constexpr std::int32_t kInvalidTaskStatus = -200;
// Status of a read whose buffer cannot hold one sample of every channel.
constexpr std::int32_t kBufferTooSmallStatus = -201;
// Status of a read or write on a task that was not started.
constexpr std::int32_t kNotStartedStatus = -202;

// One recorded call. Fields an operation does not take stay at their defaults.
struct Call {
  Op op{};
  TaskHandle task = kNoTask;      // the task called on; for CreateTask the handle handed out
  std::string name{};             // CreateTask: task name
  std::string physicalChannel{};  // channel string of the channel creation calls
  std::string channelName{};      // channel name of the channel creation calls
  std::string source{};           // clock source
  std::int32_t terminalConfig = 0;
  double minVal = 0, maxVal = 0;
  std::int32_t units = 0;
  double rate = 0;
  std::int32_t activeEdge = 0, sampleMode = 0;
  std::int32_t sampsPerChan = 0;  // clock, write and read
  bool autoStart = false;
  double timeout = 0;
  std::int32_t layout = 0;  // data layout of a write, fill mode of a read
  double value = 0;         // the first sample written
  std::uint32_t arraySize = 0;
  std::int32_t status = 0;  // what the call returned
};

// One line per call: the operation, its arguments in call order, and " -> status" (CreateTask: the handle
// and, when it failed, the status). Doubles are written in their shortest exact form.
std::string Describe(const Call& call);

// One scripted result of a read: its status and the two input samples (ai0, ai1) in volts.
struct ReadScript {
  std::int32_t status = 0;
  double ai0 = 0, ai1 = 0;
};

// Something behind the card: each read computed from the last value written to the output (0 V before any
// write), as a cell or an amplifier answers the command. Read runs once per control step inside the loop, so
// it must not allocate or block.
class ReadResponder {
 public:
  virtual ~ReadResponder() = default;
  virtual ReadScript Read(double lastWrittenVolts) = 0;
};

class FakeBackend final : public Backend {
 public:
  FakeBackend();

  bool CardPresent() const override { return true; }
  std::string_view Description() const override { return "Scripted test card"; }

  // --- scripting -----------------------------------------------------------------------------------------
  // Results of the next reads, used in order; once they are used up every read returns `DefaultRead`.
  void ScriptReads(std::vector<ReadScript> reads);
  // Statuses of the next writes, used in order; after them writes return StatusOf(WriteAnalogF64).
  void ScriptWriteStatuses(std::vector<std::int32_t> statuses);
  // Status of every call of `op` that no script covers (0 by default).
  void SetStatus(Op op, std::int32_t status) { opStatus_[static_cast<std::size_t>(op)] = status; }
  std::int32_t StatusOf(Op op) const { return opStatus_[static_cast<std::size_t>(op)]; }
  ReadScript DefaultRead{};
  // When set, answers every read no script covers, in place of DefaultRead. Not owned.
  ReadResponder* Responder = nullptr;

  // When on, the n-th read after the start of a clocked task returns no earlier than start + n / rate.
  bool PaceReads = false;
  // How pacing waits; tests replace it to see the deadlines without waiting.
  std::function<void(std::chrono::steady_clock::time_point)> SleepUntil;

  // When off, calls are counted but not kept, so a long run allocates nothing per call.
  bool RecordCalls = true;

  // --- inspection ------------------------------------------------------------------------------------------
  const std::vector<Call>& Calls() const { return calls_; }
  std::vector<std::string> CallLog() const;
  std::vector<double> WrittenValues() const;  // first sample of every recorded write, in order
  std::uint64_t CountOf(Op op) const { return counts_[static_cast<std::size_t>(op)]; }
  double LastWritten() const { return lastWritten_; }
  // Tasks created and not yet cleared.
  std::size_t OpenTasks() const;

  // Forgets calls, scripts, statuses and tasks; the settings above go back to their defaults.
  void Reset();

  // --- Backend ---------------------------------------------------------------------------------------------
  DAQ_BACKEND_OPERATIONS(, override);

 private:
  struct Task {
    TaskHandle handle = kNoTask;
    bool cleared = false;
    int channels = 0;  // input channels: a channel string "DevN/aiA:B" counts B - A + 1
    double rate = 0;   // sample clock, 0 when none
    bool started = false;
    std::chrono::steady_clock::time_point startTime{};
    std::uint64_t readsSinceStart = 0;
  };
  Task* Find(TaskHandle handle);
  std::int32_t Record(Call&& call);
  // Records a channel set-up call; the task gains the channels of its physical channel when it succeeds.
  std::int32_t AddChannels(Call&& call);

  std::array<std::int32_t, kOpCount> opStatus_{};
  std::array<std::uint64_t, kOpCount> counts_{};
  std::vector<ReadScript> reads_;
  std::size_t nextRead_ = 0;
  std::vector<std::int32_t> writeStatuses_;
  std::size_t nextWriteStatus_ = 0;
  std::vector<Task> tasks_;
  std::vector<Call> calls_;
  double lastWritten_ = 0;
};

}  // namespace Daq
