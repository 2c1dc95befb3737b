// The system calls of this test program: "/dev/comedi0" is answered by the kernel model, every other file
// by the C library (found with dlsym(RTLD_NEXT, ...)).
#undef _FORTIFY_SOURCE  // the calls below are defined here, not wrapped
#include "KernelModel.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <list>
#include <string>

extern "C" {
// These are the C library's own allocators. The malloc, calloc and realloc defined below forward
// to them directly instead of looking themselves up.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
}

namespace KernelModel {
namespace {

// Counts every call to the interposed malloc, calloc and realloc. Relaxed ordering is enough,
// because the count is only added to and read by Allocations() and never orders other memory.
std::atomic<std::uint64_t> gAllocations{0};

// Looks up the next definition of a symbol on the first call and caches it in the caller's slot.
// The interposed calls use it to reach the C library's version behind their own.
template <typename F>
F Next(F& slot, const char* name) {
  if (!slot) slot = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
  return slot;
}

// The number of bytes in each sample of the read stream; CopyOut splits each sample into its
// bytes.
constexpr unsigned kSampleBytes = sizeof(sampl_t);
constexpr unsigned kInputChannels = 2;
constexpr lsampl_t kMaxdata = 65535;
// Ranges are in the kernel's millionths of a unit, so the first input range is ±10 V and the
// second ±5 V. Every use multiplies by 1e-6 to get volts.
constexpr comedi_krange kInputRanges[] = {{-10000000, 10000000, UNIT_volt}, {-5000000, 5000000, UNIT_volt}};
constexpr comedi_krange kOutputRanges[] = {{-10000000, 10000000, UNIT_volt}};
constexpr unsigned kSubdevices = 2;  // 0: analog input, 1: analog output

// The virtual monotonic clock, moved by the calls that wait and by the test.
class VirtualClock final : public Daq::ComediCoreModel::Clock {
 public:
  std::uint64_t NowNs() const override { return nowNs; }
  // Waiting never moves the clock backward: a deadline that is already past leaves it where it is.
  void WaitUntil(std::uint64_t ns) override { nowNs = std::max(nowNs, ns); }
  // Virtual time starts at 1000 s, not at zero.
  std::uint64_t nowNs = 1000000000000ull;
};

// Holds all of the model's state. Install() replaces it whole, and gState stays null until the
// first Install, so the interposed calls that use it check it first.
struct State {
  bool installed = false;
  Config config;
  Counters count;
  VirtualClock clock;
  // The clock is given to the core when the core is built. Members are built in declaration order,
  // so the clock exists first.
  Daq::ComediCoreModel core{clock};
  // Up to eight descriptors of /dev/comedi0 may be open at once. A -1 marks a free slot, and a
  // ninth open fails with EMFILE.
  int openFds[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  // The channel list of the last accepted command, which SampleAt reads to find each sample's
  // channel and range. Its 16 entries match len_chanlist and the limit in CommandTest.
  unsigned chanlist[16] = {};
  double lastOut = 0;
  // A list rather than a vector, so adding a file never moves the text that an earlier fmemopen
  // stream is still reading.
  std::list<std::string> calibrationFiles;  // the text of each calibration file opened, while it is read
};
State* gState = nullptr;

// The test's settings, into the core before each of its answers.
Daq::ComediCoreModel& Core() {
  Daq::ComediCoreModel& c = gState->core;
  const Config& config = gState->config;
  c.kernel = config.kernel == Kernel::Mainline ? Daq::ComediCoreModel::Kernel::Mainline
                                               : Daq::ComediCoreModel::Kernel::Staging3;
  // The driver settings are copied afresh on every call, so the overrides below last only while
  // the config asks for them.
  c.driver = config.driver;
  // A chunk size of zero or less keeps the driver's own.
  if (config.chunkBytes > 0) c.driver.chunkBytes = config.chunkBytes;
  // A step of 0 or 1 ns leaves the board's timebases as the driver set them. A larger step sets
  // both the scan and the convert timebase to it.
  if (config.timerStepNs > 1)
    c.driver.board.scanTimebaseNs = c.driver.board.convertTimebaseNs = config.timerStepNs;
  c.bufferBytes = config.bufferBytes;
  c.runawayCalls = config.runawayWaits;
  return c;
}

bool IsModelFd(int fd) {
  // Only descriptors handed out by ModelOpen count, and only while the model is installed. After
  // Remove(), the same numbers go to the C library.
  if (!gState || !gState->installed || fd < 0) return false;
  for (int f : gState->openFds)
    if (f == fd) return true;
  return false;
}

// One sample of the stream of the command, by its index from the command's start.
sampl_t SampleAt(std::uint64_t index) {
  // A core with no channels is treated as having one, so the division and remainder below never
  // divide by zero.
  const unsigned channels = std::max(1u, gState->core.Channels());
  // With two channels, index 5 is scan 2, on the channel in slot 1 of the channel list.
  const std::uint64_t scan = index / channels;
  const unsigned chan = CR_CHAN(gState->chanlist[index % channels]);
  // Channel 0 ramps 1 mV per scan, so scan 2000 reads 2 V. Channel 1 reads 0.5 V times the core's
  // command count, and any other channel reads 0 V.
  const double volts = chan == 0   ? 0.001 * static_cast<double>(scan)
                       : chan == 1 ? 0.5 * static_cast<double>(gState->core.Commands())
                                   : 0.0;
  // The range index in the channel list entry selects the input range. Its bounds are turned into
  // volts before the voltage is coded.
  const comedi_krange& r = kInputRanges[CR_RANGE(gState->chanlist[index % channels])];
  return static_cast<sampl_t>(gState->core.InputCode(volts, r.min * 1e-6, r.max * 1e-6, kMaxdata));
}

void CopyOut(unsigned char* out, std::uint64_t from, std::uint64_t bytes) {
  // The samples are produced byte by byte, so a read may begin or end in the middle of a sample.
  for (std::uint64_t b = 0; b < bytes; ++b) {
    const std::uint64_t at = from + b;
    const sampl_t s = SampleAt(at / kSampleBytes);
    // The first byte of each sample takes its low byte and every later byte its high byte; for
    // example, sample 0x1234 gives 0x34 and then 0x12.
    out[b] = static_cast<unsigned char>(at % kSampleBytes == 0 ? (s & 0xff) : (s >> 8));
  }
}

// Sets errno and returns -1, the C convention that the interposed calls use for failures.
int Fail(int e) {
  errno = e;
  return -1;
}
// For core results that carry an error as a negative errno: -EBUSY becomes errno EBUSY and a
// return of -1.
int FailNegative(long negativeErrno) {
  return Fail(static_cast<int>(-negativeErrno));
}

// --- ioctls, as drivers/comedi/comedi_fops.c answers them ---------------------------------------------

unsigned SubdeviceFlags(unsigned i, int fd) {
  // Subdevice 1, the output, is only writable. Subdevice 0, the input, is readable, gains the
  // command flags when the driver supports commands, and adds the core's running flags for this
  // descriptor.
  const unsigned calibration = gState->core.analog.softCalibrated ? SDF_SOFT_CALIBRATED : 0u;
  if (i != 0) return SDF_WRITABLE | SDF_GROUND | calibration;
  unsigned flags = SDF_READABLE | SDF_GROUND | calibration;
  if (gState->config.driver.supportsCommands) flags |= SDF_CMD_READ | SDF_CMD;
  return flags | Core().RunFlags(fd);
}

int DevInfo(comedi_devinfo* d) {
  std::memset(d, 0, sizeof(*d));
  d->version_code = 0x000761;
  d->n_subdevs = kSubdevices;
  std::snprintf(d->driver_name, COMEDI_NAMELEN, "%s", "model_drv");
  std::snprintf(d->board_name, COMEDI_NAMELEN, "%s", "kernel model board");
  // Subdevice 0 is named as the read subdevice for streaming, and no subdevice is named for
  // writing.
  d->read_subdevice = 0;
  d->write_subdevice = -1;
  return 0;
}

int SubdInfo(comedi_subdinfo* s, int fd) {
  // One entry is filled per subdevice, so the caller's array must hold kSubdevices entries.
  ++gState->count.subdinfos;
  for (unsigned i = 0; i < kSubdevices; ++i) {
    std::memset(&s[i], 0, sizeof(s[i]));
    s[i].type = i == 0 ? COMEDI_SUBD_AI : COMEDI_SUBD_AO;
    s[i].n_chan = i == 0 ? kInputChannels : 1;
    s[i].subd_flags = SubdeviceFlags(i, fd);
    s[i].timer_type = 5;
    s[i].len_chanlist = i == 0 ? 16 : 1;
    s[i].maxdata = kMaxdata;
    const unsigned length = i == 0 ? 2 : 1;
    // The range type packs the subdevice into the top byte and the range count into the low bits,
    // and RangeInfo unpacks it the same way; for example, subdevice 1 with one range gives
    // 0x01000001.
    s[i].range_type = (i << 24) | length;
    s[i].insn_bits_support = COMEDI_UNSUPPORTED;
  }
  return 0;
}

int ChanInfo(comedi_chaninfo* c) {
  if (c->subdev >= kSubdevices) return Fail(EINVAL);
  // Per-channel lists exist only where SDF_MAXDATA / SDF_RANGETYPE say so: none here.
  if (c->maxdata_list || c->rangelist) return Fail(EINVAL);
  return 0;
}

int RangeInfo(comedi_rangeinfo* r) {
  // Any length other than the subdevice's own range count is refused.
  const unsigned subd = (r->range_type >> 24) & 0xf;
  const unsigned length = r->range_type & 0xffff;
  if (subd >= kSubdevices) return Fail(EINVAL);
  const comedi_krange* table = subd == 0 ? kInputRanges : kOutputRanges;
  const unsigned have = subd == 0 ? 2 : 1;
  if (length != have) return Fail(EINVAL);
  // The caller's range_ptr must have room for every range of the subdevice.
  std::memcpy(r->range_ptr, table, sizeof(comedi_krange) * have);
  return 0;
}

int BufConfig(comedi_bufconfig* b) {
  // Only the input subdevice has a buffer.
  if (b->subdevice != 0) return Fail(EINVAL);
  // A size of 0 only asks for the current size. Any other size replaces it, unless a command is
  // running.
  if (b->size) {
    if (gState->core.Busy()) return Fail(EBUSY);
    gState->config.bufferBytes = b->size;
  }
  // The size in effect is always written back, whether it was changed or not.
  b->size = static_cast<unsigned>(gState->config.bufferBytes);
  b->maximum_size = 1u << 20;
  return 0;
}

int BufInfo(comedi_bufinfo* b, int fd) {
  ++gState->count.bufinfos;
  if (b->subdevice != 0) return Fail(EINVAL);
  Daq::ComediCoreModel& core = Core();
  // On entry, bytes_read is how much the caller marks as consumed. The core hands back how much it
  // accepted in marked, and how much still waits unread in waiting.
  std::uint64_t marked = b->bytes_read, waiting = 0;
  const int r = core.BufInfo(fd, marked, waiting);
  if (r < 0) return Fail(-r);
  const std::uint64_t size = gState->config.bufferBytes;
  // The write count is the read count plus what waits, and each pointer is its count modulo the
  // buffer size: 70000 bytes read from a 65536-byte buffer puts the read pointer at 4464.
  const std::uint64_t readCount = core.BytesRead(), writeCount = readCount + waiting;
  b->bytes_read = static_cast<unsigned>(marked);
  b->buf_write_count = static_cast<unsigned>(writeCount);
  b->buf_read_count = static_cast<unsigned>(readCount);
  b->buf_write_ptr = static_cast<unsigned>(writeCount % size);
  b->buf_read_ptr = static_cast<unsigned>(readCount % size);
  b->bytes_written = 0;
  return 0;
}

// A driver's do_cmdtest: the board's steps 1 to 4 (ComediCoreModel), then its check of the channel list
// where one is given.
int CommandTest(comedi_cmd* c) {
  // Only subdevice 0 streams, so a command for any other subdevice fails with EIO.
  if (c->subdev != 0) return Fail(EIO);
  const int tested = Core().TestCommand(*c);
  // A positive result is the number of the step that failed and goes back to the caller as it is.
  // A negative result is a negative errno.
  if (tested != 0) return tested < 0 ? Fail(-tested) : tested;
  // Without a channel list, only steps 1 to 4 are checked.
  if (!c->chanlist) return 0;
  // Step 5 fails for an empty or over-long list, or for a channel or range that the input
  // subdevice does not have.
  if (c->chanlist_len == 0 || c->chanlist_len > 16) return 5;
  for (unsigned i = 0; i < c->chanlist_len; ++i)
    if (CR_CHAN(c->chanlist[i]) >= kInputChannels || CR_RANGE(c->chanlist[i]) >= 2) return 5;
  return 0;
}

int Command(comedi_cmd* c, int fd) {
  if (c->subdev != 0) return Fail(EIO);
  // A busy core refuses the command before it is tested, and a command without a channel list is
  // refused with EAGAIN.
  if (gState->core.Busy()) return Fail(EBUSY);
  if (!c->chanlist) return Fail(EAGAIN);
  // The test runs on a copy, so the caller's command changes only when the test adjusted it. In
  // that case the adjusted form goes back along with EAGAIN.
  comedi_cmd checked = *c;
  const int tested = CommandTest(&checked);
  if (tested < 0) return tested;
  if (tested > 0) {
    *c = checked;
    return Fail(EAGAIN);
  }
  // The channel list is copied only after the core accepts the command, so a refused command
  // leaves the previous list for SampleAt. CommandTest has already bounded chanlist_len to 16, so
  // the copy fits.
  const int r = Core().Start(fd, *c, kSampleBytes);
  if (r < 0) return Fail(-r);
  std::copy(c->chanlist, c->chanlist + c->chanlist_len, gState->chanlist);
  return 0;
}

int Cancel(unsigned subdev, int fd) {
  if (subdev != 0) return Fail(EINVAL);
  const int r = Core().Cancel(fd);
  return r < 0 ? Fail(-r) : 0;
}

int Insn(comedi_insn* insn) {
  if (insn->insn == INSN_GTOD) {  // answered by the core itself, in microseconds of the clock
    if (insn->n != 2) return Fail(EINVAL);
    // These are seconds and microseconds of the virtual clock; for example, 1000.5 s gives 1000
    // and 500000.
    insn->data[0] = static_cast<lsampl_t>(gState->clock.nowNs / 1000000000ull);
    insn->data[1] = static_cast<lsampl_t>(gState->clock.nowNs % 1000000000ull / 1000);
    return 2;
  }
  if (insn->subdev >= kSubdevices) return Fail(EINVAL);
  // Instruction reads are refused while a command runs. Otherwise every sample asked for is the
  // mid-scale code, kMaxdata / 2 = 32767.
  if (insn->insn == INSN_READ) {
    if (insn->subdev != 0) return Fail(EINVAL);
    if (gState->core.Busy()) return Fail(EBUSY);
    for (unsigned i = 0; i < insn->n; ++i) insn->data[i] = kMaxdata / 2;
    return static_cast<int>(insn->n);
  }
  if (insn->insn == INSN_WRITE) {
    // Writes go only to the output subdevice. Each data word is converted to volts, so lastOut
    // keeps the volts of the last word in the list.
    if (insn->subdev != 1) return Fail(EINVAL);
    const comedi_krange& r = kOutputRanges[0];
    for (unsigned i = 0; i < insn->n; ++i)
      gState->lastOut = gState->core.OutputVolts(insn->data[i], r.min * 1e-6, r.max * 1e-6, kMaxdata);
    return static_cast<int>(insn->n);
  }
  return Fail(EINVAL);
}

int ModelIoctl(int fd, unsigned long request, void* arg) {
  ++gState->count.ioctls;
  Daq::ComediCoreModel& core = Core();
  // Every ioctl is counted with the core, and a detached device refuses all of them with ENODEV
  // before the request is looked at.
  core.CountCallWithoutData();
  if (core.Detached()) return Fail(ENODEV);
  // The kernel takes the request as 32 bits: comedilib passes some as a sign-extended int.
  switch (static_cast<std::uint32_t>(request)) {
    case COMEDI_DEVINFO:
      return DevInfo(static_cast<comedi_devinfo*>(arg));
    case COMEDI_SUBDINFO:
      return SubdInfo(static_cast<comedi_subdinfo*>(arg), fd);
    case COMEDI_CHANINFO:
      return ChanInfo(static_cast<comedi_chaninfo*>(arg));
    case COMEDI_RANGEINFO:
      return RangeInfo(static_cast<comedi_rangeinfo*>(arg));
    case COMEDI_BUFCONFIG:
      return BufConfig(static_cast<comedi_bufconfig*>(arg));
    case COMEDI_BUFINFO:
      return BufInfo(static_cast<comedi_bufinfo*>(arg), fd);
    case COMEDI_CMDTEST: {
      auto* c = static_cast<comedi_cmd*>(arg);
      return CommandTest(c);
    }
    case COMEDI_CMD:
      return Command(static_cast<comedi_cmd*>(arg), fd);
    case COMEDI_CANCEL:
      // The subdevice arrives as the argument value itself, not as a pointer to it.
      return Cancel(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(arg)), fd);
    case COMEDI_POLL: {
      // A non-negative result becomes the ioctl's return value.
      const int r = core.PollIoctl(fd);
      return r < 0 ? Fail(-r) : r;
    }
    case COMEDI_INSN:
      return Insn(static_cast<comedi_insn*>(arg));
    case COMEDI_INSNLIST: {
      auto* list = static_cast<comedi_insnlist*>(arg);
      // Instructions run in order and stop at the first failure. A failure at the first one gives
      // -1, and a later failure gives the count of those that succeeded, so a failure at index 2
      // returns 2.
      for (unsigned i = 0; i < list->n_insns; ++i)
        if (Insn(&list->insns[i]) < 0) return i ? static_cast<int>(i) : -1;
      return static_cast<int>(list->n_insns);
    }
    default:
      // Unknown requests are counted in unknownIoctls, which a test reads through Count().
      ++gState->count.unknownIoctls;
      std::fprintf(stderr, "kernel model: unknown ioctl 0x%lx\n", request);
      return Fail(ENOTTY);
  }
}

// --- read() and poll(), as comedi_read and comedi_poll answer ------------------------------------------

ssize_t ModelRead(int fd, void* buffer, size_t bytes) {
  ++gState->count.reads;
  Daq::ComediCoreModel& core = Core();
  core.CountCallWithoutData();
  std::uint64_t from = 0;
  // The core decides how many bytes are ready and where in the stream they start. A result of 0
  // means the end of data, and a negative result is a negative errno.
  const long n = core.Read(fd, bytes, from);
  if (n <= 0) return n < 0 ? FailNegative(n) : 0;
  CopyOut(static_cast<unsigned char*>(buffer), from, static_cast<std::uint64_t>(n));
  // The bytes are marked as consumed only after CopyOut has written them into the caller's buffer.
  core.Consume(static_cast<std::uint64_t>(n));
  return static_cast<ssize_t>(n);
}

// Not inlined into poll(), where the compiler cannot see that the caller filled the descriptors.
[[gnu::noinline]] int ModelPoll(struct pollfd* fds, nfds_t count, int timeoutMs) {
  ++gState->count.polls;
  // The model has one subdevice that streams: every descriptor on it answers alike.
  const bool readable = Core().Poll(fds[0].fd, timeoutMs);
  int ready = 0;
  for (nfds_t i = 0; i < count; ++i) {
    // Only input events are reported, and only those the caller asked for, so a descriptor that
    // asked for POLLOUT alone gets none.
    fds[i].revents = readable ? static_cast<short>(fds[i].events & (POLLIN | POLLRDNORM)) : 0;
    if (fds[i].revents) ++ready;
  }
  return ready;
}

int ModelOpen(const char* path) {
  // Only the exact path /dev/comedi0 exists. Any other /dev/comedi name fails with ENOENT, as does
  // every open while the model is not installed.
  if (!gState || !gState->installed || std::strcmp(path, "/dev/comedi0") != 0) return Fail(ENOENT);
  using OpenFn = int (*)(const char*, int, ...);
  static OpenFn real = nullptr;
  // A real descriptor on /dev/null gives a number that is unique in the process, and close later
  // passes it on to the C library.
  const int fd = Next(real, "open")("/dev/null", 02 /* O_RDWR */);
  if (fd < 0) return fd;
  for (int& f : gState->openFds)
    if (f < 0) {
      f = fd;
      ++gState->count.opens;
      return fd;
    }
  return Fail(EMFILE);
}

bool IsComediPath(const char* path) {
  // Every path that starts with /dev/comedi goes to the model, which then accepts only
  // /dev/comedi0.
  return path && std::strncmp(path, "/dev/comedi", 11) == 0;
}

// --- the calibration file, as comedi_soft_calibrate writes it ------------------------------------------

constexpr char kCalibrationDirectory[] = "/var/lib/comedi/calibrations/";
// comedi_get_default_calibration_path: the driver, the board and the device's minor number.
constexpr char kCalibrationPath[] = "/var/lib/comedi/calibrations/model_drv_kernel model board_comedi0";

bool IsCalibrationPath(const char* path) {
  // Matches the whole calibration directory, so every file in it is answered by the model or does
  // not exist.
  return path && std::strncmp(path, kCalibrationDirectory, sizeof kCalibrationDirectory - 1) == 0;
}

void AppendSetting(std::string& text, unsigned subdevice, unsigned range, const char* direction,
                   const comedi_polynomial_t& p) {
  // A comma and a newline go before each setting after the first, found by the text ending in a
  // closing brace. %.17g prints enough digits for each double to read back as the same value.
  char setting[320];
  std::snprintf(setting, sizeof setting,
                "%s    {\n      subdevice => %u,\n      ranges => [%u],\n      %s => {\n"
                "        expansion_origin => %.17g,\n        coefficients => [%.17g, %.17g]\n      }\n    }",
                text.back() == '}' ? ",\n" : "", subdevice, range, direction, p.expansion_origin,
                p.coefficients[0], p.coefficients[1]);
  text += setting;
}

// The model's file, where the board is calibrated in software and the file was written: the polynomials
// of the core's analog side for every range. A C stream over text that lives until the model is replaced.
FILE* OpenCalibrationFile(const char* path) {
  // No file exists unless the model is installed, the path is the exact one, and the core's analog
  // side is both soft-calibrated and set to have a file.
  if (!gState || !gState->installed || std::strcmp(path, kCalibrationPath) != 0 ||
      !gState->core.analog.softCalibrated || !gState->core.analog.calibrationFile) {
    errno = ENOENT;
    return nullptr;
  }
  const Daq::ComediCoreModel& core = gState->core;
  std::string text =
      "{\n  driver_name => \"model_drv\",\n  board_name => \"kernel model board\",\n  calibrations => [\n";
  // Two settings for the input ranges come first, then one for the output range.
  for (unsigned r = 0; r < 2; ++r)
    AppendSetting(text, 0, r, "softcal_to_phys",
                  core.InputToPhysical(kInputRanges[r].min * 1e-6, kInputRanges[r].max * 1e-6, kMaxdata));
  AppendSetting(text, 1, 0, "softcal_from_phys",
                core.OutputFromPhysical(kOutputRanges[0].min * 1e-6, kOutputRanges[0].max * 1e-6, kMaxdata));
  text += "\n  ]\n}\n";
  // The text is kept in calibrationFiles because fmemopen reads it in place. It stays there until
  // Install replaces the state.
  std::string& kept = gState->calibrationFiles.emplace_back(std::move(text));
  return fmemopen(kept.data(), kept.size(), "r");
}

}  // namespace

// Replaces any previous state, including counters, clock and core, and returns the fresh config.
// Core() reads the config on every answer, so a test's changes to it take effect from the next
// call.
Config& Install() {
  delete gState;
  gState = new State;
  gState->installed = true;
  return gState->config;
}

void Remove() {
  // The state is kept, so counters stay readable through Count(), while the interposed calls go to
  // the C library again.
  if (gState) gState->installed = false;
}

const Counters& Count() {
  // Commands and cancels are copied from the core at each call; the other counters are counted as
  // the calls happen.
  gState->count.commands = gState->core.Commands();
  gState->count.cancels = gState->core.Cancels();
  return gState->count;
}
std::uint64_t NowNs() {
  return gState->clock.nowNs;
}
// Moves the virtual clock directly, without going through the core.
void Advance(std::uint64_t ns) {
  gState->clock.nowNs += ns;
}
// Goes through Core(), so the core carries the current settings when it is handed out.
Daq::ComediCoreModel& TheCore() {
  return Core();
}

// Both pass the core the number of scans still to deliver and differ only in the flag: true here,
// false in EndOfAcquisition.
void EndWithError(std::uint64_t scansLeft) {
  Core().EndAfter(scansLeft, true);
}
void EndOfAcquisition(std::uint64_t scansLeft) {
  Core().EndAfter(scansLeft, false);
}

std::uint64_t CommandStartNs() {
  return gState->core.StartNs();
}
std::uint64_t BytesRead() {
  return gState->core.BytesRead();
}

bool Busy() {
  return gState->core.Busy();
}
// Unlike Busy, this goes through Core(), so the current settings apply first.
bool Running() {
  return Core().Running();
}
double LastWrittenVolts() {
  return gState->lastOut;
}
std::uint64_t Allocations() {
  return gAllocations.load(std::memory_order_relaxed);
}

}  // namespace KernelModel

