// "Skip" in every place that steps rows by it: the other laboratory's tables read through the run
// procedures, the drawing of a sweep and the drawing of a firing-clamp sweep. Each keeps at most 560000
// points a series by Skip x 560000, computed in 64 bits: from Skip 3835 on the product no longer fits 32
// bits and would draw nothing. A Skip beyond the 32-bit range is refused by name before anything is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "AnalyzeFC.h"
#include "FCTestSupport.h"
#include "SweepFixture.h"
#include "analysis/AnalysisStateKept.h"
#include "analysis/main.h"
#include "recordings/BrenkFormats.h"
#include "recordings/Init.h"

namespace {

struct SkipCase {
  double skip;
  bool refused;             // by name, before reading
  std::size_t tableRows;    // rows kept of the 90-row table
  std::size_t sweepPoints;  // points drawn of a 9001-sample sweep
};

const SkipCase kCases[] = {
    {1, false, 90, 9001}, {30, false, 3, 301},       {3834, false, 1, 3},
    {3835, false, 1, 3},  {2147483647, false, 1, 1}, {1e12, true, 0, 0},
};

class SkipRange : public ::testing::Test {
 private:
  AnalysisStateKept analysisState_;

 protected:
  void SetUp() override {
    sweeps::ResetAnalysisState();
    Main::Brenk = Main::TableReaders();
    Main::Sink.Message = [this](const std::string& m) { messages += m + "\n"; };
    Main::Sink.Draw = [this](Main::Series s, const Main::SeriesPoints& p) {
      if (s == Main::Series::V) drawnV = p.x;
    };
  }
  void TearDown() override {
    Main::Sink = {};
    Init::VoltageFileName = Init::CurrentFileName = Init::HeaderFileName = "";
    BrenkFormats::ForgetTables();
  }
  std::string messages;
  std::vector<double> drawnV;
};

TEST_F(SkipRange, TheTableRunsKeepEverySkipthRowOrRefuseTheSkipByName) {
  const std::string dir = std::string(CD_TEST_DATA_DIR) + "/brenk/cell5_gst/";
  BrenkFormats::FileSet files;
  ASSERT_TRUE(BrenkFormats::OldFormatFiles(dir + "cell5_gst_voltage.txt", files).IsDone());
  Init::VoltageFileName = files.voltage;
  Init::CurrentFileName = files.current;
  Init::HeaderFileName = files.header;
  Main::Options.Format = Main::kOldBrenkFormat;
  std::vector<double> firstColumn;
  std::ifstream table(files.voltage);
  for (double v = 0; table >> v; table.ignore(1000, '\n')) firstColumn.push_back(v);
  ASSERT_EQ(firstColumn.size(), 90u);
  for (const SkipCase& c : kCases) {
    SCOPED_TRACE("Skip " + std::to_string(c.skip));
    messages.clear();
    drawnV = {-1};
    Init::SweepLength[1] = -7;  // what an earlier read left
    const long long parses = BrenkFormats::TableParses();
    Main::Options.Skip = c.skip;
    EXPECT_EQ(Main::ReadAndDrawData(), !c.refused) << messages;
    if (c.refused) {
      EXPECT_NE(messages.find("\"Skip\" (DDSpinEdit3)"), std::string::npos) << messages;
      EXPECT_EQ(BrenkFormats::TableParses(), parses);
      EXPECT_EQ(Init::SweepLength[1], -7);
      EXPECT_EQ(drawnV, std::vector<double>{-1});
      continue;
    }
    EXPECT_EQ(Init::SweepLength[1] + 1, static_cast<std::int32_t>(c.tableRows));
    // The rows kept are 0, Skip, 2 Skip ... of the table (10 kHz), as the file has them.
    const std::int64_t skip = std::min<std::int64_t>(static_cast<std::int64_t>(c.skip), 900001);
    EXPECT_DOUBLE_EQ(Init::SweepDt, skip / 10000.0);
    for (std::size_t k = 0; k < c.tableRows; ++k)
      EXPECT_DOUBLE_EQ(Init::SweepMatrix(Init::kPlaneV, static_cast<std::int32_t>(k), 1),
                       firstColumn[static_cast<std::size_t>(k * skip)]);
    // The drawing steps by Skip again, through the rows kept.
    EXPECT_EQ(drawnV.size(), (c.tableRows - 1) / static_cast<std::size_t>(skip) + 1);
  }
}

TEST_F(SkipRange, ASweepIsDrawnAtEverySkipthSample) {
  for (const SkipCase& c : kCases) {
    SCOPED_TRACE("Skip " + std::to_string(c.skip));
    sweeps::StoreSweep(1, std::vector<double>(9001, -65.0), 0.00005);
    Main::Options.Skip = c.skip;
    drawnV.clear();
    Main::DrawSweep(1);
    // Drawing alone refuses nothing: a Skip too large for a run keeps sample 0.
    ASSERT_EQ(drawnV.size(), c.refused ? 1 : c.sweepPoints);
    if (drawnV.size() > 1) {
      EXPECT_DOUBLE_EQ(drawnV[1], c.skip * 0.05);
    }
  }
}

class SkipRangeFC : public FCTest {};

TEST_F(SkipRangeFC, AFiringClampSweepIsDrawnAtEverySkipthSample) {
  using FCOptions::Series;
  ASSERT_TRUE(Init::FC.Allocate());
  Init::SweepDt = 0.00005;
  Init::SweepLength[1] = 9000;
  (void)Init::SweepMatrix.Plane(Init::kPlaneIreal, 1);
  Init::FC.Sweep = 1;
  for (const SkipCase& c : kCases) {
    SCOPED_TRACE("Skip " + std::to_string(c.skip));
    FCOptions::Form1.Skip = c.skip;
    AnalyzeFC::DrawMeanderFeatures();
    EXPECT_EQ(sink.points[Series::V].size(), c.refused ? 1 : c.sweepPoints);
  }
}

}  // namespace
