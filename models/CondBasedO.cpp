/*
 * Builds and runs the conductance-based neuron. The constructor picks a class name for each of
 * fourteen channel slots from the sodium and channel-set tables, makes each channel through the
 * registry, and falls back to a null channel. Init validates the parameters and resets the state;
 * PrepareNeuron then computes FoverRT, resting calcium and gates, and FindRestState fits the leak
 * or relaxes Vrest. Each Step runs IntegrateMembrane, which calls Currents and then moves one or
 * two compartments forward by ModelDt. A failed Init or a runaway step clears Ready and leaves a
 * message in InitError, after which Step does nothing.
 */
#include "CondBasedO.h"

#include <cmath>
#include <string_view>

#include "ChannelChecksO.h"
#include "ChannelRegistry.h"
#include "SodiumKinetics.h"

using NeuronO::ModelDt;
using NeuronO::SynapticReversal;

namespace {

// Recorded in SlotClassNames for every slot holding a TNullChannel, whether no class was wanted or
// the wanted class was not registered.
constexpr std::string_view kNullChannel = "TNullChannel";

// Transient and resurgent sodium class by NaModel / NaRModel; nullptr: no channel of that kind.
struct SodiumModel {
  std::string_view name;
  const char* na;
  const char* naR;
};
// NaModel and NaRModel are matched separately against the first column, so the transient and
// resurgent channels may come from different rows. A name missing from the table, or a row with a
// nullptr resurgent class, leaves that slot empty.
constexpr SodiumModel kSodiumModels[] = {
    {"Calmar", "TCalmarNa", "TCalmarNaR"},    {"Cummins", "TCumNa", "TCumNaR"},
    {"Migliore", "TMigliNa", "TMigliNaR"},    {"Brenk", "TBrenkNa", "TBrenkNaR"},
    {"BrenkMS", "TBrenkMSNa", "TBrenkMSNaR"}, {"Milescu", "TMilescuNa", "TMilescuNaR"},
    {"Chow", "TChowNa", "TChowNaR"},          {"Shu", "TShuNa", "TShuNaR"},
    {"Naundorf", "TNaundorfNa", nullptr},     {"White", "TWhiteNa", nullptr},
    {"White2", "TWhite2Na", nullptr},         {"Fleid", "TFleidNa", nullptr},
    {"Bazhenov", "TBazhNa", "TBazhNaR"},
};

// The remaining twelve slots by ModelName (nullptr: empty slot). Spare is always empty.
struct ChannelSet {
  std::string_view model;
  const char* K;
  const char* KA;
  const char* KM;
  const char* KD;
  const char* H;
  const char* ADP;
  const char* AHP;
  const char* CaH;
  const char* CaT;
  const char* KCa;
  const char* NaP;
};
// A one-character alias for nullptr, so the rows below line up column by column with the
// ChannelSet fields.
constexpr const char* _ = nullptr;
// ModelName selects at most one row. The "White2" row leaves all eleven slots empty, and its
// sodium class is set in the constructor instead.
constexpr ChannelSet kChannelSets[] = {
    {"Calmar", "TCalmarK", _, _, _, _, "TADP", "TAHP", _, _, _, "TKononNaP"},
    {"Destexhe", "TDestexheK", "TBrenkKA", "TDestexheKM", _, _, "TADP", "TAHP", "TDestexheCaH",
     "TDestexheCaT", "TDestexheKCa", "TKononNaP"},
    {"Brenk", "TBrenkK", "TBrenkKA", "TBrenkKM", "TBrenkKD", "TBrenkH", "TADP", "TAHP", "TDestexheCaH",
     "TDestexheCaT", "TDestexheKCa", "TKononNaP"},
    {"Migliore", "TMigliK", "TBrenkKA", "TBrenkKM", "TBrenkKD", "TBrenkH", "TADP", "TAHP", "TDestexheCaH",
     "TDestexheCaT", "TDestexheKCa", "TKononNaP"},
    {"Cummins", "TCumK", "TCumKA", _, "TCumKD", _, "TADP", "TAHP", "TCumCaH", "TCumCaT", _, _},
    {"Chow", "TChowK", _, _, _, _, _, "TAHP", _, _, _, "TKononNaP"},
    {"Naundorf", "TNaundorfK", _, _, _, _, _, "TAHP", _, _, _, _},
    {"White", "TWhiteK", _, _, _, _, _, "TWhiteAHP", "TWhiteCa", _, _, "TKononNaP"},
    {"White2", _, _, _, _, _, _, _, _, _, _, _},
    {"Shu", "TShuK", _, "TBrenkKM", _, _, _, "TAHP", _, _, _, _},
    {"Bazhenov", "TBazhK", "TBrenkKA", "TBrenkKM", "TBrenkKD", "TBrenkH", "TADP", "TAHP", "TDestexheCaH",
     "TDestexheCaT", "TDestexheKCa", "TKononNaP"},
    {"Passive", _, _, "TBrenkKM", _, _, "TADP", "TAHP", _, _, _, _},
};

// Bound in volts on either compartment's potential; past it, IntegrateMembrane treats the step as
// a runaway.
constexpr double kMaxModelV = 2;  // V

// For VSubstMode 1, 3 or 5, the computed somatic potential is replaced by Vmeas after integration.
// Other modes keep the model's own value.
bool SubstitutesV(int mode) {
  return mode == 1 || mode == 3 || mode == 5;
}

}  // namespace

