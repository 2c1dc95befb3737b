#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CardCaseRows.h"
#include "CardTasks.h"
#include "ComediBackend.h"
#include "FakeComedi.h"
#include "bench/CountingAllocator.h"

using namespace Daq;

namespace {

constexpr double kLsb16 = 20.0 / 65535;  // one code of a 16-bit -10..10 V range

using CardTasks::Close;
using CardTasks::Open;
using CardTasks::Pair;
using CardTasks::Read;
using CardTasks::Write;

FakeComedi::Device DeviceWith(std::vector<comedi_range> aiRanges, int aiFlags = SDF_GROUND,
                              std::vector<comedi_range> aoRanges = {{-10, 10, UNIT_volt}}) {
  FakeComedi::Device d;
  FakeComedi::Subdevice ai;
  ai.type = COMEDI_SUBD_AI;
  ai.flags = aiFlags;
  ai.ranges = std::move(aiRanges);
  FakeComedi::Subdevice ao;
  ao.type = COMEDI_SUBD_AO;
  ao.channels = 1;
  ao.ranges = std::move(aoRanges);
  d.subdevices = {ai, ao};
  return d;
}

}  // namespace

TEST(ComediBackend, FindsACardWithAnalogInputAndOutput) {
  {
    FakeComedi fake;
    ComediBackend b(fake.Calls());
    EXPECT_TRUE(b.CardPresent());
    EXPECT_NE(std::string(b.Description()).find("/dev/comedi0 (simulated board)"), std::string::npos);
    EXPECT_EQ(fake.OpenHandles(), 0);  // the probe closes what it opened
  }
  {
    FakeComedi fake(std::vector<FakeComedi::Device>{});
    ComediBackend b(fake.Calls());
    EXPECT_FALSE(b.CardPresent());
    EXPECT_NE(std::string(b.Description()).find("No acquisition card"), std::string::npos);
  }
  {
    FakeComedi::Device inputsOnly = DeviceWith({{-10, 10, UNIT_volt}});
    inputsOnly.subdevices.pop_back();
    FakeComedi fake({inputsOnly});
    ComediBackend b(fake.Calls());
    EXPECT_FALSE(b.CardPresent());
    EXPECT_NE(std::string(b.Description()).find("has no analog output"), std::string::npos);
  }
  {
    // "Dev2" is the second comedi device.
    FakeComedi::Device second;
    second = DeviceWith({{-10, 10, UNIT_volt}});
    second.path = "/dev/comedi1";
    FakeComedi fake({second});
    ComediBackend b(fake.Calls());
    EXPECT_TRUE(b.CardPresent());
    Pair p = Open(b, 0, "Dev2/ai0:1", "Dev2/ao0");
    EXPECT_EQ(p.aiStatus, 0);
    Pair wrong = Open(b, 0);  // Dev1 is not there
    EXPECT_LT(wrong.aiStatus, 0);
    Close(b, p);
    Close(b, wrong);
  }
}

