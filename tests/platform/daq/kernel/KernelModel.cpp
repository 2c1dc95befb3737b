// The system calls of this test program: "/dev/comedi0" is answered by the kernel model, every other file
// by the C library (found with dlsym(RTLD_NEXT, ...)).
#undef _FORTIFY_SOURCE  // the calls below are defined here, not wrapped
#include "KernelModel.h"

#include <dlfcn.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
}

namespace KernelModel {
namespace {

std::atomic<std::uint64_t> gAllocations{0};

template <typename F>
F Next(F& slot, const char* name) {
  if (!slot) slot = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
  return slot;
}

constexpr unsigned kSampleBytes = sizeof(sampl_t);
constexpr unsigned kInputChannels = 2;
constexpr lsampl_t kMaxdata = 65535;
constexpr comedi_krange kInputRanges[] = {{-10000000, 10000000, UNIT_volt}, {-5000000, 5000000, UNIT_volt}};
constexpr comedi_krange kOutputRanges[] = {{-10000000, 10000000, UNIT_volt}};
constexpr unsigned kSubdevices = 2;  // 0: analog input, 1: analog output

struct State {
  bool installed = false;
  Config config;
  Counters count;
  std::uint64_t nowNs = 1000000000000ull;
  int openFds[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  // The input command, as the core keeps it.
  int busyFd = -1;  // s->busy: the file that holds the subdevice; -1: free
  bool running = false, inError = false;
  std::uint64_t writeCount = 0, readCount = 0;
  std::uint64_t startNs = 0, periodNs = 0;
  unsigned channels = 0;
  unsigned chanlist[16] = {};
  std::uint64_t endAtBytes = ~0ull;  // the driver stops the command when this much has reached the buffer
  bool endInError = false;
  std::uint64_t waitsSinceData = 0;
  bool gone = false;
  double lastOut = 0;
};
State gState;

bool IsModelFd(int fd) {
  if (!gState.installed || fd < 0) return false;
  for (int f : gState.openFds)
    if (f == fd) return true;
  return false;
}

std::uint64_t ChunkBytes() {
  const std::uint64_t scan = std::uint64_t{gState.channels} * kSampleBytes;
  return gState.config.chunkBytes ? gState.config.chunkBytes : std::max<std::uint64_t>(scan, 1);
}

// Bytes the card has moved into the buffer by `t` if nothing stops it.
std::uint64_t DeliveredBy(std::uint64_t t) {
  if (t <= gState.startNs || gState.periodNs == 0) return 0;
  const std::uint64_t samples = (t - gState.startNs) * gState.channels / gState.periodNs;
  const std::uint64_t chunk = ChunkBytes();
  return samples * kSampleBytes / chunk * chunk;
}

// The moment `bytes` have reached the buffer.
std::uint64_t TimeOfBytes(std::uint64_t bytes) {
  const std::uint64_t chunk = ChunkBytes();
  const std::uint64_t whole = (bytes + chunk - 1) / chunk * chunk;
  const std::uint64_t samples = (whole + kSampleBytes - 1) / kSampleBytes;
  return gState.startNs + (samples * gState.periodNs + gState.channels - 1) / gState.channels;
}

// The card and the driver up to now: transfers into the buffer, and the events that stop the command.
void Update() {
  if (!gState.running) return;
  const std::uint64_t delivered = std::min(DeliveredBy(gState.nowNs), gState.endAtBytes);
  if (delivered - gState.readCount > gState.config.bufferBytes) {
    // COMEDI_CB_OVERFLOW: the transfer that did not fit is lost, the command stops in error.
    const std::uint64_t chunk = ChunkBytes();
    gState.writeCount = (gState.readCount + gState.config.bufferBytes) / chunk * chunk;
    gState.running = false;
    gState.inError = true;
    return;
  }
  gState.writeCount = delivered;
  if (delivered >= gState.endAtBytes) {
    gState.running = false;
    gState.inError = gState.endInError;
  }
}

std::uint64_t Available() {
  Update();
  return gState.writeCount - gState.readCount;
}

void BecomeNonBusy() {
  gState.busyFd = -1;
  gState.running = false;
  gState.inError = false;
  gState.writeCount = gState.readCount = 0;
}

// One sample of the stream of the command, by its index from the command's start.
sampl_t SampleAt(std::uint64_t index) {
  const std::uint64_t scan = index / gState.channels;
  const unsigned chan = CR_CHAN(gState.chanlist[index % gState.channels]);
  const double volts = chan == 0   ? 0.001 * static_cast<double>(scan)
                       : chan == 1 ? 0.5 * static_cast<double>(gState.count.commands)
                                   : 0.0;
  const comedi_krange& r = kInputRanges[CR_RANGE(gState.chanlist[index % gState.channels])];
  const double lo = r.min * 1e-6, hi = r.max * 1e-6;
  const double code = std::round((volts - lo) / (hi - lo) * kMaxdata);
  return static_cast<sampl_t>(std::clamp(code, 0.0, static_cast<double>(kMaxdata)));
}

void CopyOut(unsigned char* out, std::uint64_t from, std::uint64_t bytes) {
  for (std::uint64_t b = 0; b < bytes; ++b) {
    const std::uint64_t at = from + b;
    const sampl_t s = SampleAt(at / kSampleBytes);
    out[b] = static_cast<unsigned char>(at % kSampleBytes == 0 ? (s & 0xff) : (s >> 8));
  }
}

// Every call on the device, and every sleep, since the caller was last handed data; a loop that never
// gets any ends with the device gone instead of spinning for ever.
void CountCallWithoutData() {
  if (++gState.waitsSinceData > gState.config.runawayWaits) gState.gone = true;
}

// A blocking wait of the caller for the next transfer, up to `limitNs` (absolute); false when it ran out.
bool WaitForData(std::uint64_t limitNs) {
  CountCallWithoutData();
  if (gState.gone) return false;
  const std::uint64_t next = TimeOfBytes(gState.writeCount + 1);
  if (next > limitNs) {
    gState.nowNs = std::max(gState.nowNs, limitNs);
    return false;
  }
  gState.nowNs = std::max(gState.nowNs, next);
  return true;
}

int Fail(int e) {
  errno = e;
  return -1;
}

// --- ioctls, as drivers/comedi/comedi_fops.c answers them ---------------------------------------------

unsigned SubdeviceFlags(unsigned i, int fd) {
  unsigned flags = i == 0 ? SDF_READABLE | SDF_GROUND | SDF_CMD_READ | SDF_CMD : SDF_WRITABLE | SDF_GROUND;
  if (i == 0) {
    if (gState.busyFd >= 0) flags |= SDF_BUSY;
    if (gState.busyFd == fd) flags |= SDF_BUSY_OWNER;
    Update();
    if (gState.running) flags |= SDF_RUNNING;
  }
  return flags;
}

int DevInfo(comedi_devinfo* d) {
  std::memset(d, 0, sizeof(*d));
  d->version_code = 0x000761;
  d->n_subdevs = kSubdevices;
  std::snprintf(d->driver_name, COMEDI_NAMELEN, "%s", "model_drv");
  std::snprintf(d->board_name, COMEDI_NAMELEN, "%s", "kernel model board");
  d->read_subdevice = 0;
  d->write_subdevice = -1;
  return 0;
}

int SubdInfo(comedi_subdinfo* s, int fd) {
  ++gState.count.subdinfos;
  for (unsigned i = 0; i < kSubdevices; ++i) {
    std::memset(&s[i], 0, sizeof(s[i]));
    s[i].type = i == 0 ? COMEDI_SUBD_AI : COMEDI_SUBD_AO;
    s[i].n_chan = i == 0 ? kInputChannels : 1;
    s[i].subd_flags = SubdeviceFlags(i, fd);
    s[i].timer_type = 5;
    s[i].len_chanlist = i == 0 ? 16 : 1;
    s[i].maxdata = kMaxdata;
    const unsigned length = i == 0 ? 2 : 1;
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
  const unsigned subd = (r->range_type >> 24) & 0xf;
  const unsigned length = r->range_type & 0xffff;
  if (subd >= kSubdevices) return Fail(EINVAL);
  const comedi_krange* table = subd == 0 ? kInputRanges : kOutputRanges;
  const unsigned have = subd == 0 ? 2 : 1;
  if (length != have) return Fail(EINVAL);
  std::memcpy(r->range_ptr, table, sizeof(comedi_krange) * have);
  return 0;
}

int BufConfig(comedi_bufconfig* b) {
  if (b->subdevice != 0) return Fail(EINVAL);
  if (b->size) {
    if (gState.busyFd >= 0) return Fail(EBUSY);
    gState.config.bufferBytes = b->size;
  }
  b->size = static_cast<unsigned>(gState.config.bufferBytes);
  b->maximum_size = 1u << 20;
  return 0;
}

void FillCounts(comedi_bufinfo* b) {
  const std::uint64_t size = gState.config.bufferBytes;
  b->buf_write_count = static_cast<unsigned>(gState.writeCount);
  b->buf_read_count = static_cast<unsigned>(gState.readCount);
  b->buf_write_ptr = static_cast<unsigned>(gState.writeCount % size);
  b->buf_read_ptr = static_cast<unsigned>(gState.readCount % size);
  b->bytes_written = 0;
}

int BufInfo(comedi_bufinfo* b, int fd) {
  ++gState.count.bufinfos;
  if (b->subdevice != 0) return Fail(EINVAL);
  Update();
  if (gState.config.kernel == Kernel::Staging3) {
    if (gState.busyFd < 0) {
      b->bytes_read = 0;
      b->buf_write_count = b->buf_write_ptr = b->buf_read_count = b->buf_read_ptr = 0;
      b->bytes_written = 0;
      return 0;
    }
    if (gState.busyFd != fd) return Fail(EACCES);
    if (b->bytes_read) {
      const std::uint64_t n = std::min<std::uint64_t>(b->bytes_read, Available());
      gState.readCount += n;
      b->bytes_read = static_cast<unsigned>(n);
      if (!gState.running && !gState.inError && gState.readCount == gState.writeCount) {
        FillCounts(b);
        BecomeNonBusy();
        return 0;
      }
    }
    FillCounts(b);
    return 0;
  }
  if (gState.busyFd != fd) return Fail(EINVAL);
  if (b->bytes_read) {
    const std::uint64_t n = std::min<std::uint64_t>(b->bytes_read, Available());
    gState.readCount += n;
    b->bytes_read = static_cast<unsigned>(n);
  }
  const bool stopped = !gState.running;
  if (Available() == 0 && stopped && (b->bytes_read == 0 || !gState.inError)) {
    const bool error = gState.inError;
    BecomeNonBusy();
    if (error) return Fail(EPIPE);
  }
  FillCounts(b);
  return 0;
}

// Steps 1-4 of a driver's do_cmdtest: the sources it has, single sources, the arguments, the timer.
int CommandTest(comedi_cmd* c) {
  if (c->subdev != 0) return Fail(EIO);
  int err = 0;
  auto source = [&err](unsigned& src, unsigned allowed) {
    const unsigned was = src;
    src &= allowed;
    if (src == 0 || src != was) err |= 1;
  };
  source(c->start_src, TRIG_NOW);
  source(c->scan_begin_src, TRIG_TIMER);
  source(c->convert_src, TRIG_TIMER | TRIG_NOW);
  source(c->scan_end_src, TRIG_COUNT);
  source(c->stop_src, TRIG_COUNT | TRIG_NONE);
  if (err) return 1;
  auto single = [](unsigned src) { return src && !(src & (src - 1)); };
  if (!single(c->convert_src) || !single(c->stop_src)) return 2;
  auto fix = [&err](unsigned& arg, unsigned want) {
    if (arg != want) {
      arg = want;
      err = 1;
    }
  };
  fix(c->start_arg, 0);
  if (c->scan_begin_arg < 1000) fix(c->scan_begin_arg, 1000);
  if (c->convert_src == TRIG_NOW) fix(c->convert_arg, 0);
  if (c->convert_src == TRIG_TIMER && c->chanlist_len &&
      std::uint64_t{c->convert_arg} * c->chanlist_len > c->scan_begin_arg)
    fix(c->convert_arg, c->scan_begin_arg / c->chanlist_len);
  fix(c->scan_end_arg, c->chanlist_len);
  if (c->stop_src == TRIG_NONE) fix(c->stop_arg, 0);
  if (err) return 3;
  const unsigned step = gState.config.timerStepNs ? gState.config.timerStepNs : 1;
  const unsigned rounded = (c->scan_begin_arg + step / 2) / step * step;
  fix(c->scan_begin_arg, std::max(rounded, step));
  if (err) return 4;
  if (!c->chanlist) return 0;  // the core checks a channel list only where one is given
  if (c->chanlist_len == 0 || c->chanlist_len > 16) return 5;
  for (unsigned i = 0; i < c->chanlist_len; ++i)
    if (CR_CHAN(c->chanlist[i]) >= kInputChannels || CR_RANGE(c->chanlist[i]) >= 2) return 5;
  return 0;
}

int Command(comedi_cmd* c, int fd) {
  if (c->subdev != 0) return Fail(EIO);
  if (gState.busyFd >= 0) return Fail(EBUSY);
  comedi_cmd checked = *c;
  if (!c->chanlist || CommandTest(&checked) != 0) {
    *c = checked;
    return Fail(EAGAIN);
  }
  gState.busyFd = fd;
  gState.running = true;
  gState.inError = false;
  gState.writeCount = gState.readCount = 0;
  gState.startNs = gState.nowNs;
  gState.periodNs = c->scan_begin_arg;
  gState.channels = c->chanlist_len;
  std::copy(c->chanlist, c->chanlist + c->chanlist_len, gState.chanlist);
  gState.endAtBytes = ~0ull;
  ++gState.count.commands;
  return 0;
}

int Cancel(unsigned subdev, int fd) {
  if (subdev != 0) return Fail(EINVAL);
  if (gState.busyFd < 0) return 0;
  if (gState.busyFd != fd) return Fail(EBUSY);
  ++gState.count.cancels;
  BecomeNonBusy();
  return 0;
}

int Insn(comedi_insn* insn) {
  if (insn->insn == INSN_GTOD) {  // answered by the core itself, in microseconds of the clock
    if (insn->n != 2) return Fail(EINVAL);
    insn->data[0] = static_cast<lsampl_t>(gState.nowNs / 1000000000ull);
    insn->data[1] = static_cast<lsampl_t>(gState.nowNs % 1000000000ull / 1000);
    return 2;
  }
  if (insn->subdev >= kSubdevices) return Fail(EINVAL);
  if (insn->insn == INSN_READ) {
    if (insn->subdev != 0) return Fail(EINVAL);
    if (gState.busyFd >= 0) return Fail(EBUSY);
    for (unsigned i = 0; i < insn->n; ++i) insn->data[i] = kMaxdata / 2;
    return static_cast<int>(insn->n);
  }
  if (insn->insn == INSN_WRITE) {
    if (insn->subdev != 1) return Fail(EINVAL);
    const comedi_krange& r = kOutputRanges[0];
    for (unsigned i = 0; i < insn->n; ++i)
      gState.lastOut = r.min * 1e-6 + (r.max - r.min) * 1e-6 * insn->data[i] / kMaxdata;
    return static_cast<int>(insn->n);
  }
  return Fail(EINVAL);
}

int ModelIoctl(int fd, unsigned long request, void* arg) {
  ++gState.count.ioctls;
  CountCallWithoutData();
  if (gState.gone) return Fail(ENODEV);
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
      return Cancel(static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(arg)), fd);
    case COMEDI_POLL:
      return static_cast<int>(Available());
    case COMEDI_INSN:
      return Insn(static_cast<comedi_insn*>(arg));
    case COMEDI_INSNLIST: {
      auto* list = static_cast<comedi_insnlist*>(arg);
      for (unsigned i = 0; i < list->n_insns; ++i)
        if (Insn(&list->insns[i]) < 0) return i ? static_cast<int>(i) : -1;
      return static_cast<int>(list->n_insns);
    }
    default:
      ++gState.count.unknownIoctls;
      std::fprintf(stderr, "kernel model: unknown ioctl 0x%lx\n", request);
      return Fail(ENOTTY);
  }
}

// --- read() and poll(), as comedi_read and comedi_poll answer ------------------------------------------

ssize_t ModelRead(int fd, void* buffer, size_t bytes) {
  ++gState.count.reads;
  CountCallWithoutData();
  if (gState.gone) return Fail(ENODEV);
  const bool staging = gState.config.kernel == Kernel::Staging3;
  if (staging) {
    if (!bytes || gState.busyFd < 0) return 0;
    if (gState.busyFd != fd) return Fail(EACCES);
  } else if (gState.busyFd != fd) {
    return Fail(EINVAL);
  }
  for (;;) {
    std::uint64_t n = std::min<std::uint64_t>(Available(), bytes);
    if (staging) {  // only up to the end of the ring
      const std::uint64_t size = gState.config.bufferBytes;
      n = std::min(n, size - gState.readCount % size);
    }
    if (n == 0) {
      if (!gState.running) {
        const bool error = gState.inError;
        if (error || bytes || staging) BecomeNonBusy();
        return error ? Fail(EPIPE) : 0;
      }
      if (!bytes) return 0;
      if (!WaitForData(~0ull)) return Fail(ENODEV);
      continue;
    }
    CopyOut(static_cast<unsigned char*>(buffer), gState.readCount, n);
    gState.readCount += n;
    gState.waitsSinceData = 0;
    if (staging && !gState.running && !gState.inError && gState.readCount == gState.writeCount)
      BecomeNonBusy();
    return static_cast<ssize_t>(n);
  }
}

bool Readable(int fd) {
  Update();
  return gState.busyFd != fd || !gState.running || Available() > 0;
}

int ModelPoll(struct pollfd* fds, nfds_t count, int timeoutMs) {
  ++gState.count.polls;
  CountCallWithoutData();
  if (gState.gone) {
    for (nfds_t i = 0; i < count; ++i) fds[i].revents = POLLERR;
    return static_cast<int>(count);
  }
  const std::uint64_t limit =
      timeoutMs < 0 ? ~0ull : gState.nowNs + static_cast<std::uint64_t>(timeoutMs) * 1000000ull;
  for (;;) {
    int ready = 0;
    for (nfds_t i = 0; i < count; ++i) {
      fds[i].revents = Readable(fds[i].fd) ? static_cast<short>(fds[i].events & (POLLIN | POLLRDNORM)) : 0;
      if (fds[i].revents) ++ready;
    }
    if (ready || timeoutMs == 0) return ready;
    if (!WaitForData(limit)) return gState.gone ? Fail(ENODEV) : 0;
  }
}

int ModelOpen(const char* path) {
  if (!gState.installed || std::strcmp(path, "/dev/comedi0") != 0) return Fail(ENOENT);
  using OpenFn = int (*)(const char*, int, ...);
  static OpenFn real = nullptr;
  const int fd = Next(real, "open")("/dev/null", 02 /* O_RDWR */);
  if (fd < 0) return fd;
  for (int& f : gState.openFds)
    if (f < 0) {
      f = fd;
      ++gState.count.opens;
      return fd;
    }
  return Fail(EMFILE);
}

bool IsComediPath(const char* path) {
  return path && std::strncmp(path, "/dev/comedi", 11) == 0;
}

}  // namespace

Config& Install() {
  gState = State{};
  gState.installed = true;
  return gState.config;
}

void Remove() {
  gState.installed = false;
}

const Counters& Count() {
  return gState.count;
}
std::uint64_t NowNs() {
  return gState.nowNs;
}
void Advance(std::uint64_t ns) {
  gState.nowNs += ns;
}

static void EndAfter(std::uint64_t scansLeft, bool error) {
  Update();
  if (!gState.running) return;
  gState.endAtBytes = gState.readCount + scansLeft * gState.channels * kSampleBytes;
  gState.endInError = error;
  gState.nowNs = std::max(gState.nowNs, TimeOfBytes(gState.endAtBytes));
  Update();
}
void EndWithError(std::uint64_t scansLeft) {
  EndAfter(scansLeft, true);
}
void EndOfAcquisition(std::uint64_t scansLeft) {
  EndAfter(scansLeft, false);
}

std::uint64_t CommandStartNs() {
  return gState.startNs;
}
std::uint64_t BytesRead() {
  return gState.readCount;
}

bool Busy() {
  return gState.busyFd >= 0;
}
bool Running() {
  Update();
  return gState.running;
}
double LastWrittenVolts() {
  return gState.lastOut;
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
using ClockFn = int (*)(clockid_t, struct timespec*);
using SleepFn = int (*)(clockid_t, int, const struct timespec*, struct timespec*);
ReadFn realRead;
CloseFn realClose;
IoctlFn realIoctl;
PollFn realPoll;
OpenFn realOpen, realOpen64;
OpenatFn realOpenat;
MmapFn realMmap;
MunmapFn realMunmap;
ClockFn realClock;
SleepFn realSleep;

bool ModelPollSet(struct pollfd* fds, nfds_t count) {
  if (count == 0) return false;
  for (nfds_t i = 0; i < count; ++i)
    if (!IsModelFd(fds[i].fd)) return false;
  return true;
}

unsigned OpenMode(int flags, va_list args) {
  return (flags & 0100 /* O_CREAT */) || (flags & 020200000 /* O_TMPFILE */) ? va_arg(args, unsigned) : 0u;
}
}  // namespace

extern "C" {

void* malloc(size_t size) {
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
    if (gState.busyFd == fd) BecomeNonBusy();
    for (int& f : gState.openFds)
      if (f == fd) f = -1;
  }
  return Next(realClose, "close")(fd);
}

int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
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
  if (gState.installed && clock == CLOCK_MONOTONIC) {
    t->tv_sec = static_cast<time_t>(gState.nowNs / 1000000000ull);
    t->tv_nsec = static_cast<long>(gState.nowNs % 1000000000ull);
    return 0;
  }
  return Next(realClock, "clock_gettime")(clock, t);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* request, struct timespec* remain) {
  if (gState.installed && clock == CLOCK_MONOTONIC) {
    ++gState.count.sleeps;
    CountCallWithoutData();
    const std::uint64_t ns = static_cast<std::uint64_t>(request->tv_sec) * 1000000000ull +
                             static_cast<std::uint64_t>(request->tv_nsec);
    if (flags & TIMER_ABSTIME)
      gState.nowNs = std::max(gState.nowNs, ns);
    else
      gState.nowNs += ns;
    if (remain) *remain = timespec{};
    return 0;
  }
  return Next(realSleep, "clock_nanosleep")(clock, flags, request, remain);
}

}  // extern "C"