// slots maps each slot index to its member. Index 0 is the transient sodium slot, 6 is the
// resurgent slot and 13 is Spare; the rest follow restSlots below.
TCondBasedNrn::TCondBasedNrn(const NeuronProperties& props) : TNeuron(props) {
  // Slot order of SlotClassNames.
  std::unique_ptr<TChannel> TCondBasedNrn::*const slots[14] = {
      &TCondBasedNrn::NaChannel,  &TCondBasedNrn::KChannel,    &TCondBasedNrn::KAChannel,
      &TCondBasedNrn::KMChannel,  &TCondBasedNrn::KDChannel,   &TCondBasedNrn::HChannel,
      &TCondBasedNrn::NaRChannel, &TCondBasedNrn::ADPChannel,  &TCondBasedNrn::AHPChannel,
      &TCondBasedNrn::CaHChannel, &TCondBasedNrn::CaTChannel,  &TCondBasedNrn::KCaChannel,
      &TCondBasedNrn::NaPChannel, &TCondBasedNrn::SpareChannel};
  // A nullptr entry means the slot stays empty and gets a TNullChannel.
  const char* wanted[14] = {};

  // Threshold models get no sodium classes from the table. PrepareNeuron additionally sets NaBlock
  // for them.
  if (props.IsThresholdModel != 1) {
    for (const auto& m : kSodiumModels) {
      // The loop does not break, so both names are tested against every row; if a name appeared
      // twice, the last row would win.
      if (m.name == props.NaModel) wanted[0] = m.na;
      if (m.name == props.NaRModel) wanted[6] = m.naR;
    }
  }
  for (const auto& set : kChannelSets) {
    if (set.model != props.ModelName) continue;
    const char* rest[] = {set.K,   set.KA,  set.KM,  set.KD,  set.H,  set.ADP,
                          set.AHP, set.CaH, set.CaT, set.KCa, set.NaP};
    // Maps the eleven table columns onto slot indices, skipping 0 and 6 and leaving 13 (Spare)
    // empty. For example, column AHP (i = 6) lands in slot 8.
    const int restSlots[] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12};
    for (int i = 0; i < 11; ++i) wanted[restSlots[i]] = rest[i];
    // This overrides whatever NaModel chose, including the empty sodium slot of a threshold model.
    if (set.model == "White2") wanted[0] = "TWhite2Na";
    break;
  }

  // Every slot ends non-null. Unregistered names are collected comma-separated in MissingChannels,
  // e.g. "TA, TB", and their slot gets a TNullChannel.
  for (int i = 0; i < 14; ++i) {
    std::unique_ptr<TChannel> channel;
    if (wanted[i] != nullptr) {
      if (const ChannelMaker maker = FindChannelClass(wanted[i])) {
        channel = maker(this);
        // Each channel starts as skippable at zero conductance. The pass below clears this for
        // slots whose gates another channel reads.
        channel->IdleWithoutConductance = true;
        SlotClassNames[i] = wanted[i];
      } else {
        if (!MissingChannels.empty()) MissingChannels += ", ";
        MissingChannels += wanted[i];
      }
    }
    if (!channel) {
      channel = std::make_unique<TNullChannel>();
      channel->IdleWithoutConductance = true;
      SlotClassNames[i] = kNullChannel;
    }
    this->*slots[i] = std::move(channel);
  }

  // The OR of every channel's OtherGatesRead mask marks the slots some channel depends on. Such a
  // slot keeps advancing even with gmax 0, so its readers see current gates instead of frozen rest
  // values.
  std::uint32_t readByOthers = 0;
  for (const auto slot : slots) readByOthers |= (this->*slot)->OtherGatesRead;
  for (int i = 0; i < 14; ++i)
    if (readByOthers & NeuronSlotBit(static_cast<NeuronSlot>(i)))
      (this->*slots[i])->IdleWithoutConductance = false;
}

// Unblocked fraction 1 / (1 + exp(-62 v) · mg / 3.57) at potential v in volts. For v = 0 and mg =
// 1 it is 1 / 1.28 ≈ 0.78, and it falls as v goes more negative. IntegrateMembrane multiplies
// gNMDA by this fraction.
double MgBlock(double v, double mg) {
  return 1 / (1 + ExpClamped(-62 * v) * mg / 3.57);
}

// One forward Euler step of the calcium shell. A negative (inward) calcium current i raises Ca by
// i / (2 · Faraday · ShellDepth) · 1000 per second, while Ca relaxes to CaRest with TauCa.
// Faraday, ShellDepth and TauCa are checked positive for non-LIF neurons.
void TCondBasedNrn::CalciumStep(double i) {
  const NeuronProperties& p = Props;
  State.Ca += ModelDt * (-i / 2 / p.Faraday / p.ShellDepth * 1000 - (State.Ca - p.CaRest) / p.TauCa);
}

