// The surface views on a table whose features are exact planes of I and G: the lattice frames with the
// calibration points coloured in each frame's own range, the charts of surface against feature, and the
// "one run at a time" rule.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>

#include "AnalyzeFC.h"
#include "ApproximateFCLattice.h"
#include "ApproximateFCViews.h"
#include "FCFiles.h"
#include "FCOptions.h"
#include "FrameLattice.h"
#include "FrameLatticeForm.h"
#include "TChart.h"
#include "ViewerFixture.h"
#include "main.h"
#include "recordings/ScratchDirectory.h"

namespace {

// Twelve calibration rows.
std::string PlaneTable() {
  std::string table;
  for (double I = -40; I <= 80; I += 40)
    for (double G = 0; G <= 4; G += 2) {
      // subV spans about 20 mV, dV about 2 mV: the two frames get different level ranges.
      const double row[] = {I, G, -60, 10 + 0.01 * I + 0.2 * G, -70 + 0.1 * I - 2 * G, -40, 2, 1};
      EXPECT_TRUE(FCFiles::AppendRow(table, row));
    }
  return table;
}

class ApproximateFCViews : public ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    FCOptions::Form1 = {};
    FCOptions::SetSink({});
    WriteText(AnalyzeFC::kCalibrationTable, PlaneTable());
  }
  ViewerOptionsKept options_;
  TChart chart9, chart10;
  TFrameLattice frame1, frame2;
};

TEST_F(ApproximateFCViews, LatticesShowThePointsInEachFramesOwnRange) {
  TApproximateFCViews v(&chart9, &chart10, &frame1, &frame2);
  EXPECT_EQ(frame1.ComboBox1->currentText(), "z1");
  EXPECT_EQ(frame2.ComboBox1->currentText(), "z2");
  // Approximated z1 in red points against its identity line in green.
  EXPECT_EQ(v.Series16->SeriesColor(), QColor(Qt::red));
  EXPECT_EQ(v.Series17->SeriesColor(), QColor(Qt::darkGreen));
  v.DrawLattices();
  EXPECT_FALSE(frame1.isHidden());
  EXPECT_TRUE(chart9.isHidden());
  ASSERT_EQ(frame1.Series5->Count(), 12);
  ASSERT_EQ(frame2.Series5->Count(), 12);
  EXPECT_DOUBLE_EQ(frame1.Chart1->BottomAxis().Minimum(), -44);
  EXPECT_DOUBLE_EQ(frame1.Chart1->BottomAxis().Maximum(), 88);
  // Each frame colours its points by its own range: the point of the lowest z1 and the one of the lowest z2
  // both take a low level in their own frame.
  auto level = [](const TFrameLattice& f, double z) {
    const FrameLattice::Rgb c =
        FrameLattice::LatticeLevelColor(FrameLattice::LatticeLevel(z, f.LatticeMin, f.LatticeMax));
    return QColor(c.r, c.g, c.b);
  };
  EXPECT_EQ(frame1.Series5->PointColor(2), level(frame1, -70 - 4 - 8));  // I = -40, G = 4
  EXPECT_EQ(frame2.Series5->PointColor(0), level(frame2, 10 - 0.4));     // I = -40, G = 0
  EXPECT_NE(frame1.LatticeMax - frame1.LatticeMin, frame2.LatticeMax - frame2.LatticeMin);

  v.DrawApproximatedVsTrue();
  EXPECT_FALSE(chart9.isHidden());
  EXPECT_TRUE(frame1.isHidden());
  ASSERT_EQ(v.Series16->Count(), 12);
  EXPECT_NEAR(v.Series16->YValue(4), v.Series16->XValue(4), 1e-6);  // a plane fits its own rows
  EXPECT_EQ(v.LineSeries2->Count(), 12);
  EXPECT_TRUE(v.Write());
}

TEST_F(ApproximateFCViews, NothingIsDrawnWhileAnotherRunIsInProgress) {
  TApproximateFCViews v(&chart9, &chart10, &frame1, &frame2);
  std::vector<std::string> told;
  v.Tell = [&](const std::string& m) { told.push_back(m); };
  Main::RunScope other;
  v.DrawLattices();
  v.DrawApproximatedVsTrue();
  EXPECT_EQ(told.size(), 2u);
  EXPECT_EQ(frame1.Series5->Count(), 0);
  EXPECT_EQ(v.Series16->Count(), 0);
}

// The tab's buttons run the views inside the main window's own run.
TEST_F(ViewerFixture, TheApproximateTabsButtonsDrawTheLatticesAndTheSurfaces) {
  FCOptions::Form1 = {};
  WriteText(AnalyzeFC::kCalibrationTable, PlaneTable());
  Start();
  auto* frame1 = dynamic_cast<TFrameLattice*>(F1().FrameLattice1);
  ASSERT_NE(frame1, nullptr);
  {
    Main::RunScope other;  // a batch or "Average"
    F1().Button25->click();
  }
  EXPECT_EQ(frame1->Series5->Count(), 0);
  F1().Button25->click();  // "Draw lattices z1(I,G), z2(I,G)"
  EXPECT_EQ(frame1->Series5->Count(), 12);
  EXPECT_DOUBLE_EQ(frame1->Chart1->BottomAxis().Minimum(), -44);
  F1().Button27->click();  // "Rescale"
  EXPECT_EQ(frame1->Series5->Count(), 12);
  F1().Button9->click();  // "Draw approximated versus true z1, z2"
  EXPECT_EQ(F1().ApproximateViews->Series16->Count(), 12);
  EXPECT_FALSE(Main::RunInProgress());
}

}  // namespace
