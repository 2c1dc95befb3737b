#pragma once
// The two records every model neuron carries, the abstract neuron and the model-wide globals.
//
// Units inside the models: potentials in V, neuron-level times in s, conductance densities in mS/cm²,
// capacitance in mF/cm², current densities in mA/cm², Area in cm², ICommand in pA. Channel kinetics work in
// mV and ms (V x 1000, ModelDt x 1000).
//
// Array fields are 0-based here: NaRates[0..15], NaRRates[0..15], KRates[0..5]; the Markov occupancy vectors
// MarkovNaP/MarkovNaRP hold state k (k = 1..26 in the kinetic schemes) at index k - 1.
#include <array>
#include <string>

class TNeuron;

// Replaces the threshold neuron's own spike test when set (called with the neuron being stepped).
using SpikeCheckProc = void (*)(TNeuron& neuron);

constexpr int kMaxMarkovStates = 26;

struct NeuronProperties {
  std::string ModelName;       // "Calmar", "Destexhe", "Brenk", ..., "Passive"
  std::string Compartments;    // "1-point", "2-points", "2-p-MainenSejn"
  std::string NaModel;         // class of the transient sodium channel
  std::string NaMarkovScheme;  // "Brenk-3", "Brenk-4", "Brenk-VT(h)", "Milescu-13", "Milescu-26", "Carter-12"
  std::string NaRModel;        // class of the resurgent sodium channel
  std::string NaRMarkovScheme;  // scheme of a Markov resurgent sodium channel

  // Block switches: 1 removes the current and the conductance of that channel.
  int NaBlock = 0;
  int KBlock = 0;
  int KMBlock = 0;
  int KABlock = 0;
  int KDBlock = 0;
  int LeakBlock = 0;
  int NaRBlock = 0;
  int NaPBlock = 0;
  int HBlock = 0;
  int ADPBlock = 0;
  int AHPBlock = 0;
  int CaTBlock = 0;
  int CaHBlock = 0;
  int KCaBlock = 0;
  int ReservedFlag = 0;

  int InstantaneousM = 0;
  int IsThresholdModel = 0;
  int IsLIF = 0;
  int UseStateThreshold = 0;
  int LIFAdaptAfterSpike = 0;
  int TauGLMode = 0;   // 2: gL follows from TauM; otherwise TauM follows from gL
  int RestMode = 0;    // 2: EL follows from Vrest; 1: Vrest found by relaxation; otherwise neither
  int VSubstMode = 0;  // 1, 3, 5: V is replaced by the measured potential
  int SlowInactivation = 0;
  int NaRSlowInactivation = 0;
  int PredictorCorrector = 0;

  double KnAfterSpike = 0;
  double Kn2AfterSpike = 0;
  double KAaAfterSpike = 0;
  double KAbAfterSpike = 0;
  double RefractoryPeriod = 0;  // s
  double TauADP = 0;            // s (its channel works in ms)
  double dADP = 0;
  double dAHP = 0;
  double dKM = 0;
  double KDhFactor = 0;
  double HAfterSpike = 0;
  double KDmAfterSpike = 0;
  double NasFactor = 0;
  double ThetaOffset = 0;    // V
  double ThetaHypBase = 0;   // V
  double ThetaHypScale = 0;  // V s
  double ReservedTheta = 0;
  double ThetaTau = 0;         // s
  double ThetaAfterSpike = 0;  // V
  double ThetaSlope = 0;
  double ResetV = 0;         // V
  double LIFRefractory = 0;  // s
  double LIFDeltaT = 0;      // V
  double LIFTauW = 0;        // s
  double LIFa = 0;           // mS/cm²
  double LIFb = 0;           // mA/cm²
  double LIFVT = 0;          // V

  double gL = 0;
  double EL = 0;    // V
  double Area = 0;  // cm²
  double TauM = 0;  // s
  double DendRatio = 0;
  double DendCoupling = 0;
  double Vrest = 0;  // V
  double Cm = 0;     // mF/cm²
  double ELDend = 0;
  double gLDend = 0;

  // Maximal conductance densities, mS/cm².
  double gNa = 0;
  double gNaR = 0;
  double gK = 0;
  double gKM = 0;
  double gKA = 0;
  double gKD = 0;
  double gCaH = 0;
  double gKCa = 0;
  double gADP = 0;
  double gAHP = 0;
  double gCaT = 0;
  double gSpare = 0;
  double gNaP = 0;
  double gH = 0;

  // Reversal potentials, V.
  double ENa = 0;
  double ENaR = 0;
  double EK = 0;
  double EK2 = 0;
  double EKM = 0;
  double EKD = 0;
  double EH = 0;
  double EADP = 0;
  double ECa = 0;

