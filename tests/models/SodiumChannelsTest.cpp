// Transient and resurgent Hodgkin-Huxley sodium channels: kinetics figures, the channel contract per class,
// wiring of conductance, reversal and block flag, and finiteness over the whole potential range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "Bazh_NaO.h"
#include "Bazh_NaRO.h"
#include "BrenkMS_NaO.h"
#include "BrenkMS_NaRO.h"
#include "Calmar_NaO.h"
#include "Calmar_NaRO.h"
#include "ChannelRegistry.h"
#include "Chow_NaO.h"
#include "Chow_NaRO.h"
#include "Cum_NaO.h"
#include "Cum_NaRO.h"
#include "Fleid_NaO.h"
#include "Migli_NaO.h"
#include "Migli_NaRO.h"
#include "Naundorf_NaO.h"
#include "Shu_NaO.h"
#include "Shu_NaRO.h"
#include "SodiumKinetics.h"
#include "White2_NaO.h"
#include "White_NaO.h"

using namespace SodiumKinetics;

namespace {

// NaN marks "no figure quoted" in KineticsCase; it is also fed in as a non-finite entry in
// RateTableProblems and as a time step in StepFactorOutsideZeroToOneHoldsTheGate.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A minimal concrete TNeuron whose Init succeeds and whose Step does nothing, so tests drive a
// channel only through the owner's Props and State.
struct Owner final : TNeuron {
  bool Init() override { return true; }
  void Step(double, double, double, double, double, double, double) override {}
};

// The "Calmar" transient table, the default resurgent table, slow gates on, 309 K; every conductance and
// reversal a sodium class could read set to a value of its own.
NeuronProperties QuotedProperties() {
  NeuronProperties p;
  p.NaRates = {0.1, 25, 10, 1, 4, 0, 18, 0, 0.07, 0, 20, 0, 1, 30, 10, -1};
  p.NaKVOffset = -60;
  p.NaRRates = {0.043, 30, 3.85, 1, 0.52, 0, 65, 0, 0.042, 0, 8.6, 0, 0.5, 65, 12, -1};
  p.NaRVOffset = -60;
  p.SlowInactivation = 1;
  p.NaRSlowInactivation = 1;
  p.Temperature = 309;
  // Derived from the same 309 K as Temperature; tests that later change Temperature leave this
  // value as it is.
  p.FoverRT = 96485.0 / 8.314 / 309 / 1000;
  // Each conductance and reversal gets a distinct value, so a class that reads the wrong member
  // gives a current that ExpectedCurrent does not match.
  p.gNa = 120;
  p.gNaR = 0.7;
  p.gNaP = 0.3;
  p.ENa = 0.05;
  p.ENaR = 0.031;
  return p;
}

// Used only with TCumNaR, together with NaRVOffset 0; RateTableProblem accepts it under
// kCumminsForms, while it refuses the default NaRRates table under those forms.
const std::array<double, 16> kCumminsNaRRates = {1.032,   -6.99,  14.87, -1, 5.79,  -130.4, -22.9, -1,
                                                 0.06435, -73.26, -3.72, -1, 0.135, -10.28, 9.093, -1};

// Builds a throwaway channel of type T on owner and returns its three gate kinetics at Vm in mV.
// InitGates writes the owner's gate fields, so FirstGatePinning reads kinetics on a separate
// owner. TNaundorfNa's Kinetics takes a second argument, passed here as 0.
template <class T>
SlotKinetics KineticsAt(TNeuron& owner, double Vm) {
  T channel(&owner);
  channel.InitGates();  // sets the temperature factor where the class has one
  if constexpr (std::is_same_v<T, TNaundorfNa>)
    return channel.Kinetics(Vm, 0);
  else
    return channel.Kinetics(Vm);
}

// Only the five classes listed in TemperatureFactorIsSetByInitGates are read through this, since
// the template needs a TempFactor member.
template <class T>
double TempFactorAt(TNeuron& owner) {
  T channel(&owner);
  channel.InitGates();
  return channel.TempFactor;
}

using KineticsFn = SlotKinetics (*)(TNeuron&, double);

// How a class treats its first gate. FollowsInstantaneousM sets it to its steady value only when
// Props.InstantaneousM is on. AlwaysPinned sets it whatever the switch says. NeverPinned
// integrates it like the other gates. FirstGatePinning checks each case.
enum class FirstGate { FollowsInstantaneousM, AlwaysPinned, NeverPinned };

// One row per sodium class. It holds the registry name, the state slot the class writes, member
// pointers to the conductance, reversal and block flag it reads, the gate exponents, temperature
// scaling, first-gate behaviour and a kinetics reader.
struct ClassRow {
  const char* name;
  bool resurgent;
  double NeuronProperties::*gmax;
  double NeuronProperties::*reversal;
  int NeuronProperties::*block;  // nullptr: the class ignores every block flag
  // Exponents of the three slot gates in the open fraction; {3, 1, 1} means m^3 * h * s. A 0 marks
  // an unused gate, whose field the writing check then treats as not owned.
  std::array<int, 3> powers;
  // When true, gmax is multiplied by TemperatureFactor(Temperature) before the driving force is
  // applied.
  bool tempScaledCurrent;
  FirstGate first;
  KineticsFn kinetics;
};

using P = NeuronProperties;
constexpr auto kReads = FirstGate::FollowsInstantaneousM;
constexpr auto kPinned = FirstGate::AlwaysPinned;
constexpr auto kNever = FirstGate::NeverPinned;

// TCalmarNaR and TCumNaR read ENaR, while the other resurgent rows read ENa. TWhite2Na alone has
// no block flag, which sends it down BlockFlagsWiring's else branch.
const ClassRow kClasses[] = {
    {"TCalmarNa", false, &P::gNa, &P::ENa, &P::NaBlock, {3, 1, 1}, false, kReads, KineticsAt<TCalmarNa>},
    {"TCumNa", false, &P::gNa, &P::ENa, &P::NaBlock, {3, 1, 1}, false, kReads, KineticsAt<TCumNa>},
    {"TMigliNa", false, &P::gNa, &P::ENa, &P::NaBlock, {3, 1, 1}, false, kReads, KineticsAt<TMigliNa>},
    {"TBrenkMSNa", false, &P::gNa, &P::ENa, &P::NaBlock, {1, 2, 0}, false, kReads, KineticsAt<TBrenkMSNa>},
    {"TChowNa", false, &P::gNa, &P::ENa, &P::NaBlock, {3, 1, 3}, false, kPinned, KineticsAt<TChowNa>},
    {"TShuNa", false, &P::gNa, &P::ENa, &P::NaBlock, {3, 1, 0}, false, kReads, KineticsAt<TShuNa>},
    {"TNaundorfNa", false, &P::gNa, &P::ENa, &P::NaBlock, {3, 1, 0}, false, kNever, KineticsAt<TNaundorfNa>},
    {"TWhiteNa", false, &P::gNa, &P::ENa, &P::NaBlock, {1, 1, 0}, false, kPinned, KineticsAt<TWhiteNa>},
    {"TWhite2Na", false, &P::gNa, &P::ENa, nullptr, {1, 3, 0}, false, kPinned, KineticsAt<TWhite2Na>},
    {"TFleidNa", false, &P::gNa, &P::ENa, &P::NaBlock, {3, 1, 1}, false, kReads, KineticsAt<TFleidNa>},
    {"TBazhNa", false, &P::gNa, &P::ENa, &P::NaBlock, {3, 1, 0}, true, kReads, KineticsAt<TBazhNa>},
    {"TCalmarNaR", true, &P::gNaR, &P::ENaR, &P::NaRBlock, {3, 1, 0}, false, kNever, KineticsAt<TCalmarNaR>},
    {"TCumNaR", true, &P::gNaR, &P::ENaR, &P::NaRBlock, {1, 1, 0}, false, kNever, KineticsAt<TCumNaR>},
    {"TMigliNaR", true, &P::gNaR, &P::ENa, &P::NaRBlock, {3, 1, 1}, false, kReads, KineticsAt<TMigliNaR>},
    {"TBrenkMSNaR", true, &P::gNaR, &P::ENa, &P::NaRBlock, {2, 3, 0}, false, kReads, KineticsAt<TBrenkMSNaR>},
    {"TChowNaR", true, &P::gNaR, &P::ENa, &P::NaRBlock, {3, 1, 3}, false, kPinned, KineticsAt<TChowNaR>},
    {"TShuNaR", true, &P::gNaR, &P::ENa, &P::NaRBlock, {3, 1, 0}, false, kReads, KineticsAt<TShuNaR>},
    {"TBazhNaR", true, &P::gNaR, &P::ENa, &P::NaRBlock, {3, 1, 0}, true, kReads, KineticsAt<TBazhNaR>},
};

// gtest calls this to print a failing parameter as its class name rather than as raw bytes.
void PrintTo(const ClassRow& row, std::ostream* os) {
  *os << row.name;
}

// Finds a row by class name for the non-parameterized tests. An unknown name throws, so a misspelt
// KineticsCase fails instead of reading some other row.
const ClassRow& Row(const std::string& name) {
  for (const ClassRow& row : kClasses)
    if (name == row.name) return row;
  throw std::runtime_error("no row " + name);
}

// Every gate field of the state and the Markov auxiliary, so a test can tell which ones a channel wrote.
const GateField kAllGateFields[] = {
    &NeuronState::NaRGate1,  &NeuronState::NaRGate2, &NeuronState::NaRGate3, &NeuronState::NaGateM,
    &NeuronState::KGateN,    &NeuronState::NaGateH,  &NeuronState::NaGateS,  &NeuronState::KGateN2,
    &NeuronState::KMGate,    &NeuronState::KAGateA,  &NeuronState::KAGateB,  &NeuronState::HGate,
    &NeuronState::CaHGateM,  &NeuronState::CaHGateH, &NeuronState::CaHGateS, &NeuronState::KCaGate,
    &NeuronState::ADPGate,   &NeuronState::AHPGate,  &NeuronState::CaTGateM, &NeuronState::CaTGateH,
    &NeuronState::SpareGate, &NeuronState::NaPGateM, &NeuronState::NaPGateH, &NeuronState::KDGateM,
    &NeuronState::KDGateH,   &NeuronState::MarkovVTh};

// Resurgent rows read and write the resurgent slot fields and transient rows the transient ones.
const SlotFields& SlotOf(const ClassRow& row) {
  return row.resurgent ? kResurgentSlot : kTransientSlot;
}

// Builds the channel through the registry, as the program does, so an unregistered name gives
// nullptr.
std::unique_ptr<TChannel> Make(const ClassRow& row, TNeuron& owner) {
  const ChannelMaker maker = FindChannelClass(row.name);
  if (!maker) return nullptr;
  return maker(&owner);
}

std::array<double, 3> GatesOf(const ClassRow& row, const NeuronState& s) {
  const SlotFields& slot = SlotOf(row);
  return {s.*slot[0], s.*slot[1], s.*slot[2]};
}

double ExpectedCurrent(const ClassRow& row, const NeuronProperties& p, const std::array<double, 3>& gates,
                       double V) {
  double open = 1;
  for (int i = 0; i < 3; ++i) open *= std::pow(gates[i], row.powers[i]);
  const double g = p.*row.gmax * (row.tempScaledCurrent ? TemperatureFactor(p.Temperature) : 1);
  return g * open * (V - p.*row.reversal);
}

class SodiumClass : public ::testing::TestWithParam<ClassRow> {
 protected:
  void SetUp() override {
    // ModelDt is a shared static that several tests change, so each parameterized test starts from
    // this value.
    NeuronO::ModelDt = 2e-5;
    owner.Props = QuotedProperties();
    owner.State.AHPGate = 0.1;                        // no activation shift of the "Naundorf" class
    if (std::string(GetParam().name) == "TCumNaR") {  // its own table, as the resurgent defaults give it
      owner.Props.NaRRates = kCumminsNaRRates;
      owner.Props.NaRVOffset = 0;
    }
    channel = Make(GetParam(), owner);
    // An ASSERT in SetUp ends the test, so no test body dereferences a null channel.
    ASSERT_NE(channel, nullptr) << GetParam().name << " is not registered";
  }
  Owner owner;
  std::unique_ptr<TChannel> channel;
};

// At each potential, every gate field is preset to 0.123 and InitGates sets the steady state. One
// Advance must then leave the slot's gates where they are and return ExpectedCurrent, OpenFraction
// must give the same current, and fields the row does not own must keep their preset.
TEST_P(SodiumClass, AdvanceAtRestKeepsGatesAndGivesSteadyCurrentWritingOnlyItsSlot) {
  const ClassRow& row = GetParam();
  const SlotFields& slot = SlotOf(row);
  for (double Vm : {-90.0, -62.0, -35.0, 0.0, 30.0}) {
    SCOPED_TRACE(Vm);
    std::vector<double> before;
    for (GateField f : kAllGateFields) {
      // AHPGate keeps the 0.1 from SetUp so the "Naundorf" activation stays unshifted.
      if (f != &NeuronState::AHPGate) owner.State.*f = 0.123;
      before.push_back(owner.State.*f);
    }
    // State.V is in volts, while Vm is in mV.
    owner.State.V = Vm / 1000;
    channel->InitGates();
    const auto steady = GatesOf(row, owner.State);
    const double I = channel->Advance();
    const auto after = GatesOf(row, owner.State);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(after[i], steady[i], 1e-12) << "gate " << i;
    const double expected = ExpectedCurrent(row, owner.Props, steady, owner.State.V);
    // Relative tolerance with a tiny absolute floor, so a current of 0 (V equal to the reversal)
    // still compares.
    EXPECT_NEAR(I, expected, 1e-10 * std::abs(expected) + 1e-15);
    EXPECT_NEAR(channel->OpenFraction(steady[0], steady[1], steady[2]) * owner.Props.*row.gmax *
                    (row.tempScaledCurrent ? TemperatureFactor(owner.Props.Temperature) : 1) *
                    (owner.State.V - owner.Props.*row.reversal),
                expected, 1e-10 * std::abs(expected) + 1e-15);
    for (std::size_t k = 0; k < std::size(kAllGateFields); ++k) {
      const GateField f = kAllGateFields[k];
      // A slot field counts as owned only if its exponent is non-zero. For TShuNa, with powers {3,
      // 1, 0}, the third transient field must still read 0.123.
      const bool own = (f == slot[0] && row.powers[0] > 0) || (f == slot[1] && row.powers[1] > 0) ||
                       (f == slot[2] && row.powers[2] > 0);
      if (!own) {
        EXPECT_EQ(owner.State.*f, before[k]) << "gate field " << k << " written";
      }
    }
  }
}

// Three owners with equal Props: the fixture's unblocked one, one with the row's own block flag
// set, and one with the other slot's flag and NaPBlock set. Each is initialised at -70 mV and
// advanced once at -20 mV.
TEST_P(SodiumClass, BlockFlagsWiring) {
  const ClassRow& row = GetParam();
  Owner blocked, otherBlocked;
  for (Owner* o : {&blocked, &otherBlocked}) {
    o->Props = owner.Props;
    o->State.AHPGate = 0.1;
  }
  if (row.block) blocked.Props.*row.block = 1;
  // The other slot's flag: NaBlock for resurgent rows, NaRBlock for transient rows.
  otherBlocked.Props.*(row.resurgent ? &P::NaBlock : &P::NaRBlock) = 1;
  otherBlocked.Props.NaPBlock = 1;
  auto blockedChannel = Make(row, blocked);
  auto otherChannel = Make(row, otherBlocked);
  const std::pair<Owner*, TChannel*> all[] = {
      {&owner, channel.get()}, {&blocked, blockedChannel.get()}, {&otherBlocked, otherChannel.get()}};
  double I[3];
  // Holds the last owner's initial gates; all three owners start alike because they share Props
  // and potential.
  std::array<double, 3> start{};
  for (int k = 0; k < 3; ++k) {
    all[k].first->State.V = -0.070;
    all[k].second->InitGates();
    start = GatesOf(row, all[k].first->State);
    all[k].first->State.V = -0.020;
    I[k] = all[k].second->Advance();
  }
  EXPECT_NE(I[0], 0);
  // Exact equality is expected, since the other-blocked channel computes from identical inputs.
  EXPECT_EQ(I[2], I[0]) << "a block flag of another slot changed the current";
  // The block zeroes the current but must not change how the gates evolve.
  EXPECT_EQ(GatesOf(row, blocked.State), GatesOf(row, owner.State)) << "the block changed how the gates move";
  EXPECT_NE(GatesOf(row, blocked.State), start) << "the gates did not move";
  if (row.block) {
    EXPECT_EQ(I[1], 0);
    const auto g = GatesOf(row, blocked.State);
    EXPECT_EQ(blockedChannel->OpenFraction(g[0], g[1], g[2]), 0);
  } else {
    blocked.Props.NaBlock = 1;  // the "White2" current stays on under the threshold model's block
    blocked.Props.NaRBlock = 1;
    // Both channels advance again from equal gates and V, so a block flag set on a class that
    // ignores flags must leave the two currents equal.
    EXPECT_EQ(blockedChannel->Advance(), channel->Advance());
  }
}

// With InstantaneousM on, one step from -70 to -20 mV must leave the first gate at its steady
// value, except for NeverPinned rows, where it must differ. AlwaysPinned rows are checked again
// with the switch off.
TEST_P(SodiumClass, FirstGatePinning) {
  const ClassRow& row = GetParam();
  Owner scratch;  // kinetics are read on a second owner, since reading them sets gates
  scratch.Props = owner.Props;
  owner.Props.InstantaneousM = 1;
  owner.State.V = -0.070;
  channel->InitGates();
  owner.State.V = -0.020;
  channel->Advance();
  const double gate = owner.State.*SlotOf(row)[0];
  // Kinetics take mV, hence V * 1000. The kinetics are read on scratch, so the gate just read on
  // owner is not overwritten.
  const double inf = row.kinetics(scratch, owner.State.V * 1000)[0].Inf;
  if (row.first == kNever)
    EXPECT_NE(gate, inf);
  else
    EXPECT_EQ(gate, inf);
  if (row.first == kPinned) {  // pinned whatever the switch says
    owner.Props.InstantaneousM = 0;
    owner.State.V = -0.010;
    channel->Advance();
    EXPECT_EQ(owner.State.*SlotOf(row)[0], row.kinetics(scratch, owner.State.V * 1000)[0].Inf);
  }
}

// Over two time steps, sweeps the potentials checking three things: the current is finite, the
// gates stay within [0, 1] after Advance and after InitGates alone, and the kinetics give no NaN
// Tau and an Inf within [0, 1] whenever it is a number.
TEST_P(SodiumClass, FiniteCurrentsAndGatesFromMinus200ToPlus200mV) {
  std::vector<double> potentials;
  // 4001 points from -200 (i = 0) to +200 (i = 4000). Because 0.1 * i is inexact, the grid lands
  // beside the singular points rather than on them, hence the explicit list below.
  for (int i = 0; i <= 4000; ++i) potentials.push_back(-200 + 0.1 * i);
  // Removable singularities of the rate laws, the clamp edges of the "White" time constant, the extremes.
  for (double Vm : {-35.0, -30.0, -45.0, -38.0, -70.0, -25.0, -40.0, -65.0, -95.0, -50.0, -138.0, -138.0001,
                    -137.9999, -112.0, 0.0, -200.0, 200.0})
    potentials.push_back(Vm);
  const ClassRow& row = GetParam();
  // The 1e-3 step is fifty times the default and tests that large steps stay bounded.
  for (double dt : {2e-5, 1e-3}) {
    NeuronO::ModelDt = dt;
    owner.State.V = -0.065;
    channel->InitGates();
    // fresh only ever gets InitGates, so its gates show steady values with no history behind them.
    Owner fresh;
    fresh.Props = owner.Props;
    auto initOnly = Make(row, fresh);
    for (double Vm : potentials) {
      // Vm / 1000 and Vm * 0.001 can differ in the last bit, so both roundings are tried.
      for (double V : {Vm / 1000, Vm * 0.001}) {
        owner.State.V = V;
        const double I = channel->Advance();
        ASSERT_TRUE(std::isfinite(I)) << Vm;
        fresh.State.V = V;
        initOnly->InitGates();
        for (const NeuronState* s : {&owner.State, &fresh.State})
          for (double g : GatesOf(row, *s)) ASSERT_TRUE(g >= 0 && g <= 1) << Vm << " gate " << g;
      }
      // KineticsAt runs InitGates on fresh again; this is harmless because fresh is reset on every
      // loop anyway.
      for (const GateKinetics& k : row.kinetics(fresh, Vm)) {
        ASSERT_FALSE(std::isnan(k.Tau)) << Vm;
        if (!std::isnan(k.Inf)) {
          ASSERT_TRUE(k.Inf >= 0 && k.Inf <= 1) << Vm;
        }
      }
    }
  }
}

// Names each instance after its class, so failures read as
// AllClasses/SodiumClass.<test>/TCalmarNa.
INSTANTIATE_TEST_SUITE_P(AllClasses, SodiumClass, ::testing::ValuesIn(kClasses),
                         [](const auto& info) { return std::string(info.param.name); });

// Figures quoted for the kinetics; NaN where none is quoted. Settings other than the quoted record are
// listed.
struct KineticsCase {
  const char* cls;
  double Vm;
  // Index 0 to 2 into the slot's kinetics.
  int gate;
  double tau;
  double inf;
  // The defaults match QuotedProperties, so {"TCalmarNa", -60, 2, 129.87, 1, 0} only turns
  // SlowInactivation off.
  int slowInactivation = 1;
  int naRSlowInactivation = 1;
  bool cumminsTable = false;
};

// Each case gets a fresh owner built from QuotedProperties with its own overrides, and is compared
// to 1e-4 relative; a NaN figure skips that comparison.
TEST(SodiumKinetics, QuotedFigures) {
  const KineticsCase cases[] = {
      {"TCalmarNa", -60, 0, 0.23677, 0.052933},
      {"TCalmarNa", -60, 1, 8.5160, 0.59612},
      {"TCalmarNa", -60, 2, 129.87, 0.88080},
      {"TCalmarNa", -60, 2, 129.87, 1, 0},
      {"TCalmarNa", 40, 2, 129.87, kNaN},
      {"TCalmarNa", -35, 0, 0.50065, 0.50065},  // 0/0 in the activation rate: its limit
      {"TMigliNa", -30, 0, 0.13253, 0.76336},
      {"TMigliNa", 0, 1, 0.5, kNaN},
      {"TMigliNa", 0, 2, 10, kNaN},
      {"TMigliNa", -58, 2, kNaN, 0.75},
      {"TMigliNa", -58, 2, kNaN, 1, 0},
      {"TWhiteNa", -80, 1, 0.24, kNaN},
      {"TWhiteNa", -60, 1, 51.823, kNaN},
      {"TWhiteNa", -15, 0, 0, 0.5},
      {"TWhite2Na", -30, 0, 0, 0.5},
      {"TWhite2Na", -52, 1, 200, 0.5},
      {"TWhite2Na", 40, 1, 200, kNaN},
      {"TChowNa", -26, 0, 0, 0.5},
      {"TChowNa", -38, 1, kNaN, 0.5},
      {"TChowNa", -52, 2, 100, 0.5},
      {"TChowNa", -52, 2, 100, 1, 0},
      {"TChowNa", -67, 1, 0.3, kNaN},
      {"TCumNa", -41.35, 0, kNaN, 0.5},
      {"TCumNa", -40.35, 0, 0.87, kNaN},
      {"TCumNa", -75, 1, 7.05, kNaN},
      {"TCumNa", -200, 2, 25.01, kNaN},
      {"TCumNa", -40, 2, kNaN, 0.5, 0},  // no switch on this slow gate
      {"TBrenkMSNa", -47, 0, 1.6667, 0.5},
      {"TBrenkMSNa", -61, 1, 50, 0.5},
      {"TBrenkMSNa", -150, 0, 0.5, kNaN},
      {"TBrenkMSNa", 60, 0, 0.5, kNaN},
      {"TBrenkMSNa", -150, 1, 2, kNaN},
      {"TBrenkMSNa", 60, 1, 2, kNaN},
      {"TBazhNa", -55, 1, kNaN, 0.5},
      {"TNaundorfNa", -60, 0, 0.23677, 0.052933},
      {"TNaundorfNa", -60, 1, 1.7163, 0.66389},
      {"TNaundorfNa", -35, 0, 0.50065, 0.50065},  // 0/0 in the activation rate: its limit
      {"TCalmarNaR", -60, 0, 1.9211, 0.0010238},
      {"TCalmarNaR", -60, 1, 22.619, 0.94999},
      {"TCumNaR", -60, 0, 3.5184, 0.099929, 1, 1, true},
      {"TCumNaR", -60, 1, 427.55, 0.75746, 1, 1, true},
      {"TBrenkMSNaR", -34, 0, 5, 0.5},
      {"TBrenkMSNaR", -42.5, 1, 217.39, 0.5},
      {"TChowNaR", -42, 2, 100, 0.5},
      {"TChowNaR", -42, 2, 100, 1, 0, 1},
      {"TMigliNaR", -58, 2, kNaN, 1, 1, 0},
      {"TMigliNaR", 20, 2, kNaN, 1, 1, 0},
  };
  for (const KineticsCase& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " at " + std::to_string(c.Vm) + " mV, gate " + std::to_string(c.gate));
    Owner owner;
    owner.Props = QuotedProperties();
    owner.Props.SlowInactivation = c.slowInactivation;
    owner.Props.NaRSlowInactivation = c.naRSlowInactivation;
    if (c.cumminsTable) {
      owner.Props.NaRRates = kCumminsNaRRates;
      owner.Props.NaRVOffset = 0;
    }
    const GateKinetics k = Row(c.cls).kinetics(owner, c.Vm)[c.gate];
    if (!std::isnan(c.tau)) {
      // A quoted tau of 0 gives a tolerance of 0, so cases such as TWhiteNa at -15 mV need an
      // exact 0.
      EXPECT_NEAR(k.Tau, c.tau, 1e-4 * std::abs(c.tau));
    }
    if (!std::isnan(c.inf)) {
      EXPECT_NEAR(k.Inf, c.inf, 1e-4 * std::abs(c.inf));
    }
  }
}

