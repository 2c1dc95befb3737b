#pragma once
// The acquisition's own sequence of card set-up calls on a backend, for the card tests: an input task of two
// channels and an output task of one, timed single-point at `rate` (untimed when rate <= 0), and their end.
#include <cstdint>
#include <string_view>

#include "DaqBackend.h"

namespace CardTasks {

struct Pair {
  Daq::TaskHandle ai = Daq::kNoTask, ao = Daq::kNoTask;
  std::int32_t aiStatus = 0, aoStatus = 0, startStatus = 0;
};

inline Pair Open(Daq::Backend& b, double rate, std::string_view inputs = "Dev1/ai0:1",
                 std::string_view output = "Dev1/ao0") {
  using namespace Daq;
  Pair p;
  b.CreateTask("", p.ai);
  b.CreateTask("", p.ao);
  p.aiStatus = b.CreateAIVoltageChan(p.ai, inputs, "", Val_RSE, -10, 10, Val_Volts);
  p.aoStatus = b.CreateAOVoltageChan(p.ao, output, "", -10, 10, Val_Volts);
  if (rate > 0) {
    b.CfgSampClkTiming(p.ai, "", rate, Val_Falling, Val_HWTimedSinglePoint, 2);
    b.CfgSampClkTiming(p.ao, "", rate, Val_Rising, Val_HWTimedSinglePoint, 1);
  }
  p.startStatus = b.StartTask(p.ai);
  b.StartTask(p.ao);
  return p;
}

inline void Close(Daq::Backend& b, Pair& p) {
  b.StopTask(p.ai);
  b.StopTask(p.ao);
  b.ClearTask(p.ai);
  b.ClearTask(p.ao);
}

inline std::int32_t Write(Daq::Backend& b, const Pair& p, double volts) {
  std::int32_t n = 0;
  return b.WriteAnalogF64(p.ao, 1, false, 10.0, Daq::Val_GroupByChannel, &volts, n);
}

// One scan of both inputs into v[0..1].
inline std::int32_t Read(Daq::Backend& b, const Pair& p, double* v) {
  std::int32_t n = 0;
  return b.ReadAnalogF64(p.ai, 1, 10.0, Daq::Val_GroupByChannel, v, 2, n);
}

}  // namespace CardTasks
