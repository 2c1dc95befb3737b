#pragma once
// The comedi core's rules for the input command of a card, and the ways a driver moves a card's samples into
// its buffer: the one model behind both simulated devices of the tests (FakeComedi at comedilib's level, the
// kernel model at the level of the system calls), so both answer by the same rules.
//
// The rules, as drivers/comedi's comedi_fops.c and comedi_buf.c apply them:
// - A command holds the subdevice busy for the file that started it; another file's command or cancel gets
//   EBUSY. Sample j of a timed scan of n channels is converted at start + (j + 1) x period / n.
// - The driver moves converted samples into the buffer in transfers (see Driver). A transfer that does not
// fit
//   writes the whole samples that do and stops the command in error (comedi_buf_write_samples' "buffer
//   overrun", COMEDI_CB_OVERFLOW). A driver may also stop it on a hardware error (COMEDI_CB_ERROR) or end it
//   as complete (COMEDI_CB_EOA). What reached the buffer stays readable; the subdevice no longer runs but
//   stays busy until the end is taken.
// - Mainline core: the buffer query (COMEDI_BUFINFO) and read() give data while any waits; with none left,
//   the first of them takes the end - EPIPE after an error, else a plain 0 - and frees the subdevice; later
//   ones get EINVAL. The 3.x staging core: the buffer query never takes the end and gives zeros once the
//   subdevice is free; read() takes it (EPIPE after an error, else 0; a read that empties the buffer of a
//   command complete without error frees it at once) and gives 0 from then on.
// - poll() is readable while any byte waits, once the command no longer runs, and once the subdevice is not
//   the caller's. A detached device (a card unplugged, its driver unloaded) answers every ioctl and read()
//   with ENODEV, and its poll() gives no event: a waiter sleeps its whole timeout, as nothing wakes it.
// - COMEDI_POLL: 0 for a free subdevice, EBUSY for another's, the bytes waiting where the driver has a poll
//   (which moves the samples converted so far, as ni_ai_poll does), else EINVAL.
// - COMEDI_CMDTEST and the test COMEDI_CMD makes first (EAGAIN when it changed the command) are the board's
//   (Board): the sources its driver takes, its shortest conversion and how its timers round a period. The
//   scans of a command then come at its scan timer, or, where each scan follows the last (TRIG_FOLLOW, a
//   board paced by its conversion clock), at the conversion timer times the channels.
//
// The card's analog side (Analog) is the model's too: what its ADC converts and its DAC puts out, and, for a
// board calibrated in software, the polynomials of the calibration file that correct them.
#include <comedilib.h>

#include <cstddef>
#include <cstdint>

namespace Daq {

class ComediCoreModel {
 public:
  // The simulation's monotonic clock: virtual (moved by waits) or real (waits sleep).
  class Clock {
   public:
    virtual ~Clock() = default;
    virtual std::uint64_t NowNs() const = 0;
    virtual void WaitUntil(std::uint64_t ns) = 0;
  };

  enum class Kernel { Mainline, Staging3 };

  // A board's command test for its analog inputs, steps 1 to 4 of its driver's do_cmdtest (the levels check
  // the channel list): the sources it takes, the arguments it corrects, the periods its timers make. The
  // defaults: a simple board with a timer of 1 ns steps and conversions of 0.5 us.
  struct Board {
    unsigned startSources = TRIG_NOW;
    unsigned scanBeginSources = TRIG_TIMER;
    unsigned convertSources = TRIG_TIMER | TRIG_NOW;
    unsigned stopSources = TRIG_COUNT | TRIG_NONE;
    // Each scan is either paced by the conversion clock (TRIG_FOLLOW, conversions timed) or a burst of
    // conversions at a scan timer (conversions TRIG_NOW), never both timers (cb_pcidas.c, das16.c).
    bool followOrBurst = false;
    // The shortest conversion (the driver's ai_speed); a timed scan lasts at least one per channel, or one
    // conversion in all where the board says so (dt3000.c).
    unsigned conversionNs = 500;
    bool scanAtLeastOneConversion = false;
    // How a timer makes a period: a whole number of its timebase (ni_mio_common.c's ni_ns_to_timer; dt3000's
    // without its prescaler), or two cascaded 16-bit counters of an 8254 on the scan timebase
    // (comedi_8254_cascade_ns_to_timer). The rounding is the command's CMDF_ROUND_* flags'.
    enum class Timer { Divider, Cascade8254 };
    Timer timer = Timer::Divider;
    unsigned scanTimebaseNs = 1, convertTimebaseNs = 1;
    std::uint64_t longestScanNs = 0, longestConvertNs = 0;  // 0: no limit
  };

