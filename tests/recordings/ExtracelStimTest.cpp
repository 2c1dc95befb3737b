#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "recordings/AcqStateReset.h"
#include "recordings/BrenkFormats.h"
#include "recordings/ExtracelStim.h"
#include "recordings/Init.h"
#include "recordings/Reading.h"
#include "recordings/ScratchDirectory.h"
#include "recordings/TraceFormat.h"

namespace {

using namespace Init;
using ExtracelStim::StimCount;
using ExtracelStim::StimTimes;

constexpr double kDt = 0.00005;  // s: 0.05 ms

// Sweep 1 of `last` + 1 samples at 0.05 ms: a baseline and one-sample artifacts of `height` pA (second
// difference of the extracted current 2 x height, of the raw current 2 x height as well).
void MakeSweep(std::int32_t last, double baseline, const std::vector<std::int32_t>& artifacts, double height,
               SweepSource source = SweepSource::Table) {
  double* ireal = SweepMatrix.Plane(kPlaneIreal, 1);
  std::fill_n(ireal, last + 1, baseline);
  for (std::int32_t i : artifacts) ireal[i] += height;
  SweepLength[1] = last;
  SweepSources[1] = source;
  SweepDt = kDt;
  CurrentSweep = 1;
}

std::vector<std::int32_t> Every(std::int32_t first, std::int32_t step, std::int32_t last) {
  std::vector<std::int32_t> v;
  for (std::int32_t i = first; i <= last; i += step) v.push_back(i);
  return v;
}

std::vector<double> Times() {
  return std::vector<double>(StimTimes.begin() + 1, StimTimes.begin() + 1 + StimCount);
}

class Stimuli : public ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    SweepMatrix.Clear();
    SweepLength.fill(0);
    SweepSources.fill(SweepSource::Recording);
    StimCount = 0;
    Reading::RecordingNames.fill("");
    Reading::RecordingDirectory.clear();
    ExtracelStim::SetSink({.ShowIextract =
                               [this](const double*, std::int32_t last, double dtMs) {
                                 shownLast = last;
                                 shownDt = dtMs;
                               },
                           .ShowStimuli = [this](const double*, int count) { shownCount = count; },
                           .ShowThreshold = [this](double t) { thresholds.push_back(t); },
                           .Status = [this](const std::string& s) { status.push_back(s); },
                           .ProcessEvents =
                               [this] {
                                 if (during) during();
                               }});
  }
  void TearDown() override {
    ExtracelStim::SetSink({});
    Reading::SetSink({});
    Reading::RecordingDirectory.clear();
    ScratchDirectory::TearDown();
  }

  Files::Result Search(double threshold = 5000, double frequency = 2) {
    return ExtracelStim::ShowExtractedCurrent({threshold, frequency});
  }

  std::int32_t shownLast = -1;
  double shownDt = 0;
  int shownCount = -1;
  std::vector<double> thresholds;
  std::vector<std::string> status;
  std::function<void()> during;
};

TEST_F(Stimuli, TwoHertzOverTenSecondsLowersTheThresholdUntilEnoughAreFound) {
  // Artifacts at 250 + 500 k ms with a second difference of 3000 pA.
  MakeSweep(200000, 20, Every(5000, 10000, 200000), 1500);
  const Files::Result r = Search();
  ASSERT_TRUE(r.IsDone()) << r.message;
  ASSERT_EQ(thresholds.size(), 5u);
  const double passes[] = {5000, 5000 / 1.2, 5000 / 1.44, 5000 / 1.728, 5000};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(thresholds[i], passes[i], 1e-9) << i;
  EXPECT_NEAR(thresholds[3], 2893.52, 0.01);
  ASSERT_EQ(StimCount, 20);
  for (int k = 1; k <= 20; ++k) EXPECT_NEAR(StimTimes[k], 250 + 500.0 * (k - 1), 1e-9) << k;
  EXPECT_EQ(shownLast, 200000);
  EXPECT_DOUBLE_EQ(shownDt, 0.05);
  EXPECT_EQ(shownCount, 20);
  EXPECT_TRUE(status.empty());
}