TEST(ComediBackend, ChoosesTheSmallestRangeThatCoversTenVolts) {
  struct Case {
    const char* name;
    std::vector<comedi_range> ranges;
    int chosen;  // -1: refused
  };
  const std::vector<Case> cases = {
      {"exact", {{-10, 10, UNIT_volt}, {-5, 5, UNIT_volt}}, 0},
      {"smallest of several", {{-20, 20, UNIT_volt}, {-10.24, 10.24, UNIT_volt}, {-5, 5, UNIT_volt}}, 1},
      {"later in the table", {{-1, 1, UNIT_volt}, {-10.5, 10.5, UNIT_volt}, {-10.2, 10.2, UNIT_volt}}, 2},
      {"unipolar only", {{0, 10, UNIT_volt}, {-5, 5, UNIT_volt}}, -1},
      {"not in volts", {{-20, 20, UNIT_mA}}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeComedi fake({DeviceWith(c.ranges)});
    ComediBackend b(fake.Calls());
    const std::string refusal = b.ChannelRefusal("Dev1/ai0:1", "Dev1/ao0");
    Pair p = Open(b, 1000);
    if (c.chosen < 0) {
      EXPECT_NE(refusal.find("covers -10..10 V"), std::string::npos) << refusal;
      EXPECT_EQ(p.aiStatus, kComediNoRange);
      EXPECT_FALSE(fake.CommandRunning());
    } else {
      EXPECT_EQ(refusal, "");
      EXPECT_EQ(p.aiStatus, 0);
      ASSERT_EQ(fake.ChannelList().size(), 2u);
      for (unsigned spec : fake.ChannelList()) {
        EXPECT_EQ(CR_RANGE(spec), static_cast<unsigned>(c.chosen));
        EXPECT_EQ(CR_AREF(spec), static_cast<unsigned>(AREF_GROUND));
      }
      EXPECT_EQ(CR_CHAN(fake.ChannelList()[0]), 0u);
      EXPECT_EQ(CR_CHAN(fake.ChannelList()[1]), 1u);
    }
    Close(b, p);
    EXPECT_EQ(fake.OpenHandles(), 0);
  }
}

TEST(ComediBackend, RefusesInputsThatCannotBeGroundReferencedAndChannelsThatAreNotThere) {
  FakeComedi fake({DeviceWith({{-10, 10, UNIT_volt}}, SDF_DIFF)});
  ComediBackend b(fake.Calls());
  EXPECT_NE(b.ChannelRefusal("Dev1/ai0:1", "Dev1/ao0").find("ground"), std::string::npos);
  Pair p = Open(b, 0);
  EXPECT_EQ(p.aiStatus, kComediNoGroundRef);
  Close(b, p);

  FakeComedi::Device narrow = DeviceWith({{-10, 10, UNIT_volt}});
  narrow.subdevices[0].channels = 1;
  FakeComedi fake2({narrow});
  ComediBackend b2(fake2.Calls());
  EXPECT_NE(b2.ChannelRefusal("Dev1/ai0:1", "Dev1/ao0").find("no analog-input channel 1"), std::string::npos);
  EXPECT_NE(b2.ChannelRefusal("Dev1/ai0:1x", "Dev1/ao0").find("name no comedi device channel"),
            std::string::npos);
  EXPECT_EQ(fake2.OpenHandles(), 0);
}

TEST(ComediBackend, ConvertsBothWaysAndReadsSaturatedCodesAsOutOfRange) {
  FakeComedi fake;
  ComediBackend b(fake.Calls());
  struct Case {
    double in;        // volts the cell presents on ai0
    double expected;  // what the backend reads
  };
  const std::vector<Case> cases = {
      {-10, -ComediBackend::kSaturatedVolts},  // code 0: at or below the range
      {10, ComediBackend::kSaturatedVolts},    // code maxdata: at or above it
      {-10 + kLsb16, -10 + kLsb16},            // code 1
      {10 - kLsb16, 10 - kLsb16},              // code maxdata - 1
      {-30, -ComediBackend::kSaturatedVolts},  // beyond the range
  };
  std::size_t next = 0;
  fake.Respond = [&](std::uint64_t, double, double* ai) {
    ai[0] = cases[next].in;
    ai[1] = 0;
  };
  Pair p = Open(b, 0);  // on demand: one scan per read
  for (next = 0; next < cases.size(); ++next) {
    double v[2] = {};
    ASSERT_EQ(Read(b, p, v), 0);
    EXPECT_NEAR(v[0], cases[next].expected, 1e-12) << cases[next].in;
  }
  struct Out {
    double volts;
    lsampl_t code;
  };
  for (const Out& o : std::vector<Out>{{-10, 0}, {10, 65535}, {0, 32768}, {-10 + kLsb16, 1}, {1e9, 65535}}) {
    ASSERT_EQ(Write(b, p, o.volts), 0);
    EXPECT_EQ(fake.LastWrittenCode(), o.code) << o.volts;
  }
  // Nothing that is not a number reaches the card as anything but 0 V.
  ASSERT_EQ(Write(b, p, std::nan("")), 0);
  EXPECT_EQ(fake.LastWrittenCode(), 32768u);
  Close(b, p);
}

TEST(ComediBackend, UsesTheDeviceCalibrationWhereItIsUsable) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    unsigned order;
    double origin;
    std::vector<double> coefficients;  // volts -> code of the output
    double volts;
    lsampl_t code;
    bool asTheLibrary;  // the code comedi_from_physical gives
  };
  const std::vector<Case> cases = {
      {"a line", 1, 0, {100, 3000}, 2, 6100, true},
      {"a cubic, about its origin", 3, 1, {10, 2000, 3, 0.5}, 3, 4026, true},
      // The line's code is below 0 or beyond maxdata: it goes out at that end, never at the other.
      {"below code 0", 1, 0, {-500, 100}, -9, 0, false},
      {"beyond maxdata", 1, 0, {0, 10000}, 9, 65535, false},
      {"a command beyond the range", 1, 0, {32768, 3000}, -1e300, 2768, false},
      // Not usable: the nominal line over -10..10 V.
      {"not a number", 1, 0, {nan, 3000}, 2, 39321, false},
      {"an order the library does not evaluate", 4, 0, {100, 3000, 0, 0}, 2, 39321, false},
      {"infinite at an end of the range", 3, 0, {0, 1, 0, 1e306}, 2, 39321, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeComedi::Device d = DeviceWith({{-10, 10, UNIT_volt}});
    d.subdevices[0].calibrated = true;
    d.subdevices[0].polynomial.order = 1;
    d.subdevices[0].polynomial.coefficients[0] = -10.5;
    d.subdevices[0].polynomial.coefficients[1] = 21.0 / 65535;
    comedi_polynomial_t& out = d.subdevices[1].polynomial;
    d.subdevices[1].calibrated = true;
    out.order = c.order;
    out.expansion_origin = c.origin;
    std::copy(c.coefficients.begin(), c.coefficients.end(), out.coefficients);
    FakeComedi fake({d});
    ComediBackend b(fake.Calls());
    fake.Respond = [](std::uint64_t, double, double* ai) {
      ai[0] = 0;  // linear code 32768
      ai[1] = 0;
    };
    Pair p = Open(b, 0);
    double v[2] = {};
    ASSERT_EQ(Read(b, p, v), 0);
    EXPECT_NEAR(v[0], -10.5 + 32768 * 21.0 / 65535, 1e-12);
    ASSERT_EQ(Write(b, p, c.volts), 0);
    EXPECT_EQ(fake.LastWrittenCode(), c.code);
    if (c.asTheLibrary) {
      EXPECT_EQ(fake.LastWrittenCode(), comedi_from_physical(c.volts, &out));
    }
    Close(b, p);
  }
}

