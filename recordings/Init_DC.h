#pragma once
// Process-wide state of one acquisition: the settings and per-step values of the control loop, the seven
// trace arrays, the parameter records of the protocols and subprotocols, and the per-trial copies of a
// series. Units throughout: ms, mV, pA, nS, Hz.
//
// Threads: everything here is written by the GUI thread before a trace starts and by the thread that runs the
// trace while it runs. Only the three flags both threads write during a trace (i_end, SeriesLength,
// IfInThread) are atomic; all other values are handed over by the start and the end of the trace thread.
//
// Clock: RunTrace stamps TraceStartTime/TraceEndTime through MarkTraceStart/MarkTraceEnd (read from the
// injectable AcqClock), so that the "Tongue" pause can measure its wait on a monotonic clock.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Init_DC {

// ---- Scalars
// ------------------------------------------------------------------------------------------------

extern bool NoPlotsInBackground;
extern std::int32_t If_ThresholdClamp;  // 0/1
extern std::int32_t If_FiringClamp;
extern std::int32_t If_KillArtifacts;
extern std::int32_t If_CondCompensation;
extern std::int32_t If_NaAndK;
extern std::int32_t IfNoise;
extern std::int32_t IfAddIreal;
// Wall-clock minutes*60000 + seconds*1000 + ms; the hour is not counted.
extern std::int32_t TraceStartTime;
extern std::int32_t TraceEndTime;
// 0 "BackGround", 1 "Current-Clamp", 2 "Passive Properties", 3 "Tongue", 4 "SMOCs", 5 "Dynamic VC".
extern std::int32_t Protocol;
extern std::int32_t DeviceNumber;  // 0 = model cell, 1..5 = card device
extern std::int32_t FileCount;
extern std::int32_t TraceNumber;  // trial within the series, from 1
extern std::atomic<std::int32_t> SeriesLength;
extern std::int32_t StepIndex;
// Index of the last sample; may exceed kTraceLastIndex, the arrays then keep steps 0..kTraceLastIndex only.
extern std::atomic<std::int32_t> i_end;
// 1 while a trace runs in the acquisition thread (run control owns it; it lives here so std-only code can
// read it).
extern std::atomic<std::int32_t> IfInThread;

extern double Icom_scale;   // pA/V
extern double Ireal_scale;  // pA/V
extern double V_scale;      // mV/V
extern double V_offset;     // mV
extern double Icom_offset;  // pA, held after the last step
extern double Ireal_offset;
extern double Vmin, Vmax;  // mV: the output is forced to 0 V outside
extern double dVmax;       // mV per step
extern double MembraneV;
extern double MeasuredI;
extern double CommandI;
extern double PreviousV;
extern double CurrentTime;  // ms
extern double T_end;
extern double t_StartStim, t_EndStim;  // stimulus window [start, end)
extern double Vus;
extern double AcqTime;  // control step, ms
extern double dt_draw;
extern double Epoch;    // ms (the main window shows seconds)
extern double TongueU;  // mV
extern double TongueS;  // multiple of PP.G_L

// ---- Clocks
// ---------------------------------------------------------------------------------------------------

// Every clock reading of the acquisition state goes through here, so tests can run pauses in no time.
struct AcqClock {
  std::function<std::int32_t()> msWithinHour;  // local wall clock: minutes*60000 + seconds*1000 + ms
  std::function<double()> monotonicMs;         // any origin, never goes back
  std::function<void(double ms)> sleepFor;     // may wake early
};
void SetAcqClock(AcqClock clock);  // an empty member keeps the system's; not while a trace runs
void ResetAcqClock();
std::int32_t MsWithinHourNow();
double MonotonicMsNow();
void SleepForMs(double ms);

// The monotonic time at which TraceEndTime was stamped by MarkTraceEnd; NaN before the first stamp.
extern double TraceEndMonotonicMs;
void MarkTraceStart();  // TraceStartTime := MsWithinHourNow()
void MarkTraceEnd();    // TraceEndTime and TraceEndMonotonicMs

// ---- Trace arrays
// ---------------------------------------------------------------------------------------------

inline constexpr std::int32_t kTraceLastIndex = 10000000;
inline constexpr std::size_t kTraceLength = static_cast<std::size_t>(kTraceLastIndex) + 1;

struct TraceArrayFree {
  void operator()(double* p) const noexcept;
};
// Zero-filled on allocation (untouched pages cost no memory), never reallocated.
using TraceArray = std::unique_ptr<double[], TraceArrayFree>;

extern TraceArray V;               // mV, trace column 2
extern TraceArray Ireal;           // pA, column 4
extern TraceArray Icom;            // pA, column 3
extern TraceArray t;               // ms, column 1
extern TraceArray ArtifactsVcorr;  // mV
extern TraceArray ArtifactsG1;     // nS
extern TraceArray ModelV;          // mV

// Allocates the seven arrays on the first call (thread-safe); later calls do nothing. Returns false when the
// memory cannot be had: the arrays then stay null and no trace may run.
[[nodiscard]] bool EnsureTraceArrays();
inline bool TraceIndexInRange(std::int64_t i) {
  return i >= 0 && i <= kTraceLastIndex;
}

// ---- Parameter records
// ----------------------------------------------------------------------------------------