namespace {

// Most families leave most slots at gmax 0, so their kinetics are not computed
// (TCondBasedNrn::SkipIdleSlots). Gates of such a slot keep their last values (the rest state of Init) until
// the conductance is set again.
bool Idle(const TChannel& channel, double gmax) {
  // All three must hold: zero maximal conductance, no other channel reading this slot, and the
  // global switch on.
  return gmax == 0 && channel.IdleWithoutConductance && TCondBasedNrn::SkipIdleSlots;
}

double AdvanceIfConducting(TChannel& channel, double gmax) {
  return Idle(channel, gmax) ? 0 : channel.Advance();
}

// OpenFraction x gmax, without calling an idle channel: the product would be 0.
double ConductanceOf(TChannel& channel, double a, double b, double c, double gmax) {
  return Idle(channel, gmax) ? 0 : channel.OpenFraction(a, b, c) * gmax;
}

}  // namespace

// Each slot's OpenFraction receives that slot's own gate fields as (a, b, c), with unused
// arguments 0. The total goes to GTotal, which UpdatePassiveConstants and the MainenSejn soma step
// use.
void TCondBasedNrn::SumConductances() {
  const NeuronProperties& p = Props;
  NeuronState& s = State;
  double g = 0;
  g += ConductanceOf(*NaRChannel, s.NaRGate1, s.NaRGate2, s.NaRGate3, p.gNaR);
  g += ConductanceOf(*NaChannel, s.NaGateM, s.NaGateH, s.NaGateS, p.gNa);
  g += ConductanceOf(*KChannel, s.KGateN, s.KGateN2, 0, p.gK);
  g += ConductanceOf(*KMChannel, s.KMGate, 0, 0, p.gKM);
  g += ConductanceOf(*KAChannel, s.KAGateA, s.KAGateB, 0, p.gKA);
  g += ConductanceOf(*KDChannel, s.KDGateM, s.KDGateH, 0, p.gKD);
  g += ConductanceOf(*HChannel, s.HGate, 0, 0, p.gH);
  g += ConductanceOf(*CaHChannel, s.CaHGateM, s.CaHGateH, s.CaHGateS, p.gCaH);
  g += ConductanceOf(*KCaChannel, s.KCaGate, 0, 0, p.gKCa);
  g += ConductanceOf(*ADPChannel, s.ADPGate, 0, 0, p.gADP);
  g += ConductanceOf(*AHPChannel, s.AHPGate, 0, 0, p.gAHP);
  g += ConductanceOf(*CaTChannel, s.CaTGateM, s.CaTGateH, 0, p.gCaT);
  g += ConductanceOf(*SpareChannel, s.SpareGate, 0, 0, p.gSpare);
  g += ConductanceOf(*NaPChannel, s.NaPGateM, s.NaPGateH, 0, p.gNaP);
  s.GTotal = g;
}

void TCondBasedNrn::Currents(double& I, double& G) {
  const NeuronProperties& p = Props;
  NeuronState& s = State;
  s.INa = AdvanceIfConducting(*NaChannel, p.gNa);
  s.IK = AdvanceIfConducting(*KChannel, p.gK);
  s.IKA = AdvanceIfConducting(*KAChannel, p.gKA);
  s.IKM = AdvanceIfConducting(*KMChannel, p.gKM);
  s.IKD = AdvanceIfConducting(*KDChannel, p.gKD);
  s.IH = AdvanceIfConducting(*HChannel, p.gH);
  s.INaR = AdvanceIfConducting(*NaRChannel, p.gNaR);
  s.IADP = AdvanceIfConducting(*ADPChannel, p.gADP);
  s.IAHP = AdvanceIfConducting(*AHPChannel, p.gAHP);
  s.ICaH = AdvanceIfConducting(*CaHChannel, p.gCaH);
  s.ICaT = AdvanceIfConducting(*CaTChannel, p.gCaT);
  // Calcium first, so that the calcium-dependent channels advanced next see this step's Ca.
  CalciumStep(s.ICaT + s.ICaH);
  // This runs after CalciumStep, so the KCa and NaP slots see the calcium already advanced this
  // step.
  s.IKCa = AdvanceIfConducting(*KCaChannel, p.gKCa);
  s.INaP = AdvanceIfConducting(*NaPChannel, p.gNaP);
  s.ISpare = AdvanceIfConducting(*SpareChannel, p.gSpare);
  s.ILeak = (s.V - p.EL) * p.gL * (1 - p.LeakBlock);
  // Potassium currents plus the leak; this sum is stored only and does not feed I.
  s.IKSum = s.IK + s.IKA + s.IKM + s.IKD + s.IKCa + s.IAHP + s.ILeak;
  I = -(s.INaR + s.INa + s.IK + s.IKM + s.IKA + s.IKD + s.ICaH + s.IKCa + s.IH + s.IADP + s.IAHP + s.ICaT +
        s.ISpare + s.INaP);
  // The sum is taken after all advances, so it reads the gates this step has just updated.
  SumConductances();
  G = s.GTotal;
}

