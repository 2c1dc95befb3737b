// Whole traces of the real engine on simulated rigs: electrode compensation and the artifacts estimate in
// current clamp through an electrode, the "Dynamic VC" law on an ideal voltage-clamp amplifier.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "FakeCardTrace.h"
#include "SimulatedRigs.h"
#include "TextNumbers.h"
#include "acquisition/Dynamic_VC.h"
#include "recordings/AcqStateReset.h"

using namespace Init_DC;

namespace {

// 0.03 ms steps to 700 ms, 200 pA from 100 to 600 ms, through a 20 nS electrode into a 10 nS, 100 pF cell.
class ElectrodeTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureTraceArrays());
    AcqTime = 0.03;
    T_end = 700;
    t_StartStim = 100;
    t_EndStim = 600;
    CC.I_stim = 200;
    rig = ElectrodeRig(static_cast<std::size_t>(T_end / AcqTime) + 2);
    trace.card.Responder = &rig;
    trace.card.RecordCalls = false;
  }
  void TearDown() override { ResetAcquisitionState(); }

  void Run() {
    ASSERT_TRUE(RealTime::RunTrace());
    ASSERT_EQ(rig.VcellAt.size(), static_cast<std::size_t>(i_end) + 2);
  }
  // Recorded potential minus the cell's, at step n (read n + 1: the first read comes before step 0).
  double Error(std::int32_t n) const { return V[n] - rig.VcellAt[n + 1]; }
  // Steps whose command differs from the step before.
  std::vector<std::int32_t> CommandChanges() const {
    std::vector<std::int32_t> changes;
    for (std::int32_t n = 1; n <= i_end; ++n)
      if (Icom[n] != Icom[n - 1]) changes.push_back(n);
    return changes;
  }
  std::vector<std::int32_t> StepsOffBy(double tolerance) const {
    std::vector<std::int32_t> off;
    for (std::int32_t n = 0; n <= i_end; ++n)
      if (!(std::abs(Error(n)) <= tolerance)) off.push_back(n);
    return off;
  }
  void Compensate(int source, double tauIfilt) {
    Measurement::Choices.GelCompensation = true;
    EC.G1 = 20;
    EC.Source = source;
    EC.tau_Ifilt = tauIfilt;
  }

  FakeCardTrace trace;
  ElectrodeRig rig;
};

TEST_F(ElectrodeTrace, CompensationByTheCommandRecordsTheCellsPotential) {
  Compensate(2, 0);
  Run();
  EXPECT_EQ(CommandChanges().size(), 2u);  // on and off
  EXPECT_TRUE(StepsOffBy(1e-9).empty());
}

TEST_F(ElectrodeTrace, CompensationByTheMeasuredCurrentMissesTheStepAfterEachChange) {
  Compensate(1, 0);
  Run();
  std::vector<std::int32_t> expected;
  for (std::int32_t n : CommandChanges())
    if (n < i_end) expected.push_back(n + 1);
  ASSERT_EQ(expected.size(), 2u);
  EXPECT_EQ(StepsOffBy(1e-9), expected);
  EXPECT_NEAR(Error(expected[0]), 10, 1e-9);
  EXPECT_NEAR(Error(expected[1]), -10, 1e-9);
}

TEST_F(ElectrodeTrace, FilteredCommandSettlesWithinThreeStepsOfEachChange) {
  Compensate(2, 0.035);
  Run();
  std::vector<std::int32_t> expected;
  for (std::int32_t n : CommandChanges())
    for (std::int32_t k = 0; k < 3 && n + k <= i_end; ++k) expected.push_back(n + k);
  EXPECT_EQ(StepsOffBy(0.01), expected);
}

TEST_F(ElectrodeTrace, UncompensatedTheReadingCarriesTheElectrodesDrop) {
  Run();
  for (std::int32_t n = 0; n <= i_end; ++n) EXPECT_NEAR(Error(n), rig.flowingAt[n + 1] / 20, 1e-9) << n;
  EXPECT_NEAR(Error(static_cast<std::int32_t>(300 / AcqTime)), 10, 1e-9);
}

