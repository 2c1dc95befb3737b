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

// The wizard's run of the batch hands back what it did, and a viewer busy with another run refuses it.
TEST_F(ViewerFixture, TheWizardsRunReturnsTheBatchsOutcome) {
  ASSERT_FALSE(RCCell::WriteRecording(1, 40, 2, 400).empty());
  ResetAcquisitionState();
  Start();
  F1().SetCalibrateMode();
  W().Form4->ListBox1->item(0)->setSelected(true);
  AnalyzeFC::BatchOutcome out = ProcessSelectedFilesForWizard(W());
  EXPECT_TRUE(out.Completed()) << out.why;
  EXPECT_EQ(out.analysed, 1);
  EXPECT_EQ(out.rowsAppended, 58);

  W().Form4->ListBox1->clearSelection();
  out = ProcessSelectedFilesForWizard(W());
  EXPECT_EQ(out.stop, AnalyzeFC::BatchStop::NothingRead);
  EXPECT_EQ(out.analysed, 0);

  W().Form4->ListBox1->item(0)->setSelected(true);
  {
    Main::RunScope other;  // another command of the viewer
    out = ProcessSelectedFilesForWizard(W());
  }
  EXPECT_EQ(out.stop, AnalyzeFC::BatchStop::Busy);
  EXPECT_EQ(out.why, AnalyzeFC::kBatchBusy);
  // A trace running beside the viewer locks its recordings.
  F1().ProgramHooks.TraceRunning = [] { return true; };
  out = ProcessSelectedFilesForWizard(W());
  EXPECT_EQ(out.stop, AnalyzeFC::BatchStop::Busy);
  EXPECT_EQ(out.read, 0);
}
