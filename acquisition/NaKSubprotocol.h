#pragma once
// The "Na and K channels" subprotocol and the three model neurons it rebuilds at every trace start.
//
// From the measured potential shifted by NaK.Vshift it advances the Na, NaP, AHP and K channels of
// NaKCondNeuron and adds their currents (relative to rest) to the command, with the current of NofChan
// two-state stochastic channels, the current-clamp stimulus and a gap junction to ModelNeuron, which it
// integrates with the same stimulus and the junction current that leaves the cell. ModelCellNeuron is the
// cell when no card is used (ArtMode.h).
//
// NaKInit reads the NaK record, ModelArea, PP.G_L, AcqTime, DeviceNumber and dt_draw only (and T_end and
// If_NaAndK, to map the table columns the trace will fill); the main window copies the page's controls in
// before every trace (NaK.Vshift must be "dVshift, mV=" again each time: NaKInit turns it into the shift
// actually used).
//
// Units: the acquisition's ms, mV, pA, nS; the channel currents I_Na ... I_AHP are nA (the conductances of
// NaKCondNeuron are set in nS, so a channel's Advance gives nS x V).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "CondBasedO.h"
#include "NeuronO.h"

namespace Na_and_K {

inline constexpr std::int32_t kChannelCapacity = 1001;  // entries of NaKChannelState
inline constexpr int kTraceRows = 14;
inline constexpr std::int32_t kTraceLastIndex = 1000000;  // last column of NaKTraceTable

// Area of ModelCellNeuron and ModelNeuron in cm²: "Area*10^5, cm^2=" / 100000, copied in by the main window.
extern double ModelArea;

extern NeuronProperties NaKModelProps;
extern std::unique_ptr<TNeuron> ModelCellNeuron;
extern std::unique_ptr<TNeuron> ModelNeuron;
extern std::unique_ptr<TCondBasedNrn> NaKCondNeuron;

extern std::array<std::int32_t, kChannelCapacity> NaKChannelState;  // 0 closed, 1 open
extern double E_C;                                                  // mV
extern double tau_Cclose;                                           // ms
extern double tau_Copen;                                            // ms
extern double p_Copen;   // opening probability per step from tau_Copen
extern double p_Cclose;  // closing probability per step, 1 - exp(-2 ModelDt 1000 / tau_Cclose)

extern double I_Na, I_NaP, I_AHP, I_K;                             // nA, this step
extern double I_C;                                                 // pA, this step
extern double I_NaRest, I_NaPRest, I_AHPRest, I_KRest, I_RestSum;  // nA

// Rows: 0 time, 1 V of NaKCondNeuron, 2 V of ModelNeuron (mV), 3 CommandI, 4 I_Na, 5 I_K, 6 m, 7 h, 8 n,
// 9 I_NaP, 10 mNaP, 11 hNaP, 12 I_C, 13 I_AHP. Columns 1..NaKTraceCount hold the last trace; column 0 is
// never filled. Each row has kTraceLastIndex + 1 entries; null until the first NaKInit (or when memory was
// short, in which case nothing is stored).
extern std::array<double*, kTraceRows> NaKTraceTable;
extern std::int32_t NaKTraceCount;

// Where a clamped setting is reported (NofChan beyond the channel array). May be called from the thread that
// runs the trace; unset, the message goes to stderr.
inline std::function<void(std::string_view)> Message;

// Why the present settings cannot run a trace that needs the model neurons (the model cell on device 0, or
// the subprotocol when checked in Measurement::Choices), or empty when they can. Builds the neurons on the
// side to find out; changes no global.
std::string NaKRefusal();

void NaKInit();
// The model neurons of this trace that were running when it started and have been stopped since as
// unstable: one line each, naming the neuron's part in the trace (the model cell, the coupled model neuron,
// the real neuron's channels) and what its model said of when and why it stopped. Empty when none stopped.
std::string StoppedNeurons();
void NaKReadParameters();
// Voltage-dependent opening time constant of the stochastic channels, ms (V in mV).
double NaKChannelRate(double V);
// Advances the NofChan stochastic channels by one step at V (mV); their current in pA.
double NaKStochasticChannels(double V);
void NaKStep();

}  // namespace Na_and_K
