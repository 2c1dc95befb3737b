// The firing-clamp batch from Tracedeck's list of files: Calibrate mode appends each clicked recording's
// meanders, the status label ends at "Done", the estimations window is a TForm5 created hidden.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

#include "ViewerFixture.h"
#include "analysis/AnalyzeFC.h"
#include "analysis/AnalyzeFCBatch.h"
#include "analysis/EstimateFC.h"
#include "analysis/FCFiles.h"
#include "analysis/FCOptions.h"
#include "analysis/RCCellRecording.h"
#include "platform/chart/TChart.h"
#include "recordings/AcqStateReset.h"
#include "viewer/DDSpinEdit.h"
#include "viewer/FiringClampBatchWiring.h"
#include "viewer/Unit1Table.h"
#include "viewer/Unit5Form.h"
#include "viewer/Unit7.h"

namespace {

std::size_t TableRows() {
  std::ifstream table(AnalyzeFC::kCalibrationTable, std::ios::binary);
  std::size_t rows = 0;
  for (std::string line; std::getline(table, line);) ++rows;
  return rows;
}

}  // namespace

TEST_F(ViewerFixture, ListClickInCalibrateModeAppendsTheRecordingsMeanders) {
  ASSERT_FALSE(RCCell::WriteRecording(1, 40, 2, 400).empty());
  ResetAcquisitionState();
  Start();
  ASSERT_NE(dynamic_cast<TForm5*>(W().Form5.get()), nullptr);
  EXPECT_FALSE(W().Form5->isVisible());
  F1().SetCalibrateMode();
  ClickRow(0);
  EXPECT_EQ(F1().Label19->text(), AnalyzeFC::kStatusDone);
  EXPECT_EQ(TableRows(), 58u);
  // What the analysis drew: the trace and each meander's features on the firing-clamp tab, the features
  // against the true input on its two correlation charts, the measured current in the current window.
  EXPECT_GT(F1().LineSeries(1)->Count(), 400);    // "V", every 30th sample
  EXPECT_EQ(F1().PointSeries(3)->Count(), 58);    // "subV"
  EXPECT_EQ(F1().PointSeries(7)->Count(), 58);    // "subV" against I
  EXPECT_EQ(F1().PointSeries(7)->XValue(0), 40);  // the recording's I
  EXPECT_EQ(F1().Series(13)->Count(), 58);        // "PulseV-VT" against I
  EXPECT_EQ(F1().PointSeries(1)->Count(), 58);    // "subV" against G
  EXPECT_EQ(F1().PointSeries(1)->XValue(0), 2);   // the recording's g
  EXPECT_EQ(F1().Series(12)->Count(), 0);         // "VT" is not checked
  EXPECT_GT(F1().Series(30)->Count(), 0);         // "Markers"
  // The labels and the list the analysis writes to: the flaws under "Mark a pulse as a flaw", and the
  // "Lost parameters" list showing the recording's own stimulus formula (0, not the default 1).
  EXPECT_EQ(F1().Label22->text(), QString("Number of flaws=%1").arg(AnalyzeFC::FlawCount, 3));
  EXPECT_EQ(F1().ComboBox3->currentIndex(), 0);
  EXPECT_EQ(FCOptions::Form1.LostParameterItem, 0);
  for (auto s : {FCOptions::Series::Ireal, FCOptions::Series::Pointer}) {
    TChartSeries* shown = FiringClampSeries(W(), s);
    ASSERT_NE(shown, nullptr);
    EXPECT_GT(shown->Count(), 0);
  }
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

// The batch lets window messages through at every status; what the user does meanwhile arrives there. These
// tests act from that hook, at the batch's first status, as the user's click or typing would.
class BatchInterrupted : public ViewerFixture {
 protected:
  void SetUp() override {
    ViewerFixture::SetUp();
    ASSERT_FALSE(RCCell::WriteRecording(1, 40, 2, 400).empty());
    ASSERT_FALSE(RCCell::WriteRecording(2, 0, 0, 400).empty());
    ResetAcquisitionState();
    Start();
    F1().SetCalibrateMode();
    W().ProcessEventsHook = [this] {
      const QString status = F1().Label19->text();
      if (status == AnalyzeFC::kStatusRead && status != lastStatus) ++batchesRead;
      lastStatus = status;
      if (AnalyzeFC::FiringClampBatchRunning() && duringBatch) std::exchange(duringBatch, {})();
    };
  }
  std::function<void()> duringBatch;
  QString lastStatus;
  int batchesRead = 0;
};

TEST_F(BatchInterrupted, ListClicksDuringABatchRunOnceAfterIt) {
  duringBatch = [this] {
    ClickRow(1);
    ClickRow(1);
  };
  ClickRow(0);
  EXPECT_EQ(batchesRead, 2);  // the click's batch and one rerun for both clicks made meanwhile
  EXPECT_EQ(TableRows(), 2u * 58u);
  EXPECT_EQ(F1().Label19->text(), AnalyzeFC::kStatusDone);
  EXPECT_EQ(Reading::RecordingNames[1], W().Form4->Names()[1]);  // the rerun read the row clicked meanwhile
  EXPECT_FALSE(AnalyzeFC::FiringClampBatchRunning());
  EXPECT_FALSE(Main::RunInProgress());
}

TEST_F(BatchInterrupted, AToleranceChangeDuringABatchRerunsItWithoutAppending) {
  duringBatch = [this] { F1().DDSpinEdit31->SetValue(0.02); };  // "eps"
  ClickRow(0);
  EXPECT_EQ(batchesRead, 2);
  EXPECT_EQ(TableRows(), 58u);
  // Nor does a change made while nothing runs, although the mode is Calibrate; that batch runs with it.
  double maxIter = 0;
  duringBatch = [&] { maxIter = FCOptions::Form1.MaxIter; };
  F1().DDSpinEdit33->SetValue(300);  // "max iteration number"
  EXPECT_EQ(maxIter, 300);
  EXPECT_EQ(batchesRead, 3);
  EXPECT_EQ(TableRows(), 58u);
  EXPECT_EQ(F1().Label19->text(), AnalyzeFC::kStatusDone);
}

TEST_F(BatchInterrupted, TheWizardsRequestDuringABatchIsRefused) {
  AnalyzeFC::BatchOutcome wizard;
  duringBatch = [&] { wizard = ProcessSelectedFilesForWizard(W()); };
  ClickRow(0);
  EXPECT_EQ(wizard.stop, AnalyzeFC::BatchStop::Busy);
  EXPECT_EQ(batchesRead, 1);
  EXPECT_EQ(TableRows(), 58u);
}

// The analysis reads the main window's firing-clamp and Approximate_FC controls as they show.
TEST_F(ViewerFixture, TheFiringClampControlsReachTheAnalysis) {
  Start();
  F1().DDSpinEdit9->SetValue(8);  // "z1=V": dVdt
  F1().ComboBox4->setCurrentIndex(FCOptions::kPlane);
  F1().CheckBox14->setChecked(true);  // "Align to stimuli"
  F1().CheckBox3->setChecked(true);   // "VT" against I
  F1().ComboBox5->setCurrentIndex(FCOptions::kTauGAfterEstimation);
  F1().DDSpinEdit38->SetValue(20);  // "Meander pos. pulse understimation, pA "
  F1().DDSpinEdit25->SetValue(70);  // "Exclude initial"
  const FCOptions::FiringClampOptions& o = FCOptions::Form1;
  EXPECT_EQ(o.TypeZ1, 8);
  EXPECT_EQ(o.Form, FCOptions::kPlane);
  EXPECT_TRUE(o.AlignToStimuli);
  EXPECT_TRUE(o.PlotAgainstI[FCOptions::kCorrVT]);
  EXPECT_FALSE(o.PlotAgainstG[FCOptions::kCorrVT]);
  EXPECT_EQ(o.Compensation, FCOptions::kTauGAfterEstimation);
  EXPECT_EQ(o.SaturationUnder, 20);
  EXPECT_EQ(o.ExcludeInitial, 70);
  EXPECT_EQ(o.TypeZ2, 4);  // untouched controls keep their defaults
  EXPECT_EQ(o.Eps, 0.01);
}

// "Approximate" on the Approximate_FC tab shows the two fitted equations in its "z1=" and "z2=" labels.
TEST_F(ViewerFixture, ApproximateShowsTheEquationsInTheTabsLabels) {
  std::string table;
  for (double I : {-40.0, 0.0, 40.0, 80.0})
    for (double G : {0.0, 2.0, 4.0}) {
      const double row[] = {I, G, -60, 10 + 0.01 * I, -70 + 0.1 * I - 2 * G, -40, 2, 1};
      ASSERT_TRUE(FCFiles::AppendRow(table, row));
    }
  WriteText(AnalyzeFC::kCalibrationTable, table);
  Start();
  F1().Button8->click();
  EXPECT_TRUE(F1().Label24->text().startsWith("z1=(")) << F1().Label24->text().toStdString();
  EXPECT_TRUE(F1().Label25->text().startsWith("z2=(")) << F1().Label25->text().toStdString();
  EXPECT_TRUE(F1().Label24->text().endsWith("+(-70.000)")) << F1().Label24->text().toStdString();
}

// The estimations window as the program builds it: its scale button follows the firing-clamp chart of the
// main window, and what it has to say reaches the warnings window.
TEST_F(ViewerFixture, TheEstimationsWindowReachesTheMainWindowAndTheWarnings) {
  Start();
  auto* form5 = dynamic_cast<TForm5*>(W().Form5.get());
  ASSERT_NE(form5, nullptr);
  F1().Chart5->BottomAxis().SetMinMax(100, 300);
  form5->Button11->click();
  for (TChart* c : {form5->Chart1, form5->Chart2}) {
    EXPECT_FALSE(c->BottomAxis().Automatic());
    EXPECT_DOUBLE_EQ(c->BottomAxis().Minimum(), 100);
    EXPECT_DOUBLE_EQ(c->BottomAxis().Maximum(), 300);
  }

  std::string row;
  const double values[] = {10, 1, 9, 1.1, 50, -60, 12, 0.5, 0.6, -70, -65};
  ASSERT_TRUE(FCFiles::AppendRow(row, values));
  WriteText(EstimateFC::kEstimatesFile, row);
  form5->DDSpinEdit10->SetValue(0);  // "dt_av ,ms=" of 0 has no bins
  form5->Button1->click();
  EXPECT_TRUE(W().Form7->Memo1->toPlainText().contains("dt_av"))
      << W().Form7->Memo1->toPlainText().toStdString();
}

// The estimations window's corrections reach the reconstruction through every sweep read: a read must not
// put the options' zeros in their place.
TEST_F(ViewerFixture, TheEstimationsWindowsCorrectionsSurviveASweepRead) {
  ASSERT_FALSE(WriteRecording(1, 40).empty());
  Start();
  auto* form5 = dynamic_cast<TForm5*>(W().Form5.get());
  ASSERT_NE(form5, nullptr);
  form5->DDSpinEdit1->SetValue(-12);   // "Junction potential"
  form5->DDSpinEdit5->SetValue(3);     // "Offset current"
  form5->DDSpinEdit4->SetValue(0.5);   // "Offset cond."
  form5->DDSpinEdit6->SetValue(0.25);  // "w to filter z1,z2"
  ClickRow(0);
  ASSERT_EQ(Init::NumberOfSweeps, 1);
  EXPECT_EQ(Init::FC.JunctionV, -12);
  EXPECT_EQ(Init::FC.OffsetI, 3);
  EXPECT_EQ(Init::FC.OffsetG, 0.5);
  EXPECT_EQ(Init::FC.FilterW, 0.25);
}

// A recording that is not estimated after an estimated one: the estimations window used to keep the first
// one's estimates and averages beside the second one's true input, under a status that names the second.
// Whether the estimation is refused ("w to filter z1,z2" outside (-1, 1)), the approximation finds no table
// or "Approximate" is off, it now shows the second one's true input alone.
// Twelve calibration recordings of the RC cell, calibrated, then two longer recordings to estimate: X (30 pA,
// 2.5 nS, row 12 of the list) and Y (80 pA, 1 nS, row 13), the viewer in approximate mode.
class TwoRecordingsAfterACalibration : public ViewerFixture {
 protected:
  void SetUp() override {
    ViewerFixture::SetUp();
    int trace = 0;
    for (double I : {-40.0, 0.0, 40.0, 80.0})
      for (double g : {0.0, 2.0, 4.0}) ASSERT_FALSE(RCCell::WriteRecording(++trace, I, g, 400).empty());
    estimated = RCCell::WriteRecording(++trace, 30, 2.5, 2000);
    second = RCCell::WriteRecording(++trace, 80, 1, 2000);
    ASSERT_FALSE(estimated.empty() || second.empty());
    ResetAcquisitionState();
    Start();
    F1().SetCalibrateMode();
    for (int row = 0; row < 12; ++row) W().Form4->ListBox1->item(row)->setSelected(true);
    ASSERT_EQ(RunViewerFiringClampBatch(W()).rowsAppended, 696);
    W().Form4->ListBox1->clearSelection();
    F1().SetApproximateMode();
    form5 = dynamic_cast<TForm5*>(W().Form5.get());
    ASSERT_NE(form5, nullptr);
  }
  std::string estimated, second;
  TForm5* form5 = nullptr;
};

TEST_F(TwoRecordingsAfterACalibration, ARecordingNotEstimatedShowsNothingOfThePreviousRecordingsEstimates) {
  const std::string kept = std::string(AnalyzeFC::kCalibrationTable) + ".kept";

  struct Case {
    std::string status;
    std::function<void()> set, undo;
  };
  const Case cases[] = {
      {"\"" + second + "\" was not estimated", [&] { form5->DDSpinEdit6->SetValue(1.5); },
       [&] { form5->DDSpinEdit6->SetValue(0); }},
      {AnalyzeFC::kStatusApproximation, [&] { std::rename(AnalyzeFC::kCalibrationTable, kept.c_str()); },
       [&] { std::rename(kept.c_str(), AnalyzeFC::kCalibrationTable); }},
      {AnalyzeFC::kStatusDone, [&] { F1().CheckBox12->setChecked(false); },
       [&] { F1().CheckBox12->setChecked(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    ClickRow(12);
    ASSERT_EQ(F1().Label19->text(), AnalyzeFC::kStatusDone) << W().Form7->Memo1->toPlainText().toStdString();
    ASSERT_TRUE(form5->isVisible());
    ASSERT_GT(form5->Series[1]->Count(), 300);
    ASSERT_GT(form5->Series[7]->Count(), 1);
    ASSERT_NEAR(form5->Series[5]->YValue(form5->Series[5]->Count() / 2), 30, 1e-6);

    c.set();
    ClickRow(13);
    c.undo();
    EXPECT_EQ(F1().Label19->text().toStdString(), c.status);
    for (std::size_t k = 1; k <= 17; ++k) {
      if (k == 5 || k == 6) continue;
      EXPECT_EQ(form5->Series[k]->Count(), 0)
          << "Series" << k << " " << form5->Series[k]->Title().toStdString();
    }
    ASSERT_GT(form5->Series[5]->Count(), 0);
    EXPECT_NEAR(form5->Series[5]->YValue(form5->Series[5]->Count() / 2), 80, 1e-6);  // its own true input
    EXPECT_NEAR(form5->Series[6]->YValue(form5->Series[6]->Count() / 2), 1, 1e-6);
  }
}

// After a batch over several recordings the last one is current: "Smpl", the file name, the charts and the
// statistics all describe it. The charts and "Smpl" used to stay on the first while the current sweep (and
// the file name) were the last's, so the statistics described a recording other than the one drawn.
TEST_F(ViewerFixture, ABatchOverSeveralRecordingsLeavesTheLastOneShown) {
  WriteRecording(1, 10);
  const std::string second = WriteRecording(2, 40);
  Start();
  ClickRow(0);
  ClickRow(1, Qt::ShiftModifier);
  ASSERT_EQ(Init::NumberOfSweeps, 2);
  EXPECT_EQ(Init::CurrentSweep, 2);
  EXPECT_EQ(F1().DDSpinEdit2->GetValue(), 2);
  EXPECT_EQ(F1().Label7->text(), QString::fromStdString(second));
  TChartSeries* ireal = F1().Series(2);  // the measured current: 0.9 of the stimulus
  ASSERT_GT(ireal->Count(), 0);
  double highest = -1e9;
  for (int i = 0; i < ireal->Count(); ++i) highest = std::max(highest, ireal->YValue(i));
  EXPECT_DOUBLE_EQ(highest, 36);
}

// "Average" reads "TrueAndEstimated_I_G.dat" back. After a recording that was analysed but not estimated (the
// estimation refused, "Approximate" off, or calibrating) the file still holds the recording estimated
// before; its rows used to be drawn beside the per-sample true input of the one analysed last. Now that true
// input is taken away, with a word; after an estimated recording it stays.
TEST_F(TwoRecordingsAfterACalibration, AverageDrawsNoOtherRecordingsTrueInputBesideTheFilesEstimates) {
  auto middle = [](TChartSeries* s) { return s->YValue(s->Count() / 2); };
  const QString told = "holds the estimates of a recording other than the one analysed last";

  struct Case {
    const char* name;
    std::function<void()> set, undo;
  };
  const Case cases[] = {
      {"refused", [&] { form5->DDSpinEdit6->SetValue(1.5); }, [&] { form5->DDSpinEdit6->SetValue(0); }},
      {"not approximating", [&] { F1().CheckBox12->setChecked(false); },
       [&] { F1().CheckBox12->setChecked(true); }},
      {"calibrating", [&] { F1().SetCalibrateMode(); }, [&] { F1().SetApproximateMode(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClickRow(12);  // estimated: I = 30 pA, G = 2.5 nS
    ASSERT_EQ(F1().Label19->text(), AnalyzeFC::kStatusDone);
    W().Form7->Memo1->clear();
    form5->Button1->click();
    ASSERT_GT(form5->Series[5]->Count(), 0);  // its own true input stays beside its own estimates
    EXPECT_NEAR(middle(form5->Series[5]), 30, 1e-6);
    EXPECT_FALSE(W().Form7->Memo1->toPlainText().contains(told));

    c.set();
    ClickRow(13);  // analysed, not estimated: I = 80 pA, G = 1 nS
    c.undo();
    ASSERT_NEAR(middle(form5->Series[5]), 80, 1e-6);
    form5->Button1->click();
    ASSERT_GT(form5->Series[1]->Count(), 300);  // the file's estimates, of the recording estimated
    EXPECT_NEAR(middle(form5->Series[1]), 30, 3);
    EXPECT_NEAR(middle(form5->Series[3]), 30, 1e-3);  // and the file's own true input
    EXPECT_EQ(form5->Series[5]->Count(), 0);
    EXPECT_EQ(form5->Series[6]->Count(), 0);
    EXPECT_TRUE(W().Form7->Memo1->toPlainText().contains(told))
        << W().Form7->Memo1->toPlainText().toStdString();
  }
}

// "Average" reads the "TrueAndEstimated_I_G.dat" of the directory it is pressed in. Estimated here, the
// recording's true input stays beside this directory's file, also after a visit elsewhere; in another cell
// directory that file is another recording's, and the true input drawn here used to stay beside its rows
// with no word.
TEST_F(TwoRecordingsAfterACalibration, AverageInAnotherCellDirectoryDrawsNoTrueInputOfThisOne) {
  namespace fs = std::filesystem;
  auto middle = [](TChartSeries* s) { return s->YValue(s->Count() / 2); };
  const QString told = "holds the estimates of a recording other than the one analysed last";
  const fs::path here = fs::current_path();
  const fs::path other = here / "OtherCell";
  fs::create_directory(other);
  std::string rows;
  for (int k = 1; k <= 20; ++k) {
    const double row[] = {80, 1, 79, 1.1, 50.0 * k, -60, 12, 0.5, 0.6, -70, -65};
    ASSERT_TRUE(FCFiles::AppendRow(rows, row));
  }
  WriteText((other / EstimateFC::kEstimatesFile).string(), rows);

  ClickRow(12);  // estimated: I = 30 pA, G = 2.5 nS
  ASSERT_EQ(F1().Label19->text(), AnalyzeFC::kStatusDone);
  ASSERT_TRUE(F1().EnterDirectory(other.string(), true));
  ASSERT_TRUE(F1().EnterDirectory(here.string(), true));
  W().Form7->Memo1->clear();
  form5->Button1->click();
  EXPECT_NEAR(middle(form5->Series[1]), 30, 3);
  ASSERT_GT(form5->Series[5]->Count(), 0);
  EXPECT_NEAR(middle(form5->Series[5]), 30, 1e-6);
  EXPECT_FALSE(W().Form7->Memo1->toPlainText().contains(told));

  ASSERT_TRUE(F1().EnterDirectory(other.string(), true));
  form5->Button1->click();
  EXPECT_EQ(form5->Series[1]->Count(), 20);  // the other directory's estimates, with their own true input
  EXPECT_NEAR(middle(form5->Series[1]), 79, 1e-9);
  EXPECT_NEAR(middle(form5->Series[3]), 80, 1e-9);
  EXPECT_EQ(form5->Series[5]->Count(), 0);
  EXPECT_EQ(form5->Series[6]->Count(), 0);
  EXPECT_TRUE(W().Form7->Memo1->toPlainText().contains(told))
      << W().Form7->Memo1->toPlainText().toStdString();
}

// X, Y and a current-clamp recording Z estimated on the Approximate_FC page: Z used to be passed over without
// a word, the status saying "Done", the main window naming Z and the estimations window showing Y's
// estimates beside Y's true input.
TEST_F(TwoRecordingsAfterACalibration, ACurrentClampRecordingEstimatedLastIsNamedAndNothingOfYStays) {
  const std::string z = WriteRecording(15, 40);
  ASSERT_TRUE(F1().EnterDirectory(std::filesystem::current_path().string(), true));  // the list with Z
  F1().PageControl1->setCurrentIndex(Unit1::kApproximate);
  for (int row : {12, 13, 14}) W().Form4->ListBox1->item(row)->setSelected(true);
  W().Form7->Memo1->clear();
  const AnalyzeFC::BatchOutcome out = RunViewerFiringClampBatch(W());
  const std::string said = "\"" + z + "\" is not a firing-clamp recording";
  EXPECT_EQ(out.estimated, 2);
  EXPECT_FALSE(out.Completed());
  EXPECT_EQ(F1().Label19->text().toStdString(), said);
  EXPECT_EQ(W().Form7->Memo1->toPlainText().toStdString(), said + ": nothing was estimated.");
  EXPECT_EQ(F1().Label7->text().toStdString(), z);
  for (std::size_t k = 1; k <= 17; ++k)
    EXPECT_EQ(form5->Series[k]->Count(), 0)
        << "Series" << k << " " << form5->Series[k]->Title().toStdString();
}

// A last recording that is read but whose meander cannot be rebuilt (meander rate 0) is still the one shown
// and current: its name is on show, so are its samples.
TEST_F(ViewerFixture, ALastRecordingWithoutAMeanderIsShownAsWellAsCurrent) {
  ASSERT_FALSE(RCCell::WriteRecording(1, 40, 2, 400).empty());
  std::string why;
  const std::string noRate = RCCell::WriteRecording(2, 0, 0, 400, &why, true, 0);
  ASSERT_FALSE(noRate.empty()) << why;
  ResetAcquisitionState();
  Start();
  F1().SetCalibrateMode();
  for (int row = 0; row < 2; ++row) W().Form4->ListBox1->item(row)->setSelected(true);
  const AnalyzeFC::BatchOutcome out = RunViewerFiringClampBatch(W());
  ASSERT_EQ(Init::NumberOfSweeps, 2);
  EXPECT_EQ(out.rowsAppended, 58);  // the first one's rows; the second is skipped
  EXPECT_EQ(out.failed, 1);
  EXPECT_EQ(Init::CurrentSweep, 2);
  EXPECT_EQ(F1().DDSpinEdit2->GetValue(), 2);
  EXPECT_EQ(F1().Label7->text(), QString::fromStdString(noRate));
}
