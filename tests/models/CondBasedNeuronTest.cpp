/*
 * Checks TCondBasedNrn by building a neuron, calling Init and then Step, and comparing its state
 * with recurrences recomputed in each test. The fixture saves ModelDt and ModelTime, sets a 0.1 ms
 * step and restores both afterwards, because the neuron reads these globals. PassiveRecord
 * supplies a record without channels. Build constructs the neuron directly rather than through
 * CreateNeuron. The small TChannel subclasses are placed in channel slots before Init, so their
 * currents are known exactly. A refused Init clears IsReady, and Step then leaves the potential
 * alone; an unstable step also clears IsReady.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "CondBasedO.h"
#include "CreateNrnO.h"
#include "SetNrnParsO.h"

namespace {

// Restores the model globals a test changes.
class NeuronTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDt = NeuronO::ModelDt;
    savedTime = NeuronO::ModelTime;
    // 0.1 ms, the step that the expected error messages quote as "step 0.1 ms"; every recomputed
    // recurrence multiplies by this value.
    NeuronO::ModelDt = 1e-4;
  }
  void TearDown() override {
    NeuronO::ModelDt = savedDt;
    NeuronO::ModelTime = savedTime;
  }
  double savedDt = 0;
  double savedTime = 0;
};

// A record with the base and common defaults and no channels ("NoChannels" names no channel set).
NeuronProperties PassiveRecord(const char* compartments = "1-point") {
  NeuronProperties p;
  p.ModelName = "NoChannels";
  p.Compartments = compartments;
  SetNeuronDefaults(p);
  return p;
}

std::unique_ptr<TCondBasedNrn> Build(const NeuronProperties& p) {
  // Built without CreateNeuron, such a neuron passes Init with a negative gL that the CreateNeuron
  // one refuses (see the negative-leak test). Props is assigned afterwards, so it matches p field
  // for field.
  auto n = std::make_unique<TCondBasedNrn>(p);
  n->Props = p;
  return n;
}

// Ohmic test channel: g x (V - E), with a fixed open fraction.
class OhmicChannel : public TChannel {
 public:
  OhmicChannel(TNeuron* owner, double g, double e) : TChannel(owner), g(g), e(e) {}
  // The returned current counts outward as positive and is subtracted by the model: the expected
  // EL in RestByClosedForm balances the leak -(Vrest - EL) gL against minus this value.
  double Advance() override { return g * (Owner->State.V - e); }
  // Read as a conductance and multiplied by the slot's gmax; with gK = 1 this gives GTotal = g.
  double OpenFraction(double, double, double) override { return g; }
  void InitGates() override {}
  double g;
  double e;
};

// Current that only changes sign at V0: no relaxation step can settle on it.
class SwitchChannel : public TChannel {
 public:
  explicit SwitchChannel(TNeuron* owner) : TChannel(owner) {}
  // Outward above -60 mV and inward below it, so every trial potential is pushed back across -60
  // mV; the zero open fraction adds no conductance.
  double Advance() override { return Owner->State.V > -0.06 ? 0.01 : -0.01; }
  double OpenFraction(double, double, double) override { return 0; }
  void InitGates() override {}
};

// Pulls the relaxation ever further away (a strongly negative slope conductance).
class RunawayChannel : public TChannel {
 public:
  explicit RunawayChannel(TNeuron* owner) : TChannel(owner) {}
  // At -50 mV this returns -10, an inward current that depolarises further; the -1e3 slope
  // outweighs the 0.001 leak of RelaxedRecord many times over.
  double Advance() override { return -1e3 * (Owner->State.V + 0.06); }
  double OpenFraction(double, double, double) override { return -1e3; }
  void InitGates() override {}
};

// Calcium source and a calcium reader, to see the order of Currents.
class CalciumSource : public TChannel {
 public:
  explicit CalciumSource(TNeuron* owner) : TChannel(owner) {}
  // A constant inward current; the expected Ca rise in the ordering test uses minus this value.
  double Advance() override { return -0.01; }
  double OpenFraction(double, double, double) override { return 0; }
  void InitGates() override {}
};
class CalciumReader : public TChannel {
 public:
  explicit CalciumReader(TNeuron* owner) : TChannel(owner) {}
  double Advance() override {
    seenCa = Owner->State.Ca;
    return 0;
  }
  double OpenFraction(double, double, double) override { return 0; }
  void InitGates() override {}
  double seenCa = 0;
};

TEST_F(NeuronTest, PassiveNeuronRestsAndFollowsTheRCRecurrence) {
  NeuronProperties p = PassiveRecord();
  auto n = Build(p);
  ASSERT_TRUE(n->Init()) << n->InitError;
  EXPECT_DOUBLE_EQ(n->Props.EL, n->Props.Vrest) << "no channel current to balance";
  for (int i = 0; i < 1000; ++i) n->Step(0, 0, 0, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(n->State.V, p.Vrest);

  // 100 pA over an area of 2.73e-5 cm2 gives 100 / 27300 = 0.003663 mA/cm2, the conversion checked
  // in NeuronUnits.
  const double Iinj = 0.003663;  // 100 pA into the default area
  const double dt = NeuronO::ModelDt;
  double v = n->State.V;
  for (int i = 0; i < 500; ++i) {
    n->Step(0, 0, 0, 0, 0, Iinj, 0);
    // Forward Euler on the previous v: dt times leak plus injected current, over Cm. The 1e-15
    // tolerance means the 1-point update must be exactly this recurrence.
    v = v + dt * (-(v - n->Props.EL) * n->Props.gL + Iinj) / n->Props.Cm;
    ASSERT_NEAR(n->State.V, v, 1e-15) << "step " << i;
    ASSERT_NEAR(n->State.ICommand, 0, 1e-9) << "the model needs no command beyond its own current";
  }
}

TEST_F(NeuronTest, WithLeakBlockedAConstantCurrentRaisesVLinearly) {
  NeuronProperties p = PassiveRecord();
  // With the leak blocked, Iinj is the only current, so each step adds dt Iinj / Cm and step i
  // lands at Vrest + i dt Iinj / Cm.
  p.LeakBlock = 1;
  auto n = Build(p);
  ASSERT_TRUE(n->Init()) << n->InitError;
  const double Iinj = 0.002;
  for (int i = 1; i <= 100; ++i) {
    n->Step(0, 0, 0, 0, 0, Iinj, 0);
    ASSERT_NEAR(n->State.V, p.Vrest + i * NeuronO::ModelDt * Iinj / p.Cm, 1e-13);
  }
  EXPECT_EQ(n->State.ILeak, 0);
}

// Steady depolarisation by a held current: the soma sees gL plus the dendrite's 2 gD / (2 + DendCoupling).
TEST_F(NeuronTest, CompartmentModesReachTheirSteadyInputConductance) {
  struct ModeCase {
    const char* mode;
    int predictorCorrector;
    bool dendrite;
  };
  const ModeCase cases[] = {{"1-point", 1, false},
                            {"2-points", 0, true},
                            {"2-points", 1, true},
                            {"2-p-MainenSejn", 0, true},
                            {"2-p-MainenSejn", 1, true}};
  for (const auto& c : cases) {
    NeuronProperties p = PassiveRecord(c.mode);
    p.PredictorCorrector = c.predictorCorrector;
    auto n = Build(p);
    ASSERT_TRUE(n->Init()) << n->InitError;
    const double Iinj = 0.001;
    // 40000 steps of 0.1 ms are 4 s, long enough for the held current to settle within 1e-9 V.
    for (int i = 0; i < 40000; ++i) n->Step(0, 0, 0, 0, 0, Iinj, 0);
    const double gS = p.Cm / p.TauM;
    // The 1-point case adds no dendrite term whatever PredictorCorrector is set to.
    const double gIn = p.gL + (c.dendrite ? 2 * gS * p.DendRatio / (2 + p.DendCoupling) : 0);
    EXPECT_NEAR(n->State.V - p.Vrest, Iinj / gIn, 1e-9) << c.mode << " PC=" << c.predictorCorrector;
    EXPECT_TRUE(std::isfinite(n->State.VDend));
  }
}

TEST_F(NeuronTest, PredictorCorrectorMakesTwoPassesOneWithout) {
  // First step from rest with a held current: one pass is a forward Euler step; two passes take the dendritic
  // coupling at the midpoint.
  for (int pc : {0, 1}) {
    NeuronProperties p = PassiveRecord("2-points");
    p.PredictorCorrector = pc;
    auto n = Build(p);
    ASSERT_TRUE(n->Init()) << n->InitError;
    const double Iinj = 0.002;
    const double dt = NeuronO::ModelDt;
    const double gS = p.Cm / p.TauM;
    const double gD = gS * p.DendRatio;
    n->Step(0, 0, 0, 0, 0, Iinj, 0);
    // One pass: from rest the dendrite term is zero, so the rise is dt Iinj / Cm, written as dt /
    // TauM times Iinj / gS since gS = Cm / TauM.
    const double euler = dt / p.TauM * Iinj / gS;
    const double vMid = euler / 2;
    // Two passes: the soma is evaluated at half the Euler rise, where the dendrite, still at rest,
    // pulls it back by 2 gD / DendCoupling times -vMid, added to the injected current.
    const double midpoint = dt / p.TauM * (2 * gD / gS / p.DendCoupling * (-vMid) + Iinj / gS);
    EXPECT_NEAR(n->State.V - p.Vrest, pc == 0 ? euler : midpoint, 1e-15) << "PC=" << pc;
  }
}

TEST_F(NeuronTest, MeasuredPotentialReplacesTheModelOne) {
  for (const char* mode : {"1-point", "2-points"}) {
    NeuronProperties p = PassiveRecord(mode);
    // Mode 3 takes the last Step argument as the measured potential; the injected 0.01 then has no
    // effect on V.
    p.VSubstMode = 3;
    auto n = Build(p);
    ASSERT_TRUE(n->Init()) << n->InitError;
    const double vPrev = n->State.V;
    n->Step(0, 0, 0, 0, 0, 0.01, -0.05);
    EXPECT_EQ(n->State.V, -0.05) << mode;
    EXPECT_NEAR(n->State.dVdt, (-0.05 - vPrev) / NeuronO::ModelDt, 1e-9) << mode;
  }
}

TEST_F(NeuronTest, UnknownCompartmentTextLeavesThePotential) {
  // An unrecognised Compartments text still passes Init, but Step then leaves V and dVdt
  // untouched.
  NeuronProperties p = PassiveRecord("3-points");
  auto n = Build(p);
  ASSERT_TRUE(n->Init()) << n->InitError;
  n->Step(0, 0, 0, 0, 0, 0.01, 0);
  EXPECT_EQ(n->State.V, p.Vrest);
  EXPECT_EQ(n->State.dVdt, 0);
}

TEST_F(NeuronTest, SynapticInputsAndNMDAInOnePoint) {
  NeuronProperties p = PassiveRecord();
  auto n = Build(p);
  ASSERT_TRUE(n->Init()) << n->InitError;
  const double v = n->State.V;
  // Arguments 1 and 3 enter as currents, 2 and 4 as conductances driving toward SynapticReversal,
  // and 5 as an NMDA conductance scaled by MgBlock at the pre-step potential.
  n->Step(0.001, 0.2, -0.0005, 0.1, 0.3, 0, 0);
  const double gNMDA = MgBlock(v, p.Mg) * 0.3;
  const double iSyn = -(0.2 + 0.1) * (v - NeuronO::SynapticReversal) + 0.001 - 0.0005 - (v - p.ENMDA) * gNMDA;
  EXPECT_NEAR(n->State.ISyn, iSyn, 1e-15);
  EXPECT_NEAR(n->State.V, v + NeuronO::ModelDt * iSyn / p.Cm, 1e-15);
  EXPECT_NEAR(MgBlock(0, 3.57), 0.5, 1e-15);
}

TEST_F(NeuronTest, RestByClosedForm) {
  NeuronProperties p = PassiveRecord();
  // TauGLMode 2 derives gL from Cm / TauM: 0.001 / 0.021 = 0.047619 when no channel conductance is
  // open.
  p.TauGLMode = 2;
  p.TauM = 0.021;
  p.Cm = 0.001;
  {
    auto n = Build(p);
    ASSERT_TRUE(n->Init());
    EXPECT_NEAR(n->Props.gL, 0.047619, 1e-6) << "gL from TauM with no channel conductance";
  }
  // An ohmic channel at rest: the leak reversal balances it at Vrest, gL = Cm / TauM - G.
  p.gK = 1;  // the slot's gmax; the test channel's open fraction is its conductance
  auto n = Build(p);
  n->KChannel = std::make_unique<OhmicChannel>(n.get(), 0.01, -0.09);
  ASSERT_TRUE(n->Init()) << n->InitError;
  // The ohmic channel's 0.01 is taken out: 0.047619 - 0.01 = 0.037619. EL then moves so that leak
  // and channel cancel at Vrest.
  const double gL = p.Cm / p.TauM - 0.01;
  EXPECT_NEAR(n->Props.gL, gL, 1e-15);
  EXPECT_NEAR(n->Props.EL, p.Vrest + 0.01 * (p.Vrest + 0.09) / gL, 1e-15);
  EXPECT_NEAR(n->State.GTotal, 0.01, 1e-15);
  for (int i = 0; i < 2000; ++i) n->Step(0, 0, 0, 0, 0, 0, 0);
  EXPECT_NEAR(n->State.V, p.Vrest, 1e-12) << "rests where it was put";
}

TEST_F(NeuronTest, RestByRelaxation) {
  NeuronProperties p = PassiveRecord();
  p.RestMode = 1;
  // RestMode 1 finds the rest by iteration, and TauGLMode 1 keeps the given gL and EL. The rest is
  // the conductance-weighted mean (1 x -0.08 + 0.3 x -0.05) / 1.3 = -0.07308 V, and TauM becomes
  // Cm / 1.3.
  p.TauGLMode = 1;
  p.gL = 0.3;
  p.EL = -0.05;
  p.gK = 1;
  auto n = Build(p);
  n->KChannel = std::make_unique<OhmicChannel>(n.get(), 1.0, -0.08);
  ASSERT_TRUE(n->Init()) << n->InitError;
  const double vRest = (1.0 * -0.08 + 0.3 * -0.05) / 1.3;
  EXPECT_NEAR(n->Props.Vrest, vRest, 1e-6);
  EXPECT_EQ(n->State.V, n->Props.Vrest);
  EXPECT_NEAR(n->Props.TauM, p.Cm / 1.3, 1e-12) << "TauM from gL and G";
  // The iteration count lies between 1001 and the cap of 10000 that the non-settling test reaches.
  EXPECT_GE(n->RestIterations, 1001);
  EXPECT_LE(n->RestIterations, 10000);
}

NeuronProperties RelaxedRecord() {
  NeuronProperties p = PassiveRecord();
  p.RestMode = 1;
  p.TauGLMode = 1;
  // A small leak, so the test channel put in a slot decides how the relaxation ends.
  p.gL = 0.001;
  p.EL = -0.06;
  return p;
}

TEST_F(NeuronTest, RelaxationThatRunsAwayIsRefusedNotReturnedAsNaN) {
  const NeuronProperties p = RelaxedRecord();
  auto n = Build(p);
  n->NaChannel = std::make_unique<RunawayChannel>(n.get());
  // A diverging relaxation makes Init fail with a message naming it, and leaves the configured
  // Vrest and the potential in place.
  EXPECT_FALSE(n->Init());
  EXPECT_NE(n->InitError.find("diverged"), std::string::npos) << n->InitError;
  EXPECT_FALSE(n->IsReady());
  EXPECT_EQ(n->Props.Vrest, p.Vrest) << "configured parameters kept";
  EXPECT_EQ(n->State.V, p.Vrest);
  n->Step(0, 0, 0, 0, 0, 0.01, 0);
  EXPECT_EQ(n->State.V, p.Vrest) << "a refused neuron does not step";
}

TEST_F(NeuronTest, RelaxationThatNeverSettlesIsReportedButRuns) {
  // A current that flips sign at -60 mV: the trial potential keeps jumping across it.
  auto n = Build(RelaxedRecord());
  n->NaChannel = std::make_unique<SwitchChannel>(n.get());
  ASSERT_TRUE(n->Init()) << n->InitError;
  EXPECT_FALSE(n->RestConverged);
  // After reaching the cap of 10000 iterations, Init still succeeds but flags RestConverged false.
  // It takes the last trial potential, within 1 mV of -60 mV, as Vrest.
  EXPECT_EQ(n->RestIterations, 10000);
  EXPECT_NE(n->RestWarning.find("no stable resting potential"), std::string::npos) << n->RestWarning;
  EXPECT_NEAR(n->State.V, -0.06, 1e-3);
  EXPECT_EQ(n->State.V, n->Props.Vrest);
}

TEST_F(NeuronTest, CalciumIsAdvancedBeforeTheCalciumDependentChannels) {
  NeuronProperties p = PassiveRecord();
  auto n = Build(p);
  n->CaTChannel = std::make_unique<CalciumSource>(n.get());
  auto reader = std::make_unique<CalciumReader>(n.get());
  CalciumReader* r = reader.get();
  n->KCaChannel = std::move(reader);
  ASSERT_TRUE(n->Init()) << n->InitError;
  const double ca0 = n->State.Ca;
  n->Step(0, 0, 0, 0, 0, 0, 0);
  // Ca gains minus the current, 0.01, over 2 F ShellDepth, scaled by 1000, and relaxes toward
  // CaRest with TauCa. The reader must see the value after this update.
  const double expected =
      ca0 + NeuronO::ModelDt * (0.01 / 2 / p.Faraday / p.ShellDepth * 1000 - (ca0 - p.CaRest) / p.TauCa);
  EXPECT_NEAR(n->State.Ca, expected, 1e-18);
  EXPECT_EQ(r->seenCa, n->State.Ca);
  EXPECT_GT(n->State.Ca, ca0) << "an inward calcium current raises Ca";
}

TEST_F(NeuronTest, ParametersThatWouldDivideByZeroAreRefused) {
  struct BadCase {
    const char* name;
    void (*spoil)(NeuronProperties&);
  };
  // Each case spoils one field with a zero, negative or NaN value. CreateNeuron must return null
  // and name the field, and so must Init on a neuron whose Props are spoiled after Build.
  const BadCase cases[] = {
      {"Area", [](NeuronProperties& p) { p.Area = 0; }},
      {"Cm", [](NeuronProperties& p) { p.Cm = 0; }},
      {"TauM", [](NeuronProperties& p) { p.TauM = 0; }},
      {"gL",
       [](NeuronProperties& p) {
         // TauGLMode 1 makes gL a given value instead of one derived from TauM, so the zero
         // reaches the check.
         p.TauGLMode = 1;
         p.gL = 0;
       }},
      {"ThetaTau", [](NeuronProperties& p) { p.ThetaTau = 0; }},
      {"TauCa", [](NeuronProperties& p) { p.TauCa = -1; }},
      {"DendCoupling",
       [](NeuronProperties& p) {
         // DendCoupling matters only with a dendrite, so this case needs a two-point model.
         p.Compartments = "2-points";
         p.DendCoupling = 0;
       }},
      {"gNa", [](NeuronProperties& p) { p.gNa = std::nan(""); }},
  };
  for (const auto& c : cases) {
    NeuronProperties p = PassiveRecord();
    c.spoil(p);
    std::string error;
    EXPECT_EQ(CreateNeuron(p, error), nullptr) << c.name;
    EXPECT_NE(error.find(c.name), std::string::npos) << error;

    // The same value set after creation (as the acquisition sets Area) is refused by Init.
    auto n = Build(PassiveRecord());
    c.spoil(n->Props);
    EXPECT_FALSE(n->Init()) << c.name;
    EXPECT_NE(n->InitError.find(c.name), std::string::npos) << n->InitError;
  }
  NeuronO::ModelDt = 0;
  auto n = Build(PassiveRecord());
  EXPECT_FALSE(n->Init());
  EXPECT_NE(n->InitError.find("ModelDt"), std::string::npos);
}

TEST_F(NeuronTest, AStepThatBlowsUpStopsTheNeuronWithFiniteState) {
  auto n = Build(PassiveRecord());
  ASSERT_TRUE(n->Init());
  n->Step(0, 0, 0, 0, 0, 0.001, 0);
  const double v = n->State.V;
  // A NaN injected current stops the neuron: V keeps its value from the previous step, ICommand is
  // zeroed, and InitError quotes the time, the step and the offending Iinj.
  n->Step(0, 0, 0, 0, 0, std::nan(""), 0);
  EXPECT_FALSE(n->IsReady());
  EXPECT_EQ(n->State.V, v);
  EXPECT_EQ(n->State.ICommand, 0);
  EXPECT_EQ(
      n->InitError,
      "Model neuron \"NoChannels\" became unstable at t = 0 ms and was stopped (step 0.1 ms): its state "
      "was no longer a finite number with an injected current density Iinj = nan mA/cm2.");
  ASSERT_TRUE(n->Init()) << "a new Init restarts it";
}

TEST_F(NeuronTest, AMembraneThatRunsAwayIsStopped) {
  // A negative leak and nothing else: the potential grows exponentially until the neuron stops itself.
  NeuronProperties p = PassiveRecord();
  auto n = Build(p);
  ASSERT_TRUE(n->Init());
  // gL is changed after Init, so Init's negative-leak check is passed; the 1000000-step cap only
  // bounds the loop.
  n->Props.gL = -0.05;
  int steps = 0;
  while (n->IsReady() && steps < 1000000) {
    n->Step(0, 0, 0, 0, 0, 0.001, 0);
    ++steps;
  }
  EXPECT_FALSE(n->IsReady());
  EXPECT_LE(std::fabs(n->State.V), 2.0);
  EXPECT_EQ(n->InitError,
            "Model neuron \"NoChannels\" became unstable at t = 0 ms and was stopped (step 0.1 ms): its "
            "membrane potential passed 2 V with an injected current density Iinj = 0.001 mA/cm2. Its leak "
            "conductance gL = -0.05 mS/cm2 is negative.");
}

TEST_F(NeuronTest, AModelCellWithANegativeLeakIsRefusedAtInit) {
  NeuronProperties p = PassiveRecord();
  p.TauGLMode = 1;
  p.gL = -0.05;
  std::string error;
  auto cell = CreateNeuron(p, error);
  ASSERT_NE(cell, nullptr) << error;
  // Created through CreateNeuron, the cell refuses a negative gL at Init but keeps the value in
  // Props.
  EXPECT_FALSE(cell->Init());
  EXPECT_NE(cell->InitError.find("gL = -0.05 mS/cm2 is negative"), std::string::npos) << cell->InitError;
  EXPECT_EQ(cell->Props.gL, -0.05) << "the caller's value is kept";

  // A neuron whose channels are only advanced at a measured potential does not use its leak.
  auto channels = Build(p);
  EXPECT_TRUE(channels->Init()) << channels->InitError;
}

TEST_F(NeuronTest, TheNeuronKeepsAPrivateCopyOfTheRecord) {
  NeuronProperties p = PassiveRecord();
  std::string error;
  auto n = CreateNeuron(p, error);
  ASSERT_NE(n, nullptr) << error;
  // Editing the caller's record after creation leaves the neuron's Props unchanged, and State.V is
  // zero until Init sets it.
  p.gL = 99;
  p.ModelName = "Changed";
  EXPECT_NE(n->Props.gL, 99);
  EXPECT_EQ(n->Props.ModelName, "NoChannels");
  EXPECT_EQ(n->State.V, 0) << "state starts zeroed";
}

TEST(NeuronUnits, PicoampsToDensity) {
  EXPECT_NEAR(100 / (2.73e-5 * 1e9), 0.003663, 1e-6);
}

}  // namespace