void TCondBasedNrn::InitChannels() {
  NaChannel->InitGates();
  KChannel->InitGates();
  KAChannel->InitGates();
  KMChannel->InitGates();
  KDChannel->InitGates();
  HChannel->InitGates();
  NaRChannel->InitGates();
  ADPChannel->InitGates();
  AHPChannel->InitGates();
  CaHChannel->InitGates();
  CaTChannel->InitGates();
  KCaChannel->InitGates();
  NaPChannel->InitGates();
  SpareChannel->InitGates();
}

// Steady state of CalciumStep under the CaH current alone: setting dCa/dt = 0 gives Ca = CaRest -
// TauCa · i · 1000 / (2 · Faraday · ShellDepth). The CaH gates are first set at Ca = CaRest. The
// Advance used to get i also moves those gates one step, and InitChannels sets them again
// afterwards.
void TCondBasedNrn::InitCalcium() {
  const NeuronProperties& p = Props;
  State.Ca = p.CaRest;
  CaHChannel->InitGates();
  const double i = CaHChannel->Advance();
  State.Ca = p.CaRest - p.TauCa * i / 2 / p.Faraday / p.ShellDepth * 1000;
}

namespace {

// gL from TauM (TauGLMode 2) or TauM from gL, for the present total channel conductance G.
bool UpdatePassiveConstants(NeuronProperties& p, double G, std::string& error) {
  // With Cm = 1, TauM = 0.01 and G = 30, mode 2 gives gL = 100 - 30 = 70. Other modes compute TauM
  // = Cm / (G + gL). The two tests on total reject zero, NaN and infinities.
  if (p.TauGLMode == 2) {
    p.gL = p.Cm / p.TauM - G;
    if (!std::isfinite(p.gL)) {
      error = "the leak conductance gL = Cm / TauM - G is not finite";
      return false;
    }
  } else {
    const double total = G + p.gL;
    if (!(total != 0) || !std::isfinite(total)) {
      error = "the membrane time constant TauM = Cm / (G + gL) divides by zero (gL = " + NumberText(p.gL) +
              ", G = " + NumberText(G) + ")";
      return false;
    }
    p.TauM = p.Cm / total;
  }
  return true;
}

// In mode 2, the message also shows that the rest conductance G exceeds the Cm / TauM budget,
// which is what made gL negative.
std::string NegativeLeakMessage(const NeuronProperties& p, double G) {
  std::string text = "Model neuron \"" + p.ModelName + "\": its leak conductance gL = " + NumberText(p.gL) +
                     " mS/cm2 is negative";
  if (p.TauGLMode == 2)
    text += " (gL = Cm / TauM - G: the channels open at rest conduct " + NumberText(G) +
            " mS/cm2, more than Cm / TauM = " + NumberText(p.Cm / p.TauM) + " mS/cm2 allows)";
  return text +
         ". Such a leak drives the membrane away from rest once the neuron fires, so the model "
         "cannot run with these parameters.";
}

}  // namespace

// First, currents at the present V (Init has set it to Vrest) update gL or TauM. RestMode 2 solves
// I = (Vrest - EL) · gL for EL, e.g. Vrest = -0.07, I = 0.7, gL = 70 gives EL = -0.08. RestMode 1
// relaxes Vrest. Other modes keep V, Vrest and EL. Each Currents call here also moves the gates
// one step.
bool TCondBasedNrn::FindRestState() {
  NeuronProperties& p = Props;
  NeuronState& s = State;
  std::string error;
  double I = 0;
  double G = 0;
  Currents(I, G);
  if (!UpdatePassiveConstants(p, G, error)) {
    InitError = "Model neuron \"" + p.ModelName + "\": " + error + ".";
    return false;
  }
  // Diagnostics for the caller, reset so a repeated Init does not report stale values.
  RestIterations = 0;
  RestConverged = true;
  RestWarning.clear();
  if (p.RestMode == 2) {
    // gL is a divisor here. CheckNeuronProperties rejects gL = 0 only when TauGLMode is not 2,
    // because in mode 2 gL is derived just above.
    if (p.gL == 0 || !std::isfinite(I)) {
      InitError = "Model neuron \"" + p.ModelName + "\": gL = " + NumberText(p.gL) +
                  " cannot balance the channel currents at Vrest (EL = Vrest - I / gL).";
      return false;
    }
    p.EL = p.Vrest - I / p.gL;
    if (!std::isfinite(p.EL)) {
      InitError = "Model neuron \"" + p.ModelName + "\": the leak reversal EL at rest is not finite.";
      return false;
    }
    return true;
  }
  if (p.RestMode != 1) return true;

  // Relaxation on the steady-state current-voltage curve: the gates are reset to their steady state at every
  // trial potential.
  bool converged = false;
  bool finite = true;
  int k = 0;
  // Each pass resets V to the trial Vrest, recomputes resting calcium and steady gates there, and
  // takes one Euler step of Vrest along Cm dV/dt = I - (V - EL) · gL. gL or TauM is refitted to
  // each new G.
  while (true) {
    ++k;
    s.V = p.Vrest;
    InitCalcium();
    InitChannels();
    Currents(I, G);
    p.Vrest = p.Vrest + ModelDt / p.Cm * (I - (p.Vrest - p.EL) * p.gL);
    // A trial potential beyond a volt is a relaxation running away, not a resting potential.
    if (!std::isfinite(p.Vrest) || std::fabs(p.Vrest) > 1 || !UpdatePassiveConstants(p, G, error)) {
      finite = false;
      break;
    }
    converged = std::fabs(s.V - p.Vrest) < 1e-7;
    // The loop runs at least 1001 passes even if the change falls below 1e-7 V earlier. It stops
    // at the first converged pass after 1000, or unconverged at pass 10000.
    if ((converged && k > 1000) || k == 10000) break;
  }
  RestIterations = k;
  if (!finite) {
    InitError = "Model neuron \"" + p.ModelName + "\": the search for the resting potential diverged after " +
                std::to_string(k) + " iterations" + (error.empty() ? std::string() : " (" + error + ")") +
                "; check the conductances and EL.";
    return false;
  }
  // The last trial potential becomes the start, whether or not it converged.
  s.V = p.Vrest;
  RestConverged = converged;
  if (!converged) {
    // A model without a stable rest (a pacemaker) still runs from the last trial potential, but the caller is
    // told that this is not a resting state.
    RestWarning = "Model neuron \"" + p.ModelName + "\": no stable resting potential found in " +
                  std::to_string(k) + " iterations; it starts from " + NumberText(p.Vrest * 1000) + " mV.";
  }
  return true;
}

