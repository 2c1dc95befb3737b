// Threshold tables and laws, and the threshold neuron: spike test, reset, refractory freeze, coupling law.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CreateNrnO.h"
#include "SetNrnParsO.h"
#include "ThreshNrnO.h"
#include "ThresholdTableRows.h"
#include "ThresholdTables.h"

using namespace ThresholdTables;

namespace {

TEST(ThresholdTables, BuiltInTablesCarryTheirRows) {
  EXPECT_EQ(HHForm18::ListBox2().size(), 1058u);
  EXPECT_EQ(HHForm18::ListBox3().size(), 199u);
  ASSERT_TRUE(BuildThresholdTable(1)) << BuildError(1);
  ASSERT_TRUE(BuildThresholdTable(2)) << BuildError(2);
  EXPECT_FALSE(BuildThresholdTable(3));
  // Figures of the generated rows: the shortest interval and the largest rate of rise of each family.
  EXPECT_DOUBLE_EQ(Table(1).TMin, 0.00861138);
  EXPECT_DOUBLE_EQ(Table(1).Scale, 8.30507 / 40000);
  EXPECT_DOUBLE_EQ(Table(2).TMin, 0.00285072);
  EXPECT_DOUBLE_EQ(Table(2).Scale, 22.09977 / 40000);
  EXPECT_DOUBLE_EQ(Table(1).Table[0], 7.033);  // the first kept row
  EXPECT_DOUBLE_EQ(Table(2).Table[0], 3.135);
}

// The rows are made by tools/threshold_tables.cpp: one per stimulus current (third column) in the order they
// were generated, the rows quoted with the tables kept as quoted in their places.
TEST(ThresholdTables, GeneratedRowsKeepTheQuotedRowsInStimulusOrder) {
  const auto brenk = HHForm18::ListBox2();
  const auto chow = HHForm18::ListBox3();
  EXPECT_EQ(brenk[0], "    0.000 -888000.00000   4.00000   0.00000  77.63441   0.07528");
  EXPECT_EQ(brenk[48], "    7.033 142.02000 196.00000   0.00071   7.17959  -0.00017");
  EXPECT_EQ(chow[0], "    3.135  36.59105  40.00000   0.02778   2.70897   0.08436  2.73224043715847E+0001");
  EXPECT_EQ(chow[198],
            "   28.453   3.05406 4000.00000  14.12708  35.40005  35.94083  3.25203252032520E+0002");
  const auto column = [](std::string_view row, int index) {
    std::istringstream in{std::string(row)};
    double x = 0;
    for (int i = 0; i <= index; ++i) in >> x;
    return x;
  };
  for (std::size_t r = 0; r < brenk.size(); ++r) {
    EXPECT_EQ(column(brenk[r], 2), 4.0 * (r + 1)) << "row " << r + 1;
    if (r < 48) {
      EXPECT_EQ(column(brenk[r], 1), -888000) << "row " << r + 1 << " fires";
    }
  }
  for (std::size_t r = 0; r < chow.size(); ++r)
    EXPECT_EQ(column(chow[r], 2), 40.0 + 20.0 * r) << "row " << r + 1;
  // The keys follow the model, not a sort.
  EXPECT_FALSE(std::is_sorted(chow.begin(), chow.end(), [&](std::string_view a, std::string_view b) {
    return column(a, 3) < column(b, 3);
  }));
}

// Unsorted keys, skipped rows and a tie on the largest key: the grid takes the first crossing in row order
// and interpolates only below the row of the largest key.
TEST(ThresholdTables, BuildFollowsRowOrder) {
  const std::vector<std::string_view> rows = {
      "    0.000 -888000.00000   4.00000   0.00000  77.63441   0.07528",
      "  5 100 8 0.5 1 1",
      "  9 50 12 2.0 1 1",
      "  7 40 16 1.0 1 1 2.73224043715847E+0001",
      " 11 20 20 8.0 1 1",
      " 13 30 24 8.0 1 1",
      "  3 0 24 0.7 1 1",
  };
  TThresholdTable t;
  ASSERT_EQ(BuildFromRows(rows, t), "");
  EXPECT_EQ(t.Built, 1);
  EXPECT_DOUBLE_EQ(t.Scale, 8.0 / 40000);
  EXPECT_DOUBLE_EQ(t.TMin, 0.02);
  struct Point {
    int j;
    double expected;
  };
  for (const Point& p : {Point{0, 5}, Point{50, 5}, Point{80, 5 * 0.48 + 9 * 0.52},
                         Point{100, 7 * 6.0 / 7 + 11.0 / 7}, Point{200, 11}})
    EXPECT_NEAR(t.Table[p.j], p.expected, 1e-12) << "grid point " << p.j;
}

TEST(ThresholdTables, LoaderRefusesBadRowsNamingThem) {
  struct Case {
    std::vector<std::string_view> rows;
    const char* mentions;
  };
  const Case cases[] = {
      {{"5 100 8 0.5 1 1", "9 50 12 2.0 1"}, "row 2"},
      {{"5 100 8 0.5 1 1", "9 50 12 2.0x 1 1"}, "not a number"},
      {{"5 100 8 0,5 1 1", "9 50 12 2.0 1 1"}, "row 1"},
      {{"5 100 8 0.5 1 1", "9 50 12 2.0 1 1 nan"}, "row 2"},
      {{"5 100 8 0.5 1 1", "9 -888000 12 2.0 1 1"}, "at least two"},
      {{}, "at least two"},
      {{"5 100 8 0 1 1", "9 50 12 -2.0 1 1"}, "not above 0"},
  };
  for (const Case& c : cases) {
    TThresholdTable t;
    t.Scale = 42;
    const std::string error = BuildFromRows(c.rows, t);
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(t.Built, 0);
    EXPECT_EQ(t.Scale, 42) << "a refused source leaves the table alone";
  }
}

TEST(ThresholdLaws, ModelThreshold) {
  const TThresholdTable& brenk = Table(1);
  const double S = brenk.Scale;
  EXPECT_EQ(ModelThreshold("Brenk", 0.5, 0.005), 0.05) << "within TMin of the last spike";
  EXPECT_EQ(ModelThreshold("Calmar", 0.5, 1), 0.01);
  EXPECT_EQ(ModelThreshold("", 0.5, 1), 0.01);
  EXPECT_DOUBLE_EQ(ModelThreshold("Brenk", 0, 1), brenk.Table[0] / 1000);
  EXPECT_DOUBLE_EQ(ModelThreshold("Brenk", -3, 1), brenk.Table[0] / 1000);
  EXPECT_DOUBLE_EQ(ModelThreshold("Brenk", 49.0 * S, 1), brenk.Table[7] / 1000);
  const double x = 52.0 * S;  // between grid points 7 (49 S) and 8 (64 S)
  const double w = 3.0 / 15;
  EXPECT_DOUBLE_EQ(ModelThreshold("Brenk", x, 1), ((1 - w) * brenk.Table[7] + w * brenk.Table[8]) / 1000);
  EXPECT_DOUBLE_EQ(ModelThreshold("Brenk", 1e9, 1), brenk.Table[200] / 1000);
  EXPECT_DOUBLE_EQ(ModelThreshold("Chow", INFINITY, 1), Table(2).Table[200] / 1000);
  EXPECT_DOUBLE_EQ(ModelThreshold("Brenk", 0.5, brenk.TMin), ModelThreshold("Brenk", 0.5, 10));
}

TEST(ThresholdLaws, SpikeThresholdChoosesTheLaw) {
  NeuronProperties p;
  p.ModelName = "Brenk";
  p.ThetaOffset = 0.001;
  // A falling or resting membrane cannot reach any threshold.
  for (double base : {0.0, 0.004}) {
    p.ThetaHypBase = base;
    EXPECT_EQ(SpikeThreshold(p, 0, 1), 0.1);
    EXPECT_EQ(SpikeThreshold(p, 9e-9, 1), 0.1);
    EXPECT_EQ(SpikeThreshold(p, -5, 1), 0.1);
  }
  p.ThetaHypBase = 0;
  EXPECT_DOUBLE_EQ(SpikeThreshold(p, 1e-8, 1), ModelThreshold("Brenk", 1e-5, 1) + 0.001);
  EXPECT_DOUBLE_EQ(SpikeThreshold(p, 2, 1), ModelThreshold("Brenk", 2, 1) + 0.001);

  p.ThetaHypBase = 0.004;
  p.ThetaHypScale = 1e-5;
  EXPECT_DOUBLE_EQ(SpikeThreshold(p, 1, 0.01), 1e-3 + 0.004 + 0.001);
  EXPECT_EQ(SpikeThresholdCore(p, 1, 0), 0.1);
  EXPECT_EQ(SpikeThresholdCore(p, 1, -0.5), 0.1);
  EXPECT_EQ(SpikeThresholdCore(p, 1, 1e-320), 0.1) << "an overflowing law stays finite";

  NeuronState s;
  s.Theta = 0.0123;
  EXPECT_EQ(StateThreshold(p, s), 0.0123);
}

class ThreshNeuronTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedDt = NeuronO::ModelDt;
    savedTime = NeuronO::ModelTime;
    NeuronO::ModelDt = 1e-4;
    NeuronO::ModelTime = 0;
  }
  void TearDown() override {
    NeuronO::ModelDt = savedDt;
    NeuronO::ModelTime = savedTime;
  }

  // A threshold neuron without channels; ModelName other than "Passive" switches on the refractory and
  // curvature tests. Threshold 10 mV above rest while rising (the table law of a name without a table).
  std::unique_ptr<TThreshNrn> Build(const char* model = "Passive") {
    NeuronProperties p;
    p.ModelName = model;
    p.Compartments = "1-point";
    p.IsThresholdModel = 1;
    SetNeuronDefaults(p);
    p.RefractoryPeriod = 0.002;
    std::string error;
    auto neuron = CreateNeuron(p, error);
    EXPECT_NE(neuron, nullptr) << error;
    auto* cell = dynamic_cast<TThreshNrn*>(neuron.get());
    EXPECT_NE(cell, nullptr);
    neuron.release();
    std::unique_ptr<TThreshNrn> owned(cell);
    EXPECT_TRUE(owned->Init()) << owned->InitError;
    return owned;
  }

  // Steps until the first spike or `maxSteps`; returns the step count.
  int RunToSpike(TThreshNrn& n, double Iinj, int maxSteps = 100000) {
    for (int i = 1; i <= maxSteps; ++i) {
      NeuronO::ModelTime += NeuronO::ModelDt;
      n.Step(0, 0, 0, 0, 0, Iinj, 0);
      if (n.State.SpikeState == 2) return i;
    }
    return -1;
  }

  double savedDt = 0;
  double savedTime = 0;
};

