// Traces of the real engine on a simulated comedi card.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ComediBackend.h"
#include "FakeCardTrace.h"
#include "FakeComedi.h"
#include "KeepPace.h"
#include "RunControl.h"
#include "platform/daq/CardBoards.h"

namespace {

// Volts the simulated cell presents at read k (the first read is the one before step 0), on the codes of a
// 16-bit -10..10 V range so that both card layers hand the engine the very same numbers.
double Quantised(double volts) {
  const comedi_range range{-10, 10, UNIT_volt};
  return Daq::FakeComedi::Volts(Daq::FakeComedi::Code(volts, range, 65535), range, 65535);
}
double Ai0(std::uint64_t k) {
  return Quantised(-0.65 + 0.2 * std::sin(0.3 * static_cast<double>(k)));
}
double Ai1(std::uint64_t k) {
  return Quantised(0.02 * std::cos(0.1 * static_cast<double>(k)));
}

// The system calls of KeepPace, recorded instead of made: a test must not change its own scheduling.
struct PaceCalls {
  static inline int locks = 0, unlocks = 0, raises = 0, restores = 0;
  static inline int refuse = 0;  // errno of a refused priority, 0 to allow it
  static void Install() {
    locks = unlocks = raises = restores = 0;
    refuse = 0;
    KeepPace::Calls = {[](const void*, std::size_t) {
                         ++locks;
                         return 0;
                       },
                       [](const void*, std::size_t) {
                         ++unlocks;
                         return 0;
                       },
                       [](pthread_t, int* policy, sched_param* param) {
                         *policy = SCHED_OTHER;
                         param->sched_priority = 0;
                         return 0;
                       },
                       [](pthread_t, int policy, const sched_param*) {
                         if (policy == SCHED_FIFO) {
                           if (refuse) return refuse;
                           ++raises;
                         } else {
                           ++restores;
                         }
                         return 0;
                       }};
    KeepPace::ForgetRefusalSaid();
  }
};

// Another program's timed scan of the inputs, holding the subdevice.
struct ScanHolder {
  explicit ScanHolder(const Daq::ComediCalls& calls) : card(calls) {
    card.CreateTask("", task);
    card.CreateAIVoltageChan(task, "Dev1/ai0:1", "", Daq::Val_RSE, -10, 10, Daq::Val_Volts);
    card.CfgSampClkTiming(task, "", 1000, Daq::Val_Falling, Daq::Val_HWTimedSinglePoint, 2);
    card.StartTask(task);
  }
  ~ScanHolder() { card.ClearTask(task); }
  Daq::ComediBackend card;
  Daq::TaskHandle task = Daq::kNoTask;
};

struct ComediTrace : FakeCardTrace {
  Daq::FakeComedi fake;
  Daq::ComediBackend comedi{fake.Calls()};
  std::optional<ScanHolder> holder;
  std::vector<std::string> warnings;

  ComediTrace() {
    PaceCalls::Install();
    Daq::SetCurrentBackend(&comedi);
    EngineSinks::Warning = [this](std::string_view s) { warnings.emplace_back(s); };
    fake.Respond = [](std::uint64_t k, double, double* ai) {
      ai[0] = Ai0(k);
      ai[1] = Ai1(k);
    };
    Init_DC::AcqTime = 0.03;
    Init_DC::T_end = 3;  // steps 0..100
    Init_DC::CC.I_stim = 40;
  }
  ~ComediTrace() { KeepPace::ResetCalls(); }

  // The trace runs on the card's clock: the reads' waits pass on the acquisition clock, and the error pause
  // passes on the card, whose clock runs on while the loop sleeps.
  void PausesRunTheCardsClock() {
    Init_DC::SetAcqClock({[this] { return wallMsWithinHour; },
                          [this] { return static_cast<double>(fake.NowNs()) / 1e6; },
                          [this](double ms) {
                            pausesMs.push_back(ms);
                            fake.Advance(static_cast<std::uint64_t>(std::llround(ms * 1e6)));
                          }});
  }

