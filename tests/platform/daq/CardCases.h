#pragma once
// One table of what a card's stack can do to a clocked read, run against both simulated levels: the library
// level (FakeComedi) and the real comedilib over the kernel model. Both levels answer by the same model of
// the comedi core (ComediCoreModel); a level only says how to put a device with a given driver behind a
// backend.
//
// Each row starts the acquisition's two tasks on a fresh device, reads, applies its event to the core before
// the read it names, and checks the reads' statuses, when they returned on the simulated clock and what the
// trace report says. The figures of each run are printed ("card figures: ..."), so the same table run against
// another backend shows what that backend does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CardBoards.h"
#include "CardTasks.h"
#include "ComediBackend.h"
#include "ComediCoreModel.h"

namespace CardCases {

using Core = Daq::ComediCoreModel;

// A simulated device behind a backend's calls.
class Level {
 public:
  virtual ~Level() = default;
  virtual const char* Name() const = 0;
  // A fresh device whose first analog input reads 0.001 V x the scan's index within its command and whose
  // second reads 0.5 V x the commands started; its core, for the row's events.
  virtual Core& Install(const Core::Driver& driver, Core::Kernel kernel, std::size_t bufferBytes) = 0;
  virtual const Daq::ComediCalls& Calls() = 0;
  virtual std::uint64_t NowNs() = 0;
  // What the card's output channel 0 puts out now.
  virtual double LastOutVolts() = 0;
  virtual void Remove() = 0;
  // What the stack has been asked so far, and the allocations of the program and of the library.
  struct Asked {
    std::uint64_t ioctls = 0, polls = 0, stateQueries = 0, allocations = 0;
  };
  virtual Asked Count() = 0;
};

// What the reads of one run did.
struct Outcome {
  std::int32_t startStatus = 0;
  std::vector<std::int32_t> statuses;
  std::vector<std::uint64_t> tookNs;  // each read, on the simulated clock
  std::vector<double> scans;          // the scan index each read gave (-1000: none)
  std::vector<double> commands;       // the command it came from
  std::vector<double> ai0;            // each read's first input, in volts
  std::vector<double> out;            // what the card put out for each of the row's writes
  // What the backend had to say as the card opened for the trace, and as it opened once more after it.
  std::string notice, noticeAgain;
  std::uint64_t startNs = 0, endNs = 0, periodNs = 0;
  std::uint64_t skipped = 0;
  std::string report;
  // The most any one read asked of the device, and what all reads allocated.
  std::uint64_t maxIoctls = 0, maxPolls = 0, maxStateQueries = 0, allocations = 0;
  // How late each read returned after the tick of the oldest scan it took.
  std::int64_t minLateNs = 0, maxLateNs = 0;
  double PeriodsSpanned() const {
    return periodNs ? static_cast<double>(endNs - startNs) / static_cast<double>(periodNs) : 0;
  }
};

struct Row {
  const char* name;
  Core::Driver driver;
  double rate;  // Hz
  int reads;    // at most; the run stops after a read that says the card is gone or cannot pace
  // What happens to the card before read k (k = -1: before the start).
  std::function<void(Core&, int k)> event;
  std::size_t bufferBytes;
  std::function<void(const Outcome&)> expect;
  // Volts written before read k, one a read; none beyond the list.
  std::vector<double> writes{};
};

constexpr std::uint64_t kMs = 1000000;
constexpr std::int32_t kOk = 0;

inline Core::Driver NiLike() {
  Core::Driver d;
  d.name = "NI E/M-series (half FIFO unless a wake-up at each scan)";
  d.batchSamplesUnlessWakeEos = 2046;  // half of a 4092-sample FIFO: 1023 scans of two channels
  return d;
}
inline Core::Driver UsbFrames() {
  Core::Driver d;
  d.name = "USB card (1 ms frames whatever is asked)";
  d.framePeriodNs = kMs;
  d.hasPoll = false;
  return d;
}
inline Core::Driver StartFails(int error) {
  Core::Driver d;
  d.name = error == EIO ? "the driver fails to start (EIO)" : "start fails";
  d.commandErrno = error;
  return d;
}
inline Core::Driver OnBoard(Core::Driver d, const char* name, const Core::Board& board) {
  d.name = name;
  d.board = board;
  return d;
}

inline Core::Driver NoCommands() {
  Core::Driver d;
  d.name = "a subdevice without command support";
  d.supportsCommands = false;
  return d;
}

inline bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The statuses, a run of equal ones shortened to its first and last.
inline std::string Print(const std::vector<std::int32_t>& v) {
  std::string s;
  char text[24];
  for (std::size_t k = 0; k < v.size(); ++k) {
    const bool inRun = k > 0 && k + 1 < v.size() && v[k - 1] == v[k] && v[k + 1] == v[k];
    if (inRun) {
      if (s.empty() || s.back() != '.') s.append(" ..");
      continue;
    }
    std::snprintf(text, sizeof text, " %d", v[k]);
    s.append(text);
  }
  return s;
}

inline Outcome Run(Level& level, const Row& row, Core::Kernel kernel) {
  Core& core = level.Install(row.driver, kernel, row.bufferBytes);
  row.event(core, -1);
  Outcome o;
  {
    Daq::ComediBackend b(level.Calls());
    CardTasks::Pair p = CardTasks::Open(b, row.rate);
    o.startStatus = p.startStatus;
    o.notice = b.TakeOpeningNotice();
    o.startNs = level.NowNs();
    o.periodNs = core.PeriodNs();
    for (auto* v : {&o.tookNs}) v->reserve(static_cast<std::size_t>(row.reads));
    o.statuses.reserve(static_cast<std::size_t>(row.reads));
    o.scans.reserve(static_cast<std::size_t>(row.reads));
    o.commands.reserve(static_cast<std::size_t>(row.reads));
    o.minLateNs = INT64_MAX;
    o.maxLateNs = INT64_MIN;
    for (int k = 0; k < row.reads; ++k) {
      row.event(core, k);
      if (static_cast<std::size_t>(k) < row.writes.size()) {
        CardTasks::Write(b, p, row.writes[static_cast<std::size_t>(k)]);
        o.out.push_back(level.LastOutVolts());
      }
      double v[2] = {-1, -1};
      const std::uint64_t before = level.NowNs();
      const std::uint64_t oldest = core.ScanBytes() ? core.BytesRead() / core.ScanBytes() : 0;
      const Level::Asked asked = level.Count();
      const std::int32_t status = CardTasks::Read(b, p, v);
      const Level::Asked now = level.Count();
      o.maxIoctls = std::max(o.maxIoctls, now.ioctls - asked.ioctls);
      o.maxPolls = std::max(o.maxPolls, now.polls - asked.polls);
      o.maxStateQueries = std::max(o.maxStateQueries, now.stateQueries - asked.stateQueries);
      o.allocations += now.allocations - asked.allocations;
      const auto late = static_cast<std::int64_t>(level.NowNs()) -
                        static_cast<std::int64_t>(core.StartNs() + (oldest + 1) * core.PeriodNs());
      o.minLateNs = std::min(o.minLateNs, late);
      o.maxLateNs = std::max(o.maxLateNs, late);
      o.tookNs.push_back(level.NowNs() - before);
      o.statuses.push_back(status);
      o.ai0.push_back(v[0]);
      o.scans.push_back(std::round(v[0] * 1000));
      o.commands.push_back(std::round(v[1] * 2));
      if (status == Daq::kDeviceGoneStatus || status == Daq::kCardCannotPaceStatus) break;
    }
    o.endNs = level.NowNs();
    o.skipped = b.SkippedScans();
    CardTasks::Close(b, p);
    o.report = b.TakeTraceReport();
    CardTasks::Pair again = CardTasks::Open(b, 0);
    o.noticeAgain = b.TakeOpeningNotice();
    CardTasks::Close(b, again);
  }
  level.Remove();
  std::string written;
  for (std::size_t k = 0; k < o.out.size(); ++k) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%.4f V -> %.4f V", k ? ", " : "; out: ", row.writes[k], o.out[k]);
    written += text;
  }
  std::printf(
      "card figures: %s, %s, %s: start %d; reads %zu: %s; %.1f card periods; %llu scans passed over; "
      "longest read %.3f ms; first reading %.4f V%s; report: %s; notice: %s\n",
      level.Name(), kernel == Core::Kernel::Mainline ? "mainline" : "3.x staging", row.name, o.startStatus,
      o.statuses.size(), Print(o.statuses).c_str(), o.PeriodsSpanned(),
      static_cast<unsigned long long>(o.skipped),
      static_cast<double>(*std::max_element(o.tookNs.begin(), o.tookNs.end())) * 1e-6,
      o.ai0.empty() ? 0.0 : o.ai0[0], written.c_str(), o.report.c_str(), o.notice.c_str());
  return o;
}