// The stored columns of the artifacts subprotocol against the same algorithm replayed from what the card
// read (the step at n works on the read of step n - 1).
TEST_F(ElectrodeTrace, ArtifactsColumnsEqualAReplayFromTheCardsReads) {
  CC.TypeOfInputIndex = 4;  // current steps: 0 for the first half period, I_stim for the second
  CC.T_I = 100;
  t_StartStim = 0;
  T_end = 400;
  Vus = -60;  // the filters start 5 mV off the cell
  Measurement::Choices.Artifacts = true;
  Art.G2 = 20;
  Run();

  const double f = 0.6, G2 = 20;
  double Vfilt = -60, Ifilt = 0, Vest = -60, G1 = -G2;
  bool wentDown = false;
  for (std::int32_t n = 0; n <= i_end; ++n) {
    const double v = n == 0 ? rig.VcellAt[0] + rig.flowingAt[0] / 20 : V[n - 1];
    const double i = n == 0 ? rig.flowingAt[0] : Ireal[n - 1];
    Vfilt += f * (v - Vfilt);
    Ifilt += f * (i - Ifilt);
    const double Rp = 1 / (G1 + 0.01) + 1 / G2;
    const double A = v - Rp * i, B = Vfilt - Rp * Ifilt;
    const double Ep = std::pow(B + f * (Vest - B) - A, 2);
    const double Vold = Vest;
    const double R = 1 / G1 + 1 / G2;
    const double Vcorr = v - R * i;
    Vest = Vfilt - R * Ifilt;
    const double E = std::pow(Vest + f * (Vold - Vest) - Vcorr, 2);
    const double before = G1;
    G1 += Ep > E ? -0.001 * E : 0.001 * E;
    if (G1 < before && i != 0) wentDown = true;
    ASSERT_NEAR(ArtifactsVcorr[n], Vcorr, 1e-9) << n;
    ASSERT_NEAR(ArtifactsG1[n], G1, 1e-9) << n;
  }
  EXPECT_TRUE(wentDown);
  // Before any current both errors are equal: G1 only moves up.
  for (std::int32_t n = 1; n < static_cast<std::int32_t>(50 / AcqTime); ++n)
    EXPECT_GE(ArtifactsG1[n], ArtifactsG1[n - 1]) << n;
  EXPECT_GT(ArtifactsG1[100], -20);
}

// "Dynamic VC" on an ideal amplifier: G_L 10 nS, VL -60, Vh0 -60, k 0.001, the law on from 100 to 600 ms.
class ClampTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EnsureTraceArrays());
    AcqTime = 0.03;
    T_end = 700;
    t_StartStim = 100;
    t_EndStim = 600;
    Vmin = -150;
    Vmax = 100;
    PP.G_L = 10;
    DynVC = {.VL = -60, .Vh0 = -60, .k = 0.001, .I_scale = 40, .Vh_scale = 20, .Vreal_scale = 100};
    Measurement::Choices.ProtocolItemIndex = 5;
    trace.card.Responder = &rig;
    trace.card.RecordCalls = false;
  }
  void TearDown() override {
    Dynamic_VC::DynVcRestore();
    ResetAcquisitionState();
  }
  void Run(double Gc, double E) {
    rig.G_c = Gc;
    rig.E = E;
    ASSERT_TRUE(RealTime::RunTrace());
  }
  static std::int32_t StepAt(double ms) { return static_cast<std::int32_t>(ms / AcqTime); }

  FakeCardTrace trace;
  ClampRig rig;
};

TEST_F(ClampTrace, ACellLikeTheModelHoldsVh) {
  Run(10, -60);
  for (std::int32_t n = 0; n < i_end; ++n) ASSERT_NEAR(Icom[n], -60, 1e-9) << n;
  EXPECT_TRUE(trace.warnings.empty());
  // The amplifier saw the same holding potential from the write before step 0 on; the last step writes 0 V.
  ASSERT_EQ(rig.VhAt.size(), static_cast<std::size_t>(i_end) + 2);
  for (std::size_t k = 0; k + 1 < rig.VhAt.size(); ++k) ASSERT_NEAR(rig.VhAt[k], -60, 1e-9) << k;
}

TEST_F(ClampTrace, ALeakierCellSettlesWhereTheLawBalances) {
  // (Vh - VL) = I / G_L with I = 20 (Vh + 70): Vh = -80.
  Run(20, -70);
  for (std::int32_t n = StepAt(400); n < StepAt(600); ++n) ASSERT_NEAR(Icom[n], -80, 0.001) << n;
  EXPECT_NEAR(Icom[StepAt(650)], -60, 1e-12);
  EXPECT_TRUE(trace.warnings.empty());
}

TEST_F(ClampTrace, ARunawayEndsAtTheRangeWithVh0HeldAndOneWarning) {
  // Less conducting than G_L: Vh runs away from -53.3 mV and leaves Vmin -150 near 234 ms.
  Run(4, -70);
  std::int32_t tripped = -1;
  for (std::int32_t n = StepAt(100); n < i_end && tripped < 0; ++n)
    if (Icom[n] == -60 && Icom[n - 1] != -60) tripped = n;
  ASSERT_GT(tripped, 0);
  EXPECT_NEAR(tripped * AcqTime, 234, 1);
  EXPECT_LT(Icom[tripped - 1], -149);
  for (std::int32_t n = tripped; n <= i_end; ++n) ASSERT_EQ(Icom[n], n < i_end ? -60 : 0) << n;
  ASSERT_EQ(trace.warnings.size(), 1u);
  EXPECT_EQ(trace.warnings[0],
            "Dynamic VC: Vh left Vmin..Vmax at t=" + TextNumbers::FormatFixed(tripped * AcqTime, 0, 3) +
                "ms; Vh0 held to the end of the trace");
}

}  // namespace