  std::string AllWarnings() const {
    std::string all;
    for (const std::string& w : warnings) all += w + "\n";
    return all;
  }
};

struct Recording {
  std::vector<double> t, V, Icom, Ireal;
};
Recording Take() {
  Recording r;
  for (std::int32_t n = 0; n <= Init_DC::i_end; ++n) {
    r.t.push_back(Init_DC::t[n]);
    r.V.push_back(Init_DC::V[n]);
    r.Icom.push_back(Init_DC::Icom[n]);
    r.Ireal.push_back(Init_DC::Ireal[n]);
  }
  return r;
}

}  // namespace

TEST(ComediTrace, APacedTraceRecordsWhatTheScriptedCardRecords) {
  Recording scripted, paced;
  std::vector<double> scriptedOut, pacedOut;
  {
    FakeCardTrace trace;
    Init_DC::AcqTime = 0.03;
    Init_DC::T_end = 3;
    Init_DC::CC.I_stim = 40;
    std::vector<Daq::ReadScript> reads;
    for (std::uint64_t k = 0; k <= 101; ++k) reads.push_back({0, Ai0(k), Ai1(k)});
    trace.card.ScriptReads(reads);
    ASSERT_TRUE(RealTime::RunTrace());
    scripted = Take();
    scriptedOut = trace.card.WrittenValues();
  }
  {
    ComediTrace trace;
    ASSERT_TRUE(RealTime::RunTrace());
    paced = Take();
    pacedOut = trace.fake.WrittenVolts();
    // Paced by the card's clock: 102 reads, each when its scan was due, none passed over.
    EXPECT_EQ(trace.fake.ScansTaken(), 102u);
    EXPECT_EQ(trace.fake.NowNs(), 102u * 30000u);
    EXPECT_EQ(trace.comedi.SkippedScans(), 0u);
    EXPECT_EQ(trace.AllWarnings(), "");
    EXPECT_EQ(trace.fake.OpenHandles(), 0);
    EXPECT_FALSE(trace.fake.CommandRunning());
    // The loop ran locked and raised, and was put back.
    EXPECT_GT(PaceCalls::locks, 0);
    EXPECT_EQ(PaceCalls::unlocks, PaceCalls::locks);
    EXPECT_EQ(PaceCalls::raises, 1);
    EXPECT_EQ(PaceCalls::restores, 1);
  }
  EXPECT_EQ(paced.t, scripted.t);
  EXPECT_EQ(paced.V, scripted.V);
  EXPECT_EQ(paced.Ireal, scripted.Ireal);
  EXPECT_EQ(paced.Icom, scripted.Icom);
  ASSERT_EQ(pacedOut.size(), scriptedOut.size());
  for (std::size_t k = 0; k < pacedOut.size(); ++k)
    EXPECT_NEAR(pacedOut[k], scriptedOut[k], 20.0 / 65535) << k;
}

TEST(ComediTrace, ATimeoutIsReportedAndTheTraceGoesOn) {
  ComediTrace trace;
  trace.fake.TimeoutAtRead = 20;
  ASSERT_TRUE(RealTime::RunTrace());
  EXPECT_EQ(Init_DC::StepIndex, 100);
  EXPECT_EQ(trace.label85, (std::vector<std::string>{"ErrorR=-406", " "}));
  EXPECT_EQ(trace.PausedMs(), Acquisition::kErrorPauseMs);
  // The step without a reading keeps the previous one.
  EXPECT_EQ(Init_DC::V[19], Init_DC::V[18]);
  EXPECT_NE(trace.AllWarnings().find("no scan of the inputs arrived"), std::string::npos);
}

TEST(ComediTrace, ScansTheLoopWasLateForAreCountedInTheWarnings) {
  ComediTrace trace;
  trace.fake.LateAtRead = 30;
  trace.fake.LateScans = 5;
  ASSERT_TRUE(RealTime::RunTrace());
  EXPECT_EQ(trace.label85, std::vector<std::string>{});
  EXPECT_NE(trace.AllWarnings().find("4 scans of the inputs came while it was late"), std::string::npos)
      << trace.AllWarnings();
}

