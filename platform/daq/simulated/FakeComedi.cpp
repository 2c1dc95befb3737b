/*
 * Answers comedilib's calls for tests from a set of simulated devices, reaching the live
 * FakeComedi through a global pointer that its constructor sets. A comedi_t* handle is the address
 * of a Device in devices_, and a descriptor is kFirstFd plus that device's index. Before each
 * answer, Core() copies the test's settings into the ComediCoreModel, which then runs the command,
 * buffer, poll and detach. Read takes a byte range from the core, Copy fills it with codes made
 * per scan by Respond, and then the core consumes those bytes. Injected faults are keyed on
 * reads_, and each is marked applied once.
 */
#include "FakeComedi.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

namespace Daq {

namespace {
// The instance every table function reaches. The latest constructor sets it and its own destructor
// clears it, so a FakeComedi must be alive before any table call.
FakeComedi* active = nullptr;
// Device k reads through descriptor kFirstFd + k, so device 0 is descriptor 100, and Read checks a
// descriptor against that sum.
constexpr int kFirstFd = 100;
// The program under test, as the core tells the holder of a subdevice apart.
constexpr ComediCoreModel::Owner kProgram = 1;
}  // namespace

// The plain functions that fill the ComediCalls table; each has static storage and works on the
// fake that F() returns.
struct FakeComedi::Impl {
  static FakeComedi& F() { return *active; }

  // Handles are element addresses, so devices_ must not be resized while a handle is in use; a
  // pointer not found in devices_ gives -1.
  static int IndexOf(comedi_t* dev) {
    FakeComedi& f = F();
    for (std::size_t k = 0; k < f.devices_.size(); ++k)
      if (reinterpret_cast<comedi_t*>(&f.devices_[k]) == dev) return static_cast<int>(k);
    return -1;
  }
  // Gives nullptr both for an unknown handle and for a subdevice index past the device's list.
  static Subdevice* Sub(comedi_t* dev, unsigned subdevice) {
    const int d = IndexOf(dev);
    if (d < 0) return nullptr;
    auto& subs = F().devices_[static_cast<std::size_t>(d)].subdevices;
    return subdevice < subs.size() ? &subs[subdevice] : nullptr;
  }
  // Sets both the value Errno() reports and C errno, and returns -1 so callers can return it
  // directly.
  static int Error(int e) {
    F().errno_ = e;
    errno = e;
    return -1;
  }
  // Latches: once the core reports a detach, gone_ stays true, and Core() then detaches the core
  // again on every call, so the two never disagree.
  static bool Gone() {
    if (F().core_.Detached()) F().gone_ = true;
    if (F().gone_) {
      F().errno_ = ENODEV;
      errno = ENODEV;
    }
    return F().gone_;
  }

