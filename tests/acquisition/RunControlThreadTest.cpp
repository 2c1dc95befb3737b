// The thread mode, with the test's thread playing the GUI thread: queued calls wait in a queue that it runs.
// This program is also the one to run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PP_Analysis.h"
#include "RunControlFixture.h"
#include "recordings/TraceFormat.h"

namespace {

using namespace Init_DC;

class GuiQueue {
 public:
  void Post(std::function<void()> call) {
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(std::move(call));
    }
    ready_.notify_all();
  }
  // Runs what has been posted so far.
  void RunPending() {
    std::deque<std::function<void()>> calls;
    {
      std::lock_guard lock(mutex_);
      calls.swap(calls_);
    }
    for (auto& call : calls) call();
  }
  // Runs the posted calls until `done` holds. A thread that never posts again is caught by the test
  // program's time limit, not by a deadline here: how long a trace takes depends on the machine.
  void RunUntil(const std::function<bool()>& done) {
    while (!done()) {
      std::function<void()> call;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !calls_.empty(); });
        call = std::move(calls_.front());
        calls_.pop_front();
      }
      call();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> calls_;
};

class ThreadMode : public RunControlFiles {
 protected:
  void SetUp() override {
    RunControlFiles::SetUp();
    RunControl::RunSink s = BaseSink();
    s.Queue = [this](std::function<void()> call) { gui.Post(std::move(call)); };
    s.PlotTraceSynchronised = [this] {
      std::promise<void> plotted;
      gui.Post([&] {
        ifInThreadWhilePlotting.push_back(IfInThread.load());
        RunControl::Sink().PlotTrace();
        plotted.set_value();
      });
      plotted.get_future().wait();
    };
    s.ThreadFinished = [this] { gui.Post([] { RunControl::FinishThreadTrace(); }); };
    s.ClearPlots = [this] { ++clearedPlots; };
    RunControl::SetSink(s);
    // The writer is called by the acquisition thread: its reports are queued as the window queues them.
    Writing::SetSink(
        {.Message = [this](const std::string& m) { gui.Post([this, m] { messages.push_back(m); }); },
         .AddRecording = [this](const std::string& n) { gui.Post([this, n] { added.push_back(n); }); },
         .SetRecordings = {},
         .DirectoryChanged = {},
         .ParamsToForm = {},
         .PlotTrace = {},
         .ProcessEvents = {}});
  }
  void TearDown() override {
    RunControl::EndThreadTrace();
    RunControlFiles::TearDown();
  }
  void WaitForIdle() {
    gui.RunUntil([] { return !RunControl::Running(); });
  }

  GuiQueue gui;
  std::vector<int> ifInThreadWhilePlotting;
  int clearedPlots = 0;
};

TEST_F(ThreadMode, AThreadTraceWritesTheSameFilesAsAGuiTrace) {
  const std::vector<Daq::ReadScript> reads = {
      {0, -0.6, 0.01}, {0, -0.55, 0.02}, {0, -0.5, 0.03}, {0, 0.2, -0.1}};
  CC.I_stim = 100;
  trace->card.ScriptReads(reads);
  ASSERT_TRUE(RunControl::RunOnce().ran);

  busy.clear();
  trace->card.ScriptReads(reads);
  ASSERT_TRUE(RunControl::StartThreadTrace());
  EXPECT_EQ(IfInThread, 1);  // set before the thread runs
  EXPECT_TRUE(RunControl::Running());
  WaitForIdle();

  EXPECT_EQ(IfInThread, 0);
  EXPECT_FALSE(RunControl::ThreadTraceRunning());
  EXPECT_EQ(ifInThreadWhilePlotting, std::vector<int>{1});
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  EXPECT_EQ(clearedPlots, 1);
  EXPECT_EQ(trace->label27, (std::vector<std::string>{"Trace number 1", "Trace number 1"}));
  const std::vector<std::string> names = TraceNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(added, names);
  EXPECT_EQ(ReadText(names[1]), ReadText(names[0]));
  EXPECT_EQ(ReadText(TraceFormat::ParFileNameOf(names[1])), ReadText(TraceFormat::ParFileNameOf(names[0])));
  EXPECT_EQ(LineCount(names[1]), 11);
}

TEST_F(ThreadMode, AThreadSeriesRunsEveryTrialInItsOwnThread) {
  Measurement::Choices.ProtocolItemIndex = 3;
  US.Nu_steps = 2;
  US.Ns_steps = 2;
  ASSERT_TRUE(RunControl::StartThreadSeries());
  WaitForIdle();
  EXPECT_EQ(TraceNames().size(), 4u);
  EXPECT_EQ(plots, 4);
  EXPECT_EQ(clearedPlots, 4);
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
}

// The thread series stops at the first recording that could not be written, with one message.
TEST_F(ThreadMode, AThreadSeriesStopsAtTheFirstFailedWrite) {
  Measurement::Choices.ProtocolItemIndex = 3;
  US.Nu_steps = 2;
  US.Ns_steps = 2;
  std::filesystem::create_directory("ListOfFiles");
  ASSERT_TRUE(RunControl::StartThreadSeries());
  WaitForIdle();
  gui.RunPending();
  EXPECT_EQ(plots, 1);
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("could not be added to \"ListOfFiles\""), std::string::npos) << messages[0];
  EXPECT_NE(messages[0].find("The series was stopped after trial 1."), std::string::npos) << messages[0];
  EXPECT_FALSE(RunControl::SettingsHeld());
}

