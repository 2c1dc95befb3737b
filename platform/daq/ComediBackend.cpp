#include "ComediBackend.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>

namespace Daq {

namespace {

// A wait on the device's file is cut in slices of this many scan periods, and none shorter than poll()'s
// millisecond: between slices the read asks the device whether it is still there, so a card unplugged while
// it streams is known within a slice, while an on-time read is woken by its scan within the first. Each slice
// after which the device says its command runs is twice as long as the last, up to an eighth of a second: a
// silent card is asked a few times a second, not a thousand.
constexpr std::uint64_t kSlicePeriods = 4;
constexpr std::uint64_t kShortestSliceNs = 1000000;
constexpr std::uint64_t kLongestSliceNs = 125000000;
// Reads in a row, each woken by several scans at once after it waited, before the card is taken for one that
// hands its scans over in batches: a card's 1 ms frames show within a few dozen milliseconds. Batches that
// come more often than every half millisecond are not a USB card's frames (a millisecond at full speed) but
// the late wake-ups of a loaded machine at a short step: those stay the loop's lateness.
constexpr std::uint64_t kBatchedReadsToConclude = 32;
constexpr double kShortestFrameNs = 500000;
// While part of a scan waits: the first sleep lasts until the scan is due, the next ones a quarter period
// each until the scan is two periods overdue, then they double up to a period or a millisecond (whichever
// is longer). No sleep is shorter than a microsecond, below which the sleep costs more than it waits.
constexpr std::uint64_t kPartialSleepsPerPeriod = 4;
constexpr std::uint64_t kOverduePeriods = 2;
constexpr std::uint64_t kShortestSleepNs = 1000;
constexpr std::uint64_t kLongestBackoffNs = 1000000;
// The reads that take the end of a command, beyond those that empty the kernel's buffer: one for a read the
// 3.x core cuts short at the end of its ring, one for a transfer that lands while the buffer is read out,
// and the one that finds nothing more and takes the end.
constexpr std::size_t kReadsBeyondTheBuffer = 3;
// When the kernel does not say how large its buffer is: comedi's largest default.
constexpr std::size_t kLargestKernelBuffer = 1u << 20;
// A read's timeout when the caller's is not a usable number of seconds.
constexpr std::uint64_t kDefaultTimeoutNs = 10000000000u;

constexpr const char* kNoScan = "no scan of the inputs arrived within the read's timeout";
constexpr const char* kCountedOnly =
    "its driver runs only a counted acquisition (a set number of scans), not the endless scan of its inputs "
    "a trace needs";

// The period of a sample clock at `rate` per second in whole ns; 0 when no comedi timer can take it.
std::uint64_t AskedPeriodNs(double rate) {
  const double periodNs = std::round(1e9 / rate);
  if (!(periodNs >= 1) || periodNs > std::numeric_limits<unsigned>::max()) return 0;
  return static_cast<std::uint64_t>(periodNs);
}

// A step in ms as the user types it: three decimals, more where the microsecond is not whole.
std::string Ms(std::uint64_t ns) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6f", static_cast<double>(ns) * 1e-6);
  std::string ms = text;
  const std::size_t point = ms.find('.');
  while (ms.size() > point + 4 && ms.back() == '0') ms.pop_back();
  return ms;
}

std::uint64_t ReadTimeoutNs(double timeoutS) {
  return timeoutS > 0 && timeoutS < 1e6 ? static_cast<std::uint64_t>(std::ceil(timeoutS * 1e9))
                                        : kDefaultTimeoutNs;
}

// comedilib's form of a conversion: the sum of coefficient i x (x - expansion origin)^i.
double Evaluate(const comedi_polynomial_t& p, double x) {
  double value = 0, term = 1;
  for (unsigned i = 0; i <= p.order; ++i) {
    value += p.coefficients[i] * term;
    term *= x - p.expansion_origin;
  }
  return value;
}

// Of an order comedilib evaluates, and a number at both ends of what it converts: a file's polynomial may be
// anything.
bool Usable(const comedi_polynomial_t& p, double from, double to) {
  if (p.order >= COMEDI_MAX_NUM_POLYNOMIAL_COEFFICIENTS || !std::isfinite(p.expansion_origin)) return false;
  for (unsigned i = 0; i <= p.order; ++i)
    if (!std::isfinite(p.coefficients[i])) return false;
  return std::isfinite(Evaluate(p, from)) && std::isfinite(Evaluate(p, to));
}

// The nominal line over the range, as comedi_get_hardcal_converter gives it.
comedi_polynomial_t NominalPolynomial(const comedi_range& range, lsampl_t maxdata, bool input) {
  comedi_polynomial_t p{};
  p.order = 1;
  const double span = range.max - range.min;
  if (input) {
    p.coefficients[0] = range.min;
    p.coefficients[1] = span / static_cast<double>(maxdata);
  } else {
    p.expansion_origin = range.min;
    p.coefficients[1] = static_cast<double>(maxdata) / span;
  }
  return p;
}

// A polynomial of the channel usable over what it converts: the codes of an input, the range of an output.
bool Fits(const comedi_polynomial_t& p, const comedi_range& range, lsampl_t maxdata, bool input) {
  return input ? Usable(p, 0, static_cast<double>(maxdata)) : Usable(p, range.min, range.max);
}

int SystemErrno() {
  return comedi_errno();
}

std::uint64_t SystemMonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1000000000u + static_cast<std::uint64_t>(t.tv_nsec);
}

int SystemSubdeviceInfo(comedi_t* dev, comedi_subdinfo* info) {
  return ioctl(comedi_fileno(dev), COMEDI_SUBDINFO, info);
}

void SystemSleepNs(std::uint64_t ns) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(ns / 1000000000u);
  t.tv_nsec = static_cast<long>(ns % 1000000000u);
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &t, &t) == EINTR) {
  }
}

}  // namespace

std::uint64_t ScanPeriodNs(const comedi_cmd& cmd) {
  if (cmd.scan_begin_src == TRIG_TIMER) return cmd.scan_begin_arg;
  if (cmd.scan_begin_src == TRIG_FOLLOW && cmd.convert_src == TRIG_TIMER)
    return std::uint64_t{cmd.convert_arg} * cmd.chanlist_len;
  return 0;
}

