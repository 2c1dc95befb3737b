#pragma once
// The card layer over comedilib, the open interface to acquisition cards on Linux.
//
// Device "DevN" is the N-th comedi device, /dev/comedi<N-1>. Channel strings "DevN/ai0:1" and "DevN/ao0"
// name channels of the device's first analog-input and analog-output subdevices. Each channel uses the
// smallest range of the subdevice that covers the requested -10..10 V, inputs are referenced to ground, and
// samples convert with the device's own calibration where it has one, else linearly over the range.
//
// Conversions: each channel converts through one polynomial (comedilib's form), evaluated here in double: a
// board calibrated in software (SDF_SOFT_CALIBRATED) takes it from its calibration file, one calibrated in
// hardware from comedilib's converter, and one without either the nominal line over the range. A command is
// held to the channel's range, and its code to 0..maxdata, before it becomes a code (comedi_from_physical
// would hand a code below 0 back as a large unsigned one: the far end of the other sign). A reading that is
// not a finite number reads as saturated. A soft-calibrated board whose calibration file is missing, or has
// nothing for a channel, converts by the nominal range; the first opening of the card says so, once
// (TakeOpeningNotice), with the file looked for and the command that calibrates the board.
//
// Pacing: a clocked input task runs a comedi command that scans all its channels at the sample rate and
// asks the driver for a wake-up at the end of each scan (TRIG_WAKE_EOS: without it a driver may move its
// FIFO only when half full, a thousand scans at a time); each read of one sample per channel waits for the
// next scan (up to the read's timeout), which paces the control loop. When the loop has fallen behind and
// several scans wait, the newest is taken and the others are counted; the count is part of the trace report.
// The output is not clocked by the card: each write goes out at once. Without a clock (rate <= 0) reads and
// writes run on demand.
//
// The command is comedilib's generic timed one for the subdevice, as the driver's own test leaves it. Its
// scans come at the period ScanPeriodNs gives - the scan timer, or for a board whose scans follow its
// conversions, the conversion timer times the channels - and every wait and count of the reads runs on it.
// A card whose clock does not make the step is never started: a period further from the step than
// kStepToleranceNs (half the microsecond a recording keeps the step to) refuses the start, in a sentence that
// names the shortest step the card makes with these channels; PacingRefusal says the same before a trace. A
// driver that runs only counted acquisitions (a set number of scans) is refused by that name.
//
// A read (ReadNewestScan) goes through four phases: it waits for a whole scan, takes the end of the command
// when it finds one, reads out every whole scan that waits, and decodes the newest.
//
// Waiting: no longer than the read's timeout on the monotonic clock, whatever the device's poll says. The
// wait on the device's file is cut in slices of a few scan periods (at least a millisecond, each doubling
// while the device says it runs, up to an eighth of a second); when a slice passes with nothing, the read
// asks the device whether its command still runs. A card unplugged while the
// read waits answers that with ENODEV (its poll() gives no event, and nothing would wake the read before its
// timeout): the read then fails with kDeviceGoneStatus within a slice. An on-time read, woken by its scan
// within the first slice, makes no call more. While part of a scan waits (a driver may move samples in
// transfers that end inside a scan) the descriptor polls readable at once, so the read sleeps until the scan
// is due, then in growing steps, instead of polling.
//
// A card that hands its scans over in batches whatever the command asks (a USB card's frames): reads that
// each wait and are each woken by several scans at once, many in a row, show that the loop cannot take one
// scan per step; the read that sees it fails with kCardCannotPaceStatus, and the trace report says how many
// scans arrive how often and the shortest step this card can pace. A loop that was late (scans already
// waiting when it came to read) is not taken for it, nor are batches closer than half a millisecond (the
// late wake-ups of a loaded machine at a short step; a USB card's frames are a millisecond or longer).
//
// The command ends when the loop falls further behind than the kernel's buffer holds (any stall: an error
// pause of the caller is one), and when the driver stops it on a hardware error or ends it as complete.
// Whatever the kernel and comedilib then answer - comedilib's EBUF_OVR for the kernel's EPIPE, the EINVAL of
// a subdevice the kernel freed, a plain 0 - the read that finds the end fails once, by name: kComediOverflow
// when the buffer was full, kComediCommandEnded otherwise. The command is cancelled, and the next read starts
// it afresh, so the steps after it read fresh scans. Scans the ended command left are read out and never
// used: scans found waiting are used only when they arrived during the read or the subdevice still runs,
// which the read asks the kernel (COMEDI_SUBDINFO into storage made at the start) once. A read that sleeps
// for the rest of a scan asks again when the scan is two periods overdue, then each time its lateness has
// doubled, so a command that ends during that sleep is named by that read, not after its timeout. The scans
// the trace has no reading for are counted in the trace report.
//
// A start that fails (the driver refuses the command, another program holds the subdevice, a subdevice
// without command support) is said by the next trace report in one sentence: the card's device file and
// board, the subdevice, and the system's text of the error.
//
// The read does not call comedi_poll: it would cost a system call on every on-time read, and the wake-up at
// each scan has the driver move each scan as it ends.
//
// Every comedilib call goes through a ComediCalls table, so tests can put a simulated device behind the
// same calls (FakeComedi.h).
#include <comedilib.h>
#include <poll.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "DaqBackend.h"