// --- the interposed calls --------------------------------------------------------------------------------

using namespace KernelModel;

namespace {
using ReadFn = ssize_t (*)(int, void*, size_t);
using CloseFn = int (*)(int);
using IoctlFn = int (*)(int, unsigned long, ...);
using PollFn = int (*)(struct pollfd*, nfds_t, int);
using OpenFn = int (*)(const char*, int, ...);
using OpenatFn = int (*)(int, const char*, int, ...);
using MmapFn = void* (*)(void*, size_t, int, int, int, off_t);
using MunmapFn = int (*)(void*, size_t);
using FstatFn = int (*)(int, struct stat*);
using FopenFn = FILE* (*)(const char*, const char*);
using ClockFn = int (*)(clockid_t, struct timespec*);
using SleepFn = int (*)(clockid_t, int, const struct timespec*, struct timespec*);
// Each pointer is looked up by Next on the first call that needs it and then cached. The 64-bit
// variants have their own pointers because they are separate symbols.
ReadFn realRead;
CloseFn realClose;
IoctlFn realIoctl;
PollFn realPoll;
OpenFn realOpen, realOpen64;
OpenatFn realOpenat;
MmapFn realMmap;
MunmapFn realMunmap;
FstatFn realFstat;
FopenFn realFopen, realFopen64;
ClockFn realClock;
SleepFn realSleep;

// poll goes to the model only when every descriptor belongs to the model. An empty set or a mixed
// set goes to the C library.
bool ModelPollSet(struct pollfd* fds, nfds_t count) {
  if (count == 0) return false;
  for (nfds_t i = 0; i < count; ++i)
    if (!IsModelFd(fds[i].fd)) return false;
  return true;
}

unsigned OpenMode(int flags, va_list args) {
  // The mode argument exists only with O_CREAT or O_TMPFILE, so it is read only then; otherwise 0
  // is passed on.
  return (flags & 0100 /* O_CREAT */) || (flags & 020200000 /* O_TMPFILE */) ? va_arg(args, unsigned) : 0u;
}
}  // namespace

