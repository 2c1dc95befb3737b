// Potassium, h, calcium, calcium-activated potassium, after-potential and persistent sodium channel classes,
// driven on a bare owner neuron so that each channel is seen alone.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "models/ADPO.h"
#include "models/AHPO.h"
#include "models/Bazh_KO.h"
#include "models/Brenk_HO.h"
#include "models/Brenk_KAO.h"
#include "models/Brenk_KDO.h"
#include "models/Brenk_KMO.h"
#include "models/Brenk_KO.h"
#include "models/Calmar_KO.h"
#include "models/ChannelChecksO.h"
#include "models/ChannelRegistry.h"
#include "models/Chow_KO.h"
#include "models/Cum_CaHO.h"
#include "models/Cum_CaTO.h"
#include "models/Cum_KAO.h"
#include "models/Cum_KDO.h"
#include "models/Cum_KO.h"
#include "models/Dest_CaHO.h"
#include "models/Dest_CaTO.h"
#include "models/Dest_KCaO.h"
#include "models/Dest_KMO.h"
#include "models/Dest_KO.h"
#include "models/Konon_NaPO.h"
#include "models/Migli_KO.h"
#include "models/Naundorf_KO.h"
#include "models/Shu_KO.h"
#include "models/White_AHPO.h"
#include "models/White_CaO.h"
#include "models/White_KO.h"

namespace {

// Marks a figure that is not quoted, or an aux value that keeps the rig's own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An owner that only carries the records.
class BareNeuron : public TNeuron {
 public:
  bool Init() override { return true; }
  // Step does nothing, so State changes only through the channel under test.
  void Step(double, double, double, double, double, double, double) override {}
};

// Restores the model step a test changes.
class ModelDtGuard {
 public:
  // ModelDt is a static shared by every neuron; the destructor restores it, so a test that leaves
  // early through an ASSERT still puts the old step back.
  explicit ModelDtGuard(double dt) : saved_(NeuronO::ModelDt) { NeuronO::ModelDt = dt; }
  ~ModelDtGuard() { NeuronO::ModelDt = saved_; }

