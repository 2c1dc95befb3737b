/*
 * Tests the run-control commands: a single trace, a series, patching, loading and deleting. They
 * run against the scripted card and write into a scratch directory. The tests check that busy goes
 * on and off once per command and that a refused trace writes nothing. They check that a command
 * issued during another does nothing, and that settings are held from the trace to the end of the
 * command. They also cover page switching, the 200-trial record limit, how Stop and write failures
 * end a series, and that a series keeps its own protocol to the end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ParFileValue.h"
#include "RunControlFixture.h"
#include "acquisition/RunControl.h"
#include "recordings/FullDisk.h"
#include "recordings/TraceFormat.h"

namespace {

using namespace Init_DC;

using RunControlTest = RunControlFiles;

TEST_F(RunControlTest, RunOnceWritesOneRecordingAndReturnsToIdle) {
  // With the defaults, i_end is 10 (the .par shows T_end 1.000), so the trace file has 11 lines.
  ASSERT_TRUE(RunControl::RunOnce().ran);
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  EXPECT_FALSE(RunControl::Running());
  EXPECT_EQ(plots, 1);
  const std::vector<std::string> names = TraceNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(added, names);
  EXPECT_EQ(LineCount(names[0]), 11);
  EXPECT_TRUE(Exists(TraceFormat::ParFileNameOf(names[0])));
}

TEST_F(RunControlTest, ATraceStartsInTheCellDirectoryWhereverTheViewerBrowsed) {
  const std::filesystem::path cell = std::filesystem::current_path();
  // The run changes back to this directory before it writes, even though the test moves away
  // below.
  Writing::CellDirectory = cell.string();
  std::filesystem::create_directory("elsewhere");
  std::filesystem::current_path("elsewhere");
  ASSERT_TRUE(RunControl::RunOnce().ran);
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), cell));
  EXPECT_EQ(TraceNames().size(), 1u);
  EXPECT_TRUE(std::filesystem::is_empty(cell / "elsewhere"));
  Writing::CellDirectory.clear();
}

TEST_F(RunControlTest, ARefusedTraceReturnsToIdleAndWritesNothing) {
  struct Case {
    const char* what;
    bool (*run)();
  } cases[] = {
      {"Run Once", [] { return RunControl::RunOnce().ran; }},
      {"Run Series", RunControl::RunSeries},
      {"Patching", RunControl::RunPatching},
  };
  for (const Case& c : cases) {
    busy.clear();
    trace->refused.clear();
    // A zero step makes each command refuse its first trace. Busy is still switched on and off,
    // and nothing is plotted.
    AcqTime = 0;
    c.run();
    EXPECT_EQ(busy, (std::vector<bool>{true, false})) << c.what;
    EXPECT_FALSE(RunControl::Running()) << c.what;
    EXPECT_EQ(trace->refused.size(), 1u) << c.what;
    EXPECT_EQ(plots, 0) << c.what;
  }
  // Patching reports its end even when its first trace is refused.
  EXPECT_EQ(patchingEnded, 1);
  EXPECT_TRUE(ListLines().empty());
}

TEST_F(RunControlTest, CommandsDoNothingWhileATraceRuns) {
  ASSERT_TRUE(RunControl::RunOnce().ran);
  const std::vector<std::string> before = TraceNames();
  std::vector<bool> refused;
  // Runs during the second RunOnce. Every command, including load and delete, returns false while
  // a trace is running.
  onPlot = [&] {
    EXPECT_TRUE(RunControl::Running());
    refused = {RunControl::RunOnce().ran,
               RunControl::RunSeries(),
               RunControl::RunPatching(),
               RunControl::StartThreadTrace(),
               RunControl::StartThreadSeries(),
               RunControl::LoadRecording(before[0]),
               RunControl::DeleteRecording(0, before)};
  };
  ASSERT_TRUE(RunControl::RunOnce().ran);
  EXPECT_EQ(refused, std::vector<bool>(7, false));
  EXPECT_EQ(TraceNames().size(), 2u);
  EXPECT_EQ(loadPlots, 0);
  EXPECT_FALSE(RunControl::ThreadTraceRunning());
  // No thread trace was started, and IfInThread is still 0 after the commands were refused.
  EXPECT_EQ(IfInThread, 0);
}

// The plot lets the window's messages through before the recording is written: what changes the settings
// then belongs to the next trace, not to this one's name, columns or ".par".
TEST_F(RunControlTest, SettingsChangedWhileTheTraceIsPlottedReachNeitherItsNameNorItsPar) {
  onPlot = [] {
    Protocol = 3;
    If_NaAndK = 1;
    Icom_offset = 50;
    T_end = 5000;
    Writing::WriteInFiles = false;
  };
  ASSERT_TRUE(RunControl::RunOnce().ran);
  const std::vector<std::string> names = TraceNames();
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].substr(names[0].size() - 3), ".cc") << names[0];
  EXPECT_NE(names[0].find("_Err-1."), std::string::npos) << names[0];  // no time passed: 1 ms under T_end
  const std::string par = TraceFormat::ParFileNameOf(names[0]);
  // The .par holds the values from the trace's start, not the ones set during the plot.
  EXPECT_EQ(ParFileValue(par, "Protocol="), "1");
  EXPECT_EQ(ParFileValue(par, "If_NaAndK="), "0");
  EXPECT_EQ(ParFileValue(par, "Icom_offset="), "0.000");
  EXPECT_EQ(ParFileValue(par, "T_end="), "1.000");
  // T_end 1 ms at the default step gives i_end 10, as in the 11-line trace.
  EXPECT_EQ(ParFileValue(par, "i_end="), "10");
}

// What RunOnce returns is its own run's: written under a name, not written, or written only in part.
TEST_F(RunControlTest, RunOnceReturnsWhatItsOwnRunRanAndWrote) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool ran, named, failed;
  } cases[] = {
      {"written", [] {}, true, true, false},
      {"\"Write in files\" off", [] { Writing::WriteInFiles = false; }, true, false, false},
      {"the list cannot be written",
       [] {
         // A directory in place of the list file makes the list append fail. The trace still ran,
         // but it has no written name and it reports a failure.
         std::filesystem::remove("ListOfFiles");
         std::filesystem::create_directory("ListOfFiles");
       },
       true, false, true},
      {"refused", [] { AcqTime = 0; }, false, false, false},
  };
  for (const Case& c : cases) {
    // Card defaults are restored before each case, so one case's settings do not carry into the
    // next.
    FakeCardTrace::SetDefaults();
    Writing::WriteInFiles = true;
    c.arrange();
    const RunControl::TraceOutcome outcome = RunControl::RunOnce();
    EXPECT_EQ(outcome.ran, c.ran) << c.what;
    EXPECT_EQ(!outcome.writtenName.empty(), c.named) << c.what;
    EXPECT_EQ(!outcome.writeFailure.empty(), c.failed) << c.what << ": " << outcome.writeFailure;
    if (c.named) {
      EXPECT_EQ(TraceNames().back(), outcome.writtenName) << c.what;
    }
  }
}

TEST_F(RunControlTest, TheSettingsAreHeldFromTheTraceToTheEndOfTheCommand) {
  std::vector<bool> heldAtBusy, heldAtPlot;
  RunControl::RunSink s = BaseSink();
  s.Busy = [&](bool) { heldAtBusy.push_back(RunControl::SettingsHeld()); };
  s.PlotTrace = [&] { heldAtPlot.push_back(RunControl::SettingsHeld()); };
  RunControl::SetSink(s);
  ASSERT_TRUE(RunControl::RunOnce().ran);
  ASSERT_TRUE(RunControl::RunSeries());
  ASSERT_TRUE(RunControl::RunPatching());
  // That is one plot from RunOnce, one from the default one-trial series and kMaxPatchingTraces
  // from patching, all with the settings held.
  EXPECT_EQ(heldAtPlot, std::vector<bool>(2 + RunControl::kMaxPatchingTraces, true));
  // Idle again when the busy indicator goes out: held edits can then be applied.
  ASSERT_EQ(heldAtBusy.size(), 6u);
  // Settings are already held when busy comes on and already released when it goes off, once for
  // each of the three commands.
  for (std::size_t k = 0; k < heldAtBusy.size(); ++k) EXPECT_EQ(heldAtBusy[k], k % 2 == 0) << k;
  heldAtBusy.clear();
  ASSERT_TRUE(RunControl::LoadRecording(TraceNames().at(0)));
  // Loading a recording does not hold the settings.
  EXPECT_EQ(heldAtBusy, (std::vector<bool>{false, false}));
}

TEST_F(RunControlTest, RunOnceShowsItsTraceOnMeasureAndReturnsOnlyToNaAndK) {
  std::vector<int> shown;
  int current = 0;
  RunControl::RunSink s = BaseSink();
  s.CurrentPage = [&] { return current; };
  s.ShowPage = [&](int page) {
    shown.push_back(page);
    current = page;
  };
  RunControl::SetSink(s);
  const struct {
    int from;
    std::vector<int> shown;
  } cases[] = {{2, {0}}, {0, {0}}, {6, {0}}, {5, {0, 5}}};
  for (const auto& c : cases) {
    current = c.from;
    shown.clear();
    ASSERT_TRUE(RunControl::RunOnce().ran);
    EXPECT_EQ(shown, c.shown) << c.from;
  }
  // A refused trace shows "Measure" all the same.
  current = 2;
  shown.clear();
  AcqTime = 0;
  EXPECT_FALSE(RunControl::RunOnce().ran);
  EXPECT_EQ(shown, std::vector<int>{0});
}

class TongueSeries : public RunControlFiles {
 protected:
  void SetUp() override {
    RunControlFiles::SetUp();
    // Protocol 3 with 2 x 2 steps gives four trials.
    ChooseFourTrialTongueSeries();
  }
};

TEST_F(TongueSeries, WritesEveryTrialAndKeepsItsRecords) {
  // The plot changes I_stim after each trial's record is taken, so each record keeps the trial's
  // own I_stim. Records are counted from 1.
  onPlot = [] { CC.I_stim = 1000 + TraceNumber; };
  ASSERT_TRUE(RunControl::RunSeries());
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  const std::vector<std::string> names = TraceNames();
  ASSERT_EQ(names.size(), 4u);
  for (int k = 1; k <= 4; ++k) {
    EXPECT_NE(names[k - 1].find("_trace" + std::to_string(k) + "_"), std::string::npos) << names[k - 1];
    EXPECT_NE(names[k - 1].find(".us"), std::string::npos) << names[k - 1];
    EXPECT_EQ(ResultsOfTrial[k].CC.I_stim, 1000 + k);
    EXPECT_EQ(ResultsOfTrial[k].US.Nu_steps, 2);
  }
  // Record 5 was never filled, so its fields are zero.
  EXPECT_EQ(ResultsOfTrial[5].US.Nu_steps, 0);
}

TEST_F(TongueSeries, TrialsAfterThe200thAreWrittenButNotKept) {
  // That is 25 * 10 = 250 trials. All are written, but records are kept only up to 200.
  US.Nu_steps = 25;
  US.Ns_steps = 10;
  onPlot = [] { CC.I_stim = TraceNumber; };
  ASSERT_TRUE(RunControl::RunSeries());
  EXPECT_EQ(TraceNames().size(), 250u);
  EXPECT_EQ(ResultsOfTrial[1].CC.I_stim, 1);
  EXPECT_EQ(ResultsOfTrial[200].CC.I_stim, 200);
}

TEST_F(TongueSeries, StopDuringAPlotEndsTheSeriesAfterThatTraceWithAllItsSteps) {
  onPlot = [this] {
    // Stop takes effect after the current trial. Trial 2 is written in full and trial 3 never
    // starts.
    if (plots == 2) RunControl::Stop();
  };
  ASSERT_TRUE(RunControl::RunSeries());
  const std::vector<std::string> names = TraceNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(LineCount(names[1]), 11);
}

// An I/O error ends the command: the series stops at the first recording that could not be written, with one
// message that names what failed.
TEST_F(TongueSeries, AFailedWriteStopsTheSeriesWithOneMessage) {
  const struct {
    const char* what;
    std::function<void()> spoil;
    const char* named;
  } cases[] = {
      {"the list cannot be written", [] { std::filesystem::create_directory("ListOfFiles"); },
       "could not be added to \"ListOfFiles\""},
      {"a parameter is no number", [] { dt_draw = std::nan(""); }, "\"dt_draw=\""},
  };
  const std::filesystem::path top = std::filesystem::current_path();
  for (const auto& c : cases) {
    // Each case runs in its own subdirectory, so its files and its ListOfFiles are its own.
    std::filesystem::create_directory(top / c.what);
    std::filesystem::current_path(top / c.what);
    c.spoil();
    messages.clear();
    busy.clear();
    plots = 0;
    EXPECT_FALSE(RunControl::RunSeries()) << c.what;
    // The series stops after its first trial's plot, with busy switched on and off once.
    EXPECT_EQ(plots, 1) << c.what;
    EXPECT_EQ(busy, (std::vector<bool>{true, false})) << c.what;
    ASSERT_EQ(messages.size(), 1u) << c.what;
    EXPECT_NE(messages[0].find(c.named), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("The series was stopped after trial 1."), std::string::npos) << messages[0];
    std::size_t traces = 0;
    for (const auto& e : std::filesystem::directory_iterator("."))
      traces += e.path().filename().string().find("_trace1_") != std::string::npos;
    EXPECT_EQ(traces, 1u) << c.what;
    // Restores dt_draw so that the next case has only its own fault.
    dt_draw = 0;
  }
  std::filesystem::current_path(top);
}

// The system's reason for a failed write is quoted as it comes, without a full stop: the series' own sentence
// still starts a sentence of its own.
TEST_F(TongueSeries, AFullDiskStopsTheSeriesInTwoSentences) {
  // Held for the whole series, so the first trace file cannot be written.
  const FullDisk full(0);
  EXPECT_FALSE(RunControl::RunSeries());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with("Cannot write the trace file \"")) << messages[0];
  EXPECT_TRUE(messages[0].ends_with("\": No space left on device. The series was stopped after trial 1."))
      << messages[0];
}

// A protocol chosen in the window while a series runs is the next command's: the series runs its own to the
// end, every other control being copied at each trial's start.
TEST_F(TongueSeries, AProtocolChosenDuringTheSeriesWaitsForTheNextCommand) {
  int radio = 3;
  double iStim = 0;
  // Run at the start of each trial, copying the window's choices into the globals.
  EngineSinks::CopyControlsToGlobals = [&] {
    Measurement::Choices.ProtocolItemIndex = radio;
    CC.I_stim = iStim;
  };
  onPlot = [&] {
    if (plots == 1) {
      // After the first plot the window picks protocol 1 and I_stim 7. The series keeps protocol 3
      // for all four trials, but I_stim is 7 from trial 2 on.
      radio = 1;
      iStim = 7;
    }
  };
  ASSERT_TRUE(RunControl::RunSeries());
  const std::vector<std::string> names = TraceNames();
  ASSERT_EQ(names.size(), 4u);
  for (const std::string& n : names) EXPECT_EQ(n.substr(n.size() - 3), ".us") << n;
  EXPECT_EQ(ResultsOfTrial[1].CC.I_stim, 0);
  EXPECT_EQ(ResultsOfTrial[2].CC.I_stim, 7);

  ASSERT_TRUE(RunControl::RunOnce().ran);
  const std::string next = TraceNames().back();
  // The next command takes the protocol chosen during the series, so its trace is a .cc.
  EXPECT_EQ(next.substr(next.size() - 3), ".cc") << next;
}

// However a series ends - its last trial, a failed trial, an exception out of its plot - the next command's
// traces run the protocol chosen for them, not the series'.
TEST_F(TongueSeries, TheSeriesProtocolEndsWithTheSeries) {
  int radio = 3;
  EngineSinks::CopyControlsToGlobals = [&] { Measurement::Choices.ProtocolItemIndex = radio; };
  onPlot = [] { throw std::runtime_error("the plot failed"); };
  // The exception leaves RunSeries, but run control is no longer running afterwards.
  EXPECT_THROW(RunControl::RunSeries(), std::runtime_error);
  EXPECT_FALSE(RunControl::Running());
  onPlot = nullptr;
  radio = 1;
  ASSERT_TRUE(RunControl::RunOnce().ran);
  // The series' protocol 3 is gone, and the next run uses the radio's 1.
  EXPECT_EQ(Protocol, 1);
  const std::string next = TraceNames().back();
  EXPECT_EQ(next.substr(next.size() - 3), ".cc") << next;
}

TEST_F(RunControlTest, PatchingEndsByItselfAfter600TracesAndWritesNothing) {
  ASSERT_TRUE(RunControl::RunPatching());
  // Without a stop, patching ends by itself after 600 traces and writes none of them.
  EXPECT_EQ(plots, 600);
  EXPECT_EQ(TraceNumber, 600);
  EXPECT_EQ(patchingEnded, 1);
  EXPECT_FALSE(RunControl::PatchingActive());
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  EXPECT_TRUE(ListLines().empty());
  EXPECT_TRUE(added.empty());
}

TEST_F(RunControlTest, StopPatchingEndsTheLoopAfterItsCurrentTraceButStopDoesNot) {
  onPlot = [this] {
    EXPECT_TRUE(RunControl::PatchingActive());
    // Stop during patching is ignored. StopPatching at the third plot ends the loop after that
    // trace.
    if (plots == 2) RunControl::Stop();
    if (plots == 3) RunControl::StopPatching();
  };
  ASSERT_TRUE(RunControl::RunPatching());
  EXPECT_EQ(plots, 3);
  EXPECT_EQ(patchingEnded, 1);
}

TEST_F(RunControlTest, ClickingARecordingLoadsAndPlotsIt) {
  // The scripted reads give the trace distinct samples, so a reload that matches is not just a
  // constant trace.
  trace->card.ScriptReads({{0, -0.6, 0.01}, {0, -0.55, 0.02}, {0, -0.5, 0.03}});
  ASSERT_TRUE(RunControl::RunOnce().ran);
  const std::vector<double> v(V.get(), V.get() + 11);
  const std::string name = TraceNames().at(0);
  ASSERT_TRUE(Measurement::ClearTraceArrays());
  busy.clear();
  ASSERT_TRUE(RunControl::LoadRecording(name));
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  EXPECT_EQ(loadPlots, 1);
  // 0.0005 allows for the rounding of the values as written.
  for (int n = 0; n < 11; ++n) EXPECT_NEAR(V[n], v[n], 0.0005) << n;
  EXPECT_NE(v[1], v[2]);
  EXPECT_FALSE(RunControl::LoadRecording("missing_trace1_Err0.cc"));
  EXPECT_FALSE(RunControl::Running());
}

TEST_F(RunControlTest, DeletingTheSecondOfThreeRemovesExactlyItsFilesAndLines) {
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(RunControl::RunOnce().ran);
  const std::vector<std::string> names = TraceNames();
  ASSERT_EQ(names.size(), 3u);
  const auto files = [] {
    std::vector<std::string> f;
    for (const auto& e : std::filesystem::directory_iterator(".")) f.push_back(e.path().filename().string());
    std::sort(f.begin(), f.end());
    return f;
  };
  std::vector<std::string> expected = files();
  // The expected directory is every file except the second recording's trace and .par.
  std::erase(expected, names[1]);
  std::erase(expected, TraceFormat::ParFileNameOf(names[1]));

  ASSERT_TRUE(RunControl::DeleteRecording(1, names));
  EXPECT_EQ(files(), expected);
  EXPECT_EQ(TraceNames(), (std::vector<std::string>{names[0], names[2]}));
  EXPECT_EQ(shown, (std::vector<std::string>{names[0], names[2]}));
  // The list, the shown recordings and FileCount all drop to the two that remain.
  EXPECT_EQ(FileCount, 2);
  // A negative index is refused.
  EXPECT_FALSE(RunControl::DeleteRecording(-1, shown));
}

}  // namespace
