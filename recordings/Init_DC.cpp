/*
 * Defines the acquisition-side state: flags, scales, the readings of the current sample and the
 * trace times, a replaceable clock, seven trace arrays allocated once on demand, the parameter
 * sets and a table of per-trial copies of them. Every clock read and sleep goes through
 * ClockInUse. SetAcqClock patches that clock and ResetAcqClock restores the system's functions.
 * StoreSeriesTrial copies the current parameter sets into the table, and ResetResultsOfTrial
 * empties it.
 */
#include "Init_DC.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <mutex>
#include <thread>

namespace Init_DC {

bool NoPlotsInBackground = false;
std::int32_t If_ThresholdClamp = 0;
std::int32_t If_FiringClamp = 0;
std::int32_t If_KillArtifacts = 0;
std::int32_t If_CondCompensation = 0;
std::int32_t If_NaAndK = 0;
std::int32_t IfNoise = 0;
std::int32_t IfAddIreal = 0;
std::int32_t TraceStartTime = 0;
std::int32_t TraceEndTime = 0;
std::int32_t Protocol = 0;
std::int32_t DeviceNumber = 0;
std::int32_t FileCount = 0;
std::int32_t TraceNumber = 0;
std::atomic<std::int32_t> SeriesLength{0};
std::int32_t StepIndex = 0;
std::atomic<std::int32_t> i_end{0};
std::atomic<std::int32_t> IfInThread{0};

double Icom_scale = 0;
double Ireal_scale = 0;
double V_scale = 0;
double V_offset = 0;
double Icom_offset = 0;
double Ireal_offset = 0;
double Vmin = 0, Vmax = 0;
double dVmax = 0;
double MembraneV = 0;
double MeasuredI = 0;
double CommandI = 0;
double PreviousV = 0;
double CurrentTime = 0;
double T_end = 0;
double t_StartStim = 0, t_EndStim = 0;
double Vus = 0;
double AcqTime = 0;
double dt_draw = 0;
double Epoch = 0;
double TongueU = 0;
double TongueS = 0;

namespace {

std::int32_t SystemMsWithinHour() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // Gives 0..3599999 for an ordinary second: 12:34:56.789 gives 34*60000 + 56*1000 + 789 =
  // 2096789. The ms from % can be negative for times before the epoch, hence the +1000.
  return local.tm_min * 60000 + local.tm_sec * 1000 + static_cast<std::int32_t>(ms < 0 ? ms + 1000 : ms);
}

double SystemMonotonicMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void SystemSleepFor(double ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms));
}

AcqClock& ClockInUse() {
  // Built on the first call and kept for the program's life; every caller gets this same object.
  static AcqClock clock{SystemMsWithinHour, SystemMonotonicMs, SystemSleepFor};
  return clock;
}

}  // namespace

void SetAcqClock(AcqClock clock) {
  // Resetting first means that a member left unset in `clock` falls back to the system's function,
  // not to one set by an earlier call.
  ResetAcqClock();
  AcqClock& c = ClockInUse();
  if (clock.msWithinHour) c.msWithinHour = std::move(clock.msWithinHour);
  if (clock.monotonicMs) c.monotonicMs = std::move(clock.monotonicMs);
  if (clock.sleepFor) c.sleepFor = std::move(clock.sleepFor);
}

void ResetAcqClock() {
  ClockInUse() = AcqClock{SystemMsWithinHour, SystemMonotonicMs, SystemSleepFor};
}

std::int32_t MsWithinHourNow() {
  return ClockInUse().msWithinHour();
}
double MonotonicMsNow() {
  return ClockInUse().monotonicMs();
}
void SleepForMs(double ms) {
  ClockInUse().sleepFor(ms);
}

// NaN until the first MarkTraceEnd.
double TraceEndMonotonicMs = std::numeric_limits<double>::quiet_NaN();

void MarkTraceStart() {
  TraceStartTime = MsWithinHourNow();
}

void MarkTraceEnd() {
  TraceEndTime = MsWithinHourNow();
  TraceEndMonotonicMs = MonotonicMsNow();
}

void TraceArrayFree::operator()(double* p) const noexcept {
  std::free(p);
}

TraceArray V;
TraceArray Ireal;
TraceArray Icom;
TraceArray t;
TraceArray ArtifactsVcorr;
TraceArray ArtifactsG1;
TraceArray ModelV;

bool EnsureTraceArrays() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    TraceArray* arrays[] = {&V, &Ireal, &Icom, &t, &ArtifactsVcorr, &ArtifactsG1, &ModelV};
    // calloc hands out zero pages the system maps on first touch, so 560 MB of trace cost only what is used.
    for (TraceArray* a : arrays) {
      auto* p = static_cast<double*>(std::calloc(kTraceLength, sizeof(double)));
      if (!p) {
        // All-or-nothing: one failed calloc frees the arrays already made, so no array is left
        // allocated alone.
        for (TraceArray* b : arrays) b->reset();
        return;
      }
      a->reset(p);
    }
    // Set only when all seven allocations succeeded. Since call_once runs the lambda just once, a
    // failure is never retried and every later call returns false.
    ok = true;
  });
  return ok;
}

PP_ParsVars PP;
TC_ParsVars TC;
SMOC_ParsVars SMOC;
DynVC_ParsVars DynVC;
NaK_ParsVars NaK;
FC_online_ParsVars FC_online;
Art_ParsVars Art;
EC_ParsVars EC;
Noise_ParsVars Noise;
CC_ParsVars CC;
US_ParsVars US;

std::array<TResultsOfTrial, kLastStoredTrial + 1> ResultsOfTrial;

void StoreTrialResults(TResultsOfTrial& Trial, const PP_ParsVars& PP, const TC_ParsVars& TC,
                       const SMOC_ParsVars& SMOC, const FC_online_ParsVars& FC_online,
                       const Art_ParsVars& Art, const EC_ParsVars& EC, const CC_ParsVars& CC,
                       const US_ParsVars& US) {
  // Copies eight of the parameter sets; DynVC, NaK and Noise are not kept per trial.
  Trial.PP = PP;
  Trial.TC = TC;
  Trial.SMOC = SMOC;
  Trial.FC_online = FC_online;
  Trial.Art = Art;
  Trial.EC = EC;
  Trial.CC = CC;
  Trial.US = US;
}

bool StoreSeriesTrial(std::int32_t trial) {
  // Element 0 is never a trial; trials past the 200th are written to files only.
  if (trial < 1 || trial > kLastStoredTrial) return false;
  StoreTrialResults(ResultsOfTrial[static_cast<std::size_t>(trial)], PP, TC, SMOC, FC_online, Art, EC, CC,
                    US);
  return true;
}

void ResetResultsOfTrial() {
  // Element 0 is reset too, together with every stored trial.
  ResultsOfTrial.fill(TResultsOfTrial{});
}

}  // namespace Init_DC
