/*
 * Draws a 4 by 3 lattice through TFrameLattice::DrawLattice, which returns an empty string when it
 * draws and a message when it refuses. The test checks the cells, the legend, the limits and the
 * bottom axis.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <memory>

#include "FrameLatticeForm.h"
#include "TChart.h"

TEST(FrameLatticeForm, DrawsCellsLegendAndLimits) {
  auto z = std::make_unique<FrameLattice::LatticeArray>(), x = std::make_unique<FrameLattice::LatticeArray>(),
       y = std::make_unique<FrameLattice::LatticeArray>();
  // With x = 10·i the bottom axis reaches 40, and z rises by one with each i.
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 3; ++j) {
      (*x)[i][j] = 10 * i;
      (*y)[i][j] = j;
      (*z)[i][j] = -7 + i;  // nodes 1..4: -6 .. -3
    }
  TFrameLattice frame;
  ASSERT_EQ(frame.DrawLattice(*z, *x, *y, 4, 3, 0), "");
  EXPECT_EQ(frame.Series2->Count(), 3 * 2);
  EXPECT_EQ(frame.Series3->Count(), 15);
  EXPECT_EQ(frame.LatticeMin, -8);
  EXPECT_EQ(frame.LatticeMax, -2);
  EXPECT_EQ(frame.Label1->text(), "  -8.000");
  EXPECT_EQ(frame.Label2->text(), "  -2.000");
  EXPECT_EQ(frame.Chart1->BottomAxis().Maximum(), 40);
  // A second drawing replaces the legend instead of piling bubbles on it.
  ASSERT_EQ(frame.DrawLattice(*z, *x, *y, 4, 3, 0), "");
  EXPECT_EQ(frame.Series3->Count(), 15);
  // Only one column is given here, so the lattice is refused.
  EXPECT_NE(frame.DrawLattice(*z, *x, *y, 1, 3, 0), "");
  EXPECT_EQ(frame.Series2->Count(), 6);  // a refused lattice leaves the drawing
}
