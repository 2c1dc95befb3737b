#pragma once
// Channel classes by name.
//
// The conductance-based neuron (CondBasedO.h) fills its fourteen slots by class name ("TCalmarNa",
// "TDestexheK", ...) from the tables of sodium models and channel sets. This registry maps each class name
// to a maker.
//
// HOW A CHANNEL FAMILY REGISTERS ITS CLASSES
//   1. In the family's unit (e.g. Calmar_NaO.cpp) define one function that registers every class of the unit:
//          #include "ChannelRegistry.h"
//          void RegisterCalmarNaChannels() {
//            RegisterChannel<TCalmarNa>("TCalmarNa");
//            RegisterChannel<TCalmarNaR>("TCalmarNaR");
//          }
//      The class needs a constructor taking the owner:
//          explicit TCalmarNa(TNeuron* owner) : TChannel(owner) {}
//   2. Add its declaration to ChannelFamilies.h and one call line to RegisterAllChannelFamilies() in
//      ChannelFamilies.cpp (small in-place edits; other families edit the same two files).
//   Registration is explicit because a static library drops object files nobody references, so
//   self-registering statics would silently vanish. RegisterAllChannelFamilies runs once, on the first
//   lookup. Registering a name twice keeps the last maker.
//
// HOW A CHANNEL READS ITS NEURON
//   Owner (TNeuron*, set by the constructor) is the conductance-based neuron that owns the channel:
//     const NeuronProperties& p = Owner->Props;   NeuronState& s = Owner->State;
//   - maximal conductances p.gNa, p.gK, ...; reversals p.ENa, p.EK, p.EK2, ... (V);
//   - block flags p.NaBlock, p.KBlock, ... (int; OpenFraction multiplies by (1 - flag));
//   - switches p.InstantaneousM, p.SlowInactivation, p.NaRSlowInactivation;
//   - kinetic tables and shifts p.NaRates[0..15], p.NaRRates[0..15], p.KRates[0..5], p.NaKVOffset,
//     p.NaRVOffset, p.KineticsVShift (mV), p.NaundorfCoupling, p.FoverRT (1/mV, set before InitGates),
//     p.Temperature (K), p.TauADP (s);
//   - state s.V (V; kinetics use s.V * 1000 mV), s.Ca (mM, already advanced for this step when the KCa,
//     NaP and Spare slots run), the slot's gate fields (write only those), s.MarkovNaP / s.MarkovNaRP
//     (0-based).
//   - a temperature factor is a field of the class, computed in InitGates from p.Temperature.
//   - the step is NeuronO::ModelDt (s); gates advance as gate += ExpEulerFactor(NeuronO::ModelDt, tau_ms) *
//     (inf - gate).
//   Channels never write V, the currents or other slots' gates. Props are final when InitGates runs (the
//   caller may change them between construction and Init), so read them in InitGates/Advance, not in the
//   constructor.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ChannelO.h"

using ChannelMaker = std::unique_ptr<TChannel> (*)(TNeuron* owner);

void RegisterChannelClass(std::string_view className, ChannelMaker maker);

template <class T>
void RegisterChannel(std::string_view className) {
  RegisterChannelClass(
      className, [](TNeuron* owner) -> std::unique_ptr<TChannel> { return std::make_unique<T>(owner); });
}

// The maker of a class, or nullptr when no family registered it.
ChannelMaker FindChannelClass(std::string_view className);
bool IsChannelClassRegistered(std::string_view className);
// Names of every registered class, sorted.
std::vector<std::string> RegisteredChannelClasses();