  // Rate terms (A, V0, k, form) x 4: activation opening, closing, inactivation opening, closing.
  std::array<double, 16> NaRates{};
  std::array<double, 16> NaRRates{};
  // (A, V0, k) x 2: opening, closing.
  std::array<double, 6> KRates{};
  double NaKVOffset = 0;      // mV
  double NaRVOffset = 0;      // mV
  double KineticsVShift = 0;  // mV
  double NaundorfCoupling = 0;
  double FoverRT = 0;  // 1/mV, computed at initialisation
  double CaRest = 0;   // mM
  double ReservedCa = 0;
  double ShellDepth = 0;  // cm
  double TauCa = 0;       // s
  double GasConstant = 0;
  double Temperature = 0;  // K
  double Faraday = 0;
  double Mg = 0;     // mM
  double ENMDA = 0;  // V

  SpikeCheckProc SpikeCheckHook = nullptr;
};

struct NeuronState {
  int SpikeState = 0;  // 2 in a step with a spike
  double V = 0;
  double GTotal = 0;
  double Ca = 0;
  double VPrev = 0;
  double IMembrane = 0;
  double ICommand = 0;  // pA
  double ISyn = 0;
  double ISynDend = 0;
  double ISynSoma = 0;
  double ISynDendPrev = 0;
  double ISynSomaPrev = 0;
  double IDendEff = 0;
  double GNMDA = 0;
  double VDend = 0;
  double dVdt = 0;    // V/s
  double d2Vdt2 = 0;  // V/s²
  double Threshold = 0;
  double LastSpikeTime = 0;
  double LastISI = 0;

  double NaRGate1 = 0;
  double NaRGate2 = 0;
  double NaRGate3 = 0;
  double NaGateM = 0;
  double KGateN = 0;
  double NaGateH = 0;
  double NaGateS = 0;
  double KGateN2 = 0;
  double KMGate = 0;
  double KAGateA = 0;
  double KAGateB = 0;
  double HGate = 0;
  double CaHGateM = 0;
  double CaHGateH = 0;
  double CaHGateS = 0;
  double KCaGate = 0;
  double ADPGate = 0;
  double AHPGate = 0;
  double CaTGateM = 0;
  double CaTGateH = 0;
  double SpareGate = 0;
  double NaPGateM = 0;
  double NaPGateH = 0;
  double KDGateM = 0;
  double KDGateH = 0;

  double INaR = 0;
  double INa = 0;
  double IK = 0;
  double IKM = 0;
  double IKA = 0;
  double IKD = 0;
  double ICaH = 0;
  double IKCa = 0;
  double IADP = 0;
  double IAHP = 0;
  double ICaT = 0;
  double ISpare = 0;
  double INaP = 0;
  double IH = 0;

  double IKSum = 0;
  double ILeak = 0;
  double Theta = 0;
  double W = 0;
  std::array<double, kMaxMarkovStates> MarkovNaP{};   // state k at index k - 1
  std::array<double, kMaxMarkovStates> MarkovNaRP{};  // state k at index k - 1
  double MarkovVTh = 0;
};

// Abstract model neuron. The constructor ignores the record it is given; the creator copies the record into
// Props afterwards (CreateNeuron).
//
// Init returns false when the parameters would make the model divide by zero or leave the finite range;
// InitError then names the value, the state is left finite and Step does nothing until a later Init succeeds.
class TNeuron {
 public:
  explicit TNeuron(const NeuronProperties& = NeuronProperties{}) {}
  virtual ~TNeuron() = default;
  TNeuron(const TNeuron&) = delete;
  TNeuron& operator=(const TNeuron&) = delete;

  NeuronProperties Props;
  NeuronState State;
  std::string InitError;  // empty after a successful Init

  virtual bool Init() = 0;
  virtual void ResetAfterSpike(double /*unused*/) {}
  virtual void CheckSpike() {}
  virtual void Currents(double& I, double& G) {
    I = 0;
    G = 0;
  }
  // I1, I2: input current densities; g1, g2: input conductance densities (reversal SynapticReversal); gNMDA
  // before the magnesium block; Iinj: injected current density; Vmeas: measured potential (V) for VSubstMode
  // 1, 3, 5.
  virtual void Step(double I1, double g1, double I2, double g2, double gNMDA, double Iinj, double Vmeas) = 0;

  // True after a successful Init.
  bool IsReady() const { return Ready; }

 protected:
  bool Ready = false;
};

namespace NeuronO {
// Process-wide model time and integration step (s) of all neurons and channels; written by the caller that
// steps the neurons, from the thread that runs the trace.
extern double ModelTime;
extern double ModelDt;
// Reversal of the two conductance inputs of TNeuron::Step (V); reset by SetNeuronDefaults.
extern double SynapticReversal;
}  // namespace NeuronO