bool TCondBasedNrn::PrepareNeuron() {
  NeuronProperties& p = Props;
  // FoverRT is in 1/mV, as the channels expect. It is set before InitCalcium and InitChannels,
  // because InitGates reads it.
  p.FoverRT = p.Faraday / p.GasConstant / p.Temperature / 1000;
  // OpenFraction multiplies by (1 - NaBlock), so a threshold model's transient sodium term is
  // zero.
  if (p.IsThresholdModel == 1) p.NaBlock = 1;
  InitCalcium();
  InitChannels();
  return FindRestState();
}

// Checks run in order, and the first non-empty message stops the later ones. Ready is cleared
// first, so a failed Init leaves Step a no-op.
bool TCondBasedNrn::Init() {
  Ready = false;
  InitError = CheckNeuronProperties(Props);
  if (InitError.empty() && !(std::isfinite(ModelDt) && ModelDt > 0))
    InitError = "The model integration step ModelDt = " + NumberText(ModelDt) + " s must be above 0.";
  // Rate tables and time constants the chosen channel classes would divide by, or step unstably with.
  if (InitError.empty()) InitError = SodiumKinetics::CheckSodiumParameters(Props);
  // Each slot's class, TNullChannel included, gets its own parameter check against ModelDt.
  for (const std::string& className : SlotClassNames) {
    if (!InitError.empty()) break;
    InitError = CheckChannelClassParameters(className, Props, ModelDt);
  }
  // PrepareNeuron rewrites FoverRT, NaBlock, gL or TauM, EL and Vrest. The copy lets a failure
  // restore the parameters as given.
  const NeuronProperties savedProps = Props;
  NeuronState& s = State;
  s.V = Props.Vrest;
  s.VDend = Props.Vrest;
  s.dVdt = 0;
  // Starts at the same base, 0.01 + ThetaOffset, that IntegrateMembrane targets whenever V is at
  // or below Vrest.
  s.Theta = 0.01 + Props.ThetaOffset;
  s.ISynDend = 0;
  s.Ca = Props.CaRest;
  s.SpikeState = 0;
  s.LastSpikeTime = -888;
  s.Threshold = 100;
  // The state is reset even when a check failed, so a rejected neuron still holds finite values.
  if (!InitError.empty()) return false;

  bool ok = PrepareNeuron();
  if (ok) {
    // The passive constants the rest state produced feed divisions in the membrane step.
    const NeuronProperties& p = Props;
    // In these modes TauM divides in gS = Cm / TauM and in dt / TauM, so a zero or non-finite
    // value from the rest fit is refused.
    const bool twoCompartments = p.Compartments == "2-points" || p.Compartments == "2-p-MainenSejn";
    if (RefuseNegativeLeak && p.gL < 0) {
      InitError = NegativeLeakMessage(p, s.GTotal);
      ok = false;
    } else if (twoCompartments && !(p.TauM > 0 && std::isfinite(p.TauM))) {
      InitError = "Model neuron \"" + p.ModelName + "\": TauM = " + NumberText(p.TauM) +
                  " s (from gL and the channel conductances) must be above 0 in the two-compartment modes.";
      ok = false;
    } else if (!std::isfinite(s.V) || !std::isfinite(s.Ca) || !std::isfinite(p.gL) ||
               !std::isfinite(p.TauM) || !std::isfinite(p.EL) || !std::isfinite(s.GTotal)) {
      InitError = "Model neuron \"" + p.ModelName + "\": the rest state is not finite; check the parameters.";
      ok = false;
    }
  }
  if (!ok) {
    // Leave a finite, quiet neuron behind: the caller is told through InitError and Step does nothing.
    Props = savedProps;
    s.V = Props.Vrest;
    s.VDend = Props.Vrest;
    s.Ca = Props.CaRest;
    return false;
  }
  Ready = true;
  return true;
}

