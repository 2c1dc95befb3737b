/*
 * Tests for turning a z lattice into a bubble drawing: RoundedLimits widens a value range to
 * rounded limits, and LatticeLevel maps a value onto levels 14 at the lower limit down to 0 at the
 * upper one, clamped outside. DrawLattice then draws one bubble per cell at the level of the
 * cell's mean, adds markers when asked, skips cells touching a non-finite node, and returns a
 * non-empty message when it refuses. The Lattice helper puts each node at its own indices, so cell
 * centres, radii and means can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "FrameLattice.h"

using namespace FrameLattice;

namespace {
// Three heap-held arrays, filled for node indices 0..nI and 0..nJ.
struct Lattice {
  std::unique_ptr<LatticeArray> z = std::make_unique<LatticeArray>(), x = std::make_unique<LatticeArray>(),
                                y = std::make_unique<LatticeArray>();
  // Nodes i, j at (i, j) holding f(i, j).
  template <class F>
  Lattice(int nI, int nJ, F f) {
    for (int i = 0; i <= nI; ++i)
      for (int j = 0; j <= nJ; ++j) {
        (*x)[i][j] = i;
        (*y)[i][j] = j;
        (*z)[i][j] = f(i, j);
      }
  }
};
}  // namespace

TEST(FrameLattice, LimitsAndLevels) {
  struct Case {
    double zmin, zmax, min, max;
  };
  for (const Case& c :
       {Case{0.25, 0.75, 0.2, 0.8}, Case{-7, -3, -8, -2}, Case{-8, -4, -10, -4}, Case{0, 10, 0, 20},
        Case{3, 3, 3, 3.1}, Case{-0.3, -0.3, -0.4, -0.3}, Case{-1e12, 1e12, -1e12 - 10, 1e12 + 10}}) {
    const Limits l = RoundedLimits(c.zmin, c.zmax);
    EXPECT_NEAR(l.min, c.min, 1e-9 * std::max(1.0, std::abs(c.min))) << c.zmin << " " << c.zmax;
    EXPECT_NEAR(l.max, c.max, 1e-9 * std::max(1.0, std::abs(c.max))) << c.zmin << " " << c.zmax;
  }
  // The level is 14 minus the rounded number of level widths above min: the width is 0.6 / 14, so
  // 0.35 / (0.6 / 14) = 8.17 rounds to 8, giving level 6.
  EXPECT_EQ(LatticeLevel(0.55, 0.2, 0.8), 6);
  EXPECT_EQ(LatticeLevel(0.2, 0.2, 0.8), 14);
  EXPECT_EQ(LatticeLevel(0.8, 0.2, 0.8), 0);
  EXPECT_EQ(LatticeLevel(5, 0.2, 0.8), 0);    // above max
  EXPECT_EQ(LatticeLevel(-5, 0.2, 0.8), 14);  // below min
  EXPECT_EQ(LatticeLevel(3, 3, 3), 14);       // constant lattice: width 1e-6
  EXPECT_EQ(LatticeLevel(0.5, 0, 28), 14);    // 0.25 rounds to 0
  EXPECT_EQ(LatticeLevel(1, 0, 28), 14);      // 0.5 rounds to even 0
  EXPECT_EQ(LatticeLevel(3, 0, 28), 12);      // 1.5 rounds to even 2
  EXPECT_EQ(LatticeLevelColor(0).r, 176);
  EXPECT_EQ(LatticeLevelColor(14).b, 176);
  EXPECT_EQ(LimitLabel(-2), "  -2.000");
  const auto legend = LegendBubbles();
  ASSERT_EQ(legend.size(), 15u);
  EXPECT_EQ(legend.front().level, 14);
  EXPECT_EQ(legend.back().level, 0);
}

TEST(FrameLattice, CellsAreBubblesOfTheMeanLevel) {
  Lattice l(3, 4, [](int i, int j) { return 0.25 + 0.5 * (i + j - 2) / 5.0; });  // 0.25 .. 0.75
  Drawing d;
  ASSERT_EQ(DrawLattice(*l.z, *l.x, *l.y, 3, 4, 0, d), "");
  EXPECT_NEAR(d.limits.min, 0.2, 1e-12);
  EXPECT_NEAR(d.limits.max, 0.8, 1e-12);
  // Cells run from a = 1 to nI - 1 and b = 1 to nJ - 1, giving 2 × 3 cells.
  ASSERT_EQ(d.cells.size(), 2u * 3u);
  const Bubble& first = d.cells.front();  // cell (1, 1): nodes 1..2 x 1..2
  EXPECT_EQ(first.x, 1.5);
  EXPECT_EQ(first.y, 1.5);
  EXPECT_EQ(first.radius, 1.0);
  // Nodes (1,1), (1,2), (2,1) and (2,2) hold 0.25, 0.35, 0.35 and 0.45, whose mean is 0.35.
  EXPECT_EQ(first.level, LatticeLevel(0.35, 0.2, 0.8));
  EXPECT_TRUE(d.markers.empty());
  ASSERT_EQ(DrawLattice(*l.z, *l.x, *l.y, 3, 4, 1, d), "");
  EXPECT_EQ(d.markers.size(), 2u * 3u);  // a = 1, 2 (2(a-1) <= 3), b = 1..3
}

TEST(FrameLattice, RefusesWhatIsNoLatticeAndSkipsNonFiniteNodes) {
  // Only node (2,2) is NaN inside this 3 × 3 lattice, since i * j == 4 needs i or j to be 4
  // otherwise.
  Lattice l(3, 3, [](int i, int j) { return i * j == 4 ? std::nan("") : i + j; });
  Drawing d;
  // Each of these sizes is refused: too few nodes on one side, 201 nodes, or a negative count.
  for (auto [nI, nJ] : {std::pair{1, 3}, {3, 1}, {201, 3}, {3, -5}})
    EXPECT_NE(DrawLattice(*l.z, *l.x, *l.y, nI, nJ, 0, d), "");
  ASSERT_EQ(DrawLattice(*l.z, *l.x, *l.y, 3, 3, 0, d), "");
  EXPECT_EQ(d.skippedCells, 4);  // every cell touching node (2, 2)
  EXPECT_TRUE(d.cells.empty());
  Lattice none(2, 2, [](int, int) { return std::nan(""); });
  // A lattice with no finite node is refused rather than drawn empty.
  EXPECT_NE(DrawLattice(*none.z, *none.x, *none.y, 2, 2, 0, d), "");
}
