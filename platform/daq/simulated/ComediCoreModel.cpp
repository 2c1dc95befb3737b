#include "ComediCoreModel.h"

#include <comedi.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace Daq {

namespace {
constexpr std::uint64_t kNever = ~std::uint64_t{0};
}

ComediCoreModel::Analog ComediCoreModel::SoftCalibratedBoard() {
  Analog a;
  a.softCalibrated = true;
  a.inputOffsetVolts = 0.028;
  a.outputGain = 0.998;
  return a;
}

lsampl_t ComediCoreModel::InputCode(double volts, double min, double max, lsampl_t maxdata) const {
  const double code =
      std::round((volts + analog.inputOffsetVolts - min) / (max - min) * static_cast<double>(maxdata));
  return static_cast<lsampl_t>(std::clamp(code, 0.0, static_cast<double>(maxdata)));
}

double ComediCoreModel::OutputVolts(lsampl_t code, double min, double max, lsampl_t maxdata) const {
  const double middle = (min + max) / 2;
  const double nominal = min + (max - min) * static_cast<double>(code) / static_cast<double>(maxdata);
  return middle + (nominal - middle) * analog.outputGain;
}

comedi_polynomial_t ComediCoreModel::InputToPhysical(double min, double max, lsampl_t maxdata) const {
  comedi_polynomial_t p{};
  p.order = 1;
  p.coefficients[0] = min - analog.inputOffsetVolts;
  p.coefficients[1] = (max - min) / static_cast<double>(maxdata);
  return p;
}

comedi_polynomial_t ComediCoreModel::OutputFromPhysical(double min, double max, lsampl_t maxdata) const {
  comedi_polynomial_t p{};
  p.order = 1;
  p.expansion_origin = OutputVolts(0, min, max, maxdata);  // the volts of code 0
  p.coefficients[1] = static_cast<double>(maxdata) / ((max - min) * analog.outputGain);
  return p;
}

bool ComediCoreModel::Detached() {
  if (!detached_ && clock_.NowNs() >= detachAtNs_) detached_ = true;
  return detached_;
}

void ComediCoreModel::WaitUntil(std::uint64_t ns) {
  if (ns > clock_.NowNs()) clock_.WaitUntil(ns);
}

void ComediCoreModel::Advance(std::uint64_t ns) {
  WaitUntil(clock_.NowNs() + ns);
}

void ComediCoreModel::CountCallWithoutData() {
  if (runawayCalls > 0 && ++callsWithoutData_ > runawayCalls) detached_ = true;
}

std::size_t ComediCoreModel::TransferBytes() const {
  if (driver.chunkBytes > 0) return driver.chunkBytes;
  if (driver.batchSamplesUnlessWakeEos > 0 && !(flags_ & CMDF_WAKE_EOS))
    return driver.batchSamplesUnlessWakeEos * sampleBytes_;
  return std::max<std::size_t>(ScanBytes(), 1);
}

std::uint64_t ComediCoreModel::SamplesBy(std::uint64_t t) const {
  if (t <= startNs_ || periodNs_ == 0) return 0;
  return (t - startNs_) * channels_ / periodNs_;
}

std::uint64_t ComediCoreModel::TimeOfSample(std::uint64_t samples) const {
  return startNs_ + (samples * periodNs_ + channels_ - 1) / channels_;
}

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

