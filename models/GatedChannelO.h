#pragma once
// What every gated Hodgkin-Huxley channel class has in common: the time constant and steady state of a gate,
// the ways a gate moves over one step, and one template that turns a class's kinetics and slot wiring into
// the three operations of TChannel. A class only states its slot, the number of its gates, their kinetics,
// its open-fraction product and its reversal.
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "ChannelO.h"
#include "NeuronO.h"

inline constexpr double kFrozenTau = std::numeric_limits<double>::infinity();

// Time constant and steady state of one gate at one potential. A default GateKinetics is a gate the class
// does not have: it is neither stepped nor set.
struct GateKinetics {
  // ms; kFrozenTau: the gate keeps its value; <= 0: it takes its steady state at once.
  double Tau = kFrozenTau;
  // Steady state; NaN: no gate.
  double Inf = std::numeric_limits<double>::quiet_NaN();
};

// Gate with opening rate a and closing rate b (1/ms): tau = 1/(a + b) + tauOffset, inf = a/(a + b). When no
// transition is possible (a + b is 0 or not a finite number) or a rate is negative (a free rate table can
// give one), the gate holds still instead of taking 0/0 or leaving [0, 1].
inline GateKinetics FromRates(double a, double b, double tauOffset = 0) {
  const double s = a + b;
  if (!(a >= 0) || !(b >= 0) || !(s > 0) || !(s <= std::numeric_limits<double>::max())) return {};
  return {1 / s + tauOffset, a / s};
}

// 1 / (1 + e^x): the Boltzmann steady state, with the exponential clamped.
inline double Boltzmann(double x) {
  return 1 / (1 + ExpClamped(x));
}

// Temperature factor 2.3^((T - 296 K)/10) of the rates measured at 23 degrees C. A temperature for which it
// is not a positive finite number gives 1 (the parameter checks refuse such a temperature).
inline double TemperatureFactor(double temperature) {
  const double factor = std::pow(2.3, (temperature - 273 - 23) / 10);
  return factor > 0 && std::isfinite(factor) ? factor : 1;
}

// Bell-shaped time constant amp e^(-(k (Vm + v0))^2) + base (ms), Vm in mV.
inline double BellTau(double Vm, double amp, double k, double v0, double base) {
  const double x = k * (Vm + v0);
  return amp * ExpClamped(-x * x) + base;
}

enum class GateRule {
  ExponentialEuler,  // x += (inf - x) (1 - e^(-dt/tau))
  ForwardEuler,      // x += (inf - x) dt/tau
  Instantaneous,     // x := inf
};

// Moves gate x over dt (s). A gate without kinetics or with a held time constant stays where it is, and so
// does one whose step factor would leave [0, 1] (a step that is not a positive number); a time constant <= 0
// puts the gate at its steady state exactly.
inline void StepGate(GateRule rule, double& x, const GateKinetics& k, double dt) {
  if (!std::isfinite(k.Inf) || !(k.Tau < kFrozenTau)) return;
  if (rule == GateRule::Instantaneous || k.Tau <= 0) {
    x = k.Inf;
    return;
  }
  if (rule == GateRule::ExponentialEuler) {
    const double f = ExpEulerFactor(dt, k.Tau);
    if (f >= 0 && f <= 1) x += (k.Inf - x) * f;
    return;
  }
  // Forward Euler: a step longer than tau would overshoot and oscillate; the parameter checks refuse it, and
  // should one slip through the gate is put at its steady state rather than sent oscillating.
  double f = dt * 1000 / k.Tau;
  if (!(f >= 0)) return;
  if (f > 1) f = 1;
  x += (k.Inf - x) * f;
}

// The exponential-Euler factor of one gate, kept with the step and time constant it was computed for: gates
// with a fixed or floored time constant then pay for the exponential once, and a changed step or time
// constant recomputes it exactly as ExpEulerFactor does.
struct ExpEulerFactorCache {
  double Dt = std::numeric_limits<double>::quiet_NaN();
  double Tau = std::numeric_limits<double>::quiet_NaN();
  double Factor = 0;

  double Of(double dt, double tau) {
    if (dt != Dt || tau != Tau) {
      Factor = ExpEulerFactor(dt, tau);
      Dt = dt;
      Tau = tau;
    }
    return Factor;
  }
};

// StepGate with the exponential-Euler factor taken from `cache`; the same result.
inline void StepGate(GateRule rule, double& x, const GateKinetics& k, double dt, ExpEulerFactorCache& cache) {
  if (rule != GateRule::ExponentialEuler || !std::isfinite(k.Inf) || !(k.Tau < kFrozenTau) || k.Tau <= 0) {
    StepGate(rule, x, k, dt);
    return;
  }
  const double f = cache.Of(dt, k.Tau);
  if (f >= 0 && f <= 1) x += (k.Inf - x) * f;
}

// Largest step (s) a forward-Euler gate with time constant tauMs takes without overshooting.
inline double ForwardEulerMaxDt(double tauMs) {
  return tauMs / 1000;
}

// The channel slots of the conductance-based neuron: the gate fields it passes to OpenFraction, in that
// order, its maximal conductance and its block flag. A class with N gates uses the first N fields of its
// slot.
using GateField = double NeuronState::*;
using SlotGates = std::array<GateField, 3>;
template <GateField A, GateField B, GateField C, int NeuronProperties::*BlockFlag,
          double NeuronProperties::*MaxG>