  // Repeated opens of one path give the same handle and each adds to openHandles_; an unknown path
  // sets only errno_, not C errno.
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
  // Close validates the handle and nothing more; the device stays usable through its handle.
  static int Close(comedi_t* dev) {
    if (IndexOf(dev) < 0) return Error(EINVAL);
    --F().openHandles_;
    return 0;
  }
  static const char* BoardName(comedi_t* dev) {
    const int d = IndexOf(dev);
    return d < 0 ? nullptr : F().devices_[static_cast<std::size_t>(d)].board.c_str();
  }
  // Searches from `start` inclusive: on the default device, COMEDI_SUBD_AO from 0 gives 1 and from
  // 2 gives ENODEV.
  static int FindSubdevice(comedi_t* dev, int type, unsigned start) {
    const int d = IndexOf(dev);
    if (d < 0) return Error(EINVAL);
    const auto& subs = F().devices_[static_cast<std::size_t>(d)].subdevices;
    for (std::size_t k = start; k < subs.size(); ++k)
      if (subs[k].type == type) return static_cast<int>(k);
    return Error(ENODEV);
  }
  // The flags COMEDI_SUBDINFO gives for `subdevice`, with the command's run state.
  static int KernelFlags(int device, unsigned subdevice, const Subdevice& s) {
    FakeComedi& f = F();
    int flags = s.flags;
    if (f.core_.analog.softCalibrated && (s.type == COMEDI_SUBD_AI || s.type == COMEDI_SUBD_AO))
      flags |= SDF_SOFT_CALIBRATED;
    // Run flags come only from the subdevice that holds the last started command, and only those
    // queries count in stateQueries_.
    if (device == f.runningDevice_ && subdevice == f.runningSubdevice_) {
      ++f.stateQueries_;
      flags |= static_cast<int>(f.core_.RunFlags(kProgram));
    }
    return flags;
  }
  // comedilib's comedi_get_subdevice_flags: a COMEDI_SUBDINFO into memory it allocates and frees.
  static int Flags(comedi_t* dev, unsigned subdevice) {
    const Subdevice* s = Sub(dev, subdevice);
    if (!s) return Error(EINVAL);
    FakeComedi& f = F();
    // Both counters rise before the detach check, so a call on a gone device still counts an
    // allocation and an ioctl.
    ++f.libraryAllocations_;
    ++f.ioctls_;
    if (Gone()) return -1;
    return KernelFlags(IndexOf(dev), subdevice, *s);
  }
  static int NSubdevices(comedi_t* dev) {
    const int d = IndexOf(dev);
    return d < 0 ? Error(EINVAL)
                 : static_cast<int>(F().devices_[static_cast<std::size_t>(d)].subdevices.size());
  }
  // The COMEDI_SUBDINFO ioctl into the caller's storage.
  static int SubdeviceInfo(comedi_t* dev, comedi_subdinfo* info) {
    const int d = IndexOf(dev);
    if (d < 0 || !info) return Error(EINVAL);
    FakeComedi& f = F();
    ++f.ioctls_;
    if (Gone()) return -1;
    const auto& subs = f.devices_[static_cast<std::size_t>(d)].subdevices;
    // Writes one entry per subdevice, so `info` must hold NSubdevices(dev) entries.
    for (std::size_t k = 0; k < subs.size(); ++k) {
      info[k] = comedi_subdinfo{};
      info[k].type = static_cast<unsigned>(subs[k].type);
      info[k].n_chan = subs[k].channels;
      info[k].maxdata = subs[k].maxdata;
      info[k].subd_flags = static_cast<unsigned>(KernelFlags(d, static_cast<unsigned>(k), subs[k]));
    }
    return 0;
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
  // Where comedilib looks for the device's calibration file: named by the driver, the board (a '/' made
  // '-') and the device's minor number.
  static std::string DefaultCalibrationPath(const Device& d) {
    // Example: board "simulated board" on "/dev/comedi0" gives ".../simulated_simulated
    // board_comedi0"; the suffix is the trailing digits of the path, or empty when it has none.
    std::string board = d.board;
    std::replace(board.begin(), board.end(), '/', '-');
    return "/var/lib/comedi/calibrations/simulated_" + board + "_comedi" +
           d.path.substr(d.path.find_last_not_of("0123456789") + 1);
  }
  static char* CalibrationPath(comedi_t* dev) {
    const int d = IndexOf(dev);
    if (d < 0) return nullptr;
    // The string comes from strdup, so the caller owns it and must free it.
    return strdup(DefaultCalibrationPath(F().devices_[static_cast<std::size_t>(d)]).c_str());
  }
  // The parsed file stands for the device it was written for; it exists only where the test wrote one.
  static comedi_calibration_t* ParseCalibration(const char* path) {
    FakeComedi& f = F();
    if (f.core_.analog.softCalibrated && f.core_.analog.calibrationFile && path)
      for (Device& d : f.devices_)
        if (DefaultCalibrationPath(d) == path) return reinterpret_cast<comedi_calibration_t*>(&d);
    Error(ENOENT);
    return nullptr;
  }
  static void CleanupCalibration(comedi_calibration_t*) {}
  static int SoftcalConverter(unsigned subdevice, unsigned, unsigned range,
                              enum comedi_conversion_direction direction, const comedi_calibration_t* file,
                              comedi_polynomial_t* polynomial) {
    const auto* d = reinterpret_cast<const Device*>(file);
    if (!d || subdevice >= d->subdevices.size()) return -1;
    const Subdevice& s = d->subdevices[subdevice];
    if (range >= s.ranges.size()) return -1;
    const comedi_range& r = s.ranges[range];
    const ComediCoreModel& core = F().core_;
    // Only input-to-physical and output-from-physical give a polynomial; any other pairing returns
    // -1 without setting errno.
    if (s.type == COMEDI_SUBD_AI && direction == COMEDI_TO_PHYSICAL) {
      *polynomial = core.InputToPhysical(r.min, r.max, s.maxdata);
      return 0;
    }
    if (s.type == COMEDI_SUBD_AO && direction == COMEDI_FROM_PHYSICAL) {
      *polynomial = core.OutputFromPhysical(r.min, r.max, s.maxdata);
      return 0;
    }
    return -1;
  }
  static int HardcalConverter(comedi_t* dev, unsigned subdevice, unsigned, unsigned,
                              enum comedi_conversion_direction, comedi_polynomial_t* polynomial) {
    // Channel, range and direction are ignored: each calibrated subdevice has one polynomial.
    const Subdevice* s = Sub(dev, subdevice);
    if (!s || !s->calibrated) return Error(EINVAL);
    *polynomial = s->polynomial;
    return 0;
  }

  // Volts of scan `scan` on every input channel, as codes of the ranges in the channel list.
  static void ScanCodes(const Subdevice& s, std::uint64_t scan, const unsigned* chanspecs, std::size_t n,
                        lsampl_t* codes) {
    FakeComedi& f = F();
    // Zeroed so that channels Respond leaves unset, or all of them when Respond is empty, read 0
    // V.
    double volts[16] = {};
    if (f.Respond) f.Respond(scan, f.lastOut_, volts);
    for (std::size_t k = 0; k < n && k < 16; ++k) {
      const unsigned range = CR_RANGE(chanspecs[k]);
      // A range index past the list falls back to range 0, and a channel of 16 or more reads
      // channel 0's volts.
      const comedi_range& r = s.ranges[range < s.ranges.size() ? range : 0];
      codes[k] = f.core_.InputCode(volts[CR_CHAN(chanspecs[k]) < 16 ? CR_CHAN(chanspecs[k]) : 0], r.min,
                                   r.max, s.maxdata);
    }
  }

  static int DataRead(comedi_t* dev, unsigned subdevice, unsigned channel, unsigned range, unsigned aref,
                      lsampl_t* data) {
    if (Gone()) return -1;
    const Subdevice* s = Sub(dev, subdevice);
    if (!s || s->type != COMEDI_SUBD_AI || channel >= s->channels) return Error(EINVAL);
    FakeComedi& f = F();
    // A one-shot read replaces the channel list, so ChannelList shows its range. It also uses
    // reads_ as its scan index and advances it, shifting the read numbers the injected faults are
    // keyed on.
    f.chanlist_.assign(1, CR_PACK(channel, range, aref));
    const unsigned spec = CR_PACK(channel, range, aref);
    ScanCodes(*s, f.reads_++, &spec, 1, data);
    return 1;
  }
  static int DataWrite(comedi_t* dev, unsigned subdevice, unsigned channel, unsigned range, unsigned,
                       lsampl_t data) {
    if (Gone()) return -1;
    const Subdevice* s = Sub(dev, subdevice);
    if (!s || s->type != COMEDI_SUBD_AO || channel >= s->channels || range >= s->ranges.size())
      return Error(EINVAL);
    FakeComedi& f = F();
    f.lastWriteRange_ = range;
    f.lastWrittenCode_ = data;
    // Only channel 0 drives what Respond sees and what WrittenVolts records; writes to other
    // channels update just the last range and code.
    if (channel == 0) {
      f.lastOut_ = f.core_.OutputVolts(data, s->ranges[range].min, s->ranges[range].max, s->maxdata);
      if (f.RecordWrites) f.written_.push_back(f.lastOut_);
    }
    return 1;
  }
  // comedilib's comedi_get_cmd_generic_timed: the board's sources (a test of a command asking for any), the
  // first timing of its list the board has - scans following conversions timed at the period over the
  // channels, a burst of conversions at a scan timer, or both timed - a counted end where the board has one,
  // and the board's test, once more when it corrected an argument.
  static int GenericTimed(comedi_t* dev, unsigned subdevice, comedi_cmd* cmd, unsigned n, unsigned periodNs) {
    const Subdevice* s = Sub(dev, subdevice);
    if (!s || s->type != COMEDI_SUBD_AI || n < 1) return Error(EINVAL);
    const ComediCoreModel& core = Core();
    // Asks the board with every source set to TRIG_ANY; the test narrows each source to what the
    // board supports, and a negative result is -errno.
    std::memset(cmd, 0, sizeof *cmd);
    cmd->subdev = subdevice;
    cmd->start_src = cmd->scan_begin_src = cmd->convert_src = cmd->scan_end_src = cmd->stop_src = TRIG_ANY;
    if (const int mask = core.TestCommand(*cmd); mask < 0) return Error(-mask);
    const unsigned start = cmd->start_src, scan = cmd->scan_begin_src, convert = cmd->convert_src,
                   stop = cmd->stop_src;
    // Cleared again so that only the chosen fields are set.
    std::memset(cmd, 0, sizeof *cmd);
    cmd->subdev = subdevice;
    if (start & TRIG_NOW) {
      cmd->start_src = TRIG_NOW;
    } else if (start & TRIG_INT) {
      cmd->start_src = TRIG_INT;
    } else {
      return Error(EINVAL);
    }
    // Rounded division of the period over the channels: 3 channels at 100000 ns give (100000 + 1)
    // / 3 = 33333 ns.
    const unsigned convertNs = (periodNs + n / 2) / n;
    if ((convert & TRIG_TIMER) && (scan & TRIG_FOLLOW)) {
      cmd->convert_src = TRIG_TIMER;
      cmd->convert_arg = convertNs;
      cmd->scan_begin_src = TRIG_FOLLOW;
    } else if ((convert & TRIG_NOW) && (scan & TRIG_TIMER)) {
      cmd->convert_src = TRIG_NOW;
      cmd->scan_begin_src = TRIG_TIMER;
      cmd->scan_begin_arg = periodNs;
    } else if ((convert & TRIG_TIMER) && (scan & TRIG_TIMER)) {
      cmd->convert_src = TRIG_TIMER;
      cmd->convert_arg = convertNs;
      cmd->scan_begin_src = TRIG_TIMER;
      cmd->scan_begin_arg = periodNs;
    } else {
      return Error(EINVAL);
    }
    cmd->scan_end_src = TRIG_COUNT;
    cmd->scan_end_arg = n;
    if (stop & TRIG_COUNT) {
      cmd->stop_src = TRIG_COUNT;
      // A counted end is set to two scans.
      cmd->stop_arg = 2;
    } else if (stop & TRIG_NONE) {
      cmd->stop_src = TRIG_NONE;
    } else {
      return Error(EINVAL);
    }
    cmd->chanlist_len = n;
    int tested = core.TestCommand(*cmd);
    // A result of 3 means the board corrected an argument, so the command is tested once more with
    // that correction; 0 or 4 is accepted.
    if (tested == 3) tested = core.TestCommand(*cmd);
    return tested == 0 || tested == 4 ? 0 : Error(EINVAL);
  }
  static int CommandTest(comedi_t* dev, comedi_cmd* cmd) {
    FakeComedi& f = F();
    // FailCommand refuses the test as well as the command itself, both with EINVAL.
    if (f.FailCommand) return Error(EINVAL);
    if (!Sub(dev, cmd->subdev)) return Error(EINVAL);
    const int tested = Core().TestCommand(*cmd);
    return tested < 0 ? Error(-tested) : tested;
  }
  // The settings of the test, into the core before each of its answers.
  static ComediCoreModel& Core() {
    FakeComedi& f = F();
    ComediCoreModel& c = f.core_;
    // Runs on every call, so fields a test changes between calls take effect. Driver overwrites
    // core_.driver each time, a ChunkBytes of 0 keeps the Driver's own size, and a TimerStepNs of
    // 1 or less keeps its timebases.
    c.kernel = f.KernelModel == Kernel::Mainline ? ComediCoreModel::Kernel::Mainline
                                                 : ComediCoreModel::Kernel::Staging3;
    c.driver = f.Driver;
    if (f.ChunkBytes > 0) c.driver.chunkBytes = f.ChunkBytes;
    if (f.TimerStepNs > 1) c.driver.board.scanTimebaseNs = c.driver.board.convertTimebaseNs = f.TimerStepNs;
    c.bufferBytes = f.BufferBytes;
    c.immediatePollNs = f.ImmediatePollNs;
    c.runawayCalls = f.RunawayPolls;
    if (f.gone_) c.Detach();
    return c;
  }
  // errno of a core's answer, as the library leaves it.
  static int CoreError(int negativeErrno) { return Error(-negativeErrno); }
  static int Command(comedi_t* dev, comedi_cmd* cmd) {
    FakeComedi& f = F();
    ++f.ioctls_;
    if (Gone()) return -1;
    const int d = IndexOf(dev);
    if (d < 0 || f.FailCommand) return Error(EINVAL);
    const Subdevice* s = Sub(dev, cmd->subdev);
    if (!s) return Error(EINVAL);
    // Without SDF_LSAMPL a sample is a sampl_t; this size has to match SampleBytes for Copy to lay
    // out scans the same way.
    const std::size_t sampleBytes = (s->flags & SDF_LSAMPL) ? sizeof(lsampl_t) : sizeof(sampl_t);
    const int started = Core().Start(kProgram, *cmd, sampleBytes);
    if (started < 0) return CoreError(started);
    // Clears the cache so the new command's scan 0 is produced fresh even when the last command's
    // cached scan had the same index.
    f.cachedScan_ = ~std::uint64_t{0};
    f.runningDevice_ = d;
    f.runningSubdevice_ = cmd->subdev;
    f.scansTaken_ = 0;
    f.chanlist_.assign(cmd->chanlist, cmd->chanlist + cmd->chanlist_len);
    return 0;
  }
  static int Cancel(comedi_t*, unsigned) {
    FakeComedi& f = F();
    ++f.ioctls_;
    if (Gone()) return -1;
    const int r = Core().Cancel(kProgram);
    return r < 0 ? CoreError(r) : 0;
  }
  // Valid only after a Command has succeeded; before that runningDevice_ is -1.
  static const Subdevice& RunningSub() {
    FakeComedi& f = F();
    return f.devices_[static_cast<std::size_t>(f.runningDevice_)].subdevices[f.runningSubdevice_];
  }
  static std::size_t SampleBytes() {
    return (RunningSub().flags & SDF_LSAMPL) ? sizeof(lsampl_t) : sizeof(sampl_t);
  }
  // Example: two channels of sampl_t make a 4-byte scan.
  static std::size_t ScanBytes() { return F().chanlist_.size() * SampleBytes(); }
  static void MaybeFallBehind() {
    FakeComedi& f = F();
    ComediCoreModel& core = Core();
    // Applies once, at exactly that read: the virtual clock jumps LateScans periods, so that many
    // scans are already due.
    if (f.LateAtRead >= 0 && f.lateAppliedAt_ != f.LateAtRead &&
        f.reads_ == static_cast<std::uint64_t>(f.LateAtRead)) {
      f.lateAppliedAt_ = f.LateAtRead;
      f.virtualNs_ += f.LateScans * core.PeriodNs();
    }
    // Vanish and silence hold from the named read on, not only at it; silence is latched so the
    // core is told only once.
    if (f.VanishAtRead >= 0 && f.reads_ >= static_cast<std::uint64_t>(f.VanishAtRead)) f.gone_ = true;
    if (f.SilentFromRead >= 0 && f.reads_ >= static_cast<std::uint64_t>(f.SilentFromRead) && !f.silenced_) {
      f.silenced_ = true;
      core.FallSilent(f.SilentMidScan ? ScanBytes() / 2 : 0);
    }
    // With EndMidScan the end waits for Sleep, so it lands partway through a scan instead.
    if (!f.EndMidScan) MaybeEnd();
  }
  // The injected end of the command, at the read it names (once).
  static void MaybeEnd() {
    FakeComedi& f = F();
    auto end = [&](bool inError) {
      if (f.EndMidScan)
        Core().EndNow(inError);
      else
        Core().EndAfter(f.ScansLeftAtEnd, inError);
    };
    // If both ends name the same read, the error end is applied first.
    if (f.DriverErrorAtRead >= 0 && f.errorAppliedAt_ != f.DriverErrorAtRead &&
        f.reads_ == static_cast<std::uint64_t>(f.DriverErrorAtRead)) {
      f.errorAppliedAt_ = f.DriverErrorAtRead;
      end(true);
    }
    if (f.EndOfAcquisitionAtRead >= 0 && f.endAppliedAt_ != f.EndOfAcquisitionAtRead &&
        f.reads_ == static_cast<std::uint64_t>(f.EndOfAcquisitionAtRead)) {
      f.endAppliedAt_ = f.EndOfAcquisitionAtRead;
      end(false);
    }
  }
  // comedilib's comedi_get_buffer_contents: COMEDI_BUFINFO asking nothing to be marked read.
  static int BufferContents(comedi_t*, unsigned) {
    FakeComedi& f = F();
    ++f.contentsQueries_;
    ++f.ioctls_;
    // The injected faults run here, on the buffer query that comes before a read, and only while a
    // command has been started.
    if (f.runningDevice_ >= 0) MaybeFallBehind();
    if (Gone()) return -1;
    std::uint64_t marked = 0, waiting = 0;
    const int r = Core().BufInfo(kProgram, marked, waiting);
    if (r < 0) {
      errno = -r;
      // EPIPE becomes the library's overflow code for Errno() while C errno keeps EPIPE.
      f.errno_ = -r == EPIPE ? kComediLibBufferOverflow : -r;
      return -1;
    }
    return static_cast<int>(waiting);
  }
  static int BufferSize(comedi_t* dev, unsigned subdevice) {
    ++F().ioctls_;
    // Reports BufferBytes for any valid subdevice, whatever its type.
    return Sub(dev, subdevice) ? static_cast<int>(F().BufferBytes) : Error(EINVAL);
  }
  static int Fileno(comedi_t* dev) {
    const int d = IndexOf(dev);
    return d < 0 ? Error(EINVAL) : kFirstFd + d;
  }
  static int Errno() { return F().errno_; }
  static std::uint64_t Monotonic() { return F().NowNs(); }
  static const char* StrError(int e) {
    return e == kComediLibBufferOverflow ? "Buffer overflow" : std::strerror(e);
  }
  static void Sleep(std::uint64_t ns) {
    FakeComedi& f = F();
    ++f.sleeps_;
    ComediCoreModel& core = Core();
    // Counted as a call without data, so a loop that never gets a scan reaches RunawayPolls; an
    // EndMidScan end is applied before the clock moves, so it falls at the first sleep.
    core.CountCallWithoutData();
    if (f.EndMidScan && f.runningDevice_ >= 0) MaybeEnd();
    core.Advance(ns);
  }
  static int Poll(struct pollfd* fds, nfds_t count, int timeoutMs) {
    FakeComedi& f = F();
    // Only a single descriptor is supported.
    if (count != 1) return Error(EINVAL);
    ++f.polls_;
    fds[0].revents = 0;
    ComediCoreModel& core = Core();
    // The injected timeout returns 0 once, without moving the clock, and only while the command
    // runs with nothing available.
    if (core.Busy() && core.Running() && core.Available() == 0 && f.TimeoutAtRead >= 0 &&
        f.timeoutAppliedAt_ != f.TimeoutAtRead && f.reads_ == static_cast<std::uint64_t>(f.TimeoutAtRead)) {
      f.timeoutAppliedAt_ = f.TimeoutAtRead;
      return 0;
    }
    if (!core.Poll(kProgram, timeoutMs)) return 0;
    fds[0].revents = POLLIN;
    return 1;
  }
  // Copies `bytes` from the buffer's read position, producing each scan's codes as its first byte is read.
  static void Copy(unsigned char* out, std::uint64_t from, std::uint64_t bytes) {
    FakeComedi& f = F();
    const Subdevice& s = RunningSub();
    const std::size_t scanBytes = ScanBytes(), sampleBytes = SampleBytes();
    for (std::uint64_t k = 0; k < bytes; ++k) {
      const std::uint64_t at = from + k;
      // Example: two 16-bit channels, 4-byte scans; byte 9 is scan 2, byte 1 of the scan, the
      // second byte of sample 0. Sample bytes come out in host order.
      const std::uint64_t scan = at / scanBytes;
      if (scan != f.cachedScan_) {
        f.cachedScan_ = scan;
        f.cachedCodes_.fill(0);
        ScanCodes(s, scan, f.chanlist_.data(), f.chanlist_.size(), f.cachedCodes_.data());
      }
      const std::size_t within = at % scanBytes;
      const lsampl_t code = f.cachedCodes_[within / sampleBytes];
      unsigned char sample[sizeof(lsampl_t)];
      if (sampleBytes == sizeof(lsampl_t)) {
        std::memcpy(sample, &code, sizeof code);
      } else {
        const auto v = static_cast<sampl_t>(code);
        std::memcpy(sample, &v, sizeof v);
      }
      out[k] = sample[within % sampleBytes];
      // A scan counts in ScansTaken only when its last byte is copied, so a partly read scan is
      // not counted.
      if (within + 1 == scanBytes) ++f.scansTaken_;
    }
  }
  static ssize_t Read(int fd, void* buffer, size_t bytes) {
    FakeComedi& f = F();
    ++f.fileReads_;
    if (Gone()) return -1;
    // Only the descriptor of the device running the command can be read.
    if (f.runningDevice_ < 0 || fd != kFirstFd + f.runningDevice_) return Error(EBADF);
    ComediCoreModel& core = Core();
    std::uint64_t from = 0;
    const long n = core.Read(kProgram, bytes, from);
    if (n <= 0) return n < 0 ? CoreError(static_cast<int>(n)) : 0;
    // Taken from the read offset before Consume moves it.
    const std::uint64_t firstScan = from / ScanBytes();
    Copy(static_cast<unsigned char*>(buffer), from, static_cast<std::uint64_t>(n));
    core.Consume(static_cast<std::uint64_t>(n));
    // The capacity check makes sure push_back never reallocates during a measured run.
    if (f.RecordLateness && f.LatenessNs.size() < f.LatenessNs.capacity()) {
      // Against the tick the loop waited for: the oldest scan of this read.
      const std::uint64_t due = core.StartNs() + (firstScan + 1) * core.PeriodNs();
      f.LatenessNs.push_back(static_cast<std::int64_t>(f.NowNs()) - static_cast<std::int64_t>(due));
    }
    // Counts only reads that returned data, the numbering the injection fields use.
    ++f.reads_;
    return static_cast<ssize_t>(n);
  }
};

namespace {
// Aggregate initialization is positional, so this order must match the member order of
// ComediCalls.
const ComediCalls kFakeCalls{
    FakeComedi::Impl::Open,
    FakeComedi::Impl::Close,
    FakeComedi::Impl::BoardName,
    FakeComedi::Impl::FindSubdevice,
    FakeComedi::Impl::Flags,
    FakeComedi::Impl::NSubdevices,
    FakeComedi::Impl::SubdeviceInfo,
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
    FakeComedi::Impl::Sleep,
};

// One device: a 16-channel input with four ranges, a 2-channel output with two ranges, and a
// digital subdevice with default fields; every maxdata is 65535.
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

FakeComedi::FakeComedi(std::vector<Device> devices)
    : devices_(std::move(devices)), origin_(std::chrono::steady_clock::now()) {
  // The newest fake takes over the global, and origin_ anchors the real-time clock.
  active = this;
}

FakeComedi::~FakeComedi() {
  // Cleared only if this fake is still the active one, so destroying a replaced fake leaves the
  // newer fake reachable.
  if (active == this) active = nullptr;
}

const ComediCalls& FakeComedi::Calls() const {
  return kFakeCalls;
}

ComediCoreModel& FakeComedi::Core() {
  return Impl::Core();
}

void FakeComedi::TestClock::WaitUntil(std::uint64_t ns) {
  // A time already reached returns at once, so the virtual clock never moves backwards.
  if (fake_.NowNs() >= ns) return;
  if (fake_.RealTimeClock) {
    std::this_thread::sleep_until(fake_.origin_ + std::chrono::nanoseconds(ns));
  } else {
    // In virtual mode a wait costs no real time: the clock jumps straight to the target.
    fake_.virtualNs_ = ns;
  }
}

std::uint64_t FakeComedi::NowNs() const {
  if (!RealTimeClock) return virtualNs_;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - origin_)
          .count());
}

// Example: 0 V on -10..10 at 65535 gives 32767.5, which std::round takes away from zero to 32768.
lsampl_t FakeComedi::Code(double volts, const comedi_range& range, lsampl_t maxdata) {
  const double code =
      std::round((volts - range.min) / (range.max - range.min) * static_cast<double>(maxdata));
  // Values below 0 or above maxdata are clamped, and NaN also gives 0 because the comparison
  // fails.
  if (!(code >= 0)) return 0;
  if (code > static_cast<double>(maxdata)) return maxdata;
  return static_cast<lsampl_t>(code);
}

// The inverse of Code without rounding: 32768 on -10..10 gives about 0.000305 V, not exactly 0.
double FakeComedi::Volts(lsampl_t code, const comedi_range& range, lsampl_t maxdata) {
  return range.min + (range.max - range.min) * static_cast<double>(code) / static_cast<double>(maxdata);
}

}  // namespace Daq