TEST(ComediBackend, EachClockedReadWaitsForTheNextScan) {
  FakeComedi fake;
  ComediBackend b(fake.Calls());
  fake.Respond = [](std::uint64_t scan, double out, double* ai) {
    ai[0] = 0.001 * static_cast<double>(scan);
    ai[1] = out;  // the current monitor follows the command
  };
  Pair p = Open(b, 1000.0 / 0.03);  // 0.03 ms steps
  ASSERT_EQ(p.startStatus, 0);
  ASSERT_TRUE(fake.CommandRunning());
  EXPECT_EQ(fake.CommandPeriodNs(), 30000u);
  for (std::uint64_t k = 0; k < 20; ++k) {
    ASSERT_EQ(Write(b, p, 0.5), 0);
    double v[2] = {};
    ASSERT_EQ(Read(b, p, v), 0);
    EXPECT_EQ(fake.NowNs(), (k + 1) * 30000u);  // the read returned when scan k was due
    EXPECT_NEAR(v[0], 0.001 * static_cast<double>(k), kLsb16);
    EXPECT_NEAR(v[1], 0.5, kLsb16);
  }
  EXPECT_EQ(b.SkippedScans(), 0u);
  EXPECT_EQ(fake.StateQueries(), 0u);  // an on-time read asks the device nothing more
  Close(b, p);
  EXPECT_FALSE(fake.CommandRunning());
  EXPECT_EQ(b.TakeTraceReport(), "");
}

