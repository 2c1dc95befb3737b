#pragma once
// Keeping the control loop on the card's clock.
//
// A step of 30-60 us has no room for a page fault (15-40 us) or for the scheduler handing the core to
// another program. While a trace runs on a real card, Begin locks the memory the step touches - the used
// part of the trace arrays (already touched), the thread's stack near its present depth, the program's code
// and data and the code of the libraries the step calls - and raises the calling thread to a real-time
// priority; End undoes both. Locking every future mapping of the process instead (mlockall) would make each
// 80 MB trace array resident whether a trace uses it or not.
//
// Where the system allows neither, the trace runs all the same; Begin's text then says what was refused and
// how to allow it (the limits for memlock and rtprio).
#include <pthread.h>
#include <sched.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace KeepPace {

// The system calls, replaceable by tests.
struct SystemCalls {
  int (*lock)(const void* address, std::size_t bytes);
  int (*unlock)(const void* address, std::size_t bytes);
  int (*getPriority)(pthread_t thread, int* policy, sched_param* param);
  int (*setPriority)(pthread_t thread, int policy, const sched_param* param);
};
extern SystemCalls Calls;
void ResetCalls();

// Priority of the loop's thread under SCHED_FIFO: above the desktop, below the kernel's own threads.
inline constexpr int kRealTimePriority = 80;
// Stack kept resident below the present depth of the calling thread.
inline constexpr std::size_t kStackBytes = 256 * 1024;

// Locks and raises for a trace whose last step is `lastIndex`. Empty when everything was had, else one line
// for the user - only the first time in the program's run, so a series does not repeat it. Call End after
// the trace, also when Begin reported a failure.
std::string Begin(std::int32_t lastIndex);
void End();

// True between Begin and End.
bool Active();

// Forgets that the refusal was already said (tests).
void ForgetRefusalSaid();

}  // namespace KeepPace