// Each of the five classes must give exactly 1 at 296 K and 2.9529 at 309 K. Each call builds a
// new channel, so the factor comes from the InitGates of that call.
TEST(SodiumKinetics, TemperatureFactorIsSetByInitGates) {
  double (*const factors[])(TNeuron&) = {TempFactorAt<TShuNa>, TempFactorAt<TFleidNa>, TempFactorAt<TBazhNa>,
                                         TempFactorAt<TShuNaR>, TempFactorAt<TBazhNaR>};
  for (auto factor : factors) {
    Owner owner;
    owner.Props = QuotedProperties();
    owner.Props.Temperature = 296;
    EXPECT_DOUBLE_EQ(factor(owner), 1);
    owner.Props.Temperature = 309;
    EXPECT_NEAR(factor(owner), 2.9529, 1e-4);
  }
}

// At the singular potential and 1e-9 mV beside it, the ExpLinear term must give the same value, so
// the rate uses its limit rather than 0/0.
TEST(SodiumKinetics, ResurgentRatesAtTheirSingularPoint) {
  const auto p = QuotedProperties();
  EXPECT_NEAR(RateTerm(p.NaRRates, 0, RateForm::ExpLinear, 30), 0.16555, 1e-9);
  EXPECT_NEAR(RateTerm(p.NaRRates, 0, RateForm::ExpLinear, 30 + 1e-9), 0.16555, 1e-9);
}

