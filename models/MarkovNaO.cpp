/*
 * Runs a Markov sodium channel in either the transient or the resurgent slot, with a scheme from
 * the "Brenk" or the allosteric family. InitGates resolves the scheme name and fetches the shared
 * propagator table. It then places the occupancies at steady state for the present potential and
 * fills the gate fields. InitGates must run before Advance, which relies on NStates, SchemeInUse
 * and propagators. Advance steps the occupancies, refreshes the gate fields, relaxes the slow gate
 * and returns the current. Occupancies and gate fields live in the owner's State. MarkovVTh is
 * both updated by the transient "Brenk" channel and read by the "Brenk-VT(h)" rates.
 */
#include "MarkovNaO.h"

#include <cmath>

#include "ChannelFamilies.h"
#include "ChannelRegistry.h"

using namespace MarkovKinetics;

namespace {

constexpr double kSlowGateTau = 100;  // ms

// Rejects zero, negative, NaN and infinite steps.
bool StepUsable(double dt) {
  return dt > 0 && std::isfinite(dt);
}

}  // namespace

LinearVector& TMarkovNaChannel::Occupancies() const {
  // Each slot has its own occupancy vector in the owner's state.
  return slot == Slot::Transient ? Owner->State.MarkovNaP : Owner->State.MarkovNaRP;
}

double TMarkovNaChannel::Shift() const {
  // Only the transient slot takes KineticsVShift.
  return slot == Slot::Transient ? Owner->Props.KineticsVShift : 0;
}

void TMarkovNaChannel::RatesAt(double Vm, LinearMatrix& M) const {
  BuildRates(SchemeInUse, Vm, Shift(), Owner->State.MarkovVTh, M);
}

double TMarkovNaChannel::SlowGateInf(double Vm) const {
  const NeuronProperties& p = Owner->Props;
  // The resurgent "Brenk" channel has its own flag; every other case reads SlowInactivation.
  const int on =
      slot == Slot::Resurgent && family == Family::Brenk ? p.NaRSlowInactivation : p.SlowInactivation;
  if (on != 1) return 1;
  // Example: for "Brenk" with Vm -52 and no shift, half is 0, so the result is 0.5.
  const double half = family == Family::Brenk ? Vm - Shift() + 52 : Vm + 58;
  return 1 / (1 + ExpClamped(half * 0.5));
}

double TMarkovNaChannel::OpenFraction(double a, double, double c) {
  const NeuronProperties& p = Owner->Props;
  const int block = slot == Slot::Transient ? p.NaBlock : p.NaRBlock;
  return a * c * c * c * (1 - block);
}

void TMarkovNaChannel::SetGateFields(const LinearVector& P) {
  NeuronState& s = Owner->State;
  const double open = OpenProbability(SchemeInUse, P);
  // For "Brenk", state 1 is the inactivated state, so the second gate is the fraction not
  // inactivated.
  const double second = family == Family::Brenk ? 1 - P[1] : 1;
  if (slot == Slot::Transient) {
    s.NaGateM = open;
    s.NaGateH = second;
  } else {
    s.NaRGate1 = open;
    s.NaRGate2 = second;
  }
}

void TMarkovNaChannel::InitGates() {
  const NeuronProperties& p = Owner->Props;
  NeuronState& s = Owner->State;
  const std::string& name = slot == Slot::Transient ? p.NaMarkovScheme : p.NaRMarkovScheme;
  SchemeInUse = family == Family::Brenk ? BrenkScheme(name, slot == Slot::Transient) : AllostericScheme(name);
  NStates = StateCount(SchemeInUse);

  LinearVector& P = Occupancies();
  P.fill(0);
  // The table uses dt in ms. The result is nullptr for the "Brenk" schemes, so they always fall
  // back to StepOccupancies.
  propagators = SharedPropagatorTable(SchemeInUse, NeuronO::ModelDt * 1000);
  double& slowGate = slot == Slot::Transient ? s.NaGateS : s.NaRGate3;
  if (NStates == 0) {
    // A refused scheme carries no current; the factory reports the name (CheckMarkovSchemes).
    SetGateFields(P);
    slowGate = 0;
    return;
  }
  // State V is in volts; the kinetics take mV.
  const double Vm = s.V * 1000;
  LinearMatrix M;
  RatesAt(Vm, M);
  SteadyState(NStates, M, P);
  SetGateFields(P);
  slowGate = SlowGateInf(Vm);
  // Seeds the threshold variable from the steady-state inactivated occupancy.
  if (SchemeInUse == Scheme::BrenkVTh) s.MarkovVTh = 5 * P[1];
}

double TMarkovNaChannel::Advance() {
  if (NStates == 0) return 0;
  const NeuronProperties& p = Owner->Props;
  NeuronState& s = Owner->State;
  const double dt = NeuronO::ModelDt;
  const double Vm = s.V * 1000;

  LinearVector& P = Occupancies();
  // The fast allosteric schemes ("Carter-12" above all) step exactly by their propagators, or take as many
  // substeps as their rates need, inside this call; the model-wide step stays what the caller chose.
  if (!(propagators && propagators->dt == dt * 1000 && StepByTable(*propagators, Vm - Shift(), P))) {
    LinearMatrix M;
    RatesAt(Vm, M);
    StepOccupancies(NStates, M, dt * 1000, P);
  }
  SetGateFields(P);

  double& slowGate = slot == Slot::Transient ? s.NaGateS : s.NaRGate3;
  if (StepUsable(dt)) slowGate += slowFactor.Of(dt, kSlowGateTau) * (SlowGateInf(Vm) - slowGate);

  const double open = slot == Slot::Transient ? s.NaGateM : s.NaRGate1;
  const double gmax = slot == Slot::Transient ? p.gNa : p.gNaR;
  // The current uses V in volts and ENa; the slow gate enters cubed through OpenFraction.
  const double current = gmax * OpenFraction(open, 0, slowGate) * (s.V - p.ENa);

  // A forward-Euler step with dt in seconds. The variable rises at 100 P[1] toward 1 and decays at
  // 20.
  if (family == Family::Brenk && slot == Slot::Transient && StepUsable(dt))
    s.MarkovVTh += dt * 100 * P[1] * (1 - s.MarkovVTh) - dt * 20 * s.MarkovVTh;
  return current;
}

std::string CheckMarkovSchemes(const NeuronProperties& p) {
  // Threshold models carry no Markov channels, so they pass.
  if (p.IsThresholdModel == 1) return {};
  const auto check = [&](const std::string& model, const std::string& scheme,
                         const char* slotName) -> std::string {
    // Only "Milescu" models are checked; any accepted scheme name gives an empty string.
    if (model != "Milescu" || AllostericScheme(scheme) != Scheme::Refused) return {};
    return "Model neuron \"" + p.ModelName + "\": the " + slotName +
           " sodium channel \"Milescu\" has no scheme \"" + scheme +
           "\"; choose \"Milescu-13\", \"Milescu-26\" or \"Carter-12\".";
  };
  // The transient slot is checked first, and only the first problem is reported.
  if (auto problem = check(p.NaModel, p.NaMarkovScheme, "transient"); !problem.empty()) return problem;
  return check(p.NaRModel, p.NaRMarkovScheme, "resurgent");
}

void RegisterMarkovSodiumChannels() {
  RegisterChannel<TBrenkNa>("TBrenkNa");
  RegisterChannel<TBrenkNaR>("TBrenkNaR");
  RegisterChannel<TMilescuNa>("TMilescuNa");
  RegisterChannel<TMilescuNaR>("TMilescuNaR");
}