const ComediCalls& SystemComediCalls() {
  static const ComediCalls calls{
      comedi_open,
      comedi_close,
      comedi_get_board_name,
      comedi_find_subdevice_by_type,
      comedi_get_subdevice_flags,
      comedi_get_n_subdevices,
      SystemSubdeviceInfo,
      comedi_get_n_channels,
      comedi_get_n_ranges,
      comedi_get_range,
      comedi_get_maxdata,
      comedi_get_default_calibration_path,
      comedi_parse_calibration_file,
      comedi_cleanup_calibration,
      comedi_get_softcal_converter,
      comedi_get_hardcal_converter,
      comedi_data_read,
      comedi_data_write,
      comedi_get_cmd_generic_timed,
      comedi_command_test,
      comedi_command,
      comedi_cancel,
      comedi_get_buffer_contents,
      comedi_get_buffer_size,
      comedi_fileno,
      SystemErrno,
      comedi_strerror,
      ::poll,
      ::read,
      SystemMonotonicNs,
      SystemSleepNs,
  };
  return calls;
}

ComediBackend::ComediBackend(const ComediCalls& calls, std::string pathPrefix)
    : calls_(calls), prefix_(std::move(pathPrefix)) {
  std::string missing;
  for (int d = 1; d <= kDevices && !present_; ++d) {
    const std::string path = DevicePath(d);
    comedi_t* dev = calls_.open(path.c_str());
    if (!dev) continue;
    const bool ai = calls_.find_subdevice_by_type(dev, COMEDI_SUBD_AI, 0) >= 0;
    const bool ao = calls_.find_subdevice_by_type(dev, COMEDI_SUBD_AO, 0) >= 0;
    const char* board = calls_.get_board_name(dev);
    if (ai && ao) {
      present_ = true;
      description_ = "Comedi card " + path + " (" + (board ? board : "unknown board") + ")";
    } else if (missing.empty()) {
      missing =
          path + " (" + (board ? board : "unknown board") + ") has no analog " + (ai ? "output" : "input");
    }
    calls_.close(dev);
  }
  if (!present_) {
    description_ = "No acquisition card: no comedi device " + DevicePath(1) + " to " + DevicePath(kDevices) +
                   " with analog input and output";
    if (!missing.empty()) description_ += "; " + missing;
  }
}

ComediBackend::~ComediBackend() {
  for (std::size_t k = 0; k < kMaxTasks; ++k)
    if (tasks_[k].used) ClearTask(k + 1);
}

std::string ComediBackend::DevicePath(int device) const {
  return prefix_ + std::to_string(device - 1);
}

bool ComediBackend::ParseChannels(std::string_view text, ChannelRequest& request) {
  // "DevN/aiA", "DevN/aiA:B", "DevN/aoA"
  if (text.substr(0, 3) != "Dev") return false;
  text.remove_prefix(3);
  const auto slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  int device = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + slash, device);
  if (ec != std::errc() || p != text.data() + slash || device < 1 || device > kDevices) return false;
  std::string_view rest = text.substr(slash + 1);
  if (rest.substr(0, 2) == "ai") {
    request.input = true;
  } else if (rest.substr(0, 2) == "ao") {
    request.input = false;
  } else {
    return false;
  }
  rest.remove_prefix(2);
  const auto colon = rest.find(':');
  const std::string_view firstText = rest.substr(0, colon);
  unsigned first = 0, last = 0;
  auto r1 = std::from_chars(firstText.data(), firstText.data() + firstText.size(), first);
  if (r1.ec != std::errc() || r1.ptr != firstText.data() + firstText.size() || firstText.empty())
    return false;
  last = first;
  if (colon != std::string_view::npos) {
    const std::string_view lastText = rest.substr(colon + 1);
    auto r2 = std::from_chars(lastText.data(), lastText.data() + lastText.size(), last);
    if (r2.ec != std::errc() || r2.ptr != lastText.data() + lastText.size() || lastText.empty()) return false;
  }
  if (last < first || last - first + 1 > kMaxChannels) return false;
  request.device = device;
  request.first = first;
  request.last = last;
  return true;
}

comedi_t* ComediBackend::Acquire(int device) {
  Device& d = devices_[device];
  if (!d.handle) {
    const std::string path = DevicePath(device);
    d.handle = calls_.open(path.c_str());
    if (!d.handle) return nullptr;
  }
  ++d.users;
  return d.handle;
}

void ComediBackend::Release(int device) {
  Device& d = devices_[device];
  if (d.users > 0 && --d.users == 0 && d.handle) {
    calls_.close(d.handle);
    d.handle = nullptr;
  }
}

ComediBackend::Task* ComediBackend::Find(TaskHandle task) {
  if (task == kNoTask || task > kMaxTasks) return nullptr;
  Task& t = tasks_[task - 1];
  return t.used ? &t : nullptr;
}

std::int32_t ComediBackend::Fail(std::int32_t status, const char* what) {
  if (failures_++ == 0) std::snprintf(firstFailure_.data(), firstFailure_.size(), "%s", what);
  return status;
}

std::int32_t ComediBackend::FailFromErrno(const char* what) {
  return FailWithErrno(calls_.errno_(), what);
}

std::int32_t ComediBackend::FailWithErrno(int e, const char* what) {
  const bool gone = e == ENODEV || e == ENXIO;
  if (failures_++ == 0) {
    const char* message = calls_.strerror(e);
    // A card that has gone is said as such, whichever call found it.
    std::snprintf(firstFailure_.data(), firstFailure_.size(), "%s: %s", gone ? "the card is gone" : what,
                  message ? message : "error");
  }
  return gone ? kDeviceGoneStatus : kComediCallFailed;
}

std::int32_t ComediBackend::CreateTask(std::string_view, TaskHandle& task) {
  task = kNoTask;
  for (std::size_t k = 0; k < kMaxTasks; ++k) {
    if (tasks_[k].used) continue;
    tasks_[k] = Task{};
    tasks_[k].used = true;
    task = k + 1;
    return 0;
  }
  return Fail(kComediInvalidTask, "too many card tasks");
}

