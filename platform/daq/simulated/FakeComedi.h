#pragma once
// A simulated comedi device behind the ComediCalls table, for tests and benchmarks.
//
// The comedi core - the command, its buffer, poll(), the overflow, the ends of a command and the detach - is
// ComediCoreModel, the same model the kernel-level tests put under the real comedilib; this file answers the
// library's calls over it as comedilib does:
//
// - The card: sample j of the inputs is converted at start + (j + 1) x period / n (n channels), so scan k is
//   complete at start + (k + 1) x period; the driver (Driver, and ChunkBytes for a transfer that may end
//   inside a scan) decides when converted samples reach the buffer. The clock is virtual by default - a wait
//   moves it straight to the next transfer - so tests run at once and see the exact schedule; in real-time
//   mode it is the steady clock, and a wait sleeps.
// - comedilib over it: comedi_get_buffer_contents turns the kernel's EPIPE into EBUF_OVR for
//   comedi_errno() (errno keeps EPIPE); comedi_get_subdevice_flags allocates the answer of a COMEDI_SUBDINFO
//   (counted in LibraryAllocations), the table's subdevice_info reads it into the caller's storage;
//   comedi_get_cmd_generic_timed proposes a timed scan as comedilib's does, from the sources the board's
//   command test (ComediCoreModel::Board, in Driver) offers, and fails with EIO on a subdevice without
//   command support. A board calibrated
//   in software (the core's Analog) has its calibration file where comedi_get_default_calibration_path says
//   when the test wrote one; its converters are the core's polynomials.
//
//   Daq::FakeComedi fake;                              // one device, /dev/comedi0, 16-bit, -10..10 V
//   fake.Respond = [](std::uint64_t scan, double out, double* ai) { ai[0] = 0.5; ai[1] = out; };
//   Daq::ComediBackend card(fake.Calls(), "/dev/comedi");
//   ... run traces through `card` ...
//
// Only one FakeComedi may exist at a time: the table's plain functions reach it through a global.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ComediBackend.h"
#include "ComediCoreModel.h"

namespace Daq {

class FakeComedi {
 public:
  struct Subdevice {
    int type = COMEDI_SUBD_AI;
    int flags = SDF_GROUND;
    unsigned channels = 2;
    lsampl_t maxdata = 65535;
    std::vector<comedi_range> ranges{{-10, 10, UNIT_volt}};
    // A hardware calibration: code -> volts for inputs, volts -> code for outputs, as polynomials.
    bool calibrated = false;
    comedi_polynomial_t polynomial{};
  };
  struct Device {
    std::string path = "/dev/comedi0";
    std::string board = "simulated board";
    std::vector<Subdevice> subdevices;
  };

  // One device with two inputs and one output, both -10..10 V (plus narrower input ranges), 16-bit.
  FakeComedi();
  explicit FakeComedi(std::vector<Device> devices);
  ~FakeComedi();
  FakeComedi(const FakeComedi&) = delete;
  FakeComedi& operator=(const FakeComedi&) = delete;

  const ComediCalls& Calls() const;

  // The cell and amplifier: volts of every input channel of scan `scan`, given the volts last written to
  // output channel 0. Called once per scan, when the scan is taken from the buffer.
  std::function<void(std::uint64_t scan, double lastOutVolts, double* aiVolts)> Respond;

  // Which comedi core answers: today's, or the 3.x staging driver's.
  enum class Kernel { Mainline, Staging3 };
  Kernel KernelModel = Kernel::Mainline;

  // How the card's driver moves its samples into the buffer, and how its commands start.
  ComediCoreModel::Driver Driver;
  // The comedi core under the library, for the events of a test (a driver's end, a silent card, a detach).
  ComediCoreModel& Core();

  bool RealTimeClock = false;
  // Virtual clock in ns since the fake was made; moves only by waits and Advance.
  std::uint64_t NowNs() const;
  void Advance(std::uint64_t ns) { virtualNs_ += ns; }

  // Failure injection, counted in read()s that returned data (the n-th read is read n, from 0).
  std::int64_t TimeoutAtRead = -1;  // this read's wait times out once
  std::int64_t VanishAtRead = -1;   // the device is gone from this read on
  std::int64_t LateAtRead = -1;     // before this read the clock runs on by LateScans periods
  std::uint64_t LateScans = 0;
  // From this read on the card delivers nothing more while its command still runs: a wait for a scan
  // lasts the poll's whole timeout and returns 0. With SilentMidScan half a scan is left in the buffer
  // instead, so every poll reports the descriptor readable at once, after ImmediatePollNs.
  std::int64_t SilentFromRead = -1;
  bool SilentMidScan = false;
  std::size_t BufferBytes = 65536;       // the kernel's buffer for the input command
  std::uint64_t ImmediatePollNs = 1000;  // a poll that returns at once with no whole scan still takes time
  // A loop that polls or sleeps this often without ever being handed a scan would run for ever: the device
  // then vanishes, so such a fault ends a test instead of hanging it. 0: never.
  std::uint64_t RunawayPolls = 1000000;
  // Before this read the driver stops the command on a hardware error (COMEDI_CB_ERROR), or ends it as
  // complete (COMEDI_CB_EOA), with ScansLeftAtEnd scans waiting in the buffer.
  std::int64_t DriverErrorAtRead = -1;
  std::int64_t EndOfAcquisitionAtRead = -1;
  std::uint64_t ScansLeftAtEnd = 2;
  // With EndMidScan the injected end comes instead while that read sleeps for the rest of a scan: at its
  // first sleep, with the part of the scan the driver has moved into the buffer by then, and nothing more.
  bool EndMidScan = false;
  std::size_t ChunkBytes = 0;  // bytes of every transfer into the buffer; 0: as the Driver moves them
  bool FailCommand = false;    // the timed command is refused
  unsigned TimerStepNs = 1;    // when more than 1: the timebase of the board's timers
  bool RecordWrites = true;    // off for long runs, so writes allocate nothing