// A card gone in the first trial: that trial is written whole as far as it ran, and no further trial runs.
// A card that does not start refuses the first trial: nothing is written.
TEST_F(ThreadMode, AThreadSeriesStopsAtATrialTheCardEndedOrRefused) {
  ChooseFourTrialTongueSeries();
  std::vector<Daq::ReadScript> reads(6, {0, -0.6, 0.01});
  reads.push_back({Daq::kDeviceGoneStatus, 0, 0});  // the read of step 5
  trace->card.ScriptReads(reads);
  ASSERT_TRUE(RunControl::StartThreadSeries());
  WaitForIdle();
  gui.RunPending();
  ASSERT_EQ(TraceNames().size(), 1u);
  EXPECT_EQ(LineCount(TraceNames()[0]), 6);
  EXPECT_EQ(plots, 1);
  ASSERT_FALSE(trace->label85.empty());
  EXPECT_EQ(trace->label85.back().rfind("The card Dev1 is gone", 0), 0u) << trace->label85.back();
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));

  busy.clear();
  trace->card.SetStatus(Daq::Op::StartTask, -7);
  ASSERT_TRUE(RunControl::StartThreadSeries());
  WaitForIdle();
  gui.RunPending();
  EXPECT_EQ(TraceNames().size(), 1u);
  ASSERT_EQ(trace->refused.size(), 1u);
  EXPECT_NE(trace->refused[0].find("did not start its inputs"), std::string::npos) << trace->refused[0];
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  EXPECT_EQ(trace->card.OpenTasks(), 0u);
}

TEST_F(ThreadMode, ARefusedThreadTraceReturnsToIdle) {
  AcqTime = 0;
  ASSERT_TRUE(RunControl::StartThreadTrace());
  WaitForIdle();
  EXPECT_EQ(trace->refused.size(), 1u);  // delivered in the GUI thread
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  EXPECT_EQ(IfInThread, 0);
  EXPECT_TRUE(ListLines().empty());
}

TEST_F(ThreadMode, StopInABackgroundThreadTraceKeepsEveryStepAndEveryLogPoint) {
  Measurement::Choices.ProtocolItemIndex = 0;
  T_end = 1;
  dt_draw = 0;
  Epoch = 10000;
  std::size_t logPoints = 0;
  int batches = 0, shows = 0, moves = 0;
  Background::SetSink(
      {.ShowLogWindow = [&] { gui.Post([&] { ++shows; }); },
       .AddLogPoint =
           [](const Background::LogPoint&) { ADD_FAILURE() << "a point added off the GUI thread"; },
       .PostLogBatch =
           [&](Background::LogBatch&& b) {
             gui.Post([&, b = std::move(b)] {
               logPoints += b.points.size();
               moves += b.moveWindow;
               ++batches;
               Background::LogPointsHandled();
             });
           },
       .MoveLogWindow = [](double, double) { ADD_FAILURE() << "the window moved off the GUI thread"; }});
  // "Stop" arrives during the 500th card read, the read of step 498 (the first read comes before step 0),
  // however fast either thread runs.
  int reads = 0;
  trace->card.PaceReads = true;
  trace->card.SleepUntil = [&reads](std::chrono::steady_clock::time_point) {
    if (++reads == 500) RunControl::Stop();
  };
  ASSERT_TRUE(RunControl::StartThreadTrace());
  WaitForIdle();
  Background::SetSink({});
  const std::vector<std::string> names = TraceNames();
  ASSERT_EQ(names.size(), 1u);
  const int lines = LineCount(names[0]);
  EXPECT_EQ(lines, 499);
  EXPECT_EQ(logPoints, static_cast<std::size_t>(lines));
  EXPECT_GE(batches, 1);
  EXPECT_EQ(shows, 1);
  EXPECT_GE(moves, 1);
}

TEST_F(ThreadMode, EndingTheProgramStopsAndJoinsARunningThreadTrace) {
  Measurement::Choices.ProtocolItemIndex = 0;
  T_end = 1;
  dt_draw = 0;
  RunControl::RunSink s = RunControl::Sink();
  s.ProcessMessages = [this] { gui.RunPending(); };
  RunControl::SetSink(s);
  ASSERT_TRUE(RunControl::StartThreadTrace());
  RunControl::EndThreadTrace();
  EXPECT_FALSE(RunControl::ThreadTraceRunning());
  EXPECT_FALSE(RunControl::Running());
  EXPECT_EQ(TraceNames().size(), 1u);  // what ran is still written
}

// The arrays belong to the acquisition thread while it runs: a changed tau_m is drawn when the trace has
// ended.
TEST_F(ThreadMode, TheChargingCurveWaitsForTheThreadTraceToEnd) {
  int drawn = 0;
  std::vector<double> lastTimes;
  PP_Analysis::SetSink(
      {.AddPoint = {},
       .SetLine = {},
       .SetChargingCurves =
           [&](const std::vector<double>& t, const std::vector<double>&, const std::vector<double>&) {
             ++drawn;
             lastTimes = t;
           },
       .ProcessMessages = {}});
  PP.tau_m = 0.2;
  t_StartStim = 0.5;
  ASSERT_TRUE(RunControl::StartThreadTrace());
  PP_Analysis::FitTauM();
  EXPECT_EQ(drawn, 0);
  WaitForIdle();
  EXPECT_EQ(drawn, 1);
  ASSERT_FALSE(lastTimes.empty());
  EXPECT_LE(lastTimes.back(), i_end * AcqTime + 1e-9);
  PP_Analysis::SetSink({});
  PP = {};
}

}  // namespace