// Currents come first, so each step advances the gates and calcium once at the start-of-step
// potential. IMembrane is the negated channel sum minus the leak plus the injected current.
void TCondBasedNrn::IntegrateMembrane(double I1, double g1, double I2, double g2, double gNMDA, double Iinj,
                                      double Vmeas) {
  const NeuronProperties& p = Props;
  NeuronState& s = State;
  const double dt = ModelDt;
  s.VPrev = s.V;
  const double VDendPrev = s.VDend;
  const double d0 = s.dVdt;
  double I = 0;
  double G = 0;
  Currents(I, G);
  s.IMembrane = I - s.ILeak + Iinj;

  const bool substitute = SubstitutesV(p.VSubstMode);
  double id = 0;
  // One forward Euler step. The synaptic current has two conductances toward SynapticReversal, the
  // currents I1 and I2, and the Mg-blocked NMDA conductance toward ENMDA.
  if (p.Compartments == "1-point") {
    s.GNMDA = MgBlock(s.V, p.Mg) * gNMDA;
    s.ISyn = -(g1 + g2) * (s.V - SynapticReversal) + I1 + I2 - (s.V - p.ENMDA) * s.GNMDA;
    s.dVdt = (s.IMembrane + s.ISyn) / p.Cm;
    s.V = s.V + dt * s.dVdt;
  } else if (p.Compartments == "2-points" || p.Compartments == "2-p-MainenSejn") {
    const bool mainenSejn = p.Compartments == "2-p-MainenSejn";
    // Soma and dendrite conductances: Cm = 1, TauM = 0.02 and DendRatio = 2 give gS = 50 and gD =
    // 100.
    const double gS = p.Cm / p.TauM;
    const double gD = gS * p.DendRatio;
    s.ISynDendPrev = s.ISynDend;
    s.ISynSomaPrev = s.ISynSoma;
    const double Vs0 = s.V;
    const double Vd0 = s.VDend;
    // With the predictor on, the first pass takes a full step, halves it toward Vs0 and Vd0, and
    // repeats. The second pass then evaluates the synaptic currents at that midpoint and steps
    // again from the start values.
    bool predictor = p.PredictorCorrector == 1;
    while (true) {
      s.GNMDA = MgBlock(s.V, p.Mg) * gNMDA;
      s.ISynDend = -g1 * (s.V - SynapticReversal) + I1 - (s.V - p.ENMDA) * s.GNMDA;
      s.ISynSoma = -g2 * (s.V - SynapticReversal) + I2;
      s.ISyn = s.ISynSoma;
      // Rate of change of the dendritic synaptic current over the step. It is 0 while the previous
      // value is exactly 0, as on the first step after Init. In the corrector pass, ISynDendPrev
      // still holds the start-of-step value.
      const double dI = s.ISynDendPrev == 0 ? 0 : (s.ISynDend - s.ISynDendPrev) / dt;
      // With DendCoupling = 2 and a steady ISynDend (dI = 0), IDendEff = 2 · ISynDend.
      s.IDendEff = 0.5 * p.DendCoupling * p.TauM * dI + (p.DendCoupling / 2 + 1) * s.ISynDend;
      if (!mainenSejn) {
        const double dVd =
            dt / p.TauM * (-(s.VDend - p.Vrest) - 2 / p.DendCoupling * (s.VDend - s.V) + s.IDendEff / gD);
        const double dVs =
            dt / p.TauM *
            (2 * gD / gS / p.DendCoupling * (s.VDend - s.V) + s.IMembrane / gS + s.ISynSoma / gS);
        s.VDend = Vd0 + dVd;
        s.V = Vs0 + dVs;
      } else {
        s.VDend = Vd0 + dt / p.TauM *
                            (-p.gLDend / gS * (s.VDend - p.ELDend) - 2 / p.DendCoupling * (s.VDend - s.V) +
                             s.IDendEff / gD);
        // With gD = 100 and DendCoupling = 2, coupling = 100. The soma then moves 0.1 of the
        // current imbalance divided by the total conductance.
        const double coupling = 2 * gD / p.DendCoupling;
        const double balance = p.gL + s.GTotal + coupling;
        // A leak made negative by hand can cancel the soma's conductance; the soma then holds its potential.
        if (balance != 0) s.V = Vs0 + 0.1 * (coupling * (s.VDend - s.V) + s.IMembrane + s.ISynSoma) / balance;
      }
      if (!predictor) break;
      s.VDend = (s.VDend + Vd0) / 2;
      s.V = (s.V + Vs0) / 2;
      if (substitute) s.V = Vmeas;
      predictor = false;
    }
    // Only the two-compartment modes feed the dendritic synaptic current into ICommand; it stays 0
    // for one point.
    id = s.ISynDend;
  }
  // Substitution is applied after either mode, so the derivatives and ICommand below follow Vmeas.
  if (substitute) s.V = Vmeas;

  // Finite differences over the step. d2Vdt2 compares this step's slope with the previous one, d0.
  s.dVdt = (s.V - s.VPrev) / dt;
  s.d2Vdt2 = (s.dVdt - d0) / dt;
  // The command current balancing synaptic, membrane and capacitive current (Cm · dV/dt), scaled
  // by Area and 1e9.
  s.ICommand = -(s.ISyn + s.IMembrane + id - p.Cm * s.dVdt) * p.Area * 1e9;
  // Theta relaxes with ThetaTau toward 0.01 + ThetaOffset + ThetaSlope · max(V - Vrest, 0). For
  // example, V 0.01 V above rest with ThetaSlope 0.5 gives a target of 0.015 + ThetaOffset.
  const double target = MaxD(s.V - p.Vrest, 0) * p.ThetaSlope + 0.01 + p.ThetaOffset;
  s.Theta = s.Theta + dt / p.ThetaTau * (target - s.Theta);

  // Beyond 2 V no membrane is being modelled any more: a negative leak or a step far too long for the
  // membrane runs away, and non-finite inputs poison the state. Keep the last sound potential and stop the
  // neuron rather than hand such numbers to the card or the trace. A measured potential put in by
  // substitution is the caller's.
  const bool runaway = !substitute && (std::fabs(s.V) > kMaxModelV || std::fabs(s.VDend) > kMaxModelV);
  if (runaway || !std::isfinite(s.V) || !std::isfinite(s.VDend) || !std::isfinite(s.ICommand) ||
      !std::isfinite(s.Theta)) {
    // The start-of-step potentials are restored and the derivatives and command current are
    // zeroed, so the stopped neuron reports the last sound state.
    s.V = s.VPrev;
    s.VDend = VDendPrev;
    s.dVdt = 0;
    s.d2Vdt2 = 0;
    s.ICommand = 0;
    if (!std::isfinite(s.Theta)) s.Theta = 0.01 + p.ThetaOffset;
    Ready = false;
    // Said once, when the neuron stops: the caller shows it after the trace.
    InitError = BecameUnstableText(
        p.ModelName, "", NeuronO::ModelTime * 1000, dt * 1000,
        runaway ? "its membrane potential passed 2 V" : "its state was no longer a finite number", Iinj);
    if (p.gL < 0) InitError += " Its leak conductance gL = " + NumberText(p.gL) + " mS/cm2 is negative.";
  }
}