struct PP_ParsVars {  // passive properties
  double I_min = 0, I_max = 0;
  double t1_start = 0, t1_end = 0;
  double t2_start = 0, t2_end = 0;
  double G_L = 0;    // nS
  double tau_m = 0;  // ms
  std::int32_t N_steps = 0;
  double V2_mean = 0, V1_mean = 0;
  double I_step = 0;
};

struct TC_ParsVars {  // threshold clamp
  double FixedThreshold = 0;
  double CurrentPulseAmplitude = 0;  // pA (window shows nA)
  double CurrentPulseDuration = 0;
  double MinISI = 0;
  double LastSpikeTime = 0;
};

struct SMOC_ParsVars {
  double tau_raise = 0, tau_decay = 0;  // ms
  double g_max = 0;                     // nS
  double V_rev = 0;                     // mV
  double rate = 0;                      // Hz
  double al = 0, be = 0;                // 1/s
  std::int32_t OrderOfKinetics = 0;     // 1 or 2
  std::int32_t IfPoisson = 0;
  double g = 0, x = 0, dxdt = 0, Input = 0;
  std::int32_t EventStep = 0;
};

struct DynVC_ParsVars {
  double VL = 0, Vh0 = 0, k = 0;
  double I_scale = 0, Vh_scale = 0, Vreal_scale = 0;
  double I_offset = 0;
  double Vh = 0, I_VC = 0;
};

struct NaK_ParsVars {
  double g_GJ = 0, Vshift = 0;
  double gNaP = 0, gNa = 0, gK = 0, gAHP = 0, gC = 0;
  std::string TypeOfModNrn;
  std::string TypeOfExpNrn;
  std::int32_t IfTurnOnModelNeuron = 0;
  std::int32_t IfIncludeVrestInVshift = 0;
  std::int32_t NofChan = 0;
};

struct FC_online_ParsVars {
  std::int32_t PeriodSteps = 0, PositivePulseSteps = 0, LastStep = 0;
  double rate = 0, Vmin = 0;
  double PositivePulseCurrent = 0, NegativePulseCurrent = 0;  // pA (window shows nA)
  double PositivePulseDuration = 0;
  double Pulse = 0;
};

struct Art_ParsVars {
  double AdaptRate = 0, FilterFactor = 0, tau_filt = 0, G2 = 0;
  double V_filt = 0, I_filt = 0, V_est = 0, V_corr = 0, G1 = 0;
};

inline constexpr std::int32_t kMaxNstepsOfDelay = 20;

struct EC_ParsVars {
  double G1 = 0;
  double tau_Ifilt = 0, tau_Vfilt = 0;
  std::int32_t Source = 0;         // 1 measured current, 2 command current
  std::int32_t NstepsOfDelay = 0;  // 0..kMaxNstepsOfDelay
  double I_prev = 0, I_filt = 0, V_filt = 0;
  std::array<double, 22> DelayLine{};  // mV
};

struct Noise_ParsVars {
  double tau_I = 0, tau_G = 0, sgm_I = 0, sgm_G = 0, xI = 0, xG = 0;
};

struct CC_ParsVars {
  double I_stim = 0, g_stim = 0, C_stim = 0;
  double T_I = 0, T_g = 0;
  std::int32_t TypeOfInputIndex = 0;  // 0..4; -13 when a parameter file lacked it
};

struct US_ParsVars {  // "Tongue"
  double u_min = 0, u_max = 0;
  double s_min = 0, s_max = 0;
  double t_StartStim_u = 0, t_EndStim_u = 0;
  double t_StartStim_s = 0, t_EndStim_s = 0;
  double T_pause = 0;
  std::int32_t Nu_steps = 0, Ns_steps = 0;
};

extern PP_ParsVars PP;
extern TC_ParsVars TC;
extern SMOC_ParsVars SMOC;
extern DynVC_ParsVars DynVC;
extern NaK_ParsVars NaK;
extern FC_online_ParsVars FC_online;
extern Art_ParsVars Art;
extern EC_ParsVars EC;
extern Noise_ParsVars Noise;
extern CC_ParsVars CC;
extern US_ParsVars US;

// ---- Per-trial copies of a series
// -----------------------------------------------------------------------------

struct TResultsOfTrial {
  PP_ParsVars PP;
  TC_ParsVars TC;
  SMOC_ParsVars SMOC;
  FC_online_ParsVars FC_online;
  Art_ParsVars Art;
  EC_ParsVars EC;
  CC_ParsVars CC;
  US_ParsVars US;
};

inline constexpr std::int32_t kLastStoredTrial = 200;
extern std::array<TResultsOfTrial, kLastStoredTrial + 1> ResultsOfTrial;

void StoreTrialResults(TResultsOfTrial& Trial, const PP_ParsVars& PP, const TC_ParsVars& TC,
                       const SMOC_ParsVars& SMOC, const FC_online_ParsVars& FC_online,
                       const Art_ParsVars& Art, const EC_ParsVars& EC, const CC_ParsVars& CC,
                       const US_ParsVars& US);
// Run Series' use: stores the current records as trial `trial` when 1 <= trial <= 200; returns whether it
// did.
bool StoreSeriesTrial(std::int32_t trial);
// A new, empty set of 201 trials (the rig defaults make one).
void ResetResultsOfTrial();

}  // namespace Init_DC