TEST(ComediBackend, ALateLoopTakesTheNewestScanAndCountsTheOthers) {
  FakeComedi fake;
  ComediBackend b(fake.Calls());
  fake.Respond = [](std::uint64_t scan, double, double* ai) {
    ai[0] = 0.01 * static_cast<double>(scan);
    ai[1] = 0;
  };
  fake.LateAtRead = 5;
  fake.LateScans = 4;  // the clock runs on four periods: scans 5 to 8 wait
  Pair p = Open(b, 1000);
  double v[2] = {};
  for (int k = 0; k < 5; ++k) ASSERT_EQ(Read(b, p, v), 0);
  const std::uint64_t allocations = fake.LibraryAllocations();
  ASSERT_EQ(Read(b, p, v), 0);  // scans 5, 6, 7 and 8 wait: 8 is used
  EXPECT_NEAR(v[0], 0.08, kLsb16);
  EXPECT_EQ(b.SkippedScans(), 3u);
  // Found waiting: the kernel is asked once whether the command still runs, into storage of the task.
  EXPECT_EQ(fake.StateQueries(), 1u);
  EXPECT_EQ(fake.LibraryAllocations(), allocations);
  ASSERT_EQ(Read(b, p, v), 0);
  EXPECT_NEAR(v[0], 0.09, kLsb16);
  Close(b, p);
  const std::string report = b.TakeTraceReport();
  EXPECT_NE(report.find("3 scans"), std::string::npos) << report;
  EXPECT_EQ(b.TakeTraceReport(), "");  // said once
}

TEST(ComediBackend, TimeoutsFailOneReadAndAVanishedDeviceSaysSo) {
  FakeComedi fake;
  ComediBackend b(fake.Calls());
  fake.TimeoutAtRead = 2;
  fake.VanishAtRead = 6;
  Pair p = Open(b, 1000);
  double v[2] = {};
  std::vector<std::int32_t> statuses;
  for (int k = 0; k < 8; ++k) statuses.push_back(Read(b, p, v));
  EXPECT_EQ(statuses, (std::vector<std::int32_t>{0, 0, kComediTimeout, 0, 0, 0, 0, kDeviceGoneStatus}));
  EXPECT_EQ(Write(b, p, 0), kDeviceGoneStatus);
  Close(b, p);
  const std::string report = b.TakeTraceReport();
  EXPECT_NE(report.find("no scan of the inputs arrived"), std::string::npos) << report;
  EXPECT_NE(report.find("3 failures"), std::string::npos) << report;
}

TEST(ComediBackend, VanishedDeviceReportsTheDriversMessage) {
  FakeComedi fake;
  ComediBackend b(fake.Calls());
  fake.VanishAtRead = 1;
  Pair p = Open(b, 1000);
  double v[2] = {};
  EXPECT_EQ(Read(b, p, v), 0);
  EXPECT_EQ(Read(b, p, v), kDeviceGoneStatus);
  Close(b, p);
  EXPECT_NE(b.TakeTraceReport().find(std::strerror(ENODEV)), std::string::npos);
}

TEST(ComediBackend, WithoutAClockReadsRunOnDemand) {
  FakeComedi fake;
  ComediBackend b(fake.Calls());
  fake.Respond = [](std::uint64_t, double, double* ai) {
    ai[0] = 1;
    ai[1] = -2;
  };
  Pair p = Open(b, 0);
  EXPECT_FALSE(fake.CommandRunning());
  double v[2] = {};
  ASSERT_EQ(Read(b, p, v), 0);
  EXPECT_NEAR(v[0], 1, kLsb16);
  EXPECT_NEAR(v[1], -2, kLsb16);
  EXPECT_EQ(fake.NowNs(), 0u);
  Close(b, p);
}

