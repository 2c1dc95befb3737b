#pragma once
// A simulated comedi device behind the ComediCalls table, for tests and benchmarks.
//
// It keeps a clock and the kernel's buffer of the input command as the comedi core does, and answers the
// library calls as comedilib answers them over that core:
//
// - The card: once a timed command runs, sample j of the inputs is converted at start + (j + 1) x period / n
//   (n channels), so scan k is complete at start + (k + 1) x period. The driver moves converted samples into
//   the buffer in transfers of ChunkBytes (a whole scan by default; a DMA or FIFO transfer may end inside a
//   scan). The clock is virtual by default - a wait moves it straight to the next transfer - so tests run at
//   once and see the exact schedule; in real-time mode it is the steady clock, and a wait sleeps.
// - The ends of a command: the buffer holds BufferBytes; a loop further behind than that overflows it and
//   the driver stops the command in error (COMEDI_CB_OVERFLOW). A driver may also stop it on a hardware
//   error (COMEDI_CB_ERROR) or end it as complete (COMEDI_CB_EOA) with few scans waiting. What reached the
//   buffer stays readable; the subdevice no longer runs (no SDF_RUNNING) but stays busy until the end is
//   taken.
// - The kernel, by KernelModel. Mainline: the buffer query (COMEDI_BUFINFO) and read() give data while any
//   waits; with none left, the first of them takes the end - EPIPE after an error, else a plain 0 - and frees
//   the subdevice; every later query and read() then fails with EINVAL. The 3.x staging core: the buffer
//   query never takes the end and gives 0 once the subdevice is free; read() takes it (EPIPE after an error,
//   else 0; a read that empties the buffer of a command complete without error frees it at once) and gives
//   0 from then on. Both: poll() is readable while any byte waits, once the command no
//   longer runs, and once the subdevice is free; a cancel of a free subdevice succeeds; a command while busy
//   gets EBUSY.
// - comedilib over it: comedi_get_buffer_contents turns the kernel's EPIPE into EBUF_OVR for
//   comedi_errno() (errno keeps EPIPE); comedi_get_subdevice_flags allocates the answer of a COMEDI_SUBDINFO
//   (counted in LibraryAllocations), the table's subdevice_info reads it into the caller's storage.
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
  std::size_t ChunkBytes = 0;  // bytes of one transfer into the buffer; 0: one scan
  bool FailCommand = false;    // the timed command is refused
  unsigned TimerStepNs = 1;    // the timer makes only periods that are whole multiples of this
  bool RecordWrites = true;    // off for long runs, so writes allocate nothing

  // --- inspection ------------------------------------------------------------------------------------
  const std::vector<double>& WrittenVolts() const { return written_; }
  std::uint64_t ScansTaken() const { return scansTaken_; }
  std::uint64_t Reads() const { return reads_; }
  unsigned CommandPeriodNs() const { return periodNs_; }
  bool CommandRunning() const { return running_; }
  std::uint64_t Commands() const { return commands_; }      // commands started
  std::uint64_t Overflows() const { return overflows_; }    // commands ended by a full buffer
  std::uint64_t DriverEnds() const { return driverEnds_; }  // commands ended by the driver otherwise
  std::uint64_t Cancels() const { return cancels_; }        // cancels of a busy subdevice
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
  std::vector<Device> devices_;
  std::uint64_t virtualNs_ = 0;
  std::chrono::steady_clock::time_point origin_;
  int openHandles_ = 0;
  bool gone_ = false;
  int errno_ = 0;
  // The command, as the core keeps it: running (SRF_RUNNING) while the card scans, in error (SRF_ERROR)
  // once the driver stopped it on an overflow or error, busy from its start until it is cancelled or its
  // end is taken. The buffer counts bytes written into it and read from it since the command's start.
  bool running_ = false;
  bool inError_ = false;
  bool busy_ = false;
  std::uint64_t writeCount_ = 0, readCount_ = 0;
  std::uint64_t silentBytes_ = 0;  // what the card had delivered when it went silent
  bool silent_ = false;
  std::uint64_t commands_ = 0, overflows_ = 0, driverEnds_ = 0, cancels_ = 0, polls_ = 0, sleeps_ = 0;
  std::uint64_t contentsQueries_ = 0, pollsSinceData_ = 0, stateQueries_ = 0, ioctls_ = 0, fileReads_ = 0;
  std::uint64_t libraryAllocations_ = 0;
  int runningDevice_ = -1;
  unsigned runningSubdevice_ = 0;
  unsigned periodNs_ = 0;
  std::uint64_t startNs_ = 0;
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
