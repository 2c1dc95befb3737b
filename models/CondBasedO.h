#pragma once
// The conductance-based (Hodgkin-Huxley type) model neuron: a soma, optionally a dendrite, fourteen channel
// slots, a leak, submembrane calcium, an NMDA input with magnesium block, two conductance inputs and an
// injected current.
#include <array>
#include <memory>
#include <string>

#include "ChannelO.h"
#include "NeuronO.h"

class TCondBasedNrn : public TNeuron {
 public:
  // Chooses the channel classes from the names in `props` (sodium slots first, then the set of ModelName);
  // does not copy `props` into Props (the creator does). A class the tables name but no family has registered
  // leaves its slot a TNullChannel and is listed in MissingChannels, so the creator can refuse the neuron.
  explicit TCondBasedNrn(const NeuronProperties& props);

  std::unique_ptr<TChannel> NaChannel;
  std::unique_ptr<TChannel> KChannel;
  std::unique_ptr<TChannel> KAChannel;
  std::unique_ptr<TChannel> KMChannel;
  std::unique_ptr<TChannel> KDChannel;
  std::unique_ptr<TChannel> HChannel;
  std::unique_ptr<TChannel> NaRChannel;
  std::unique_ptr<TChannel> ADPChannel;
  std::unique_ptr<TChannel> AHPChannel;
  std::unique_ptr<TChannel> CaHChannel;
  std::unique_ptr<TChannel> CaTChannel;
  std::unique_ptr<TChannel> KCaChannel;
  std::unique_ptr<TChannel> NaPChannel;
  std::unique_ptr<TChannel> SpareChannel;

  // Class names the tables asked for that are not registered, "TCalmarNa, TCalmarK"; empty when complete.
  std::string MissingChannels;
  // Class name in each slot, in slot order (Na, K, KA, KM, KD, H, NaR, ADP, AHP, CaH, CaT, KCa, NaP, Spare);
  // "TNullChannel" for an empty slot.
  std::array<std::string, 14> SlotClassNames;

  // A slot whose maximal conductance is 0 and whose gates no other slot reads is not advanced: its current
  // and its share of GTotal are 0 whatever its gates do, so skipping it changes no result. Cleared only by
  // tests that show a run is the same with every slot advanced.
  static inline bool SkipIdleSlots = true;

  // Set by CreateNeuron, which builds neurons whose membrane Step integrates. Init then refuses a leak
  // conductance that comes out negative: such a leak pushes the potential away from EL, the channels hold it
  // at rest, but once the neuron fires they no longer do and the membrane runs away. A neuron whose channels
  // are only advanced one by one at a measured potential (built with the constructor) never uses its leak and
  // leaves this false.
  bool RefuseNegativeLeak = false;

  // Rest state (below). Returns false, with InitError naming the cause, when a parameter would divide by zero
  // or the rest state is not finite or not found; the neuron then keeps its configured parameters and a
  // finite quiet state, and Step does nothing.
  bool Init() override;
  void Currents(double& I, double& G) override;
  void Step(double I1, double g1, double I2, double g2, double gNMDA, double Iinj, double Vmeas) override;

  // Internal operations, public for the threshold neuron and for tests.
  void SumConductances();
  void InitChannels();
  void InitCalcium();
  void CalciumStep(double i);
  // False (with InitError set) when the rest state cannot be computed or the relaxation runs away.
  bool FindRestState();
  bool PrepareNeuron();
  // The membrane step of Step. A derived neuron that calls it from its own Step checks IsReady() first. When
  // the step would produce a non-finite potential or command, the neuron keeps its last finite state, stops
  // (IsReady() false) and says why in InitError.
  void IntegrateMembrane(double I1, double g1, double I2, double g2, double gNMDA, double Iinj, double Vmeas);

  // Iterations the last relaxation to rest took (RestMode 1), and whether it settled. A relaxation that runs
  // away makes Init fail; one that keeps moving without settling (a model with no stable rest) leaves the
  // neuron usable from its last trial potential, with RestConverged false and the reason in RestWarning.
  int RestIterations = 0;
  bool RestConverged = true;
  std::string RestWarning;
};

// 1 / (1 + e^(-62 v) mg / 3.57); v in V, mg in mM.
double MgBlock(double v, double mg);

// Text naming the first parameter of `p` that would make a model divide by zero or run on non-finite numbers
// (Area, Cm, TauM, gL, ...); empty when the record is usable. Checked by CreateNeuron and by Init.
std::string CheckNeuronProperties(const NeuronProperties& p);
