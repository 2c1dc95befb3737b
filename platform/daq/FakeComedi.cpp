/*
 * Simulates comedilib for tests: the ComediCalls table points at static Impl functions, and each
 * acts on the one FakeComedi that the most recent constructor registered as active. A device
 * handle is the address of its Device entry cast to comedi_t*, and its file descriptor is 100 plus
 * its index. A streaming command starts a clock from which Poll, BufferContents and Read work out
 * how many scans have reached the buffer; Update ends the command when the waiting scans pass the
 * buffer's capacity, and Read turns each scan into codes from the volts that Respond gives for the
 * last output. Time is either a virtual nanosecond count that waits move forward, or steady_clock
 * since construction; fields such as LateAtRead, VanishAtRead, SilentFromRead, TimeoutAtRead and
 * RunawayPolls inject events keyed to the count of data reads.
 */
#include "FakeComedi.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>

namespace Daq {

namespace {
// The instance every Impl call dereferences: set by each constructor and cleared only by the
// destructor of that same instance, so one FakeComedi must exist while calls are made.
FakeComedi* active = nullptr;
// Device k has descriptor kFirstFd + k; Read accepts only the descriptor of the running device.
constexpr int kFirstFd = 100;
}  // namespace

struct FakeComedi::Impl {
  static FakeComedi& F() { return *active; }

  // Linear search over devices_, so a pointer that is no Device's address gives -1; handles follow
  // the vector's storage and are only meaningful while devices_ is not reallocated.
  static int IndexOf(comedi_t* dev) {
    FakeComedi& f = F();
    for (std::size_t k = 0; k < f.devices_.size(); ++k)
      if (reinterpret_cast<comedi_t*>(&f.devices_[k]) == dev) return static_cast<int>(k);
    return -1;
  }
  static Subdevice* Sub(comedi_t* dev, unsigned subdevice) {
    const int d = IndexOf(dev);
    if (d < 0) return nullptr;
    auto& subs = F().devices_[static_cast<std::size_t>(d)].subdevices;
    return subdevice < subs.size() ? &subs[subdevice] : nullptr;
  }
  // Sets both the fake's errno_ (what Errno reports) and the process errno, and returns -1 as a
  // failing comedilib call does.
  static int Error(int e) {
    F().errno_ = e;
    errno = e;
    return -1;
  }
  // Sets ENODEV only when the card has gone; otherwise errno is left as it was.
  static bool Gone() {
    if (F().gone_) {
      F().errno_ = ENODEV;
      errno = ENODEV;
    }
    return F().gone_;
  }

