// The format box switched to the other laboratory's old tables and back: what the F-I analysis and "Smpl"
// then work on is the recordings chosen in the list of files, never a sweep count or names of another read.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <fstream>
#include <sstream>

#include "ViewerFixture.h"
#include "platform/chart/TChart.h"
#include "viewer/DDSpinEdit.h"
#include "viewer/Unit13.h"
#include "viewer/Unit3.h"
#include "viewer/Unit7.h"

namespace {

// The lines of a result file of the current directory.
std::vector<std::string> Lines(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The current (I/G_L, second prefix field) of each line of "out_Rate.dat".
std::vector<double> RateLineCurrents() {
  std::vector<double> currents;
  for (const std::string& line : Lines("out_Rate.dat")) {
    std::istringstream fields(line);
    double g = 0, i = 0;
    fields >> g >> i;
    currents.push_back(i);
  }
  return currents;
}

enum class TableRead { SweepShown, HeaderOnly, Cancelled };

struct RoundTrip {
  const char* name;
  int format;  // item of the format box: 0 old, 1 new
  TableRead read;
  // Whether the recording chosen before the round trip is still the one analysed afterwards (only when no
  // table was read at all).
  bool selectionKept;
};

class DataFormatRoundTrip : public ViewerFixture, public ::testing::WithParamInterface<RoundTrip> {
 protected:
  void TearDown() override {
    Init::VoltageFileName.clear();
    Init::CurrentFileName.clear();
    Init::HeaderFileName.clear();
    Init::GESequenceFileName.clear();
    ViewerFixture::TearDown();
  }
  void ChooseFormat(int item) {
    F1().ComboBox2->setCurrentIndex(item);
    F1().ComboBox2Change();
  }
  QString Warnings() { return W().Form7->Memo1->toPlainText(); }
  // The old format chosen afresh, its voltage table (copied into the cell directory) picked in the dialog:
  // the header is read in place of the recording shown.
  void ReadTheOldTablesHeader() {
    Init::VoltageFileName.clear();
    Init::CurrentFileName.clear();
    Init::HeaderFileName.clear();
    const std::string table = (dir_ / "cell5_gst_voltage.txt").string();
    F1().ProgramHooks.ChooseFile = [table](const std::string&) { return table; };
    ChooseFormat(0);
  }
};

}  // namespace

// Recordings A, B, C chosen, then D alone; a table format chosen (the old tables have 3 sweeps, the new 2)
// and, in some cases, its sweep 2 shown through "Smpl"; back in Clampdeck's format "F_I_curves" must not
// analyse B and C again (nor stop at a sweep 4 the old header counted).
TEST_P(DataFormatRoundTrip, FICurvesAndSmplWorkOnTheChosenRecordingsOnly) {
  const RoundTrip c = GetParam();
  WriteRecording(1, 10);                        // A: I/G_L 2
  WriteRecording(2, 20);                        // B: 4
  WriteRecording(3, 30);                        // C: 6
  const std::string d = WriteRecording(4, 40);  // D: 8
  Start();
  ClickRow(0);
  ClickRow(2, Qt::ShiftModifier);
  ASSERT_EQ(Init::NumberOfSweeps, 3);
  ClickRow(3);
  ASSERT_EQ(Init::NumberOfSweeps, 1);
  ASSERT_EQ(F1().Label7->text(), QString::fromStdString(d));
  // Sweeps 2 and 3 are no longer chosen: nothing names them as B and C any more.
  EXPECT_EQ(Reading::RecordingNames[2], "");
  EXPECT_EQ(Reading::RecordingNames[3], "");

  Init::VoltageFileName.clear();
  Init::CurrentFileName.clear();
  Init::HeaderFileName.clear();
  Init::GESequenceFileName.clear();
  // The tables lie in the cell directory: choosing them leaves it the current directory.
  for (const char* part : {"voltage", "current", "header"}) {
    const std::string file = std::string("cell5_gst_") + part + ".txt";
    std::filesystem::copy_file(std::string(CD_TEST_DATA_DIR) + "/brenk/cell5_gst/" + file, dir_ / file);
  }
  std::filesystem::copy(std::string(CD_TEST_DATA_DIR) + "/brenk/cell7.gs1", dir_ / "cell7.gs1");
  const std::string table = (dir_ / "cell5_gst_voltage.txt").string();
  const std::string tables = (dir_ / "cell7.gs1").string();
  const bool cancel = c.read == TableRead::Cancelled;
  F1().ProgramHooks.ChooseFile = [cancel, &table](const std::string&) { return cancel ? "" : table; };
  F1().ProgramHooks.ChooseDirectory = [cancel, &tables](const std::string&, const std::string&) {
    return cancel ? "" : tables;
  };
  ChooseFormat(c.format);
  if (c.read == TableRead::SweepShown) {
    F1().DDSpinEdit2->SetValue(2);
    ASSERT_EQ(Init::NumberOfSweeps, c.format == 0 ? 3 : 2);  // the tables' columns
    ASSERT_EQ(Init::CurrentSweep, 2);
  }
  ChooseFormat(2);
  ASSERT_EQ(std::filesystem::current_path(), dir_);

  // "Smpl" 3 must not bring back C (nor a sweep of the table).
  F1().DDSpinEdit2->SetValue(3);
  EXPECT_LE(Init::NumberOfSweeps, 1);
  EXPECT_NE(Init::CurrentSweep, 3);
  EXPECT_EQ(F1().DDSpinEdit2->GetValue(), 1);

  F1().FIcurves1->trigger();
  if (c.selectionKept) {
    EXPECT_EQ(RateLineCurrents(), std::vector<double>{8.0});
  } else {
    // The table's read replaced the recordings chosen: nothing is analysed, and the user is asked to choose.
    EXPECT_EQ(RateLineCurrents(), std::vector<double>{});
    EXPECT_TRUE(Warnings().contains("list of files")) << Warnings().toStdString();
    EXPECT_FALSE(Warnings().contains("could not be read")) << Warnings().toStdString();
    EXPECT_EQ(F1().Series(1)->Count(), 0);  // the table's sweep is no longer shown as a recording's
    ClickRow(3);
    ASSERT_EQ(F1().Label7->text(), QString::fromStdString(d));
    F1().FIcurves1->trigger();
    EXPECT_EQ(RateLineCurrents(), std::vector<double>{8.0});
  }
  EXPECT_FALSE(Warnings().contains("stopped")) << Warnings().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Tables, DataFormatRoundTrip,
                         ::testing::Values(RoundTrip{"OldSweepShown", 0, TableRead::SweepShown, false},
                                           RoundTrip{"OldHeaderOnly", 0, TableRead::HeaderOnly, false},
                                           RoundTrip{"OldCancelled", 0, TableRead::Cancelled, true},
                                           RoundTrip{"NewSweepShown", 1, TableRead::SweepShown, false},
                                           RoundTrip{"NewHeaderOnly", 1, TableRead::HeaderOnly, false}),
                         [](const ::testing::TestParamInfo<RoundTrip>& i) {
                           return std::string(i.param.name);
                         });

// The old format's header gives the analysis window (200 to 700 ms here) and the nominal input: a Clampdeck
// recording still on the charts would be analysed with them, so none stays shown for the statistics or the
// phase plane.
TEST_F(DataFormatRoundTrip, TheTablesHeaderLeavesNoRecordingShownForTheStatisticsOrThePhasePlane) {
  const std::string d = WriteRecording(1, 40, 16001);  // 800 ms
  for (const char* part : {"voltage", "current", "header"}) {
    const std::string file = std::string("cell5_gst_") + part + ".txt";
    std::filesystem::copy_file(std::string(CD_TEST_DATA_DIR) + "/brenk/cell5_gst/" + file, dir_ / file);
  }
  Start();
  ClickRow(0);
  ASSERT_EQ(F1().Label7->text(), QString::fromStdString(d));
  F1().Analizestatistics1->trigger();
  ASSERT_FALSE(Warnings().contains("no statistics")) << Warnings().toStdString();
  auto* form13 = dynamic_cast<TForm13*>(W().Form13.get());
  ASSERT_NE(form13, nullptr);
  ASSERT_TRUE(form13->Label2->text().startsWith(" Mean = ")) << form13->Label2->text().toStdString();
  F1().TabSheet3Show();
  ASSERT_GT(F1().Series(10)->Count(), 0);  // "I vs. V" inside the recording's window

  ReadTheOldTablesHeader();
  ASSERT_DOUBLE_EQ(Init::WindowStart, 200);
  EXPECT_EQ(Init::CurrentSweep, 0);
  EXPECT_EQ(F1().Series(1)->Count(), 0);
  EXPECT_EQ(F1().Label7->text(), "");
  F1().TabSheet3Show();
  EXPECT_EQ(F1().Series(10)->Count(), 0);
  EXPECT_EQ(F1().Series(11)->Count(), 0);
  F1().Analizestatistics1->trigger();
  EXPECT_TRUE(Warnings().contains("No sweep with a sample interval is shown: no statistics."))
      << Warnings().toStdString();
  // The statistics window shows no pass any more: the last one was of the recording no longer shown.
  EXPECT_EQ(form13->Label2->text(), " Mean= ");
  EXPECT_EQ(form13->Series2->Count(), 0);
  // Its own sweeps are shown and analysed as before.
  F1().DDSpinEdit2->SetValue(2);
  EXPECT_EQ(Init::CurrentSweep, 2);
  EXPECT_GT(F1().Series(1)->Count(), 0);
}

// "SuperimposeV" folds the sweep shown: with the charts cleared by the tables' header it used to lay the
// Clampdeck recording the store still held (sweep 1) into "Form3" and make it current again.
TEST_F(DataFormatRoundTrip, SuperimposeVFoldsTheSweepShownOnly) {
  WriteRecording(1, 40);
  for (const char* part : {"voltage", "current", "header"}) {
    const std::string file = std::string("cell5_gst_") + part + ".txt";
    std::filesystem::copy_file(std::string(CD_TEST_DATA_DIR) + "/brenk/cell5_gst/" + file, dir_ / file);
  }
  Start();
  ClickRow(0);
  TChartSeries* folded = W().Form3->Series1;
  F1().SuperimposeV1->trigger();
  ASSERT_GT(folded->Count(), 1000);  // the recording's samples

  ReadTheOldTablesHeader();
  ASSERT_EQ(Init::CurrentSweep, 0);
  F1().SuperimposeV1->trigger();
  EXPECT_EQ(folded->Count(), 0);
  EXPECT_EQ(Init::CurrentSweep, 0);
  EXPECT_TRUE(Warnings().contains("No sweep is shown: nothing is superimposed.")) << Warnings().toStdString();

  F1().DDSpinEdit2->SetValue(2);  // a sweep of the tables, shown
  ASSERT_EQ(Init::CurrentSweep, 2);
  F1().SuperimposeV1->trigger();
  EXPECT_EQ(folded->Count(), Init::SweepLength[2]);
  EXPECT_EQ(Init::CurrentSweep, 2);
}
