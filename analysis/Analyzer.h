#pragma once
// Action potentials of one sweep of the viewer's store: detection, threshold by maximal curvature, peak,
// width at half height, after-hyperpolarisations, intervals and the mean interspike potential. Results stay
// in the per-spike arrays until the next sweep is analysed; the F-I analysis writes them and the viewer plots
// them. Times are in seconds from the sweep start, potentials in mV, slopes in mV/ms. GUI thread only.
// Detection allocates nothing: a sweep is read in place from its contiguous plane. Only the message of
// DetectMessage and the points of SuperimposeSpikes are allocated.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Analyzer {

// At most this many spikes are counted per sweep; entries 1..SpikeCount of the arrays are valid.
inline constexpr std::int32_t kMaxSpikes = 4100;
using SpikeArray = std::array<double, kMaxSpikes + 1>;

extern std::int32_t SpikeCount;
extern SpikeArray SpikeISI;       // s; for spike 1 the latency from WindowStart
extern SpikeArray SpikePeakTime;  // s; entry 0 holds WindowStart/1000
extern SpikeArray SpikeVpeak;     // mV
extern SpikeArray SpikeVT;        // mV, threshold by maximal curvature
extern SpikeArray SpikeWidthAP;   // ms, width at half height
extern SpikeArray SpikeVAHP;      // mV
extern SpikeArray SpikeVAHPfast;  // mV
extern SpikeArray SpikeVav;       // mV, mean potential of the stretch after spike k
extern SpikeArray SpikeVTTime;    // s, time of the threshold sample
// Sample index of each threshold. Kept beside the time so that the features start exactly there: the time
// divided by SweepDt again can fall one sample short.
extern std::array<std::int32_t, kMaxSpikes + 1> SpikeVTIndex;
// Spikes of the last sweep that came after the 4100th: each in turn was measured into entry 4100. 0 when the
// last call analysed no sweep.
extern std::int32_t SpikesBeyondLimit;

// Scale of the curvature (mV/ms), the "Scale of curvature" option; the window sets it before each analysis.
extern double CurvatureScale;

// Detector criteria in the units the detector works in; Init::SpikeCriteria and SweepDt give them.
struct DetectorCriteria {
  double V_min = -35;      // mV
  double dVdt_min = 15;    // mV/ms
  double d2Vdt2_min = 10;  // mV/ms^2
  double dt_ms = 0;        // sample interval, ms
};
// Init::SpikeCriteria at the sample interval dt (s).
DetectorCriteria CriteriaFor(double dt);

// The detector: 0 idle, 3 armed (below V_min), 1 rising, 2 spike (for one step). LastSpikeTime is -888 s
// when there was none.
struct TSpikeDetector {
  std::int32_t State = 0;
  double LastSpikeTime = -888;
};
void SpikeDetectorStep(const DetectorCriteria& c, TSpikeDetector& d, double t, double V, double V1,
                       double V2);
// The same with the criteria of Init::SpikeCriteria and Init::SweepDt.
void SpikeDetectorStep(double& LastSpikeTime, std::int32_t& State, double t, double V, double V1, double V2);

// Spike detected at sample i of the potential V[0..last], sampled every dt seconds, spike number k: SpikeVT,
// SpikeVTTime and SpikeVTIndex of entry k. rearmed is the first sample below V_min after the spike before it
// in the sweep (-1 for none): the threshold lies at or after it, never on that spike.
void SpikeThresholdByCurvature(const double* V, std::int32_t last, double dt, std::int32_t i, std::int32_t k,
                               std::int32_t rearmed);
// Peak, width, AHP and fast AHP of spike k of V[0..last], detected at sample `detected`; its threshold must
// be known. The span of the spike ends before the next upstroke the sweep's detector will see.
void SpikeFeatures(const double* V, std::int32_t last, double dt, std::int32_t k, std::int32_t detected);

enum class DetectResult {
  Analysed,     // the arrays describe the sweep
  FiringClamp,  // a firing-clamp sweep, not analysed: SpikeCount 0, the arrays' entries left
  NoSweep       // no such sweep, or no sample interval: SpikeCount 0, the arrays' entries left
};

// Every spike of sweep n within [WindowStart, WindowEnd] into the per-spike arrays. A sweep recorded with the
// firing clamp is not analysed (the caller knows: Main::IsFiringClampSweep). Whatever the result, SpikeCount
// is that of sweep n: entries 1..SpikeCount describe it. The window draws the arrays.
DetectResult DetectSpikes(std::int32_t n, bool firingClampSweep = false);
// The core: V[0..last] at dt seconds a sample, with the analysis window of Init.
void DetectSpikes(const double* V, std::int32_t last, double dt);

// A message for the user about the last analysed sweep (spikes beyond the limit); empty when there is none.
std::string DetectMessage();

// Sweep `sweep` (limited to 1..NumberOfSweeps) analysed and laid over itself: (time since the last spike
// peak in ms, V) for every sample 1..SweepLength; a firing-clamp sweep, which has no spikes of its own, at
// its time from the sweep start. Returns the sweep analysed, 0 when there is none.
std::int32_t SuperimposeSpikes(std::int32_t sweep, std::vector<std::pair<double, double>>& points,
                               bool firingClampSweep = false);

}  // namespace Analyzer