// With KineticsVShift 7, TMigliNaR's kinetics at Vm must equal TMigliNa's at Vm + 7, for all three
// gates at four potentials.
TEST(SodiumKinetics, MiglioreResurgentSeesTheUnshiftedPotential) {
  Owner owner;
  owner.Props = QuotedProperties();
  owner.Props.KineticsVShift = 7;
  for (double Vm : {-80.0, -45.0, -30.0, 10.0}) {
    const SlotKinetics resurgent = KineticsAt<TMigliNaR>(owner, Vm);
    const SlotKinetics transient = KineticsAt<TMigliNa>(owner, Vm + 7);
    for (int i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(resurgent[i].Inf, transient[i].Inf) << Vm;
      EXPECT_DOUBLE_EQ(resurgent[i].Tau, transient[i].Tau) << Vm;
    }
  }
}

// With coupling 10 and AHPGate 0, the shift is +1 mV. InitGates at -61 mV uses unshifted kinetics,
// while Advance at -61 mV uses the kinetics of -60 mV.
TEST(SodiumKinetics, NaundorfActivationFollowsTheAHPGate) {
  Owner owner;
  owner.Props = QuotedProperties();
  owner.Props.NaundorfCoupling = 10;
  owner.State.AHPGate = 0;  // shift (0.1 - 0) x 10 = +1 mV
  TNaundorfNa channel(&owner);
  owner.State.V = -0.061;
  channel.InitGates();  // no shift here
  EXPECT_NEAR(owner.State.NaGateM, channel.Kinetics(-61, 0)[0].Inf, 1e-15);
  NeuronO::ModelDt = 1;  // long enough for the gates to reach their steady states
  const double I = channel.Advance();
  const double mInf = channel.Kinetics(-60, 0)[0].Inf;
  EXPECT_NEAR(mInf, 0.052933, 1e-6);
  EXPECT_NEAR(owner.State.NaGateM, mInf, 1e-12);
  // The current takes m∞ of this step even when the gate lags behind.
  NeuronO::ModelDt = 2e-5;
  // The gate is zeroed, yet the expected current uses this step's mInf cubed and the h read before
  // the step, at V = -0.061.
  owner.State.NaGateM = 0;
  const double h = owner.State.NaGateH;
  const double I2 = channel.Advance();
  EXPECT_NEAR(I2, owner.Props.gNa * std::pow(mInf, 3) * h * (-0.061 - owner.Props.ENa), 1e-9 * std::abs(I));
  // After one step of 2e-5 from 0, the gate has not yet reached mInf.
  EXPECT_LT(owner.State.NaGateM, mInf);
}