  // An unknown path sets errno_ to ENOENT but leaves the process errno untouched; every successful
  // open raises openHandles_.
  static comedi_t* Open(const char* path) {
    FakeComedi& f = F();
    for (Device& d : f.devices_) {
      if (d.path == path) {
        ++f.openHandles_;
        return reinterpret_cast<comedi_t*>(&d);
      }
    }
    f.errno_ = ENOENT;
    return nullptr;
  }
  static int Close(comedi_t* dev) {
    if (IndexOf(dev) < 0) return Error(EINVAL);
    --F().openHandles_;
    return 0;
  }
  static const char* BoardName(comedi_t* dev) {
    const int d = IndexOf(dev);
    return d < 0 ? nullptr : F().devices_[static_cast<std::size_t>(d)].board.c_str();
  }
  // Scans from `start` on, so a caller can step past earlier matches; no match gives ENODEV.
  static int FindSubdevice(comedi_t* dev, int type, unsigned start) {
    const int d = IndexOf(dev);
    if (d < 0) return Error(EINVAL);
    const auto& subs = F().devices_[static_cast<std::size_t>(d)].subdevices;
    for (std::size_t k = start; k < subs.size(); ++k)
      if (subs[k].type == type) return static_cast<int>(k);
    return Error(ENODEV);
  }
  // For the subdevice running the command, each query is counted and first runs Update, so
  // SDF_RUNNING drops as soon as the buffer has overflowed while SDF_BUSY stays until the buffer
  // is drained.
  static int Flags(comedi_t* dev, unsigned subdevice) {
    const Subdevice* s = Sub(dev, subdevice);
    if (!s) return Error(EINVAL);
    FakeComedi& f = F();
    if (Gone()) return -1;
    int flags = s->flags;
    if (IndexOf(dev) == f.runningDevice_ && subdevice == f.runningSubdevice_) {
      ++f.stateQueries_;
      Update();
      if (f.running_) flags |= SDF_RUNNING;
      if (f.busy_) flags |= SDF_BUSY | SDF_BUSY_OWNER;
    }
    return flags;
  }
  static int NChannels(comedi_t* dev, unsigned subdevice) {
    const Subdevice* s = Sub(dev, subdevice);
    return s ? static_cast<int>(s->channels) : Error(EINVAL);
  }
  static int NRanges(comedi_t* dev, unsigned subdevice, unsigned) {
    const Subdevice* s = Sub(dev, subdevice);
    return s ? static_cast<int>(s->ranges.size()) : Error(EINVAL);
  }
  static comedi_range* Range(comedi_t* dev, unsigned subdevice, unsigned, unsigned range) {
    Subdevice* s = Sub(dev, subdevice);
    return s && range < s->ranges.size() ? &s->ranges[range] : nullptr;
  }
  static lsampl_t MaxData(comedi_t* dev, unsigned subdevice, unsigned) {
    const Subdevice* s = Sub(dev, subdevice);
    return s ? s->maxdata : 0;
  }
  // No calibration file exists and SoftcalConverter always fails, so a polynomial comes only from
  // a subdevice marked calibrated, through HardcalConverter.
  static char* CalibrationPath(comedi_t*) { return nullptr; }
  static comedi_calibration_t* ParseCalibration(const char*) { return nullptr; }
  static void CleanupCalibration(comedi_calibration_t*) {}
  static int SoftcalConverter(unsigned, unsigned, unsigned, enum comedi_conversion_direction,
                              const comedi_calibration_t*, comedi_polynomial_t*) {
    return -1;
  }
  static int HardcalConverter(comedi_t* dev, unsigned subdevice, unsigned, unsigned,
                              enum comedi_conversion_direction, comedi_polynomial_t* polynomial) {
    const Subdevice* s = Sub(dev, subdevice);
    if (!s || !s->calibrated) return Error(EINVAL);
    *polynomial = s->polynomial;
    return 0;
  }

  // Volts of scan `scan` on every input channel, as codes of the ranges in the channel list.
  static void ScanCodes(const Subdevice& s, std::uint64_t scan, const unsigned* chanspecs, std::size_t n,
                        lsampl_t* codes) {
    FakeComedi& f = F();
    // Respond gets the scan index and the last output volts and fills up to 16 channel volts;
    // without it every channel reads 0 V. A channel number of 16 or more reads channel 0's value,
    // and a range index past the list uses range 0.
    double volts[16] = {};
    if (f.Respond) f.Respond(scan, f.lastOut_, volts);
    for (std::size_t k = 0; k < n && k < 16; ++k) {
      const unsigned range = CR_RANGE(chanspecs[k]);
      codes[k] = Code(volts[CR_CHAN(chanspecs[k]) < 16 ? CR_CHAN(chanspecs[k]) : 0],
                      s.ranges[range < s.ranges.size() ? range : 0], s.maxdata);
    }
  }