namespace Daq {

// The comedilib calls the backend makes, plus the system calls on the device's file, the monotonic clock
// that bounds a read's wait and the sleep that waits for the rest of a scan.
struct ComediCalls {
  comedi_t* (*open)(const char* path);
  int (*close)(comedi_t* dev);
  const char* (*get_board_name)(comedi_t* dev);
  int (*find_subdevice_by_type)(comedi_t* dev, int type, unsigned start);
  int (*get_subdevice_flags)(comedi_t* dev, unsigned subdevice);  // allocates: set-up only
  int (*get_n_subdevices)(comedi_t* dev);
  // The kernel's COMEDI_SUBDINFO answer into `info`, one element per subdevice; allocates nothing. 0 or -1
  // with errno.
  int (*subdevice_info)(comedi_t* dev, comedi_subdinfo* info);
  int (*get_n_channels)(comedi_t* dev, unsigned subdevice);
  int (*get_n_ranges)(comedi_t* dev, unsigned subdevice, unsigned channel);
  comedi_range* (*get_range)(comedi_t* dev, unsigned subdevice, unsigned channel, unsigned range);
  lsampl_t (*get_maxdata)(comedi_t* dev, unsigned subdevice, unsigned channel);
  char* (*get_default_calibration_path)(comedi_t* dev);
  comedi_calibration_t* (*parse_calibration_file)(const char* path);
  void (*cleanup_calibration)(comedi_calibration_t* calibration);
  int (*get_softcal_converter)(unsigned subdevice, unsigned channel, unsigned range,
                               enum comedi_conversion_direction direction,
                               const comedi_calibration_t* calibration, comedi_polynomial_t* polynomial);
  int (*get_hardcal_converter)(comedi_t* dev, unsigned subdevice, unsigned channel, unsigned range,
                               enum comedi_conversion_direction direction, comedi_polynomial_t* polynomial);
  int (*data_read)(comedi_t* dev, unsigned subdevice, unsigned channel, unsigned range, unsigned aref,
                   lsampl_t* data);
  int (*data_write)(comedi_t* dev, unsigned subdevice, unsigned channel, unsigned range, unsigned aref,
                    lsampl_t data);
  int (*get_cmd_generic_timed)(comedi_t* dev, unsigned subdevice, comedi_cmd* cmd, unsigned chanlist_len,
                               unsigned scan_period_ns);
  int (*command_test)(comedi_t* dev, comedi_cmd* cmd);
  int (*command)(comedi_t* dev, comedi_cmd* cmd);
  int (*cancel)(comedi_t* dev, unsigned subdevice);
  int (*get_buffer_contents)(comedi_t* dev, unsigned subdevice);
  int (*get_buffer_size)(comedi_t* dev, unsigned subdevice);
  int (*fileno)(comedi_t* dev);
  int (*errno_)();
  const char* (*strerror)(int errnum);
  int (*poll)(struct pollfd* fds, nfds_t count, int timeout_ms);
  ssize_t (*read)(int fd, void* buffer, size_t bytes);
  std::uint64_t (*monotonic_ns)();
  void (*sleep_ns)(std::uint64_t ns);
};

// The table of the real library.
const ComediCalls& SystemComediCalls();

// The period of the scans of a command the driver has tested: its scan timer, or where each scan follows the
// last (TRIG_FOLLOW) the conversion timer as the driver rounded it, times the channels. 0 when the command
// times no scan.
std::uint64_t ScanPeriodNs(const comedi_cmd& cmd);
// How far the card's period may be from the step asked: a recording keeps the step to the microsecond, so a
// period closer than half of one is the step it records.
constexpr std::uint64_t kStepToleranceNs = 500;

// comedi_errno() after comedilib's buffer calls met the kernel's EPIPE, the end of a command in error:
// comedilib's EBUF_OVR, "Buffer overflow", whatever the error was.
constexpr int kComediLibBufferOverflow = 0x1000 + 5;

// Statuses of the comedi backend (all negative; kDeviceGoneStatus is DaqBackend.h's).
constexpr std::int32_t kComediInvalidTask = -400;     // no such task, or the wrong kind for the call
constexpr std::int32_t kComediBadChannel = -401;      // a channel string that names no usable channel
constexpr std::int32_t kComediNoRange = -402;         // no range covers the requested voltages
constexpr std::int32_t kComediNoGroundRef = -403;     // the inputs cannot be referenced to ground
constexpr std::int32_t kComediCannotOpen = -404;      // the device file does not open
constexpr std::int32_t kComediCommandRefused = -405;  // the card cannot run the timed scan
constexpr std::int32_t kComediTimeout = -406;         // no scan arrived within the read's timeout
constexpr std::int32_t kComediCallFailed = -407;      // any other failing comedilib or system call
constexpr std::int32_t kComediNotStarted = -408;      // a read or write before the task's start
constexpr std::int32_t kComediOverflow = -409;        // the input buffer overflowed; the inputs restart
constexpr std::int32_t kComediCommandEnded = -410;    // the driver ended the scan otherwise; they restart

class ComediBackend final : public Backend {
 public:
  // Looks for devices `pathPrefix`0 .. `pathPrefix`4 through `calls`.
  explicit ComediBackend(const ComediCalls& calls = SystemComediCalls(),
                         std::string pathPrefix = "/dev/comedi");
  ~ComediBackend() override;
  ComediBackend(const ComediBackend&) = delete;
  ComediBackend& operator=(const ComediBackend&) = delete;