std::string ComediBackend::SetUpChannel(comedi_t* dev, int device, int subdevice, bool input, unsigned number,
                                        double minVal, double maxVal, Channel& channel) {
  const char* kind = input ? "analog-input" : "analog-output";
  const int count = calls_.get_n_channels(dev, static_cast<unsigned>(subdevice));
  if (count < 0 || number >= static_cast<unsigned>(count))
    return std::string("it has no ") + kind + " channel " + std::to_string(number);
  const int ranges = calls_.get_n_ranges(dev, static_cast<unsigned>(subdevice), number);
  int best = -1;
  double bestSpan = std::numeric_limits<double>::infinity();
  for (int r = 0; r < ranges; ++r) {
    const comedi_range* rng =
        calls_.get_range(dev, static_cast<unsigned>(subdevice), number, static_cast<unsigned>(r));
    if (!rng || rng->unit != UNIT_volt) continue;
    if (rng->min > minVal || rng->max < maxVal) continue;
    const double span = rng->max - rng->min;
    if (span < bestSpan) {
      bestSpan = span;
      best = r;
    }
  }
  if (best < 0) {
    char text[160];
    std::snprintf(text, sizeof text, "no range of its %s channel %u covers %.0f..%.0f V", kind, number,
                  minVal, maxVal);
    return text;
  }
  channel = Channel{};
  channel.number = number;
  channel.range = static_cast<unsigned>(best);
  channel.limits = *calls_.get_range(dev, static_cast<unsigned>(subdevice), number, channel.range);
  channel.maxdata = calls_.get_maxdata(dev, static_cast<unsigned>(subdevice), number);
  if (channel.maxdata == 0) return std::string("its ") + kind + " channel reports no resolution";

  // The device's own calibration, where it has one: a software calibration from its calibration file, or
  // the calibration the hardware applies; else the nominal line over the range.
  const int flags = calls_.get_subdevice_flags(dev, static_cast<unsigned>(subdevice));
  bool calibrated = false;
  if (flags >= 0 && (flags & SDF_SOFT_CALIBRATED)) {
    const std::string why = SoftCalibration(dev, subdevice, input, channel);
    calibrated = why.empty();
    if (!calibrated) NoteNominalConversion(dev, device, why);
  } else {
    calibrated = calls_.get_hardcal_converter(dev, static_cast<unsigned>(subdevice), number, channel.range,
                                              input ? COMEDI_TO_PHYSICAL : COMEDI_FROM_PHYSICAL,
                                              &channel.polynomial) == 0 &&
                 Fits(channel.polynomial, channel.limits, channel.maxdata, input);
  }
  if (!calibrated) channel.polynomial = NominalPolynomial(channel.limits, channel.maxdata, input);
  return {};
}

std::string ComediBackend::SoftCalibration(comedi_t* dev, int subdevice, bool input, Channel& channel) {
  char* located = calls_.get_default_calibration_path(dev);
  if (!located)
    return "the place of its calibration file is unknown: its readings and commands use the nominal range";
  const std::string path = located;
  std::free(located);
  comedi_calibration_t* file = calls_.parse_calibration_file(path.c_str());
  if (!file)
    return "its calibration file " + path +
           " is missing or cannot be read: its readings and commands use the nominal range";
  const bool found = calls_.get_softcal_converter(
                         static_cast<unsigned>(subdevice), channel.number, channel.range,
                         input ? COMEDI_TO_PHYSICAL : COMEDI_FROM_PHYSICAL, file, &channel.polynomial) == 0 &&
                     Fits(channel.polynomial, channel.limits, channel.maxdata, input);
  calls_.cleanup_calibration(file);
  if (found) return {};
  return "its calibration file " + path + " has no usable calibration for range " +
         std::to_string(channel.range) + " of its " + (input ? "analog-input" : "analog-output") +
         " channel " + std::to_string(channel.number) + ": that channel uses the nominal range";
}

void ComediBackend::NoteNominalConversion(comedi_t* dev, int device, const std::string& why) {
  if (nominalSaid_[device]) return;
  nominalSaid_[device] = true;
  const char* board = calls_.get_board_name(dev);
  const std::string path = DevicePath(device);
  if (!notice_.empty()) notice_ += '\n';
  notice_ += "The card " + path + " (" + (board ? board : "unknown board") +
             ") is calibrated in software, but " + why +
             ", uncorrected. To calibrate it, run \"comedi_soft_calibrate -f " + path + "\".";
}

std::string ComediBackend::TakeOpeningNotice() {
  std::string notice = std::move(notice_);
  notice_.clear();
  return notice;
}

std::int32_t ComediBackend::AddChannels(TaskHandle handle, std::string_view physicalChannel, bool input,
                                        double minVal, double maxVal) {
  Task* task = Find(handle);
  if (!task) return Fail(kComediInvalidTask, "a channel was added to a task that does not exist");
  ChannelRequest request;
  if (!ParseChannels(physicalChannel, request) || request.input != input)
    return Fail(kComediBadChannel, "a channel string that names no comedi channel");
  if (task->channelCount > 0 && (task->device != request.device || task->input != input))
    return Fail(kComediBadChannel, "one task cannot span two devices or directions");
  if (task->channelCount + (request.last - request.first + 1) > kMaxChannels)
    return Fail(kComediBadChannel, "too many channels in one task");
  comedi_t* dev = task->channelCount > 0 ? devices_[request.device].handle : Acquire(request.device);
  if (!dev) return FailFromErrno("the comedi device does not open");
  const int subdevice = calls_.find_subdevice_by_type(dev, input ? COMEDI_SUBD_AI : COMEDI_SUBD_AO, 0);
  auto undo = [&] {
    if (task->channelCount == 0) Release(request.device);
  };
  if (subdevice < 0) {
    undo();
    return Fail(kComediBadChannel,
                input ? "the device has no analog input" : "the device has no analog output");
  }
  if (input) {
    const int flags = calls_.get_subdevice_flags(dev, static_cast<unsigned>(subdevice));
    if (flags < 0 || !(flags & SDF_GROUND)) {
      undo();
      return Fail(kComediNoGroundRef, "the analog inputs cannot be referenced to ground");
    }
  }
  std::array<Channel, kMaxChannels> added{};
  std::size_t n = 0;
  for (unsigned c = request.first; c <= request.last; ++c) {
    if (!SetUpChannel(dev, request.device, subdevice, input, c, minVal, maxVal, added[n]).empty()) {
      undo();
      return Fail(kComediNoRange, "a channel has no range covering -10..10 V");
    }
    ++n;
  }
  task->device = request.device;
  task->input = input;
  task->subdevice = subdevice;
  const int flags = calls_.get_subdevice_flags(dev, static_cast<unsigned>(subdevice));
  task->lsampl = flags >= 0 && (flags & SDF_LSAMPL);
  for (std::size_t k = 0; k < n; ++k) task->channels[task->channelCount++] = added[k];
  return 0;
}

std::int32_t ComediBackend::CreateAIVoltageChan(TaskHandle task, std::string_view physicalChannel,
                                                std::string_view, std::int32_t, double minVal, double maxVal,
                                                std::int32_t) {
  return AddChannels(task, physicalChannel, true, minVal, maxVal);
}

std::int32_t ComediBackend::CreateAOVoltageChan(TaskHandle task, std::string_view physicalChannel,
                                                std::string_view, double minVal, double maxVal,
                                                std::int32_t) {
  return AddChannels(task, physicalChannel, false, minVal, maxVal);
}

std::int32_t ComediBackend::CfgSampClkTiming(TaskHandle handle, std::string_view, double rate, std::int32_t,
                                             std::int32_t, std::int32_t) {
  Task* task = Find(handle);
  if (!task) return Fail(kComediInvalidTask, "a clock was set on a task that does not exist");
  task->rate = std::isfinite(rate) && rate > 0 ? rate : 0;
  return 0;
}

