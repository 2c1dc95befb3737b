#pragma once
// Markov sodium channels: the state occupancies of a kinetic scheme instead of independent gates, times the
// cube of a slow inactivation gate. TBrenkNa and TMilescuNa fill the sodium slot (scheme NaMarkovScheme);
// TBrenkNaR and TMilescuNaR the resurgent slot (scheme NaRMarkovScheme). The occupancies live in the slot's
// vector of the owner's state (MarkovNaP / MarkovNaRP).
#include <memory>
#include <string>

#include "ChannelO.h"
#include "GatedChannelO.h"
#include "MarkovKinetics.h"

class TMarkovNaChannel : public TChannel {
 public:
  // Advances the occupancies and the slow gate by one ModelDt; 0 before InitGates and for a refused scheme.
  double Advance() override;
  // a x c³ x (1 - block flag); b is not used.
  double OpenFraction(double a, double b, double c) override;
  // Scheme from its name, occupancies to their balance at V, slow gate to its steady state.
  void InitGates() override;

  // States of the chosen scheme; 0 until InitGates and when the scheme name is refused.
  int NStates = 0;
  MarkovKinetics::Scheme SchemeInUse = MarkovKinetics::Scheme::Refused;

  // The rate matrix at Vm (mV) with this class's shift and the present threshold variable.
  void RatesAt(double Vm, LinearMatrix& M) const;
  // Steady state of the slow gate at Vm (mV), 1 when its switch is off.
  double SlowGateInf(double Vm) const;

 protected:
  enum class Family { Brenk, Allosteric };
  enum class Slot { Transient, Resurgent };
  TMarkovNaChannel(TNeuron* owner, Family family, Slot slot) : TChannel(owner), family(family), slot(slot) {}

 private:
  void SetGateFields(const LinearVector& P);
  LinearVector& Occupancies() const;
  double Shift() const;

  // Propagators of the allosteric scheme at the ModelDt of InitGates (shared, read-only); Advance steps by
  // them while ModelDt is unchanged and the potential lies on their grid, and by StepOccupancies otherwise.
  std::shared_ptr<const MarkovKinetics::PropagatorTable> propagators;

  Family family;
  Slot slot;
  ExpEulerFactorCache slowFactor;
};

class TBrenkNa final : public TMarkovNaChannel {
 public:
  explicit TBrenkNa(TNeuron* owner) : TMarkovNaChannel(owner, Family::Brenk, Slot::Transient) {}
};

class TBrenkNaR final : public TMarkovNaChannel {
 public:
  explicit TBrenkNaR(TNeuron* owner) : TMarkovNaChannel(owner, Family::Brenk, Slot::Resurgent) {}
};

class TMilescuNa final : public TMarkovNaChannel {
 public:
  explicit TMilescuNa(TNeuron* owner) : TMarkovNaChannel(owner, Family::Allosteric, Slot::Transient) {}
};

class TMilescuNaR final : public TMarkovNaChannel {
 public:
  explicit TMilescuNaR(TNeuron* owner) : TMarkovNaChannel(owner, Family::Allosteric, Slot::Resurgent) {}
};

// Why the Markov schemes `p` asks for cannot run (an allosteric scheme name other than "Milescu-13",
// "Milescu-26" and "Carter-12"); empty when they can.
std::string CheckMarkovSchemes(const NeuronProperties& p);