// Just below -138 mV, TWhiteNa's h time constant is kFrozenTau, and just above it is 0.24. At -150
// mV with a large step, h must stay exactly 0.3 and the current stay finite.
TEST(SodiumKinetics, WhiteInactivationHoldsBelowTheClampedRange) {
  Owner owner;
  owner.Props = QuotedProperties();
  TWhiteNa channel(&owner);
  EXPECT_EQ(channel.Kinetics(-138.5)[1].Tau, kFrozenTau);
  EXPECT_EQ(channel.Kinetics(-137.5)[1].Tau, 0.24);
  NeuronO::ModelDt = 1e-3;
  owner.State.V = -0.150;
  owner.State.NaGateH = 0.3;
  const double I = channel.Advance();
  EXPECT_EQ(owner.State.NaGateH, 0.3);
  EXPECT_TRUE(std::isfinite(I));
}

// RateTableProblem returns "" for a table it accepts and a message otherwise. Four tables are
// accepted under their forms, and the default resurgent table is refused under kCumminsForms.
TEST(SodiumKinetics, RateTableProblems) {
  const std::array<double, 16> calmar = QuotedProperties().NaRates;
  const std::array<double, 16> destexhe = {0.32, 13, 4, 1, -0.28, 40, -5, 1, 0.128, 17, 18, 0, 4, 40, 5, -1};
  const std::array<double, 16> resurgent = QuotedProperties().NaRRates;
  EXPECT_EQ(RateTableProblem(calmar, kCalmarForms, "NaRates"), "");
  EXPECT_EQ(RateTableProblem(destexhe, kCalmarForms, "NaRates"), "");
  EXPECT_EQ(RateTableProblem(resurgent, kCalmarForms, "NaRRates"), "");
  EXPECT_EQ(RateTableProblem(kCumminsNaRRates, kCumminsForms, "NaRRates"), "");
  // The "Calmar" resurgent table read as four RateInvExp terms divides by zero.
  EXPECT_NE(RateTableProblem(resurgent, kCumminsForms, "NaRRates"), "");

  struct Change {
    int index;
    double value;
    const char* why;
  };
  // Each entry changes one value of the accepted table, and each such table must be refused; why
  // is only the failure message.
  const Change refused[] = {
      {2, 0, "slope 0"},
      {3, 2, "RateExpLinear form constant above 0 other than 1"},
      {3, 0.5, "RateExpLinear form constant above 0 other than 1"},
      {15, 0, "RateInvExp form constant 0"},
      {15, 1, "RateInvExp form constant above 0"},
      {5, kNaN, "not finite"},
      {9, std::numeric_limits<double>::infinity(), "not finite"},
      {0, -0.1, "negative Vtrap rate"},
      {3, -1, "rate that changes sign with the potential"},
  };
  for (const Change& c : refused) {
    std::array<double, 16> table = calmar;
    table[c.index] = c.value;
    EXPECT_NE(RateTableProblem(table, kCalmarForms, "NaRates"), "") << c.why;
  }
  // Zeroing entries 8 and 12 together must be refused.
  std::array<double, 16> silent = calmar;
  silent[8] = 0;
  silent[12] = 0;
  EXPECT_NE(RateTableProblem(silent, kCalmarForms, "NaRates"), "") << "both inactivation amplitudes 0";
}