TEST_F(Stimuli, AMissingArtifactIsPutAtTheLargestSecondDifferenceBeforeItsTime) {
  std::vector<std::int32_t> at = Every(5000, 10000, 200000);
  at.erase(at.begin() + 6);  // no artifact at 3250 ms
  MakeSweep(200000, 20, at, 1500);
  // A small disturbance 10 ms before the time the missing artifact should have: the fill takes it.
  SweepMatrix(kPlaneIreal, 65000 - 200, 1) += 40;
  ASSERT_TRUE(Search().IsDone());
  ASSERT_EQ(StimCount, 20);
  for (int k = 1; k <= 20; ++k) EXPECT_NEAR(StimTimes[k], k == 7 ? 3240 : 250 + 500.0 * (k - 1), 1e-9) << k;
}

TEST_F(Stimuli, AFalseArtifactGoesALateOneStays) {
  std::vector<std::int32_t> at = Every(5000, 10000, 200000);
  at[4] += 10;          // 0.5 ms late
  at.push_back(27000);  // 100 ms after a stimulus: no stimulus
  MakeSweep(200000, 20, at, 1500);
  ASSERT_TRUE(Search().IsDone());
  ASSERT_EQ(StimCount, 20);
  for (int k = 1; k <= 20; ++k)
    EXPECT_NEAR(StimTimes[k], 250 + 500.0 * (k - 1) + (k == 5 ? 0.5 : 0), 1e-9) << k;
}

TEST_F(Stimuli, AFullTableKeepsTheEarliestTwoHundredAndSaysWhereItStopped) {
  // 20 Hz over 12.5 s, 251 artifacts including the first and the last sample.
  MakeSweep(250000, 20, Every(0, 1000, 250000), 1500);
  const Files::Result r = Search(5000, 20);
  ASSERT_TRUE(r.IsDone());
  ASSERT_EQ(StimCount, 200);
  for (int k = 1; k <= 200; ++k) ASSERT_NEAR(StimTimes[k], 50.0 * k, 1e-9) << k;
  EXPECT_NE(r.message.find("after 10000.000 ms were dropped"), std::string::npos) << r.message;
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0], r.message);
}

TEST_F(Stimuli, ArtifactsInTheFirstAndLastSampleAreFoundBesideThem) {
  MakeSweep(40000, 20, {0, 40000}, 1500);
  ASSERT_TRUE(Search(5000, 0.5).IsDone());
  EXPECT_EQ(Times(), (std::vector<double>{1 * 0.05, 39999 * 0.05}));
}

TEST_F(Stimuli, NoneOrOneStimulus) {
  MakeSweep(200000, 20, {}, 0);
  Files::Result r = Search();
  ASSERT_TRUE(r.IsDone());
  EXPECT_EQ(StimCount, 0);
  EXPECT_EQ(r.message, "No stimulation artifacts were found.");
  EXPECT_EQ(status, std::vector<std::string>{r.message});
  EXPECT_DOUBLE_EQ(thresholds.back(), 5000);

  // One small artifact in a current that is zero elsewhere: the raw current is searched, the lowest pass
  // finds it alone, and the rest of the sweep is filled with guesses one period apart, there being no
  // second difference to place them by.
  MakeSweep(200000, 0, {5000}, 60);
  r = Search();
  ASSERT_TRUE(r.IsDone());
  ASSERT_EQ(StimCount, 20);
  for (int k = 1; k <= 20; ++k) EXPECT_DOUBLE_EQ(StimTimes[k], 250 + 500.0 * (k - 1)) << k;
}

TEST_F(Stimuli, AnArtifactInTheLastOfNineHundredThousandSamples) {
  MakeSweep(kSweepLastIndex, 0, {kSweepLastIndex}, 120);
  ASSERT_TRUE(Search().IsDone());
  EXPECT_EQ(Times(), std::vector<double>{(kSweepLastIndex - 1) * 0.05});
}

