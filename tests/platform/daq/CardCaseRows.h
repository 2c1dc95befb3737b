#pragma once
// The rows of the one card table (CardCases.h); included once by each level's test program.
#include "CardCases.h"

namespace CardCases {

inline std::vector<Row> Rows() {
  using Daq::kCardCannotPaceStatus;
  using Daq::kComediCallFailed;
  using Daq::kComediCommandEnded;
  using Daq::kComediCommandRefused;
  using Daq::kComediOverflow;
  using Daq::kComediTimeout;
  using Daq::kDeviceGoneStatus;
  constexpr double k33kHz = 1e9 / 30000;  // 0.03 ms steps
  const auto none = [](Core&, int) {};
  std::vector<Row> rows = {
      {"NI-like card at 0.03 ms", NiLike(), k33kHz, 300, none, 65536,
       [](const Outcome& o) {
         // Each read takes the scan of its own tick: 300 reads span 300 periods, none passed over; an
         // on-time read waits once, asks the buffer twice and allocates nothing.
         EXPECT_EQ(o.statuses, std::vector<std::int32_t>(300, kOk));
         EXPECT_LE(o.PeriodsSpanned(), 301.0);
         EXPECT_EQ(o.skipped, 0u);
         EXPECT_EQ(o.scans.back(), 299);
         EXPECT_EQ(o.maxLateNs, 0);
         EXPECT_LE(o.maxPolls, 1u);
         EXPECT_LE(o.maxIoctls, 2u);
         EXPECT_EQ(o.maxStateQueries, 0u);
         EXPECT_EQ(o.allocations, 0u);
       }},
      {"USB card in 1 ms frames at 0.03 ms", UsbFrames(), k33kHz, 300, none, 65536,
       [](const Outcome& o) {
         // Ended within a few dozen frames, by a status of its own, the cause named; never "fell behind".
         ASSERT_FALSE(o.statuses.empty());
         EXPECT_EQ(o.statuses.back(), kCardCannotPaceStatus);
         EXPECT_LE(o.statuses.size(), 40u);
         EXPECT_TRUE(Contains(o.report, "33 at a time every 1.000 ms")) << o.report;
         EXPECT_TRUE(Contains(o.report, "shortest step this card can pace is 1.000 ms")) << o.report;
         EXPECT_FALSE(Contains(o.report, "fell behind")) << o.report;
       }},
      {"USB card in 1 ms frames at 1 ms", UsbFrames(), 1000, 50, none, 65536,
       [](const Outcome& o) {
         // One scan a frame: it paces this loop.
         EXPECT_EQ(o.statuses, std::vector<std::int32_t>(50, kOk));
         EXPECT_EQ(o.skipped, 0u);
       }},
      {"transfers of three scans at 0.03 ms",
       [] {
         Core::Driver d;
         d.chunkBytes = 12;
         return d;
       }(),
       k33kHz, 100, none, 65536,
       [](const Outcome& o) {
         // Batches every 0.09 ms look like a loaded machine's late wake-ups, not a card's frames: the trace
         // goes on, the scans passed over counted as today.
         EXPECT_EQ(o.statuses, std::vector<std::int32_t>(100, kOk));
         EXPECT_GE(o.skipped, 60u);
         EXPECT_FALSE(Contains(o.report, "hands its scans over")) << o.report;
       }},
  };
  // A DMA transfer that ends inside a scan: the read sleeps for the rest of it and is on time all the same.
  struct Pieces {
    const char* name;
    std::size_t chunkBytes;  // a scan is 4 bytes
    std::int64_t maxLateNs;  // after the tick of the oldest scan the read took
    std::uint64_t maxIoctls, maxSkipped;
  };
  for (const Pieces& c : std::vector<Pieces>{
           {"one sample a transfer", 2, 7500, 5, 0},
           // Scan k - 1 reaches the buffer with scan k, a period after its tick; the newer is used.
           {"a scan and a half a transfer", 6, 30000 + 7500, 8, 50}}) {
    Core::Driver d;
    d.chunkBytes = c.chunkBytes;
    const Pieces pieces = c;
    rows.push_back({c.name, d, k33kHz, 100, none, 65536, [pieces](const Outcome& o) {
                      EXPECT_EQ(o.statuses, std::vector<std::int32_t>(100, kOk));
                      EXPECT_GE(o.minLateNs, 0);
                      EXPECT_LE(o.maxLateNs, pieces.maxLateNs);
                      EXPECT_LE(o.maxIoctls, pieces.maxIoctls);
                      EXPECT_LE(o.maxPolls, 1u);
                      EXPECT_LE(o.maxStateQueries, 1u);
                      EXPECT_EQ(o.allocations, 0u);
                      EXPECT_LE(o.skipped, pieces.maxSkipped);
                    }});
  }
  struct StartFailure {
    const char* name;
    Core::Driver driver;
    bool takenByAnother;
    int error;
  };
  for (const StartFailure& f :
       std::vector<StartFailure>{{"start fails: EIO", StartFails(EIO), false, EIO},
                                 {"start fails: EBUSY", Core::Driver{}, true, EBUSY},
                                 {"start fails: no commands", NoCommands(), false, EIO}}) {
    const int error = f.error;
    const bool taken = f.takenByAnother;
    rows.push_back({f.name, f.driver, 1000, 1,
                    [taken](Core& core, int k) {
                      if (taken && k == -1) core.TakenByAnotherProgram();
                    },
                    65536,
                    [error](const Outcome& o) {
                      EXPECT_LT(o.startStatus, 0);
                      EXPECT_TRUE(Contains(o.report, "/dev/comedi0")) << o.report;
                      EXPECT_TRUE(Contains(o.report, "subdevice 0")) << o.report;
                      EXPECT_TRUE(Contains(o.report, std::strerror(error))) << o.report;
                    }});
  }
  rows.push_back(
      {"a card that falls silent", Core::Driver{}, 1000, 7,
       [](Core& core, int k) {
         if (k == 5) core.FallSilent(0);
       },
       65536,
       [](const Outcome& o) {
         EXPECT_EQ(o.statuses, (std::vector<std::int32_t>{0, 0, 0, 0, 0, kComediTimeout, kComediTimeout}));
         // The read's whole timeout, 10 s, and no more.
         EXPECT_GE(o.tookNs[5], 10000 * kMs);
         EXPECT_LE(o.tookNs[5], 10010 * kMs);
       }});
  rows.push_back({"the command ends and another program takes the subdevice", Core::Driver{}, 1000, 9,
                  [](Core& core, int k) {
                    if (k == 5) core.EndAfter(0, true);
                    if (k == 6) core.TakenByAnotherProgram();
                  },
                  65536,
                  [](const Outcome& o) {
                    ASSERT_EQ(o.statuses.size(), 9u);
                    EXPECT_EQ(o.statuses[5], kComediCommandEnded);
                    for (std::size_t k = 6; k < 9; ++k) {
                      EXPECT_EQ(o.statuses[k], kComediCallFailed) << k;
                      EXPECT_LE(o.tookNs[k], kMs) << k;  // refused at once, no wait
                    }
                    EXPECT_TRUE(Contains(o.report, std::strerror(EBUSY))) << o.report;
                  }});
  rows.push_back({"unplugged while a read waits in poll()", Core::Driver{}, 1000, 8,
                  [](Core& core, int k) {
                    if (k == 5) core.DetachAt(core.TheClock().NowNs() + 500000);
                  },
                  65536,
                  [](const Outcome& o) {
                    ASSERT_EQ(o.statuses.size(), 6u);
                    EXPECT_EQ(o.statuses.back(), kDeviceGoneStatus);
                    // Learnt within a slice of the unplug, half a period into the read: four scan periods.
                    EXPECT_LE(o.tookNs.back(), 500000 + 4 * kMs);
                  }});
  // A board's own command test: the period its timers make for the step, TIMER or FOLLOW, is the period of
  // every wait and count; a step it does not make is refused before a command starts, by a sentence naming
  // the shortest step it makes with these channels; a driver that runs only counted acquisitions says so.
  struct Board {
    const char* name;
    Core::Driver driver;
    double rate;
    std::uint64_t periodNs;  // of the command that runs; 0: refused
    const char* said;        // in the report ("": nothing)
  };
  const Core::Driver ni = OnBoard(NiLike(), "NI PCI-MIO-16XE-50", NiPciMio16Xe50());
  const Core::Driver das1602 =
      OnBoard(Core::Driver{}, "PCI-DAS1602/16 (scans follow conversions)", PciDas1602_16());
  for (const Board& c : std::vector<Board>{
           {"NI PCI-MIO-16XE-50 at 0.03 ms", ni, k33kHz, 0,
            "cannot scan its 2 inputs every 0.030 ms: the shortest step it makes with them is 0.100 ms."},
           {"NI PCI-MIO-16XE-50 at 0.1 ms", ni, 10000, 100000, ""},
           {"PCI-DAS1602/16 at 0.03 ms", das1602, k33kHz, 30000, ""},
           {"PCI-DAS1602/16 at 0.0333 ms, 33.2 us made", das1602, 1e9 / 33300, 33200,
            "The card scanned its inputs at 30120.482 Hz instead of 30030.030 Hz."},
           {"PCI-DAS1602/16 at 0.008 ms", das1602, 1e9 / 8000, 0,
            "the shortest step it makes with them is 0.010 ms."},
           {"CIO-DAS16/330 at 0.025 ms",
            OnBoard(Core::Driver{}, "CIO-DAS16/330 (1 MHz clock)", CioDas16_330()), 1e9 / 25000, 0,
            "cannot scan its 2 inputs every 0.025 ms: its clock makes 0.024 ms for that step; the shortest "
            "step it makes with them is 0.008 ms."},
           {"DT3001 at 0.03 ms", OnBoard(Core::Driver{}, "DT3001 (counted acquisitions only)", Dt3001()),
            k33kHz, 0, "its driver runs only a counted acquisition"},
       }) {
    const Board board = c;
    rows.push_back({c.name, c.driver, c.rate, 20, none, 65536, [board](const Outcome& o) {
                      EXPECT_EQ(o.periodNs, board.periodNs);
                      if (board.periodNs == 0) {
                        EXPECT_EQ(o.startStatus, kComediCommandRefused);
                        EXPECT_FALSE(Contains(o.report, "at this rate")) << o.report;
                      } else {
                        // Each read waits one period of the card's own clock for its scan.
                        EXPECT_EQ(o.statuses, std::vector<std::int32_t>(20, kOk));
                        EXPECT_EQ(o.tookNs, std::vector<std::uint64_t>(20, board.periodNs));
                        EXPECT_EQ(o.skipped, 0u);
                      }
                      if (*board.said == '\0') {
                        EXPECT_EQ(o.report, "");
                      } else {
                        EXPECT_TRUE(Contains(o.report, board.said)) << o.report;
                      }
                    }});
  }
  rows.push_back({"PCI-DAS1602/16 at 10 ms", das1602, 100, 10, none, 65536, [](const Outcome& o) {
                    // The wait is cut in slices of the card's own period: an on-time read asks nothing more.
                    EXPECT_EQ(o.statuses, std::vector<std::int32_t>(10, kOk));
                    EXPECT_EQ(o.maxPolls, 1u);
                    EXPECT_EQ(o.maxStateQueries, 0u);
                  }});
  rows.push_back({"PCI-DAS1602/16 at 0.03 ms, a stall of 3 s", das1602, k33kHz, 103,
                  [](Core& core, int k) {
                    if (k == 100) core.Advance(3000 * kMs);
                  },
                  65536,
                  [](const Outcome& o) {
                    ASSERT_EQ(o.statuses.size(), 103u);
                    EXPECT_EQ(o.statuses[100], kComediOverflow);
                    // Behind by the stall from the newest scan read; the card's scans of the stall lost.
                    EXPECT_TRUE(Contains(o.report, "the loop fell 3.000 s behind")) << o.report;
                    EXPECT_TRUE(Contains(o.report, "; 100000 scans of the inputs were lost")) << o.report;
                  }});
  {
    Core::Driver usb = UsbFrames();
    Core::Board follows;
    follows.scanBeginSources = TRIG_FOLLOW | TRIG_TIMER;
    follows.followOrBurst = true;
    usb.board = follows;
    usb.name = "USB card in 1 ms frames, scans following conversions";
    rows.push_back({"USB card in 1 ms frames, scans following conversions, at 0.03 ms", usb, k33kHz, 300,
                    none, 65536, [](const Outcome& o) {
                      ASSERT_FALSE(o.statuses.empty());
                      EXPECT_EQ(o.statuses.back(), kCardCannotPaceStatus);
                      EXPECT_TRUE(Contains(o.report, "one scan per step of 0.030 ms")) << o.report;
                    }});
  }
  struct End {
    const char* name;
    int kind;  // 0 overflow, 1 hardware error, 2 end of acquisition
    std::uint64_t scansLeft;
  };
  for (const End& e : std::vector<End>{{"overflow", 0, 0},
                                       {"hardware error, 2 scans waiting", 1, 2},
                                       {"hardware error, nothing waiting", 1, 0},
                                       {"end of acquisition, 2 scans waiting", 2, 2},
                                       {"end of acquisition, nothing waiting", 2, 0}}) {
    const int kind = e.kind;
    const std::uint64_t left = e.scansLeft;
    rows.push_back({e.name, Core::Driver{}, 1000, 9,
                    [kind, left](Core& core, int k) {
                      if (k != 5) return;
                      if (kind == 0) core.Advance(1000 * kMs);  // a stall of one second
                      if (kind > 0) core.EndAfter(left, kind == 1);
                    },
                    400,  // 100 scans of 4 bytes
                    [kind](const Outcome& o) {
                      const char* said[] = {"the input buffer overflowed: the loop fell 1.000 s behind",
                                            "the card's driver stopped the scan of the inputs on an error",
                                            "the card's driver ended the scan of the inputs as complete"};
                      EXPECT_TRUE(Contains(o.report, said[kind])) << o.report;
                      EXPECT_FALSE(Contains(o.report, "failures")) << o.report;
                      // One failure, named; nothing the ended command left is used; then the new command's
                      // scans from its first, each on its tick.
                      const std::int32_t failed = kind == 0 ? kComediOverflow : kComediCommandEnded;
                      EXPECT_EQ(o.statuses, (std::vector<std::int32_t>{0, 0, 0, 0, 0, failed, 0, 0, 0}));
                      EXPECT_EQ(o.scans, (std::vector<double>{0, 1, 2, 3, 4, -1000, 0, 1, 2}));
                      EXPECT_EQ(o.commands, (std::vector<double>{1, 1, 1, 1, 1, -2, 2, 2, 2}));
                      EXPECT_EQ(o.tookNs[6], kMs);
                    }});
  }
  // A board calibrated in software (an M-series card): its DAC spans +-9.98 V, so its file's output
  // polynomial puts -10 V below code 0, and its ADC reads 28 mV high. Each command goes out as the nearest
  // the DAC makes, never with the other sign; without the file the conversions are the nominal range's, and
  // the first opening says so.
  struct Calibration {
    const char* name;
    bool fileWritten;
    std::vector<double> out;  // volts out for each of the writes below
    double reading;           // of 0 V
  };
  constexpr double kDacStep = 19.96 / 65535;
  for (const Calibration& c :
       std::vector<Calibration>{{"soft-calibrated output whose polynomial maps -10 V below code 0",
                                 true,
                                 {-9.98, -9.98, -9.98, 0, 9.98, 9.98},
                                 0},
                                {"soft-calibrated board without its calibration file",
                                 false,
                                 {-9.98, -9.99 * 0.998, -9.98 * 0.998, 0, 9.98 * 0.998, 9.98},
                                 0.028}}) {
    const Calibration cal = c;
    rows.push_back({c.name,
                    Core::Driver{},
                    1000,
                    6,
                    [cal](Core& core, int k) {
                      if (k != -1) return;
                      core.analog = Core::SoftCalibratedBoard();
                      core.analog.calibrationFile = cal.fileWritten;
                    },
                    65536,
                    [cal](const Outcome& o) {
                      EXPECT_EQ(o.statuses, std::vector<std::int32_t>(6, kOk));
                      ASSERT_EQ(o.out.size(), cal.out.size());
                      for (std::size_t k = 0; k < o.out.size(); ++k)
                        EXPECT_NEAR(o.out[k], cal.out[k], kDacStep) << k;
                      EXPECT_NEAR(o.ai0[0], cal.reading, 20.0 / 65535);
                      if (cal.fileWritten) {
                        EXPECT_EQ(o.notice, "");
                      } else {
                        for (const char* part :
                             {"/dev/comedi0 (", "is calibrated in software", "/var/lib/comedi/calibrations/",
                              "_comedi0", "nominal range", "comedi_soft_calibrate -f /dev/comedi0"})
                          EXPECT_TRUE(Contains(o.notice, part)) << part << " in " << o.notice;
                      }
                      EXPECT_EQ(o.noticeAgain, "");
                    },
                    {-10, -9.99, -9.98, 0, 9.98, 10}});
  }
  return rows;
}

}  // namespace CardCases