// p is changed step by step, so each expectation depends on the ones before it. Only the tables
// read by the chosen NaModel and NaRModel are checked, and IsThresholdModel 1 makes every check
// pass.
TEST(SodiumKinetics, CheckSodiumParametersLooksAtTheTablesTheChosenClassesRead) {
  NeuronProperties p = QuotedProperties();
  p.NaModel = "Calmar";
  p.NaRModel = "Calmar";
  EXPECT_EQ(CheckSodiumParameters(p), "");
  p.NaRates[2] = 0;
  EXPECT_NE(CheckSodiumParameters(p), "");
  p.NaModel = "Migliore";  // does not read NaRates
  EXPECT_EQ(CheckSodiumParameters(p), "");
  p.NaRModel = "Cummins";  // reads NaRRates as four RateInvExp terms
  EXPECT_NE(CheckSodiumParameters(p), "");
  p.NaRRates = kCumminsNaRRates;
  EXPECT_EQ(CheckSodiumParameters(p), "");
  p.NaModel = "Shu";
  p.Temperature = kNaN;
  EXPECT_NE(CheckSodiumParameters(p), "");
  p.IsThresholdModel = 1;
  p.NaRModel = "Calmar";
  p.NaRRates[2] = 0;
  EXPECT_EQ(CheckSodiumParameters(p), "") << "threshold models carry none of these channels";
}

