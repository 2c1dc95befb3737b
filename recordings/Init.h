#pragma once
// The viewer's store: the sweeps read from recordings or from the other laboratory's tables, their geometry,
// the analysis window, the header values, the file names of the other formats and the spike criteria.
// GUI thread only. Sweep numbers start at 1.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Init {

inline constexpr int kMaxSweeps = 50;
inline constexpr std::int32_t kSweepLastIndex = 900000;
inline constexpr std::size_t kSweepLength = static_cast<std::size_t>(kSweepLastIndex) + 1;

// Planes of SweepMatrix.
inline constexpr int kPlaneV = 1;      // membrane potential, mV
inline constexpr int kPlaneIreal = 2;  // measured current, pA
inline constexpr int kPlaneIcom = 3;   // command current, pA

// Up to 50 sweeps of up to 900001 samples in three planes, indexed (plane, sample, sweep). Each sweep is one
// block of its three planes, allocated the first time the sweep is written, so the store costs only the
// sweeps in use. A sweep never written reads as zeros. An index outside plane 1..3, sample 0..900000 or
// sweep 1..50 throws std::out_of_range.
class TSweepMatrix {
 public:
  double& operator()(int plane, std::int32_t sample, int sweep);
  double operator()(int plane, std::int32_t sample, int sweep) const;

  // The 900001 contiguous samples of one plane of a sweep. The writable form allocates the sweep (throws
  // std::bad_alloc when memory is short); the read-only form gives nullptr for a sweep never written.
  double* Plane(int plane, int sweep);
  const double* Plane(int plane, int sweep) const;

  bool IsAllocated(int sweep) const;
  // Frees every sweep (the store reads as zeros again).
  void Clear();

 private:
  struct Free {
    void operator()(double* p) const noexcept;
  };
  static void Check(int plane, std::int32_t sample, int sweep);
  std::array<std::unique_ptr<double[], Free>, kMaxSweeps + 1> sweeps_;
};

extern TSweepMatrix SweepMatrix;
// Last valid sample index of each sweep (entries 1..50).
extern std::array<std::int32_t, kMaxSweeps + 1> SweepLength;
// Where each sweep came from: a trace of our own (which may have a ".stim" file) or a column of the other
// laboratory's tables (whose stimulus times are only ever computed in memory).
enum class SweepSource : std::uint8_t { Recording, Table };
extern std::array<SweepSource, kMaxSweeps + 1> SweepSources;

extern std::int32_t StatSampleIndex;
extern std::int32_t CurrentSweep;
extern std::int32_t NumberOfSweeps;
extern std::int32_t DirCount;
extern std::int32_t HeaderSweepCount;
extern std::int32_t n_Draw;

extern double SweepDt;                 // s
extern double WindowStart, WindowEnd;  // ms

// The numbers of the other laboratory's header files, in their order.
extern double HeaderG0, HeaderGStep, HeaderStimDuration, HeaderI0, HeaderIStep, HeaderT2, HeaderGShown,
    HeaderBridge, HeaderSpare1, HeaderSpare2, HeaderSpare3, HeaderSpare4, HeaderSpare5;
extern double HeaderG_L;  // nS, leak conductance
extern double HeaderVus;  // mV, reversal potential of the command conductance
extern double HeaderGEOffset, HeaderVE, HeaderGEStep;

extern double SampleRate;  // Hz
extern double TraceV;      // mV, potential column of the trace line being read
extern double SampleTime;
extern std::array<double, kMaxSweeps + 1> GESequence;

extern std::string DataDir;
extern std::string SubFormat;
extern std::string VoltageFileName, CurrentFileName, HeaderFileName, GESequenceFileName;
extern std::array<std::string, 3> SweepFileNames;  // 1: voltage, 2: current
// The recordings found by the directory batch, entries 1..DirCount (entry 0 unused); it grows as needed.
extern std::vector<std::string> DirList;

// The F-I result files, in the order of their handles.
inline constexpr std::array<std::string_view, 11> kOutFileNames = {
    "out_nu.dat",        "out_Vav.dat",      "out_WidthAP.dat",     "out_Vpeak.dat",
    "out_g_I_i_all.dat", "out_VAHP.dat",     "out_VT.dat",          "out_AdaptRatio.dat",
    "out_Rate.dat",      "out_VAHPfast.dat", "out_all_Rheobase.dat"};

// 0: V_min (mV), 1: dVdt_min (mV/ms), 2: d2Vdt2_min (mV/ms^2), 3: TimeWindow (s).
extern std::array<double, 4> SpikeCriteria;
// 0: dVdt_min of the fast AHP (mV/ms), 1: time since the peak (s).
extern std::array<double, 2> AHPFastCriteria;

// ---- Firing-clamp reconstruction of one sweep
// -------------------------------------------------------------------------------

// The firing-clamp reconstruction of the sweep most recently reconstructed (`Sweep`, 0 before the first) and
// the compensation settings it was made with. The per-sample arrays cover samples 0..900000; they are
// allocated together by Allocate() the first time they are needed and never reallocated, so a program that
// never opens a firing-clamp recording does not pay for them. Fields in their file order.
struct FCArrayFree {
  void operator()(void* p) const noexcept;
};
using FCRealArray = std::unique_ptr<double[], FCArrayFree>;
using FCIntArray = std::unique_ptr<std::int32_t[], FCArrayFree>;

struct TFC {
  FCRealArray TrueI;              // pA, command current the cell received, after offline compensation
  FCRealArray TrueG;              // nS, command conductance the cell received, after offline compensation
  FCRealArray CommandC;           // capacitance term of the protocol command
  FCRealArray Meander;            // pA, meander pulse current of the sample's state ("FC.Meander")
  FCRealArray CorrectedV;         // mV, potential corrected for junction potential and electrode drop
  FCRealArray IrealFiltered;      // pA, measured current, delayed and optionally low-pass filtered
  FCIntArray StateCode;           // meander state code of the sample
  FCIntArray FlawMark;            // 1 where a period started on an unfinished meander
  FCIntArray SwitchMark;          // 1 at the switches to the pulses and at the end of a meander
  double G1 = 0;                  // nS, electrode conductance; 0: no electrode compensation
  double C1C = 0;                 // capacitance ratio C1/C
  double TauIfilt = 0;            // s, current filter; 0 or less: no filter
  double JunctionV = 0;           // mV
  double OffsetI = 0;             // pA
  double OffsetG = 0;             // nS
  double FilterW = 0;             // weight of the meander-to-meander smoothing of the features
  double EndLevel = 0;            // mV, potential below which a negative pulse ends
  std::int32_t DelayIreal = 5;    // samples
  std::int32_t DelayMeander = 5;  // samples
  std::int32_t DelayV = 8;        // samples

  std::int32_t Sweep = 0;  // sweep the arrays hold; 0 when none

  // Allocates the nine arrays (zero-filled) on the first call; later calls do nothing. False when the memory
  // cannot be had: the arrays then stay null.
  [[nodiscard]] bool Allocate();
  bool IsAllocated() const { return TrueI != nullptr; }
};

extern TFC FC;

}  // namespace Init

// The stimulus times of the current sweep and its extracted current. The stimulus finder works on them; the
// ".stim" file keeps the times per recording.
namespace ExtracelStim {

inline constexpr int kMaxStimuli = 200;

extern std::int32_t StimCount;                         // 0..200
extern std::array<double, kMaxStimuli + 1> StimTimes;  // 1..StimCount, ms from the sweep start, ascending
extern std::array<double, Init::kSweepLength> IrealSmoothed;
extern std::array<double, Init::kSweepLength> Iextract;

}  // namespace ExtracelStim