ComediBackend::Proposal ComediBackend::ProposeTimedScan(comedi_t* dev, int subdevice, unsigned* chanlist,
                                                        unsigned n, std::uint64_t periodNs, comedi_cmd& cmd,
                                                        int& error) {
  cmd = comedi_cmd{};
  errno = 0;
  if (calls_.get_cmd_generic_timed(dev, static_cast<unsigned>(subdevice), &cmd, n,
                                   static_cast<unsigned>(periodNs)) < 0) {
    error = errno;
    return Proposal::NoTimedScan;
  }
  cmd.chanlist = chanlist;
  cmd.chanlist_len = n;
  cmd.scan_end_arg = n;
  cmd.stop_src = TRIG_NONE;
  cmd.stop_arg = 0;
  // Each scan is moved and the reader woken as the scan ends; without it a driver may wait for its FIFO to be
  // half full, and the loop would step once per half FIFO.
  cmd.flags |= TRIG_WAKE_EOS;
  // The test adjusts arguments it cannot meet (a timer period the card cannot make) and says so by a
  // positive result; a second pass must then accept the adjusted command. Of the sources only the end is
  // not the driver's own proposal: a first step that takes it away says the driver runs no endless scan.
  int tested = 0;
  errno = 0;
  for (int pass = 0; pass < 3; ++pass) {
    tested = calls_.command_test(dev, &cmd);
    if (tested == 1 && !(cmd.stop_src & TRIG_NONE)) return Proposal::CountedOnly;
    if (tested <= 0) break;
  }
  error = errno;
  if (tested < 0) return Proposal::Refused;
  return tested > 0 ? Proposal::NotAccepted : Proposal::Runs;
}

std::string ComediBackend::CardName(int device) const {
  comedi_t* dev = devices_[device].handle;
  const char* board = dev ? calls_.get_board_name(dev) : nullptr;
  return "The card " + DevicePath(device) + " (" + (board ? board : "unknown board") + ")";
}

std::string ComediBackend::CannotStart(int device, int subdevice, const std::string& why) const {
  return CardName(device) + " cannot start the timed scan of its analog inputs on subdevice " +
         std::to_string(subdevice) + ": " + why + ".";
}

std::string ComediBackend::StepRefusal(comedi_t* dev, int device, int subdevice, unsigned* chanlist,
                                       unsigned n, std::uint64_t askedNs, std::uint64_t madeNs) {
  if (madeNs > 0 && (madeNs > askedNs ? madeNs - askedNs : askedNs - madeNs) < kStepToleranceNs) return {};
  // The shortest step: what the driver makes of the shortest period a timer can be asked.
  comedi_cmd shortest{};
  int error = 0;
  const std::uint64_t shortestNs =
      ProposeTimedScan(dev, subdevice, chanlist, n, 1, shortest, error) == Proposal::Runs
          ? ScanPeriodNs(shortest)
          : 0;
  std::string text =
      CardName(device) + " cannot scan its " + std::to_string(n) + " inputs every " + Ms(askedNs) + " ms: ";
  if (madeNs == 0) {
    text += "its driver times no scan of them";
  } else if (madeNs == shortestNs) {
    return text + "the shortest step it makes with them is " + Ms(shortestNs) + " ms.";
  } else {
    text += "its clock makes " + Ms(madeNs) + " ms for that step";
  }
  if (shortestNs > 0) text += "; the shortest step it makes with them is " + Ms(shortestNs) + " ms";
  return text + ".";
}

std::int32_t ComediBackend::StartCommand(Task& task) {
  startFailure_.clear();
  comedi_t* dev = devices_[task.device].handle;
  const std::uint64_t askedNs = AskedPeriodNs(task.rate);
  if (askedNs == 0) {
    StartFailed(task, 0, "the sample rate is beyond what a comedi timer can take");
    return Fail(kComediCommandRefused, "the sample rate is beyond what a comedi timer can take");
  }
  const auto n = static_cast<unsigned>(task.channelCount);
  for (unsigned k = 0; k < n; ++k)
    task.chanlist[k] = CR_PACK(task.channels[k].number, task.channels[k].range, AREF_GROUND);
  int error = 0;
  switch (ProposeTimedScan(dev, task.subdevice, task.chanlist.data(), n, askedNs, task.cmd, error)) {
    case Proposal::Runs:
      break;
    case Proposal::NoTimedScan:
      StartFailed(task, error, "the subdevice runs no timed scan");
      return FailFromErrno("the card cannot run a timed scan of its inputs");
    case Proposal::Refused:
      StartFailed(task, error, "the card refuses the timed scan");
      return FailFromErrno("the card refuses the timed scan of its inputs");
    case Proposal::CountedOnly:
      StartFailed(task, 0, kCountedOnly);
      return Fail(kComediCommandRefused, "the card's driver runs only a counted acquisition");
    case Proposal::NotAccepted:
      StartFailed(task, 0, "its driver does not accept the timed scan of these channels");
      return Fail(kComediCommandRefused,
                  "the card's driver does not accept the timed scan of these channels");
  }
  task.periodNs = ScanPeriodNs(task.cmd);
  if (std::string step =
          StepRefusal(dev, task.device, task.subdevice, task.chanlist.data(), n, askedNs, task.periodNs);
      !step.empty()) {
    startFailure_ = std::move(step);
    return Fail(kComediCommandRefused, "the card's clock does not make the step");
  }
  requestedRate_ = task.rate;
  actualRate_ = 1e9 / static_cast<double>(task.periodNs);
  const std::size_t sampleBytes = task.lsampl ? sizeof(lsampl_t) : sizeof(sampl_t);
  task.scanBytes = sampleBytes * n;
  // Room for many scans, so a loop that fell far behind catches up in a few reads.
  task.buffer.assign(task.scanBytes * 4096, 0);
  task.kernelBufferBytes = std::max(0, calls_.get_buffer_size(dev, static_cast<unsigned>(task.subdevice)));
  // Room for the kernel's answer on the state of every subdevice, so that reads ask it without allocating.
  const int subdevices = calls_.get_n_subdevices(dev);
  if (subdevices <= task.subdevice) {
    StartFailed(task, errno, "the card does not list its subdevices");
    return FailFromErrno("the card does not list its subdevices");
  }
  task.info.assign(static_cast<std::size_t>(subdevices), comedi_subdinfo{});
  comedi_cmd cmd = task.cmd;  // kept as tested, for a restart
  errno = 0;
  if (calls_.command(dev, &cmd) < 0) {
    StartFailed(task, errno, "the command does not start");
    return FailFromErrno("the timed scan of the inputs does not start");
  }
  task.commandRunning = true;
  task.restartPending = false;
  task.commandStartNs = calls_.monotonic_ns();
  task.scansReceived = 0;
  return 0;
}

