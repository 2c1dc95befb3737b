#pragma once
// The abstract ionic channel, the null channel and the numeric helpers shared by channels, neurons and the
// acquisition. How a channel class is written and registered: see ChannelRegistry.h.
#include <array>
#include <cmath>
#include <cstdint>

#include "NeuronO.h"

// The fourteen channel slots of the conductance-based neuron, in slot order.
enum class NeuronSlot : unsigned { Na, K, KA, KM, KD, H, NaR, ADP, AHP, CaH, CaT, KCa, NaP, Spare };
constexpr std::uint32_t NeuronSlotBit(NeuronSlot slot) {
  return std::uint32_t{1} << static_cast<unsigned>(slot);
}

// One ionic current of a conductance-based neuron. The gates live in the owner's State (the slot's gate
// fields); the channel object itself holds at most a few constants set by InitGates (a temperature factor,
// the number of Markov states).
class TChannel {
 public:
  explicit TChannel(TNeuron* owner) : Owner(owner) {}
  virtual ~TChannel() = default;
  TChannel(const TChannel&) = delete;
  TChannel& operator=(const TChannel&) = delete;

  // Advances the gates by one ModelDt at Owner->State.V and returns gmax x OpenFraction x (V - E), mA/cm²,
  // outward positive. The owner stores the current.
  virtual double Advance() = 0;
  // Product of gate powers x (1 - block flag); a, b, c are the slot's gate fields (0 where it has fewer).
  virtual double OpenFraction(double a, double b, double c) = 0;
  // Gates to their steady state at the present V, plus the class's one-time set-up.
  virtual void InitGates() = 0;

  TNeuron* Owner;
  // NeuronSlotBit of every slot besides its own whose gates Advance reads (the Naundorf sodium channel reads
  // the AHP gate). Set by the class's constructor.
  std::uint32_t OtherGatesRead = 0;
  // Set by the conductance-based neuron for the registered classes it puts in its slots, unless another of
  // its channels reads their gates (OtherGatesRead): their current and their share of the conductance sum
  // are multiples of the slot's maximal conductance, so while that is 0 the neuron need not advance them. A
  // channel put in a slot by other means is always advanced.
  bool IdleWithoutConductance = false;
};

// Fills every slot a model does not use: no current, no conductance.
class TNullChannel final : public TChannel {
 public:
  TNullChannel() : TChannel(nullptr) {}
  double Advance() override { return 0; }
  double OpenFraction(double, double, double) override { return 0; }
  void InitGates() override {}
};

// ---- numeric helpers ----

inline double AbsD(double x) {
  return x < 0 ? -x : x;
}
// NaN handling follows the comparisons: MaxD(NaN, b) and MinD(NaN, b) give b, MaxD(a, NaN) and MinD(a, NaN)
// give NaN.
inline double MaxD(double a, double b) {
  return a > b ? a : b;
}
inline double MinD(double a, double b) {
  return a < b ? a : b;
}
inline int BoolToInt(bool value) {
  return value ? 1 : 0;
}

inline constexpr double kExp20 = 485165195.40979027796910683;  // e^20

// e^x with the argument clamped: 0 below -20, e^20 above 20.
inline double ExpClamped(double x) {
  if (x < -20) return 0;
  if (x > 20) return kExp20;
  return std::exp(x);
}

// Exponential-Euler factor of a gate over dt (s) with time constant tau (ms); 1 (jump to the steady state)
// when tau <= 0.
inline double ExpEulerFactor(double dt, double tau) {
  if (tau <= 0) return 1;
  return 1 - ExpClamped(-dt * 1000 / tau);
}

// x^y for x > 0; 0 for x <= 0 (no caller passes such a base).
inline double PowerD(double x, double y) {
  return x > 0 ? std::exp(y * std::log(x)) : 0;
}

// x^n; the exponent comes first.
inline double IntPowerD(int n, double x) {
  switch (n) {
    case 1:
      return x;
    case 2:
      return x * x;
    case 3:
      return x * x * x;
    case 4: {
      const double x2 = x * x;
      return x2 * x2;
    }
    default:
      break;
  }
  double r = 1;
  if (n > 4) {
    for (int i = 0; i < n; ++i) r *= x;
  } else {
    for (int i = 0; i < -n; ++i) r /= x;
  }
  return r;
}

// x / (e^(x/y) - 1), by its series near the removable singularity x/y = 0.
inline double Vtrap(double x, double y) {
  if (AbsD(x / y) < 1e-6) return y * (1 - x / y / 2);
  return x / (ExpClamped(x / y) - 1);
}

// Rate forms of a parametrised term (A, V0, k, c): c = 1 Vtrap, c = 0 the exponential, otherwise x / (e^(x/y)
// - c).
inline double RateExpLinear(double x, double y, double c) {
  if (c == 1) return Vtrap(x, y);
  if (c == 0) return ExpClamped(x / y);
  return x / (ExpClamped(x / y) - c);
}
inline double RateInvExp(double x, double y, double c) {
  return 1 / (ExpClamped(x / y) - c);
}

// ---- linear systems of the Markov schemes (0-based, n unknowns of at most 26) ----

using LinearMatrix = std::array<std::array<double, kMaxMarkovStates>, kMaxMarkovStates>;
using LinearVector = std::array<double, kMaxMarkovStates>;

// Solves A X = B for the first n unknowns (2 <= n <= 26) by Gaussian elimination; A and B are not changed.
// A pivot below 1e-20 in magnitude is exchanged with the first lower row that has a non-zero entry in its
// column. Returns false, leaving X unchanged, when n is out of range, the system is singular or the solution
// is not finite.
bool SolveLinearSystem(int n, const LinearMatrix& A, const LinearVector& B, LinearVector& X);

// ---- second-order synaptic conductance ----

// Peak of the impulse response a b / (b - a) (e^-at - e^-bt); rates in 1/s, both > 0.
double DualExpPeakFactor(double a, double b);

// True when a and b (1/s) are usable rates of DualExpSynapseStep: finite and > 0.
bool DualExpRatesValid(double a, double b);

// One step of g'' + (a + b) g' + a b g = a b x / F, F = DualExpPeakFactor(a, b), so that a unit impulse of x
// gives a peak of 1. kind 1: b := a (alpha function). Rates in 1/s, dt in s.
// Returns false and leaves g and dg unchanged when the rates are not valid or dt is not finite and > 0.
bool DualExpSynapseStep(int kind, double& g, double& dg, double a, double b, double dt, double x);

// The same step with F = DualExpPeakFactor(a, b) computed once by a caller that steps with fixed rates (kind
// 0; for kind 1 pass b = a); the same result to the last bit, without the logarithm and two exponentials of
// F. Also false, with g and dg unchanged, when F is not finite and > 0.
bool DualExpSynapseStepWithFactor(double& g, double& dg, double a, double b, double F, double dt, double x);
