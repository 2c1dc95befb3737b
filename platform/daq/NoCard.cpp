/*
 * Implements the backend of a machine with no card driver. Every task operation fails with
 * kNoCardStatus and touches no hardware. The out-parameters a caller may read (the task handle,
 * the samples written or read) are set to empty values, so a caller that ignores the status still
 * sees nothing stale.
 */
#include "NoCard.h"

namespace Daq {

// A function-local static: built on the first call, then the same instance for the rest of the
// process.
NoCardBackend& NoCard() {
  static NoCardBackend instance;
  return instance;
}

std::string_view NoCardBackend::Description() const {
  return "No acquisition card: no card driver is installed on this machine";
}

// The handle becomes kNoTask, so a caller that ignores the status holds no task.
std::int32_t NoCardBackend::CreateTask(std::string_view, TaskHandle& task) {
  task = kNoTask;
  return kNoCardStatus;
}

std::int32_t NoCardBackend::CreateAIVoltageChan(TaskHandle, std::string_view, std::string_view, std::int32_t,
                                                double, double, std::int32_t) {
  return kNoCardStatus;
}

std::int32_t NoCardBackend::CreateAOVoltageChan(TaskHandle, std::string_view, std::string_view, double,
                                                double, std::int32_t) {
  return kNoCardStatus;
}

std::int32_t NoCardBackend::CfgSampClkTiming(TaskHandle, std::string_view, double, std::int32_t, std::int32_t,
                                             std::int32_t) {
  return kNoCardStatus;
}

std::int32_t NoCardBackend::StartTask(TaskHandle) {
  return kNoCardStatus;
}

std::int32_t NoCardBackend::WriteAnalogF64(TaskHandle, std::int32_t, bool, double, std::int32_t,
                                           const double*, std::int32_t& sampsWritten) {
  sampsWritten = 0;
  return kNoCardStatus;
}

std::int32_t NoCardBackend::ReadAnalogF64(TaskHandle, std::int32_t, double, std::int32_t, double*,
                                          std::uint32_t, std::int32_t& sampsRead) {
  sampsRead = 0;
  return kNoCardStatus;
}

std::int32_t NoCardBackend::StopTask(TaskHandle) {
  return kNoCardStatus;
}
std::int32_t NoCardBackend::ClearTask(TaskHandle) {
  return kNoCardStatus;
}

}  // namespace Daq