std::int32_t ComediBackend::CommandStillRuns(Task& task) {
  if (calls_.subdevice_info(devices_[task.device].handle, task.info.data()) < 0)
    return FailWithErrno(errno, "the state of the card's inputs cannot be read");
  return (task.info[static_cast<std::size_t>(task.subdevice)].subd_flags & SDF_RUNNING) ? 1 : 0;
}

void ComediBackend::CountLostScans(Task& task, std::uint64_t nowNs) {
  const std::uint64_t period = task.periodNs;
  if (period > 0 && nowNs > task.commandStartNs) {
    const std::uint64_t ticks = (nowNs - task.commandStartNs) / period;
    if (ticks > task.scansReceived) lostScans_ += ticks - task.scansReceived;
  }
  task.commandStartNs = nowNs;
  task.scansReceived = 0;
}

std::int32_t ComediBackend::TakeTheEnd(Task& task) {
  const int fd = calls_.fileno(devices_[task.device].handle);
  // What the ended command left is older than now: it is read out and not used. The kernel's buffer bounds
  // it; a read that finds nothing more takes the end.
  const std::size_t chunk = task.buffer.size();
  const std::size_t kernelBuffer =
      task.kernelBufferBytes > 0 ? static_cast<std::size_t>(task.kernelBufferBytes) : kLargestKernelBuffer;
  const std::size_t maxReads = (kernelBuffer + chunk - 1) / chunk + kReadsBeyondTheBuffer;
  std::size_t left = 0;
  for (std::size_t reads = 0; reads < maxReads;) {
    const ssize_t got = calls_.read(fd, task.buffer.data(), chunk);
    if (got > 0) {
      left += static_cast<std::size_t>(got);
      ++reads;
      continue;
    }
    if (got == 0) return CommandEnded(task, End::Complete);
    const int e = errno;
    if (e == EINTR) continue;
    if (e == EPIPE) {
      // Stopped in error: by a full buffer, or by the driver on a hardware error with room to spare.
      const bool full = task.kernelBufferBytes <= 0 ||
                        left + task.scanBytes > static_cast<std::size_t>(task.kernelBufferBytes);
      return CommandEnded(task, full ? End::Overflow : End::DriverError);
    }
    // The kernel freed the subdevice already, and without an error: the end of a complete command was taken
    // by the buffer query.
    if (e == EINVAL) return CommandEnded(task, End::Complete);
    return FailWithErrno(e, "reading what the ended scan of the inputs left failed");
  }
  // A driver that keeps delivering while it says it no longer runs: ended all the same.
  return CommandEnded(task, End::DriverError);
}

std::int32_t ComediBackend::CommandEnded(Task& task, End end) {
  const std::uint64_t now = calls_.monotonic_ns();
  switch (end) {
    case End::Overflow: {
      // Behind by the time since the tick of the newest scan the loop got.
      const std::uint64_t newest = task.commandStartNs + task.scansReceived * task.periodNs;
      longestLagNs_ = std::max(longestLagNs_, now > newest ? now - newest : 0);
      ++overflows_;
      break;
    }
    case End::DriverError:
      ++driverErrors_;
      break;
    case End::Complete:
      ++driverEnds_;
      break;
  }
  // Cancelling frees the subdevice whatever the kernel did with the end (a free one cancels without error).
  // The command starts again only at the next read: a caller that pauses over this failure would otherwise
  // overflow the buffer during its pause.
  task.restartPending = true;
  if (calls_.cancel(devices_[task.device].handle, static_cast<unsigned>(task.subdevice)) < 0)
    return FailFromErrno("the ended scan of the inputs cannot be cancelled");
  return end == End::Overflow ? kComediOverflow : kComediCommandEnded;
}

std::int32_t ComediBackend::RestartCommand(Task& task) {
  CountLostScans(task, calls_.monotonic_ns());
  comedi_t* dev = devices_[task.device].handle;
  comedi_cmd cmd = task.cmd;
  int started = calls_.command(dev, &cmd);
  if (started < 0 && calls_.errno_() == EBUSY &&
      calls_.cancel(dev, static_cast<unsigned>(task.subdevice)) == 0) {
    // Still busy with the ended command: freed once more, it starts.
    cmd = task.cmd;
    started = calls_.command(dev, &cmd);
  }
  if (started < 0) {
    // The card by name, without allocating: another program may hold it now.
    char what[160];
    std::snprintf(what, sizeof what,
                  "the timed scan of the inputs of %s%d, subdevice %d, does not start again after it ended",
                  prefix_.c_str(), task.device - 1, task.subdevice);
    return FailFromErrno(what);
  }
  task.restartPending = false;
  task.commandStartNs = calls_.monotonic_ns();
  task.scansReceived = 0;
  return 0;
}

void ComediBackend::SleepUntilNoLaterThan(std::uint64_t ns, std::uint64_t deadline) {
  const std::uint64_t now = calls_.monotonic_ns();
  if (now >= deadline) return;
  calls_.sleep_ns(std::min(ns, deadline - now));
}

std::int32_t ComediBackend::StartTask(TaskHandle handle) {
  Task* task = Find(handle);
  if (!task) return Fail(kComediInvalidTask, "a task that does not exist was started");
  if (task->channelCount == 0) return Fail(kComediBadChannel, "a task without channels was started");
  if (task->input && task->rate > 0) {
    const std::int32_t status = StartCommand(*task);
    if (status < 0) return status;
  }
  task->started = true;
  return 0;
}

double ComediBackend::ToVolts(const Channel& channel, lsampl_t code) const {
  // A code at either end says only that the signal is at or beyond that end.
  if (code == 0) return -kSaturatedVolts;
  if (code >= channel.maxdata) return kSaturatedVolts;
  const double volts = Evaluate(channel.polynomial, static_cast<double>(code));
  return std::isfinite(volts) ? volts : kSaturatedVolts;
}

lsampl_t ComediBackend::ToCode(const Channel& channel, double volts) const {
  // Within the range the polynomial was found usable over; the code is held to what the DAC takes while it
  // is still signed, so a command beyond an end goes out at that end.
  const double code =
      std::nearbyint(Evaluate(channel.polynomial, std::clamp(volts, channel.limits.min, channel.limits.max)));
  if (!(code > 0)) return 0;
  if (code >= static_cast<double>(channel.maxdata)) return channel.maxdata;
  return static_cast<lsampl_t>(code);
}

