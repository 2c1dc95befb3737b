// A card that cannot start, or cannot run any more, holds neither the program nor a series: series of the
// real run control on the scripted card, whose reads take their time on the trace's clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "RunControlFixture.h"

namespace {

using namespace Init_DC;

// One read of the card: its status and how long it took on the trace's clock.
struct Answer {
  std::int32_t status = 0;
  double ms = 0.03;  // on time: one sample period
};

// The reads, counted from the first read of the command (the one before step 0 of its first trial).
class TimedCard final : public Daq::ReadResponder {
 public:
  TimedCard(FakeCardTrace& trace, std::function<Answer(std::uint64_t read)> script)
      : trace_(trace), script_(std::move(script)) {}
  Daq::ReadScript Read(double) override {
    const Answer a = script_(reads_++);
    trace_.monotonicMs += a.ms;
    return {a.status, -0.65, 0.02};
  }

 private:
  FakeCardTrace& trace_;
  std::function<Answer(std::uint64_t)> script_;
  std::uint64_t reads_ = 0;
};

constexpr std::uint64_t kFirstFailingRead = 31;  // the read of step 30 of the first trial

struct Case {
  const char* name;
  std::int32_t startStatus;  // of both tasks' start
  std::function<Answer(std::uint64_t)> reads;
  bool refused;
  std::int32_t steps;  // of the first trial
  std::size_t pauses;  // error reports of the whole series
  double seconds;      // the whole series on the trace's clock
  std::size_t trials;  // written and listed
  const char* said;    // what the warnings window and the status line say
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

// Steps 0..100 of a "Tongue" series of four trials on the card of the case.
class CardEndsTrace : public RunControlFiles, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    RunControlFiles::SetUp();
    ChooseFourTrialTongueSeries();
    AcqTime = 0.03;
    T_end = 3;
    onPlot = [this] {
      if (stepsOfFirstTrial < 0) stepsOfFirstTrial = StepIndex + 1;
    };
  }
  std::int32_t stepsOfFirstTrial = -1;
};

// What the user is told: the refusal, or the warnings, one after the other.
std::string Told(const FakeCardTrace& trace) {
  std::string all;
  for (const std::string& s : trace.refused) all += s + "\n";
  for (const std::string& s : trace.warnings) all += s + "\n";
  return all;
}

constexpr std::uint64_t k = kFirstFailingRead;
const Case kCases[] = {
    {"TheTasksDoNotStart", -407, [](std::uint64_t) { return Answer{}; }, true, -1, 0, 0, 0,
     "The trace was not run: the card Dev1 did not start its inputs \"Dev1/ai0:1\" (status -407)."},
    // Each read waits its 10 s timeout.
    {"ASilentCard", 0,
     [](std::uint64_t r) {
       return r < k ? Answer{} : Answer{-406, 10000};
     },
     false, 32, 1, 23.0, 1,
     "The card Dev1 gave no reading for 23.0 s (status -406): the trace was stopped at step 31 (0.930 ms); "
     "the steps run are kept."},
    // The scan ends, and every restart is refused at once: 3.1 s a step with the pause.
    {"EveryRestartRefused", 0,
     [](std::uint64_t r) {
       return r < k ? Answer{} : r == k ? Answer{-410, 0.03} : Answer{-407, 100};
     },
     false, 38, 7, 21.7, 1,
     "The card Dev1 gave no reading for 21.7 s (status -407): the trace was stopped at step 37 (1.110 ms); "
     "the steps run are kept."},
    {"TheCardIsGone", 0,
     [](std::uint64_t r) {
       return r < k ? Answer{} : Answer{-19, 0};
     },
     false, 31, 0, 0.0, 1,
     "The card Dev1 is gone (unplugged, or its driver unloaded) (status -19): the trace was stopped at step "
     "30 (0.900 ms); the steps run are kept."},
    {"TheCardHandsItsScansOverInBatches", 0,
     [](std::uint64_t r) {
       return r < k ? Answer{} : Answer{-20, 0};
     },
     false, 31, 0, 0.0, 1,
     "The card Dev1 hands its scans over in batches and cannot pace the control loop one scan a step (status "
     "-20): the trace was stopped at step 30"},
    {"OneReadTimesOutAndTheNextPasses", 0,
     [](std::uint64_t r) {
       return r == k ? Answer{-406, 10000} : Answer{};
     },
     false, 101, 1, 13.0, 4, ""},
};

TEST_P(CardEndsTrace, ACardThatCannotRunEndsTheTraceKeepsItAndStopsTheSeries) {
  const Case& c = GetParam();
  TimedCard card(*trace, c.reads);
  trace->card.Responder = &card;
  trace->card.SetStatus(Daq::Op::StartTask, c.startStatus);
  const double start = trace->monotonicMs;

  const bool whole = RunControl::RunSeries();

  const double seconds = (trace->monotonicMs - start) / 1000;
  const std::vector<std::string> names = TraceNames();
  const std::string told = Told(*trace);
  RecordProperty("figures", "virtual s " + std::to_string(seconds) + ", steps of trial 1 " +
                                std::to_string(stepsOfFirstTrial) + ", error pauses " +
                                std::to_string(trace->ErrorReports()) + ", listed " +
                                std::to_string(names.size()) + ", told: " + told);
  EXPECT_EQ(whole, c.trials == 4);
  EXPECT_EQ(trace->refused.size(), c.refused ? 1u : 0u);
  EXPECT_EQ(stepsOfFirstTrial, c.steps);
  EXPECT_EQ(trace->ErrorReports(), c.pauses);
  EXPECT_NEAR(seconds, c.seconds, 0.05);
  ASSERT_EQ(names.size(), c.trials);
  // What ran is written whole, a line for every step that ran, and listed.
  if (c.trials > 0) {
    EXPECT_EQ(LineCount(names[0]), c.steps);
  }
  EXPECT_EQ(added, names);
  if (*c.said) {
    EXPECT_NE(told.find(c.said), std::string::npos) << told;
  } else {
    EXPECT_EQ(told, "");
  }
  // The status line keeps why the card ended the trace.
  if (!c.refused && *c.said) {
    ASSERT_FALSE(trace->label85.empty());
    EXPECT_EQ(trace->label85.back().rfind(std::string(c.said).substr(0, 30), 0), 0u) << trace->label85.back();
  }
  EXPECT_EQ(trace->card.OpenTasks(), 0u);
  EXPECT_FALSE(Acquisition::TasksOpen());
  EXPECT_FALSE(RunControl::Running());
}

// Patching repeats its traces until the card ends one: the loop ends there, as its panel's Stop ends it.
using Patching = RunControlFiles;
TEST_F(Patching, EndsAtATraceTheCardEnded) {
  std::vector<Daq::ReadScript> reads(30, {0, -0.6, 0.01});
  reads.push_back({Daq::kCardCannotPaceStatus, 0, 0});
  trace->card.ScriptReads(reads);
  ASSERT_TRUE(RunControl::RunPatching());
  EXPECT_EQ(plots, 3);  // traces of 11 steps: the card fails in the third
  EXPECT_EQ(patchingEnded, 1);
  EXPECT_FALSE(RunControl::PatchingActive());
  EXPECT_TRUE(ListLines().empty());
}

INSTANTIATE_TEST_SUITE_P(Cards, CardEndsTrace, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