void TCondBasedNrn::Step(double I1, double g1, double I2, double g2, double gNMDA, double Iinj,
                         double Vmeas) {
  // This does nothing until Init succeeds, and again after IntegrateMembrane stops the neuron.
  if (!Ready) return;
  IntegrateMembrane(I1, g1, I2, g2, gNMDA, Iinj, Vmeas);
}

namespace {

// Pairs a name for messages with a member pointer, so each check below is one loop over a table.
struct NamedField {
  const char* name;
  double NeuronProperties::*field;
};

// Every real parameter a model reads; each must be finite.
constexpr NamedField kRealFields[] = {
    {"KnAfterSpike", &NeuronProperties::KnAfterSpike},
    {"Kn2AfterSpike", &NeuronProperties::Kn2AfterSpike},
    {"KAaAfterSpike", &NeuronProperties::KAaAfterSpike},
    {"KAbAfterSpike", &NeuronProperties::KAbAfterSpike},
    {"RefractoryPeriod", &NeuronProperties::RefractoryPeriod},
    {"TauADP", &NeuronProperties::TauADP},
    {"dADP", &NeuronProperties::dADP},
    {"dAHP", &NeuronProperties::dAHP},
    {"dKM", &NeuronProperties::dKM},
    {"KDhFactor", &NeuronProperties::KDhFactor},
    {"HAfterSpike", &NeuronProperties::HAfterSpike},
    {"KDmAfterSpike", &NeuronProperties::KDmAfterSpike},
    {"NasFactor", &NeuronProperties::NasFactor},
    {"ThetaOffset", &NeuronProperties::ThetaOffset},
    {"ThetaHypBase", &NeuronProperties::ThetaHypBase},
    {"ThetaHypScale", &NeuronProperties::ThetaHypScale},
    {"ThetaTau", &NeuronProperties::ThetaTau},
    {"ThetaAfterSpike", &NeuronProperties::ThetaAfterSpike},
    {"ThetaSlope", &NeuronProperties::ThetaSlope},
    {"ResetV", &NeuronProperties::ResetV},
    {"LIFRefractory", &NeuronProperties::LIFRefractory},
    {"LIFDeltaT", &NeuronProperties::LIFDeltaT},
    {"LIFTauW", &NeuronProperties::LIFTauW},
    {"LIFa", &NeuronProperties::LIFa},
    {"LIFb", &NeuronProperties::LIFb},
    {"LIFVT", &NeuronProperties::LIFVT},
    {"gL", &NeuronProperties::gL},
    {"EL", &NeuronProperties::EL},
    {"Area", &NeuronProperties::Area},
    {"TauM", &NeuronProperties::TauM},
    {"DendRatio", &NeuronProperties::DendRatio},
    {"DendCoupling", &NeuronProperties::DendCoupling},
    {"Vrest", &NeuronProperties::Vrest},
    {"Cm", &NeuronProperties::Cm},
    {"ELDend", &NeuronProperties::ELDend},
    {"gLDend", &NeuronProperties::gLDend},
    {"gNa", &NeuronProperties::gNa},
    {"gNaR", &NeuronProperties::gNaR},
    {"gK", &NeuronProperties::gK},
    {"gKM", &NeuronProperties::gKM},
    {"gKA", &NeuronProperties::gKA},
    {"gKD", &NeuronProperties::gKD},
    {"gCaH", &NeuronProperties::gCaH},
    {"gKCa", &NeuronProperties::gKCa},
    {"gADP", &NeuronProperties::gADP},
    {"gAHP", &NeuronProperties::gAHP},
    {"gCaT", &NeuronProperties::gCaT},
    {"gSpare", &NeuronProperties::gSpare},
    {"gNaP", &NeuronProperties::gNaP},
    {"gH", &NeuronProperties::gH},
    {"ENa", &NeuronProperties::ENa},
    {"ENaR", &NeuronProperties::ENaR},
    {"EK", &NeuronProperties::EK},
    {"EK2", &NeuronProperties::EK2},
    {"EKM", &NeuronProperties::EKM},
    {"EKD", &NeuronProperties::EKD},
    {"EH", &NeuronProperties::EH},
    {"EADP", &NeuronProperties::EADP},
    {"ECa", &NeuronProperties::ECa},
    {"NaKVOffset", &NeuronProperties::NaKVOffset},
    {"NaRVOffset", &NeuronProperties::NaRVOffset},
    {"KineticsVShift", &NeuronProperties::KineticsVShift},
    {"NaundorfCoupling", &NeuronProperties::NaundorfCoupling},
    {"CaRest", &NeuronProperties::CaRest},
    {"ShellDepth", &NeuronProperties::ShellDepth},
    {"TauCa", &NeuronProperties::TauCa},
    {"GasConstant", &NeuronProperties::GasConstant},
    {"Temperature", &NeuronProperties::Temperature},
    {"Faraday", &NeuronProperties::Faraday},
    {"Mg", &NeuronProperties::Mg},
    {"ENMDA", &NeuronProperties::ENMDA},
};

// Parameters every neuron divides by.
constexpr NamedField kPositiveFields[] = {
    {"Area", &NeuronProperties::Area},
    {"Cm", &NeuronProperties::Cm},
    {"ThetaTau", &NeuronProperties::ThetaTau},
};

// Parameters the conductance-based neuron also divides by (FoverRT, calcium).
constexpr NamedField kPositiveChannelFields[] = {
    {"Faraday", &NeuronProperties::Faraday},
    {"GasConstant", &NeuronProperties::GasConstant},
    {"Temperature", &NeuronProperties::Temperature},
    {"ShellDepth", &NeuronProperties::ShellDepth},
    {"TauCa", &NeuronProperties::TauCa},
};

// The message for a divisor that failed the > 0 test.
std::string MustBePositive(const NeuronProperties& p, const char* name, double value) {
  return "Model neuron \"" + p.ModelName + "\": " + name + " = " + NumberText(value) +
         " would divide by zero; it must be above 0.";
}

}  // namespace

