#pragma once
// What every gated Hodgkin-Huxley channel class has in common: the time constant and steady state of a gate,
// the ways a gate moves over one step, and one template that turns a class's kinetics and slot wiring into
// the three operations of TChannel. A class only states its gates, their kinetics, its open-fraction product,
// its conductance, reversal and block flag.
#include <array>
#include <cstddef>
#include <limits>
#include <string>

#include "ChannelO.h"
#include "NeuronO.h"

struct GateKinetics {
  double Tau;  // ms; kFrozenTau (+infinity): the gate keeps its value between steps
  double Inf;  // steady state
};

inline constexpr double kFrozenTau = std::numeric_limits<double>::infinity();

// Gate with opening rate a and closing rate b (1/ms): tau = 1/(a + b) + tauOffset, inf = a/(a + b). When no
// transition is possible (a + b is 0, or the rates are not numbers) the gate holds still instead of taking
// 0/0.
inline GateKinetics FromRates(double a, double b, double tauOffset = 0) {
  const double s = a + b;
  if (s > 0 && s <= std::numeric_limits<double>::max()) return {1 / s + tauOffset, a / s};
  return {kFrozenTau, 0};
}

// 1 / (1 + e^x): the Boltzmann steady state, with the exponential clamped.
inline double Boltzmann(double x) {
  return 1 / (1 + ExpClamped(x));
}

// Bell-shaped time constant amp e^(-(k (Vm + v0))^2) + base (ms), Vm in mV.
inline double BellTau(double Vm, double amp, double k, double v0, double base) {
  const double x = k * (Vm + v0);
  return amp * ExpClamped(-x * x) + base;
}

enum class GateRule {
  ExponentialEuler,  // x += (inf - x) (1 - e^(-dt/tau)); a gate with tau <= 0 jumps to its steady state
  ForwardEuler,      // x += (inf - x) dt/tau
  Instantaneous,     // x := inf
};

// Moves gate x over dt (s).
// Kinetics that are not numbers (parameters the checks would have refused) leave the gate where it is.
inline void StepGate(GateRule rule, double& x, const GateKinetics& k, double dt) {
  if (!(k.Tau < kFrozenTau) || k.Inf != k.Inf) return;
  switch (rule) {
    case GateRule::ExponentialEuler:
      x += (k.Inf - x) * ExpEulerFactor(dt, k.Tau);
      return;
    case GateRule::ForwardEuler: {
      // A step longer than tau would overshoot and oscillate; the parameter checks refuse it, and should one
      // slip through the gate is put at its steady state rather than sent oscillating.
      double f = dt * 1000 / k.Tau;
      if (!(f >= 0 && f <= 1)) f = 1;
      x += (k.Inf - x) * f;
      return;
    }
    case GateRule::Instantaneous:
      x = k.Inf;
      return;
  }
}

// Largest step (s) a forward-Euler gate with time constant tauMs takes without overshooting.
inline double ForwardEulerMaxDt(double tauMs) {
  return tauMs / 1000;
}

// The channel contract for a class with N gates. Derived provides:
//   static constexpr std::array<double NeuronState::*, N> Gates;   // the slot's gate fields, in slot order
//   static constexpr int NeuronProperties::* Block;
//   static constexpr double NeuronProperties::* GMax;
//   static constexpr double NeuronProperties::* ERev;             // or a member double Reversal() const
//   static constexpr GateRule Rule;
//   static double Open(double a, double b, double c);              // product of gate powers, block excluded
//   std::array<GateKinetics, N> Kinetics(double Vm) const;         // Vm in mV
// and optionally Setup() (one-time set-up of InitGates) and MaxConductance() (gmax with a factor).
template <class Derived, std::size_t N>
class TGatedChannel : public TChannel {
 public:
  using KineticsArray = std::array<GateKinetics, N>;
  static constexpr std::size_t GateCount = N;

  explicit TGatedChannel(TNeuron* owner) : TChannel(owner) {}

  double Advance() override {
    NeuronState& s = Owner->State;
    const Derived& d = Self();
    const KineticsArray k = d.Kinetics(s.V * 1000);
    for (std::size_t i = 0; i < N; ++i) StepGate(Derived::Rule, s.*Derived::Gates[i], k[i], NeuronO::ModelDt);
    const double P = OpenFraction(Gate(0), Gate(1), Gate(2));
    return P * d.MaxConductance() * (s.V - d.Reversal());
  }

  double OpenFraction(double a, double b, double c) override {
    return Derived::Open(a, b, c) * (1 - static_cast<double>(Owner->Props.*Derived::Block));
  }

  void InitGates() override {
    Self().Setup();
    NeuronState& s = Owner->State;
    const KineticsArray k = Self().Kinetics(s.V * 1000);
    for (std::size_t i = 0; i < N; ++i)
      if (k[i].Inf == k[i].Inf) s.*Derived::Gates[i] = k[i].Inf;
  }

  void Setup() {}
  double MaxConductance() const { return Owner->Props.*Derived::GMax; }
  double Reversal() const { return Owner->Props.*Derived::ERev; }

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
  const Derived& Self() const { return static_cast<const Derived&>(*this); }
  double Gate(std::size_t i) const { return i < N ? Owner->State.*Derived::Gates[i] : 0.0; }
};

// Reversal of the gated calcium currents: a constant of their classes, not the ECa field.
inline constexpr double kCalciumReversal = 0.12;  // V
