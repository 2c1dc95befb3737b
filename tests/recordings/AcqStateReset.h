#pragma once
// Puts every acquisition global back to its start-up value, so each test starts from a known state.
#include "recordings/Init_DC.h"

inline void ResetAcquisitionState() {
  using namespace Init_DC;
  NoPlotsInBackground = false;
  If_ThresholdClamp = If_FiringClamp = If_KillArtifacts = If_CondCompensation = If_NaAndK = IfNoise =
      IfAddIreal = 0;
  TraceStartTime = TraceEndTime = Protocol = DeviceNumber = FileCount = TraceNumber = StepIndex = 0;
  SeriesLength = 0;
  i_end = 0;
  IfInThread = 0;
  Icom_scale = Ireal_scale = V_scale = V_offset = Icom_offset = Ireal_offset = 0;
  Vmin = Vmax = dVmax = MembraneV = MeasuredI = CommandI = PreviousV = CurrentTime = 0;
  T_end = t_StartStim = t_EndStim = Vus = AcqTime = dt_draw = Epoch = TongueU = TongueS = 0;
  PP = {};
  TC = {};
  SMOC = {};
  DynVC = {};
  NaK = {};
  FC_online = {};
  Art = {};
  EC = {};
  Noise = {};
  CC = {};
  US = {};
  ResetResultsOfTrial();
}
