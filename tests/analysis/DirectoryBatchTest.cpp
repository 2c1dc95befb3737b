#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SweepFixture.h"
#include "analysis/AnalysisStateKept.h"
#include "analysis/DirectoryBatch.h"
#include "analysis/FICurves.h"
#include "platform/text/TextNumbers.h"
#include "recordings/AcqStateReset.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/ReadWrite_pars.h"
#include "recordings/Reading.h"
#include "recordings/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

// Tables of the other laboratory: one line per sample, one column per sweep, CR LF.
std::string Table(const std::vector<std::vector<double>>& sweeps) {
  std::string text;
  for (std::size_t r = 0; r < sweeps[0].size(); ++r) {
    for (const auto& s : sweeps) {
      TextNumbers::AppendFixed(text, s[r], 9, 3);
      text += ' ';
    }
    text += "\r\n";
  }
  return text;
}

// Sweep 1 quiet, sweep 2 one spike (kink at 2000, 0.05 ms a sample), 3001 samples.
std::vector<std::vector<double>> TwoSweeps() {
  std::vector<std::pair<std::int32_t, double>> spike{{0, -60.0}};
  sweeps::AddSpike(spike, 2000);
  return {sweeps::PiecewiseLinear(3000, {{0, -60.0}}), sweeps::PiecewiseLinear(3000, spike)};
}

class DirectoryBatchTest : public ScratchDirectory {
 private:
  AnalysisStateKept analysisState_;

 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    ResetAcquisitionState();  // the recordings written here take their ".par" from these globals
    sweeps::ResetAnalysisState();
    Main::Options.Skip = 1;
    Main::Sink.Message = [this](const std::string& m) { messages.push_back(m); };
    Main::BatchSinks = {};
    Main::BatchSinks.FileNumber = [this](std::int32_t, const std::string& c) { captions.push_back(c); };
  }
  void TearDown() override {
    Main::Sink = {};
    Main::BatchSinks = {};
    Init::VoltageFileName = Init::CurrentFileName = Init::HeaderFileName = Init::GESequenceFileName = "";
    ScratchDirectory::TearDown();
  }

  // Old format: D_gst/D_gst_{voltage,current,header}.txt; window 50..140 ms, 20 kHz, G0 1 + 0.5 per sweep,
  // I0 0 + 10 per sweep, bridge 1.
  void OldRecording(const std::string& D) {
    fs::create_directory(D + "_gst");
    const std::string base = D + "_gst/" + D + "_gst_";
    const auto v = TwoSweeps();
    WriteText(base + "voltage.txt", Table(v));
    WriteText(base + "current.txt",
              Table({std::vector<double>(v[0].size(), 0.0), std::vector<double>(v[0].size(), 5.0)}));
    WriteText(base + "header.txt",
              "cell\r\nsweeps\r\n1 G0\r\n0.5\r\n50 start\r\n90\r\n-\r\n20000\r\n0\r\n10\r\n0\r\n-\r\n1\r\n");
  }
  // New format "gs1": the same tables, G_L 2, GE 0.5 for sweep 1 and 0 (so the step, 2 x 0.25) for sweep 2.
  void NewRecording(const std::string& dir) {
    fs::create_directory(dir);
    const auto v = TwoSweeps();
    WriteText(dir + "/voltage.txt", Table(v));
    WriteText(dir + "/current.txt",
              Table({std::vector<double>(v[0].size(), 0.0), std::vector<double>(v[0].size(), 5.0)}));
    WriteText(dir + "/parameters.txt",
              "parameters\r\n2\r\n1 0.5 50 90 0 20000 0 10 0 0 1\r\n0 0 0 0 0\r\n2 -60 0 0 0.25\r\n");
    WriteText(dir + "/GE_sequence.txt", "1 0.5\r\n2 0\r\n");
  }
  // A Clampdeck current-clamp recording with one spike and I_stim 10 k pA (I/G_L 5 k mV); returns its name.
  std::string ClampdeckRecording(int k) {
    std::vector<std::pair<std::int32_t, double>> spike{{0, -60.0}};
    sweeps::AddSpike(spike, 1400);
    const std::vector<double> v = sweeps::PiecewiseLinear(3000, spike);
    const std::string text = sweeps::TraceText(v, 0.05);
    using namespace Init_DC;
    T_end = 150;
    t_StartStim = 50;
    t_EndStim = 140;
    PP.G_L = 2;
    CC.I_stim = 10.0 * k;
    Protocol = 1;
    If_FiringClamp = 0;
    const std::string stamp = "1_0_" + std::to_string(k);
    const std::string name = stamp + "_trace" + std::to_string(k) + "_Err0.cc";
    WriteText(name, text);
    EXPECT_FALSE(ReadWrite_pars::WriteParameterFile(stamp + ".par").IsFailed());
    return name;
  }
  static int Lines(const std::string& text) {
    int n = 0;
    for (std::size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2) ++n;
    return n;
  }

  std::vector<std::string> messages, captions;
};

}  // namespace