extern "C" {

void* malloc(size_t size) {
  // The call is counted before the allocation, so a failed allocation is counted too.
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, size);
}

int open(const char* path, int flags, ...) {
  va_list args;
  // The mode has to be read in this function, where va_start is valid. A model open ignores both
  // flags and mode.
  va_start(args, flags);
  const unsigned mode = OpenMode(flags, args);
  va_end(args);
  if (IsComediPath(path)) return ModelOpen(path);
  return Next(realOpen, "open")(path, flags, mode);
}
int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const unsigned mode = OpenMode(flags, args);
  va_end(args);
  if (IsComediPath(path)) return ModelOpen(path);
  return Next(realOpen64, "open64")(path, flags, mode);
}
int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const unsigned mode = OpenMode(flags, args);
  va_end(args);
  if (IsComediPath(path)) return ModelOpen(path);
  return Next(realOpenat, "openat")(dirfd, path, flags, mode);
}

int close(int fd) {
  if (IsModelFd(fd)) {
    // comedi_close of the core: a command this file holds is cancelled.
    Core().Cancel(fd);
    for (int& f : gState->openFds)
      if (f == fd) f = -1;
  }
  // The /dev/null descriptor behind a model descriptor is closed in every case.
  return Next(realClose, "close")(fd);
}