TEST_F(ThreshNeuronTest, FactoryBuildsItWithoutSodium) {
  NeuronProperties p;
  p.ModelName = "Calmar";
  p.Compartments = "1-point";
  p.IsThresholdModel = 1;
  SetNeuronDefaults(p);
  std::string error;
  auto neuron = CreateNeuron(p, error);
  ASSERT_NE(neuron, nullptr) << error;
  auto* cell = dynamic_cast<TThreshNrn*>(neuron.get());
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->SlotClassNames[0], "TNullChannel");
  EXPECT_EQ(cell->SlotClassNames[6], "TNullChannel");
}

TEST_F(ThreshNeuronTest, PassiveSpikesAtTheFirstCrossingAndResets) {
  auto n = Build("Passive");
  const double vrest = n->Props.Vrest;
  const double Iinj = 0.01;  // mA/cm²: 1 mV per 0.1 ms step
  const int steps = RunToSpike(*n, Iinj);
  ASSERT_GT(steps, 0);
  // The spike comes in the first step whose potential passed Vrest + 10 mV.
  double v = vrest;
  int expected = 0;
  const double gL = n->Props.gL;
  const double Cm = n->Props.Cm;
  while (!(v > vrest + 0.01)) {
    v += 1e-4 / Cm * (-(v - n->Props.EL) * gL + Iinj);
    ++expected;
  }
  EXPECT_EQ(steps, expected);
  EXPECT_EQ(n->State.V, n->Props.ResetV);
  EXPECT_EQ(n->State.Theta, n->Props.ThetaAfterSpike);
  EXPECT_EQ(n->State.dVdt, 0);
  EXPECT_DOUBLE_EQ(n->State.LastISI, NeuronO::ModelTime) << "first spike after Init";
  EXPECT_EQ(n->State.LastSpikeTime, NeuronO::ModelTime);
}

