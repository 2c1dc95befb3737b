#pragma once
// Two rigs behind the scripted card, simulated step by step from what the engine writes (FakeBackend's
// responder). Both read the engine's scales and offsets at every read, so they answer whatever the trace has
// installed.
//
//   ElectrodeRig rig;  rig.G_e = 20;  ...           // current clamp through an electrode
//   trace.card.Responder = &rig;
//   RealTime::RunTrace();  rig.Vcell[n] is the cell's potential behind the reading of step n
//
// ElectrodeRig: a passive RC cell (G, C, E) behind an electrode of conductance G_e. The command written at
// one step flows from the next step on (a read reports the current written at the step before); the cell
// integrates it exactly over each step, the reading is V_cell + I / G_e, ai1 reports the current.
//
// ClampRig: an ideal voltage-clamp amplifier holding a passive cell (G_c, E) at the potential written
// (out x Vh_scale, with the "Dynamic VC" scales installed: Icom_scale); its current on ai0, the potential on
// ai1 (through Ireal_scale).
//
// The first read of a trace is the one before step 0; Vcell and Vh keep one entry per read.
#include <cmath>
#include <vector>

#include "FakeBackend.h"
#include "Init_DC.h"

struct ElectrodeRig : Daq::ReadResponder {
  double G = 10, C = 100, E = -65;         // nS, pF, mV
  double G_e = 20;                         // nS
  double Vcell = E;                        // mV, now
  double flowing = 0, written = 0;         // pA
  std::vector<double> VcellAt, flowingAt;  // per read

  explicit ElectrodeRig(std::size_t reads = 0) {
    VcellAt.reserve(reads);
    flowingAt.reserve(reads);
  }
  void Start() {
    Vcell = E;
    flowing = written = 0;
    VcellAt.clear();
    flowingAt.clear();
  }

  Daq::ReadScript Read(double lastWrittenVolts) override {
    using namespace Init_DC;
    flowing = written;
    written = lastWrittenVolts * Icom_scale + Icom_offset;
    const double Vinf = E + flowing / G;
    Vcell = Vinf + (Vcell - Vinf) * std::exp(-AcqTime * G / C);
    VcellAt.push_back(Vcell);
    flowingAt.push_back(flowing);
    const double reading = Vcell + flowing / G_e;
    return {0, (reading - V_offset) / V_scale, (flowing - Ireal_offset) / Ireal_scale};
  }
};

struct ClampRig : Daq::ReadResponder {
  double G_c = 10, E = -60;  // nS, mV
  std::vector<double> VhAt;  // mV, per read

  Daq::ReadScript Read(double lastWrittenVolts) override {
    using namespace Init_DC;
    const double Vh = lastWrittenVolts * Icom_scale + Icom_offset;
    VhAt.push_back(Vh);
    const double I = G_c * (Vh - E);
    return {0, (I - V_offset) / V_scale, (Vh - Ireal_offset) / Ireal_scale};
  }
};
