/*
 * Keeps the control loop resident and at real-time priority during a trace. Begin locks each
 * region through Calls.lock, recording every success in `locked` and the first errno in lockError.
 * It also saves the thread's scheduling policy and priority before raising them. End restores
 * priority only when it was raised and unlocks exactly the recorded regions. Both act on
 * pthread_self(), so End must run on the thread that called Begin for the priority to come back.
 */
#include "KeepPace.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "Init_DC.h"
#include "RealTime.h"

namespace KeepPace {

namespace {

int DefaultGetPriority(pthread_t thread, int* policy, sched_param* param) {
  return pthread_getschedparam(thread, policy, param);
}
int DefaultSetPriority(pthread_t thread, int policy, const sched_param* param) {
  return pthread_setschedparam(thread, policy, param);
}

struct Region {
  const void* address = nullptr;
  std::size_t bytes = 0;
};
// Regions beyond this many are left unlocked without an error.
constexpr std::size_t kMaxRegions = 64;
std::array<Region, kMaxRegions> locked{};
std::size_t lockedCount = 0;
bool active = false;
bool raised = false;
int savedPolicy = SCHED_OTHER;
sched_param savedParam{};
// Only the first failure's errno is kept and reported.
int lockError = 0;
// Survives across traces, so the refusal text is returned once per program run.
bool refusalSaid = false;

// Skips null or empty ranges. A failure with errno 0 is still reported, as ENOMEM. Only successful
// locks are recorded, so End never unlocks what was not locked.
void Lock(const void* address, std::size_t bytes) {
  if (!address || bytes == 0 || lockedCount == kMaxRegions) return;
  if (Calls.lock(address, bytes) != 0) {
    if (lockError == 0) lockError = errno ? errno : ENOMEM;
    return;
  }
  locked[lockedCount++] = {address, bytes};
}

// The loaded objects holding these addresses: the program itself (the step), the C library (reads and
// writes), the maths library (the models' exponentials) and the card library.
struct ObjectSearch {
  // Slot 0 is the program, locked whole. The other slots lock only executable segments. Slot 3
  // stays null, and is skipped, when no card library is loaded.
  std::array<const void*, 4> addresses{};
  bool wholeObject[4] = {true, false, false, false};
};

// dl_iterate_phdr calls this once per loaded object. If any PT_LOAD segment contains a searched
// address, every PT_LOAD segment of that object is locked. Returning 0 keeps the iteration going
// over all objects.
int LockObjectSegments(dl_phdr_info* info, std::size_t, void* data) {
  const auto* search = static_cast<const ObjectSearch*>(data);
  for (std::size_t k = 0; k < search->addresses.size(); ++k) {
    const auto target = reinterpret_cast<std::uintptr_t>(search->addresses[k]);
    if (!target) continue;
    bool holds = false;
    for (int s = 0; s < info->dlpi_phnum && !holds; ++s) {
      const ElfW(Phdr)& ph = info->dlpi_phdr[s];
      if (ph.p_type != PT_LOAD) continue;
      // dlpi_addr is the object's load offset; adding p_vaddr gives the segment's runtime address.
      const std::uintptr_t start = info->dlpi_addr + ph.p_vaddr;
      holds = target >= start && target < start + ph.p_memsz;
    }
    if (!holds) continue;
    for (int s = 0; s < info->dlpi_phnum; ++s) {
      const ElfW(Phdr)& ph = info->dlpi_phdr[s];
      if (ph.p_type != PT_LOAD) continue;
      // Of the libraries only the code; of the program its data too (the globals of the step).
      if (!search->wholeObject[k] && !(ph.p_flags & PF_X)) continue;
      Lock(reinterpret_cast<const void*>(info->dlpi_addr + ph.p_vaddr), ph.p_memsz);
    }
  }
  return 0;
}

void LockTraceArrays(std::int32_t lastIndex) {
  using namespace Init_DC;
  if (NoPlotsInBackground || lastIndex < 0) return;
  // Clamped to the arrays' last index. E.g. lastIndex 999 locks 1000 doubles, 8000 bytes, per
  // column.
  const std::size_t count = static_cast<std::size_t>(std::min(lastIndex, kTraceLastIndex)) + 1;
  for (const TraceArray* column : {&t, &V, &Icom, &Ireal, &ModelV, &ArtifactsVcorr, &ArtifactsG1})
    if (column->get()) Lock(column->get(), count * sizeof(double));
}

void LockStack() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* base = nullptr;
  std::size_t size = 0;
  pthread_attr_getstack(&attr, &base, &size);
  pthread_attr_destroy(&attr);
  const auto low = reinterpret_cast<std::uintptr_t>(base);
  // The address of a local marks the present stack depth.
  char here = 0;
  const auto depth = reinterpret_cast<std::uintptr_t>(&here);
  const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // Locks from kStackBytes below that depth, or from the stack's low end if nearer, up to the page
  // above it. E.g. depth 0x10000800 with 4096-byte pages locks 0x0FFC0000..0x10001000, 266240
  // bytes.
  std::uintptr_t from = depth > low + kStackBytes ? depth - kStackBytes : low;
  from &= ~(page - 1);
  const std::uintptr_t to = (depth + page) & ~(page - 1);
  if (to > from) Lock(reinterpret_cast<const void*>(from), to - from);
}

}  // namespace

