// The whole firing-clamp method on recordings of a passive RC cell written and read back as Clampdeck's:
// calibration on a grid of known inputs, surfaces fitted from the table, and the inputs of other recordings
// estimated from their meanders.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "AnalyzeFC.h"
#include "Compensation.h"
#include "EstimateFC.h"
#include "FCTestSupport.h"
#include "RCCellRecording.h"
#include "recordings/Reading.h"

namespace {

using namespace AnalyzeFC;

struct Input {
  double I, g;
};

class FiringClampEndToEnd : public FCTest {
 protected:
  // Writes a recording of (I, g), reads it back into sweep 1 and analyses its meanders.
  void RecordAndAnalyse(Input in, double durationMs) {
    std::string why;
    // Pre-incrementing trace_ gives every recording in a test its own trace number, so files
    // written earlier are never overwritten; an empty name means the write failed, with the reason
    // left in why.
    const std::string name = RCCell::WriteRecording(++trace_, in.I, in.g, durationMs, &why);
    ASSERT_FALSE(name.empty()) << why;
    ResetAcquisitionState();  // everything below comes from the files
    // The name must be in sweep 1's slot before the file is read and stored, and the current sweep
    // must be 1 before its meanders are rebuilt and analysed.
    Reading::RecordingNames[1] = name;
    ASSERT_TRUE(Reading::ReadTraceFile(name));
    ASSERT_TRUE(Reading::StoreTrace(1));
    Init::CurrentSweep = 1;
    ASSERT_TRUE(Compensation::ReconstructMeander(1));
    ASSERT_TRUE(AnalyzeMeanders());
  }

  void Calibrate() {
    // Four currents times three conductances give 12 calibration recordings of 400 ms, each
    // expected to yield 58 meanders, so the table ends with 12 × 58 = 696 lines.
    for (double I : {-40.0, 0.0, 40.0, 80.0})
      for (double g : {0.0, 2.0, 4.0}) {
        SCOPED_TRACE(testing::Message() << "calibration I=" << I << " g=" << g);
        RecordAndAnalyse({I, g}, 400);
        EXPECT_EQ(MeanderCount, 58);
        EXPECT_EQ(FlawCount, 0);
        // Meanders are numbered from 1, and each one of a calibration recording must carry the
        // exact input it was recorded with.
        for (std::int32_t k = 1; k <= MeanderCount; ++k) {
          EXPECT_DOUBLE_EQ(MeanderTrueI[static_cast<std::size_t>(k)], I);
          EXPECT_DOUBLE_EQ(MeanderTrueG[static_cast<std::size_t>(k)], g);
        }
        // "Append" adds this recording's rows after those already written, which is how the 12
        // recordings build one table.
        ASSERT_TRUE(WriteCalibrationTable("Append"));
      }
  }

  // Counts the lines getline can read; a file that cannot be opened gives 0.
  static std::size_t LinesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }

  int trace_ = 0;
};

const Input kUnknowns[] = {{15, 1.5}, {50, 0.5}, {-30, 3.5}, {30, 2.5}, {0, 0}};

TEST_F(FiringClampEndToEnd, QuadraticSurfacesOfSlopeAndRiseRecoverEveryMeander) {
  Calibrate();
  EXPECT_EQ(LinesOf(kCalibrationTable), 12u * 58u);
  FCOptions::Form1.Form = FCOptions::kQuadratic;
  FCOptions::Form1.TypeZ1 = FCOptions::kFeatureDVdt;
  FCOptions::Form1.TypeZ2 = FCOptions::kFeatureDV;
  ASSERT_TRUE(ApproximateAndWriteEquations());
  EXPECT_EQ(sink.showEstimations, 1);
  for (const Input in : kUnknowns) {
    SCOPED_TRACE(testing::Message() << "unknown I=" << in.I << " g=" << in.g);
    RecordAndAnalyse(in, 2000);
    ASSERT_GT(MeanderCount, 300);
    EXPECT_EQ(FlawCount, 0);
    ASSERT_EQ(EstimateFC::RunEstimation(), EstimateFC::Estimation::Estimated);
    double worstI = 0, worstG = 0;
    for (std::int32_t k = 1; k <= MeanderCount; ++k) {
      const auto e = static_cast<std::size_t>(k);
      EXPECT_EQ(EstimateFC::MeanderNotEstimated[e], 0) << k;
      worstI = std::max(worstI, std::abs(MeanderEstI[e] - in.I));
      worstG = std::max(worstG, std::abs(MeanderEstG[e] - in.g));
    }
    EXPECT_LT(worstI, 2.0);
    EXPECT_LT(worstG, 0.1);
    // The count matching this recording's meanders shows the estimates file holds one line per
    // meander of the last recording only.
    EXPECT_EQ(LinesOf(EstimateFC::kEstimatesFile), static_cast<std::size_t>(MeanderCount));
  }
  // The streamed message is evaluated only when the expectation fails, so front() is never called
  // on an empty list.
  EXPECT_TRUE(sink.warnings.empty()) << sink.warnings.front();
}

TEST_F(FiringClampEndToEnd, DefaultSurfacesOfSubthresholdPotentialAndRiseRecoverTheMeans) {
  Calibrate();
  ASSERT_EQ(FCOptions::Form1.TypeZ1, FCOptions::kFeatureSubV);
  ASSERT_EQ(FCOptions::Form1.TypeZ2, FCOptions::kFeatureDV);
  ASSERT_TRUE(ApproximateAndWriteEquations());
  for (const Input in : kUnknowns) {
    SCOPED_TRACE(testing::Message() << "unknown I=" << in.I << " g=" << in.g);
    RecordAndAnalyse(in, 2000);
    ASSERT_EQ(EstimateFC::RunEstimation(), EstimateFC::Estimation::Estimated);
    // Only the means over all meanders are held to a bound here (3.0 for I, 0.2 for g), so single
    // meanders may stray further.
    double sumI = 0, sumG = 0;
    for (std::int32_t k = 1; k <= MeanderCount; ++k) {
      sumI += MeanderEstI[static_cast<std::size_t>(k)];
      sumG += MeanderEstG[static_cast<std::size_t>(k)];
    }
    EXPECT_NEAR(sumI / MeanderCount, in.I, 3.0);
    EXPECT_NEAR(sumG / MeanderCount, in.g, 0.2);
  }
}

}  // namespace