std::int32_t ComediBackend::WriteAnalogF64(TaskHandle handle, std::int32_t sampsPerChan, bool, double,
                                           std::int32_t, const double* data, std::int32_t& sampsWritten) {
  sampsWritten = 0;
  Task* task = Find(handle);
  if (!task || task->input) return Fail(kComediInvalidTask, "a write to a task that is no output");
  if (!task->started) return Fail(kComediNotStarted, "a write before the output was started");
  if (sampsPerChan < 1 || !data) return 0;
  comedi_t* dev = devices_[task->device].handle;
  for (std::size_t k = 0; k < task->channelCount; ++k) {
    const Channel& c = task->channels[k];
    // Never a value the caller did not mean: what is not finite goes out as 0 V.
    const double volts = std::isfinite(data[k]) ? data[k] : 0.0;
    if (calls_.data_write(dev, static_cast<unsigned>(task->subdevice), c.number, c.range, AREF_GROUND,
                          ToCode(c, volts)) < 0)
      return FailFromErrno("writing the output failed");
  }
  sampsWritten = 1;
  return 0;
}

std::int32_t ComediBackend::ReadNewestScan(Task& task, double timeoutS, double* data) {
  if (task.restartPending) {
    const std::int32_t status = RestartCommand(task);
    if (status < 0) return status;
  }
  std::size_t scans = 0;
  if (const std::int32_t waited = WaitForScans(task, ReadTimeoutNs(timeoutS), scans); waited < 0)
    return waited;
  std::size_t filled = 0;
  if (const std::int32_t read = ReadOut(task, scans, filled); read < 0) return read;
  Decode(task, task.buffer.data() + filled - task.scanBytes, data);
  return 0;
}

std::int32_t ComediBackend::WaitForScans(Task& task, std::uint64_t timeoutNs, std::size_t& scans) {
  comedi_t* dev = devices_[task.device].handle;
  const auto subdevice = static_cast<unsigned>(task.subdevice);
  Wait wait;
  // Two periods overdue, and never less than two of the shortest sleeps at a very short period.
  wait.askAgainLateNs = std::max<std::uint64_t>(kOverduePeriods * task.periodNs, 2 * kShortestSleepNs);
  for (;;) {
    bool askedThisPass = false;
    const int available = calls_.get_buffer_contents(dev, subdevice);
    if (available < 0) {
      const int e = calls_.errno_();
      // The command ended in error and what it left has been read (comedilib says EBUF_OVR for the
      // kernel's EPIPE); or the kernel freed the subdevice when it found a complete command's end.
      if (e == kComediLibBufferOverflow || e == EPIPE) return CommandEnded(task, End::DriverError);
      if (e == EINVAL) return CommandEnded(task, End::Complete);
      return FailWithErrno(e, "the card's input buffer cannot be read");
    }
    scans = static_cast<std::size_t>(available) / task.scanBytes;
    if (scans >= 1 && (wait.arrivedDuringRead || wait.runs == 1))
      return NoteHowScansArrived(task, scans, wait.arrivedDuringRead);
    if ((scans >= 1 || available > 0 || wait.polledReadable) && wait.runs < 0) {
      // Scans found waiting are the newest only while the command runs; after its end they are what it
      // left. Part of a scan, or a readable descriptor with nothing: the rest is on its way, or it ended.
      askedThisPass = true;
      wait.runs = CommandStillRuns(task);
      if (wait.runs < 0) return wait.runs;
      if (wait.runs == 0) return TakeTheEnd(task);
      if (scans >= 1) return NoteHowScansArrived(task, scans, false);
    }
    wait.arrivedDuringRead = true;
    const std::uint64_t now = calls_.monotonic_ns();
    if (wait.deadline == 0) {
      wait.deadline = now + timeoutNs;
    } else if (now >= wait.deadline) {
      return Fail(kComediTimeout, kNoScan);
    }
    if (available > 0 || (wait.polledReadable && wait.runs == 1)) {
      // The descriptor polls readable at once while part of a scan waits: sleep instead of polling.
      const std::int32_t slept = SleepForTheRestOfAScan(task, wait, now, askedThisPass);
      if (slept < 0) return slept;
      if (available > 0) continue;
    }
    const std::int32_t polled = PollOneSlice(task, wait, now);
    if (polled < 0) return polled;
  }
}

std::int32_t ComediBackend::SleepForTheRestOfAScan(Task& task, Wait& wait, std::uint64_t now,
                                                   bool askedThisPass) {
  const std::uint64_t period = task.periodNs;
  const std::uint64_t due = task.commandStartNs + (task.scansReceived + 1) * period;
  if (wait.runs == 1 && now >= due + wait.askAgainLateNs) {
    // Overdue: still running, or the end is named by this read. Asked again once the lateness doubles.
    wait.askAgainLateNs = 2 * (now - due);
    if (!askedThisPass) {
      wait.runs = CommandStillRuns(task);
      if (wait.runs < 0) return wait.runs;
      if (wait.runs == 0) return TakeTheEnd(task);
    }
  }
  const std::uint64_t step = std::max<std::uint64_t>(period / kPartialSleepsPerPeriod, kShortestSleepNs);
  if (wait.partialSleepNs == 0) {
    wait.partialSleepNs = step;
    SleepUntilNoLaterThan(due > now ? std::max(due - now, step) : step, wait.deadline);
  } else {
    SleepUntilNoLaterThan(wait.partialSleepNs, wait.deadline);
    if (now > due + kOverduePeriods * period)
      wait.partialSleepNs = std::min<std::uint64_t>(wait.partialSleepNs * 2,
                                                    std::max<std::uint64_t>(period, kLongestBackoffNs));
  }
  return 1;
}

std::int32_t ComediBackend::PollOneSlice(Task& task, Wait& wait, std::uint64_t now) {
  comedi_t* dev = devices_[task.device].handle;
  if (wait.sliceNs == 0)
    wait.sliceNs = std::max<std::uint64_t>(kSlicePeriods * task.periodNs, kShortestSliceNs);
  const std::uint64_t slice = wait.sliceNs;
  const std::uint64_t left = wait.deadline > now ? wait.deadline - now : 0;
  const std::uint64_t waitNs = std::min(slice, left);
  pollfd p{calls_.fileno(dev), POLLIN, 0};
  const int r = calls_.poll(&p, 1, static_cast<int>((waitNs + 999999) / 1000000));
  if (r == 0) {
    // Only a slice that really passed on the clock, short of the read's timeout, is followed by a question
    // to the device; the last slice, and a wait the system ended as timed out before its time, end the read.
    const std::uint64_t after = calls_.monotonic_ns();
    if (waitNs >= left || after >= wait.deadline || after < now + waitNs)
      return Fail(kComediTimeout, kNoScan);
    wait.runs = CommandStillRuns(task);
    if (wait.runs < 0) return wait.runs;
    if (wait.runs == 0) return TakeTheEnd(task);
    wait.sliceNs = std::min(2 * slice, std::max(slice, kLongestSliceNs));
    return 1;
  }
  if (r < 0) {
    if (errno == EINTR) return 1;
    return FailWithErrno(errno, "waiting for the inputs failed");
  }
  if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) {
    if (calls_.get_buffer_contents(dev, static_cast<unsigned>(task.subdevice)) >=
        static_cast<int>(task.scanBytes))
      return 1;
    return FailWithErrno(ENODEV, "the card's input stream ended");
  }
  wait.polledReadable = true;
  return 1;
}

