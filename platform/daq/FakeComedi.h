#pragma once
// A simulated comedi device behind the ComediCalls table, for tests and benchmarks.
//
// It keeps a clock and a scan buffer as the kernel driver does: once a timed command runs, scan k of the
// inputs is due at start + (k + 1) x period; what the loop has not read yet waits in the buffer. The clock
// is virtual by default - a wait for the next scan moves it straight to that scan - so tests run at once
// and see the exact schedule; in real-time mode it is the steady clock, and a wait sleeps.
//
//   Daq::FakeComedi fake;                              // one device, /dev/comedi0, 16-bit, -10..10 V
//   fake.Respond = [](std::uint64_t scan, double out, double* ai) { ai[0] = 0.5; ai[1] = out; };
//   Daq::ComediBackend card(fake.Calls(), "/dev/comedi");
//   ... run traces through `card` ...
//
// Only one FakeComedi may exist at a time: the table's plain functions reach it through a global.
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

  bool RealTimeClock = false;
  // Virtual clock in ns since the fake was made; moves only by waits and Advance.
  std::uint64_t NowNs() const;
  void Advance(std::uint64_t ns) { virtualNs_ += ns; }

  // Failure injection, counted in reads that wait for a scan (the n-th read is read n, from 0).
  std::int64_t TimeoutAtRead = -1;  // this read's wait times out once
  std::int64_t VanishAtRead = -1;   // the device is gone from this read on
  std::int64_t LateAtRead = -1;     // before this read the clock runs on by LateScans periods
  std::uint64_t LateScans = 0;
  bool FailCommand = false;  // the timed command is refused
  unsigned TimerStepNs = 1;  // the timer makes only periods that are whole multiples of this
  bool RecordWrites = true;  // off for long runs, so writes allocate nothing

  // --- inspection ------------------------------------------------------------------------------------
  const std::vector<double>& WrittenVolts() const { return written_; }
  std::uint64_t ScansTaken() const { return scansTaken_; }
  std::uint64_t Reads() const { return reads_; }
  unsigned CommandPeriodNs() const { return periodNs_; }
  bool CommandRunning() const { return running_; }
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
  // The running command
  bool running_ = false;
  int runningDevice_ = -1;
  unsigned runningSubdevice_ = 0;
  unsigned periodNs_ = 0;
  std::uint64_t startNs_ = 0;
  std::uint64_t scansTaken_ = 0;
  std::uint64_t reads_ = 0;
  std::vector<unsigned> chanlist_;
  std::vector<double> written_;
  double lastOut_ = 0;
  unsigned lastWriteRange_ = 0;
  lsampl_t lastWrittenCode_ = 0;
  bool lateApplied_ = false;
  bool timeoutApplied_ = false;
};

}  // namespace Daq
