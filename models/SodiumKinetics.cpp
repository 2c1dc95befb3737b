/*
 * Helpers that the sodium classes call from Advance and InitGates. A class computes its
 * SlotKinetics at its potential; AdvanceSlot steps the owner's gate fields in place with RelaxSlot
 * and then builds the current through the class's own OpenFraction, so the current always sees the
 * gates after the step. Rate-table terms read a 16-entry table that CheckSodiumParameters and
 * RateTableProblem vet first, when a parameter record is set, so RateTerm does no checks of its
 * own.
 */
#include "SodiumKinetics.h"

#include <cmath>

#include "ChannelChecksO.h"

namespace SodiumKinetics {

void SetToSteadyState(double& gate, const GateKinetics& k) {
  // A non-finite steady state leaves the gate at its present value.
  if (std::isfinite(k.Inf)) gate = k.Inf;
}

void RelaxSlot(NeuronState& s, const SlotFields& slot, const SlotKinetics& k, bool pinFirst) {
  for (int i = 0; i < 3; ++i) StepGate(GateRule::ExponentialEuler, s.*slot[i], k[i], NeuronO::ModelDt);
  // Overwrites the stepped value, so the first gate's relaxation is discarded and it tracks its
  // steady state exactly.
  if (pinFirst) SetToSteadyState(s.*slot[0], k[0]);
}

void SetSlotToSteadyState(NeuronState& s, const SlotFields& slot, const SlotKinetics& k) {
  for (int i = 0; i < 3; ++i) SetToSteadyState(s.*slot[i], k[i]);
}

double SlotCurrent(TChannel& channel, const NeuronState& s, const SlotFields& slot, bool hasThirdGate,
                   double gmax, double E) {
  // Two-gate classes get 0 for the third argument instead of whatever the third state field holds.
  const double P = channel.OpenFraction(s.*slot[0], s.*slot[1], hasThirdGate ? s.*slot[2] : 0);
  return P * gmax * (s.V - E);
}

double AdvanceSlot(TChannel& channel, const SlotFields& slot, const SlotKinetics& k, bool pinFirst,
                   bool hasThirdGate, double gmax, double E) {
  // The gates change in place before SlotCurrent reads them; V is not touched here.
  NeuronState& s = channel.Owner->State;
  RelaxSlot(s, slot, k, pinFirst);
  return SlotCurrent(channel, s, slot, hasThirdGate, gmax, E);
}

// ---- rate tables ----

double RateTerm(const std::array<double, 16>& rates, int j, RateForm form, double v) {
  // Term j occupies entries 4j to 4j+3; for example, term 2 reads A, V0, k and c from entries 8,
  // 9, 10 and 11.
  const double A = rates[4 * j];
  const double V0 = rates[4 * j + 1];
  const double k = rates[4 * j + 2];
  const double c = rates[4 * j + 3];
  return form == RateForm::InvExp ? A * RateInvExp(V0 - v, k, c) : A * RateExpLinear(V0 - v, k, c);
}

GateKinetics RateTableGate(const std::array<double, 16>& rates, const RateForms& forms, int first, double v) {
  // first 0 builds activation from terms 0 and 1, and first 2 builds inactivation from terms 2 and
  // 3, matching kTermNames.
  return FromRates(RateTerm(rates, first, forms[first], v), RateTerm(rates, first + 1, forms[first + 1], v));
}

namespace {

const char* const kTermNames[4] = {"activation opening", "activation closing", "inactivation opening",
                                   "inactivation closing"};

// Sign a term keeps at every potential: +1, -1, or 0 when it changes sign (x / (E - c) with c < 0 follows x).
int TermSign(double A, double k, double c, RateForm form) {
  // Returns 2 for a sign-changing term so the caller can reject it together with the negative
  // case.
  const int a = A > 0 ? 1 : (A < 0 ? -1 : 0);
  if (form == RateForm::InvExp || c == 0) return a;  // 1 / (E - c) with c < 0 and E are positive
  if (c == 1) return k > 0 ? a : -a;                 // Vtrap(x, k) has the sign of k
  return a == 0 ? 0 : 2;                             // changes sign with x
}

}  // namespace

std::string RateTableProblem(const std::array<double, 16>& rates, const RateForms& forms,
                             const std::string& name) {
  // Reports the first non-finite entry, 1-based; a NaN in rates[5] gives "entry 6".
  for (int i = 0; i < 16; ++i)
    if (!std::isfinite(rates[i]))
      return name + ": entry " + std::to_string(i + 1) + " is not a finite number";
  for (int j = 0; j < 4; ++j) {
    const double A = rates[4 * j];
    const double k = rates[4 * j + 2];
    const double c = rates[4 * j + 3];
    const std::string term = name + ": " + kTermNames[j] + " term";
    // Checked before the form constant, so a table with several faults names only the first in
    // this order.
    if (k == 0) return term + " has the slope 0 (division by zero)";
    if (forms[j] == RateForm::ExpLinear && c > 0 && c != 1)
      return term + " has the form constant " + std::to_string(c) +
             " (division by zero where e^(x/k) equals it)";
    if (forms[j] == RateForm::InvExp && c >= 0)
      return term + " has the form constant " + std::to_string(c) +
             " (must be below 0, or it divides by zero)";
    const int sign = TermSign(A, k, c, forms[j]);
    // A zero amplitude passes. An ExpLinear term with A not 0 survives only with c of 0 or 1,
    // because any c below 0 gives sign 2.
    if (sign < 0 || sign == 2) return term + " gives a negative rate at some potentials";
  }
  // Compares the amplitudes at entries 0 and 4 (activation), then 8 and 12 (inactivation).
  for (int j = 0; j < 4; j += 2)
    if (rates[4 * j] == 0 && rates[4 * (j + 1)] == 0)
      return name + ": both " + (j == 0 ? "activation" : "inactivation") +
             " amplitudes are 0 (division by zero)";
  return {};
}

std::string CheckSodiumParameters(const NeuronProperties& p) {
  // Checked even for threshold models, before the early return.
  if (!std::isfinite(p.KineticsVShift)) return "KineticsVShift is not a finite number";
  // Threshold models carry no sodium channel of these families (the "White2" set brings its own, which reads
  // no table).
  if (p.IsThresholdModel == 1) return {};
  if (p.NaModel == "Calmar") {
    if (!std::isfinite(p.NaKVOffset)) return "NaKVOffset is not a finite number";
    if (auto problem = RateTableProblem(p.NaRates, kCalmarForms, "NaRates"); !problem.empty()) return problem;
  }
  // One offset and one table serve both resurgent models; only the form layout differs.
  if (p.NaRModel == "Calmar" || p.NaRModel == "Cummins") {
    if (!std::isfinite(p.NaRVOffset)) return "NaRVOffset is not a finite number";
    const RateForms& forms = p.NaRModel == "Cummins" ? kCumminsForms : kCalmarForms;
    if (auto problem = RateTableProblem(p.NaRRates, forms, "NaRRates"); !problem.empty()) return problem;
  }
  // The temperature factor is checked once, however many of the chosen classes scale with it.
  const bool temperatureScaled = p.NaModel == "Shu" || p.NaModel == "Fleid" || p.NaModel == "Bazhenov" ||
                                 p.NaRModel == "Shu" || p.NaRModel == "Bazhenov";
  if (temperatureScaled) {
    if (auto problem = CheckTemperatureFactor(p.Temperature, "sodium"); !problem.empty()) return problem;
  }
  if (p.NaModel == "Naundorf" && !std::isfinite(p.NaundorfCoupling))
    return "NaundorfCoupling is not a finite number";
  return {};
}

// ---- shared rate laws ----

GateKinetics MiglioreActivation(double v) {
  GateKinetics k = FromRates(0.4 * Vtrap(-(v + 30), 7.2), 0.124 * Vtrap(v + 30, 7.2));
  // Halves the time constant, then floors it at 0.02 ms.
  k.Tau = MaxD(0.02, 0.5 * k.Tau);
  return k;
}

GateKinetics MiglioreInactivation(double v) {
  GateKinetics k = FromRates(0.03 * Vtrap(-(v + 45), 1.5), 0.01 * Vtrap(v + 45, 1.5));
  k.Tau = MaxD(0.5, 0.5 * k.Tau);
  // Replaces the steady state from the rates with a Boltzmann law; only the time constant comes
  // from the rates.
  k.Inf = Boltzmann((v + 50) / 4);
  return k;
}

GateKinetics MiglioreSlow(double v, bool slowActive) {
  GateKinetics k;
  k.Tau = MaxD(10, 3000 * ExpClamped(0.09 * (v + 60)) / (1 + ExpClamped(0.45 * (v + 60))));
  const double e = ExpClamped((v + 58) / 2);
  // The steady state runs from 1 when e is near 0 toward 0.5 when e is large; at v = -58 mV, e = 1
  // gives 0.75.
  k.Inf = slowActive ? (1 + 0.5 * e) / (1 + e) : 1;
  return k;
}

namespace {

GateKinetics VtrapActivation(double A, double B, double half, double slope, double v, double tempFactor) {
  GateKinetics k = FromRates(A * Vtrap(-(v + half), slope), B * Vtrap(v + half, slope));
  // A factor of 3 makes every time constant a third as long.
  k.Tau /= tempFactor;
  return k;
}

GateKinetics VtrapInactivation(double openHalf, double closeHalf, double infHalf, double v,
                               double tempFactor) {
  // Opening and closing use separate half-potentials, and infHalf sets the steady state
  // independently of both.
  GateKinetics k = FromRates(0.024 * Vtrap(-(v + openHalf), 5), 0.0091 * Vtrap(v + closeHalf, 5));
  k.Tau /= tempFactor;
  k.Inf = Boltzmann((v + infHalf) / 6.2);
  return k;
}

}  // namespace

GateKinetics ShuActivation(double v, double tempFactor) {
  return VtrapActivation(0.182, 0.124, 43, 7, v, tempFactor);
}
GateKinetics ShuInactivation(double v, double tempFactor) {
  return VtrapInactivation(50, 75, 72, v, tempFactor);
}
GateKinetics BazhActivation(double v, double tempFactor) {
  return VtrapActivation(0.182, 0.124, 25, 9, v, tempFactor);
}
GateKinetics BazhInactivation(double v, double tempFactor) {
  return VtrapInactivation(40, 65, 55, v, tempFactor);
}

GateKinetics ChowActivation(double v) {
  // A zero time constant: activation has only a steady state.
  return {0, Boltzmann(-0.08 * (v + 26))};
}
GateKinetics ChowInactivation(double v) {
  // The time constant rises from near 0 to at most 0.6 ms as v increases.
  return {0.6 / (1 + ExpClamped(-0.12 * (v + 67))), Boltzmann(0.13 * (v + 38))};
}
GateKinetics ChowSlow(double v, double slowHalf, bool slowActive) {
  return {100, slowActive ? Boltzmann(0.5 * (v + slowHalf)) : 1};
}

GateKinetics ExpPairGate(double A, double za, double zb, double F, double x, double tauFloor) {
  GateKinetics k = FromRates(A * ExpClamped(za * F * x), A * ExpClamped(zb * F * x));
  // Floors the time constant at tauFloor.
  k.Tau = MaxD(tauFloor, k.Tau);
  return k;
}

}  // namespace SodiumKinetics