std::int32_t ComediBackend::NoteHowScansArrived(Task& task, std::size_t scans, bool waited) {
  if (!waited || scans < 2) {
    task.batchedReads = task.batchedScans = task.batchedSkipped = 0;
    return 0;
  }
  const std::uint64_t now = calls_.monotonic_ns();
  if (task.batchedReads == 0) task.firstBatchNs = now;
  ++task.batchedReads;
  task.batchedScans += scans;
  task.batchedSkipped += scans - 1;
  if (task.batchedReads < kBatchedReadsToConclude) return 0;
  const double intervalNs =
      static_cast<double>(now - task.firstBatchNs) / static_cast<double>(task.batchedReads - 1);
  if (intervalNs < kShortestFrameNs) {
    task.batchedReads = task.batchedScans = task.batchedSkipped = 0;
    return 0;
  }
  // The card's batches, not the loop's lateness: the scans passed over in them are said as such.
  batchScans_ = static_cast<double>(task.batchedScans) / static_cast<double>(task.batchedReads);
  batchIntervalNs_ = intervalNs;
  cannotPacePeriodNs_ = static_cast<double>(task.periodNs);
  const std::uint64_t counted = task.batchedSkipped - (scans - 1);  // this read's are not read out
  skippedScans_ -= std::min(skippedScans_, counted);
  task.batchedReads = task.batchedScans = task.batchedSkipped = 0;
  return kCardCannotPaceStatus;  // said by the trace report
}

std::int32_t ComediBackend::ReadOut(Task& task, std::size_t scans, std::size_t& filled) {
  // Every whole scan that waits is read; only the newest is used.
  const int fd = calls_.fileno(devices_[task.device].handle);
  skippedScans_ += scans - 1;
  task.scansReceived += scans;
  std::size_t left = scans * task.scanBytes;
  filled = 0;  // bytes of the current chunk in the buffer
  while (left > 0) {
    const std::size_t want = std::min(left, task.buffer.size());
    filled = 0;
    while (filled < want) {
      const ssize_t got = calls_.read(fd, task.buffer.data() + filled, want - filled);
      if (got < 0) {
        if (errno == EINTR) continue;
        return FailWithErrno(errno, "reading the inputs failed");
      }
      if (got == 0) return FailWithErrno(ENODEV, "the card's input stream ended");
      filled += static_cast<std::size_t>(got);
    }
    left -= want;
  }
  return 0;
}

void ComediBackend::Decode(const Task& task, const unsigned char* scan, double* data) const {
  for (std::size_t k = 0; k < task.channelCount; ++k) {
    lsampl_t code;
    if (task.lsampl) {
      lsampl_t v;
      std::memcpy(&v, scan + k * sizeof(lsampl_t), sizeof v);
      code = v;
    } else {
      sampl_t v;
      std::memcpy(&v, scan + k * sizeof(sampl_t), sizeof v);
      code = v;
    }
    data[k] = ToVolts(task.channels[k], code);
  }
}

void ComediBackend::StartFailed(const Task& task, int error, const char* what) {
  std::string why = error == EBUSY ? "another program holds the subdevice" : what;
  if (error != 0) {
    const char* text = calls_.strerror(error);
    why += " (" + std::string(text ? text : "error") + ")";
  }
  startFailure_ = CannotStart(task.device, task.subdevice, why);
}

std::int32_t ComediBackend::ReadAnalogF64(TaskHandle handle, std::int32_t sampsPerChan, double timeout,
                                          std::int32_t, double* data, std::uint32_t arraySize,
                                          std::int32_t& sampsRead) {
  sampsRead = 0;
  Task* task = Find(handle);
  if (!task || !task->input) return Fail(kComediInvalidTask, "a read from a task that is no input");
  if (!task->started) return Fail(kComediNotStarted, "a read before the inputs were started");
  if (sampsPerChan < 1) return 0;
  if (!data || arraySize < task->channelCount)
    return Fail(kComediInvalidTask, "a read into too small a buffer");
  if (task->commandRunning) {
    const std::int32_t status = ReadNewestScan(*task, timeout, data);
    if (status < 0) return status;
  } else {
    comedi_t* dev = devices_[task->device].handle;
    for (std::size_t k = 0; k < task->channelCount; ++k) {
      const Channel& c = task->channels[k];
      lsampl_t code = 0;
      if (calls_.data_read(dev, static_cast<unsigned>(task->subdevice), c.number, c.range, AREF_GROUND,
                           &code) < 0)
        return FailFromErrno("reading the inputs failed");
      data[k] = ToVolts(c, code);
    }
  }
  sampsRead = 1;
  return 0;
}

std::int32_t ComediBackend::StopTask(TaskHandle handle) {
  Task* task = Find(handle);
  if (!task) return kComediInvalidTask;
  std::int32_t status = 0;
  if (task->restartPending) {
    // Ended and not started again: the scans since then have no reading either.
    CountLostScans(*task, calls_.monotonic_ns());
    task->restartPending = false;
  }
  if (task->commandRunning) {
    if (calls_.cancel(devices_[task->device].handle, static_cast<unsigned>(task->subdevice)) < 0) {
      // A card that has gone was reported when it went; it has nothing left to stop.
      const int e = calls_.errno_();
      status = e == ENODEV || e == ENXIO ? kDeviceGoneStatus
                                         : FailWithErrno(e, "the timed scan of the inputs does not stop");
    }
    task->commandRunning = false;
  }
  task->started = false;
  return status;
}

std::int32_t ComediBackend::ClearTask(TaskHandle handle) {
  Task* task = Find(handle);
  if (!task) return kComediInvalidTask;
  if (task->started || task->commandRunning) StopTask(handle);
  if (task->channelCount > 0) Release(task->device);
  *task = Task{};
  return 0;
}

