#pragma once
// An in-process comedi device at the system-call level, for the tests of this program only.
//
// The program defines open/open64/openat, close, ioctl, poll, read, fstat, fopen/fopen64, mmap/munmap,
// clock_gettime, clock_nanosleep, malloc/calloc/realloc (KernelModel.cpp). Calls on "/dev/comedi0" - made by
// the real comedilib and by the backend - are answered by the model as the comedi core answers them; every
// other file goes to the C library. Other "/dev/comedi<N>" paths do not exist, and the calibration files
// under /var/lib/comedi/calibrations are the model's, so a card in the machine and its calibration are never
// touched. CLOCK_MONOTONIC is a virtual clock that moves only by waits (poll, read, clock_nanosleep) and by
// the test, so the tests see the exact schedule and never depend on the machine's speed.
//
// The card: one analog-input subdevice (2 channels, 16 bit, -10..10 V and -5..5 V) and one analog-output
// subdevice (1 channel). Sample values: channel 0 reads 0.001 V x the scan's index within its command,
// channel 1 reads 0.5 V x the number of commands started, so a test sees which command and which scan each
// reading came from. The ADC and DAC are the core's Analog: a board calibrated in software says
// SDF_SOFT_CALIBRATED on both subdevices, and the file comedilib looks for
// ("/var/lib/comedi/calibrations/model_drv_kernel model board_comedi0") holds the core's polynomials, read by
// the real library's parser, unless the test left it unwritten. The comedi core's rules and the driver's
// transfers are ComediCoreModel's, the same the library-level FakeComedi answers by; this file decodes the
// system calls into it.
#include <comedi.h>

#include <cstddef>
#include <cstdint>

#include "ComediCoreModel.h"

namespace KernelModel {

enum class Kernel { Mainline, Staging3 };

struct Counters {
  std::uint64_t ioctls = 0, reads = 0, polls = 0, sleeps = 0, opens = 0;
  std::uint64_t commands = 0, cancels = 0;  // commands started; cancels of a busy subdevice
  std::uint64_t bufinfos = 0, subdinfos = 0;
  std::uint64_t unknownIoctls = 0;  // requests the model does not know (answered ENOTTY)
};

struct Config {
  Kernel kernel = Kernel::Mainline;
  std::size_t bufferBytes = 65536;  // the command's buffer (COMEDI_BUFCONFIG)
  std::size_t chunkBytes = 0;  // bytes of one transfer into the buffer whatever is asked; 0: the driver's
  Daq::ComediCoreModel::Driver driver;  // how the driver moves samples, tests and starts commands
  unsigned timerStepNs = 1;             // when more than 1: the timebase of the board's timers
  // A loop that calls on the device or sleeps this often without being handed a byte would run for
  // ever: the device then answers ENODEV, so such a fault ends a test instead of hanging it.
  std::uint64_t runawayWaits = 100000;
};

// Puts a fresh model behind "/dev/comedi0" (no file open on it) and returns its settings.
Config& Install();
// Takes the model away: "/dev/comedi0" no longer opens and the monotonic clock is the system's again.
void Remove();

const Counters& Count();
std::uint64_t NowNs();
void Advance(std::uint64_t ns);  // a stall of the caller: the card runs on

// The core under the device file, for a test's events (a silent card, a detach, another program's command).
Daq::ComediCoreModel& TheCore();

// The driver ends the running command: after `scansLeft` more whole scans reach the buffer (counted from
// what has been read), in error or as complete. The clock moves to the moment of the end.
void EndWithError(std::uint64_t scansLeft);
void EndOfAcquisition(std::uint64_t scansLeft);

// The running command's start on the clock, and the bytes read from its buffer so far.
std::uint64_t CommandStartNs();
std::uint64_t BytesRead();

bool Busy();     // a command holds the input subdevice
bool Running();  // its card still scans
double LastWrittenVolts();

// Allocations through malloc, calloc and realloc since the program started.
std::uint64_t Allocations();

}  // namespace KernelModel