// Checks run in a fixed order: real fields finite, rate tables finite, common divisors positive.
// LIF neurons stop there. Channel divisors, TauM where it divides, dendrite parameters and gL for
// the EL fit follow. The first failure's message is returned, and an empty string means all checks
// passed.
std::string CheckNeuronProperties(const NeuronProperties& p) {
  for (const auto& f : kRealFields) {
    if (!std::isfinite(p.*f.field))
      return "Model neuron \"" + p.ModelName + "\": " + f.name + " is not a finite number.";
  }
  const auto finiteArray = [](const auto& values) {
    for (double v : values)
      if (!std::isfinite(v)) return false;
    return true;
  };
  if (!finiteArray(p.NaRates) || !finiteArray(p.NaRRates) || !finiteArray(p.KRates))
    return "Model neuron \"" + p.ModelName + "\": a rate table holds a number that is not finite.";

  // !(x > 0) rejects zero and negatives.
  for (const auto& f : kPositiveFields)
    if (!(p.*f.field > 0)) return MustBePositive(p, f.name, p.*f.field);
  if (p.IsLIF == 1) return {};

  for (const auto& f : kPositiveChannelFields)
    if (!(p.*f.field > 0)) return MustBePositive(p, f.name, p.*f.field);
  const bool twoCompartments = p.Compartments == "2-points" || p.Compartments == "2-p-MainenSejn";
  if ((p.TauGLMode == 2 || twoCompartments) && !(p.TauM > 0)) return MustBePositive(p, "TauM", p.TauM);
  if (twoCompartments) {
    if (!(p.DendRatio > 0)) return MustBePositive(p, "DendRatio", p.DendRatio);
    if (!(p.DendCoupling > 0)) return MustBePositive(p, "DendCoupling", p.DendCoupling);
  }
  // This mirrors FindRestState's EL = Vrest - I / gL. In TauGLMode 2, gL is derived at rest and
  // tested there instead.
  if (p.RestMode == 2 && p.TauGLMode != 2 && p.gL == 0)
    return "Model neuron \"" + p.ModelName + "\": gL = 0 would divide by zero when EL is fitted to Vrest.";
  return {};
}