TEST(ComediTrace, ACardWithoutATenVoltRangeIsRefusedBeforeTheTrace) {
  Daq::FakeComedi::Device d;
  Daq::FakeComedi::Subdevice ai, ao;
  ai.type = COMEDI_SUBD_AI;
  ai.ranges = {{-5, 5, UNIT_volt}, {-1, 1, UNIT_volt}};
  ao.type = COMEDI_SUBD_AO;
  d.subdevices = {ai, ao};
  FakeCardTrace trace;
  Daq::FakeComedi fake({d});
  Daq::ComediBackend comedi(fake.Calls());
  Daq::SetCurrentBackend(&comedi);
  EXPECT_FALSE(RealTime::RunTrace());
  ASSERT_EQ(trace.refused.size(), 1u);
  EXPECT_NE(trace.refused[0].find("covers -10..10 V"), std::string::npos) << trace.refused[0];
  EXPECT_EQ(fake.OpenHandles(), 0);
  EXPECT_FALSE(fake.CommandRunning());
  EXPECT_TRUE(fake.WrittenVolts().empty());
}

TEST(ComediTrace, ARefusedRealTimePrioritySaysHowToAllowItOnce) {
  ComediTrace trace;
  PaceCalls::refuse = EPERM;
  ASSERT_TRUE(RealTime::RunTrace());
  ASSERT_TRUE(RealTime::RunTrace());
  ASSERT_EQ(trace.warnings.size(), 1u);
  EXPECT_NE(trace.warnings[0].find("normal priority"), std::string::npos);
  EXPECT_NE(trace.warnings[0].find("rtprio"), std::string::npos);
  EXPECT_NE(trace.warnings[0].find("memlock"), std::string::npos);
  EXPECT_EQ(PaceCalls::restores, 0);  // nothing was raised, nothing to put back
  EXPECT_EQ(Init_DC::StepIndex, 100);
}

TEST(ComediTrace, ASoftCalibratedCardWithoutItsFileSaysSoOnceAndRunsOnItsNominalRange) {
  ComediTrace trace;
  trace.fake.Core().analog = Daq::ComediCoreModel::SoftCalibratedBoard();
  trace.fake.Core().analog.calibrationFile = false;
  ASSERT_TRUE(RealTime::RunTrace());
  ASSERT_TRUE(RealTime::RunTrace());
  ASSERT_EQ(trace.warnings.size(), 1u) << trace.AllWarnings();
  EXPECT_NE(trace.warnings[0].find("/var/lib/comedi/calibrations/"), std::string::npos) << trace.warnings[0];
  EXPECT_NE(trace.warnings[0].find("comedi_soft_calibrate -f /dev/comedi0"), std::string::npos);
  EXPECT_EQ(Init_DC::StepIndex, 100);
}

