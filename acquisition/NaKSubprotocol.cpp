#include "NaKSubprotocol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "CreateNrnO.h"
#include "CurrentClamp.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "Random.h"
#include "SetNrnParsO.h"
#include "TextNumbers.h"

namespace Na_and_K {

using namespace Init_DC;
using NeuronO::ModelDt;
using NeuronO::ModelTime;

double ModelArea = 0;

NeuronProperties NaKModelProps;
std::unique_ptr<TNeuron> ModelCellNeuron;
std::unique_ptr<TNeuron> ModelNeuron;
std::unique_ptr<TCondBasedNrn> NaKCondNeuron;

std::array<std::int32_t, kChannelCapacity> NaKChannelState{};
double E_C = 0;
double tau_Cclose = 0.2;
double tau_Copen = 1.0;
double p_Copen = 0;
double p_Cclose = 0;

double I_Na = 0, I_NaP = 0, I_AHP = 0, I_K = 0;
double I_C = 0;
double I_NaRest = 0, I_NaPRest = 0, I_AHPRest = 0, I_KRest = 0, I_RestSum = 0;

std::array<double*, kTraceRows> NaKTraceTable{};
std::int32_t NaKTraceCount = 0;

namespace {

constexpr std::size_t kTraceColumns = static_cast<std::size_t>(kTraceLastIndex) + 1;

// One step's random words for the stochastic channels.
alignas(32) std::array<std::uint32_t, Random::Bits32Room(kChannelCapacity)> draws{};

// The table lives for the whole program; calloc'd zero pages cost memory only where a trace wrote.
void EnsureTraceTable() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::array<double*, kTraceRows> rows{};
    for (double*& row : rows) {
      row = static_cast<double*>(std::calloc(kTraceColumns, sizeof(double)));
      if (!row) {
        for (double* r : rows) std::free(r);
        return;
      }
    }
    NaKTraceTable = rows;
  });
}

void Report(std::string_view text) {
  if (Message) {
    Message(text);
  } else {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
  }
}

// The three neurons of one trace and why any of them is unusable.
struct NeuronSet {
  std::unique_ptr<TNeuron> cell, model;
  std::unique_ptr<TCondBasedNrn> cond;
  std::string modelError;  // ModelCellNeuron and ModelNeuron (one model)
  std::string condError;
};

// Which neurons were set to rest when this trace started (model cell, coupled model neuron, real neuron's
// channels): a neuron not ready after the trace that was ready then has been stopped by its model.
std::array<bool, 3> readyAtStart{};

std::string InitErrorOf(const TNeuron& n) {
  return n.InitError.empty() ? "Model neuron \"" + n.Props.ModelName + "\" could not be set to rest."
                             : n.InitError;
}

// Steps 3 to 8 of the initialisation: the neurons built and set to rest from `props` (reused, as the
// defaults leave fields they do not write as they were).
NeuronSet BuildNeurons(NeuronProperties& props) {
  NeuronSet set;
  props.ModelName = NaK.TypeOfModNrn;
  props.Compartments = "1-point";
  SetNeuronDefaults(props);
  set.cell = CreateNeuron(props, set.modelError);
  if (set.cell) set.model = CreateNeuron(props, set.modelError);
  if (set.cell) set.cell->Props.Area = ModelArea;
  if (set.model) set.model->Props.Area = ModelArea;

  props.ModelName = NaK.TypeOfExpNrn;
  props.Compartments = "1-point";
  SetNeuronDefaults(props);
  set.cond = std::make_unique<TCondBasedNrn>(props);
  set.cond->Props = props;
  if (!set.cond->MissingChannels.empty())
    set.condError =
        "Model neuron \"" + props.ModelName +
        "\" of the real neuron needs channel classes that are not available: " + set.cond->MissingChannels +
        ".";

  if (set.cell && !set.cell->Init() && set.modelError.empty()) set.modelError = InitErrorOf(*set.cell);
  if (set.model && !set.model->Init() && set.modelError.empty()) set.modelError = InitErrorOf(*set.model);

  NeuronProperties& c = set.cond->Props;
  c.gNa = NaK.gNa;
  c.gNaP = NaK.gNaP;
  c.gAHP = NaK.gAHP;
  c.gK = NaK.gK;
  c.gL = PP.G_L;
  if (!set.cond->Init() && set.condError.empty()) set.condError = InitErrorOf(*set.cond);
  return set;
}