 private:
  double saved_;
};

// Usable values for every parameter any of these classes reads. Conductances and reversals are all different,
// so that a class wired to the wrong field gives a different current.
void FillProps(NeuronProperties& p) {
  // Conductances run 1.0, 1.5, ..., 7.5 in this order, so gCaH is 4.
  double* g[] = {&p.gNa,  &p.gNaR, &p.gK,   &p.gKM,  &p.gKA,    &p.gKD,  &p.gCaH,
                 &p.gKCa, &p.gADP, &p.gAHP, &p.gCaT, &p.gSpare, &p.gNaP, &p.gH};
  for (int i = 0; i < 14; ++i) *g[i] = 1.0 + 0.5 * i;
  double* e[] = {&p.ENa, &p.ENaR, &p.EK, &p.EK2, &p.EKM, &p.EKD, &p.EH, &p.EADP, &p.ECa};
  // Reversals run from -0.095 up in steps of 0.011, so ECa, the ninth, is -0.007.
  for (int i = 0; i < 9; ++i) *e[i] = -0.095 + 0.011 * i;
  // These rates feed TCalmarK; the checks below refuse zero at indices 2 and 5, a negative value
  // at index 3 and NaN.
  p.KRates = {0.01, 10, 10, 0.125, 0, 80};
  p.NaKVOffset = 0;
  p.FoverRT = 0.0376;
  // 296 K gives a temperature factor of exactly 1, so the quoted figures are the unscaled
  // kinetics.
  p.Temperature = 296;
  p.TauADP = 0.01;
}

struct Rig {
  BareNeuron neuron;
  std::unique_ptr<TChannel> channel;
  explicit Rig(const std::string& className) {
    FillProps(neuron.Props);
    neuron.State.Ca = 0.0005;
    neuron.State.CaHGateM = 0.5;
    // An unregistered name leaves channel empty; the contract tests assert it is set before use.
    const ChannelMaker maker = FindChannelClass(className);
    if (maker) channel = maker(&neuron);
  }
};

// ---- kinetics: every figure the model descriptions quote ----

template <class T>
std::vector<GateKinetics> KineticsOf(TNeuron& owner, double Vm) {
  // Kinetics takes Vm in mV and needs InitGates first; the gates are copied out so one function
  // pointer type can serve classes with different gate counts.
  T channel(&owner);
  channel.InitGates();  // the one-time set-up (temperature factor)
  const auto k = channel.Kinetics(Vm);
  return {k.begin(), k.end()};
}
using KineticsFn = std::vector<GateKinetics> (*)(TNeuron&, double);

struct KineticsCase {
  const char* name;
  KineticsFn kinetics;
  double Vm;   // mV
  double aux;  // Ca (mM) for TDestexheKCa, CaHGateM for TWhiteAHP; NaN: the rig's value
  int gate;
  double tau;    // ms; NaN: not quoted
  double inf;    // NaN: not quoted
  double alpha;  // opening rate inf/tau (1/ms); NaN: not quoted
};

const KineticsCase kKineticsCases[] = {
    {"TCalmarK", &KineticsOf<TCalmarK>, 0, kNaN, 0, 5.4586, 0.31768, 0.058198},
    {"TDestexheK", &KineticsOf<TDestexheK>, 0, kNaN, 0, 1.4989, 0.037697, kNaN},
    {"TMigliK", &KineticsOf<TMigliK>, 13, kNaN, 0, 25, 0.5, kNaN},
    {"TMigliK floor", &KineticsOf<TMigliK>, 80, kNaN, 0, 2, kNaN, kNaN},
    {"TWhiteK floor", &KineticsOf<TWhiteK>, -80, kNaN, 0, 0.24, kNaN, kNaN},
    {"TWhiteK", &KineticsOf<TWhiteK>, -60, kNaN, 0, 51.823, kNaN, kNaN},
    {"TWhiteK far below", &KineticsOf<TWhiteK>, -150, kNaN, 0, 0.24, kNaN, kNaN},
    {"TChowK", &KineticsOf<TChowK>, 50, kNaN, 0, 1.5, kNaN, kNaN},
    {"TBrenkK n", &KineticsOf<TBrenkK>, -5, kNaN, 0, 3.7412, 0.5, kNaN},
    {"TBrenkK n2", &KineticsOf<TBrenkK>, -68, kNaN, 1, 300, 0.5, kNaN},
    // 0/0 points of the rate expressions: the limits 0.01265/ms and 0.5/ms.
    {"TCumK at its 0/0 point", &KineticsOf<TCumK>, -14.273, kNaN, 0, 80.051318, 0.50471966, kNaN},
    {"TNaundorfK at its 0/0 point", &KineticsOf<TNaundorfK>, -34, kNaN, 0, 0.95096758, 0.47548379, 0.5},
    {"TBrenkKA a", &KineticsOf<TBrenkKA>, -41, kNaN, 0, 7.25, 0.5, kNaN},
    {"TBrenkKA b", &KineticsOf<TBrenkKA>, -49, kNaN, 1, 14.5, 0.5, kNaN},
    {"TBrenkKM", &KineticsOf<TBrenkKM>, -45, kNaN, 0, 174.67, 0.5, kNaN},
    {"TDestexheKM", &KineticsOf<TDestexheKM>, -30, kNaN, 0, 555.56, 0.5, 0.0009},
    {"TBrenkKD h", &KineticsOf<TBrenkKD>, -73, kNaN, 1, 2500, 0.5, kNaN},
    {"TBrenkKD m", &KineticsOf<TBrenkKD>, -63, kNaN, 0, 1, 0.5, kNaN},
    {"TCumKA a", &KineticsOf<TCumKA>, -65, kNaN, 0, 7.5, kNaN, kNaN},
    {"TCumKD m", &KineticsOf<TCumKD>, -65, kNaN, 0, 7.5, kNaN, kNaN},
    {"TCumKA b", &KineticsOf<TCumKA>, -30, kNaN, 1, 110.5, kNaN, kNaN},
    {"TBrenkH", &KineticsOf<TBrenkH>, -98, kNaN, 0, 180, 0.5, kNaN},
    {"TBrenkH tau", &KineticsOf<TBrenkH>, 40, kNaN, 0, 180, kNaN, kNaN},
    {"TDestexheCaT m", &KineticsOf<TDestexheCaT>, -57, kNaN, 0, 8.8736, 0.5, kNaN},
    {"TDestexheCaT h", &KineticsOf<TDestexheCaT>, -81, kNaN, 1, 328.91, 0.5, kNaN},
    {"TDestexheCaT h at -80", &KineticsOf<TDestexheCaT>, -80, kNaN, 1, 278.59, kNaN, kNaN},
    {"TDestexheCaT h below -80", &KineticsOf<TDestexheCaT>, -80.000001, kNaN, 1, 333.89, kNaN, kNaN},
    {"TCumCaT m", &KineticsOf<TCumCaT>, -68, kNaN, 0, 24.5, kNaN, kNaN},
    {"TCumCaT h", &KineticsOf<TCumCaT>, -68, kNaN, 1, kNaN, 0.5, kNaN},
    {"TCumCaT h tau", &KineticsOf<TCumCaT>, -58, kNaN, 1, 115.5, kNaN, kNaN},
    {"TDestexheCaH m at its Vtrap point", &KineticsOf<TDestexheCaH>, -27, kNaN, 0, 3.776, 0.78918, 0.209},
    {"TCumCaH m", &KineticsOf<TCumCaH>, -20, kNaN, 0, kNaN, 0.5, kNaN},
    {"TCumCaH h", &KineticsOf<TCumCaH>, -20, kNaN, 1, kNaN, 0.5, kNaN},
    {"TCumCaH s", &KineticsOf<TCumCaH>, -40, kNaN, 2, 300, kNaN, kNaN},
    {"TWhiteCa", &KineticsOf<TWhiteCa>, -28, kNaN, 0, kNaN, 0.5, kNaN},
    {"TDestexheKCa Ca 0.001", &KineticsOf<TDestexheKCa>, -60, 0.001, 0, 250, 0.5, 0.002},
    {"TDestexheKCa Ca 0.00024", &KineticsOf<TDestexheKCa>, 30, 0.00024, 0, 472.77, 0.054463, kNaN},
    {"TDestexheKCa no calcium", &KineticsOf<TDestexheKCa>, -60, 0, 0, 500, 0, kNaN},
    {"TAHP at -35", &KineticsOf<TAHP>, -35, kNaN, 0, 465.12, 0.5, kNaN},
    {"TAHP at -65", &KineticsOf<TAHP>, -65, kNaN, 0, 383.29, 0.047426, kNaN},
    {"TADP", &KineticsOf<TADP>, -25, kNaN, 0, 10, 0.5, kNaN},
    {"TKononNaP m", &KineticsOf<TKononNaP>, -47.1, kNaN, 0, 0.1, 0.5, kNaN},
    {"TKononNaP h", &KineticsOf<TKononNaP>, -65, kNaN, 1, 541.78, 0.5, kNaN},
    {"TKononNaP h at -68", &KineticsOf<TKononNaP>, -68, kNaN, 1, 600, kNaN, kNaN},
    // c = -0.12 gCaH CaHGateM (Vm - 1000 ECa); the rig has gCaH 4 and ECa -0.007.
    {"TWhiteAHP without calcium current", &KineticsOf<TWhiteAHP>, -60, 0, 0, 70, 2.0612e-9, kNaN},
    {"TWhiteAHP at c = 0.018", &KineticsOf<TWhiteAHP>, -7 - 0.0375, 1, 0, 70, 0.5, kNaN},
};

void ExpectNear(double expected, double actual, const char* what) {
  // A NaN expectation skips the check; 2e-4 relative suits figures rounded to five digits, and
  // 1e-12 covers an expected 0.
  if (std::isnan(expected)) return;
  EXPECT_NEAR(actual, expected, 2e-4 * std::fabs(expected) + 1e-12) << what;
}

TEST(PotassiumCalciumKinetics, QuotedFigures) {
  for (const KineticsCase& c : kKineticsCases) {
    SCOPED_TRACE(c.name);
    // A fresh rig per case keeps one row's aux from leaking into the next; the null channel only
    // fills the rig, the class under test is built by the kinetics function.
    Rig rig("TNullChannel");
    if (!std::isnan(c.aux)) {
      rig.neuron.State.Ca = c.aux;
      rig.neuron.State.CaHGateM = c.aux;
    }
    const std::vector<GateKinetics> k = c.kinetics(rig.neuron, c.Vm);
    // ASSERT ends the test rather than reading past the returned gates.
    ASSERT_LT(c.gate, static_cast<int>(k.size()));
    const GateKinetics g = k[c.gate];
    ExpectNear(c.tau, g.Tau, "tau");
    ExpectNear(c.inf, g.Inf, "steady state");
    // The opening rate is derived as Inf / Tau, not read from the class.
    ExpectNear(c.alpha, g.Inf / g.Tau, "opening rate");
  }
}

// The 0/0 points reached from the state's volts, where V x 1000 is not exactly the singular potential.
TEST(PotassiumCalciumKinetics, SingularPointsFromVoltsAreContinuous) {
  struct Case {
    const char* name;
    KineticsFn kinetics;
    double Vm;
  };
  const Case cases[] = {{"TCumK", &KineticsOf<TCumK>, -14.273},
                        {"TNaundorfK", &KineticsOf<TNaundorfK>, -34},
                        {"TDestexheKM", &KineticsOf<TDestexheKM>, -30},
                        {"TDestexheCaH", &KineticsOf<TDestexheCaH>, -27}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig("TNullChannel");
    // Dividing by 1000 and multiplying back lands within rounding of the 0/0 potential, as a state
    // held in volts would; the result must match the midpoint of the values 1e-4 mV either side,
    // so no NaN or jump appears there.
    const GateKinetics at = c.kinetics(rig.neuron, (c.Vm / 1000) * 1000)[0];
    const GateKinetics below = c.kinetics(rig.neuron, c.Vm - 1e-4)[0];
    const GateKinetics above = c.kinetics(rig.neuron, c.Vm + 1e-4)[0];
    EXPECT_NEAR(at.Tau, (below.Tau + above.Tau) / 2, 1e-6 * at.Tau);
    EXPECT_NEAR(at.Inf, (below.Inf + above.Inf) / 2, 1e-6);
  }
}

TEST(PotassiumCalciumKinetics, TemperatureFactor) {
  EXPECT_DOUBLE_EQ(TemperatureFactor(296), 1);
  EXPECT_NEAR(TemperatureFactor(309), 2.9529, 1e-4);

  // Both classes speed their gate by the factor; only TShuK also scales its conductance.
  BareNeuron owner;
  FillProps(owner.Props);
  owner.State.V = -0.02;
  TBazhK bazh(&owner);
  TShuK shu(&owner);
  const double tau296 = KineticsOf<TShuK>(owner, -20)[0].Tau;
  owner.Props.Temperature = 309;
  // TShuK's gate at 309 K is faster by exactly the factor: its tau times the factor gives the 296
  // K tau.
  EXPECT_NEAR(KineticsOf<TShuK>(owner, -20)[0].Tau * TemperatureFactor(309), tau296, 1e-9 * tau296);
  // Both channels were built before Temperature became 309, yet InitGates gives both a factor of
  // 2.9529. The current is compared with the gate value InitGates left, and only TShuK multiplies
  // gK by its factor.
  for (TChannel* channel : {static_cast<TChannel*>(&bazh), static_cast<TChannel*>(&shu)}) {
    channel->InitGates();
    const double n = owner.State.KGateN;
    const double factor = channel == &shu ? shu.TempFactor : 1.0;
    EXPECT_NEAR(channel->Advance(), owner.Props.gK * factor * n * (-0.02 - owner.Props.EK), 1e-12);
  }
  EXPECT_NEAR(bazh.TempFactor, 2.9529, 1e-4);
  EXPECT_EQ(shu.TempFactor, bazh.TempFactor);
}

TEST(PotassiumCalciumKinetics, OpenFractionPowers) {
  BareNeuron owner;
  FillProps(owner.Props);
  // Products of gate powers: TBrenkKD's two exponents sum to 8 (0.5^8 = 0.00390625), TBrenkKA's to
  // 7.
  EXPECT_DOUBLE_EQ(TBrenkKD(&owner).OpenFraction(0.5, 0.5, 0), 0.00390625);
  EXPECT_DOUBLE_EQ(TBrenkKA(&owner).OpenFraction(0.5, 0.5, 0), 0.0078125);
  EXPECT_DOUBLE_EQ(TDestexheCaT(&owner).OpenFraction(0.5, 0.5, 0), 0.125);
  EXPECT_DOUBLE_EQ(TCumCaH(&owner).OpenFraction(0.5, 0.5, 0.5), 0.125);
  EXPECT_DOUBLE_EQ(TKononNaP(&owner).OpenFraction(0.5, 0.25, 0), 0.125);
  EXPECT_DOUBLE_EQ(TBrenkH(&owner).OpenFraction(0.25, 0.5, 0.5), 0.25);
}

// ---- the channel contract over every class: fixed point, wiring, block ----

using GateField = double NeuronState::*;
using PropField = double NeuronProperties::*;
using FlagField = int NeuronProperties::*;

// One row per class: the conductance, reversal and block flag it must use and the gate fields of
// its slot.
struct Wiring {
  const char* name;
  PropField gmax;
  PropField reversal;  // nullptr: the fixed calcium reversal of 0.12 V
  FlagField block;
  GateField gates[3];  // the slot's gate fields, nullptr where the slot passes 0
};

// Classes of one slot differ in reversal: TCalmarK, TDestexheK, TChowK, TNaundorfK, TShuK and
// TBazhK use EK, the other K classes EK2, and TCumKD uses EK where TBrenkKD uses EKD. Since
// FillProps makes every reversal different, a wrong field gives a wrong current.
const Wiring kWiring[] = {
    {"TCalmarK",
     &NeuronProperties::gK,
     &NeuronProperties::EK,
     &NeuronProperties::KBlock,
     {&NeuronState::KGateN, &NeuronState::KGateN2}},
    {"TDestexheK",
     &NeuronProperties::gK,
     &NeuronProperties::EK,
     &NeuronProperties::KBlock,
     {&NeuronState::KGateN, &NeuronState::KGateN2}},
    {"TBrenkK",
     &NeuronProperties::gK,
     &NeuronProperties::EK2,
     &NeuronProperties::KBlock,
     {&NeuronState::KGateN, &NeuronState::KGateN2}},
    {"TMigliK",
     &NeuronProperties::gK,
     &NeuronProperties::EK2,
     &NeuronProperties::KBlock,
     {&NeuronState::KGateN, &NeuronState::KGateN2}},
    {"TCumK",
     &NeuronProperties::gK,
     &NeuronProperties::EK2,
     &NeuronProperties::KBlock,
     {&NeuronState::KGateN, &NeuronState::KGateN2}},
    {"TChowK",
     &NeuronProperties::gK,
     &NeuronProperties::EK,
     &NeuronProperties::KBlock,
     {&NeuronState::KGateN, &NeuronState::KGateN2}},
    {"TNaundorfK",
     &NeuronProperties::gK,
     &NeuronProperties::EK,
     &NeuronProperties::KBlock,
     {&NeuronState::KGateN, &NeuronState::KGateN2}},
    {"TWhiteK",
     &NeuronProperties::gK,
     &NeuronProperties::EK2,
     &NeuronProperties::KBlock,
     {&NeuronState::KGateN, &NeuronState::KGateN2}},
    {"TShuK",
     &NeuronProperties::gK,
     &NeuronProperties::EK,
     &NeuronProperties::KBlock,
     {&NeuronState::KGateN, &NeuronState::KGateN2}},
    {"TBazhK",
     &NeuronProperties::gK,
     &NeuronProperties::EK,
     &NeuronProperties::KBlock,
     {&NeuronState::KGateN, &NeuronState::KGateN2}},
    {"TBrenkKA",
     &NeuronProperties::gKA,
     &NeuronProperties::EK,
     &NeuronProperties::KABlock,
     {&NeuronState::KAGateA, &NeuronState::KAGateB}},
    {"TCumKA",
     &NeuronProperties::gKA,
     &NeuronProperties::EK,
     &NeuronProperties::KABlock,
     {&NeuronState::KAGateA, &NeuronState::KAGateB}},
    {"TBrenkKM",
     &NeuronProperties::gKM,
     &NeuronProperties::EKM,
     &NeuronProperties::KMBlock,
     {&NeuronState::KMGate}},
    {"TDestexheKM",
     &NeuronProperties::gKM,
     &NeuronProperties::EKM,
     &NeuronProperties::KMBlock,
     {&NeuronState::KMGate}},
    {"TBrenkKD",
     &NeuronProperties::gKD,
     &NeuronProperties::EKD,
     &NeuronProperties::KDBlock,
     {&NeuronState::KDGateM, &NeuronState::KDGateH}},
    {"TCumKD",
     &NeuronProperties::gKD,
     &NeuronProperties::EK,
     &NeuronProperties::KDBlock,
     {&NeuronState::KDGateM, &NeuronState::KDGateH}},
    {"TBrenkH",
     &NeuronProperties::gH,
     &NeuronProperties::EH,
     &NeuronProperties::HBlock,
     {&NeuronState::HGate}},
    {"TDestexheCaT",
     &NeuronProperties::gCaT,
     nullptr,
     &NeuronProperties::CaTBlock,
     {&NeuronState::CaTGateM, &NeuronState::CaTGateH}},
    {"TCumCaT",
     &NeuronProperties::gCaT,
     nullptr,
     &NeuronProperties::CaTBlock,
     {&NeuronState::CaTGateM, &NeuronState::CaTGateH}},
    {"TDestexheCaH",
     &NeuronProperties::gCaH,
     nullptr,
     &NeuronProperties::CaHBlock,
     {&NeuronState::CaHGateM, &NeuronState::CaHGateH, &NeuronState::CaHGateS}},
    {"TCumCaH",
     &NeuronProperties::gCaH,
     nullptr,
     &NeuronProperties::CaHBlock,
     {&NeuronState::CaHGateM, &NeuronState::CaHGateH, &NeuronState::CaHGateS}},
    {"TWhiteCa",
     &NeuronProperties::gCaH,
     &NeuronProperties::ECa,
     &NeuronProperties::CaHBlock,
     {&NeuronState::CaHGateM, &NeuronState::CaHGateH, &NeuronState::CaHGateS}},
    {"TDestexheKCa",
     &NeuronProperties::gKCa,
     &NeuronProperties::EK,
     &NeuronProperties::KCaBlock,
     {&NeuronState::KCaGate}},
    {"TAHP",
     &NeuronProperties::gAHP,
     &NeuronProperties::EK,
     &NeuronProperties::AHPBlock,
     {&NeuronState::AHPGate}},
    {"TWhiteAHP",
     &NeuronProperties::gAHP,
     &NeuronProperties::EK,
     &NeuronProperties::AHPBlock,
     {&NeuronState::AHPGate}},
    {"TADP",
     &NeuronProperties::gADP,
     &NeuronProperties::EADP,
     &NeuronProperties::ADPBlock,
     {&NeuronState::ADPGate}},
    {"TKononNaP",
     &NeuronProperties::gNaP,
     &NeuronProperties::ENa,
     &NeuronProperties::NaPBlock,
     {&NeuronState::NaPGateM, &NeuronState::NaPGateH}},
};

// All fourteen block flags, each set alone in the block test.
const FlagField kAllBlocks[] = {
    &NeuronProperties::NaBlock,  &NeuronProperties::KBlock,   &NeuronProperties::KMBlock,
    &NeuronProperties::KABlock,  &NeuronProperties::KDBlock,  &NeuronProperties::LeakBlock,
    &NeuronProperties::NaRBlock, &NeuronProperties::NaPBlock, &NeuronProperties::HBlock,
    &NeuronProperties::ADPBlock, &NeuronProperties::AHPBlock, &NeuronProperties::CaTBlock,
    &NeuronProperties::CaHBlock, &NeuronProperties::KCaBlock};

// Every gate field a slot of these classes owns; a channel must write no other.
const GateField kAllGates[] = {
    &NeuronState::NaRGate1,  &NeuronState::NaRGate2, &NeuronState::NaRGate3, &NeuronState::NaGateM,
    &NeuronState::KGateN,    &NeuronState::NaGateH,  &NeuronState::NaGateS,  &NeuronState::KGateN2,
    &NeuronState::KMGate,    &NeuronState::KAGateA,  &NeuronState::KAGateB,  &NeuronState::HGate,
    &NeuronState::CaHGateM,  &NeuronState::CaHGateH, &NeuronState::CaHGateS, &NeuronState::KCaGate,
    &NeuronState::ADPGate,   &NeuronState::AHPGate,  &NeuronState::CaTGateM, &NeuronState::CaTGateH,
    &NeuronState::SpareGate, &NeuronState::NaPGateM, &NeuronState::NaPGateH, &NeuronState::KDGateM,
    &NeuronState::KDGateH};

// Feeds OpenFraction the slot's gates as the neuron holds them, passing 0 where a slot has fewer
// than three.
double SlotOpenFraction(TChannel& channel, const NeuronState& s, const Wiring& w) {
  double g[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i)
    if (w.gates[i]) g[i] = s.*w.gates[i];
  return channel.OpenFraction(g[0], g[1], g[2]);
}

bool IsSlotGate(const Wiring& w, GateField f) {
  // nullptr entries never match, since every field passed in is a real member.
  for (GateField g : w.gates)
    if (g == f) return true;
  return false;
}

// Each contract test runs once per row of kWiring.
class ChannelContract : public testing::TestWithParam<Wiring> {};

// At the steady state one step changes nothing, and the current is gmax x open fraction x (V - E) with this
// class's own conductance and reversal. Other slots' gates are not touched.
TEST_P(ChannelContract, SteadyStateIsAFixedPointWithTheRightWiring) {
  const Wiring& w = GetParam();
  ModelDtGuard dt(1e-4);
  for (double V : {-0.075, -0.041, 0.02}) {
    SCOPED_TRACE(V);
    Rig rig(w.name);
    ASSERT_TRUE(rig.channel) << w.name << " is not registered";
    NeuronState& s = rig.neuron.State;
    s.V = V;
    // Other slots' gates get the marker 0.123; CaHGateM keeps the rig's 0.5 because TWhiteAHP
    // reads it as an input.
    for (GateField f : kAllGates)
      if (!IsSlotGate(w, f) && f != &NeuronState::CaHGateM) s.*f = 0.123;
    // InitGates rests the slot at V, so Advance must leave every listed gate unchanged: its own by
    // the fixed point, the others because a channel writes only its own.
    rig.channel->InitGates();
    const NeuronState before = s;
    const double I = rig.channel->Advance();
    for (GateField f : kAllGates) EXPECT_NEAR(s.*f, before.*f, 1e-12);
    // Calcium classes without a reversal field are compared against 0.12 V.
    const double E = w.reversal ? rig.neuron.Props.*w.reversal : 0.12;
    const double expected = rig.neuron.Props.*w.gmax * SlotOpenFraction(*rig.channel, s, w) * (V - E);
    EXPECT_NEAR(I, expected, 1e-12 + 1e-9 * std::fabs(expected));
    // A zero current would make the wiring comparison say nothing, so each potential must give
    // some current.
    EXPECT_NE(I, 0);
    EXPECT_EQ(s.V, V);
  }
}

// Each of the fourteen block flags in turn: only the class's own flag removes the current and the
// conductance, and the gates move exactly as they do unblocked.
TEST_P(ChannelContract, OnlyItsOwnBlockFlagRemovesTheCurrent) {
  const Wiring& w = GetParam();
  ModelDtGuard dt(1e-4);
  // A fresh rig per run: one flag set, rest at -30 mV, then the slot's gates moved to 0.3 so
  // Advance has a change to make; returns the open fraction after the step.
  auto run = [&](FlagField flag, double& current, NeuronState& after) {
    Rig rig(w.name);
    if (flag) rig.neuron.Props.*flag = 1;
    rig.neuron.State.V = -0.03;
    rig.channel->InitGates();
    for (GateField g : w.gates)
      if (g) rig.neuron.State.*g = 0.3;
    current = rig.channel->Advance();
    after = rig.neuron.State;
    return SlotOpenFraction(*rig.channel, after, w);
  };
  double I0;
  NeuronState free;
  // Unblocked, the slot must be open, carry current and move a gate from 0.3, or the comparisons
  // below would prove nothing.
  ASSERT_GT(run(nullptr, I0, free), 0);
  ASSERT_NE(I0, 0);
  bool moved = false;
  for (GateField g : w.gates)
    if (g && free.*g != 0.3) moved = true;
  EXPECT_TRUE(moved);
  for (FlagField flag : kAllBlocks) {
    double I;
    NeuronState after;
    const double P = run(flag, I, after);
    for (GateField g : w.gates) {
      if (g) {
        // A block never alters gate motion: each gate lands exactly where it did unblocked.
        EXPECT_EQ(after.*g, free.*g);
      }
    }
    // The class's own flag zeroes both current and OpenFraction; any other flag leaves the current
    // bit-identical.
    if (flag == w.block) {
      EXPECT_EQ(I, 0);
      EXPECT_EQ(P, 0);
    } else {
      EXPECT_EQ(I, I0);
    }
  }
}

// From -200 to +200 mV in 0.1 mV steps and at the potentials where an expression changes form: currents are
// finite and gates stay in [0, 1], both when set to rest at each potential and when stepped along the sweep
// with a fine and a coarse step.
TEST_P(ChannelContract, SweepStaysFiniteAndGatesInRange) {
  const Wiring& w = GetParam();
  std::vector<double> potentials;
  // 4001 potentials from -0.2 to 0.2 V, then the mV points where an expression changes form or has
  // a 0/0 point, in volts.
  for (int i = -2000; i <= 2000; ++i) potentials.push_back(i * 1e-4);
  for (double mV : {-14.273, -34.0, -30.0, -27.0, -80.0, -138.0, -41.0, -49.0, -45.0, -63.0, -73.0, -98.0,
                    13.0, -47.1, -65.0, -68.0, 22.8, 25.0, 120.0})
    potentials.push_back(mV / 1000);
  for (double dt : {1e-5, 1e-3}) {
    // A fine and a coarse step; ModelDt is restored after each pass.
    ModelDtGuard guard(dt);
    Rig stepped(w.name);
    // TauADP 0.05 s keeps the 1 ms step below the ADP time constant, as the parameter checks below
    // require.
    stepped.neuron.Props.TauADP = 0.05;
    stepped.neuron.State.V = -0.2;
    stepped.channel->InitGates();
    // rested starts at rest at each potential; stepped carries its gates from the previous one, so
    // it also meets jumps such as from 0.2 V to the extra points.
    for (double V : potentials) {
      Rig rested(w.name);
      rested.neuron.Props.TauADP = 0.05;
      rested.neuron.State.V = V;
      rested.channel->InitGates();
      stepped.neuron.State.V = V;
      for (Rig* rig : {&rested, &stepped}) {
        const double I = rig->channel->Advance();
        ASSERT_TRUE(std::isfinite(I)) << "V = " << V;
        for (GateField g : w.gates) {
          if (!g) continue;
          const double x = rig->neuron.State.*g;
          // ASSERT stops at the first failure, so a broken class reports one potential rather than
          // thousands.
          ASSERT_TRUE(x >= 0 && x <= 1) << "V = " << V << " gate " << x;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllClasses, ChannelContract, testing::ValuesIn(kWiring),
                         [](const testing::TestParamInfo<Wiring>& info) {
                           return std::string(info.param.name);
                         });

// ---- after-potential gates and the calcium-driven AHP ----

TEST(AfterPotentialChannels, AdpReachesItsSteadyStateInOneStepWhenTheStepEqualsTauADP) {
  BareNeuron owner;
  FillProps(owner.Props);
  owner.Props.TauADP = 0.002;
  ModelDtGuard dt(0.002);
  TADP adp(&owner);
  owner.State.V = -0.025;
  owner.State.ADPGate = 0.9;
  adp.Advance();
  // dt equal to TauADP makes the forward Euler factor dt/tau 1, so the gate lands on its -25 mV
  // steady state 0.5 in one step.
  EXPECT_NEAR(owner.State.ADPGate, 0.5, 1e-15);
}

TEST(AfterPotentialChannels, ForwardEulerStepsByDtOverTau) {
  BareNeuron owner;
  FillProps(owner.Props);
  ModelDtGuard dt(1e-3);  // 1 ms of the 10 ms TauADP and of the 70 ms White AHP time constant
  owner.State.V = -0.025;
  owner.State.ADPGate = 0.9;
  TADP(&owner).Advance();
  // dt/tau = 1 ms / 10 ms = 0.1: 0.9 + (0.5 - 0.9) x 0.1 = 0.86.
  EXPECT_NEAR(owner.State.ADPGate, 0.9 + (0.5 - 0.9) * 0.1, 1e-15);

  // Strong inward calcium current: c far above 0.018, steady state 1.
  owner.State.CaHGateM = 1;
  owner.State.AHPGate = 0.3;
  TWhiteAHP(&owner).Advance();
  // Time constant 70 ms, steady state 1: 0.3 + (1 - 0.3) x 1/70.
  EXPECT_NEAR(owner.State.AHPGate, 0.3 + 0.7 / 70, 1e-12);
}

TEST(AfterPotentialChannels, WhiteAhpIgnoresTheCalciumBlock) {
  BareNeuron owner;
  FillProps(owner.Props);
  owner.State.CaHGateM = 1;
  // Read with CaHGateM 1; setting CaHBlock must not change it, and a value above 0.99 shows the
  // calcium drive is active.
  const double open = KineticsOf<TWhiteAHP>(owner, -20)[0].Inf;
  owner.Props.CaHBlock = 1;
  EXPECT_EQ(KineticsOf<TWhiteAHP>(owner, -20)[0].Inf, open);
  EXPECT_GT(open, 0.99);
}

TEST(AfterPotentialChannels, WhiteCaSetsItsGateWhateverItHeld) {
  BareNeuron owner;
  FillProps(owner.Props);
  owner.State.V = -0.028;
  // From 0, 0.9 and 1 alike, one Advance sets the gate to 0.5, its -28 mV steady state: the gate
  // follows V instantly.
  for (double before : {0.0, 0.9, 1.0}) {
    owner.State.CaHGateM = before;
    TWhiteCa(&owner).Advance();
    EXPECT_DOUBLE_EQ(owner.State.CaHGateM, 0.5);
  }
}

// ---- refused parameters, and what the classes do if one slips through ----

TEST(ChannelParameterChecks, RefusesWhatWouldDivideByZeroOrOscillate) {
  struct Case {
    const char* what;
    const char* className;
    void (*change)(NeuronProperties&);
    double dt;
    bool refused;
  };
  // An empty string means the parameters are accepted, otherwise it holds a message, printed on
  // failure. A step of 0.002 equal to TauADP passes and 0.0021 fails, so the rule is dt <= TauADP;
  // 0.08 s exceeds the White AHP's 70 ms.
  const Case cases[] = {
      {"usable defaults", "TADP", [](NeuronProperties&) {}, 1e-4, false},
      {"TauADP 0", "TADP", [](NeuronProperties& p) { p.TauADP = 0; }, 1e-4, true},
      {"TauADP negative", "TADP", [](NeuronProperties& p) { p.TauADP = -0.01; }, 1e-4, true},
      {"TauADP NaN", "TADP", [](NeuronProperties& p) { p.TauADP = kNaN; }, 1e-4, true},
      {"step equal to TauADP", "TADP", [](NeuronProperties& p) { p.TauADP = 0.002; }, 0.002, false},
      {"step longer than TauADP", "TADP", [](NeuronProperties& p) { p.TauADP = 0.002; }, 0.0021, true},
      {"White AHP fine step", "TWhiteAHP", [](NeuronProperties&) {}, 1e-4, false},
      {"White AHP step over 70 ms", "TWhiteAHP", [](NeuronProperties&) {}, 0.08, true},
      // A slot without conductance carries nothing and is not advanced: its gate's step is no reason to
      // refuse.
      {"no ADP conductance, step longer than TauADP", "TADP",
       [](NeuronProperties& p) {
         p.gADP = 0;
         p.TauADP = 0.002;
       },
       0.0021, false},
      {"no White AHP conductance, step over 70 ms", "TWhiteAHP", [](NeuronProperties& p) { p.gAHP = 0; },
       0.08, false},
      {"Calmar rates", "TCalmarK", [](NeuronProperties&) {}, 1e-4, false},
      {"opening slope 0", "TCalmarK", [](NeuronProperties& p) { p.KRates[2] = 0; }, 1e-4, true},
      {"closing slope 0", "TCalmarK", [](NeuronProperties& p) { p.KRates[5] = 0; }, 1e-4, true},
      {"negative amplitude", "TCalmarK", [](NeuronProperties& p) { p.KRates[3] = -0.1; }, 1e-4, true},
      {"rate not a number", "TCalmarK", [](NeuronProperties& p) { p.KRates[1] = kNaN; }, 1e-4, true},
      {"Bazhenov 309 K", "TBazhK", [](NeuronProperties& p) { p.Temperature = 309; }, 1e-4, false},
      {"Shu temperature NaN", "TShuK", [](NeuronProperties& p) { p.Temperature = kNaN; }, 1e-4, true},
      {"Shu temperature overflowing", "TShuK", [](NeuronProperties& p) { p.Temperature = 1e6; }, 1e-4, true},
      {"class without checks", "TBrenkK", [](NeuronProperties& p) { p.TauADP = 0; }, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NeuronProperties p;
    FillProps(p);
    c.change(p);
    EXPECT_EQ(!CheckChannelClassParameters(c.className, p, c.dt).empty(), c.refused)
        << CheckChannelClassParameters(c.className, p, c.dt);
  }
  NeuronProperties p;
  FillProps(p);
  p.TauADP = 0;
  // The message must name the parameter, down to the KRates index.
  EXPECT_NE(CheckChannelClassParameters("TADP", p, 1e-4).find("TauADP"), std::string::npos);
  p.KRates[5] = 0;
  EXPECT_NE(CheckChannelClassParameters("TCalmarK", p, 1e-4).find("KRates[5]"), std::string::npos);
}

TEST(ChannelParameterChecks, UncheckedValuesNeverMakeAGateNaN) {
  // Even values the checks refuse must keep currents finite and the gate within [0, 1] over five 1
  // ms steps at 0 V.
  ModelDtGuard dt(1e-3);
  struct Case {
    const char* what;
    const char* className;
    void (*change)(NeuronProperties&);
    GateField gate;
  };
  const Case cases[] = {
      {"TauADP 0", "TADP", [](NeuronProperties& p) { p.TauADP = 0; }, &NeuronState::ADPGate},
      {"TauADP negative", "TADP", [](NeuronProperties& p) { p.TauADP = -1; }, &NeuronState::ADPGate},
      {"TauADP shorter than the step", "TADP", [](NeuronProperties& p) { p.TauADP = 1e-5; },
       &NeuronState::ADPGate},
      {"zero opening slope at its 0/0 point", "TCalmarK",
       [](NeuronProperties& p) { p.KRates = {0.01, 0, 0, 0, 0, 1}; }, &NeuronState::KGateN},
      {"zero closing slope", "TCalmarK", [](NeuronProperties& p) { p.KRates = {0, 0, 1, 0.1, 0, 0}; },
       &NeuronState::KGateN},
      {"no rates at all", "TCalmarK", [](NeuronProperties& p) { p.KRates = {0, 10, 10, 0, 0, 80}; },
       &NeuronState::KGateN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.className);
    c.change(rig.neuron.Props);
    rig.neuron.State.V = 0;
    rig.channel->InitGates();
    // Set after InitGates so the gate starts away from its rest value.
    rig.neuron.State.*c.gate = 0.4;
    for (int i = 0; i < 5; ++i) {
      EXPECT_TRUE(std::isfinite(rig.channel->Advance()));
      const double x = rig.neuron.State.*c.gate;
      EXPECT_TRUE(x >= 0 && x <= 1) << x;
    }
  }
}

}  // namespace