TEST_F(DirectoryBatchTest, OldFormatRecordingsInNameOrderIntoOneResultSet) {
  OldRecording("cellB");
  OldRecording("cellA");
  WriteText("cellC_gst", "a plain file named like a recording");
  WriteText("notes.gs1.txt", "another");
  Main::Options.Format = Main::kVelmoFormat;  // the box's choice does not matter
  ASSERT_TRUE(Main::TreatAllDirs()) << (messages.empty() ? "" : messages.back());
  ASSERT_EQ(Init::DirCount, 2);
  EXPECT_EQ(Init::DirList[1], "cellA");
  EXPECT_EQ(Init::DirList[2], "cellB");
  EXPECT_EQ(captions, (std::vector<std::string>{"File number=  1", "File number=  2"}));
  EXPECT_EQ(Main::Options.Format, Main::kVelmoFormat);
  // Two sweeps of each recording: 4 lines in the per-sweep files, 2 spikes in all.
  const std::string nu = ReadText("out_nu.dat");
  EXPECT_EQ(Lines(nu), 4);
  EXPECT_EQ(Lines(ReadText("out_g_I_i_all.dat")), 2);
  // Sweep 2: G0 + GStep = 1.5, I0 + IStep = 10; the spike detected at 101.05 ms, 51.05 ms after the start.
  EXPECT_NE(nu.find("   1.50   10.00  0.0000  0.0000   1   19.6 \r\n"), std::string::npos) << nu;
  EXPECT_EQ(Init::DataDir, fs::current_path().string() + "/");
}

TEST_F(DirectoryBatchTest, NewFormatRecording) {
  NewRecording("cell7.gs1");
  ASSERT_TRUE(Main::TreatAllDirs()) << (messages.empty() ? "" : messages.back());
  ASSERT_EQ(Init::DirCount, 1);
  const std::string rate = ReadText("out_Rate.dat");
  EXPECT_EQ(Lines(rate), 2);
  // Sweep 2 has GE 0 in the sequence, so 2 x 0.25 = 0.5: G = 1 + 0.5 + (0 + 0.5) 2 = 2.5 and
  // I = (0 + 10 + (0 - (-60)) 0.5 x 2) / 2 = 35 (mV, I/G_L).
  EXPECT_EQ(rate.substr(rate.find("\r\n") + 2, 36), "   2.50   35.00  0.0000  0.0000   1 ");
}

TEST_F(DirectoryBatchTest, OneKindServesTheListAndMissingFilesStopIt) {
  // In name order the old-format recording comes last: its kind serves both, and the new-format one has no
  // old-format files.
  NewRecording("a.gs1");
  OldRecording("b");
  EXPECT_FALSE(Main::TreatAllDirs());
  ASSERT_EQ(Init::DirCount, 2);
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("a.gs1_gst/a.gs1_gst_voltage.txt"), std::string::npos) << messages.back();
  EXPECT_EQ(ReadText("out_nu.dat"), "");
}

TEST_F(DirectoryBatchTest, MoreThanFiftyRecordingsAreAllAnalysed) {
  for (int k = 0; k < 51; ++k) {
    std::string name = std::to_string(100 + k);
    name.insert(0, 1, 'r');
    OldRecording(name);
  }
  ASSERT_TRUE(Main::TreatAllDirs()) << (messages.empty() ? "" : messages.back());
  EXPECT_EQ(Init::DirCount, 51);
  EXPECT_EQ(Lines(ReadText("out_nu.dat")), 102);
  EXPECT_EQ(captions.back(), "File number= 51");
}

TEST_F(DirectoryBatchTest, NothingToAnalyseSaysSoAfterResettingTheFiles) {
  WriteText("out_nu.dat", "old lines\r\n");
  EXPECT_FALSE(Main::TreatAllDirs());
  EXPECT_EQ(ReadText("out_nu.dat"), "");
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("nothing to analyse"), std::string::npos);
}

// The batch reads the other laboratory's tables whatever the format box shows: back in Clampdeck's format
// the F-I analysis must not take the tables' sweep count for the recordings chosen before (nor the names of
// an earlier, larger selection); it asks for recordings, and analyses those chosen again.
TEST_F(DirectoryBatchTest, AfterTheBatchClampdecksFormatAnalysesOnlyRecordingsChosenAgain) {
  const std::vector<std::string> names = {ClampdeckRecording(1), ClampdeckRecording(2),
                                          ClampdeckRecording(3)};
  Main::Options.Format = Main::kVelmoFormat;
  ASSERT_TRUE(Main::ReadSelectedFiles({0, 1, 2}, names));
  ASSERT_TRUE(Main::ReadSelectedFiles({2}, names));
  OldRecording("cellA");
  ASSERT_TRUE(Main::TreatAllDirs()) << (messages.empty() ? "" : messages.back());
  ASSERT_EQ(Init::NumberOfSweeps, 2);  // the tables'
  ASSERT_EQ(Main::Options.Format, Main::kVelmoFormat);

  messages.clear();
  ASSERT_TRUE(Main::ResetOutputFiles());
  EXPECT_FALSE(Main::BuildFICurves());
  EXPECT_EQ(ReadText("out_Rate.dat"), "");
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("list of files"), std::string::npos) << messages.back();

  ASSERT_TRUE(Main::ReadSelectedFiles({2}, names));
  ASSERT_TRUE(Main::ResetOutputFiles());
  EXPECT_TRUE(Main::BuildFICurves());
  const std::string rate = ReadText("out_Rate.dat");
  EXPECT_EQ(Lines(rate), 1);
  EXPECT_EQ(rate.substr(0, 36), "   0.00   15.00  0.0000  0.0000   1 ") << rate;
  ResetAcquisitionState();
  Reading::RecordingNames.fill("");
  Reading::RecordingDirectory.clear();
}
