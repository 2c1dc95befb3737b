#pragma once
// The backend of a machine without a card driver: nothing can be opened, every call fails.
#include "DaqBackend.h"

namespace Daq {

// Status of every call of the "no card" backend.
constexpr std::int32_t kNoCardStatus = -100;

class NoCardBackend final : public Backend {
 public:
  bool CardPresent() const override { return false; }
  std::string_view Description() const override;

  std::int32_t CreateTask(std::string_view name, TaskHandle& task) override;
  std::int32_t CreateAIVoltageChan(TaskHandle task, std::string_view physicalChannel,
                                   std::string_view channelName, std::int32_t terminalConfig, double minVal,
                                   double maxVal, std::int32_t units) override;
  std::int32_t CreateAOVoltageChan(TaskHandle task, std::string_view physicalChannel,
                                   std::string_view channelName, double minVal, double maxVal,
                                   std::int32_t units) override;
  std::int32_t CfgSampClkTiming(TaskHandle task, std::string_view source, double rate,
                                std::int32_t activeEdge, std::int32_t sampleMode,
                                std::int32_t sampsPerChan) override;
  std::int32_t StartTask(TaskHandle task) override;
  std::int32_t WriteAnalogF64(TaskHandle task, std::int32_t sampsPerChan, bool autoStart, double timeout,
                              std::int32_t dataLayout, const double* data,
                              std::int32_t& sampsWritten) override;
  std::int32_t ReadAnalogF64(TaskHandle task, std::int32_t sampsPerChan, double timeout,
                             std::int32_t fillMode, double* data, std::uint32_t arraySize,
                             std::int32_t& sampsRead) override;
  std::int32_t StopTask(TaskHandle task) override;
  std::int32_t ClearTask(TaskHandle task) override;
};

// The process-wide instance behind CurrentBackend() when no other backend is set.
NoCardBackend& NoCard();

}  // namespace Daq
