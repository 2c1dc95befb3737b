#pragma once
// Kinetics shared by the Hodgkin-Huxley sodium channels (transient slot and resurgent slot): gate relaxation,
// the rate-table terms and their checks, and the rate laws that a transient class and its resurgent
// namesake have in common. Potentials in mV, time constants in ms, rates in 1/ms.
#include <array>
#include <string>

#include "ChannelO.h"
#include "GatedChannelO.h"
#include "NeuronO.h"

namespace SodiumKinetics {

// Gates of one slot, in the order the slot passes them to OpenFraction.
using SlotKinetics = std::array<GateKinetics, 3>;

// The three gate fields of a slot in the owner's state.
using SlotFields = SlotGates;
inline constexpr SlotFields kTransientSlot = NaSlot::Gates;
inline constexpr SlotFields kResurgentSlot = NaRSlot::Gates;

// The gate to its steady state, when it has one.
void SetToSteadyState(double& gate, const GateKinetics& k);

// One exponential-Euler step of each gate over NeuronO::ModelDt (StepGate); the first pinned to its steady
// state when pinFirst.
void RelaxSlot(NeuronState& s, const SlotFields& slot, const SlotKinetics& k, bool pinFirst);
void SetSlotToSteadyState(NeuronState& s, const SlotFields& slot, const SlotKinetics& k);

// OpenFraction of the slot's present gates (the third passed as 0 when the class has no third gate) times
// gmax x (V - E).
double SlotCurrent(TChannel& channel, const NeuronState& s, const SlotFields& slot, bool hasThirdGate,
                   double gmax, double E);

// The Advance most classes share: RelaxSlot, then SlotCurrent at the owner's V.
double AdvanceSlot(TChannel& channel, const SlotFields& slot, const SlotKinetics& k, bool pinFirst,
                   bool hasThirdGate, double gmax, double E);

// ---- parametrised rate tables: four terms (A, V0, k, form) ----

enum class RateForm { ExpLinear, InvExp };
using RateForms = std::array<RateForm, 4>;
// The transient and resurgent "Calmar" classes: three RateExpLinear terms, then one RateInvExp term.
inline constexpr RateForms kCalmarForms{RateForm::ExpLinear, RateForm::ExpLinear, RateForm::ExpLinear,
                                        RateForm::InvExp};
// The resurgent "Cummins" class: four RateInvExp terms.
inline constexpr RateForms kCumminsForms{RateForm::InvExp, RateForm::InvExp, RateForm::InvExp,
                                         RateForm::InvExp};

// Term j at the potential v: A x RateExpLinear(V0 - v, k, c) or A x RateInvExp(V0 - v, k, c).
double RateTerm(const std::array<double, 16>& rates, int j, RateForm form, double v);
// The gate whose alpha is term `first` and beta term `first` + 1.
GateKinetics RateTableGate(const std::array<double, 16>& rates, const RateForms& forms, int first, double v);

// Why a rate table would divide by zero or run on non-finite numbers at some potential (a non-finite entry, a
// slope k of 0, a RateExpLinear form constant above 0 other than 1, a RateInvExp form constant of 0 or above,
// or a gate with both amplitudes 0); empty when it is usable. `name` prefixes the message.
std::string RateTableProblem(const std::array<double, 16>& rates, const RateForms& forms,
                             const std::string& name);

// The rate tables, offsets and temperature the sodium classes chosen by `p` read; empty when usable. Meant
// for the places that accept a parameter record, so an unusable table is refused where it is set.
std::string CheckSodiumParameters(const NeuronProperties& p);

// ---- rate laws shared by a transient class and its resurgent namesake (v already shifted) ----

// Migliore: activation, inactivation, slow inactivation (steady state 1 unless slowActive).
GateKinetics MiglioreActivation(double v);
GateKinetics MiglioreInactivation(double v);
GateKinetics MiglioreSlow(double v, bool slowActive);

// Shu and Bazhenov share one form: alpha = A Vtrap(-(v + Vhalf), k), beta = B Vtrap(v + Vhalf, k) for
// activation; alpha = 0.024 Vtrap(-(v + Va), 5), beta = 0.0091 Vtrap(v + Vb, 5) and a Boltzmann steady state
// for inactivation; time constants divided by the temperature factor.
GateKinetics ShuActivation(double v, double tempFactor);
GateKinetics ShuInactivation(double v, double tempFactor);
GateKinetics BazhActivation(double v, double tempFactor);
GateKinetics BazhInactivation(double v, double tempFactor);

// Chow: activation follows its steady state at once; slow gate with a fixed 100 ms and midpoint -slowHalf.
GateKinetics ChowActivation(double v);
GateKinetics ChowInactivation(double v);
GateKinetics ChowSlow(double v, double slowHalf, bool slowActive);

// The electrodiffusion-style pair of the "BrenkMS" classes: alpha = A E(za F x), beta = A E(zb F x), x = v +
// Vhalf, time constant at least tauFloor.
GateKinetics ExpPairGate(double A, double za, double zb, double F, double x, double tauFloor);

}  // namespace SodiumKinetics