// With alpha + beta = 0, both InitGates and Advance keep NaGateM at its previous 0.2 rather than
// dividing by zero.
TEST(SodiumKinetics, GateWithoutUsableRatesHoldsInsteadOfTurningNaN) {
  Owner owner;
  owner.Props = QuotedProperties();
  owner.Props.NaRates[0] = 0;  // both activation amplitudes 0: alpha + beta = 0
  owner.Props.NaRates[4] = 0;
  TCalmarNa channel(&owner);
  owner.State.V = -0.060;
  owner.State.NaGateM = 0.2;
  channel.InitGates();
  EXPECT_EQ(owner.State.NaGateM, 0.2);
  NeuronO::ModelDt = 2e-5;
  EXPECT_TRUE(std::isfinite(channel.Advance()));
  EXPECT_EQ(owner.State.NaGateM, 0.2);
  EXPECT_TRUE(std::isfinite(owner.State.NaGateH));

  // The "Calmar" resurgent table read as four RateInvExp terms gives negative rates around -30 mV.
  TCumNaR resurgent(&owner);
  owner.State.V = -0.0297;
  owner.State.NaRGate1 = 0.4;
  resurgent.InitGates();
  EXPECT_TRUE(std::isfinite(resurgent.Advance()));
  // The gate keeps its 0.4, even though the rates from this table are unusable here.
  EXPECT_EQ(owner.State.NaRGate1, 0.4);
}

// A negative or NaN dt leaves the gate unchanged under both step rules.
TEST(SodiumKinetics, StepFactorOutsideZeroToOneHoldsTheGate) {
  GateKinetics k{1.0, 0.9};
  for (double dt : {-1e-5, kNaN}) {
    for (GateRule rule : {GateRule::ExponentialEuler, GateRule::ForwardEuler}) {
      double gate = 0.1;
      StepGate(rule, gate, k, dt);
      EXPECT_EQ(gate, 0.1) << dt;
    }
  }
}

// One direct failure per unregistered name, in addition to the SetUp assertion in every
// SodiumClass test.
TEST(SodiumKinetics, EveryClassIsRegistered) {
  for (const ClassRow& row : kClasses) EXPECT_TRUE(IsChannelClassRegistered(row.name)) << row.name;
}

}  // namespace
