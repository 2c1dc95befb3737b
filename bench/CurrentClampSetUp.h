#pragma once
// The "Current-Clamp" trace the control-loop benchmarks run: card device 1, 0.03 ms steps, unit scales, a
// wide safety window and the stimulus on for the whole trace.
#include <cstdint>

#include "Init_DC.h"
#include "Measurement.h"

inline void SetUpCurrentClampTrace(std::int32_t stimulusType, double tEndMs, std::int32_t stepsOfDelay) {
  using namespace Init_DC;
  DeviceNumber = 1;
  AcqTime = 0.03;  // the shortest step of the rig defaults
  T_end = tEndMs;
  V_scale = 100;
  Ireal_scale = 1000;
  Icom_scale = 400;
  V_offset = Ireal_offset = Icom_offset = 0;
  Vmin = -150;
  Vmax = 100;
  dVmax = 50;
  t_StartStim = 0;
  t_EndStim = 1e12;
  Vus = -70;
  CC = CC_ParsVars{
      .I_stim = 50, .g_stim = 2, .C_stim = 10, .T_I = 100, .T_g = 40, .TypeOfInputIndex = stimulusType};
  EC = EC_ParsVars{};
  EC.NstepsOfDelay = stepsOfDelay;
  Measurement::Choices = Measurement::WindowChoices{};
  Measurement::Choices.ProtocolItemIndex = 1;
}
