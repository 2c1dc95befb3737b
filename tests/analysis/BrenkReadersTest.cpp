#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/main.h"
#include "recordings/BrenkFormats.h"
#include "recordings/Init.h"

namespace {

// The run procedures read the other laboratory's recordings through the readers Brenk holds from the start.
TEST(BrenkReaders, TheRunProceduresReadAnOldFormatRecording) {
  const std::string dir = std::string(CD_TEST_DATA_DIR) + "/brenk/cell5_gst/";
  BrenkFormats::FileSet files;
  std::string m;
  ASSERT_TRUE(BrenkFormats::OldFormatFiles(dir + "cell5_gst_voltage.txt", files, m));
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

}  // namespace