TEST(ComediBackend, SaysWhenTheCardsTimerRunsAtAnotherRate) {
  FakeComedi fake;
  fake.TimerStepNs = 1000;
  ComediBackend b(fake.Calls());
  Pair p = Open(b, 1000.0 / 0.0333);  // 33300 ns asked, the nearest the timer makes: 33000 ns
  ASSERT_EQ(p.startStatus, 0);
  EXPECT_EQ(fake.CommandPeriodNs(), 33000u);
  Close(b, p);
  EXPECT_NE(b.TakeTraceReport().find("30303.030 Hz instead of 30030.030 Hz"), std::string::npos);

  fake.FailCommand = true;
  Pair refused = Open(b, 1000);
  EXPECT_LT(refused.startStatus, 0);
  Close(b, refused);
}

TEST(ComediBackend, ReadsThirtyTwoBitSamples) {
  FakeComedi::Device d = DeviceWith({{-10, 10, UNIT_volt}}, SDF_GROUND | SDF_LSAMPL);
  d.subdevices[0].maxdata = (1u << 18) - 1;
  FakeComedi fake({d});
  ComediBackend b(fake.Calls());
  fake.Respond = [](std::uint64_t, double, double* ai) {
    ai[0] = 3.3;
    ai[1] = -7.1;
  };
  Pair p = Open(b, 5000);
  double v[2] = {};
  ASSERT_EQ(Read(b, p, v), 0);
  EXPECT_NEAR(v[0], 3.3, 20.0 / d.subdevices[0].maxdata);
  EXPECT_NEAR(v[1], -7.1, 20.0 / d.subdevices[0].maxdata);
  Close(b, p);
}

TEST(ComediBackend, StartUpUsesACardOnlyWhenOneIsThere) {
  {
    FakeComedi none(std::vector<FakeComedi::Device>{});
    EXPECT_FALSE(UseComediIfPresent(none.Calls()));
    EXPECT_FALSE(CurrentBackend().CardPresent());
  }
  {
    FakeComedi fake;
    EXPECT_TRUE(UseComediIfPresent(fake.Calls()));
    EXPECT_TRUE(CurrentBackend().CardPresent());
    EXPECT_TRUE(CurrentBackend().PacesInRealTime());
    SetCurrentBackend(nullptr);
  }
}

namespace {

// The fake's buffer query, seen through a table whose EPIPE was already taken by someone else: the end of
// the command then shows only as a descriptor that polls readable with nothing to read.
int (*fakeContents)(comedi_t*, unsigned) = nullptr;
int ContentsWithoutEpipe(comedi_t* dev, unsigned subdevice) {
  const int n = fakeContents(dev, subdevice);
  return n < 0 && errno == EPIPE ? 0 : n;
}

}  // namespace