// The rows of the table (CardCaseRows.h).
inline std::vector<Row> Rows();

inline void RunAll(Level& level) {
  for (const Row& row : Rows()) {
    for (const Core::Kernel kernel : {Core::Kernel::Mainline, Core::Kernel::Staging3}) {
      SCOPED_TRACE(std::string(level.Name()) + ", " +
                   (kernel == Core::Kernel::Mainline ? "mainline, " : "3.x staging, ") + row.name);
      const Outcome o = Run(level, row, kernel);
      row.expect(o);
    }
  }
}

// What the library answers, asked directly, after the driver ends a command with two scans waiting: the
// names the backend's recovery is built on (comedi_errno() EBUF_OVR for the kernel's EPIPE, EINVAL for a
// subdevice the mainline core freed, the 3.x core's zeros).
inline void CheckAnswersAfterAnEnd(Level& level) {
  struct Step {
    int contents;      // comedi_get_buffer_contents
    int libraryErrno;  // comedi_errno() after it, when it failed
    long read;         // read() of up to 64 bytes after it
    int readErrno;
  };
  struct Case {
    const char* name;
    Core::Kernel kernel;
    bool inError;
    std::vector<Step> steps;
  };
  constexpr int OVR = Daq::kComediLibBufferOverflow;
  const std::vector<Case> cases = {
      // Data while any waits; with none, the buffer query takes the end (EPIPE, which the library calls
      // EBUF_OVR) and frees the subdevice; from then on EINVAL.
      {"mainline, in error",
       Core::Kernel::Mainline,
       true,
       {{8, 0, 8, 0}, {-1, OVR, -1, EINVAL}, {-1, EINVAL, -1, EINVAL}}},
      {"mainline, complete",
       Core::Kernel::Mainline,
       false,
       {{8, 0, 8, 0}, {0, 0, -1, EINVAL}, {-1, EINVAL, -1, EINVAL}}},
      // The buffer query never takes the end; read() does (EPIPE after an error), then gives 0.
      {"3.x, in error", Core::Kernel::Staging3, true, {{8, 0, 8, 0}, {0, 0, -1, EPIPE}, {0, 0, 0, 0}}},
      // A read that empties a complete command's buffer frees the subdevice.
      {"3.x, complete", Core::Kernel::Staging3, false, {{8, 0, 8, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(level.Name()) + ", " + c.name);
    Core& core = level.Install(Core::Driver{}, c.kernel, 65536);
    const Daq::ComediCalls& calls = level.Calls();
    comedi_t* dev = calls.open("/dev/comedi0");
    ASSERT_NE(dev, nullptr);
    unsigned chanlist[2] = {CR_PACK(0, 0, AREF_GROUND), CR_PACK(1, 0, AREF_GROUND)};
    comedi_cmd cmd{};
    ASSERT_EQ(calls.get_cmd_generic_timed(dev, 0, &cmd, 2, 1000000), 0);
    cmd.chanlist = chanlist;
    cmd.chanlist_len = 2;
    cmd.stop_src = TRIG_NONE;
    cmd.stop_arg = 0;
    ASSERT_EQ(calls.command(dev, &cmd), 0);
    core.EndAfter(2, c.inError);
    comedi_subdinfo info[3]{};
    for (const Step& step : c.steps) {
      const int contents = calls.get_buffer_contents(dev, 0);
      EXPECT_EQ(contents, step.contents);
      if (contents < 0) {
        EXPECT_EQ(calls.errno_(), step.libraryErrno);
      }
      // The command no longer runs from the driver's end on, whatever the buffer holds.
      ASSERT_EQ(calls.subdevice_info(dev, info), 0);
      EXPECT_EQ(info[0].subd_flags & SDF_RUNNING, 0u);
      unsigned char buffer[64];
      errno = 0;
      const long got = calls.read(calls.fileno(dev), buffer, sizeof buffer);
      EXPECT_EQ(got, step.read);
      if (got < 0) {
        EXPECT_EQ(errno, step.readErrno);
      }
      // Readable at once: no wait on an ended command.
      pollfd p{calls.fileno(dev), POLLIN, 0};
      EXPECT_EQ(calls.poll(&p, 1, 1000), 1);
    }
    // A free subdevice cancels without error and takes a new command; a busy one refuses it.
    EXPECT_EQ(calls.cancel(dev, 0), 0);
    EXPECT_EQ(calls.command(dev, &cmd), 0);
    EXPECT_EQ(calls.command(dev, &cmd), -1);
    EXPECT_EQ(calls.errno_(), EBUSY);
    EXPECT_EQ(calls.cancel(dev, 0), 0);
    EXPECT_FALSE(core.Busy());
    calls.close(dev);
    level.Remove();
  }
}

}  // namespace CardCases
