// The estimations window: its boxes feed the estimation's options and corrections, "show lines" and
// "Activate all curves" reach all seventeen series, "VL=" zeroes VL, and "Average" plots the file and gives
// "Align to stimuli" back whatever happens.
#include <gtest/gtest.h>

#include <QPushButton>
#include <utility>
#include <vector>

#include "AnalyzeFC.h"
#include "DDSpinEdit.h"
#include "EstimateFC.h"
#include "FCOptions.h"
#include "Init.h"
#include "TChart.h"
#include "Unit5.h"
#include "Unit5Form.h"
#include "platform/ui/ReachableOnScreen.h"
#include "platform/ui/ScreenFit.h"
#include "platform/ui/WindowPlacement.h"
#include "recordings/ScratchDirectory.h"
#include "viewer/ViewerOptionsKept.h"

namespace {

class Form5 : public ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    FCOptions::Form1 = {};
    FCOptions::Form5 = {};
    FCOptions::SetSink({});
  }
  ViewerOptionsKept options_;
  static void Estimates(int count) {
    using namespace AnalyzeFC;
    MeanderCount = count;
    for (std::size_t k = 1; k <= static_cast<std::size_t>(count); ++k) {
      MeanderTime[k] = 5.0 * static_cast<double>(k);
      MeanderTrueI[k] = 10;
      MeanderTrueG[k] = 1;
      MeanderEstI[k] = 12;
      MeanderEstG[k] = 2;
      MeanderZ1[k] = MeanderZ2[k] = MeanderGE[k] = MeanderGI[k] = 1;
    }
  }
};

TEST_F(Form5, BoxesFeedTheEstimationOptionsAndTheCorrections) {
  FCOptions::Form5.VI = 12345;
  TForm5 f;
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.windowTitle(), "Form5: Estimations_FC");
  const FCOptions::EstimationOptions d;
  const FCOptions::EstimationOptions& o = FCOptions::Form5;
  EXPECT_EQ(o.VI, d.VI);
  EXPECT_EQ(o.Tau1, d.Tau1);
  EXPECT_EQ(o.KConc, d.KConc);
  EXPECT_EQ(o.Veff, d.Veff);
  EXPECT_EQ(o.VSyn, d.VSyn);
  EXPECT_EQ(f.AverageDt(), 250);
  f.DDSpinEdit1->SetValue(-12);
  f.DDSpinEdit5->SetValue(7);
  f.CheckBox4->setChecked(true);
  EXPECT_EQ(Init::FC.JunctionV, -12);
  EXPECT_EQ(Init::FC.OffsetI, 7);
  EXPECT_TRUE(o.NMDA);

  // "VL=" zeroes VL; the junction potential stays.
  f.DDSpinEdit11->SetValue(-65);
  EXPECT_EQ(o.VL, -65);
  f.DDSpinEdit11->OnDblClick();
  EXPECT_EQ(o.VL, 0);
  EXPECT_EQ(Init::FC.JunctionV, -12);
  f.DDSpinEdit1->OnDblClick();
  EXPECT_EQ(Init::FC.JunctionV, 0);
  Init::FC.JunctionV = Init::FC.OffsetI = 0;

  f.show();
  f.close();
  EXPECT_FALSE(f.isVisible());
}

TEST_F(Form5, ShowLinesAndActivateAllReachEverySeries) {
  TForm5 f;
  Estimates(4);
  f.CheckBox1->setChecked(false);
  f.CheckBox3->setChecked(true);
  f.DrawEstimations();
  for (std::size_t k = 1; k <= 17; ++k) EXPECT_FALSE(f.Series[k]->LinesVisible()) << k;
  EXPECT_FALSE(f.Chart4->isHidden());
  EXPECT_TRUE(f.Chart2->isHidden());
  EXPECT_EQ(f.Series[1]->Count(), 4);
  EXPECT_EQ(f.Series[17]->Count(), 4);
  f.CheckBox1->setChecked(true);
  f.DrawEstimations();
  for (std::size_t k = 1; k <= 17; ++k) EXPECT_TRUE(f.Series[k]->LinesVisible()) << k;

  for (std::size_t k = 1; k <= 17; ++k) f.Series[k]->SetActive(false);
  f.Button4->click();
  for (std::size_t k = 1; k <= 17; ++k) EXPECT_TRUE(f.Series[k]->Active()) << k;
  EXPECT_EQ(f.SinkSeries(FCOptions::Series::TrueI), f.Series[5]);
  EXPECT_EQ(f.SinkSeries(FCOptions::Series::TrueG), f.Series[6]);
  EXPECT_EQ(f.SinkSeries(FCOptions::Series::V), nullptr);
}