struct ChannelSlot {
  static constexpr SlotGates Gates{A, B, C};
  static constexpr int NeuronProperties::*Block = BlockFlag;
  static constexpr double NeuronProperties::*GMax = MaxG;
};
using NaSlot = ChannelSlot<&NeuronState::NaGateM, &NeuronState::NaGateH, &NeuronState::NaGateS,
                           &NeuronProperties::NaBlock, &NeuronProperties::gNa>;
using NaRSlot = ChannelSlot<&NeuronState::NaRGate1, &NeuronState::NaRGate2, &NeuronState::NaRGate3,
                            &NeuronProperties::NaRBlock, &NeuronProperties::gNaR>;
using KSlot = ChannelSlot<&NeuronState::KGateN, &NeuronState::KGateN2, nullptr, &NeuronProperties::KBlock,
                          &NeuronProperties::gK>;
using KASlot = ChannelSlot<&NeuronState::KAGateA, &NeuronState::KAGateB, nullptr, &NeuronProperties::KABlock,
                           &NeuronProperties::gKA>;
using KMSlot =
    ChannelSlot<&NeuronState::KMGate, nullptr, nullptr, &NeuronProperties::KMBlock, &NeuronProperties::gKM>;
using KDSlot = ChannelSlot<&NeuronState::KDGateM, &NeuronState::KDGateH, nullptr, &NeuronProperties::KDBlock,
                           &NeuronProperties::gKD>;
using HSlot =
    ChannelSlot<&NeuronState::HGate, nullptr, nullptr, &NeuronProperties::HBlock, &NeuronProperties::gH>;
using CaHSlot = ChannelSlot<&NeuronState::CaHGateM, &NeuronState::CaHGateH, &NeuronState::CaHGateS,
                            &NeuronProperties::CaHBlock, &NeuronProperties::gCaH>;
using CaTSlot = ChannelSlot<&NeuronState::CaTGateM, &NeuronState::CaTGateH, nullptr,
                            &NeuronProperties::CaTBlock, &NeuronProperties::gCaT>;
using KCaSlot = ChannelSlot<&NeuronState::KCaGate, nullptr, nullptr, &NeuronProperties::KCaBlock,
                            &NeuronProperties::gKCa>;
using AHPSlot = ChannelSlot<&NeuronState::AHPGate, nullptr, nullptr, &NeuronProperties::AHPBlock,
                            &NeuronProperties::gAHP>;
using ADPSlot = ChannelSlot<&NeuronState::ADPGate, nullptr, nullptr, &NeuronProperties::ADPBlock,
                            &NeuronProperties::gADP>;
using NaPSlot = ChannelSlot<&NeuronState::NaPGateM, &NeuronState::NaPGateH, nullptr,
                            &NeuronProperties::NaPBlock, &NeuronProperties::gNaP>;

// The channel contract for a class with N gates in slot Slot. Derived provides:
//   static constexpr double NeuronProperties::* ERev;             // or a member double Reversal() const
//   static double Open(double a, double b, double c);              // product of gate powers, block excluded
//   std::array<GateKinetics, N> Kinetics(double Vm) const;         // Vm in mV
// and optionally Rule (how its gates move; exponential Euler unless it says otherwise), Setup() (one-time
// set-up of InitGates) and MaxConductance() (gmax with a factor).
template <class Derived, class Slot, std::size_t N>
class TGatedChannel : public TChannel {
  static_assert(N >= 1 && N <= 3);

 public:
  using KineticsArray = std::array<GateKinetics, N>;
  static constexpr GateRule Rule = GateRule::ExponentialEuler;

  explicit TGatedChannel(TNeuron* owner) : TChannel(owner) {}

  double Advance() override {
    NeuronState& s = Owner->State;
    const Derived& d = Self();
    const KineticsArray k = d.Kinetics(s.V * 1000);
    for (std::size_t i = 0; i < N; ++i)
      StepGate(Derived::Rule, s.*Slot::Gates[i], k[i], NeuronO::ModelDt, factors[i]);
    const double P = OpenFraction(Gate(0), Gate(1), Gate(2));
    return P * d.MaxConductance() * (s.V - d.Reversal());
  }

  double OpenFraction(double a, double b, double c) override {
    return Derived::Open(a, b, c) * (1 - static_cast<double>(Owner->Props.*Slot::Block));
  }

  void InitGates() override {
    Self().Setup();
    NeuronState& s = Owner->State;
    const KineticsArray k = Self().Kinetics(s.V * 1000);
    for (std::size_t i = 0; i < N; ++i)
      if (std::isfinite(k[i].Inf)) s.*Slot::Gates[i] = k[i].Inf;
  }

  void Setup() {}
  double MaxConductance() const { return Owner->Props.*Slot::GMax; }
  double Reversal() const { return Owner->Props.*Derived::ERev; }

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
  const Derived& Self() const { return static_cast<const Derived&>(*this); }
  double Gate(std::size_t i) const { return i < N ? Owner->State.*Slot::Gates[i] : 0.0; }

  std::array<ExpEulerFactorCache, N> factors;
};

// Reversal of the gated calcium currents: a constant of their classes, not the ECa field.
inline constexpr double kCalciumReversal = 0.12;  // V