bool ChannelsOn(const NeuronProperties& p) {
  return p.gNa != 0 || p.gK != 0 || p.gNaP != 0 || p.gAHP != 0;
}

double VoltsOf(const std::unique_ptr<TNeuron>& n) {
  return n ? n->State.V : 0;
}

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NAK_THREAD_SANITIZER 1
#endif
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(__SANITIZE_THREAD__) && \
    !defined(NAK_THREAD_SANITIZER)
// Built for AVX2 besides the baseline, which the loader chooses between by processor: eight channels per
// instruction instead of four. Not under the thread sanitizer: the loader runs the choosing function before
// the sanitizer's runtime is up, and the sanitizer's instrumentation of that function crashes the program
// before main.
#define NAK_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define NAK_VECTOR_CLONES
#endif

// Moves the first n channels on with this step's draws; the number now open. Each test is a comparison of
// integers with no branch on the outcome, which the compiler turns into vector code.
NAK_VECTOR_CLONES std::int32_t AdvanceChannels(std::int32_t n, std::uint32_t openBelow,
                                               std::uint32_t closeBelow) {
  std::int32_t count = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    const std::int32_t wasOpen = NaKChannelState[k];
    // Open: stays open unless r < close probability. Closed: opens when r < open probability.
    const std::uint32_t bound = wasOpen ? closeBelow : openBelow;
    const std::int32_t open = static_cast<std::int32_t>(draws[k] < bound) ^ wasOpen;
    NaKChannelState[k] = open;
    count += open;
  }
  return count;
}

// The table's zero pages are mapped on first write; a fault on one of them costs tens of microseconds, and
// all fourteen rows cross a page boundary in the same step, every 512 stored steps. Touching the columns this
// trace can fill before it starts keeps that out of the control loop; each value is written back unchanged.
void TouchTraceColumns() {
  if (!NaKTraceTable[0] || !(AcqTime > 0) || !(T_end > 0)) return;
  const double stepMs = dt_draw > AcqTime ? dt_draw : AcqTime;
  const double steps = T_end / stepMs + 2;
  const std::size_t columns =
      steps < static_cast<double>(kTraceColumns) ? static_cast<std::size_t>(steps) : kTraceColumns;
  constexpr std::size_t kPerPage = 4096 / sizeof(double);
  for (double* row : NaKTraceTable)
    for (std::size_t k = 0; k < columns; k += kPerPage) {
      volatile double* cell = row + k;
      *cell = *cell;
    }
}

bool DrawnStep() {
  if (dt_draw == 0) return true;
  return CurrentTime - std::trunc(CurrentTime / dt_draw) * dt_draw < AcqTime / 2;
}

}  // namespace

std::string NaKRefusal() {
  const bool cellUsed = DeviceNumber == 0;
  const bool subprotocolUsed = Measurement::Choices.NaAndK;
  if (!cellUsed && !subprotocolUsed) return {};
  const bool modelNeuronUsed = subprotocolUsed && (NaK.IfTurnOnModelNeuron == 1 || NaK.g_GJ != 0);

  if ((cellUsed || modelNeuronUsed) && !(ModelArea > 0 && std::isfinite(ModelArea))) {
    std::string why =
        "The model neuron's area (\"Area*10^5, cm^2=\" on the \"Na and K channels\" page) must be "
        "above 0; it is ";
    why += TextNumbers::FormatFixed(ModelArea * 100000, 0, 3);
    why += cellUsed ? ". The model cell (\"No DAQ-card\") needs it." : ". The coupled model neuron needs it.";
    return why;
  }

  const double savedDt = ModelDt;
  ModelDt = AcqTime / 1000;
  NeuronProperties props = NaKModelProps;
  const NeuronSet set = BuildNeurons(props);
  ModelDt = savedDt;

  if ((cellUsed || modelNeuronUsed) && !set.modelError.empty())
    return "The \"Model neuron\" of the \"Na and K channels\" page cannot be set up. " + set.modelError;
  // Its leak gL is "G_L, nS=" of the passive properties, which the message may name.
  if (subprotocolUsed && ChannelsOn(set.cond->Props) && !set.condError.empty())
    return "The \"Real neuron\" model of the \"Na and K channels\" page cannot be set up (its gL is "
           "\"G_L, nS=\"). " +
           set.condError;
  return {};
}