TEST(ComediTrace, AnOverflowFailsOneReadAndTheTraceGoesOnWithFreshScans) {
  struct Case {
    const char* name;
    std::int64_t timeoutAtRead, lateAtRead;
    std::uint64_t lateScans;
    std::vector<std::string> label85;
    std::int32_t overflowStep;  // the step whose read found the overflow
    const char* lag;
    const char* lost;
  };
  const std::vector<Case> cases = {
      // A timeout's 3 s pause is longer than the card's buffer (16384 scans, 0.49 s at 0.03 ms).
      {"the pause after a card error",
       20,
       -1,
       0,
       {"ErrorR=-406", " ", "ErrorR=-409", " "},
       20,
       "fell 3.000 s behind",
       "; 200000 scans of the inputs were lost"},
      // A stall of 0.6 s with no error; the overflow's own pause follows before the restart.
      {"a stall",
       -1,
       30,
       20000,
       {"ErrorR=-409", " "},
       29,
       "fell 0.600 s behind",
       "; 120000 scans of the inputs were lost"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComediTrace trace;
    trace.PausesRunTheCardsClock();
    trace.fake.TimeoutAtRead = c.timeoutAtRead;
    trace.fake.LateAtRead = c.lateAtRead;
    trace.fake.LateScans = c.lateScans;
    ASSERT_TRUE(RealTime::RunTrace());
    EXPECT_EQ(Init_DC::StepIndex, 100);
    EXPECT_EQ(trace.label85, c.label85);
    EXPECT_EQ(trace.fake.Overflows(), 1u);
    EXPECT_EQ(trace.fake.Commands(), 2u);
    // The failed read keeps the previous reading; the next step reads the first scan of the new command.
    const std::int32_t n = c.overflowStep;
    EXPECT_EQ(Init_DC::V[n], Init_DC::V[n - 1]);
    EXPECT_NEAR(Init_DC::V[n + 1], Ai0(0) * Init_DC::V_scale, 1e-9);
    EXPECT_NEAR(Init_DC::V[n + 2], Ai0(1) * Init_DC::V_scale, 1e-9);
    EXPECT_EQ(trace.fake.ScansTaken(), static_cast<std::uint64_t>(100 - n));
    // Bounded in calls: at most one wait a read, never a spin.
    EXPECT_LE(trace.fake.Polls(), 102u);
    EXPECT_LE(trace.fake.ContentsQueries(), 2u * 102u);
    const std::string warnings = trace.AllWarnings();
    EXPECT_NE(warnings.find("the input buffer overflowed: the loop"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find(c.lag), std::string::npos) << warnings;
    EXPECT_NE(warnings.find(c.lost), std::string::npos) << warnings;
    EXPECT_EQ(trace.fake.OpenHandles(), 0);
    EXPECT_FALSE(trace.fake.CommandRunning());
  }
}

// The trace through the real comedilib on the simulated card, on the card's clock, the card failing at the
// read of step 30.
TEST(ComediTrace, ACardThatCannotRunEndsOrRefusesTheTraceNamingWhy) {
  struct Case {
    const char* name;
    std::function<void(ComediTrace&)> arrange;
    bool ran;
    std::int32_t lastStep;
    std::size_t reports;            // "ErrorR=" in the status line, each with its pause
    double seconds;                 // on the card's clock
    std::vector<const char*> said;  // in the warnings window, or why the trace was refused
  };
  const std::vector<Case> cases = {
      // The kernel has EBUSY for a command on a subdevice that another program's command holds.
      {"the inputs are busy with another program's scan",
       [](ComediTrace& t) { t.holder.emplace(t.fake.Calls()); },
       false,
       -1,
       0,
       0,
       {"did not start its inputs \"Dev1/ai0:1\"", std::strerror(EBUSY)}},
      {"the card refuses the timed scan",
       [](ComediTrace& t) { t.fake.FailCommand = true; },
       false,
       -1,
       0,
       0,
       {"did not start its inputs \"Dev1/ai0:1\"", std::strerror(EINVAL)}},
      {"the card falls silent, nothing left",
       [](ComediTrace& t) { t.fake.SilentFromRead = 31; },
       true,
       31,
       1,
       23,
       {"The card Dev1 gave no reading for 23.0 s (status -406): the trace was stopped at step 31"}},
      {"the card falls silent with half a scan left, polling readable every 1 ms",
       [](ComediTrace& t) {
         t.fake.SilentFromRead = 31;
         t.fake.SilentMidScan = true;
         t.fake.ImmediatePollNs = 1000000;
       },
       true,
       31,
       1,
       23,
       {"The card Dev1 gave no reading for 23.0 s (status -406): the trace was stopped at step 31"}},
      // Another program takes the subdevice when the scan ends: every restart is refused.
      {"the scan ends and every restart is refused",
       [](ComediTrace& t) {
         t.fake.EndOfAcquisitionAtRead = 31;
         t.onProcessMessages = [&t] { t.fake.FailCommand = true; };
       },
       true,
       37,
       7,
       21,
       {"The card Dev1 gave no reading for 21.0 s (status -407): the trace was stopped at step 37",
        "does not start again"}},
      {"the card is unplugged",
       [](ComediTrace& t) { t.fake.VanishAtRead = 31; },
       true,
       30,
       0,
       0,
       {"The card Dev1 is gone", std::strerror(ENODEV)}},
      // The pause after a timeout overflows the card's buffer; the scan starts afresh and the trace goes on.
      {"one read times out", [](ComediTrace& t) { t.fake.TimeoutAtRead = 31; }, true, 100, 2, 6, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComediTrace trace;
    trace.PausesRunTheCardsClock();
    c.arrange(trace);
    const bool ran = RealTime::RunTrace();
    const double seconds = static_cast<double>(trace.fake.NowNs()) / 1e9;
    std::string told;
    for (const std::string& s : trace.refused) told += s + "\n";
    told += trace.AllWarnings();
    ::testing::Test::RecordProperty(c.name, "virtual s " + std::to_string(seconds) + ", last step " +
                                                std::to_string(ran ? Init_DC::StepIndex : -1) + ", reports " +
                                                std::to_string(trace.ErrorReports()) + ", told: " + told);
    EXPECT_EQ(ran, c.ran);
    EXPECT_EQ(trace.refused.size(), c.ran ? 0u : 1u);
    if (c.ran) {
      EXPECT_EQ(Init_DC::StepIndex, c.lastStep);
    }
    EXPECT_EQ(trace.ErrorReports(), c.reports);
    EXPECT_NEAR(seconds, c.seconds, 0.5);
    for (const char* said : c.said) EXPECT_NE(told.find(said), std::string::npos) << said << "\n" << told;
    if (c.said.empty()) {
      EXPECT_EQ(trace.AllWarnings().find("The card"), std::string::npos) << told;
    }
    if (c.ran && c.lastStep < 100) {
      ASSERT_FALSE(trace.label85.empty());
      EXPECT_EQ(trace.label85.back().rfind(c.said[0], 0), 0u) << trace.label85.back();
      // The steps before the card failed hold what it gave.
      EXPECT_NEAR(Init_DC::V[29], Ai0(30) * Init_DC::V_scale, 1e-9);
    }
    trace.holder.reset();
    EXPECT_EQ(trace.fake.OpenHandles(), 0);
    // A card that is gone keeps what it was doing; nothing can be asked of it any more.
    if (trace.fake.VanishAtRead < 0) {
      EXPECT_FALSE(trace.fake.CommandRunning());
    }
    EXPECT_EQ(PaceCalls::unlocks, PaceCalls::locks);
  }
}

// Stop clicked while a failed read's report pauses ends the trace then, not 3 s later.
TEST(ComediTrace, StopDuringTheReportOfASilentCardEndsTheTraceAtOnce) {
  ComediTrace trace;
  trace.PausesRunTheCardsClock();
  trace.fake.SilentFromRead = 31;
  std::uint64_t failedAtNs = 0;
  trace.onProcessMessages = [&] {
    if (failedAtNs == 0) failedAtNs = trace.fake.NowNs();
    if (trace.fake.NowNs() - failedAtNs >= 1000000000u) RunControl::Stop();
  };
  ASSERT_TRUE(RealTime::RunTrace());
  EXPECT_EQ(Init_DC::StepIndex, 30);
  EXPECT_EQ(trace.ErrorReports(), 1u);
  EXPECT_NEAR(trace.PausedMs(), 1000, Acquisition::kStopCheckMs);
  EXPECT_EQ(trace.label85.back(), " ");
  EXPECT_EQ(trace.fake.OpenHandles(), 0);
}

TEST(ComediTrace, EveryEndOfTheCardsScanFailsOneStepByNameAndTheTraceGoesOnWithFreshScans) {
  enum class End { Overflow, DriverError, EndOfAcquisition };
  struct Case {
    const char* name;
    End end;
    const char* label;
    const char* said;
    bool midScan = false;  // one sample a transfer; the end comes while the read sleeps for the rest
  };
  const std::vector<Case> cases = {
      // A stall of 0.6 s: the buffer (16384 scans, 0.49 s at 0.03 ms) overflows.
      {"overflow", End::Overflow, "ErrorR=-409", "the input buffer overflowed: the loop fell 0.600 s behind"},
      {"hardware error with 2 scans waiting", End::DriverError, "ErrorR=-410",
       "the card's driver stopped the scan of the inputs on an error"},
      {"end of acquisition with 2 scans waiting", End::EndOfAcquisition, "ErrorR=-410",
       "the card's driver ended the scan of the inputs as complete"},
      {"hardware error with half a scan awaited", End::DriverError, "ErrorR=-410",
       "the card's driver stopped the scan of the inputs on an error", true},
      {"end of acquisition with half a scan awaited", End::EndOfAcquisition, "ErrorR=-410",
       "the card's driver ended the scan of the inputs as complete", true},
  };
  for (const auto kernel : {Daq::FakeComedi::Kernel::Mainline, Daq::FakeComedi::Kernel::Staging3}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(
          std::string(kernel == Daq::FakeComedi::Kernel::Mainline ? "mainline core, " : "3.x core, ") +
          c.name);
      ComediTrace trace;
      trace.PausesRunTheCardsClock();
      trace.fake.KernelModel = kernel;
      if (c.midScan) {
        trace.fake.ChunkBytes = 2;
        trace.fake.EndMidScan = true;
      }
      switch (c.end) {
        case End::Overflow:
          trace.fake.LateAtRead = 30;
          trace.fake.LateScans = 20000;
          break;
        case End::DriverError:
          trace.fake.DriverErrorAtRead = 30;
          break;
        case End::EndOfAcquisition:
          trace.fake.EndOfAcquisitionAtRead = 30;
          break;
      }
      // comedilib's allocations while the trace's steps run: none.
      std::uint64_t atFirstScan = 0, atLastScan = 0;
      trace.fake.Respond = [&](std::uint64_t k, double, double* ai) {
        if (trace.fake.Commands() == 1 && k == 0) atFirstScan = trace.fake.LibraryAllocations();
        atLastScan = trace.fake.LibraryAllocations();
        ai[0] = Ai0(k);
        ai[1] = Ai1(k);
      };
      ASSERT_TRUE(RealTime::RunTrace());
      EXPECT_EQ(Init_DC::StepIndex, 100);
      // One failed step, named; then the scans of the command started again, from its first.
      EXPECT_EQ(trace.label85, (std::vector<std::string>{c.label, " "}));
      EXPECT_EQ(trace.fake.Commands(), 2u);
      constexpr std::int32_t n = 29;  // the step whose read found the end
      EXPECT_EQ(Init_DC::V[n], Init_DC::V[n - 1]);
      EXPECT_NEAR(Init_DC::V[n + 1], Ai0(0) * Init_DC::V_scale, 1e-9);
      EXPECT_NEAR(Init_DC::V[n + 2], Ai0(1) * Init_DC::V_scale, 1e-9);
      EXPECT_NEAR(Init_DC::V[100], Ai0(100 - n - 1) * Init_DC::V_scale, 1e-9);
      // Bounded in calls: at most one wait and one state query a read, never a spin; nothing allocated.
      // Scans in two transfers take a buffer query more a read, and the read that finds the end asks the
      // state once more and queries the buffer once a sleep of a quarter period until two periods overdue.
      EXPECT_LE(trace.fake.Polls(), 102u);
      EXPECT_LE(trace.fake.StateQueries(), 102u + (c.midScan ? 1u : 0u));
      EXPECT_LE(trace.fake.ContentsQueries(), c.midScan ? 3u * 102u + 8u : 2u * 102u);
      EXPECT_EQ(atLastScan, atFirstScan);
      const std::string warnings = trace.AllWarnings();
      EXPECT_NE(warnings.find(c.said), std::string::npos) << warnings;
      if (c.end != End::Overflow) {
        EXPECT_EQ(warnings.find("fell"), std::string::npos) << warnings;
      }
      EXPECT_EQ(warnings.find("failures"), std::string::npos) << warnings;
      EXPECT_EQ(warnings.find("no scan of the inputs arrived"), std::string::npos) << warnings;
      EXPECT_EQ(trace.fake.OpenHandles(), 0);
      EXPECT_FALSE(trace.fake.CommandRunning());
    }
  }
}

// A board's own command test decides the step before the trace's first step: the trace runs when the card's
// clock makes the step, its recording's times those of the card's scans; otherwise it is refused by one
// sentence naming the shortest step the card makes with its two inputs.
TEST(ComediTrace, TheTraceRunsOnTheStepTheCardMakesOrIsRefusedBeforeItsFirstStep) {
  struct Case {
    const char* name;
    Daq::ComediCoreModel::Board board;
    double acqTime;
    const char* refusal;  // nullptr: the trace runs
  };
  const std::vector<Case> cases = {
      {"NI PCI-MIO-16XE-50 at 0.03 ms", CardCases::NiPciMio16Xe50(), 0.03,
       "cannot scan its 2 inputs every 0.030 ms: the shortest step it makes with them is 0.100 ms."},
      {"NI PCI-MIO-16XE-50 at 0.1 ms", CardCases::NiPciMio16Xe50(), 0.1, nullptr},
      {"PCI-DAS1602/16 at 0.03 ms", CardCases::PciDas1602_16(), 0.03, nullptr},
      {"PCI-DAS1602/16 at 0.008 ms", CardCases::PciDas1602_16(), 0.008,
       "cannot scan its 2 inputs every 0.008 ms: the shortest step it makes with them is 0.010 ms."},
      {"CIO-DAS16/330 at 0.025 ms", CardCases::CioDas16_330(), 0.025,
       "its clock makes 0.024 ms for that step; the shortest step it makes with them is 0.008 ms."},
      {"DT3001 at 0.03 ms", CardCases::Dt3001(), 0.03, "its driver runs only a counted acquisition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComediTrace trace;
    trace.fake.Driver.board = c.board;
    Init_DC::AcqTime = c.acqTime;
    // When each scan was taken, on the card's clock.
    std::vector<std::uint64_t> scanNs;
    trace.fake.Respond = [&](std::uint64_t k, double, double* ai) {
      if (scanNs.size() <= k) scanNs.resize(k + 1);
      scanNs[k] = trace.fake.NowNs();
      ai[0] = Ai0(k);
      ai[1] = Ai1(k);
    };
    const bool ran = RealTime::RunTrace();
    std::string told;
    for (const std::string& r : trace.refused) told += r + "\n";
    told += trace.AllWarnings();
    // The step the recording keeps against the card's: t[1] - t[0] and the time between the scans of steps
    // 0 and 1 (the read before step 0 takes scan 0).
    const double cardStepMs = scanNs.size() > 2 ? static_cast<double>(scanNs[2] - scanNs[1]) * 1e-6 : 0;
    std::printf("trace figures: %s: %s; recorded step %.4f ms, card's scans %.4f ms apart; told: %s\n",
                c.name, ran ? "ran" : "refused", ran ? Init_DC::t[1] - Init_DC::t[0] : 0.0, cardStepMs,
                told.c_str());
    if (c.refusal) {
      EXPECT_FALSE(ran);
      EXPECT_EQ(trace.refused.size(), 1u);
      EXPECT_NE(told.find(c.refusal), std::string::npos) << told;
      // Refused before anything ran: no command, no write, nothing left open.
      EXPECT_EQ(trace.fake.Commands(), 0u);
      EXPECT_TRUE(trace.fake.WrittenVolts().empty());
      EXPECT_EQ(trace.fake.OpenHandles(), 0);
    } else {
      EXPECT_TRUE(ran);
      EXPECT_EQ(told, "");
      ASSERT_EQ(scanNs.size(), static_cast<std::size_t>(Init_DC::i_end) + 2);
      for (std::int32_t n = 0; n <= Init_DC::i_end; ++n)
        EXPECT_NEAR(Init_DC::t[n] * 1e6, static_cast<double>(scanNs[n + 1] - scanNs[1]), 1e-3) << n;
    }
  }
}