  // A single read takes its scan index from reads_, the counter that scripted events key on, and
  // it replaces the channel list with this one channel.
  static int DataRead(comedi_t* dev, unsigned subdevice, unsigned channel, unsigned range, unsigned aref,
                      lsampl_t* data) {
    if (Gone()) return -1;
    const Subdevice* s = Sub(dev, subdevice);
    if (!s || s->type != COMEDI_SUBD_AI || channel >= s->channels) return Error(EINVAL);
    FakeComedi& f = F();
    f.chanlist_.assign(1, CR_PACK(channel, range, aref));
    const unsigned spec = CR_PACK(channel, range, aref);
    ScanCodes(*s, f.reads_++, &spec, 1, data);
    return 1;
  }
  // Every valid write keeps its range and code, but only channel 0 sets lastOut_, the voltage fed
  // back to Respond, and only channel 0 is recorded.
  static int DataWrite(comedi_t* dev, unsigned subdevice, unsigned channel, unsigned range, unsigned,
                       lsampl_t data) {
    if (Gone()) return -1;
    const Subdevice* s = Sub(dev, subdevice);
    if (!s || s->type != COMEDI_SUBD_AO || channel >= s->channels || range >= s->ranges.size())
      return Error(EINVAL);
    FakeComedi& f = F();
    f.lastWriteRange_ = range;
    f.lastWrittenCode_ = data;
    if (channel == 0) {
      f.lastOut_ = Volts(data, s->ranges[range], s->maxdata);
      if (f.RecordWrites) f.written_.push_back(f.lastOut_);
    }
    return 1;
  }
  // Builds a two-scan timed command over n channels and leaves chanlist null for the caller to
  // fill; Command does not look at stop_src, so scans keep coming until Cancel or an overflow.
  static int GenericTimed(comedi_t* dev, unsigned subdevice, comedi_cmd* cmd, unsigned n, unsigned periodNs) {
    const Subdevice* s = Sub(dev, subdevice);
    if (!s || s->type != COMEDI_SUBD_AI) return Error(EINVAL);
    std::memset(cmd, 0, sizeof *cmd);
    cmd->subdev = subdevice;
    cmd->start_src = TRIG_NOW;
    cmd->scan_begin_src = TRIG_TIMER;
    cmd->scan_begin_arg = periodNs;
    cmd->convert_src = TRIG_TIMER;
    cmd->scan_end_src = TRIG_COUNT;
    cmd->scan_end_arg = n;
    cmd->stop_src = TRIG_COUNT;
    cmd->stop_arg = 2;
    cmd->chanlist_len = n;
    return 0;
  }
  // With a timer step above 1, a period off the step is raised to the next multiple and 4 is
  // returned for an adjusted argument; e.g. step 50 and 1020 ns become 1050 ns.
  static int CommandTest(comedi_t* dev, comedi_cmd* cmd) {
    FakeComedi& f = F();
    if (f.FailCommand) return Error(EINVAL);
    const Subdevice* s = Sub(dev, cmd->subdev);
    if (!s || cmd->scan_begin_src != TRIG_TIMER || cmd->scan_begin_arg == 0) return Error(EINVAL);
    if (f.TimerStepNs > 1 && cmd->scan_begin_arg % f.TimerStepNs != 0) {
      cmd->scan_begin_arg = (cmd->scan_begin_arg / f.TimerStepNs + 1) * f.TimerStepNs;
      return 4;  // an argument was adjusted
    }
    return 0;
  }
  // Scans fall due at each multiple of periodNs_ after startNs_; silence and the error state are
  // reset, and a command while another is busy gets EBUSY.
  static int Command(comedi_t* dev, comedi_cmd* cmd) {
    FakeComedi& f = F();
    if (Gone()) return -1;
    const int d = IndexOf(dev);
    if (d < 0 || f.FailCommand) return Error(EINVAL);
    if (f.busy_) return Error(EBUSY);
    f.running_ = true;
    f.busy_ = true;
    f.inError_ = false;
    f.silent_ = false;
    f.endedAtScan_ = f.silentAtScan_ = 0;
    f.pollsSinceData_ = 0;
    ++f.commands_;
    f.runningDevice_ = d;
    f.runningSubdevice_ = cmd->subdev;
    f.periodNs_ = cmd->scan_begin_arg;
    f.startNs_ = f.NowNs();
    f.scansTaken_ = 0;
    f.chanlist_.assign(cmd->chanlist, cmd->chanlist + cmd->chanlist_len);
    return 0;
  }
  static int Cancel(comedi_t*, unsigned) {
    FakeComedi& f = F();
    // The kernel empties the buffer and frees the subdevice.
    f.running_ = f.busy_ = f.inError_ = false;
    // Freezing the count at the scans already taken leaves nothing waiting, so the buffer reads
    // empty at once.
    f.endedAtScan_ = f.scansTaken_;
    return 0;
  }
  // Four bytes per channel with SDF_LSAMPL, two otherwise; e.g. three 16-bit channels make a
  // 6-byte scan.
  static std::size_t ScanBytes() {
    FakeComedi& f = F();
    const Subdevice& s =
        f.devices_[static_cast<std::size_t>(f.runningDevice_)].subdevices[f.runningSubdevice_];
    return f.chanlist_.size() * ((s.flags & SDF_LSAMPL) ? sizeof(lsampl_t) : sizeof(sampl_t));
  }
  static std::uint64_t ScansDue() {
    FakeComedi& f = F();
    const std::uint64_t now = f.NowNs();
    // Scan k is due once k+1 periods have passed; e.g. period 100000 ns and 350000 ns since start
    // give 3.
    return now >= f.startNs_ ? (now - f.startNs_) / f.periodNs_ : 0;
  }
  // Scans that have reached the buffer so far.
  static std::uint64_t ScansMade() {
    FakeComedi& f = F();
    if (!f.running_) return f.endedAtScan_;
    const std::uint64_t due = ScansDue();
    // A silent card stops adding scans at the count due when it fell silent.
    return f.silent_ && f.silentAtScan_ < due ? f.silentAtScan_ : due;
  }
  static std::uint64_t ScansWaiting() {
    FakeComedi& f = F();
    const std::uint64_t made = ScansMade();
    return made > f.scansTaken_ ? made - f.scansTaken_ : 0;
  }
  static std::size_t PartBytes() {
    FakeComedi& f = F();
    // Half a scan's bytes that BufferContents and Poll report but that Read, which hands over only
    // whole scans, never delivers.
    return f.busy_ && f.silent_ && f.SilentMidScan ? ScanBytes() / 2 : 0;
  }
  // What the clock brought since the last call: the command ends when its buffer would overflow.
  static void Update() {
    FakeComedi& f = F();
    if (!f.running_) return;
    // E.g. 4096 buffer bytes and 6-byte scans hold 682 scans; more waiting ends the command in
    // error, keeping only the scans the buffer held.
    const std::uint64_t capacity = f.BufferBytes / ScanBytes();
    if (ScansWaiting() > capacity) {
      f.running_ = false;
      f.inError_ = true;
      f.endedAtScan_ = f.scansTaken_ + capacity;
      ++f.overflows_;
    }
  }
  // The buffer is empty and the command has ended: the subdevice is freed, and an end in error is said
  // once, by EPIPE.
  static int EndOfData() {
    FakeComedi& f = F();
    f.busy_ = false;
    if (f.inError_) {
      f.inError_ = false;
      return Error(EPIPE);
    }
    return 0;
  }
  // All three events key on reads_: LateAtRead jumps the virtual clock LateScans periods once, at
  // that exact count (a real-time clock is not moved), VanishAtRead makes the card gone from that
  // count on, and SilentFromRead freezes the scan count at what is then due.
  static void MaybeFallBehind() {
    FakeComedi& f = F();
    if (f.LateAtRead >= 0 && f.lateAppliedAt_ != f.LateAtRead &&
        f.reads_ == static_cast<std::uint64_t>(f.LateAtRead)) {
      f.lateAppliedAt_ = f.LateAtRead;
      f.virtualNs_ += f.LateScans * f.periodNs_;
    }
    if (f.VanishAtRead >= 0 && f.reads_ >= static_cast<std::uint64_t>(f.VanishAtRead)) f.gone_ = true;
    if (f.running_ && !f.silent_ && f.SilentFromRead >= 0 &&
        f.reads_ >= static_cast<std::uint64_t>(f.SilentFromRead)) {
      f.silent_ = true;
      f.silentAtScan_ = ScansDue();
    }
  }
  static int BufferContents(comedi_t*, unsigned) {
    FakeComedi& f = F();
    ++f.contentsQueries_;
    // Scripted events are checked only once a command has been issued, and before the gone test so
    // a vanish takes effect in this same call.
    if (f.runningDevice_ >= 0) MaybeFallBehind();
    if (Gone()) return -1;
    if (!f.busy_) return 0;
    Update();
    const std::uint64_t waiting = ScansWaiting();
    // Drained and ended: reports 0, or -1 with EPIPE once after an overflow, and frees the
    // subdevice.
    if (waiting == 0 && PartBytes() == 0 && !f.running_) return EndOfData();
    return static_cast<int>(waiting * ScanBytes() + PartBytes());
  }
  static int BufferSize(comedi_t* dev, unsigned subdevice) {
    return Sub(dev, subdevice) ? static_cast<int>(F().BufferBytes) : Error(EINVAL);
  }
  static int Fileno(comedi_t* dev) {
    const int d = IndexOf(dev);
    return d < 0 ? Error(EINVAL) : kFirstFd + d;
  }
  static int Errno() { return F().errno_; }
  static std::uint64_t Monotonic() { return F().NowNs(); }
  static const char* StrError(int e) { return std::strerror(e); }
  // Waits as long as `ns`: the virtual clock moves on, the real-time one is slept through.
  static void Wait(std::uint64_t ns) {
    FakeComedi& f = F();
    if (f.RealTimeClock) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
    } else {
      f.virtualNs_ += ns;
    }
  }
  static int Poll(struct pollfd* fds, nfds_t count, int timeoutMs) {
    FakeComedi& f = F();
    if (count != 1) return Error(EINVAL);
    ++f.polls_;
    // More than RunawayPolls polls without a data-bearing read between them make the card gone;
    // Read resets the count.
    if (f.RunawayPolls > 0 && ++f.pollsSinceData_ > f.RunawayPolls) f.gone_ = true;
    fds[0].revents = 0;
    if (f.gone_) {
      fds[0].revents = POLLERR;
      return 1;
    }
    Update();
    // As the kernel has it: readable when the subdevice is not busy, no longer runs, or holds data.
    if (!f.busy_ || !f.running_ || ScansWaiting() > 0 || PartBytes() > 0) {
      // Readable with no scan waiting still costs ImmediatePollNs, so a loop polling an ended or
      // idle card moves time forward.
      if (ScansWaiting() == 0) Wait(f.ImmediatePollNs);
      fds[0].revents = POLLIN;
      return 1;
    }
    // Reports one timeout (0) when reads_ reaches TimeoutAtRead, then never again for that count.
    if (f.TimeoutAtRead >= 0 && f.timeoutAppliedAt_ != f.TimeoutAtRead &&
        f.reads_ == static_cast<std::uint64_t>(f.TimeoutAtRead)) {
      f.timeoutAppliedAt_ = f.TimeoutAtRead;
      return 0;
    }
    if (f.silent_) {
      // A silent card lets the whole timeout pass and reports none ready; a negative, endless
      // timeout waits nothing.
      Wait(timeoutMs >= 0 ? static_cast<std::uint64_t>(timeoutMs) * 1000000u : 0);
      return 0;
    }
    // Waits for the tick of the next scan not yet taken; e.g. start 0, period 1000 ns and 4 scans
    // taken give 5000 ns.
    const std::uint64_t next = f.startNs_ + (f.scansTaken_ + 1) * f.periodNs_;
    if (f.NowNs() < next) {
      if (f.RealTimeClock) {
        std::this_thread::sleep_until(f.origin_ + std::chrono::nanoseconds(next));
      } else {
        f.virtualNs_ = next;
      }
    }
    fds[0].revents = POLLIN;
    return 1;
  }
  // Hands over the lesser of what fits in `bytes` and what is waiting, in whole scans; with none,
  // EAGAIN while running, otherwise the end-of-data result.
  static ssize_t Read(int fd, void* buffer, size_t bytes) {
    FakeComedi& f = F();
    if (Gone()) return -1;
    if (f.runningDevice_ < 0 || fd != kFirstFd + f.runningDevice_) return Error(EBADF);
    if (!f.busy_) return 0;
    Update();
    const std::size_t scanBytes = ScanBytes();
    const std::uint64_t waiting = ScansWaiting();
    std::uint64_t scans = bytes / scanBytes;
    if (scans > waiting) scans = waiting;
    if (scans == 0) return f.running_ ? Error(EAGAIN) : EndOfData();
    f.pollsSinceData_ = 0;
    const Subdevice& s =
        f.devices_[static_cast<std::size_t>(f.runningDevice_)].subdevices[f.runningSubdevice_];
    const bool wide = s.flags & SDF_LSAMPL;
    auto* out = static_cast<unsigned char*>(buffer);
    for (std::uint64_t k = 0; k < scans; ++k) {
      lsampl_t codes[16] = {};
      ScanCodes(s, f.scansTaken_, f.chanlist_.data(), f.chanlist_.size(), codes);
      for (std::size_t c = 0; c < f.chanlist_.size(); ++c) {
        if (wide) {
          std::memcpy(out, &codes[c], sizeof(lsampl_t));
          out += sizeof(lsampl_t);
        } else {
          const auto v = static_cast<sampl_t>(codes[c]);
          std::memcpy(out, &v, sizeof v);
          out += sizeof v;
        }
      }
      ++f.scansTaken_;
    }
    // Lateness is kept only up to the capacity reserved beforehand, so push_back never reallocates
    // inside a read; e.g. 3 scans read leaving 10 taken puts the oldest, scan 7, due at start plus
    // 8 periods.
    if (f.RecordLateness && f.LatenessNs.size() < f.LatenessNs.capacity()) {
      // Against the tick the loop waited for: the oldest scan of this read.
      const std::uint64_t due = f.startNs_ + (f.scansTaken_ - scans + 1) * f.periodNs_;
      f.LatenessNs.push_back(static_cast<std::int64_t>(f.NowNs()) - static_cast<std::int64_t>(due));
    }
    // Only reads that delivered data are counted, and that count drives the scripted events.
    ++f.reads_;
    return static_cast<ssize_t>(scans * scanBytes);
  }
};