  // How the driver moves converted samples into the buffer; the defaults move each scan as it ends.
  struct Driver {
    const char* name = "simulated";
    // Bytes of every transfer, whatever the command asks: a DMA transfer that may end inside a scan. 0: none.
    std::size_t chunkBytes = 0;
    // Samples moved at once unless the command asks for a wake-up at each scan (CMDF_WAKE_EOS): a FIFO
    // moved when half full, as ni_mio_common.c's ni_ai_cmd sets AIMODE_HALF_FULL without that flag. 0: none.
    std::size_t batchSamplesUnlessWakeEos = 0;
    // The period of the frames a USB card hands its samples over in, whatever the command asks. 0: none.
    std::uint64_t framePeriodNs = 0;
    bool hasPoll = true;           // s->poll: COMEDI_POLL answers the bytes waiting, else EINVAL
    bool supportsCommands = true;  // s->do_cmd: without it the command test and the command get EIO
    int commandErrno = 0;          // the driver's do_cmd fails with this (EIO: the hardware did not start)
    Board board;                   // its command test
  };

  // The card's ADC and DAC on a range of `min`..`max` volts over the codes 0..maxdata. A board calibrated in
  // software (SDF_SOFT_CALIBRATED on its analog subdevices, as an M-series card has) is off its nominal
  // range; comedi_soft_calibrate writes the polynomials that correct it into a calibration file, which
  // comedilib looks for where comedi_get_default_calibration_path says.
  struct Analog {
    bool softCalibrated = false;
    bool calibrationFile = true;  // the file is there
    double inputOffsetVolts = 0;  // the ADC converts the signal plus this
    double outputGain = 1;        // the DAC's span over the range's, about the range's middle
  };
  // Soft-calibrated, its file written: an ADC 28 mV high, and a DAC that spans only +-9.98 V of its
  // -10..10 V range, so that the file's output polynomial puts -10 V below code 0.
  static Analog SoftCalibratedBoard();
  lsampl_t InputCode(double volts, double min, double max, lsampl_t maxdata) const;
  double OutputVolts(lsampl_t code, double min, double max, lsampl_t maxdata) const;
  // The calibration file's softcal_to_phys of an input range and softcal_from_phys of an output range.
  comedi_polynomial_t InputToPhysical(double min, double max, lsampl_t maxdata) const;
  comedi_polynomial_t OutputFromPhysical(double min, double max, lsampl_t maxdata) const;

  // Who holds the subdevice: the program under test (the kernel model gives its file descriptor) or another.
  using Owner = long;
  static constexpr Owner kNobody = 0;
  static constexpr Owner kAnotherProgram = -2;

  explicit ComediCoreModel(Clock& clock) : clock_(clock) {}

  Kernel kernel = Kernel::Mainline;
  Driver driver;
  std::size_t bufferBytes = 65536;
  // A poll() that finds no whole scan and returns at once still takes this long on the clock, so a loop that
  // polls without waiting moves the virtual clock on.
  std::uint64_t immediatePollNs = 0;
  // Calls and waits that hand the caller no data, in a row, before the device is taken away: a loop that
  // would spin for ever ends a test instead. 0: never.
  std::uint64_t runawayCalls = 0;
  Analog analog;

  // --- the command ------------------------------------------------------------------------------------
  // COMEDI_CMDTEST: 0 when the board runs `cmd` as it is, else the step of the test that changed it (1 its
  // sources, 2 their combination, 3 an argument out of bounds, 4 a period its timers do not make), or the
  // negative errno (EIO on a subdevice without commands).
  int TestCommand(comedi_cmd& cmd) const;
  // The period of the scans of a command the board accepts; 0 when nothing in it times them.
  static std::uint64_t ScanPeriodOf(const comedi_cmd& cmd);
  // COMEDI_CMD: 0, or the negative errno (EAGAIN with `cmd` as the test left it, when the test changed it).
  int Start(Owner owner, comedi_cmd& cmd, std::size_t sampleBytes);
  // COMEDI_CANCEL: 0, or the negative errno.
  int Cancel(Owner owner);
  // The subdevice is taken by another program (its command runs), from now until it is cancelled.
  void TakenByAnotherProgram();

