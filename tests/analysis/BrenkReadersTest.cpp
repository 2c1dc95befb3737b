#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SweepFixture.h"
#include "analysis/AnalysisStateKept.h"
#include "analysis/main.h"
#include "recordings/BrenkFormats.h"
#include "recordings/Init.h"
#include "recordings/ScratchDirectory.h"

namespace {

// The run procedures read the other laboratory's recordings through the readers Brenk holds from the start.
TEST(BrenkReaders, TheRunProceduresReadAnOldFormatRecording) {
  const std::string dir = std::string(CD_TEST_DATA_DIR) + "/brenk/cell5_gst/";
  BrenkFormats::FileSet files;
  ASSERT_TRUE(BrenkFormats::OldFormatFiles(dir + "cell5_gst_voltage.txt", files).IsDone());
  Init::VoltageFileName = files.voltage;
  Init::CurrentFileName = files.current;
  Init::HeaderFileName = files.header;
  std::vector<std::string> messages;
  Main::Sink.Message = [&](const std::string& s) { messages.push_back(s); };
  Main::Options.Format = Main::kOldBrenkFormat;
  Main::Options.Skip = 30;
  Main::Options.Filter = false;
  ASSERT_TRUE(Main::ReadHeaderByFormat());
  ASSERT_TRUE(Main::ReadSweep(2));
  EXPECT_EQ(Init::NumberOfSweeps, 3);
  EXPECT_EQ(Init::SweepLength[2], 2);
  EXPECT_DOUBLE_EQ(Init::SweepMatrix(Init::kPlaneV, 1, 2), -70 + 2 + 0.3);
  double G = -1, I = -1;
  Main::SweepInput(2, G, I);
  EXPECT_DOUBLE_EQ(G, 3 + 1.5);  // no leak conductance: the plain steps
  EXPECT_DOUBLE_EQ(I, -20 + 10);
  EXPECT_FALSE(Main::ReadSweep(4));
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("there is no sweep 4"), std::string::npos);
  Main::Sink = {};
  Init::VoltageFileName = Init::CurrentFileName = Init::HeaderFileName = "";
  BrenkFormats::ForgetTables();
}

// Another recording whose header reads but whose table does not: the sweep of the former recording must not
// stay drawn under the new header's window, nominal inputs and "Bridge".
class BrenkRecordingSwitch : public ScratchDirectory {
 private:
  AnalysisStateKept analysisState_;

 protected:
  void TearDown() override {
    Main::Sink = {};
    Init::VoltageFileName = Init::CurrentFileName = Init::HeaderFileName = "";
    Init::SweepFileNames[1] = Init::SweepFileNames[2] = "";
    BrenkFormats::ForgetTables();
    ScratchDirectory::TearDown();
  }
  static void Choose(const std::string& voltage) {
    BrenkFormats::FileSet files;
    const Files::Result named = BrenkFormats::OldFormatFiles(voltage, files);
    ASSERT_TRUE(named.IsDone()) << named.message;
    Init::VoltageFileName = files.voltage;
    Init::CurrentFileName = files.current;
    Init::HeaderFileName = files.header;
  }
};

TEST_F(BrenkRecordingSwitch, ASweepThatCannotBeReadClearsTheFormerRecordingsCharts) {
  namespace fs = std::filesystem;
  sweeps::ResetAnalysisState();
  std::vector<std::string> statuses;
  Main::Sink.Status = [&](const std::string& s) { statuses.push_back(s); };
  Main::Options.Format = Main::kOldBrenkFormat;
  Main::Options.Skip = 30;
  Main::Options.Filter = false;
  Main::Options.Smpl = 2;
  const std::string cell5 = std::string(CD_TEST_DATA_DIR) + "/brenk/cell5_gst/cell5_gst_";
  Choose(cell5 + "voltage.txt");
  ASSERT_TRUE(Main::ReadAndDrawData());
  ASSERT_EQ(Init::CurrentSweep, 2);
  ASSERT_DOUBLE_EQ(Init::HeaderBridge, 12.5);

  // Cell 6: the same header but for its bridge, and a voltage table with a word in it.
  fs::create_directories("cell6_gst");
  std::string header = ReadText(cell5 + "header.txt");
  header.replace(header.find("12.5 bridge"), 4, "40.0");
  WriteText("cell6_gst/cell6_gst_header.txt", header);
  std::string table = ReadText(cell5 + "voltage.txt");
  table.replace(0, 7, "-69.0x ");
  WriteText("cell6_gst/cell6_gst_voltage.txt", table);
  fs::copy_file(cell5 + "current.txt", "cell6_gst/cell6_gst_current.txt");
  Choose((fs::current_path() / "cell6_gst/cell6_gst_voltage.txt").string());
  EXPECT_FALSE(Main::ReadAndDrawData());
  EXPECT_DOUBLE_EQ(Init::HeaderBridge, 40.0);
  EXPECT_EQ(Init::CurrentSweep, 0);  // cell 5's sweep 2 is no longer the one shown
  EXPECT_EQ(Init::NumberOfSweeps, 0);
  ASSERT_FALSE(statuses.empty());
  EXPECT_NE(statuses.back().find("the charts are cleared"), std::string::npos) << statuses.back();

  // Reading cell 5 again draws it, from its first sweep.
  Choose(cell5 + "voltage.txt");
  ASSERT_TRUE(Main::ReadAndDrawData());
  EXPECT_EQ(Init::CurrentSweep, 1);
  EXPECT_DOUBLE_EQ(Init::HeaderBridge, 12.5);
}

}  // namespace