// The device file is a character device of comedi's major number, minor 0: the library names the calibration
// file by it.
int fstat(int fd, struct stat* st) {
  if (IsModelFd(fd)) {
    *st = {};
    // st_rdev gives the major and minor numbers from which the library builds the calibration
    // path, whose last part names comedi0.
    st->st_mode = S_IFCHR | 0660;
    st->st_rdev = makedev(98, 0);
    return 0;
  }
  return Next(realFstat, "fstat")(fd, st);
}

// Calibration files are the model's: one on the machine is never read.
FILE* fopen(const char* path, const char* mode) {
  if (IsCalibrationPath(path)) return OpenCalibrationFile(path);
  return Next(realFopen, "fopen")(path, mode);
}
FILE* fopen64(const char* path, const char* mode) {
  if (IsCalibrationPath(path)) return OpenCalibrationFile(path);
  return Next(realFopen64, "fopen64")(path, mode);
}

int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  // The third argument is read as a pointer for every request; ModelIoctl recovers COMEDI_CANCEL's
  // integer from it.
  void* arg = va_arg(args, void*);
  va_end(args);
  if (IsModelFd(fd)) return ModelIoctl(fd, request, arg);
  return Next(realIoctl, "ioctl")(fd, request, arg);
}

ssize_t read(int fd, void* buffer, size_t bytes) {
  if (IsModelFd(fd)) return ModelRead(fd, buffer, bytes);
  return Next(realRead, "read")(fd, buffer, bytes);
}

