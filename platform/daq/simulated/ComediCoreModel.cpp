/*
 * Models the comedi core and a board driver for one subdevice. TestCommand checks a command in the
 * core's four steps and rounds its periods as the board's timers would. Start records the command
 * and its start time on clock_. After that, Update works out from the clock alone how many bytes
 * the driver has moved into the buffer, and it stops the command on an overflow or at an injected
 * end. BufInfo, Read, Poll and PollIoctl answer the file operations against writeCount_ and
 * readCount_, with mainline or 3.x semantics, and BecomeNonBusy resets that shared state once an
 * end is taken or a command is cancelled.
 */
#include "ComediCoreModel.h"

#include <comedi.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>

namespace Daq {

namespace {
// Sentinel for "no limit", used by endAtBytes_, silentAtBytes_ and an endless poll timeout.
constexpr std::uint64_t kNever = ~std::uint64_t{0};
constexpr std::uint64_t k8254MaxCount = 0x10000;  // a count of 0 is 65536

// Example: ns 1050, base 100 gives 10 rounding down, 11 rounding up, and (1050 + 50) / 100 = 11
// when rounding to nearest.
std::uint64_t RoundedDivider(std::uint64_t ns, std::uint64_t base, unsigned flags) {
  switch (flags & CMDF_ROUND_MASK) {
    case CMDF_ROUND_DOWN:
      return ns / base;
    case CMDF_ROUND_UP:
    case CMDF_ROUND_UP_NEXT:
      return (ns + base - 1) / base;
    default:
      return (ns + base / 2) / base;
  }
}

// The two divisors whose product times the base comes nearest `ns` (or next below or above it, by the
// flags), each at least 2, searched as the 8254 pacers of the comedi drivers search them.
std::uint64_t Cascade8254(std::uint64_t ns, std::uint64_t base, unsigned flags) {
  // div is the product of the two divisors that is wanted. d1 starts at div / 65536, so that d2 =
  // div / d1 can still fit one counter. Example: ns 1000000, base 500 gives div 2000, and d1 2
  // with d2 1000 makes exactly 1000000.
  const std::uint64_t div = ns / base;
  std::uint64_t below = 0, above = kNever;
  for (std::uint64_t d1 = std::max<std::uint64_t>(2, div / k8254MaxCount);
       d1 <= div / d1 + 1 && d1 <= k8254MaxCount; ++d1) {
    // d2 starts at div / d1 and steps up until the product passes div by more than d1 + 1, so it
    // covers the pairs just below and just above.
    for (std::uint64_t d2 = div / d1; d1 * d2 <= div + d1 + 1 && d2 <= k8254MaxCount; ++d2) {
      const std::uint64_t made = base * d1 * d2;
      if (made <= ns && made > below) below = made;
      if (made >= ns && made < above) above = made;
    }
  }
  // No pair was found on either side: the product 2 x 2 of the base is used.
  if (below == 0 && above == kNever) return 4 * base;
  // With only one side found, that side is returned whatever the rounding flag.
  if (below == 0) return above;
  if (above == kNever) return below;
  switch (flags & CMDF_ROUND_MASK) {
    case CMDF_ROUND_DOWN:
      return below;
    case CMDF_ROUND_UP:
    case CMDF_ROUND_UP_NEXT:
      return above;
    default:
      // Nearest: a tie goes to the period below.
      return above - ns < ns - below ? above : below;
  }
}
}  // namespace

// Returns 0 when the command is accepted, 1 to 4 for the step that changed cmd, and -EIO for a
// driver without commands.
int ComediCoreModel::TestCommand(comedi_cmd& cmd) const {
  if (!driver.supportsCommands) return -EIO;
  const Board& b = driver.board;
  bool changed = false;
  // Step 1: each source one the board has.
  auto source = [&changed](unsigned& src, unsigned allowed) {
    const unsigned asked = src;
    src &= allowed;
    if (src == TRIG_INVALID || src != asked) changed = true;
  };
  source(cmd.start_src, b.startSources);
  source(cmd.scan_begin_src, b.scanBeginSources);
  source(cmd.convert_src, b.convertSources);
  source(cmd.scan_end_src, TRIG_COUNT);
  source(cmd.stop_src, b.stopSources);
  if (changed) return 1;
  // Step 2: one source each, and a combination the board runs.
  auto single = [](unsigned src) { return (src & (src - 1)) == 0; };
  if (!single(cmd.start_src) || !single(cmd.scan_begin_src) || !single(cmd.convert_src) ||
      !single(cmd.stop_src))
    return 2;
  // On such boards exactly one of these must hold: scans follow one another (TRIG_FOLLOW), or the
  // conversions inside a scan go in a burst (TRIG_NOW). Both holding, or neither, is refused.
  if (b.followOrBurst && (cmd.scan_begin_src == TRIG_FOLLOW) == (cmd.convert_src == TRIG_NOW)) return 2;
  // Step 3: the arguments within their bounds.
  auto is = [&changed](unsigned& arg, std::uint64_t want) {
    if (arg != want) {
      arg = static_cast<unsigned>(want);
      changed = true;
    }
  };
  // A most of 0 means no upper bound (UINT_MAX), as stop_arg uses it.
  auto within = [&changed](unsigned& arg, std::uint64_t least, std::uint64_t most) {
    const std::uint64_t bounded = std::clamp<std::uint64_t>(arg, least, most ? most : UINT_MAX);
    if (bounded != arg) {
      arg = static_cast<unsigned>(bounded);
      changed = true;
    }
  };
  // An empty channel list counts as one channel, so the least scan period is not 0.
  const std::uint64_t channels = std::max(1u, cmd.chanlist_len);
  is(cmd.start_arg, 0);
  if (cmd.scan_begin_src == TRIG_TIMER)
    within(cmd.scan_begin_arg, b.conversionNs * (b.scanAtLeastOneConversion ? 1 : channels), b.longestScanNs);
  if (cmd.scan_begin_src == TRIG_FOLLOW) is(cmd.scan_begin_arg, 0);
  if (cmd.convert_src == TRIG_TIMER) within(cmd.convert_arg, b.conversionNs, b.longestConvertNs);
  if (cmd.convert_src == TRIG_NOW) is(cmd.convert_arg, 0);
  is(cmd.scan_end_arg, cmd.chanlist_len);
  if (cmd.stop_src == TRIG_COUNT) {
    within(cmd.stop_arg, 1, 0);
  } else {
    is(cmd.stop_arg, 0);
  }
  if (changed) return 3;
  // Step 4: the periods the timers make.
  auto make = [&](unsigned& arg, unsigned timebase) {
    const std::uint64_t base = std::max(1u, timebase);
    const std::uint64_t made = b.timer == Board::Timer::Cascade8254
                                   ? Cascade8254(arg, base, cmd.flags)
                                   : std::max<std::uint64_t>(1, RoundedDivider(arg, base, cmd.flags)) * base;
    is(arg, std::min<std::uint64_t>(made, UINT_MAX));
  };
  if (cmd.scan_begin_src == TRIG_TIMER) make(cmd.scan_begin_arg, b.scanTimebaseNs);
  if (cmd.convert_src == TRIG_TIMER) {
    make(cmd.convert_arg, b.convertTimebaseNs);
    // A scan must hold all its conversions. Example: convert 10000 ns over 4 channels raises a
    // 30000 ns scan period to 40000.
    if (cmd.scan_begin_src == TRIG_TIMER &&
        cmd.scan_begin_arg < std::uint64_t{cmd.convert_arg} * cmd.scan_end_arg)
      is(cmd.scan_begin_arg,
         std::min<std::uint64_t>(std::uint64_t{cmd.convert_arg} * cmd.scan_end_arg, UINT_MAX));
  }
  return changed ? 4 : 0;
}

// The period of one scan. It is 0 for a scan that is not timed, and SamplesBy then counts no
// samples.
std::uint64_t ComediCoreModel::ScanPeriodOf(const comedi_cmd& cmd) {
  if (cmd.scan_begin_src == TRIG_TIMER) return cmd.scan_begin_arg;
  if (cmd.scan_begin_src == TRIG_FOLLOW && cmd.convert_src == TRIG_TIMER)
    return std::uint64_t{cmd.convert_arg} * cmd.chanlist_len;
  return 0;
}

// With these values the inputs read 28 mV high and the outputs swing 0.2% short of nominal about
// the middle of their range.
ComediCoreModel::Analog ComediCoreModel::SoftCalibratedBoard() {
  Analog a;
  a.softCalibrated = true;
  a.inputOffsetVolts = 0.028;
  a.outputGain = 0.998;
  return a;
}

// Example: 0 V on -10..10 with maxdata 65535 and no offset gives round(32767.5) = 32768. Codes are
// clamped to 0..maxdata.
lsampl_t ComediCoreModel::InputCode(double volts, double min, double max, lsampl_t maxdata) const {
  const double code =
      std::round((volts + analog.inputOffsetVolts - min) / (max - min) * static_cast<double>(maxdata));
  return static_cast<lsampl_t>(std::clamp(code, 0.0, static_cast<double>(maxdata)));
}

// The gain scales about the middle of the range, so the middle code still gives the middle volts.
double ComediCoreModel::OutputVolts(lsampl_t code, double min, double max, lsampl_t maxdata) const {
  const double middle = (min + max) / 2;
  const double nominal = min + (max - min) * static_cast<double>(code) / static_cast<double>(maxdata);
  return middle + (nominal - middle) * analog.outputGain;
}

// Inverts InputCode: volts = (min - offset) + code x (max - min) / maxdata, which takes the offset
// back out. The expansion origin stays 0.
comedi_polynomial_t ComediCoreModel::InputToPhysical(double min, double max, lsampl_t maxdata) const {
  comedi_polynomial_t p{};
  p.order = 1;
  p.coefficients[0] = min - analog.inputOffsetVolts;
  p.coefficients[1] = (max - min) / static_cast<double>(maxdata);
  return p;
}

// code = (volts - origin) x slope, where coefficient 0 stays 0, so code 0 falls at the origin.
// Example: on -10..10 with gain 0.998 the origin is -9.98 V and the slope is 65535 / 19.96.
comedi_polynomial_t ComediCoreModel::OutputFromPhysical(double min, double max, lsampl_t maxdata) const {
  comedi_polynomial_t p{};
  p.order = 1;
  p.expansion_origin = OutputVolts(0, min, max, maxdata);  // the volts of code 0
  p.coefficients[1] = static_cast<double>(maxdata) / ((max - min) * analog.outputGain);
  return p;
}

// Latches: once the detach time has passed, or the runaway guard has fired, the device stays gone.
bool ComediCoreModel::Detached() {
  if (!detached_ && clock_.NowNs() >= detachAtNs_) detached_ = true;
  return detached_;
}

// Never moves the clock backwards.
void ComediCoreModel::WaitUntil(std::uint64_t ns) {
  if (ns > clock_.NowNs()) clock_.WaitUntil(ns);
}

void ComediCoreModel::Advance(std::uint64_t ns) {
  WaitUntil(clock_.NowNs() + ns);
}

// Counts one call that found no data. Past runawayCalls such calls the device detaches. A limit of
// 0 disables this. Start and Consume reset the count.
void ComediCoreModel::CountCallWithoutData() {
  if (runawayCalls > 0 && ++callsWithoutData_ > runawayCalls) detached_ = true;
}

// Picks the transfer size in this order: a fixed chunk, then a batch of samples unless
// CMDF_WAKE_EOS is set, then one scan. It is at least 1, so the divisions that use it are defined.
std::size_t ComediCoreModel::TransferBytes() const {
  if (driver.chunkBytes > 0) return driver.chunkBytes;
  if (driver.batchSamplesUnlessWakeEos > 0 && !(flags_ & CMDF_WAKE_EOS))
    return driver.batchSamplesUnlessWakeEos * sampleBytes_;
  return std::max<std::size_t>(ScanBytes(), 1);
}

// Sample j is converted at start + (j + 1) x period / n. Example: period 1000 ns and 2 channels at
// start + 1500 gives 3 samples.
std::uint64_t ComediCoreModel::SamplesBy(std::uint64_t t) const {
  if (t <= startNs_ || periodNs_ == 0) return 0;
  return (t - startNs_) * channels_ / periodNs_;
}

// The first time by which `samples` samples are done, rounded up so that SamplesBy of it reaches
// them. Example: period 1000 ns, 3 channels, 1 sample gives start + 334.
std::uint64_t ComediCoreModel::TimeOfSample(std::uint64_t samples) const {
  return startNs_ + (samples * periodNs_ + channels_ - 1) / channels_;
}

// Bytes in the buffer by t. It is never less than a poll has moved and never more than the end or
// silence limit. Example: 2-byte samples in 4-byte transfers with 3 samples converted gives 6
// bytes, cut down to 4.
std::uint64_t ComediCoreModel::DeliveredBy(std::uint64_t t) const {
  std::uint64_t bytes;
  if (driver.framePeriodNs > 0) {
    // Whole samples converted by the last frame's end.
    const std::uint64_t frames = t > startNs_ ? (t - startNs_) / driver.framePeriodNs : 0;
    bytes = SamplesBy(startNs_ + frames * driver.framePeriodNs) * sampleBytes_;
  } else {
    const std::uint64_t transfer = TransferBytes();
    bytes = SamplesBy(t) * sampleBytes_ / transfer * transfer;
  }
  bytes = std::max(bytes, movedByPoll_);
  return std::min({bytes, endAtBytes_, silentAtBytes_});
}

// The clock time at which writeCount_ next grows. It is 0 when nothing more will come: the command
// has stopped, or the end or silence limit is reached.
std::uint64_t ComediCoreModel::NextDeliveryNs() const {
  if (!running_ || writeCount_ >= std::min(endAtBytes_, silentAtBytes_)) return 0;
  if (driver.framePeriodNs > 0) {
    const std::uint64_t converted = TimeOfSample(writeCount_ / sampleBytes_ + 1) - startNs_;
    const std::uint64_t frame = driver.framePeriodNs;
    return startNs_ + (converted + frame - 1) / frame * frame;
  }
  const std::uint64_t transfer = TransferBytes();
  const std::uint64_t target = (writeCount_ / transfer + 1) * transfer;
  return TimeOfSample((target + sampleBytes_ - 1) / sampleBytes_);
}

// Brings writeCount_ up to the clock. A subdevice held by another program is left as it is.
void ComediCoreModel::Update() {
  if (!running_ || busy_ == kAnotherProgram) return;
  const std::uint64_t delivered = DeliveredBy(clock_.NowNs());
  // Only whole samples fit. Example: 65535 bytes of 2-byte samples hold 65534.
  const std::uint64_t capacity = bufferBytes / sampleBytes_ * sampleBytes_;
  // More unread bytes than fit: the buffer keeps what fits and stays readable.
  if (delivered - readCount_ > capacity) {
    // The transfer that does not fit writes the whole samples that do, and the command stops in error.
    writeCount_ = readCount_ + capacity;
    running_ = false;
    inError_ = true;
    ++overflows_;
    return;
  }
  writeCount_ = delivered;
  // The injected end is reached: the command stops, in error or not as EndAfter set.
  if (delivered >= endAtBytes_) {
    running_ = false;
    inError_ = endInError_;
    ++driverEnds_;
  }
}

bool ComediCoreModel::Running() {
  Update();
  return running_;
}

std::uint64_t ComediCoreModel::Available() {
  Update();
  return busy_ == kAnotherProgram ? 0 : writeCount_ - readCount_;
}

// Frees the subdevice and clears the counts and limits, so the next command starts on an empty
// buffer.
void ComediCoreModel::BecomeNonBusy() {
  busy_ = kNobody;
  running_ = inError_ = false;
  writeCount_ = readCount_ = movedByPoll_ = 0;
  endAtBytes_ = silentAtBytes_ = kNever;
}

// Checks in this order: detached, no command support, busy, then the board's test. A command the
// test changed gets the changes copied back and fails with -EAGAIN. A refused command leaves the
// subdevice free.
int ComediCoreModel::Start(Owner owner, comedi_cmd& cmd, std::size_t sampleBytes) {
  if (Detached()) return -ENODEV;
  if (!driver.supportsCommands) return -EIO;
  if (busy_ != kNobody) return -EBUSY;
  // The core runs the board's test first and hands back what it changed.
  comedi_cmd tested = cmd;
  if (const int test = TestCommand(tested); test != 0) {
    if (test < 0) return test;
    cmd = tested;
    return -EAGAIN;
  }
  if (driver.commandErrno != 0) return -driver.commandErrno;  // the core frees the subdevice again
  busy_ = owner;
  running_ = true;
  inError_ = false;
  writeCount_ = readCount_ = movedByPoll_ = 0;
  endAtBytes_ = silentAtBytes_ = kNever;
  startNs_ = clock_.NowNs();
  periodNs_ = ScanPeriodOf(cmd);
  channels_ = cmd.chanlist_len;
  sampleBytes_ = sampleBytes;
  flags_ = cmd.flags;
  callsWithoutData_ = 0;
  ++commands_;
  return 0;
}

// Only the owner may cancel a busy subdevice.
int ComediCoreModel::Cancel(Owner owner) {
  if (Detached()) return -ENODEV;
  if (busy_ == kNobody) return 0;  // nothing to cancel, and no error
  if (busy_ != owner) return -EBUSY;
  ++cancels_;
  BecomeNonBusy();
  return 0;
}

// Marks the subdevice as busy and running for another owner. Update then leaves it alone, and this
// owner's calls see a subdevice it does not hold.
void ComediCoreModel::TakenByAnotherProgram() {
  BecomeNonBusy();
  busy_ = kAnotherProgram;
  running_ = true;
}

// Example: readCount_ 400 with 8-byte scans and 2 scans left puts the end at 416 bytes.
void ComediCoreModel::EndAfter(std::uint64_t scansLeft, bool inError) {
  Update();
  if (!running_) return;  // it ended already (an overflow)
  endAtBytes_ = readCount_ + scansLeft * ScanBytes();
  endInError_ = inError;
  // The scans left must have been made: the clock moves on to them.
  while (running_ && writeCount_ < endAtBytes_) {
    const std::uint64_t next = NextDeliveryNs();
    if (next == 0) break;
    WaitUntil(next);
    Update();
  }
  if (running_) {
    writeCount_ = std::min(writeCount_, endAtBytes_);
    running_ = false;
    inError_ = inError;
    ++driverEnds_;
  }
}

// Ends at once with whatever has been written, even part of a scan.
void ComediCoreModel::EndNow(bool inError) {
  Update();
  if (!running_) return;
  running_ = false;
  inError_ = inError;
  ++driverEnds_;
}

// Example: 8-byte scans, 21 bytes written and 4 extra bytes give a limit of 16 + 4 = 20.
void ComediCoreModel::FallSilent(std::size_t extraBytes) {
  Update();
  if (running_) silentAtBytes_ = writeCount_ / ScanBytes() * ScanBytes() + extraBytes;
}

// On input bytesRead is the number of bytes to mark read; on output it is the number marked.
// waiting receives what remains.
int ComediCoreModel::BufInfo(Owner owner, std::uint64_t& bytesRead, std::uint64_t& waiting) {
  waiting = 0;
  if (Detached()) return -ENODEV;
  Update();
  auto markRead = [&] {
    const std::uint64_t n = std::min(bytesRead, Available());
    readCount_ += n;
    bytesRead = n;
  };
  // 3.x: a free subdevice answers with an empty buffer, another owner gets -EACCES, and marking
  // read the last byte of a command that ended without error frees the subdevice.
  if (kernel == Kernel::Staging3) {
    if (busy_ == kNobody) {
      bytesRead = 0;
      return 0;  // the positions of an empty buffer
    }
    if (busy_ != owner) return -EACCES;
    if (bytesRead) {
      markRead();
      if (!running_ && !inError_ && readCount_ == writeCount_) {
        BecomeNonBusy();
        return 0;
      }
    }
    waiting = Available();
    return 0;  // with nothing marked read it never takes the end
  }
  // Mainline: a free subdevice, or one held by another owner, gets -EINVAL.
  if (busy_ != owner) return -EINVAL;
  if (bytesRead) markRead();
  // The end is taken once nothing waits and the command has stopped. A query that marks bytes read
  // does not take an end in error: that query returns 0, and the next query with nothing to mark
  // returns -EPIPE.
  if (Available() == 0 && !running_ && (bytesRead == 0 || !inError_)) {
    const bool error = inError_;
    BecomeNonBusy();
    if (error) return -EPIPE;
    return 0;
  }
  waiting = Available();
  return 0;
}

// Moves no data. It returns how many bytes can be read from position `from`, and the caller then
// counts them with Consume.
long ComediCoreModel::Read(Owner owner, std::size_t bytes, std::uint64_t& from) {
  if (Detached()) return -ENODEV;
  const bool staging = kernel == Kernel::Staging3;
  if (staging) {
    if (!bytes || busy_ == kNobody) return 0;
    if (busy_ != owner) return -EACCES;
  } else if (busy_ != owner) {
    return -EINVAL;
  }
  for (;;) {
    std::uint64_t n = std::min<std::uint64_t>(Available(), bytes);
    // Example: a 65536-byte ring with readCount_ at 65530 allows at most 6 bytes before the wrap.
    if (staging) n = std::min<std::uint64_t>(n, bufferBytes - readCount_ % bufferBytes);  // to the ring's end
    if (n > 0) {
      from = readCount_;
      return static_cast<long>(n);
    }
    if (!running_) {
      // The end is taken here: the subdevice is freed, and an end in error is said by EPIPE.
      const bool error = inError_;
      // On mainline, a zero-byte read of an end without error returns 0 and leaves the subdevice
      // busy.
      if (error || bytes || staging) BecomeNonBusy();
      return error ? -EPIPE : 0;
    }
    if (!bytes) return 0;
    // A blocking read waits for the driver; one that would wait for ever is refused instead.
    CountCallWithoutData();
    const std::uint64_t next = NextDeliveryNs();
    if (Detached()) return -ENODEV;
    // Still running but nothing will come (the card is silent): the read is refused instead of
    // blocking.
    if (next == 0) return -EAGAIN;
    // Waits no longer than the detach time, so a vanished device is noticed.
    WaitUntil(std::min(next, detachAtNs_));
    if (Detached()) return -ENODEV;
  }
}

// A read that took data also resets the runaway count.
void ComediCoreModel::Consume(std::uint64_t bytes) {
  readCount_ += bytes;
  callsWithoutData_ = 0;
  // The 3.x core frees the subdevice as soon as a read empties the buffer of a command that ended without an
  // error.
  if (kernel == Kernel::Staging3 && !running_ && !inError_ && readCount_ == writeCount_) BecomeNonBusy();
}

// Readable when the caller does not hold the command, when the command has stopped, or when bytes
// wait. Less than a scan waiting costs immediatePollNs on the clock.
bool ComediCoreModel::Poll(Owner owner, int timeoutMs) {
  CountCallWithoutData();
  const std::uint64_t limit =
      timeoutMs < 0 ? kNever : clock_.NowNs() + static_cast<std::uint64_t>(timeoutMs) * 1000000u;
  for (;;) {
    if (Detached()) {
      // No event, and nothing wakes the waiter: it sleeps its whole timeout.
      if (limit != kNever) WaitUntil(limit);
      return false;
    }
    const std::uint64_t waiting = Available();
    if (busy_ != owner || !running_ || waiting > 0) {
      if (waiting < ScanBytes() && immediatePollNs > 0) Advance(immediatePollNs);
      return true;
    }
    if (timeoutMs == 0) return false;
    const std::uint64_t next = NextDeliveryNs();
    const std::uint64_t wake = std::min({next == 0 ? kNever : next, detachAtNs_, limit});
    // Nothing to deliver, no detach and an endless timeout.
    if (wake == kNever) return false;  // nothing will ever come: the runaway guard's business
    WaitUntil(wake);
    // The timeout has passed while the command runs with nothing waiting.
    if (clock_.NowNs() >= limit && !Detached() && Available() == 0 && running_) return false;
  }
}

// Returns the bytes waiting after the driver moves what has been converted so far. A free
// subdevice gives 0, another owner gets -EBUSY, and a driver without poll gets -EINVAL.
int ComediCoreModel::PollIoctl(Owner owner) {
  if (Detached()) return -ENODEV;
  if (busy_ == kNobody) return 0;
  if (busy_ != owner) return -EBUSY;
  if (!driver.hasPoll) return -EINVAL;
  Update();
  if (running_) {
    // The driver moves what the card has converted so far, ahead of its next transfer.
    movedByPoll_ = std::max(movedByPoll_, SamplesBy(clock_.NowNs()) * sampleBytes_);
    Update();
  }
  return static_cast<int>(Available());
}

unsigned ComediCoreModel::RunFlags(Owner owner) {
  Update();
  unsigned flags = 0;
  if (busy_ != kNobody) flags |= SDF_BUSY;
  // SDF_BUSY_OWNER is set only for a real owner. kNobody never owns a busy subdevice.
  if (busy_ == owner && owner != kNobody) flags |= SDF_BUSY_OWNER;
  if (busy_ != kNobody && running_) flags |= SDF_RUNNING;
  return flags;
}

}  // namespace Daq