  bool CardPresent() const override { return present_; }
  std::string_view Description() const override { return description_; }

  DAQ_BACKEND_OPERATIONS(, override);

  std::string ChannelRefusal(std::string_view inputs, std::string_view output) override;
  std::string PacingRefusal(std::string_view inputs, double rate) override;
  std::string TakeOpeningNotice() override;
  std::string TakeTraceReport() override;
  bool PacesInRealTime() const override { return true; }

  // Scans passed over since the last report because the loop was late for them.
  std::uint64_t SkippedScans() const { return skippedScans_; }
  // Since the last report: input buffer overflows, commands the driver ended otherwise, and scans of the
  // card's clock from the last scan read before each end to the restart of the inputs, for which the trace
  // has no reading.
  std::uint64_t Overflows() const { return overflows_; }
  std::uint64_t DriverEnds() const { return driverErrors_ + driverEnds_; }
  std::uint64_t LostScans() const { return lostScans_; }

  // Where an input code at either end of its range reads: beyond any range, so the reading is not used.
  static constexpr double kSaturatedVolts = 1e3;

 private:
  static constexpr int kDevices = 5;
  static constexpr std::size_t kMaxTasks = 8;
  static constexpr std::size_t kMaxChannels = 16;

  struct Device {
    comedi_t* handle = nullptr;
    int users = 0;
  };
  struct Channel {
    unsigned number = 0;
    unsigned range = 0;
    lsampl_t maxdata = 0;
    comedi_range limits{};
    comedi_polynomial_t polynomial{};  // code -> volts for inputs, volts -> code for outputs
  };
  // What a channel string asks for.
  struct ChannelRequest {
    int device = 0;  // 1..5
    bool input = false;
    unsigned first = 0, last = 0;
  };
  struct Task {
    bool used = false;
    int device = 0;
    bool input = false;
    int subdevice = -1;
    bool lsampl = false;
    std::size_t channelCount = 0;
    std::array<Channel, kMaxChannels> channels{};
    double rate = 0;
    std::uint64_t periodNs = 0;  // of the card's scans, from the tested command
    bool started = false;
    bool commandRunning = false;       // a timed command is in use, even while it waits for its restart
    bool restartPending = false;       // the command ended; the next read starts it again
    std::uint64_t commandStartNs = 0;  // monotonic time of the command's start
    std::uint64_t scansReceived = 0;   // scans read since then, used or passed over
    int kernelBufferBytes = 0;         // the kernel's buffer for the command; 0 when unknown
    std::array<unsigned, kMaxChannels> chanlist{};
    comedi_cmd cmd{};
    std::size_t scanBytes = 0;
    std::vector<unsigned char> buffer;  // whole scans; sized at start, never during reads
    std::vector<comedi_subdinfo> info;  // the kernel's COMEDI_SUBDINFO answer; sized at start
    // Reads in a row that each waited and were each woken by several scans at once.
    std::uint64_t batchedReads = 0, batchedScans = 0, batchedSkipped = 0;
    std::uint64_t firstBatchNs = 0;
  };
  // What one read's wait has learnt so far.
  struct Wait {
    std::uint64_t deadline = 0;   // set when the first wait begins, so an on-time read reads no clock first
    bool polledReadable = false;  // the descriptor said readable
    bool arrivedDuringRead = false;    // a query of this read found no whole scan: any found later is new
    int runs = -1;                     // the kernel's answer: 1 running, 0 ended; -1 not asked
    std::uint64_t partialSleepNs = 0;  // the next sleep while part of a scan waits
    std::uint64_t askAgainLateNs = 0;  // how overdue the awaited scan must be before the state is asked again
    std::uint64_t sliceNs = 0;         // the next slice of the wait on the device's file; 0: the first
  };