int poll(struct pollfd* fds, nfds_t count, int timeoutMs) {
  if (ModelPollSet(fds, count)) return ModelPoll(fds, count, timeoutMs);
  return Next(realPoll, "poll")(fds, count, timeoutMs);
}

// The model has no mapping of its buffer; nothing in the stack maps it, and a call that tried would fail
// here loudly rather than read memory that is not the buffer.
void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  if (IsModelFd(fd)) {
    std::fprintf(stderr, "kernel model: mmap of the device is not modelled\n");
    errno = ENODEV;
    return MAP_FAILED;
  }
  return Next(realMmap, "mmap")(address, length, protection, flags, fd, offset);
}
int munmap(void* address, size_t length) {
  return Next(realMunmap, "munmap")(address, length);
}

int clock_gettime(clockid_t clock, struct timespec* t) {
  // Only the monotonic clock is virtual, and the other clocks stay real. The starting
  // 1000000000000 ns reads as 1000 s and 0 ns.
  if (gState && gState->installed && clock == CLOCK_MONOTONIC) {
    t->tv_sec = static_cast<time_t>(gState->clock.nowNs / 1000000000ull);
    t->tv_nsec = static_cast<long>(gState->clock.nowNs % 1000000000ull);
    return 0;
  }
  return Next(realClock, "clock_gettime")(clock, t);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request, struct timespec* remain) {
  if (gState && gState->installed && clock == CLOCK_MONOTONIC) {
    ++gState->count.sleeps;
    Core().CountCallWithoutData();
    const std::uint64_t ns = static_cast<std::uint64_t>(request->tv_sec) * 1000000000ull +
                             static_cast<std::uint64_t>(request->tv_nsec);
    // An absolute deadline already past leaves the clock alone, as WaitUntil does, while a
    // relative sleep always advances it by its length. The call returns at once and never reports
    // time left.
    if (flags & TIMER_ABSTIME)
      gState->clock.nowNs = std::max(gState->clock.nowNs, ns);
    else
      gState->clock.nowNs += ns;
    if (remain) *remain = timespec{};
    return 0;
  }
  return Next(realSleep, "clock_nanosleep")(clock, flags, request, remain);
}

}  // extern "C"