void NaKInit() {
  EnsureTraceTable();
  ModelDt = AcqTime / 1000;

  // The previous trace's neurons go before the new ones are made.
  ModelCellNeuron.reset();
  ModelNeuron.reset();
  NaKCondNeuron.reset();
  NeuronSet set = BuildNeurons(NaKModelProps);
  ModelCellNeuron = std::move(set.cell);
  ModelNeuron = std::move(set.model);
  NaKCondNeuron = std::move(set.cond);

  NaKReadParameters();

  readyAtStart = {ModelCellNeuron && ModelCellNeuron->IsReady(), ModelNeuron && ModelNeuron->IsReady(),
                  NaKCondNeuron && NaKCondNeuron->IsReady()};

  TCondBasedNrn& cond = *NaKCondNeuron;
  if (NaK.IfIncludeVrestInVshift == 1 && DeviceNumber != 0) NaK.Vshift = cond.State.V * 1000 + NaK.Vshift;

  // Each call moves the gates on by one step at rest, as every later step does at the measured potential. A
  // neuron that could not be set to rest has no gates to advance and no rest currents to subtract (a trace
  // that would use its channels is refused before it starts).
  I_NaRest = I_NaPRest = I_AHPRest = I_KRest = I_RestSum = 0;
  if (cond.IsReady()) {
    I_NaRest = -cond.NaChannel->Advance();
    I_NaPRest = -cond.NaPChannel->Advance();
    I_AHPRest = -cond.AHPChannel->Advance();
    I_KRest = -cond.KChannel->Advance();
    I_RestSum = I_NaRest + I_KRest + I_NaPRest + I_AHPRest;
    if (!std::isfinite(I_RestSum)) I_NaRest = I_NaPRest = I_AHPRest = I_KRest = I_RestSum = 0;
  }

  I_Na = I_NaP = I_AHP = I_K = I_C = 0;
  NaKTraceCount = 0;
  if (If_NaAndK == 1) TouchTraceColumns();
}

std::string StoppedNeurons() {
  const struct {
    const TNeuron* neuron;
    const char* part;
    const char* thereafter;
  } parts[] = {
      {ModelCellNeuron.get(), "The model cell (\"No DAQ-card\")",
       " From then on the recorded potential stays at its last sound value."},
      {ModelNeuron.get(), "The model neuron coupled to the cell (\"Na and K channels\")",
       " From then on its potential (ModelV) stays at its last sound value."},
      {NaKCondNeuron.get(), "The channel model of the real neuron (\"Na and K channels\")",
       " From then on its channels add no current."},
  };
  std::string text;
  for (std::size_t k = 0; k < std::size(parts); ++k) {
    const TNeuron* n = parts[k].neuron;
    if (!n || !readyAtStart[k] || n->IsReady()) continue;
    if (!text.empty()) text += '\n';
    text += parts[k].part;
    text += " stopped: ";
    text += n->InitError.empty() ? "Model neuron \"" + n->Props.ModelName + "\" was stopped." : n->InitError;
    text += parts[k].thereafter;
  }
  return text;
}

void NaKReadParameters() {
  const std::int32_t asked = NaK.NofChan;
  NaK.NofChan = std::clamp(asked, std::int32_t{0}, kChannelCapacity);
  if (NaK.NofChan != asked) {
    std::string text = "NofChan=";
    TextNumbers::AppendInt(text, asked);
    text += " is outside 0..";
    TextNumbers::AppendInt(text, kChannelCapacity);
    text += "; ";
    TextNumbers::AppendInt(text, NaK.NofChan);
    text += " stochastic channels are simulated.";
    Report(text);
  }

  E_C = 0;
  tau_Cclose = 0.2;
  tau_Copen = 1.0;
  p_Copen = 1 - std::exp(-ModelDt * 1000 / tau_Copen);
  p_Cclose = 1 - std::exp(-2 * ModelDt * 1000 / tau_Cclose);
  std::fill_n(NaKChannelState.begin(), NaK.NofChan, 0);
  Random::Randomize();
}

