/*
 * Checks two windows. First, the calibration signal window: it lists the signals with their check
 * marks, writes the user's check changes into DCUnit3::CalibrationSignals, clears them when it
 * lists again, and passes its two panel clicks to the callbacks the test sets. Second, the
 * threshold arrays window: its two list boxes are filled from the HHForm18 rows and it starts
 * hidden.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "DCUnit3.h"
#include "DCUnit4.h"
#include "HHUnit18.h"
#include "ThresholdTableRows.h"

TEST(CalibrationSignalWindow, ListsTheSignalsWithTheirMarksAndFollowsTheUser) {
  TDCForm4 form;
  EXPECT_EQ(form.windowTitle(), "Parameters of calibration signals");
  EXPECT_FALSE(form.Panel1->isVisibleTo(&form));
  EXPECT_FALSE(form.Panel4->isVisibleTo(&form));
  EXPECT_EQ(form.Label1->text(), " Status: ");
  form.ListCalibrationSignals(2);
  ASSERT_EQ(form.CheckListBox1->count(), 18);
  EXPECT_EQ(form.CheckListBox1->item(15)->text(), "Icom=80pA + -1.6nS * (V-Vus)");
  std::vector<int> checked;
  for (int r = 0; r < 18; ++r)
    if (form.CheckListBox1->item(r)->checkState() == Qt::Checked) checked.push_back(r + 1);
  // Rows are counted from 1, as in CalibrationSignals: item(0) is signal 1 and item(8) is signal
  // 9.
  EXPECT_EQ(checked, (std::vector<int>{9, 10, 11, 13, 17, 18}));

  form.CheckListBox1->item(0)->setCheckState(Qt::Checked);
  form.CheckListBox1->item(8)->setCheckState(Qt::Unchecked);
  EXPECT_TRUE(DCUnit3::CalibrationSignals[1].Selected);
  EXPECT_FALSE(DCUnit3::CalibrationSignals[9].Selected);

  // A second listing starts afresh.
  form.ListCalibrationSignals(3);
  EXPECT_EQ(form.CheckListBox1->count(), 18);
  // The new listing has dropped the check the user put on signal 1.
  EXPECT_FALSE(DCUnit3::CalibrationSignals[1].Selected);

  double tEnd = -1, dtDraw = -1;
  int accepted = 0;
  form.SetMainWindowForCalibration = [&](double t, double d) {
    tEnd = t;
    dtDraw = d;
  };
  form.AcceptCalibrationSignals = [&] { ++accepted; };
  form.Panel1->click();
  form.Panel4->click();
  // Each of the two panel clicks calls AcceptCalibrationSignals once.
  EXPECT_EQ(accepted, 2);
  EXPECT_EQ(tEnd, 1000);
  EXPECT_EQ(dtDraw, 0);
}

TEST(CalibrationSignalWindow, ThresholdArraysWindowCarriesTheRows) {
  THHForm18 form;
  EXPECT_EQ(form.windowTitle(), "HHForm18: Threshold arrays");
  EXPECT_EQ(form.ListBox2->count(), static_cast<int>(HHForm18::ListBox2().size()));
  EXPECT_EQ(form.ListBox3->count(), static_cast<int>(HHForm18::ListBox3().size()));
  // ListBox1 starts empty; only the other two take rows.
  EXPECT_EQ(form.ListBox1->count(), 0);
  EXPECT_FALSE(form.isVisible());
}
