#pragma once
// What the firing-clamp analysis reads from the windows and what it reports back. The windows copy their
// controls into the two option records before a routine runs; everything the analysis shows goes out through
// the one sink. Units as on the controls (ms, mV, pA, nS).
#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace FCOptions {

// Feature types, the numbers the "Approximate_FC" tab selects a feature by.
inline constexpr int kFeatureVT = 3;
inline constexpr int kFeatureDV = 4;  // PulseV-VT
inline constexpr int kFeatureSubV = 5;
inline constexpr int kFeaturePulseV = 6;
inline constexpr int kFeatureNegPulseDur = 7;
inline constexpr int kFeatureDVdt = 8;
inline bool IsFeatureType(int type) {
  return type >= kFeatureVT && type <= kFeatureDVdt;
}

// Items of the compensation list ("Compensation" tab).
enum CompensationItem : std::int32_t {
  kDontUseIreal = 0,            // "Don't use Ireal and FC.Meander"
  kUseIrealFiltered = 1,        // "Use Ireal delayed or filtered"
  kUseMeander = 2,              // "Use FC.Meander"
  kCGAfterEstimation = 3,       // "C&G compensation after Estimation"
  kCGAfterEstimationWoM = 4,    // "C&G compensation after Estimation w/o Meander"
  kTauGAfterEstimationWoM = 5,  // "tau&G compens. after Estimation w/o Meander"
  kTauGAfterEstimation = 6,     // "tau&G compens. after Estimation"
};

// Items of the surface form list.
enum SurfaceForm : std::int32_t {
  kCylindrical = 0,   // "z=k1*xy+b1*x+k2*y+b2 - cylindrical surface"
  kPlane = 1,         // "z=b1*x+k2*y+b2 - linear plane"
  kQuadratic = 2,     // "z=q1*x2+q2*y2+k1*xy+b1*x+k2*y+b2 - quadratic"
  kNearestPoint = 3,  // "nearest point from calibration set"
};

// The check boxes of the two "Which to plot" groups, in the order of the correlation series.
enum CorrelationFeature : int { kCorrSubV, kCorrNegPulseDur, kCorrVT, kCorrDV, kCorrPulseV, kCorrDVdt };
inline constexpr int kCorrelationFeatures = 6;

// The controls of the viewer's main window that the firing-clamp analysis reads, with their defaults.
struct FiringClampOptions {
  std::int32_t LostParameterItem = 1;  // "Lost parameters" list (Icom type of recordings that lack it)
  bool CorrectVus70 = false;           // "correct Vus=-70mV, not 0"
  double FlawVJump = 30;               // "if V discontinuity >   mV"
  double ExcludeInitial = 50;          // "Exclude initial   ms"
  double Skip = 30;                    // "Skip": every Skip-th sample is drawn
  bool AlignToStimuli = false;         // "Align to stimuli" of the firing-clamp chart
  std::int32_t Compensation = kCGAfterEstimationWoM;
  // "Which to plot" on the chart against true I and on the chart against true G.
  std::array<bool, kCorrelationFeatures> PlotAgainstI{true, false, false, true, false, false};
  std::array<bool, kCorrelationFeatures> PlotAgainstG{true, false, false, true, false, false};
  std::int32_t Form = kQuadratic;             // surface form
  double TypeZ1 = 5, TypeZ2 = 4, TypeZ3 = 5;  // "z1=V", "z2=V", "z3=V" (integer parts used)
  bool UseThree = false;                      // "If use 3"
  double SaturationUnder = 0;                 // "Meander pos. pulse understimation, pA "
  double SaturationGScale = 0;                // "G_scale, nS"
  double Eps = 0.01;                          // "eps"
  double MinAngle = 0.01;                     // "min angle between gradients "
  double MaxIter = 200;                       // "max iteration number" (integer part used)
};

// The controls of the estimations window that the estimation reads.
struct EstimationOptions {
  double VE = 0;      // mV
  double VI = -80;    // mV
  double VL = 0;      // mV, "VL="
  double Mg = 0;      // mM
  double Veff = -50;  // mV
  bool NMDA = false;
  bool VSyn = true;              // "V_syn": dynamic reversal potential of the inhibition
  double Tau1 = 1000, Tau2 = 0;  // ms, "tau1,      tau2, ms"
  double KConc = 0.12;           // "k, mM/s/nS"
};

extern FiringClampOptions Form1;
extern EstimationOptions Form5;

// The series the firing-clamp routines fill, by the window and name they are drawn under.
enum class Series : int {
  V,            // main window, firing-clamp chart: "V"
  Markers,      // "Markers": switch samples
  PulseV,       // "PulseV"
  SubV,         // "subV"
  NegPulseDur,  // "NegPulseDur" (right axis)
  VT,           // "VT"
  DVdt,         // "dVdt" (right axis)
  Ireal,        // current window: "Ireal"
  Stimuli,      // "Stimuli"
  Iextract,     // "Iextract"
  Pointer,      // measured current at each meander
  TrueI,        // estimations window: "True I" of the samples
  TrueG,        // "True G" of the samples
  // Features against the true I ("Which to plot" order), then against the true G.
  CorrISubV,
  CorrINegPulseDur,
  CorrIVT,
  CorrIDV,
  CorrIPulseV,
  CorrIDVdt,
  CorrGSubV,
  CorrGNegPulseDur,
  CorrGVT,
  CorrGDV,
  CorrGPulseV,
  CorrGDVdt,
};
inline constexpr int kSeriesCount = static_cast<int>(Series::CorrGDVdt) + 1;
inline Series CorrelationSeries(bool againstG, int feature) {
  return static_cast<Series>(static_cast<int>(againstG ? Series::CorrGSubV : Series::CorrISubV) + feature);
}

enum class Label : int {
  FlawCount,   // the label under "Mark a pulse as a flaw"
  EquationZ1,  // "z1=" of the "Approximate_FC" tab
  EquationZ2,  // "z2="
};

// Every member may be left empty.
struct Sink {
  std::function<void(const std::string&)> Warning{};  // a line for the warnings window, which is shown
  std::function<void(Label, const std::string&)> SetLabel{};
  std::function<void(std::int32_t)> ShowLostParameterItem{};  // the "Lost parameters" list shows this item
  std::function<void(Series)> ClearSeries{};
  std::function<void(Series, std::span<const double> x, std::span<const double> y)> AddPoints{};
  std::function<void()> ShowEstimations{};  // shows the estimations window
  std::function<void()> DrawEstimations{};  // plots the meander arrays of the last estimation
  std::function<void()> ProcessEvents{};
};
void SetSink(Sink sink);
const Sink& CurrentSink();

// Shorthands the routines use; each does nothing when its member is empty.
void Warn(const std::string& text);
void SetLabel(Label label, const std::string& text);
void ClearSeries(Series series);
void AddPoints(Series series, std::span<const double> x, std::span<const double> y);
void ProcessEvents();

}  // namespace FCOptions
