#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "RunControlFixture.h"
#include "acquisition/RunControl.h"
#include "recordings/TraceFormat.h"

namespace {

using namespace Init_DC;

using RunControlTest = RunControlFiles;

TEST_F(RunControlTest, RunOnceWritesOneRecordingAndReturnsToIdle) {
  ASSERT_TRUE(RunControl::RunOnce());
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
  Writing::CellDirectory = cell.string();
  std::filesystem::create_directory("elsewhere");
  std::filesystem::current_path("elsewhere");
  ASSERT_TRUE(RunControl::RunOnce());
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
      {"Run Once", RunControl::RunOnce},
      {"Run Series", RunControl::RunSeries},
      {"Patching", RunControl::RunPatching},
  };
  for (const Case& c : cases) {
    busy.clear();
    trace->refused.clear();
    AcqTime = 0;
    c.run();
    EXPECT_EQ(busy, (std::vector<bool>{true, false})) << c.what;
    EXPECT_FALSE(RunControl::Running()) << c.what;
    EXPECT_EQ(trace->refused.size(), 1u) << c.what;
    EXPECT_EQ(plots, 0) << c.what;
  }
  EXPECT_EQ(patchingEnded, 1);
  EXPECT_TRUE(ListLines().empty());
}

TEST_F(RunControlTest, CommandsDoNothingWhileATraceRuns) {
  ASSERT_TRUE(RunControl::RunOnce());
  const std::vector<std::string> before = TraceNames();
  std::vector<bool> refused;
  onPlot = [&] {
    EXPECT_TRUE(RunControl::Running());
    refused = {RunControl::RunOnce(),
               RunControl::RunSeries(),
               RunControl::RunPatching(),
               RunControl::StartThreadTrace(),
               RunControl::StartThreadSeries(),
               RunControl::LoadRecording(before[0]),
               RunControl::DeleteRecording(0, before)};
  };
  ASSERT_TRUE(RunControl::RunOnce());
  EXPECT_EQ(refused, std::vector<bool>(7, false));
  EXPECT_EQ(TraceNames().size(), 2u);
  EXPECT_EQ(loadPlots, 0);
  EXPECT_FALSE(RunControl::ThreadTraceRunning());
  EXPECT_EQ(IfInThread, 0);
}

class TongueSeries : public RunControlFiles {
 protected:
  void SetUp() override {
    RunControlFiles::SetUp();
    Measurement::Choices.ProtocolItemIndex = 3;
    US.Nu_steps = 2;
    US.Ns_steps = 2;
    US.T_pause = 0;
  }
};

TEST_F(TongueSeries, WritesEveryTrialAndKeepsItsRecords) {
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
  EXPECT_EQ(ResultsOfTrial[5].US.Nu_steps, 0);
}

TEST_F(TongueSeries, TrialsAfterThe200thAreWrittenButNotKept) {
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
    if (plots == 2) RunControl::Stop();
  };
  ASSERT_TRUE(RunControl::RunSeries());
  const std::vector<std::string> names = TraceNames();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(LineCount(names[1]), 11);
}

TEST_F(RunControlTest, PatchingEndsByItselfAfter600TracesAndWritesNothing) {
  ASSERT_TRUE(RunControl::RunPatching());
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
    if (plots == 2) RunControl::Stop();
    if (plots == 3) RunControl::StopPatching();
  };
  ASSERT_TRUE(RunControl::RunPatching());
  EXPECT_EQ(plots, 3);
  EXPECT_EQ(patchingEnded, 1);
}

TEST_F(RunControlTest, ClickingARecordingLoadsAndPlotsIt) {
  trace->card.ScriptReads({{0, -0.6, 0.01}, {0, -0.55, 0.02}, {0, -0.5, 0.03}});
  ASSERT_TRUE(RunControl::RunOnce());
  const std::vector<double> v(V.get(), V.get() + 11);
  const std::string name = TraceNames().at(0);
  ASSERT_TRUE(Measurement::ClearTraceArrays());
  busy.clear();
  ASSERT_TRUE(RunControl::LoadRecording(name));
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));
  EXPECT_EQ(loadPlots, 1);
  for (int n = 0; n < 11; ++n) EXPECT_NEAR(V[n], v[n], 0.0005) << n;
  EXPECT_NE(v[1], v[2]);
  EXPECT_FALSE(RunControl::LoadRecording("missing_trace1_Err0.cc"));
  EXPECT_FALSE(RunControl::Running());
}

TEST_F(RunControlTest, DeletingTheSecondOfThreeRemovesExactlyItsFilesAndLines) {
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(RunControl::RunOnce());
  const std::vector<std::string> names = TraceNames();
  ASSERT_EQ(names.size(), 3u);
  const auto files = [] {
    std::vector<std::string> f;
    for (const auto& e : std::filesystem::directory_iterator(".")) f.push_back(e.path().filename().string());
    std::sort(f.begin(), f.end());
    return f;
  };
  std::vector<std::string> expected = files();
  std::erase(expected, names[1]);
  std::erase(expected, TraceFormat::ParFileNameOf(names[1]));

  ASSERT_TRUE(RunControl::DeleteRecording(1, names));
  EXPECT_EQ(files(), expected);
  EXPECT_EQ(TraceNames(), (std::vector<std::string>{names[0], names[2]}));
  EXPECT_EQ(shown, (std::vector<std::string>{names[0], names[2]}));
  EXPECT_EQ(FileCount, 2);
  EXPECT_FALSE(RunControl::DeleteRecording(-1, shown));
}

}  // namespace