double NaKChannelRate(double V) {
  return 256 / (std::exp(-(V + 90) / 125) + std::exp((V + 90) / 5)) + 4;
}

double NaKStochasticChannels(double V) {
  // A channel opens when r < p_Copen or r < the voltage-dependent probability: with one r for both tests that
  // is r below the larger of the two, found once per step.
  const double pRate = 1 - std::exp(-ModelDt * 1000 / NaKChannelRate(V));
  const double pOpen = pRate > p_Copen ? pRate : p_Copen;
  const std::int32_t n = std::clamp(NaK.NofChan, std::int32_t{0}, kChannelCapacity);
  // The draws of a whole step come in one block.
  Random::FillBits32(draws.data(), static_cast<std::size_t>(n));
  const std::int32_t count = AdvanceChannels(n, Random::Threshold32(pOpen), Random::Threshold32(p_Cclose));
  return count * NaK.gC * (E_C - V);
}

void NaKStep() {
  const std::int32_t n = StepIndex;
  I_Na = I_NaP = I_AHP = I_K = I_C = 0;

  const double Icc = CurrentClamp::StimulusCommandCurrent(CurrentTime, MembraneV, PreviousV);
  const double shiftedV = MembraneV + NaK.Vshift;
  double I_GJ = -NaK.g_GJ * (shiftedV - VoltsOf(ModelNeuron) * 1000);
  if (!std::isfinite(I_GJ)) I_GJ = 0;

  if (NaKCondNeuron && NaKCondNeuron->IsReady() && ChannelsOn(NaKCondNeuron->Props)) {
    TCondBasedNrn& cond = *NaKCondNeuron;
    cond.State.V = shiftedV / 1000;
    const double v = cond.State.V;
    if (-0.1 < v && v < 0.05) {
      I_Na = -cond.NaChannel->Advance();
      I_NaP = -cond.NaPChannel->Advance();
      I_AHP = -cond.AHPChannel->Advance();
      I_K = -cond.KChannel->Advance();
      I_C = NaKStochasticChannels(v * 1000);
    }
  }

  CommandI += Icc + I_GJ + I_C + (I_Na + I_K + I_NaP + I_AHP - I_RestSum) * 1000;

  ModelTime = CurrentTime / 1000;
  if (NaK.IfTurnOnModelNeuron == 1 && ModelNeuron) {
    // A gap junction passes the same current out of one cell that it passes into the other: the model
    // neuron gets -I_GJ, which pulls it towards the cell (with +I_GJ it was pushed away and ran off).
    double Iinj = (Icc - I_GJ) / (ModelNeuron->Props.Area * 1e9);
    if (!std::isfinite(Iinj)) Iinj = 0;
    ModelNeuron->Step(0, 0, 0, 0, 0, Iinj, 0);
  }

  const double modelV = VoltsOf(ModelNeuron) * 1000;
  if (ModelV && TraceIndexInRange(n)) ModelV[static_cast<std::size_t>(n)] = modelV;

  if (NaKTraceCount < kTraceLastIndex && NaKTraceTable[0] && DrawnStep()) {
    const auto k = static_cast<std::size_t>(++NaKTraceCount);
    const NeuronState* s = NaKCondNeuron ? &NaKCondNeuron->State : nullptr;
    const double row[kTraceRows] = {CurrentTime,
                                    s ? s->V * 1000 : 0,
                                    modelV,
                                    CommandI,
                                    I_Na,
                                    I_K,
                                    s ? s->NaGateM : 0,
                                    s ? s->NaGateH : 0,
                                    s ? s->KGateN : 0,
                                    I_NaP,
                                    s ? s->NaPGateM : 0,
                                    s ? s->NaPGateH : 0,
                                    I_C,
                                    I_AHP};
    for (int r = 0; r < kTraceRows; ++r) NaKTraceTable[r][k] = row[r];
  }
}

}  // namespace Na_and_K
