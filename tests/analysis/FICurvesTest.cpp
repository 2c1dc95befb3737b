/*
 * Tests BuildFICurves on a recording whose header, sweeps and per-sweep inputs come from lambdas
 * installed on Main::Brenk. SetUp points those hooks at the fixture's data and window. Run
 * recreates the output set, runs the analysis and reads back every file in Init::kOutFileNames.
 * Sweeps are -60 mV traces with spikes added at chosen sample indices. Later tests cover the
 * last-rate options, result files that cannot be created, non-finite inputs, a nested run, the
 * sweep store's limit and a firing-clamp recording in Velmo's format.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SweepFixture.h"
#include "analysis/AnalysisStateKept.h"
#include "analysis/Analyzer.h"
#include "analysis/FICurves.h"
#include "recordings/AcqStateReset.h"
#include "recordings/FileSafety.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/ReadWrite_pars.h"
#include "recordings/Reading.h"
#include "recordings/ScratchDirectory.h"

namespace {

// Sampling interval in seconds (0.05 ms): sample 2000 lies at 100 ms, and its spike peaks at 101
// ms, inside the 50 to 250 ms window.
constexpr double kDt = 0.00005;

// The trace holds last samples. The baseline runs from -60 mV at sample 0, and sweeps::AddSpike
// adds one spike at each listed index.
std::vector<double> Train(const std::vector<std::int32_t>& kinks, std::int32_t last = 5000) {
  std::vector<std::pair<std::int32_t, double>> pts{{0, -60.0}};
  for (std::int32_t s : kinks) sweeps::AddSpike(pts, s);
  return sweeps::PiecewiseLinear(last, pts);
}

std::vector<std::int32_t> Regular(int count) {
  std::vector<std::int32_t> k;
  for (int i = 0; i < count; ++i) k.push_back(2000 + 400 * i);
  return k;
}

// A table recording served by stand-in readers: sweep n is `data[n - 1]`, nominal G = 2.5 n, I = 20 (n - 1).
class FICurvesTest : public ScratchDirectory {
 private:
  AnalysisStateKept analysisState_;

 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    ResetAcquisitionState();  // the recordings written here take their ".par" from these globals
    sweeps::ResetAnalysisState();
    Main::Options.Format = Main::kOldBrenkFormat;
    Main::Options.TimeSincePeak = 5.025;  // between samples: no rounding tie picks the fast-AHP sample
    Main::Sink.Message = [this](const std::string& m) { messages.push_back(m); };
    Main::FISinks = {};
    Main::FISinks.AddPoints = [this](const Main::FIPoints& p) { points.push_back(p); };
    // The header sets one sweep per entry of data and HeaderBridge 1. The low-bridge test raises
    // BridgeMin to 5 against this value to make the recording be skipped.
    Main::Brenk.ReadHeaderOldFormat = [this] {
      Init::WindowStart = windowStart;
      Init::WindowEnd = windowEnd;
      Init::NumberOfSweeps = static_cast<std::int32_t>(data.size());
      Init::HeaderBridge = 1;
      return Files::Result::Ok();
    };
    // Sweep numbers start at 1, hence n - 1. The counter shows whether the analysis reached any
    // sweep at all.
    Main::Brenk.ReadSweepColumns = [this](std::int32_t n, std::int32_t) {
      ++sweepsRead;
      sweeps::StoreSweep(n, data[static_cast<std::size_t>(n - 1)], kDt);
      return Files::Result::Ok();
    };
    // These values open every output line: sweep 1 gives "2.50 0.00" and sweep 3 gives "7.50
    // 40.00".
    Main::Brenk.BrenkSweepInput = [](std::int32_t n, double& G, double& I) {
      G = 2.5 * n;
      I = 20.0 * (n - 1);
    };
  }
  void TearDown() override {
    // Restoring the readers and sinks drops every lambda that captured this, before the fixture is
    // destroyed.
    Main::Brenk = Main::TableReaders();
    Main::Sink = {};
    Main::FISinks = {};
    ScratchDirectory::TearDown();
  }

  // The set is recreated before each analysis, so the files returned hold only this call's lines,
  // keyed by file name.
  std::map<std::string, std::string> Run() {
    EXPECT_TRUE(Main::ResetOutputFiles());
    Main::BuildFICurves();
    std::map<std::string, std::string> files;
    for (auto name : Init::kOutFileNames) files[std::string(name)] = ReadText(std::string(name));
    return files;
  }

  std::vector<std::vector<double>> data;
  double windowStart = 50, windowEnd = 250;
  std::vector<std::string> messages;
  std::vector<Main::FIPoints> points;
  int sweepsRead = 0;
};

}  // namespace

TEST_F(FICurvesTest, ElevenFilesForNoneOneAndFiveSpikes) {
  data = {Train({}), Train({2000}), Train(Regular(5))};
  auto f = Run();
  const std::string p1 = "   2.50    0.00  0.0000  0.0000   0 ";
  const std::string p2 = "   5.00   20.00  0.0000  0.0000   1 ";
  const std::string p3 = "   7.50   40.00  0.0000  0.0000   5 ";
  auto times5 = [](const std::string& field) { return field + field + field + field + field; };
  // Sweep 2's 19.6 equals 1 / 0.051 s, from the window start at 50 ms to the peak at 101 ms. Sweep
  // 3's later intervals give 50.0.
  EXPECT_EQ(f["out_nu.dat"],
            p1 + "\r\n" + p2 + "  19.6 \r\n" + p3 + "  19.6   50.0   50.0   50.0   50.0 \r\n");
  EXPECT_EQ(f["out_Vav.dat"],
            p1 + "\r\n" + p2 + " -60.3 \r\n" + p3 + " -63.0  -63.0  -63.0  -63.0  -60.7 \r\n");
  EXPECT_EQ(f["out_WidthAP.dat"], p1 + "\r\n" + p2 + " 1.500 \r\n" + p3 + times5(" 1.500 ") + "\r\n");
  EXPECT_EQ(f["out_Vpeak.dat"], p1 + "\r\n" + p2 + "40.000 \r\n" + p3 + times5("40.000 ") + "\r\n");
  EXPECT_EQ(f["out_VAHP.dat"], p1 + "\r\n" + p2 + "-70.000 \r\n" + p3 + times5("-70.000 ") + "\r\n");
  EXPECT_EQ(f["out_VT.dat"], p1 + "\r\n" + p2 + "-60.000 \r\n" + p3 + times5("-60.000 ") + "\r\n");
  EXPECT_EQ(f["out_VAHPfast.dat"], p1 + "\r\n" + p2 + "-67.150 \r\n" + p3 + times5("-67.150 ") + "\r\n");
  EXPECT_EQ(f["out_AdaptRatio.dat"], p1 + "\r\n" + p2 + "\r\n" + p3 + " 1.000 \r\n");
  // 5.0 is one spike over the 0.2 s window and 25.0 is five. 38.2 equals 5 / 0.131 s, from the
  // window start to the last peak at 181 ms. A single spike has no last rate.
  EXPECT_EQ(f["out_Rate.dat"],
            p1 + "      0.0       0.0\r\n" + p2 + "      5.0       0.0\r\n" + p3 + "     25.0      38.2\r\n");
  const std::string features = " -60.000 100.000 10.000  1.500 -70.000 -67.150 ";
  // Gives one line per spike of each sweep that spikes. The last column steps 101, 121, ... 181,
  // the peak times in ms.
  EXPECT_EQ(f["out_g_I_i_all.dat"], "   5.00   20.00  0.0000  0.0000   1   19.6" + features +
                                        " 101.00\r\n"
                                        "   7.50   40.00  0.0000  0.0000   1   19.6" +
                                        features +
                                        " 101.00\r\n"
                                        "   7.50   40.00  0.0000  0.0000   2   50.0" +
                                        features +
                                        " 121.00\r\n"
                                        "   7.50   40.00  0.0000  0.0000   3   50.0" +
                                        features +
                                        " 141.00\r\n"
                                        "   7.50   40.00  0.0000  0.0000   4   50.0" +
                                        features +
                                        " 161.00\r\n"
                                        "   7.50   40.00  0.0000  0.0000   5   50.0" +
                                        features + " 181.00\r\n");
  EXPECT_EQ(f["out_all_Rheobase.dat"], "   5.00   20.00  0.0000  0.0000 0   19.6" + features + " 101.00\r\n");

  // Points only for sweeps with spikes.
  ASSERT_EQ(points.size(), 2u);
  // points[1] is sweep 3, because sweep 1 has no spikes and gives no point.
  EXPECT_DOUBLE_EQ(points[1].IC, 40);
  EXPECT_DOUBLE_EQ(points[1].gC, 7.5);
  EXPECT_EQ(points[1].SpikeCount, 5);
  EXPECT_NEAR(points[1].nu_Last, 5 / 0.131, 1e-9);
  // Five spikes fill the interval flags up to index 4 only.
  EXPECT_TRUE(points[1].HasISI[4]);
  EXPECT_FALSE(points[1].HasISI[5]);
  EXPECT_NEAR(points[1].ISIRate[1], 50.0, 1e-9);
}

TEST_F(FICurvesTest, MembraneTimeConstantScalesTheNormalisedInputs) {
  data = {Train({2000})};
  Init_DC::PP.tau_m = 0;
  auto f = Run();
  EXPECT_EQ(f["out_Rate.dat"].substr(0, 32), "   2.50    0.00  0.0000  0.0000 ");
  Init_DC::PP.tau_m = 10;
  Main::Brenk.BrenkSweepInput = [](std::int32_t, double& G, double& I) {
    G = 2.5;
    I = 25;
  };
  f = Run();
  EXPECT_EQ(f["out_Rate.dat"].substr(0, 36), "   2.50   25.00  0.2500  2.5000   1 ");
}

TEST_F(FICurvesTest, LastRateOptions) {
  // Peaks at 101, 116, 131, 211, 231 ms in a window from 50 to 250 ms; the fourth interval (80 ms) is more
  // than five times the third (15 ms).
  data = {Train({2000, 2300, 2600, 4200, 4600})};
  struct Case {
    const char* name;
    bool cut, third, twoThirds;
    double limit;
    const char* rateLine;  // after the prefix
    int count;
  };
  // Worked numbers: the whole train gives 5 / (231 - 50) ms = 27.6. Cutting at the 80 ms interval
  // keeps three spikes, so 3 / (131 - 50) ms = 37.0. The count column stays 5 in both.
  const std::vector<Case> cases = {
      {"cut at the long interval", true, false, false, 8888888, "     25.0      37.0", 5},
      {"whole train", false, false, false, 8888888, "     25.0      27.6", 5},
      {"last third", true, true, false, 8888888, "     25.0      30.0", 5},
      {"last two thirds", true, false, true, 8888888, "     25.0      22.5", 5},
      // Cut at the third spike (peak 81 ms after the start): two spikes in an 80 ms window.
      {"limit interval", true, false, false, 80, "     25.0       0.0", 2},
      // A window limited to nothing: no rate to divide by.
      {"zero window", true, true, false, 0, " 0       0.0", 1},
  };
  // Each pass calls Run, which recreates the files, so line holds only this case's line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Main::Options.FI.CutTrain = c.cut;
    Main::Options.FI.nuLastLastThird = c.third;
    Main::Options.FI.nuLastLastTwoThirds = c.twoThirds;
    Main::Options.FI.LimitInterval = c.limit;
    auto f = Run();
    const std::string line = f["out_Rate.dat"];
    // The four input columns take 32 characters, so the spike count sits at offset 32 and the
    // rates begin at offset 36.
    ASSERT_GE(line.size(), 36u);
    EXPECT_EQ(std::stoi(line.substr(32, 3)), c.count);
    EXPECT_EQ(line.substr(36), std::string(c.rateLine) + "\r\n");
  }
}

TEST_F(FICurvesTest, AdaptationRatioNeedsTwoSpikesOfTheCutTrain) {
  // Three spikes, limited to the first: no ratio of its interval to the (cut-off) second.
  data = {Train({2000, 2400, 2800})};
  // The limit counts from the window start: 50 + 60 = 110 ms passes the first peak at 101 ms but
  // not the second at 121 ms.
  Main::Options.FI.LimitInterval = 60;
  auto f = Run();
  EXPECT_EQ(f["out_AdaptRatio.dat"], "   2.50    0.00  0.0000  0.0000   1 \r\n");
  EXPECT_EQ(f["out_all_Rheobase.dat"].substr(0, 34), "   2.50    0.00  0.0000  0.0000 0 ");
}

TEST_F(FICurvesTest, LowBridgeSkipsTheRecordingAndNoSweepsSaysSo) {
  data = {Train({2000})};
  Main::Options.FI.BridgeMin = 5;
  auto f = Run();
  EXPECT_EQ(sweepsRead, 0);
  EXPECT_EQ(f["out_nu.dat"], "");
  Main::Options.FI.BridgeMin = 0;
  // With no sweeps at all, nothing is written and the last message must say so.
  data.clear();
  f = Run();
  EXPECT_EQ(f["out_nu.dat"], "");
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("nothing to analyse"), std::string::npos);
}

TEST_F(FICurvesTest, AResultFileThatCannotBeOpenedStopsBeforeAnySweep) {
  data = {Train({2000})};
  ASSERT_TRUE(Main::ResetOutputFiles());
  // A directory under the file's name makes the file impossible to open, so the run must fail
  // before reading a sweep.
  std::filesystem::remove("out_VT.dat");
  std::filesystem::create_directory("out_VT.dat");
  EXPECT_FALSE(Main::BuildFICurves());
  EXPECT_EQ(sweepsRead, 0);
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("out_VT.dat"), std::string::npos);
  EXPECT_EQ(ReadText("out_nu.dat"), "");
  // Creating the set names the file too.
  messages.clear();
  EXPECT_FALSE(Main::ResetOutputFiles());
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("out_VT.dat"), std::string::npos);
}

// "F_I_curves" runs the analysis right after creating the set, whatever became of it: a set that could not be
// created whole must take no lines, or this run's lines would follow the last run's in the files it left.
TEST_F(FICurvesTest, AResultSetNotCreatedWholeTakesNoLines) {
  data = {Train({2000})};
  auto f = Run();
  const std::string oldVT = f["out_VT.dat"];
  ASSERT_FALSE(oldVT.empty());
  // The set cannot be replaced from "out_WidthAP.dat" on (the third file; a directory stands where its
  // temporary would be made), though every file of it still takes appended lines.
  const std::string here = std::filesystem::current_path().string() + "/";
  const std::string probe = FileSafety::TemporaryNameFor(here + "x");
  const unsigned count = static_cast<unsigned>(std::stoul(probe.substr(probe.rfind('_') + 1)));
  const std::string blocked = FileSafety::TemporaryNameFor(here + "out_WidthAP.dat");
  const std::string third = blocked.substr(0, blocked.rfind('_') + 1) + std::to_string(count + 4);
  std::filesystem::create_directory(third);
  messages.clear();
  sweepsRead = 0;
  EXPECT_FALSE(Main::ResetOutputFiles());
  EXPECT_FALSE(Main::BuildFICurves());
  EXPECT_EQ(sweepsRead, 0);
  EXPECT_EQ(ReadText("out_VT.dat"), oldVT);  // the last run's line, not followed by this run's
  EXPECT_EQ(ReadText("out_nu.dat"), "");
  ASSERT_GE(messages.size(), 2u);
  EXPECT_NE(messages[0].find("out_WidthAP.dat"), std::string::npos);
  EXPECT_NE(messages.back().find("have not been created"), std::string::npos);
  // Once the set is created whole the analysis writes again.
  std::filesystem::remove(third);
  f = Run();
  EXPECT_EQ(f["out_VT.dat"], oldVT);
}

TEST_F(FICurvesTest, NonFiniteInputWritesNothingOfThatSweep) {
  data = {Train({2000}), Train({2000})};
  Main::Brenk.BrenkSweepInput = [](std::int32_t n, double& G, double& I) {
    // A NaN G for sweep 1 must drop that sweep's lines and point and produce a message naming it.
    // Sweep 2 is still analysed.
    G = n == 1 ? std::nan("") : 1.0;
    I = 0;
  };
  auto f = Run();
  EXPECT_EQ(f["out_nu.dat"], "   1.00    0.00  0.0000  0.0000   1   19.6 \r\n");
  EXPECT_EQ(points.size(), 1u);
  bool told = false;
  for (const auto& m : messages) told |= m.find("Sweep 1") != std::string::npos;
  EXPECT_TRUE(told);
}

TEST_F(FICurvesTest, AnotherRunWhileOneIsInProgressDoesNothing) {
  data = {Train({2000}), Train({2000})};
  int nested = 0;
  // A nested call made while the outer run is still going must report false and read nothing:
  // sweepsRead stays at the outer run's two sweeps.
  Main::Sink.ProcessEvents = [&] {
    if (Main::BuildFICurves()) ++nested;
  };
  auto f = Run();
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(sweepsRead, 2);
}

TEST_F(FICurvesTest, SweepsPastTheStoreAreLeftOutWithAMessage) {
  data = {Train({2000})};
  Main::Brenk.ReadHeaderOldFormat = [] {
    Init::WindowStart = 50;
    Init::WindowEnd = 250;
    Init::NumberOfSweeps = 52;
    Init::HeaderBridge = 1;
    return Files::Result::Ok();
  };
  // Every sweep number reads data[0], since the header claims 52 sweeps but data holds one trace.
  Main::Brenk.ReadSweepColumns = [this](std::int32_t n, std::int32_t) {
    ++sweepsRead;
    sweeps::StoreSweep(n, data[0], kDt);
    return Files::Result::Ok();
  };
  auto f = Run();
  EXPECT_EQ(sweepsRead, 50);
  bool told = false;
  for (const auto& m : messages) told |= m.find("after the 50th") != std::string::npos;
  EXPECT_TRUE(told);
}

TEST(ReciprocalAbove, BelowTheLimitIsZero) {
  // The limit is inclusive: 0.001 at limit 0.001 still gives 1000. Below the limit, including
  // negative values, the result is 0.
  EXPECT_DOUBLE_EQ(Main::ReciprocalAbove(0.002, 0.001), 500.0);
  EXPECT_DOUBLE_EQ(Main::ReciprocalAbove(0.001, 0.001), 1000.0);
  EXPECT_EQ(Main::ReciprocalAbove(0.0009, 0.001), 0.0);
  EXPECT_EQ(Main::ReciprocalAbove(-1, 0.001), 0.0);
}

TEST_F(FICurvesTest, FiringClampRecordingGetsAMessageInsteadOfLines) {
  // Two Clampdeck recordings of the same spike, the second made with the firing clamp.
  const std::vector<double> v = Train({1400}, 3000);
  const std::string text = sweeps::TraceText(v, 0.05);
  using namespace Init_DC;
  // These Init_DC values are written into each ".par" by WriteParameterFile, so both recordings
  // share them.
  T_end = 150;
  t_StartStim = 50;
  t_EndStim = 140;
  PP.G_L = 2;
  CC.I_stim = 10;
  Protocol = 1;
  for (int k = 1; k <= 2; ++k) {
    const std::string stamp = "1_0_" + std::to_string(k);
    WriteText(stamp + "_trace" + std::to_string(k) + "_Err0.cc", text);
    // Only the second parameter file carries the firing-clamp flag.
    If_FiringClamp = k == 2 ? 1 : 0;
    ASSERT_FALSE(ReadWrite_pars::WriteParameterFile(stamp + ".par").IsFailed());
    // RecordingNames is indexed from 1, matching sweep k.
    Reading::RecordingNames[static_cast<std::size_t>(k)] = stamp + "_trace" + std::to_string(k) + "_Err0.cc";
  }
  Init::NumberOfSweeps = 2;
  Main::Options.Format = Main::kVelmoFormat;
  // The spikes each sweep is shown with: the firing-clamp sweep has none, not those of the sweep before it.
  std::vector<std::int32_t> shownWith;
  // Captures Analyzer::SpikeCount each time a sweep is shown, so stale spikes from sweep 1 would
  // show as 1 for sweep 2.
  Main::FISinks.ShowSweep = [&shownWith](std::int32_t) { shownWith.push_back(Analyzer::SpikeCount); };
  auto f = Run();
  EXPECT_EQ(shownWith, (std::vector<std::int32_t>{1, 0}));
  EXPECT_EQ(f["out_Rate.dat"].substr(0, 36), "   0.00    5.00  0.0000  0.0000   1 ");
  EXPECT_EQ(f["out_Rate.dat"].find("\r\n"), f["out_Rate.dat"].size() - 2);  // one line: sweep 1 only
  bool told = false;
  for (const auto& m : messages) told |= m.find("firing clamp") != std::string::npos;
  EXPECT_TRUE(told);
  // Puts back the Init_DC values and recording names set here, so later tests start from the
  // start-up values.
  ResetAcquisitionState();
  for (int k = 1; k <= 2; ++k) Reading::RecordingNames[static_cast<std::size_t>(k)].clear();
}
