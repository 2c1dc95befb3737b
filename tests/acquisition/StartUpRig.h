#pragma once
// The main window's values after start-up: the form's values, overwritten by the rig chosen in the form
// ("Brasko"), on device 0 (the model cell). A "Current-Clamp" trace of 1000 ms with the stimulus from 100 to
// 600 ms.
#include "acquisition/NaKSubprotocol.h"
#include "recordings/Init_DC.h"

inline void StartUpValues() {
  using namespace Init_DC;
  T_end = 1000;
  t_StartStim = 100;
  t_EndStim = 600;
  Epoch = 10000;
  Vmin = -150;
  Vmax = 100;
  dVmax = 20;
  CC = {};
  CC.TypeOfInputIndex = 0;
  NaK.gC = 0.05;
  NaK.IfIncludeVrestInVshift = 1;
  NaK.TypeOfExpNrn = "Chow";
  // "Brasko"
  PP.G_L = 1.8;
  Na_and_K::ModelArea = 3.0 / 100000;
  NaK.gNa = 100;
  NaK.gK = 160;
  NaK.TypeOfModNrn = "Brenk";
  NaK.Vshift = -5;
  V_offset = 0;
  Icom_offset = 0;
  V_scale = 100;
  Icom_scale = 90;
  Ireal_scale = 900;
  CC.I_stim = 20;
  AcqTime = 0.03;
  dt_draw = 0;
  Vus = -60;
  TC.FixedThreshold = -50;
  FC_online.Vmin = -75;
  DeviceNumber = 0;
}