TEST(ComediBackend, AStallLongerThanTheBufferFailsOneReadAndTheNextReadsFreshScans) {
  struct Case {
    const char* name;
    std::size_t bufferBytes;  // 4 bytes a scan
    bool epipeTaken;
    std::vector<std::int32_t> statuses;  // reads 0..8
  };
  constexpr std::int32_t O = kComediOverflow;
  const std::vector<Case> cases = {
      // The late scans are what the buffer held when it filled: the command no longer runs.
      {"late scans of an ended command", 400, false, {0, 0, 0, 0, 0, O, 0, 0, 0}},
      // The buffer held one scan: it is what the ended command left, not used; the end shows as EPIPE.
      {"the end said by EPIPE", 4, false, {0, 0, 0, 0, 0, O, 0, 0, 0}},
      // The buffer query's EPIPE taken by someone else: the end still shows on read().
      {"readable with nothing to read", 4, true, {0, 0, 0, 0, 0, O, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeComedi fake;
    fake.BufferBytes = c.bufferBytes;
    fake.LateAtRead = 5;
    fake.LateScans = 1000;  // one second at 1 kHz
    fake.Respond = [&](std::uint64_t scan, double, double* ai) {
      ai[0] = 0.001 * static_cast<double>(scan);  // scan of the command that runs
      ai[1] = 0.5 * static_cast<double>(fake.Commands());
    };
    ComediCalls calls = fake.Calls();
    fakeContents = calls.get_buffer_contents;
    if (c.epipeTaken) calls.get_buffer_contents = ContentsWithoutEpipe;
    ComediBackend b(calls);
    Pair p = Open(b, 1000);
    std::vector<std::int32_t> statuses;
    std::vector<std::uint64_t> returnedAtNs;
    double v[2] = {};
    for (int k = 0; k < 9; ++k) {
      statuses.push_back(Read(b, p, v));
      returnedAtNs.push_back(fake.NowNs());
    }
    EXPECT_EQ(statuses, c.statuses);
    // Started again once; the reads after it wait for the new command's scans as at the start.
    EXPECT_EQ(fake.Commands(), 2u);
    const auto failed =
        static_cast<std::size_t>(std::find(c.statuses.begin(), c.statuses.end(), O) - c.statuses.begin());
    EXPECT_EQ(fake.ScansTaken(), 8u - failed);
    EXPECT_EQ(returnedAtNs[failed + 1], returnedAtNs[failed] + 1000000u);
    EXPECT_NEAR(v[0], 0.001 * static_cast<double>(7 - failed), kLsb16);
    EXPECT_NEAR(v[1], 1.0, kLsb16);
    // Bounded: one wait a read at most, never a spin.
    EXPECT_LE(fake.Polls(), 9u);
    Close(b, p);
    EXPECT_FALSE(fake.CommandRunning());
    const std::string report = b.TakeTraceReport();
    EXPECT_NE(report.find("Card: the input buffer overflowed: the loop fell "), std::string::npos) << report;
    EXPECT_NE(report.find(" s behind the card's clock; "), std::string::npos) << report;
    EXPECT_EQ(report.find("failures"), std::string::npos) << report;
  }
}

TEST(ComediBackend, ScansFromTheLastReadingToTheRestartAreCountedLost) {
  FakeComedi fake;
  fake.BufferBytes = 400;  // 100 scans
  fake.LateAtRead = 5;
  fake.LateScans = 1000;
  ComediBackend b(fake.Calls());
  Pair p = Open(b, 1000);
  double v[2] = {};
  for (int k = 0; k < 5; ++k) ASSERT_EQ(Read(b, p, v), 0);  // scans 0..4, the clock at 5 ms
  ASSERT_EQ(Read(b, p, v), kComediOverflow);                // at 1005 ms
  fake.Advance(2000000000);                                 // the caller pauses 2 s
  ASSERT_EQ(Read(b, p, v), 0);                              // started again at 3005 ms
  EXPECT_EQ(b.Overflows(), 1u);
  EXPECT_EQ(b.LostScans(), 3000u);
  EXPECT_EQ(b.SkippedScans(), 0u);  // nothing stale was used
  Close(b, p);
  const std::string report = b.TakeTraceReport();
  EXPECT_EQ(
      report,
      "Card: the input buffer overflowed: the loop fell 1.000 s behind the card's clock; 3000 scans of the "
      "inputs were lost.");
  EXPECT_EQ(b.TakeTraceReport(), "");

  // A trace that ends before the inputs start again counts up to its end.
  Pair q = Open(b, 1000);
  fake.LateAtRead = static_cast<std::int64_t>(fake.Reads()) + 2;
  fake.LateScans = 500;
  ASSERT_EQ(Read(b, q, v), 0);
  ASSERT_EQ(Read(b, q, v), 0);
  ASSERT_EQ(Read(b, q, v), kComediOverflow);
  Close(b, q);
  EXPECT_EQ(b.LostScans(), 500u);
  b.TakeTraceReport();
}

TEST(ComediBackend, ACardThatStopsDeliveringTimesOutEachReadOnTheClock) {
  struct Case {
    const char* name;
    bool midScan;
    std::uint64_t maxPollsPerRead;
    // Nothing more: the device asked between slices, from four periods doubling to 125 ms: 84 in 10 s at
    // 1 kHz. Half a scan: asked again as the missing half grows overdue, once per doubling, 2 ms to 10 s
    // late.
    std::uint64_t maxStateQueriesPerRead;
  };
  // Half a scan left behind keeps the descriptor readable: only the clock ends the wait.
  for (const Case& c : std::vector<Case>{{"nothing more", false, 85, 84}, {"half a scan", true, 101, 14}}) {
    SCOPED_TRACE(c.name);
    FakeComedi fake;
    fake.SilentFromRead = 3;
    fake.SilentMidScan = c.midScan;
    fake.ImmediatePollNs = 100000000;  // 100 ms
    ComediBackend b(fake.Calls());
    Pair p = Open(b, 1000);
    double v[2] = {};
    for (int k = 0; k < 3; ++k) ASSERT_EQ(Read(b, p, v), 0);
    for (int k = 0; k < 3; ++k) {
      const std::uint64_t polls = fake.Polls(), states = fake.StateQueries();
      const std::uint64_t start = fake.NowNs();
      EXPECT_EQ(Read(b, p, v), kComediTimeout);
      EXPECT_LE(fake.Polls() - polls, c.maxPollsPerRead);
      EXPECT_LE(fake.StateQueries() - states, c.maxStateQueriesPerRead);
      EXPECT_GE(fake.NowNs() - start, 10000000000u);  // the read's whole timeout, 10 s
      EXPECT_LT(fake.NowNs() - start, 10200000000u);
    }
    EXPECT_TRUE(fake.CommandRunning());
    Close(b, p);
    const std::string report = b.TakeTraceReport();
    EXPECT_NE(report.find("no scan of the inputs arrived"), std::string::npos) << report;
    EXPECT_EQ(report.find("overflowed"), std::string::npos) << report;
  }
}

namespace {

const char* KernelName(FakeComedi::Kernel k) {
  return k == FakeComedi::Kernel::Mainline ? "mainline core" : "3.x staging core";
}

}  // namespace

namespace {

// The library level of the card table: the simulated device behind the ComediCalls table.
class LibraryLevel final : public CardCases::Level {
 public:
  const char* Name() const override { return "library level"; }
  CardCases::Core& Install(const CardCases::Core::Driver& driver, CardCases::Core::Kernel kernel,
                           std::size_t bufferBytes) override {
    fake_.reset();  // one simulated device at a time
    fake_ = std::make_unique<FakeComedi>();
    FakeComedi& fake = *fake_;
    fake.Driver = driver;
    fake.KernelModel = kernel == CardCases::Core::Kernel::Mainline ? FakeComedi::Kernel::Mainline
                                                                   : FakeComedi::Kernel::Staging3;
    fake.BufferBytes = bufferBytes;
    fake.RecordWrites = false;
    fake.Respond = [&fake](std::uint64_t scan, double, double* ai) {
      ai[0] = 0.001 * static_cast<double>(scan);
      ai[1] = 0.5 * static_cast<double>(fake.Commands());
    };
    return fake.Core();
  }
  const ComediCalls& Calls() override { return fake_->Calls(); }
  std::uint64_t NowNs() override { return fake_->NowNs(); }
  double LastOutVolts() override { return fake_->LastOutVolts(); }
  void Remove() override { fake_.reset(); }
  Asked Count() override {
    return {fake_->Ioctls(), fake_->Polls(), fake_->StateQueries(),
            CountingAllocator::Count() + fake_->LibraryAllocations()};
  }

 private:
  std::unique_ptr<FakeComedi> fake_;
};

}  // namespace

TEST(CardTable, EveryRowThroughTheLibraryLevel) {
  LibraryLevel level;
  CardCases::RunAll(level);
}

TEST(ComediBackend, AnEndWhileAReadWaitsForTheRestOfAScanFailsThatReadByName) {
  struct Case {
    const char* name;
    bool inError;
    const char* report;
  };
  const std::vector<Case> cases = {
      {"hardware error", true, "Card: the card's driver stopped the scan of the inputs on an error"},
      {"end of acquisition", false, "Card: the card's driver ended the scan of the inputs as complete"},
  };
  constexpr std::uint64_t kPeriod = 1000000;  // 1 kHz
  constexpr std::int32_t E = kComediCommandEnded;
  for (const FakeComedi::Kernel kernel : {FakeComedi::Kernel::Mainline, FakeComedi::Kernel::Staging3}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(KernelName(kernel)) + ", " + c.name);
      FakeComedi fake;
      fake.KernelModel = kernel;
      // One sample a transfer: read 5 wakes on the first half of scan 5 and sleeps for the rest, and the
      // driver ends the command during that sleep, half a scan left in the buffer.
      fake.ChunkBytes = 2;
      fake.EndMidScan = true;
      (c.inError ? fake.DriverErrorAtRead : fake.EndOfAcquisitionAtRead) = 5;
      fake.Respond = [&](std::uint64_t scan, double, double* ai) {
        ai[0] = 0.001 * static_cast<double>(scan);
        ai[1] = 0.5 * static_cast<double>(fake.Commands());
      };
      ComediBackend b(fake.Calls());
      Pair p = Open(b, 1e9 / kPeriod);
      std::vector<std::int32_t> statuses;
      std::vector<double> scans, commands;
      std::vector<std::uint64_t> returnedAtNs, ioctls, stateQueries, allocations;
      for (int k = 0; k < 9; ++k) {
        double v[2] = {-1, -1};
        const std::uint64_t ioctlsBefore = fake.Ioctls(), statesBefore = fake.StateQueries();
        const std::uint64_t allocationsBefore = CountingAllocator::Count();
        const std::int32_t status = Read(b, p, v);
        allocations.push_back(CountingAllocator::Count() - allocationsBefore);
        ioctls.push_back(fake.Ioctls() - ioctlsBefore);
        stateQueries.push_back(fake.StateQueries() - statesBefore);
        statuses.push_back(status);
        scans.push_back(std::round(v[0] * 1000));
        commands.push_back(std::round(v[1] * 2));
        returnedAtNs.push_back(fake.NowNs());
      }
      ASSERT_EQ(fake.DriverEnds(), 1u);
      // The read that waited names the end; the next starts the command again and reads its scans.
      EXPECT_EQ(statuses, (std::vector<std::int32_t>{0, 0, 0, 0, 0, E, 0, 0, 0}));
      EXPECT_EQ(scans, (std::vector<double>{0, 1, 2, 3, 4, -1000, 0, 1, 2}));
      EXPECT_EQ(commands, (std::vector<double>{1, 1, 1, 1, 1, -2, 2, 2, 2}));
      EXPECT_EQ(fake.Commands(), 2u);
      // Named once the missing half is two periods overdue (scan 5 was due at 6 ms), not at the timeout.
      EXPECT_GE(returnedAtNs[5], 8 * kPeriod);
      EXPECT_LE(returnedAtNs[5], 9 * kPeriod);
      EXPECT_EQ(returnedAtNs[6], returnedAtNs[5] + kPeriod);
      // That read: the state asked when the first half came and once more when the rest was overdue, a
      // buffer query a sleep of a quarter period, nothing allocated.
      EXPECT_EQ(stateQueries[5], 2u);
      EXPECT_LE(ioctls[5], 16u);
      EXPECT_EQ(allocations[5], 0u);
      for (int k : {0, 1, 2, 3, 4, 6, 7, 8}) EXPECT_LE(stateQueries[static_cast<std::size_t>(k)], 1u) << k;
      Close(b, p);
      EXPECT_FALSE(fake.CommandRunning());
      const std::string report = b.TakeTraceReport();
      EXPECT_NE(report.find(c.report), std::string::npos) << report;
      EXPECT_EQ(report.find("no scan of the inputs arrived"), std::string::npos) << report;
      EXPECT_EQ(report.find("failures"), std::string::npos) << report;
    }
  }
}

TEST(CardTable, TheLibrarysAnswersAfterAnEndThroughTheLibraryLevel) {
  LibraryLevel level;
  CardCases::CheckAnswersAfterAnEnd(level);
}
