// Inversion of the surfaces, corrections of the estimates, the conductance split, the reversal potential and
// the estimates file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ApproximateFC.h"
#include "EstimateFC.h"
#include "FCTestSupport.h"
#include "recordings/Init_DC.h"

namespace {

using namespace AnalyzeFC;
using namespace EstimateFC;
using ApproximateFC::TSurface;

// z = b1 I + k2 G + k1 I G on the rectangle [-40, 80] x [0, 4], with a unit spread of its calibration values.
TSurface Surface(double b1, double k2, double k1 = 0) {
  TSurface s;
  s.b1 = b1;
  s.k2 = k2;
  s.k1 = k1;
  s.Imin = -40;
  s.Imax = 80;
  s.Gmin = 0;
  s.Gmax = 4;
  s.MeanI = 20;
  s.MeanG = 2;
  s.MeanZ = 0;
  s.MeanZ2 = 1;
  return s;
}

class Estimation : public FCTest {
 protected:
  void SetUp() override {
    FCTest::SetUp();
    Init_DC::PP.G_L = 2;
    Init_DC::Vus = -70;
    InvEps = 1e-7;
    InvMinAngle = 0.01;
    InvMaxIter = 200;
    Surfaces[1] = Surface(1, 10);
    Surfaces[2] = Surface(1, -5, 0.01);
    Surfaces[3] = Surface(1, -1);
  }
  // Three meanders 5 ms apart whose subV (z1) and PulseV-VT (z2) are those of the input (15, 1.5).
  void ThreeMeanders() {
    MeanderCount = 3;
    for (std::size_t k = 1; k <= 3; ++k) {
      MeanderTime[k] = 5.0 * k;
      MeanderSubV[k] = 30;
      MeanderDV[k] = 15 - 7.5 + 0.225;
      MeanderTrueI[k] = 15;
      MeanderTrueG[k] = 1.5;
      MeanderMeanI[k] = 40;
    }
    FCOptions::Form1.Eps = 1e-7;
    FCOptions::Form5.VSyn = false;
  }
};

TEST_F(Estimation, TwoSurfacesFindAKnownRoot) {
  double I = 0, G = 0;
  EXPECT_TRUE(InvertTwoSurfaces(I, G, 30, 7.725));
  EXPECT_NEAR(I, 15, 1e-6);
  EXPECT_NEAR(G, 1.5, 1e-7);
  // Beyond the rectangle planes are continued as they are, and the root is still found.
  Surfaces[2] = Surface(1, -5);
  I = G = 0;
  EXPECT_TRUE(InvertTwoSurfaces(I, G, 100 + 60, 100 - 30));
  EXPECT_NEAR(I, 100, 1e-4);
  EXPECT_NEAR(G, 6, 1e-5);
}

TEST_F(Estimation, InversionReportsWhatItReached) {
  double I = 0, G = 0;
  InvMaxIter = 3;  // half steps from (0, 0) get nowhere near in three
  EXPECT_FALSE(InvertTwoSurfaces(I, G, 30, 7.725));
  EXPECT_EQ(I, 0);
  EXPECT_EQ(G, 0);
  // Starting on the root, the tolerance is met on the last allowed iteration: an estimate that needed every
  // allowed step is not trusted. One step more lets it stand.
  for (const bool three : {false, true}) {
    SCOPED_TRACE(three ? "three surfaces" : "two surfaces");
    for (const std::int32_t limit : {1, 2}) {
      InvMaxIter = limit;
      I = 15;
      G = 1.5;
      const bool converged =
          three ? InvertThreeSurfaces(I, G, 30, 7.725, 13.5) : InvertTwoSurfaces(I, G, 30, 7.725);
      EXPECT_EQ(converged, limit == 2) << limit;
      EXPECT_NEAR(I, limit == 2 ? 15 : 0, 1e-9) << limit;
      EXPECT_NEAR(G, limit == 2 ? 1.5 : 0, 1e-9) << limit;
    }
  }
  // Two equal surfaces give a singular system: no step of the singular marker is taken.
  InvMaxIter = 200;
  Surfaces[2] = Surfaces[1];
  I = 10;
  G = 1;
  EXPECT_FALSE(InvertTwoSurfaces(I, G, 30, 30));
  EXPECT_EQ(I, 0);
  EXPECT_EQ(G, 0);
  I = 15;
  G = 1.5;  // already on the solution line: converged where it stands
  EXPECT_TRUE(InvertTwoSurfaces(I, G, 30, 30));
  EXPECT_EQ(I, 15);
  EXPECT_EQ(G, 1.5);
}

TEST_F(Estimation, ThreeSurfacesUseTheThirdOnlyWhereTwoAreParallel) {
  // z1 and z2 cross: z3 (wrong on purpose) is dropped.
  Surfaces[1] = Surface(1, 1);
  Surfaces[2] = Surface(1, -1);
  Surfaces[3] = Surface(3, 7);
  double I = 0, G = 0;
  EXPECT_TRUE(InvertThreeSurfaces(I, G, 16.5, 13.5, 1000));
  EXPECT_NEAR(I, 15, 1e-6);
  EXPECT_NEAR(G, 1.5, 1e-6);
  // z1 parallel to z2: the weaker (z1) gives way to z3.
  Surfaces[2] = Surface(2, 2);
  Surfaces[3] = Surface(1, -1);
  I = G = 0;
  EXPECT_TRUE(InvertThreeSurfaces(I, G, -1000, 33, 13.5));
  EXPECT_NEAR(I, 15, 1e-6);
  EXPECT_NEAR(G, 1.5, 1e-6);
}

TEST_F(Estimation, CompensationItems) {
  struct Case {
    std::int32_t item;
    double G, I;
  };
  // G1 = 10 nS, C1/C = 0.5, G_L = 2 nS; estimate (53 pA, 6 nS) with offsets (3 pA, 1 nS), meander mean 40 pA.
  const Case cases[] = {{0, 5, 50},  {1, 5, 50},   {2, 5, 50},  {3, 10, 74},
                        {4, 10, 90}, {5, 4, 37.5}, {6, 4, 27.5}};
  for (double G1 : {10.0, 0.0}) {
    for (const Case c : cases) {
      SCOPED_TRACE(testing::Message() << "G1=" << G1 << " item " << c.item);
      FCOptions::Form1.Compensation = c.item;
      Init::FC.G1 = G1;
      Init::FC.C1C = 0.5;
      Init::FC.OffsetI = 3;
      Init::FC.OffsetG = 1;
      MeanderEstI[1] = 53;
      MeanderEstG[1] = 6;
      MeanderMeanI[1] = 40;
      ASSERT_TRUE(CompensateEstimate(1));
      // Without an electrode only the offsets are taken off.
      EXPECT_NEAR(MeanderEstG[1], G1 == 0 ? 5 : c.G, 1e-12);
      EXPECT_NEAR(MeanderEstI[1], G1 == 0 ? 50 : c.I, 1e-12);
    }
  }
  // 1 + G/G1 = 0 has no compensation: the estimate is not touched beyond the offsets.
  FCOptions::Form1.Compensation = FCOptions::kTauGAfterEstimation;
  Init::FC.G1 = 10;
  Init::FC.OffsetG = Init::FC.OffsetI = 0;
  MeanderEstG[1] = -10;
  MeanderEstI[1] = 7;
  EXPECT_FALSE(CompensateEstimate(1));
  EXPECT_EQ(MeanderEstG[1], -10);
  EXPECT_EQ(MeanderEstI[1], 7);
}

TEST_F(Estimation, SaturationCorrection) {
  ApproximateFC::Saturation = {20, 30, 2};
  const double e = std::exp(-4.0 / 2);
  EXPECT_DOUBLE_EQ(SaturationCorrection(4, 4), (1 - e) * (-20.0 / 4));
  EXPECT_DOUBLE_EQ(SaturationCorrection(6, 4), (1 - e) * (-30.0 / 2));
  EXPECT_EQ(SaturationCorrection(5, 4), 0);
  EXPECT_EQ(SaturationCorrection(4, 0), 0);
  ApproximateFC::Saturation.GScale = 0;
  EXPECT_EQ(SaturationCorrection(4, 4), 0);
}

TEST_F(Estimation, ConductanceSplit) {
  MeanderCount = 1;
  MeanderEstI[1] = 40;
  MeanderEstG[1] = 3;
  FCOptions::Form5.VSyn = false;
  ASSERT_TRUE(BuildEstimatedTimeCourses());
  EXPECT_DOUBLE_EQ(MeanderGE[1], 70.0 / 80);  // (I - (VI - Vus) G) / (VE - VI)
  EXPECT_DOUBLE_EQ(MeanderGI[1], 3 - 70.0 / 80);
  EXPECT_DOUBLE_EQ(MeanderVFromGEGI[1], (-80 * (3 - 70.0 / 80)) / (2 + 3));
  // NMDA without magnesium: no block, D = VE - Vus.
  FCOptions::Form5.NMDA = true;
  ASSERT_TRUE(BuildEstimatedTimeCourses());
  EXPECT_DOUBLE_EQ(MeanderGE[1], 1);
  EXPECT_DOUBLE_EQ(MeanderGI[1], 2);
}

TEST_F(Estimation, ReversalPotentialFilters) {
  MeanderCount = 3;
  MeanderTime[1] = 0;
  MeanderTime[2] = 5;
  struct Case {
    double tau1, tau2;
    double expected[3];
  };
  const double c0 = 146 * std::exp(-80 / 25.35);
  auto E = [c0](double above) { return 25.35 * std::log((c0 + above) / 146); };
  const double u = E(0.12 * 10);
  const Case cases[] = {
      {20, 0, {-78.80592290487847, -77.94588523363096, -77.31947954446282}},
      {20, 10, {-79.39593143116528, -78.73312809719515, -78.14929372425532}},
      {5, 0, {u, u, u}},  // dt / tau1 = 1: the first-order filter jumps
      // dt / tau1 = 1.5: the recursion overshoots and settles, c0 + 1.2 mM x (1.5, 0.75, 1.125).
      {10.0 / 3, 0, {E(1.8), E(0.9), E(1.35)}},
      {2.5, 0, {u, u, u}},  // dt / tau1 = 2 would never settle: the input itself
      {1, 0, {u, u, u}},
      {0, 0, {u, u, u}},  // no time constant: the input itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tau1 << " " << c.tau2);
    FCOptions::Form5.Tau1 = c.tau1;
    FCOptions::Form5.Tau2 = c.tau2;
    for (std::int32_t k = 1; k <= 3; ++k)
      EXPECT_NEAR(DynamicReversalPotential(k, 10), c.expected[k - 1], 1e-12) << k;
  }
  // No concentration, no logarithm: VI stands in, counted.
  FCOptions::Form5.Tau1 = 0;
  FCOptions::Form5.KConc = -100;
  MeanderEstI[1] = MeanderEstI[2] = MeanderEstI[3] = 0;
  MeanderEstG[1] = MeanderEstG[2] = MeanderEstG[3] = 0;
  MeanderEstI[2] = -500;  // GI = 6.25 nS drives the concentration below 0
  ASSERT_TRUE(BuildEstimatedTimeCourses());
  EXPECT_EQ(MeanderVsyn[1], 25.35 * std::log(std::exp(-80 / 25.35)));
  EXPECT_EQ(MeanderVsyn[2], -80);
  EXPECT_TRUE(sink.Warned("the reversal potential of 1 meanders has no value"));
}

TEST_F(Estimation, RunFirstMeanderStartsAtZeroWithoutCorrections) {
  ThreeMeanders();
  ApproximateFC::Saturation = {10, 10, 2};
  Init::FC.FilterW = 0.5;
  MeanderSubV[2] = 31;
  ASSERT_EQ(RunEstimation(), EstimateFC::Estimation::Estimated);
  EXPECT_EQ(MeanderZ1[1], 30);
  EXPECT_EQ(MeanderZ2[1], 7.725);
  EXPECT_EQ(MeanderZ3[1], 30);  // z3 = subV too
  EXPECT_NEAR(MeanderEstI[1], 15, 1e-5);
  EXPECT_NEAR(MeanderEstG[1], 1.5, 1e-6);
  const double sat = SaturationCorrection(4, 2 + MeanderEstG[1]);
  EXPECT_NE(sat, 0);
  EXPECT_DOUBLE_EQ(MeanderZ2[2], 0.5 * (7.725 + sat) + 0.5 * 7.725);
  EXPECT_DOUBLE_EQ(MeanderZ1[2], 0.5 * 31 + 0.5 * 30);
  EXPECT_EQ(sink.drawEstimations, 1);
  EXPECT_EQ(ReadText(kEstimatesFile).size(), 3u * (11 * 9 - 1 + 2));
}

TEST_F(Estimation, MeandersWithoutEstimateAreCountedAndReportedAsZero) {
  ThreeMeanders();
  MeanderSubV[2] = 1e6;  // far outside anything the surfaces reach in 3 iterations
  FCOptions::Form1.MaxIter = 3;
  FCOptions::Form1.Eps = 1e-3;
  Init::FC.OffsetI = 5;  // would move a failed meander off 0 if it were compensated
  ASSERT_EQ(RunEstimation(), EstimateFC::Estimation::Estimated);
  for (std::size_t k = 1; k <= 3; ++k) EXPECT_EQ(MeanderNotEstimated[k], 1) << k;
  EXPECT_EQ(MeanderEstI[2], 0);
  EXPECT_EQ(MeanderEstG[2], 0);
  EXPECT_TRUE(sink.Warned("Estimation: 3 of 3 meanders gave no estimate"));
  EXPECT_EQ(ReadText(kEstimatesFile).substr(0, 36), "  15.000    1.500    0.000    0.000 ");
}

TEST_F(Estimation, RefusedSettingsChangeNothing) {
  struct Case {
    const char* warning;
    void (*set)();
  };
  const Case cases[] = {
      {"feature types of z1, z2 and z3 must be 3 to 8", [] { FCOptions::Form1.TypeZ2 = 9; }},
      {"feature types", [] { FCOptions::Form1.TypeZ3 = 2.5; }},
      {"\"w to filter z1,z2\" must lie between -1 and 1", [] { Init::FC.FilterW = 1; }},
      {"\"w to filter z1,z2\"", [] { Init::FC.FilterW = -1.5; }},
      {"z2 do not vary",
       [] {
         FCOptions::Form1.UseThree = true;
         Surfaces[2].MeanZ2 = 0;
       }},
      {"needs PP.G_L above 0",
       [] {
         Init_DC::PP.G_L = 0;
         FCOptions::Form1.TypeZ1 = 6;
         ApproximateFC::Saturation.GScale = 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    SetUp();
    ThreeMeanders();
    MeanderEstI[2] = 123;
    c.set();
    EXPECT_EQ(RunEstimation(), EstimateFC::Estimation::Refused);
    EXPECT_TRUE(sink.Warned(c.warning));
    EXPECT_EQ(MeanderEstI[2], 123);
    EXPECT_FALSE(Exists(kEstimatesFile));
    TearDown();
  }
}

// I and G do not depend on how the conductance is split: a setting that allows no split leaves them
// estimated and written, with GE, GI, V_syn and the potential from GE, GI at 0 and the setting named once.
TEST_F(Estimation, SettingsWithoutASplitStillEstimateIAndG) {
  struct Case {
    const char* warning;
    void (*set)();
  };
  const Case cases[] = {
      {"VE = VI gives no split", [] { FCOptions::Form5.VE = -80; }},
      {"NMDA settings give no split",
       [] {
         FCOptions::Form5.NMDA = true;
         FCOptions::Form5.VE = -70;
       }},
      {"tau2 of the reversal potential is negative",
       [] {
         FCOptions::Form5.VSyn = true;
         FCOptions::Form5.Tau2 = -1;
       }},
  };
  // What the same meanders give with a split.
  ThreeMeanders();
  ASSERT_EQ(RunEstimation(), EstimateFC::Estimation::Estimated);
  EXPECT_TRUE(EstimateFC::SplitEstimated);
  const MeanderArray estI = MeanderEstI, estG = MeanderEstG;
  const std::string withSplit = ReadText(kEstimatesFile);
  ASSERT_EQ(withSplit.size(), 300u);
  TearDown();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warning);
    SetUp();
    sink = {};
    ThreeMeanders();
    for (MeanderArray* a : {&MeanderGE, &MeanderGI, &MeanderVsyn, &MeanderVFromGEGI}) a->fill(99);
    c.set();
    EXPECT_EQ(RunEstimation(), EstimateFC::Estimation::Estimated);
    EXPECT_FALSE(EstimateFC::SplitEstimated);
    const std::string file = ReadText(kEstimatesFile);
    ASSERT_EQ(file.size(), 300u);
    for (std::size_t k = 1; k <= 3; ++k) {
      EXPECT_EQ(MeanderEstI[k], estI[k]) << k;
      EXPECT_EQ(MeanderEstG[k], estG[k]) << k;
      EXPECT_EQ(MeanderGE[k], 0) << k;
      EXPECT_EQ(MeanderGI[k], 0) << k;
      EXPECT_EQ(MeanderVsyn[k], 0) << k;
      EXPECT_EQ(MeanderVFromGEGI[k], 0) << k;
      const std::size_t row = (k - 1) * 100;
      EXPECT_EQ(file.substr(row, 63), withSplit.substr(row, 63)) << k;  // columns 1..7
      EXPECT_EQ(file.substr(row + 63, 35), "   0.000    0.000    0.000    0.000") << k;
    }
    EXPECT_NEAR(MeanderEstI[1], 15, 1e-5);
    ASSERT_EQ(sink.warnings.size(), 1u) << sink.warnings.back();
    EXPECT_TRUE(sink.Warned(c.warning));
    EXPECT_TRUE(sink.Warned("GE, GI, V_syn and the potential from GE, GI are written as 0"));
    EXPECT_EQ(sink.drawEstimations, 1);
    TearDown();
  }
}

// A sweep without a complete meander leaves nothing of the previous estimation: the plot is drawn empty and
// the file is rewritten without rows. That it gave no meander is said by the caller, which knows the name.
TEST_F(Estimation, NoMeanderClearsThePlotAndTheFile) {
  ThreeMeanders();
  ASSERT_EQ(RunEstimation(), EstimateFC::Estimation::Estimated);
  ASSERT_EQ(ReadText(kEstimatesFile).size(), 3u * 100);
  for (const std::int32_t count : {0, -2}) {
    SCOPED_TRACE(count);
    MeanderCount = count;
    const int drawn = sink.drawEstimations;
    EXPECT_EQ(RunEstimation(), EstimateFC::Estimation::NoMeander);
    EXPECT_TRUE(Exists(kEstimatesFile));
    EXPECT_EQ(ReadText(kEstimatesFile), "");
    EXPECT_EQ(sink.drawEstimations, drawn + 1);
    EXPECT_TRUE(sink.warnings.empty());
  }
  // Not even refused settings keep the previous rows then.
  FCOptions::Form1.TypeZ1 = 9;
  MeanderCount = 0;
  EXPECT_EQ(RunEstimation(), EstimateFC::Estimation::NoMeander);
}

TEST_F(Estimation, EstimatesFileRoundTrip) {
  MeanderCount = 1;
  const double values[] = {15, 1.5, 14.25, 1.625, 33, -60.5, 12, 0.75, 0.875, -80, -64.125};
  MeanderArray* columns[] = {&MeanderTrueI, &MeanderTrueG, &MeanderEstI,     &MeanderEstG,
                             &MeanderTime,  &MeanderZ1,    &MeanderZ2,       &MeanderGE,
                             &MeanderGI,    &MeanderVsyn,  &MeanderVFromGEGI};
  for (int c = 0; c < 11; ++c) (*columns[c])[1] = values[c];
  ASSERT_TRUE(WriteTrueAndEstimated());
  EXPECT_EQ(ReadText(kEstimatesFile),
            "  15.000    1.500   14.250    1.625   33.000  -60.500   12.000    0.750    0.875  -80.000  "
            "-64.125\r\n");

  // Lines of 11, 5 and 7 numbers; absent columns keep what they held; blank lines are skipped.
  for (int c = 0; c < 11; ++c) (*columns[c])[2] = (*columns[c])[3] = -1;
  WriteText(kEstimatesFile, ReadText(kEstimatesFile) + "\r\n1 2 3 4 5\r\n1 2 3 4 5 6 7\n");
  ASSERT_TRUE(ReadTrueAndEstimated());
  EXPECT_EQ(MeanderCount, 3);
  EXPECT_EQ(MeanderVFromGEGI[1], -64.125);
  EXPECT_EQ(MeanderTime[2], 5);
  EXPECT_EQ(MeanderZ1[2], -1);
  EXPECT_EQ(MeanderZ2[3], 7);
  EXPECT_EQ(MeanderGE[3], -1);

  // Malformed lines are named and change nothing; a missing file is a message.
  for (const char* bad : {"1 2 3 4\r\n", "1 2 3 4 5 6\r\n", "1 2 3 4 5 6 7 8 9 10\r\n", "1 2 3 4 x\r\n",
                          "1 2 3 4 5 6 7 x\r\n"}) {
    sink.warnings.clear();
    WriteText(kEstimatesFile, std::string("1 2 3 4 5\r\n") + bad);
    EXPECT_FALSE(ReadTrueAndEstimated());
    EXPECT_TRUE(sink.Warned("\"TrueAndEstimated_I_G.dat\", line 2 does not hold 5, 7 or 11 numbers"));
    EXPECT_EQ(MeanderCount, 3);
  }
  std::remove(kEstimatesFile);
  sink.warnings.clear();
  EXPECT_FALSE(ReadTrueAndEstimated());
  EXPECT_TRUE(sink.Warned("is missing"));

  // Aligned to the stimuli, times count from the last stimulus.
  WriteText(kEstimatesFile, "1 2 3 4 50\r\n1 2 3 4 150\r\n");
  FCOptions::Form1.AlignToStimuli = true;
  ExtracelStim::StimCount = 1;
  ExtracelStim::StimTimes[1] = 100;
  ASSERT_TRUE(ReadTrueAndEstimated());
  EXPECT_EQ(MeanderTime[1], 0);
  EXPECT_EQ(MeanderTime[2], 50);
  ExtracelStim::StimCount = 0;
}

}  // namespace
