/*
 * Tests the current window and the data-file choosers. TForm6 finds stimulation artifacts in sweep
 * 1 of the shared sweep matrix, draws them and writes a .stim file; its other buttons copy the
 * voltage chart's time axis, return to automatic scaling, or copy the chart to the clipboard.
 * ChooseOldFormatFiles and ChooseNewFormatDirectory set the Init file names, DataDir, the working
 * directory and the combo box selection from a dialog's answer. The tests share that Init state,
 * so each one clears what it set before the next test reads it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "BrenkChooser.h"
#include "BrenkFormats.h"
#include "DDSpinEdit.h"
#include "Init.h"
#include "Reading.h"
#include "TChart.h"
#include "Unit6.h"

namespace {

namespace fs = std::filesystem;

// Members are initialized in declaration order, so `old` is taken before `dir` exists or the
// working directory changes. The constructor first removes whatever a crashed earlier run with the
// same process id left behind.
struct InScratchDirectory {
  fs::path old = fs::current_path();
  fs::path dir = fs::temp_directory_path() / ("cd_form6_test_" + std::to_string(::getpid()));
  InScratchDirectory() {
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  ~InScratchDirectory() {
    // Going back to `old` before removing `dir` keeps later tests out of a deleted working
    // directory.
    fs::current_path(old);
    fs::remove_all(dir);
  }
};

// Sweep 1: 10 s at 0.05 ms with artifacts at 250 + 500 k ms.
void StoreStimulatedSweep(Init::SweepSource source) {
  // Samples 0..200000 are 200001 values of 20 pA. A 1500 pA artifact is added every 10000 samples
  // from 5000 to 195000, which is 20 artifacts. At 0.05 ms per sample, sample 5000 is 250 ms and
  // each step is 500 ms.
  double* ireal = Init::SweepMatrix.Plane(Init::kPlaneIreal, 1);
  std::fill_n(ireal, 200001, 20.0);
  for (int i = 5000; i <= 200000; i += 10000) ireal[i] += 1500;
  Init::SweepLength[1] = 200000;
  Init::SweepSources[1] = source;
  Init::SweepDt = 0.00005;
  Init::CurrentSweep = 1;
}

std::string ReadText(const std::string& path) {
  // The file is read in binary mode so the "\r\n" line ends are compared as written. A missing
  // file gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Form6, ControlsAsTheWindowDefinesThem) {
  TForm6 form;
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), "Form6: current");
  EXPECT_EQ(form.DDSpinEdit1->text().trimmed(), "5000.00");
  EXPECT_EQ(form.DDSpinEdit2->text().trimmed(), "2.00");
  EXPECT_EQ(form.DDSpinEdit1->Increment, 1);
  EXPECT_EQ(form.DDSpinEdit2->Increment, 1);
  EXPECT_EQ(form.Button1->text(), "Find stimulation artifacts");
  EXPECT_EQ(form.Button11->text(), "Adjust scales to voltage plot");
  EXPECT_EQ(form.Button14->text(), "Auto");
  EXPECT_EQ(form.Button21->text(), "CopyToBMP");
  EXPECT_EQ(form.LineSeries3->Title(), "Ireal");
  EXPECT_EQ(form.PointSeries6->Title(), "Pointer");
  EXPECT_EQ(form.Series2->Title(), "Iextract");
  EXPECT_EQ(form.Series1->Title(), "Stimuli");
  EXPECT_EQ(form.Chart6->LeftAxis().Title(), "pA");
  EXPECT_EQ(form.Chart6->BottomAxis().Title(), "ms");
  EXPECT_EQ(form.findChildren<QLabel*>().size(), 3);  // two captions and the status line
}

TEST(Form6, TheButtonFindsTheStimuliDrawsThemAndWritesTheStimFile) {
  InScratchDirectory scratch;
  Init::SweepMatrix.Clear();
  Reading::RecordingNames[1] = "9_8_7_trace1_Err0.cc";
  StoreStimulatedSweep(Init::SweepSource::Recording);
  TForm6 form;
  int passes = 0;
  bool buttonOffMeanwhile = true;
  // The hook runs on each pass while the search works. `buttonOffMeanwhile` stays true only if
  // Button1 was disabled on every one of those passes.
  form.ProcessEvents = [&] {
    ++passes;
    buttonOffMeanwhile = buttonOffMeanwhile && !form.Button1->isEnabled();
  };
  form.Button1->click();
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(buttonOffMeanwhile);
  EXPECT_GE(passes, 5);
  EXPECT_TRUE(form.Button1->isEnabled());
  EXPECT_EQ(form.DDSpinEdit1->text().trimmed(), "5000.00");
  EXPECT_EQ(form.Series2->Count(), 200001);
  // The last sample, 200000, times 0.05 ms is 10000 ms.
  EXPECT_DOUBLE_EQ(form.Series2->XValue(200000), 10000);
  ASSERT_EQ(form.Series1->Count(), 20);
  for (int k = 0; k < 20; ++k) {
    EXPECT_NEAR(form.Series1->XValue(k), 250 + 500.0 * k, 1e-9);
    EXPECT_EQ(form.Series1->YValue(k), 0);
  }
  const std::string stim = ReadText("9_8_7.stim");
  EXPECT_EQ(stim.substr(0, 22), "  250.000\r\n  750.000\r\n");
  // Each line, such as "  250.000\r\n", is 2 spaces, 7 digits and point, and 2 line-end bytes: 11
  // bytes, times 20 stimuli.
  EXPECT_EQ(stim.size(), 20u * 11);

  // A refused search says why and leaves the settings and the button as they were.
  form.DDSpinEdit2->SetValue(0);
  // A frequency of 0 is refused. StimCount still holding 20 shows the earlier result was not
  // replaced.
  form.Button1->click();
  EXPECT_TRUE(form.Button1->isEnabled());
  EXPECT_TRUE(form.StatusLabel->text().contains("frequency"));
  EXPECT_EQ(ExtracelStim::StimCount, 20);
  // These globals would otherwise carry this sweep and name into the next test.
  Reading::RecordingNames[1].clear();
  Init::SweepMatrix.Clear();
}

TEST(Form6, AdjustAutoAndCopy) {
  TForm6 form;
  TChart voltage;
  voltage.BottomAxis().SetAutomatic(false);
  voltage.BottomAxis().SetMinMax(100, 350);
  form.Button11->click();  // no voltage chart given: nothing happens
  EXPECT_TRUE(form.Chart6->BottomAxis().Automatic());
  form.VoltageAxis = [&] { return &voltage.BottomAxis(); };
  form.Button11->click();
  EXPECT_FALSE(form.Chart6->BottomAxis().Automatic());
  EXPECT_EQ(form.Chart6->BottomAxis().Minimum(), 100);
  EXPECT_EQ(form.Chart6->BottomAxis().Maximum(), 350);
  form.Button14->click();
  EXPECT_TRUE(form.Chart6->BottomAxis().Automatic());
  // The window gets a definite size before the chart is copied, and the clipboard is emptied first
  // so the image check sees only this copy.
  form.resize(400, 300);
  QGuiApplication::clipboard()->clear();
  form.Button21->click();
  EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());
}

class Chooser : public ::testing::Test {
 protected:
  // DataDir is set to "before" so the tests can tell whether a chooser changed it. The index is
  // set before the counter is connected, so this initial choice is not counted.
  void SetUp() override {
    Init::VoltageFileName = Init::CurrentFileName = Init::HeaderFileName = Init::GESequenceFileName = "";
    Init::DataDir = "before";
    combo.addItems({"/elsewhere", scratch.dir.string().c_str(), "/third"});
    combo.setCurrentIndex(0);
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [this] { ++changes; });
    // The relative path lands inside the scratch directory, because `scratch` is declared before
    // `combo` and was constructed first.
    fs::create_directories("cell5_gst");
  }
  void TearDown() override {
    Init::VoltageFileName = Init::CurrentFileName = Init::HeaderFileName = Init::GESequenceFileName = "";
  }
  InScratchDirectory scratch;
  QComboBox combo;
  int changes = 0;
  std::string asked;
};

TEST_F(Chooser, OldFormatTakesTheThreeNamesAndTheFilesDirectory) {
  const std::string voltage = (scratch.dir / "cell5_gst" / "cell5_gst_voltage.txt").string();
  BrenkDialogs dialogs{.ChooseFile = [&](const std::string& root) {
    asked = root;
    return voltage;
  }};
  std::string message;
  ASSERT_TRUE(ChooseOldFormatFiles(nullptr, &combo, dialogs, false, message)) << message;
  // The dialog opens at the combo box's current item.
  EXPECT_EQ(asked, "/elsewhere");
  EXPECT_EQ(Init::VoltageFileName, voltage);
  // The current and header names come from the chosen voltage name, in the same directory.
  EXPECT_EQ(Init::CurrentFileName, (scratch.dir / "cell5_gst" / "cell5_gst_current.txt").string());
  EXPECT_EQ(Init::HeaderFileName, (scratch.dir / "cell5_gst" / "cell5_gst_header.txt").string());
  EXPECT_EQ(Init::DataDir, (scratch.dir / "cell5_gst").string());
  EXPECT_EQ(fs::current_path(), scratch.dir / "cell5_gst");
  // Item 1 is chosen because the file's path lies under scratch.dir. `changes` staying 0 shows no
  // currentIndexChanged reached the counter.
  EXPECT_EQ(combo.currentIndex(), 1);  // the item the file lies under
  EXPECT_EQ(changes, 0);               // selected without entering it
}

TEST_F(Chooser, CancelsRefusalsAndTheBoxSelection) {
  std::string answer;
  BrenkDialogs dialogs{.ChooseFile = [&](const std::string&) { return answer; },
                       .ChooseDirectory =
                           [&](const std::string& caption, const std::string& root) {
                             asked = caption + "|" + root;
                             return answer;
                           }};
  std::string message;
  const fs::path here = fs::current_path();
  // Cancelled, a name that is no voltage table, a trace running: nothing changes.
  for (const std::string& a :
       {std::string(), (scratch.dir / "cell5_gst" / "cell5_gst_current.txt").string()}) {
    answer = a;
    EXPECT_FALSE(ChooseOldFormatFiles(nullptr, &combo, dialogs, false, message));
    // Only a cancelled, empty answer must fail here; for a non-empty answer the expression is
    // false whatever the call returns.
    EXPECT_FALSE(ChooseNewFormatDirectory(nullptr, &combo, dialogs, message) && a.empty());
    // The new-format call may have accepted the non-empty name, so the globals are cleared again
    // before the next answer.
    Init::VoltageFileName = Init::CurrentFileName = Init::HeaderFileName = Init::GESequenceFileName = "";
    Init::DataDir = "before";
  }
  answer = (scratch.dir / "cell5_gst" / "cell5_gst_voltage.txt").string();
  // A valid voltage file with a trace running is still refused, and the lines below show nothing
  // was touched.
  EXPECT_FALSE(ChooseOldFormatFiles(nullptr, &combo, dialogs, true, message));
  EXPECT_NE(message.find("trace is running"), std::string::npos);
  EXPECT_EQ(Init::VoltageFileName, "");
  EXPECT_EQ(Init::DataDir, "before");
  EXPECT_EQ(fs::current_path(), here);
  EXPECT_EQ(combo.currentIndex(), 0);

  // None of the first 20 items in the name: item 20 where there is one, else the selection stays.
  combo.clear();
  for (int i = 0; i < 21; ++i) combo.addItem(QString("/nowhere%1").arg(i));
  combo.setCurrentIndex(3);
  ASSERT_TRUE(ChooseOldFormatFiles(nullptr, &combo, dialogs, false, message));
  EXPECT_EQ(combo.currentIndex(), 20);
  // With only items 0..19 left and none matching, the selection stays at 3.
  combo.removeItem(20);
  combo.setCurrentIndex(3);
  ASSERT_TRUE(ChooseOldFormatFiles(nullptr, &combo, dialogs, false, message));
  EXPECT_EQ(combo.currentIndex(), 3);

  // The new format: a directory, its four names joined with "/".
  answer = "/data/cell7.gs1";
  ASSERT_TRUE(ChooseNewFormatDirectory(nullptr, &combo, dialogs, message));
  // The directory dialog opens at "/nowhere3", the item the previous call left selected.
  EXPECT_EQ(asked, "Directory for data-files|/nowhere3");
  EXPECT_EQ(Init::DataDir, "/data/cell7.gs1");
  EXPECT_EQ(Init::VoltageFileName, "/data/cell7.gs1/voltage.txt");
  EXPECT_EQ(Init::CurrentFileName, "/data/cell7.gs1/current.txt");
  EXPECT_EQ(Init::HeaderFileName, "/data/cell7.gs1/parameters.txt");
  EXPECT_EQ(Init::GESequenceFileName, "/data/cell7.gs1/GE_sequence.txt");
}

}  // namespace
