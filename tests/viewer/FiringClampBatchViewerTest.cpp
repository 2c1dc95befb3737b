// The firing-clamp batch from Tracedeck's list of files: Calibrate mode appends each clicked recording's
// meanders, the status label ends at "Done", the estimations window is a TForm5 created hidden.
#include <QLabel>
#include <fstream>

#include "ViewerFixture.h"
#include "analysis/AnalyzeFC.h"
#include "analysis/AnalyzeFCBatch.h"
#include "analysis/RCCellRecording.h"
#include "recordings/AcqStateReset.h"
#include "viewer/FiringClampBatchWiring.h"
#include "viewer/Unit5Form.h"

TEST_F(ViewerFixture, ListClickInCalibrateModeAppendsTheRecordingsMeanders) {
  ASSERT_FALSE(RCCell::WriteRecording(1, 40, 2, 400).empty());
  ResetAcquisitionState();
  Start();
  ASSERT_NE(dynamic_cast<TForm5*>(W().Form5.get()), nullptr);
  EXPECT_FALSE(W().Form5->isVisible());
  F1().SetCalibrateMode();
  ClickRow(0);
  EXPECT_EQ(F1().Label19->text(), AnalyzeFC::kStatusDone);
  std::ifstream table(AnalyzeFC::kCalibrationTable, std::ios::binary);
  int rows = 0;
  for (std::string line; std::getline(table, line);) ++rows;
  EXPECT_EQ(rows, 58);
  const AnalyzeFC::BatchOutcome out =
      RunViewerFiringClampBatch(W(), AnalyzeFC::BatchRequest::ToleranceChange);
  EXPECT_TRUE(out.Completed()) << out.why;
  EXPECT_EQ(out.analysed, 1);
  EXPECT_EQ(out.rowsAppended, 0);
}