  // --- what the driver does -----------------------------------------------------------------------------
  // Ends the running command after `scansLeft` more whole scans than were read reach the buffer; the clock
  // moves on to that moment.
  void EndAfter(std::uint64_t scansLeft, bool inError);
  // Ends it with what the driver has moved so far.
  void EndNow(bool inError);
  // The card delivers nothing more from now on (`extraBytes` more, e.g. half a scan), while it still runs.
  void FallSilent(std::size_t extraBytes);
  // The device is detached now, or when the clock passes `ns` (while a caller waits).
  void Detach() { detached_ = true; }
  void DetachAt(std::uint64_t ns) { detachAtNs_ = ns; }
  bool Detached();

  // --- what the core answers ----------------------------------------------------------------------------
  // COMEDI_BUFINFO asking `bytesRead` to be marked read; `waiting` gets the bytes left. 0 or a negative
  // errno.
  int BufInfo(Owner owner, std::uint64_t& bytesRead, std::uint64_t& waiting);
  // read(): the bytes the caller may take from `from` on (the shim copies them, then calls Consume), 0 at the
  // end, or a negative errno. A blocking read waits for the driver's next transfer.
  long Read(Owner owner, std::size_t bytes, std::uint64_t& from);
  void Consume(std::uint64_t bytes);
  // poll(): true when readable; waits up to `timeoutMs` (negative: for ever) for it.
  bool Poll(Owner owner, int timeoutMs);
  int PollIoctl(Owner owner);      // COMEDI_POLL
  unsigned RunFlags(Owner owner);  // SDF_BUSY, SDF_BUSY_OWNER, SDF_RUNNING
  void CountCallWithoutData();     // for the runaway guard
  void Advance(std::uint64_t ns);  // a stall of the caller: the card runs on

  // --- inspection ---------------------------------------------------------------------------------------
  bool Busy() const { return busy_ != kNobody; }
  bool Running();
  std::uint64_t Available();
  std::uint64_t StartNs() const { return startNs_; }
  std::uint64_t PeriodNs() const { return periodNs_; }
  unsigned Channels() const { return channels_; }
  std::size_t ScanBytes() const { return channels_ * sampleBytes_; }
  std::uint64_t BytesRead() const { return readCount_; }
  unsigned Flags() const { return flags_; }
  std::uint64_t Commands() const { return commands_; }
  std::uint64_t Overflows() const { return overflows_; }
  std::uint64_t DriverEnds() const { return driverEnds_; }
  std::uint64_t Cancels() const { return cancels_; }
  Clock& TheClock() { return clock_; }

 private:
  void Update();
  std::uint64_t DeliveredBy(std::uint64_t t) const;
  std::uint64_t NextDeliveryNs() const;  // 0: none coming
  std::uint64_t SamplesBy(std::uint64_t t) const;
  std::uint64_t TimeOfSample(std::uint64_t samples) const;
  std::size_t TransferBytes() const;
  void BecomeNonBusy();
  void WaitUntil(std::uint64_t ns);

  Clock& clock_;
  Owner busy_ = kNobody;
  bool running_ = false, inError_ = false;
  bool detached_ = false;
  std::uint64_t detachAtNs_ = ~std::uint64_t{0};
  std::uint64_t writeCount_ = 0, readCount_ = 0;
  std::uint64_t endAtBytes_ = ~std::uint64_t{0};  // the driver stops the command when this much has arrived
  std::uint64_t silentAtBytes_ = ~std::uint64_t{0};  // the card delivers no more than this
  std::uint64_t movedByPoll_ = 0;                    // what COMEDI_POLL moved ahead of the driver's transfers
  bool endInError_ = false;
  std::uint64_t startNs_ = 0, periodNs_ = 0;
  unsigned channels_ = 0;
  std::size_t sampleBytes_ = 2;
  unsigned flags_ = 0;
  std::uint64_t callsWithoutData_ = 0;
  std::uint64_t commands_ = 0, overflows_ = 0, driverEnds_ = 0, cancels_ = 0;
};

}  // namespace Daq