  static bool ParseChannels(std::string_view text, ChannelRequest& request);
  std::string DevicePath(int device) const;
  comedi_t* Acquire(int device);
  void Release(int device);
  Task* Find(TaskHandle task);
  // Fills `channel` for `number` of `subdevice` of `device`: the range covering min..max and the conversion.
  // Empty when usable, else why not.
  std::string SetUpChannel(comedi_t* dev, int device, int subdevice, bool input, unsigned number,
                           double minVal, double maxVal, Channel& channel);
  // The conversion of a set-up channel of a board calibrated in software, from its calibration file. Empty
  // when found, else why the nominal one is used, for the notice.
  std::string SoftCalibration(comedi_t* dev, int subdevice, bool input, Channel& channel);
  // The notice of a board calibrated in software that converts by its nominal range, once per device.
  void NoteNominalConversion(comedi_t* dev, int device, const std::string& why);
  std::int32_t AddChannels(TaskHandle task, std::string_view physicalChannel, bool input, double minVal,
                           double maxVal);
  std::int32_t StartCommand(Task& task);
  // What the driver makes of a timed scan of `n` channels of `chanlist` at `periodNs`: comedilib's generic
  // timed command for the subdevice with the channels, no end and a wake-up at each scan, into `cmd` as the
  // driver's test leaves it.
  enum class Proposal { Runs, NoTimedScan, Refused, CountedOnly, NotAccepted };
  Proposal ProposeTimedScan(comedi_t* dev, int subdevice, unsigned* chanlist, unsigned n,
                            std::uint64_t periodNs, comedi_cmd& cmd, int& error);
  // Empty when the card's period `madeNs` is the step asked, else the sentence that refuses the step.
  std::string StepRefusal(comedi_t* dev, int device, int subdevice, unsigned* chanlist, unsigned n,
                          std::uint64_t askedNs, std::uint64_t madeNs);
  // "The card /dev/comedi0 (board) cannot start the timed scan of its analog inputs on subdevice 0: " + why.
  std::string CannotStart(int device, int subdevice, const std::string& why) const;
  std::string CardName(int device) const;
  // A clocked read: the four phases below.
  std::int32_t ReadNewestScan(Task& task, double timeoutS, double* data);
  // Phase 1: until whole scans wait that may be used; their number in `scans`, or a failing status (an end
  // of the command found on the way is taken, phase 2).
  std::int32_t WaitForScans(Task& task, std::uint64_t timeoutNs, std::size_t& scans);
  // While part of a scan waits: sleeps for the rest, asking again whether the command runs once it is
  // overdue. 1 to go on waiting, or a failing status.
  std::int32_t SleepForTheRestOfAScan(Task& task, Wait& wait, std::uint64_t now, bool askedThisPass);
  // One slice of the wait on the device's file; 1 to go on waiting, or a failing status.
  std::int32_t PollOneSlice(Task& task, Wait& wait, std::uint64_t now);
  // Phase 3: reads every whole scan that waits; the newest is left at the end of the task's buffer, whose
  // bytes up to it are `filled`.
  std::int32_t ReadOut(Task& task, std::size_t scans, std::size_t& filled);
  // Phase 4: the newest scan into volts.
  void Decode(const Task& task, const unsigned char* scan, double* data) const;
  // Keeps count of reads woken by several scans at once; kCardCannotPaceStatus once they show the card
  // hands its scans over in batches, else 0.
  std::int32_t NoteHowScansArrived(Task& task, std::size_t scans, bool waited);
  // The sentence of the trace report for a start that failed.
  void StartFailed(const Task& task, int error, const char* what);
  // The report of a trace that ran.
  std::string RunReport() const;
  // 1 while the task's command runs, 0 when it has ended, a status when the device cannot say. One ioctl
  // into the task's storage; allocates nothing.
  std::int32_t CommandStillRuns(Task& task);
  // How a command ended.
  enum class End { Overflow, DriverError, Complete };
  // The command no longer runs: reads out what it left and takes its end from the kernel (EPIPE after an
  // error, else 0 or EINVAL), then ends it.
  std::int32_t TakeTheEnd(Task& task);
  // Records the end, cancels the command and has the next read start it again; returns the read's status.
  std::int32_t CommandEnded(Task& task, End end);
  std::int32_t RestartCommand(Task& task);
  // Sleeps up to `ns`, never past `deadline`.
  void SleepUntilNoLaterThan(std::uint64_t ns, std::uint64_t deadline);
  // Counts the clock's scans not read since the command's start (or the last count) as lost.
  void CountLostScans(Task& task, std::uint64_t nowNs);
  double ToVolts(const Channel& channel, lsampl_t code) const;
  lsampl_t ToCode(const Channel& channel, double volts) const;
  // Keeps the first failure of a trace for the report; allocation-free.
  std::int32_t Fail(std::int32_t status, const char* what);
  std::int32_t FailFromErrno(const char* what);  // comedilib's errno
  std::int32_t FailWithErrno(int error, const char* what);