SystemCalls Calls{::mlock, ::munlock, DefaultGetPriority, DefaultSetPriority};

void ResetCalls() {
  Calls = {::mlock, ::munlock, DefaultGetPriority, DefaultSetPriority};
}

bool Active() {
  return active;
}

void ForgetRefusalSaid() {
  refusalSaid = false;
}

std::string Begin(std::int32_t lastIndex) {
  // Releases a previous trace's locks and priority first, so the recorded regions never pile up
  // across traces.
  if (active) End();
  active = true;
  lockError = 0;
  LockTraceArrays(lastIndex);
  LockStack();
  ObjectSearch search;
  search.addresses = {reinterpret_cast<const void*>(&RealTime::ControlStep),
                      reinterpret_cast<const void*>(&::read),
                      reinterpret_cast<const void*>(static_cast<double (*)(double)>(&::exp)), nullptr};
  // RTLD_DEFAULT finds the card function only if its library is already loaded; otherwise slot 3
  // stays null.
  if (void* card = dlsym(RTLD_DEFAULT, "comedi_data_write")) search.addresses[3] = card;
  dl_iterate_phdr(LockObjectSegments, &search);

  int priorityError = 0;
  // The old policy is saved before raising. If it cannot be read, nothing is raised and EPERM is
  // reported.
  if (Calls.getPriority(pthread_self(), &savedPolicy, &savedParam) == 0) {
    sched_param param{};
    // Capped at the system's SCHED_FIFO maximum.
    param.sched_priority = std::min(kRealTimePriority, sched_get_priority_max(SCHED_FIFO));
    priorityError = Calls.setPriority(pthread_self(), SCHED_FIFO, &param);
    raised = priorityError == 0;
  } else {
    priorityError = EPERM;
  }

  std::string text;
  if (priorityError != 0) {
    text += "The control loop runs at normal priority: the system refused it a real-time priority (";
    text += std::strerror(priorityError);
    text += ")";
  }
  if (lockError != 0) {
    text += text.empty() ? "The control loop's memory could not be locked ("
                         : "; its memory could not be locked (";
    text += std::strerror(lockError);
    text += ")";
  }
  // After the first report, later failures return empty text, although End must still be called.
  if (!text.empty() && refusalSaid) return {};
  if (!text.empty()) {
    refusalSaid = true;
    text +=
        ". A page fault or another program may then delay a step. To allow both, give your user the limits "
        "\"rtprio 95\" and \"memlock unlimited\" (e.g. lines \"youruser - rtprio 95\" and \"youruser - "
        "memlock "
        "unlimited\" in /etc/security/limits.conf) and log in again.";
  }
  return text;
}

void End() {
  if (!active) return;
  // raised guards against restoring a policy that was never saved.
  if (raised) {
    Calls.setPriority(pthread_self(), savedPolicy, &savedParam);
    raised = false;
  }
  for (std::size_t k = 0; k < lockedCount; ++k) Calls.unlock(locked[k].address, locked[k].bytes);
  lockedCount = 0;
  active = false;
}

}  // namespace KeepPace