TEST_F(Stimuli, ASweepStoredOverALongerOneGivesItsOwnTable) {
  MakeSweep(200000, 20, Every(5000, 10000, 200000), 1500);
  SweepSources[1] = SweepSource::Table;
  ASSERT_TRUE(Search().IsDone());
  const std::vector<double> alone = Times();
  // The same sweep written over a longer one with artifacts of its own beyond the shorter's end.
  SweepMatrix.Clear();
  MakeSweep(400000, 20, Every(1000, 3000, 400000), 3000);
  ASSERT_TRUE(Search().IsDone());
  MakeSweep(200000, 20, Every(5000, 10000, 200000), 1500);
  ASSERT_TRUE(Search().IsDone());
  EXPECT_EQ(Times(), alone);
}

TEST_F(Stimuli, BadSettingsAndSweepsAreRefusedAndChangeNothing) {
  MakeSweep(200000, 20, Every(5000, 10000, 200000), 1500);
  ASSERT_TRUE(Search().IsDone());
  const std::vector<double> before = Times();
  struct Case {
    const char* name;
    double threshold, frequency;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"F 0", 5000, 0, {}},
      {"F negative", 5000, -2, {}},
      {"F not a number", 5000, NAN, {}},
      {"F infinite", 5000, INFINITY, {}},
      {"F over 1000", 5000, 1000.5, {}},
      {"threshold 0", 0, 2, {}},
      {"threshold not a number", NAN, 2, {}},
      {"threshold infinite", INFINITY, 2, {}},
      {"no sweep", 5000, 2, [] { CurrentSweep = 0; }},
      {"sweep never stored", 5000, 2, [] { CurrentSweep = 7; }},
      {"dt 0", 5000, 2, [] { SweepDt = 0; }},
      {"two samples", 5000, 2, [] { SweepLength[1] = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSweep(200000, 20, Every(5000, 10000, 200000), 1500);
    if (c.spoil) c.spoil();
    EXPECT_FALSE(Search(c.threshold, c.frequency).IsDone());
    EXPECT_FALSE(ExtracelStim::FindStimuli({c.threshold, c.frequency}).IsDone());
    EXPECT_EQ(Times(), before);
  }
  MakeSweep(200000, 20, {}, 0);
  SweepLength[1] = 2;  // three samples are enough
  EXPECT_TRUE(Search().IsDone());
}

TEST_F(Stimuli, TheRawCurrentWhereTheSmoothedCurrentIsZeroAtSampleThirteen) {
  MakeSweep(200, 0, {50}, 900);
  ASSERT_TRUE(Search().IsDone());
  for (int i = 0; i <= 200; ++i) ASSERT_EQ(ExtracelStim::Iextract[i], i == 50 ? 900 : 0) << i;
  MakeSweep(10, 0, {5}, 900);  // shorter than 13 samples: its last sample decides
  ASSERT_TRUE(Search().IsDone());
  EXPECT_EQ(ExtracelStim::Iextract[5], 900);
  MakeSweep(200, 5, {50}, 900);
  ASSERT_TRUE(Search().IsDone());
  EXPECT_DOUBLE_EQ(ExtracelStim::Iextract[50], 600);
}

struct SinceCase {
  double t;
  std::int32_t k;
  double since;
  std::int32_t kAfter;
};

TEST_F(Stimuli, TimeSinceLastStimulus) {
  StimCount = 3;
  StimTimes[1] = 100;
  StimTimes[2] = 200;
  StimTimes[3] = 300;
  StimTimes[4] = 150;  // stale entry past StimCount: never read
  const SinceCase cases[] = {
      {50, 0, 0, 0},     {100, 0, 0, 1},   {150, 1, 50, 1},  {199.5, 1, 99.5, 1},
      {250, 0, 50, 2},   {350, 1, 50, 3},  {120, 3, 20, 1},  {99, 2, 0, 0},
      {1000, 3, 700, 3}, {300, 250, 0, 3}, {250, -4, 50, 2}, {NAN, 2, 0, 2},
  };
  for (const SinceCase& c : cases) {
    double t = c.t;
    std::int32_t k = c.k;
    ExtracelStim::TimeSinceLastStimulus(t, k);
    EXPECT_DOUBLE_EQ(t, c.since) << c.t << " from " << c.k;
    EXPECT_EQ(k, c.kAfter) << c.t << " from " << c.k;
  }
  StimCount = 200;
  for (int k = 1; k <= 200; ++k) StimTimes[k] = 10.0 * k;
  double t = 2005;
  std::int32_t k = 200;
  ExtracelStim::TimeSinceLastStimulus(t, k);
  EXPECT_DOUBLE_EQ(t, 5);
  EXPECT_EQ(k, 200);
  t = 15;
  ExtracelStim::TimeSinceLastStimulus(t, k);
  EXPECT_DOUBLE_EQ(t, 5);
  EXPECT_EQ(k, 1);
  StimCount = 0;
  t = 15;
  ExtracelStim::TimeSinceLastStimulus(t, k);
  EXPECT_EQ(t, 0);
  EXPECT_EQ(k, 0);
}

TEST_F(Stimuli, TheSearchedRecordingGetsItsStimFileWhateverHappensMeanwhile) {
  Reading::RecordingNames[1] = "10_20_30_trace1_Err0.cc";
  Reading::RecordingNames[2] = "11_0_0_trace1_Err0.cc";
  MakeSweep(200000, 20, Every(5000, 10000, 200000), 1500, SweepSource::Recording);
  std::filesystem::create_directory("elsewhere");
  const std::string home = std::filesystem::current_path().string();
  int refusedInside = 0;
  during = [&] {
    if (std::filesystem::current_path().string() != home) return;
    // Messages processed during the search: another sweep, another directory, a second search, a load.
    CurrentSweep = 2;
    std::filesystem::current_path("elsewhere");
    refusedInside += !Search().IsDone();
    refusedInside += !Reading::ReadTraceFile("any_trace1_Err0.cc");
    refusedInside += !BrenkFormats::ReadSweepColumns(1, 1).IsDone();
    CurrentSweep = 1;
  };
  ASSERT_TRUE(Search().IsDone());
  std::filesystem::current_path(home);
  EXPECT_EQ(refusedInside, 3);
  EXPECT_FALSE(Exists("elsewhere/10_20_30.stim"));
  EXPECT_FALSE(Exists("11_0_0.stim"));
  const std::string text = ReadText("10_20_30.stim");
  EXPECT_EQ(text.substr(0, 22), "  250.000\r\n  750.000\r\n");
  EXPECT_EQ(text.size(), 20u * 11);
  EXPECT_FALSE(ExtracelStim::SearchRunning());
}

// The viewer entered another directory while the sweep of a recording read here is shown: the stimuli found
// in it are that recording's, and go beside it, never to a ".stim" of the same stamp in the new directory.
TEST_F(Stimuli, AfterTheDirectoryChangesTheFoundStimuliGoBesideTheirRecording) {
  Reading::RecordingNames[1] = "10_20_30_trace1_Err0.cc";
  Reading::RecordingDirectory = std::filesystem::current_path().string();
  MakeSweep(200000, 20, Every(5000, 10000, 200000), 1500, SweepSource::Recording);
  std::filesystem::create_directory("next");
  std::filesystem::current_path("next");
  const bool found = Search().IsDone();
  std::filesystem::current_path(dir_);
  ASSERT_TRUE(found);
  EXPECT_FALSE(Exists("next/10_20_30.stim"));
  EXPECT_EQ(ReadText("10_20_30.stim").substr(0, 11), "  250.000\r\n");
}

TEST_F(Stimuli, ATableSweepNeverReadsOrWritesAStimFile) {
  // The sweep's recording name is left from a recording of our own read earlier.
  Reading::RecordingNames[1] = "10_20_30_trace1_Err0.cc";
  WriteText("10_20_30.stim", "  1.000\r\n");
  MakeSweep(200000, 20, Every(5000, 10000, 200000), 1500, SweepSource::Table);
  int computed = 0;
  Reading::SetSink({.ShowExtractedCurrent = [&] {
    ++computed;
    EXPECT_TRUE(Search().IsDone());
  }});
  EXPECT_TRUE(Reading::ReadStimFile());
  EXPECT_EQ(computed, 1);
  EXPECT_EQ(StimCount, 20);
  EXPECT_EQ(ReadText("10_20_30.stim"), "  1.000\r\n");
}

TEST_F(Stimuli, AStimFileOutOfOrderIsOrderedInMemoryOnly) {
  Reading::RecordingNames[1] = "10_20_30_trace1_Err0.cc";
  MakeSweep(100, 0, {}, 0, SweepSource::Recording);
  const std::string file = "  300.000\r\n  100.000\r\n  200.000\r\n";
  WriteText("10_20_30.stim", file);
  std::vector<std::string> messages;
  Reading::SetSink({.Message = [&](const std::string& m) { messages.push_back(m); }});
  ASSERT_TRUE(Reading::ReadStimFile());
  EXPECT_EQ(Times(), (std::vector<double>{100, 200, 300}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("not in ascending order"), std::string::npos);
  EXPECT_EQ(ReadText("10_20_30.stim"), file);
  WriteText("10_20_30.stim", "");
  ASSERT_TRUE(Reading::ReadStimFile());
  EXPECT_EQ(Times(), std::vector<double>{0});
}

}  // namespace

namespace {

// A recording written by Clampdeck's writer and listed, read by the viewer with "Align to stimuli": the
// stimuli are computed once and kept in the recording's ".stim", read back the next time.
TEST_F(Stimuli, ARecordingsStimuliAreComputedOnceAndReadBack) {
  ResetAcquisitionState();
  ASSERT_TRUE(Init_DC::EnsureTraceArrays());
  constexpr std::int32_t kLast = 80000;  // 4 s at 0.05 ms
  std::vector<double> t(kLast + 1), v(kLast + 1, -65), icom(kLast + 1, 0), ireal(kLast + 1, 20);
  for (std::int32_t i = 0; i <= kLast; ++i) t[static_cast<std::size_t>(i)] = i * 0.05;
  for (std::int32_t i = 5000; i <= kLast; i += 10000) ireal[static_cast<std::size_t>(i)] += 1500;
  const std::string name = "10_0_0_trace1_Err0.cc";
  TraceFormat::TraceSource source{t.data(), v.data(), icom.data(), ireal.data()};
  ASSERT_TRUE(TraceFormat::WriteTrace(name, source, kLast).IsDone());
  const Files::Result listed = Reading::AppendToListOfFiles(name, "10_0_0.par");
  ASSERT_TRUE(listed.IsDone()) << listed.message;

  Reading::ReadListOfFiles();
  ASSERT_EQ(Reading::FileList, std::vector<std::string>{name});
  Reading::RecordingNames[1] = name;
  ASSERT_TRUE(Reading::ReadTraceFile(name));
  ASSERT_TRUE(Reading::StoreTrace(1));
  CurrentSweep = 1;
  ASSERT_TRUE(Reading::ReadStimFile());
  const std::vector<double> expected = {250, 750, 1250, 1750, 2250, 2750, 3250, 3750};
  ASSERT_EQ(Times().size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(Times()[k], expected[k], 1e-9);
  ASSERT_TRUE(Exists("10_0_0.stim"));
  const std::size_t passes = thresholds.size();

  // The next time the file is read, not searched: a sweep without artifacts keeps the times of its file.
  std::fill_n(SweepMatrix.Plane(kPlaneIreal, 1), kLast + 1, 20.0);
  StimCount = 0;
  ASSERT_TRUE(Reading::ReadStimFile());
  EXPECT_EQ(thresholds.size(), passes);
  EXPECT_EQ(Times().size(), expected.size());

  // The plot in times since the last stimulus.
  std::int32_t k = 0;
  std::vector<double> since;
  for (double at : {100.0, 250.0, 600.0, 1300.0, 3999.95}) {
    double x = at;
    ExtracelStim::TimeSinceLastStimulus(x, k);
    since.push_back(x);
  }
  EXPECT_NEAR(since[0], 0, 1e-9);
  EXPECT_NEAR(since[1], 0, 1e-9);
  EXPECT_NEAR(since[2], 350, 1e-9);
  EXPECT_NEAR(since[3], 50, 1e-9);
  EXPECT_NEAR(since[4], 249.95, 1e-6);
  Reading::RecordingNames[1].clear();
  ResetAcquisitionState();
}

}  // namespace