void ComediCoreModel::Update() {
  if (!running_ || busy_ == kAnotherProgram) return;
  const std::uint64_t delivered = DeliveredBy(clock_.NowNs());
  const std::uint64_t capacity = bufferBytes / sampleBytes_ * sampleBytes_;
  if (delivered - readCount_ > capacity) {
    // The transfer that does not fit writes the whole samples that do, and the command stops in error.
    writeCount_ = readCount_ + capacity;
    running_ = false;
    inError_ = true;
    ++overflows_;
    return;
  }
  writeCount_ = delivered;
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

void ComediCoreModel::BecomeNonBusy() {
  busy_ = kNobody;
  running_ = inError_ = false;
  writeCount_ = readCount_ = movedByPoll_ = 0;
  endAtBytes_ = silentAtBytes_ = kNever;
}

int ComediCoreModel::Start(Owner owner, std::uint64_t periodNs, unsigned channels, std::size_t sampleBytes,
                           unsigned flags) {
  if (Detached()) return -ENODEV;
  if (!driver.supportsCommands) return -EIO;
  if (busy_ != kNobody) return -EBUSY;
  if (driver.commandErrno != 0) return -driver.commandErrno;  // the core frees the subdevice again
  busy_ = owner;
  running_ = true;
  inError_ = false;
  writeCount_ = readCount_ = movedByPoll_ = 0;
  endAtBytes_ = silentAtBytes_ = kNever;
  startNs_ = clock_.NowNs();
  periodNs_ = periodNs;
  channels_ = channels;
  sampleBytes_ = sampleBytes;
  flags_ = flags;
  callsWithoutData_ = 0;
  ++commands_;
  return 0;
}

int ComediCoreModel::Cancel(Owner owner) {
  if (Detached()) return -ENODEV;
  if (busy_ == kNobody) return 0;  // nothing to cancel, and no error
  if (busy_ != owner) return -EBUSY;
  ++cancels_;
  BecomeNonBusy();
  return 0;
}

void ComediCoreModel::TakenByAnotherProgram() {
  BecomeNonBusy();
  busy_ = kAnotherProgram;
  running_ = true;
}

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

void ComediCoreModel::EndNow(bool inError) {
  Update();
  if (!running_) return;
  running_ = false;
  inError_ = inError;
  ++driverEnds_;
}

void ComediCoreModel::FallSilent(std::size_t extraBytes) {
  Update();
  if (running_) silentAtBytes_ = writeCount_ / ScanBytes() * ScanBytes() + extraBytes;
}

int ComediCoreModel::BufInfo(Owner owner, std::uint64_t& bytesRead, std::uint64_t& waiting) {
  waiting = 0;
  if (Detached()) return -ENODEV;
  Update();
  auto markRead = [&] {
    const std::uint64_t n = std::min(bytesRead, Available());
    readCount_ += n;
    bytesRead = n;
  };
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
  if (busy_ != owner) return -EINVAL;
  if (bytesRead) markRead();
  if (Available() == 0 && !running_ && (bytesRead == 0 || !inError_)) {
    const bool error = inError_;
    BecomeNonBusy();
    if (error) return -EPIPE;
    return 0;
  }
  waiting = Available();
  return 0;
}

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
    if (staging) n = std::min<std::uint64_t>(n, bufferBytes - readCount_ % bufferBytes);  // to the ring's end
    if (n > 0) {
      from = readCount_;
      return static_cast<long>(n);
    }
    if (!running_) {
      // The end is taken here: the subdevice is freed, and an end in error is said by EPIPE.
      const bool error = inError_;
      if (error || bytes || staging) BecomeNonBusy();
      return error ? -EPIPE : 0;
    }
    if (!bytes) return 0;
    // A blocking read waits for the driver; one that would wait for ever is refused instead.
    CountCallWithoutData();
    const std::uint64_t next = NextDeliveryNs();
    if (Detached()) return -ENODEV;
    if (next == 0) return -EAGAIN;
    WaitUntil(std::min(next, detachAtNs_));
    if (Detached()) return -ENODEV;
  }
}

void ComediCoreModel::Consume(std::uint64_t bytes) {
  readCount_ += bytes;
  callsWithoutData_ = 0;
  // The 3.x core frees the subdevice as soon as a read empties the buffer of a command that ended without an
  // error.
  if (kernel == Kernel::Staging3 && !running_ && !inError_ && readCount_ == writeCount_) BecomeNonBusy();
}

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
    if (wake == kNever) return false;  // nothing will ever come: the runaway guard's business
    WaitUntil(wake);
    if (clock_.NowNs() >= limit && !Detached() && Available() == 0 && running_) return false;
  }
}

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
  if (busy_ == owner && owner != kNobody) flags |= SDF_BUSY_OWNER;
  if (busy_ != kNobody && running_) flags |= SDF_RUNNING;
  return flags;
}

}  // namespace Daq