std::string ComediBackend::ChannelRefusal(std::string_view inputs, std::string_view output) {
  for (const std::string_view channels : {inputs, output}) {
    ChannelRequest request;
    if (!ParseChannels(channels, request))
      return "The channels \"" + std::string(channels) + "\" name no comedi device channel.";
    const std::string path = DevicePath(request.device);
    comedi_t* dev = Acquire(request.device);
    if (!dev) return "The card device " + path + " does not open.";
    std::string why;
    const int subdevice =
        calls_.find_subdevice_by_type(dev, request.input ? COMEDI_SUBD_AI : COMEDI_SUBD_AO, 0);
    if (subdevice < 0) {
      why = request.input ? "it has no analog input" : "it has no analog output";
    } else {
      if (request.input) {
        const int flags = calls_.get_subdevice_flags(dev, static_cast<unsigned>(subdevice));
        if (flags < 0 || !(flags & SDF_GROUND)) why = "its analog inputs cannot be referenced to ground";
      }
      for (unsigned c = request.first; why.empty() && c <= request.last; ++c) {
        Channel channel;
        why = SetUpChannel(dev, request.device, subdevice, request.input, c, -10.0, 10.0, channel);
      }
    }
    Release(request.device);
    if (!why.empty()) return "The card " + path + " cannot run the trace: " + why + ".";
  }
  return {};
}

std::string ComediBackend::PacingRefusal(std::string_view inputs, double rate) {
  ChannelRequest request;
  const std::uint64_t askedNs = std::isfinite(rate) && rate > 0 ? AskedPeriodNs(rate) : 0;
  if (askedNs == 0 || !ParseChannels(inputs, request) || !request.input) return {};
  comedi_t* dev = Acquire(request.device);
  if (!dev) return {};
  std::string why;
  const int subdevice = calls_.find_subdevice_by_type(dev, COMEDI_SUBD_AI, 0);
  std::array<unsigned, kMaxChannels> chanlist{};
  unsigned n = 0;
  for (unsigned c = request.first; subdevice >= 0 && c <= request.last; ++c) {
    Channel channel;
    if (!SetUpChannel(dev, request.device, subdevice, true, c, -10.0, 10.0, channel).empty()) break;
    chanlist[n++] = CR_PACK(c, channel.range, AREF_GROUND);
  }
  if (subdevice >= 0 && n == request.last - request.first + 1) {
    // The failures of the calls themselves are the start's to tell, with the system's words.
    comedi_cmd cmd{};
    int error = 0;
    switch (ProposeTimedScan(dev, subdevice, chanlist.data(), n, askedNs, cmd, error)) {
      case Proposal::Runs:
        why = StepRefusal(dev, request.device, subdevice, chanlist.data(), n, askedNs, ScanPeriodNs(cmd));
        break;
      case Proposal::CountedOnly:
        why = CardName(request.device) + " cannot pace a trace: " + kCountedOnly + ".";
        break;
      default:
        break;
    }
  }
  Release(request.device);
  return why;
}

std::string ComediBackend::TakeTraceReport() {
  std::string report;
  if (!startFailure_.empty()) {
    // The trace never ran: what its reads said after the failed start adds nothing.
    report = std::move(startFailure_);
    startFailure_.clear();
  } else {
    report = RunReport();
  }
  skippedScans_ = 0;
  overflows_ = driverErrors_ = driverEnds_ = lostScans_ = longestLagNs_ = 0;
  failures_ = 0;
  firstFailure_[0] = '\0';
  requestedRate_ = actualRate_ = 0;
  batchScans_ = batchIntervalNs_ = cannotPacePeriodNs_ = 0;
  return report;
}

std::string ComediBackend::RunReport() const {
  std::string report;
  if (batchScans_ > 0) {
    char text[320];
    std::snprintf(
        text, sizeof text,
        "The card hands its scans over %.0f at a time every %.3f ms, whatever the command asks: the "
        "control loop cannot take one scan per step of %.3f ms; the shortest step this card can pace "
        "is %.3f ms.",
        batchScans_, batchIntervalNs_ * 1e-6, cannotPacePeriodNs_ * 1e-6, batchIntervalNs_ * 1e-6);
    report += text;
  }
  if (skippedScans_ > 0) {
    if (!report.empty()) report += ' ';
    report += "The control loop fell behind the card's clock: " + std::to_string(skippedScans_) +
              " scans of the inputs came while it was late and were passed over.";
  }
  if (requestedRate_ > 0 && actualRate_ > 0 &&
      std::abs(actualRate_ - requestedRate_) > 1e-6 * requestedRate_) {
    char text[160];
    std::snprintf(text, sizeof text, "The card scanned its inputs at %.3f Hz instead of %.3f Hz.",
                  actualRate_, requestedRate_);
    if (!report.empty()) report += ' ';
    report += text;
  }
  if (overflows_ + driverErrors_ + driverEnds_ > 0) {
    // Each way the scan of the inputs ended, then the scans the trace has no reading for.
    std::string ends;
    auto times = [](std::uint64_t n) { return n > 1 ? " (" + std::to_string(n) + " times)" : std::string(); };
    if (overflows_ > 0) {
      char text[160];
      std::snprintf(text, sizeof text,
                    "the input buffer overflowed: the loop fell %.3f s behind the card's clock%s",
                    static_cast<double>(longestLagNs_) * 1e-9, overflows_ > 1 ? " at worst" : "");
      ends += text;
    }
    if (driverErrors_ > 0) {
      if (!ends.empty()) ends += "; ";
      ends += "the card's driver stopped the scan of the inputs on an error" + times(driverErrors_);
    }
    if (driverEnds_ > 0) {
      if (!ends.empty()) ends += "; ";
      ends += "the card's driver ended the scan of the inputs as complete" + times(driverEnds_);
    }
    if (!report.empty()) report += ' ';
    report += "Card: " + ends + "; " + std::to_string(lostScans_) + " scans of the inputs were lost";
    if (overflows_ > 1) report += " (" + std::to_string(overflows_) + " overflows)";
    report += '.';
  }
  if (failures_ > 0) {
    if (!report.empty()) report += ' ';
    report += "Card: ";
    report += firstFailure_.data();
    if (failures_ > 1) report += " (" + std::to_string(failures_) + " failures in all)";
    report += '.';
  }
  return report;
}

}  // namespace Daq

namespace Daq {

bool UseComediIfPresent(const ComediCalls& calls, std::string pathPrefix) {
  static std::unique_ptr<ComediBackend> backend;
  auto candidate = std::make_unique<ComediBackend>(calls, std::move(pathPrefix));
  if (!candidate->CardPresent()) return false;
  SetCurrentBackend(nullptr);
  backend = std::move(candidate);
  SetCurrentBackend(backend.get());
  return true;
}

}  // namespace Daq
