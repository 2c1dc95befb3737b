/*
 * Holds the storage behind the viewer's store declared in Init.h: the sweep matrix, the sweep
 * tables, the header and window values, the file names, the criteria, the firing-clamp arrays and
 * the stimulus arrays of ExtracelStim. TSweepMatrix keeps one calloc block per sweep. The block is
 * made on the first writable access and freed only by Clear, so reads of unwritten sweeps through
 * the const forms answer zero without allocating. TFC::Allocate makes its nine arrays all together
 * or not at all.
 */
#include "Init.h"

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <utility>

namespace Init {

namespace {
// 2700003 doubles, about 21.6 MB per sweep; the planes follow one another in plane order, V first,
// then Ireal, then Icom.
constexpr std::size_t kBlock = 3 * kSweepLength;  // the three planes of one sweep
}

void TSweepMatrix::Free::operator()(double* p) const noexcept {
  std::free(p);
}

void TSweepMatrix::Check(int plane, std::int32_t sample, int sweep) {
  // Rejects sweep 0, so entry 0 of sweeps_ is never used; Plane passes sample 0 here to check only
  // the plane and the sweep.
  if (plane < 1 || plane > 3 || sample < 0 || sample > kSweepLastIndex || sweep < 1 || sweep > kMaxSweeps)
    throw std::out_of_range("SweepMatrix index out of range");
}

double* TSweepMatrix::Plane(int plane, int sweep) {
  Check(plane, 0, sweep);
  auto& block = sweeps_[static_cast<std::size_t>(sweep)];
  if (!block) {
    // calloc leaves the pages to the system until they are written, so a short sweep stays cheap.
    auto* p = static_cast<double*>(std::calloc(kBlock, sizeof(double)));
    if (!p) throw std::bad_alloc();
    block.reset(p);
  }
  // Plane 2 of a sweep, for example, starts 900001 doubles into its block, and plane 3 starts
  // 1800002 doubles in.
  return block.get() + static_cast<std::size_t>(plane - 1) * kSweepLength;
}

const double* TSweepMatrix::Plane(int plane, int sweep) const {
  Check(plane, 0, sweep);
  const auto& block = sweeps_[static_cast<std::size_t>(sweep)];
  return block ? block.get() + static_cast<std::size_t>(plane - 1) * kSweepLength : nullptr;
}

// Goes through the writable Plane, so even a read through a non-const store allocates the sweep.
double& TSweepMatrix::operator()(int plane, std::int32_t sample, int sweep) {
  Check(plane, sample, sweep);
  return Plane(plane, sweep)[sample];
}

double TSweepMatrix::operator()(int plane, std::int32_t sample, int sweep) const {
  Check(plane, sample, sweep);
  const double* p = Plane(plane, sweep);
  // A sweep never written answers 0.0 here without being allocated.
  return p ? p[sample] : 0.0;
}

bool TSweepMatrix::IsAllocated(int sweep) const {
  // A sweep number out of range answers false instead of throwing.
  return sweep >= 1 && sweep <= kMaxSweeps && sweeps_[static_cast<std::size_t>(sweep)] != nullptr;
}

void TSweepMatrix::Clear() {
  for (auto& b : sweeps_) b.reset();
}

TSweepMatrix SweepMatrix;
std::array<std::int32_t, kMaxSweeps + 1> SweepLength{};
std::array<SweepSource, kMaxSweeps + 1> SweepSources{};

std::int32_t StatSampleIndex = 0;
std::int32_t CurrentSweep = 0;
std::int32_t NumberOfSweeps = 0;
std::int32_t DirCount = 0;
std::int32_t HeaderSweepCount = 0;
std::int32_t n_Draw = 0;

double SweepDt = 0;
double WindowStart = 0, WindowEnd = 0;

double HeaderG0 = 0, HeaderGStep = 0, HeaderStimDuration = 0, HeaderI0 = 0, HeaderIStep = 0, HeaderT2 = 0,
       HeaderGShown = 0, HeaderBridge = 0, HeaderSpare1 = 0, HeaderSpare2 = 0, HeaderSpare3 = 0,
       HeaderSpare4 = 0, HeaderSpare5 = 0;
double HeaderG_L = 0;
double HeaderVus = 0;
double HeaderGEOffset = 0, HeaderVE = 0, HeaderGEStep = 0;

double SampleRate = 0;
double TraceV = 0;
double SampleTime = 0;
std::array<double, kMaxSweeps + 1> GESequence{};

std::string DataDir;
std::string SubFormat;
std::string VoltageFileName, CurrentFileName, HeaderFileName, GESequenceFileName;
std::array<std::string, 3> SweepFileNames;
// Starts with one element, so entry 0 exists and recordings are stored from entry 1.
std::vector<std::string> DirList(1);

std::array<double, 4> SpikeCriteria{};
std::array<double, 2> AHPFastCriteria{};

void FCArrayFree::operator()(void* p) const noexcept {
  std::free(p);
}

namespace {
template <class T>
std::unique_ptr<T[], FCArrayFree> ZeroedSweepArray() {
  // calloc leaves the pages to the system until they are written, so a short sweep costs only its samples.
  return std::unique_ptr<T[], FCArrayFree>(static_cast<T*>(std::calloc(kSweepLength, sizeof(T))));
}
}  // namespace

bool TFC::Allocate() {
  // A second call leaves the arrays and their contents as they are.
  if (IsAllocated()) return true;
  auto trueI = ZeroedSweepArray<double>(), trueG = ZeroedSweepArray<double>(),
       commandC = ZeroedSweepArray<double>(), meander = ZeroedSweepArray<double>(),
       correctedV = ZeroedSweepArray<double>(), irealFiltered = ZeroedSweepArray<double>();
  auto stateCode = ZeroedSweepArray<std::int32_t>(), flawMark = ZeroedSweepArray<std::int32_t>(),
       switchMark = ZeroedSweepArray<std::int32_t>();
  // On any failure, the arrays already obtained are freed as their locals leave scope, and the
  // members stay null.
  if (!trueI || !trueG || !commandC || !meander || !correctedV || !irealFiltered || !stateCode || !flawMark ||
      !switchMark)
    return false;
  TrueG = std::move(trueG);
  CommandC = std::move(commandC);
  Meander = std::move(meander);
  CorrectedV = std::move(correctedV);
  IrealFiltered = std::move(irealFiltered);
  StateCode = std::move(stateCode);
  FlawMark = std::move(flawMark);
  SwitchMark = std::move(switchMark);
  TrueI = std::move(trueI);  // last: IsAllocated() reads it
  return true;
}

TFC FC;

}  // namespace Init

namespace ExtracelStim {

std::int32_t StimCount = 0;
std::array<double, kMaxStimuli + 1> StimTimes{};
std::array<double, Init::kSweepLength> IrealSmoothed{};
std::array<double, Init::kSweepLength> Iextract{};

}  // namespace ExtracelStim