TEST_F(Form5, AverageReadsTheFileAndRestoresAlignToStimuli) {
  TForm5 f;
  std::vector<std::string> told;
  f.Tell = [&](const std::string& m) { told.push_back(m); };
  FCOptions::Form1.AlignToStimuli = true;
  f.Button1->click();  // no file yet
  EXPECT_TRUE(FCOptions::Form1.AlignToStimuli);
  EXPECT_EQ(f.Series[1]->Count(), 0);

  Estimates(120);
  FCOptions::Form1.AlignToStimuli = false;  // the file holds the times as they are
  ASSERT_TRUE(EstimateFC::WriteTrueAndEstimated());
  FCOptions::Form1.AlignToStimuli = true;
  Estimates(0);
  f.DDSpinEdit10->SetValue(100);
  f.Button1->click();
  EXPECT_TRUE(FCOptions::Form1.AlignToStimuli);
  EXPECT_EQ(f.Series[1]->Count(), 120);
  ASSERT_EQ(f.Series[7]->Count(), 7);  // 5..600 ms in 100 ms windows: bins 0..6
  EXPECT_NEAR(f.Series[7]->YValue(3), 12, 1e-9);
  EXPECT_NEAR(f.Series[8]->YValue(3), 2, 1e-9);

  // Refused: the estimates and averages on show stay together, and the file, now another estimation's, is
  // not drawn beside averages that are not its own.
  Estimates(30);
  ASSERT_TRUE(EstimateFC::WriteTrueAndEstimated());
  f.DDSpinEdit10->SetValue(0);
  f.Button1->click();
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(f.Series[1]->Count(), 120);
  EXPECT_EQ(f.Series[7]->Count(), 7);
  EXPECT_TRUE(FCOptions::Form1.AlignToStimuli);
}

// An estimation of a sweep without a complete meander leaves none of the previous sweep's points: every
// estimation series is empty and the averages show bin 0 alone.
TEST_F(Form5, NoMeanderEmptiesEverySeriesAndLeavesBinZero) {
  TForm5 f;
  FCOptions::Sink s;
  s.DrawEstimations = [&f] { f.DrawEstimations(); };
  FCOptions::SetSink(s);
  f.CheckBox3->setChecked(true);  // "V from GE,GI" too
  f.DDSpinEdit10->SetValue(5);
  Estimates(4);
  f.DrawEstimations();
  f.ShowAverages(Unit5::AverageEstimations(f.AverageDt()));
  ASSERT_EQ(f.Series[1]->Count(), 4);
  ASSERT_EQ(f.Series[7]->Count(), 4);

  AnalyzeFC::MeanderCount = 0;
  EXPECT_EQ(EstimateFC::RunEstimation(), EstimateFC::Estimation::NoMeander);
  f.ShowAverages(Unit5::AverageEstimations(f.AverageDt()));
  for (const std::size_t k : {1, 2, 3, 4, 9, 10, 13, 14, 15, 16, 17}) EXPECT_EQ(f.Series[k]->Count(), 0) << k;
  for (const std::size_t k : {7, 8, 11, 12}) {
    ASSERT_EQ(f.Series[k]->Count(), 1) << k;
    EXPECT_EQ(f.Series[k]->YValue(0), 0) << k;
  }
  FCOptions::SetSink({});
}

// The estimations window is taller than a laptop's screen: there it keeps to the screen, every box and
// button reachable; on a desktop screen it has the size it always had and nothing scrolls.
TEST_F(Form5, OnEveryScreenTheWindowIsWholeAndEveryControlReachable) {
  std::vector<std::pair<ReachableOnScreen::Screen, bool>> screens;  // a screen, whether a laptop's
  for (const auto& s : ReachableOnScreen::kLaptopScreens) screens.push_back({s, true});
  for (const auto& s : ReachableOnScreen::kDesktopScreens) screens.push_back({s, false});
  for (const auto& [s, laptop] : screens) {
    SCOPED_TRACE(s.name);
    WindowPlacement::SetAvailableGeometry(s.area);
    WindowPlacement::SetWindowManagerPlaces(s.manager);
    TForm5 form;
    form.show();
    ReachableOnScreen::Settle();
    ReachableOnScreen::ExpectAllReachable(&form, s.area, ScreenFit::FrameRoom(&form));
    if (!laptop) {
      EXPECT_EQ(form.size(), QSize(1100, 850));
      ReachableOnScreen::ExpectNoPageScrolls(&form);
    }
  }
  WindowPlacement::SetAvailableGeometry(std::nullopt);
  WindowPlacement::SetWindowManagerPlaces(std::nullopt);
}

}  // namespace