TEST_F(ThreshNeuronTest, RefractoryFreezeThenIntegration) {
  auto n = Build("Passive");
  ASSERT_GT(RunToSpike(*n, 0.01), 0);
  const double spikeTime = NeuronO::ModelTime;
  const double reset = n->State.V;
  int frozen = 0;
  while (NeuronO::ModelTime + NeuronO::ModelDt - spikeTime <= n->Props.RefractoryPeriod) {
    NeuronO::ModelTime += NeuronO::ModelDt;
    n->Step(0, 0, 0, 0, 0, 0.01, 0);
    EXPECT_EQ(n->State.V, reset);
    EXPECT_EQ(n->State.dVdt, 0);
    ++frozen;
  }
  EXPECT_GE(frozen, 19);
  NeuronO::ModelTime += NeuronO::ModelDt;
  n->Step(0, 0, 0, 0, 0, 0.01, 0);
  EXPECT_GT(n->State.V, reset);

  const int steps = RunToSpike(*n, 0.01);
  ASSERT_GT(steps, 0);
  EXPECT_NEAR(n->State.LastISI, (frozen + 1 + steps) * 1e-4, 1e-12);
}

TEST_F(ThreshNeuronTest, CurvatureAndRefractoryGateTheSpike) {
  auto n = Build("NoSet");
  NeuronState& s = n->State;
  const double vrest = n->Props.Vrest;
  NeuronO::ModelTime = 0.05;
  s.Threshold = 0.01;
  s.V = vrest + 0.02;
  s.d2Vdt2 = 1000;
  n->CheckSpike();
  EXPECT_EQ(s.SpikeState, 0) << "still accelerating";
  EXPECT_EQ(s.V, vrest + 0.02);
  s.d2Vdt2 = 999;
  n->CheckSpike();
  EXPECT_EQ(s.SpikeState, 2);
  EXPECT_EQ(s.V, -0.04) << "ResetV of a non-Passive threshold model";

  // Within the refractory period a crossing is not a spike; at the very time of the last spike it is.
  NeuronO::ModelTime = 0.051;
  s.V = vrest + 0.02;
  s.d2Vdt2 = 0;
  n->CheckSpike();
  EXPECT_EQ(s.SpikeState, 0);
  NeuronO::ModelTime = 0.05;
  n->CheckSpike();
  EXPECT_EQ(s.SpikeState, 2);
}