  const ComediCalls& calls_;
  std::string prefix_;
  bool present_ = false;
  std::string description_;
  std::array<Device, kDevices + 1> devices_{};
  std::array<Task, kMaxTasks> tasks_{};
  std::uint64_t skippedScans_ = 0;
  std::uint64_t overflows_ = 0;
  std::uint64_t driverErrors_ = 0,
                driverEnds_ = 0;  // commands the driver stopped on an error, or as complete
  std::uint64_t lostScans_ = 0;
  std::uint64_t longestLagNs_ = 0;  // how far behind the loop was at the worst overflow
  std::uint64_t failures_ = 0;
  std::array<char, 256> firstFailure_{};
  std::string startFailure_;  // why the last start failed, in one sentence for the report
  std::string notice_;        // for TakeOpeningNotice
  std::array<bool, kDevices + 1> nominalSaid_{};
  // A card that cannot pace the loop: scans a batch, and the time between batches.
  double batchScans_ = 0, batchIntervalNs_ = 0, cannotPacePeriodNs_ = 0;
  double requestedRate_ = 0, actualRate_ = 0;
};

}  // namespace Daq

namespace Daq {

// Start-up: makes a comedi backend over `calls` the process's card layer when it finds a card, and keeps the
// "no card" backend otherwise. True when a card was found. The backend lives to the end of the process.
bool UseComediIfPresent(const ComediCalls& calls = SystemComediCalls(),
                        std::string pathPrefix = "/dev/comedi");

}  // namespace Daq