  // --- inspection ------------------------------------------------------------------------------------
  const std::vector<double>& WrittenVolts() const { return written_; }
  double LastOutVolts() const { return lastOut_; }  // what output channel 0 puts out now
  std::uint64_t ScansTaken() const { return scansTaken_; }
  std::uint64_t Reads() const { return reads_; }
  unsigned CommandPeriodNs() const { return static_cast<unsigned>(core_.PeriodNs()); }
  bool CommandRunning() { return core_.Running(); }
  std::uint64_t Commands() const { return core_.Commands(); }      // commands started
  std::uint64_t Overflows() const { return core_.Overflows(); }    // commands ended by a full buffer
  std::uint64_t DriverEnds() const { return core_.DriverEnds(); }  // commands ended by the driver otherwise
  std::uint64_t Cancels() const { return core_.Cancels(); }        // cancels of a busy subdevice
  std::uint64_t Polls() const { return polls_; }
  std::uint64_t Sleeps() const { return sleeps_; }
  std::uint64_t ContentsQueries() const { return contentsQueries_; }
  std::uint64_t StateQueries() const { return stateQueries_; }  // flags asked of the command's subdevice
  // ioctl()s on a device file (buffer queries, state queries, commands, cancels) and read()s of it.
  std::uint64_t Ioctls() const { return ioctls_; }
  std::uint64_t FileReads() const { return fileReads_; }
  std::uint64_t LibraryAllocations() const { return libraryAllocations_; }
  // Ranges chosen by the backend, as the command's channel list or the last on-demand read gave them.
  std::vector<unsigned> ChannelList() const { return chanlist_; }
  unsigned LastWriteRange() const { return lastWriteRange_; }
  lsampl_t LastWrittenCode() const { return lastWrittenCode_; }
  int OpenHandles() const { return openHandles_; }
  // How late each read returned after the scan it waited for (the oldest it took) was due, in ns (recorded
  // when RecordLateness is set; the vector is reserved by the caller so recording does not allocate).
  bool RecordLateness = false;
  std::vector<std::int64_t> LatenessNs;

  // Codes of the linear conversion over a range, as the device produces them.
  static lsampl_t Code(double volts, const comedi_range& range, lsampl_t maxdata);
  static double Volts(lsampl_t code, const comedi_range& range, lsampl_t maxdata);

  // Internal: the table's functions call these.
  struct Impl;

 private:
  class TestClock final : public ComediCoreModel::Clock {
   public:
    explicit TestClock(FakeComedi& fake) : fake_(fake) {}
    std::uint64_t NowNs() const override { return fake_.NowNs(); }
    void WaitUntil(std::uint64_t ns) override;

   private:
    FakeComedi& fake_;
  };

  std::vector<Device> devices_;
  std::uint64_t virtualNs_ = 0;
  std::chrono::steady_clock::time_point origin_;
  TestClock clock_{*this};
  ComediCoreModel core_{clock_};
  int openHandles_ = 0;
  bool gone_ = false;
  bool silenced_ = false;
  int errno_ = 0;
  std::uint64_t polls_ = 0, sleeps_ = 0;
  std::uint64_t contentsQueries_ = 0, stateQueries_ = 0, ioctls_ = 0, fileReads_ = 0;
  std::uint64_t libraryAllocations_ = 0;
  int runningDevice_ = -1;
  unsigned runningSubdevice_ = 0;
  std::uint64_t scansTaken_ = 0;
  std::uint64_t reads_ = 0;
  std::uint64_t cachedScan_ = ~std::uint64_t{0};  // the scan whose codes are in cachedCodes_
  std::array<lsampl_t, 16> cachedCodes_{};
  std::vector<unsigned> chanlist_;
  std::vector<double> written_;
  double lastOut_ = 0;
  unsigned lastWriteRange_ = 0;
  lsampl_t lastWrittenCode_ = 0;
  // The injected read each applied to: once only, even when that read is tried again after a restart.
  std::int64_t lateAppliedAt_ = -1;
  std::int64_t timeoutAppliedAt_ = -1;
  std::int64_t errorAppliedAt_ = -1;
  std::int64_t endAppliedAt_ = -1;
};

}  // namespace Daq