TEST_F(ThreshNeuronTest, ResetKicksTheSlowGates) {
  auto n = Build("Passive");
  NeuronProperties& p = n->Props;
  NeuronState& s = n->State;
  p.KnAfterSpike = 0.3;
  p.Kn2AfterSpike = 0.4;
  p.KAaAfterSpike = 0.5;
  p.KAbAfterSpike = 0.6;
  p.HAfterSpike = 0.002;
  p.KDmAfterSpike = 0.96;
  p.dADP = 0.1;
  p.dAHP = 0.2;
  p.dKM = 0.5;
  p.KDhFactor = -0.3;
  p.NasFactor = -0.02;
  s.ADPGate = 0.5;
  s.AHPGate = 0.5;
  s.KMGate = 0.2;
  s.KDGateH = 0.8;
  s.NaGateS = 0.9;
  s.ISynSoma = 1;
  s.ISynDend = 1;
  s.VDend = 0;
  n->ResetAfterSpike(0);
  EXPECT_EQ(s.KGateN, 0.3);
  EXPECT_EQ(s.KGateN2, 0.4);
  EXPECT_EQ(s.KAGateA, 0.5);
  EXPECT_EQ(s.KAGateB, 0.6);
  EXPECT_EQ(s.HGate, 0.002);
  EXPECT_EQ(s.KDGateM, 0.96);
  EXPECT_DOUBLE_EQ(s.ADPGate, 0.55);
  EXPECT_DOUBLE_EQ(s.AHPGate, 0.6);
  EXPECT_DOUBLE_EQ(s.KMGate, 0.6);
  EXPECT_DOUBLE_EQ(s.KDGateH, 0.56);
  EXPECT_DOUBLE_EQ(s.NaGateS, 0.882);
  EXPECT_EQ(s.VDend, p.Vrest);
  EXPECT_EQ(s.ISynSoma, 0);
  EXPECT_EQ(s.ISynDend, 0);
}

TEST_F(ThreshNeuronTest, CouplingAndStateThresholds) {
  auto n = Build("Passive");
  NeuronState& s = n->State;
  n->Props.NaundorfCoupling = 10;
  // No spike yet at time 0: no interval to divide by, the threshold is out of reach.
  n->Step(0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(s.Threshold, 0.1);
  n->Props.NaundorfCoupling = -10;
  n->Step(0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(s.Threshold, 0.1);

  n->Props.NaundorfCoupling = 10;
  n->Props.RefractoryPeriod = 0;
  s.LastSpikeTime = 0.1;
  NeuronO::ModelTime = 0.102;
  n->Step(0, 0, 0, 0, 0, 0, 0);
  EXPECT_NEAR(s.Threshold, 0.005, 1e-12);
  NeuronO::ModelTime = 0.10005;
  n->Step(0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(s.Threshold, 0.1);

  n->Props.NaundorfCoupling = 0;
  n->Props.UseStateThreshold = 1;
  NeuronO::ModelTime = 0.2;
  n->Step(0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(s.Threshold, s.Theta);
}

TEST_F(ThreshNeuronTest, HookReplacesTheSpikeTest) {
  static int calls = 0;
  calls = 0;
  auto n = Build("Passive");
  n->Props.SpikeCheckHook = [](TNeuron&) { ++calls; };
  n->State.Threshold = 0;
  n->State.V = 1;
  n->CheckSpike();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(n->State.SpikeState, 0);
  EXPECT_EQ(n->State.V, 1);
}

}  // namespace