namespace {
// Positional initialisation: the entries must stay in the order of ComediCalls' fields.
const ComediCalls kFakeCalls{
    FakeComedi::Impl::Open,
    FakeComedi::Impl::Close,
    FakeComedi::Impl::BoardName,
    FakeComedi::Impl::FindSubdevice,
    FakeComedi::Impl::Flags,
    FakeComedi::Impl::NChannels,
    FakeComedi::Impl::NRanges,
    FakeComedi::Impl::Range,
    FakeComedi::Impl::MaxData,
    FakeComedi::Impl::CalibrationPath,
    FakeComedi::Impl::ParseCalibration,
    FakeComedi::Impl::CleanupCalibration,
    FakeComedi::Impl::SoftcalConverter,
    FakeComedi::Impl::HardcalConverter,
    FakeComedi::Impl::DataRead,
    FakeComedi::Impl::DataWrite,
    FakeComedi::Impl::GenericTimed,
    FakeComedi::Impl::CommandTest,
    FakeComedi::Impl::Command,
    FakeComedi::Impl::Cancel,
    FakeComedi::Impl::BufferContents,
    FakeComedi::Impl::BufferSize,
    FakeComedi::Impl::Fileno,
    FakeComedi::Impl::Errno,
    FakeComedi::Impl::StrError,
    FakeComedi::Impl::Poll,
    FakeComedi::Impl::Read,
    FakeComedi::Impl::Monotonic,
};

// One device: a 16-channel ground-referenced input with four bipolar volt ranges, a 2-channel
// output with -10..10 V and 0..10 V, and a digital subdevice; other fields keep their defaults.
std::vector<FakeComedi::Device> DefaultDevices() {
  FakeComedi::Device d;
  FakeComedi::Subdevice ai;
  ai.type = COMEDI_SUBD_AI;
  ai.flags = SDF_GROUND;
  ai.channels = 16;
  ai.ranges = {{-10, 10, UNIT_volt}, {-5, 5, UNIT_volt}, {-1, 1, UNIT_volt}, {-0.2, 0.2, UNIT_volt}};
  FakeComedi::Subdevice ao;
  ao.type = COMEDI_SUBD_AO;
  ao.flags = SDF_GROUND;
  ao.channels = 2;
  ao.ranges = {{-10, 10, UNIT_volt}, {0, 10, UNIT_volt}};
  FakeComedi::Subdevice dio;
  dio.type = COMEDI_SUBD_DIO;
  d.subdevices = {ai, ao, dio};
  return {d};
}
}  // namespace

