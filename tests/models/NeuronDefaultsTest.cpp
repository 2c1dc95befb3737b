/*
 * Checks the defaults SetNeuronDefaults writes for each model family and compartment layout, and
 * the channel classes a conductance-based neuron puts in its fourteen slots. Defaults builds a
 * fresh record and runs SetNeuronDefaults once; table rows then read single fields through member
 * pointers. One test reuses a record across several calls to show that fields no stage writes keep
 * their old values. The slot tests build TCondBasedNrn directly, compare its slot names and
 * missing-channel list with the registry, and require CreateNeuron to refuse a neuron whose
 * classes are not all registered.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "ChannelRegistry.h"
#include "CondBasedO.h"
#include "CreateNrnO.h"
#include "SetNrnParsO.h"

namespace {

// Starts from a default-constructed record, so only what SetNeuronDefaults writes for this model
// and layout differs from a fresh NeuronProperties; the one-compartment layout is the default.
NeuronProperties Defaults(const char* model, const char* compartments = "1-point") {
  NeuronProperties p;
  p.ModelName = model;
  p.Compartments = compartments;
  SetNeuronDefaults(p);
  return p;
}

// field is only the label printed on failure; member selects which double is compared, so one loop
// can check any field.
struct DefaultCase {
  const char* model;
  const char* compartments;
  const char* field;
  double NeuronProperties::*member;
  double expected;
};

// 1e-4 scaled by (3 + 37/13) / (3 + 74/13), where 37/13 is the Passive DendRatio default: 1e-4 x
// 5.846 / 8.692 is about 0.6726e-4, as checked below.
constexpr double kChowTwoPointArea = 1e-4 * (3 + 37.0 / 13) / (3 + 74.0 / 13);

TEST(NeuronDefaults, ValuesPerFamily) {
  using P = NeuronProperties;
  // Each row builds its own record, so row order cannot change a result. A field listed under two
  // layouts has layout-dependent defaults, as for Migliore's KnAfterSpike and the Chow and Brenk
  // areas.
  const DefaultCase cases[] = {
      // base values
      {"Passive", "1-point", "Cm", &P::Cm, 0.001},
      {"Passive", "1-point", "Area", &P::Area, 2.73e-5},
      {"Passive", "1-point", "gL", &P::gL, 0.001 / 0.021},
      {"Passive", "1-point", "DendRatio", &P::DendRatio, 37.0 / 13},
      {"Passive", "1-point", "ResetV", &P::ResetV, -0.064},
      {"Passive", "1-point", "ThetaTau", &P::ThetaTau, 0.002},
      {"Passive", "1-point", "EK", &P::EK, -0.07},
      {"Passive", "1-point", "EKD", &P::EKD, -0.07},
      {"Passive", "1-point", "ENaR", &P::ENaR, 0.031},
      // "Calmar": closing part copies EK into EK2/EKM/EKD; ResetV is Vrest for a conductance-based neuron
      {"Calmar", "1-point", "EKM", &P::EKM, -0.077},
      {"Calmar", "1-point", "EK2", &P::EK2, -0.077},
      {"Calmar", "1-point", "EKD", &P::EKD, -0.077},
      {"Calmar", "1-point", "ResetV", &P::ResetV, -0.06},
      {"Calmar", "1-point", "ENaR", &P::ENaR, 0.031},
      {"Calmar", "1-point", "gNa", &P::gNa, 120},
      {"Destexhe", "1-point", "gKCa", &P::gKCa, 1.5},
      {"Destexhe", "1-point", "NaKVOffset", &P::NaKVOffset, -63},
      {"Migliore", "1-point", "KnAfterSpike", &P::KnAfterSpike, 0.17},
      {"Migliore", "2-points", "KnAfterSpike", &P::KnAfterSpike, 0.07},
      {"Cummins", "1-point", "ENaR", &P::ENaR, 0.06294},
      {"Cummins", "1-point", "NaRVOffset", &P::NaRVOffset, 0},
      {"Chow", "1-point", "Area", &P::Area, 1e-4},
      {"Chow", "2-points", "Area", &P::Area, kChowTwoPointArea},
      {"Chow", "2-p-MainenSejn", "Area", &P::Area, 1e-4},
      {"Chow", "2-points", "KnAfterSpike", &P::KnAfterSpike, 0},
      {"Naundorf", "1-point", "NaundorfCoupling", &P::NaundorfCoupling, 10},
      {"White", "1-point", "Cm", &P::Cm, 0.0015},
      {"White2", "1-point", "gNa", &P::gNa, 6},
      {"White2", "1-point", "ResetV", &P::ResetV, -0.065},
      {"White2", "1-point", "ThetaHypBase", &P::ThetaHypBase, 0.08},
      {"Shu", "1-point", "KineticsVShift", &P::KineticsVShift, 14},
      {"Shu", "2-points", "KnAfterSpike", &P::KnAfterSpike, 1.0},
      {"Bazhenov", "1-point", "gNa", &P::gNa, 3450},
      {"Brenk", "1-point", "Area", &P::Area, 0.0144 / 0.0007 / 39000},
      {"Brenk", "2-p-MainenSejn", "Area", &P::Area,
       0.0144 / 0.0007 / 39000 * (3 + 37.0 / 13) / (3 + 74.0 / 13)},
      {"Brenk", "1-point", "EKM", &P::EKM, -0.08},
      {"Brenk", "1-point", "EH", &P::EH, -0.017},
  };
  for (const auto& c : cases) {
    const NeuronProperties p = Defaults(c.model, c.compartments);
    // The tolerance 1e-12 x (1 + |expected|) is relative for large values such as gNa 3450 and
    // close to an absolute 1e-12 for small ones.
    EXPECT_NEAR(p.*c.member, c.expected, 1e-12 * (1 + std::fabs(c.expected)))
        << c.model << " " << c.compartments << " " << c.field;
  }
  // 0.0144 / 0.0007 / 39000 is about 5.2747e-4; these lines tie the table's formulas to decimal
  // values.
  EXPECT_NEAR(Defaults("Brenk").Area, 5.2747e-4, 1e-8);
  EXPECT_NEAR(kChowTwoPointArea, 0.6726e-4, 1e-8);
  // The loop's near-absolute 1e-12 is far too loose for an area of 2.73e-5, so this area is
  // checked again at 1e-18.
  EXPECT_NEAR(Defaults("Passive").Area, 2.73e-5, 1e-18);
}

TEST(NeuronDefaults, SwitchesAndNames) {
  const NeuronProperties white2 = Defaults("White2");
  // White2 sets the threshold switch and rest mode 3, and names the sodium model after itself.
  EXPECT_EQ(white2.IsThresholdModel, 1);
  EXPECT_EQ(white2.RestMode, 3);
  EXPECT_EQ(white2.NaModel, "White2");

  const NeuronProperties calmar = Defaults("Calmar");
  EXPECT_EQ(calmar.RestMode, 1);
  EXPECT_EQ(calmar.TauGLMode, 1);
  EXPECT_EQ(calmar.PredictorCorrector, 1);
  EXPECT_EQ(calmar.NaRModel, "Calmar");

  const NeuronProperties passive = Defaults("Passive");
  EXPECT_EQ(passive.RestMode, 2) << "0 becomes 2";
  EXPECT_EQ(passive.TauGLMode, 2);
  EXPECT_EQ(passive.gKM, 0);

  // SynapticReversal is a static shared by all neurons, so it is zeroed first; the check then sees
  // only what the Shu defaults wrote, and the value stays set afterwards.
  NeuronO::SynapticReversal = 0;
  Defaults("Shu");
  EXPECT_EQ(NeuronO::SynapticReversal, -0.065);
}

// A record run through one model and then another keeps every field the second model does not
// write.
TEST(NeuronDefaults, AReusedRecordCarriesOverWhatNoStageWrites) {
  NeuronProperties p = Defaults("Brenk");
  p.ModelName = "Calmar";
  SetNeuronDefaults(p);
  EXPECT_EQ(p.NaMarkovScheme, "Brenk-4") << "only read by Markov channels";

  // Bazhenov does not clear IsThresholdModel, so after White2 the record stays a threshold model
  // with no sodium conductance and White2's empty NaRModel.
  p.ModelName = "White2";
  SetNeuronDefaults(p);
  p.ModelName = "Bazhenov";
  SetNeuronDefaults(p);
  EXPECT_EQ(p.IsThresholdModel, 1) << "the threshold switch stays from White2";
  EXPECT_EQ(p.gNa, 0) << "a threshold model has no sodium conductance";
  EXPECT_EQ(p.ResetV, -0.04);
  EXPECT_EQ(p.NaRModel, "") << "Bazhenov leaves NaRModel as White2 set it";

  // RestMode 3 from "White2" survives into a family that does not set it.
  p = Defaults("White2");
  // Clearing the threshold switch by hand and running Destexhe shows RestMode is not rewritten
  // either: 3 survives.
  p.IsThresholdModel = 0;
  p.ModelName = "Destexhe";
  SetNeuronDefaults(p);
  EXPECT_EQ(p.RestMode, 3);
}

// The classes each model asks for, in slot order Na, K, KA, KM, KD, H, NaR, ADP, AHP, CaH, CaT, KCa, NaP,
// Spare.
struct SetCase {
  const char* model;
  const char* naModel;
  // Written to IsThresholdModel; in the last row, 1 empties slots 0 and 6 (Na and NaR) and leaves
  // the rest of the Calmar set.
  int threshold;
  std::array<const char*, 14> classes;
};
// The name an empty slot holds; as a wanted name it needs no registration.
constexpr const char* N = "TNullChannel";
// NoSet rows show the sodium name alone chooses slots 0 and 6, every other slot staying null; an
// unmatched sodium name, here calmar in lower case, fills nothing.
const SetCase kSetCases[] = {
    {"Calmar",
     "Calmar",
     0,
     {"TCalmarNa", "TCalmarK", N, N, N, N, "TCalmarNaR", "TADP", "TAHP", N, N, N, "TKononNaP", N}},
    {"Destexhe",
     "Calmar",
     0,
     {"TCalmarNa", "TDestexheK", "TBrenkKA", "TDestexheKM", N, N, "TCalmarNaR", "TADP", "TAHP",
      "TDestexheCaH", "TDestexheCaT", "TDestexheKCa", "TKononNaP", N}},
    {"Brenk",
     "Brenk",
     0,
     {"TBrenkNa", "TBrenkK", "TBrenkKA", "TBrenkKM", "TBrenkKD", "TBrenkH", "TBrenkNaR", "TADP", "TAHP",
      "TDestexheCaH", "TDestexheCaT", "TDestexheKCa", "TKononNaP", N}},
    {"Migliore",
     "Migliore",
     0,
     {"TMigliNa", "TMigliK", "TBrenkKA", "TBrenkKM", "TBrenkKD", "TBrenkH", "TMigliNaR", "TADP", "TAHP",
      "TDestexheCaH", "TDestexheCaT", "TDestexheKCa", "TKononNaP", N}},
    {"Cummins",
     "Cummins",
     0,
     {"TCumNa", "TCumK", "TCumKA", N, "TCumKD", N, "TCumNaR", "TADP", "TAHP", "TCumCaH", "TCumCaT", N, N, N}},
    {"Chow", "Chow", 0, {"TChowNa", "TChowK", N, N, N, N, "TChowNaR", N, "TAHP", N, N, N, "TKononNaP", N}},
    {"Naundorf", "Naundorf", 0, {"TNaundorfNa", "TNaundorfK", N, N, N, N, N, N, "TAHP", N, N, N, N, N}},
    {"White",
     "White",
     0,
     {"TWhiteNa", "TWhiteK", N, N, N, N, N, N, "TWhiteAHP", "TWhiteCa", N, N, "TKononNaP", N}},
    {"White2", "White2", 1, {"TWhite2Na", N, N, N, N, N, N, N, N, N, N, N, N, N}},
    {"Shu", "Shu", 0, {"TShuNa", "TShuK", N, "TBrenkKM", N, N, "TShuNaR", N, "TAHP", N, N, N, N, N}},
    {"Bazhenov",
     "Bazhenov",
     0,
     {"TBazhNa", "TBazhK", "TBrenkKA", "TBrenkKM", "TBrenkKD", "TBrenkH", "TBazhNaR", "TADP", "TAHP",
      "TDestexheCaH", "TDestexheCaT", "TDestexheKCa", "TKononNaP", N}},
    {"Passive", "", 0, {N, N, N, "TBrenkKM", N, N, N, "TADP", "TAHP", N, N, N, N, N}},
    // the sodium names on their own, and the threshold switch that empties both sodium slots
    {"NoSet", "BrenkMS", 0, {"TBrenkMSNa", N, N, N, N, N, "TBrenkMSNaR", N, N, N, N, N, N, N}},
    {"NoSet", "Milescu", 0, {"TMilescuNa", N, N, N, N, N, "TMilescuNaR", N, N, N, N, N, N, N}},
    {"NoSet", "Fleid", 0, {"TFleidNa", N, N, N, N, N, N, N, N, N, N, N, N, N}},
    {"NoSet", "calmar", 0, {N, N, N, N, N, N, N, N, N, N, N, N, N, N}},
    {"Calmar", "Calmar", 1, {N, "TCalmarK", N, N, N, N, N, "TADP", "TAHP", N, N, N, "TKononNaP", N}},
};

TEST(ChannelSets, SlotsFollowTheModelNames) {
  for (const auto& c : kSetCases) {
    NeuronProperties p;
    p.ModelName = c.model;
    p.NaModel = c.naModel;
    p.NaRModel = c.naModel;
    p.IsThresholdModel = c.threshold;
    // The constructor alone fills SlotClassNames and MissingChannels from ModelName, NaModel,
    // NaRModel and IsThresholdModel; no defaults are set on this record.
    TCondBasedNrn n(p);
    std::string missing;
    for (int i = 0; i < 14; ++i) {
      const std::string wanted = c.classes[i];
      // A class not registered here must leave its slot null and appear in MissingChannels, names
      // joined by ", " in slot order, so the expected string is rebuilt the same way.
      if (wanted == N || IsChannelClassRegistered(wanted)) {
        EXPECT_EQ(n.SlotClassNames[i], wanted) << c.model << "/" << c.naModel << " slot " << i;
      } else {
        // Not (yet) available: the slot is empty and the neuron says so.
        EXPECT_EQ(n.SlotClassNames[i], N);
        if (!missing.empty()) missing += ", ";
        missing += wanted;
      }
    }
    EXPECT_EQ(n.MissingChannels, missing) << c.model;
    // Non-threshold rows with absent classes go through the factory, which must return nullptr and
    // put the same list into its error text; the record starts from the Passive defaults so it
    // carries usable values.
    if (!missing.empty() && c.threshold == 0) {
      // The factory refuses the neuron instead of leaving the slots empty.
      std::string error;
      NeuronProperties q = Defaults("Passive");
      q.ModelName = c.model;
      q.NaModel = c.naModel;
      q.NaRModel = c.naModel;
      EXPECT_EQ(CreateNeuron(q, error), nullptr) << c.model;
      EXPECT_NE(error.find(missing), std::string::npos) << error;
    }
  }
}

// An unknown model selects no class: every slot is null, and as nothing was wanted, nothing is
// missing.
TEST(ChannelSets, UnknownModelHasOnlyNullChannelsAndIsComplete) {
  NeuronProperties p;
  p.ModelName = "Nonexistent";
  TCondBasedNrn n(p);
  for (const auto& name : n.SlotClassNames) EXPECT_EQ(name, N);
  EXPECT_TRUE(n.MissingChannels.empty());
}

}  // namespace