FakeComedi::FakeComedi() : FakeComedi(DefaultDevices()) {}

// Registers this instance as the one all calls use, replacing any earlier one; the real-time clock
// counts from here.
FakeComedi::FakeComedi(std::vector<Device> devices)
    : devices_(std::move(devices)), origin_(std::chrono::steady_clock::now()) {
  active = this;
}

// An instance that has been replaced leaves the newer one registered.
FakeComedi::~FakeComedi() {
  if (active == this) active = nullptr;
}

const ComediCalls& FakeComedi::Calls() const {
  return kFakeCalls;
}

std::uint64_t FakeComedi::NowNs() const {
  if (!RealTimeClock) return virtualNs_;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - origin_)
          .count());
}

// Linear map onto 0..maxdata, rounded half away from zero and clamped; e.g. 0 V on -10..10 with
// maxdata 65535 gives 32768, and NaN gives 0 through the negated test.
lsampl_t FakeComedi::Code(double volts, const comedi_range& range, lsampl_t maxdata) {
  const double code =
      std::round((volts - range.min) / (range.max - range.min) * static_cast<double>(maxdata));
  if (!(code >= 0)) return 0;
  if (code > static_cast<double>(maxdata)) return maxdata;
  return static_cast<lsampl_t>(code);
}

// The inverse map, unclamped; e.g. code 32768 on -10..10 with maxdata 65535 gives about 0.00015 V.
double FakeComedi::Volts(lsampl_t code, const comedi_range& range, lsampl_t maxdata) {
  return range.min + (range.max - range.min) * static_cast<double>(code) / static_cast<double>(maxdata);
}

}  // namespace Daq
