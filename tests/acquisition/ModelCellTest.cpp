#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FakeCardTrace.h"
#include "acquisition/ArtMode.h"
#include "acquisition/Measurement.h"
#include "acquisition/NaKSubprotocol.h"
#include "acquisition/Random.h"
#include "acquisition/RealTime.h"
#include "models/CreateNrnO.h"
#include "recordings/AcqStateReset.h"
#include "recordings/Init_DC.h"

namespace {

using namespace Init_DC;

// Device 0 with the "Brenk" model cell (rest -65 mV) of area 3e-5 cm², 0.03 ms steps, a 3 ms trace.
class ModelCell : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAcquisitionState();
    ASSERT_TRUE(EnsureTraceArrays());
    trace = std::make_unique<FakeCardTrace>();
    DeviceNumber = 0;
    AcqTime = 0.03;
    T_end = 3;
    V_scale = 100;
    Ireal_scale = 900;
    NaK.TypeOfModNrn = NaK.TypeOfExpNrn = "Brenk";
    Na_and_K::ModelArea = 3e-5;
    Random::SetSeedOverride(1);
  }
  void TearDown() override {
    trace.reset();
    Na_and_K::ModelArea = 0;
    Random::SetSeedOverride(std::nullopt);
    ResetAcquisitionState();
  }
  std::unique_ptr<FakeCardTrace> trace;
};

TEST_F(ModelCell, NoCommandLeavesTheCellAtRestWithoutAnyCardCall) {
  // Measured current scripted on the card would show up if the card were read.
  trace->card.ScriptReads({{0, -0.5, 0.7}});
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(RealTime::RunTrace()) << (trace->refused.empty() ? "" : trace->refused[0]);
    EXPECT_TRUE(trace->card.Calls().empty());
    for (int n = 0; n <= i_end; ++n) {
      ASSERT_EQ(Ireal[n], 0) << n;
      ASSERT_NEAR(V[n], -65, 1e-9) << n;
    }
  }
}

TEST_F(ModelCell, MembranePotentialFollowsTheModelNeuron) {
  CC.I_stim = 30;
  t_StartStim = 0;
  t_EndStim = 100;
  ASSERT_TRUE(RealTime::RunTrace());
  const double firstV0 = V[0], firstEnd = V[i_end];
  EXPECT_GT(V[i_end], V[1] + 1) << "30 pA depolarises the cell";
  EXPECT_DOUBLE_EQ(V[i_end], Na_and_K::ModelCellNeuron->State.V * 1000);
  EXPECT_EQ(MeasuredI, 0);
  // A second trace starts from rest again: the neuron is rebuilt.
  ASSERT_TRUE(RealTime::RunTrace());
  EXPECT_EQ(V[0], firstV0);
  EXPECT_EQ(V[i_end], firstEnd);
}

TEST_F(ModelCell, StepInjectsTheCommandAsADensityAndNothingWhenItIsNotFinite) {
  ArtMode::ModelCellInit();
  TNeuron& cell = *Na_and_K::ModelCellNeuron;
  MembraneV = -64;
  MeasuredI = 55;
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    CommandI = bad;
    ArtMode::ModelCellStep();
    EXPECT_NEAR(MembraneV, -65, 1e-9);
    EXPECT_EQ(MeasuredI, 0);
    EXPECT_TRUE(cell.IsReady());
  }
  EXPECT_NEAR(PreviousV, -65, 1e-9) << "the last potential before this step";

  // The same step taken by hand on an identical neuron: 30 pA over 3e-5 cm² is 1e-3 mA/cm².
  Na_and_K::NaKInit();
  std::string error;
  auto twin = CreateNeuron(Na_and_K::ModelCellNeuron->Props, error);
  ASSERT_TRUE(twin) << error;
  ASSERT_TRUE(twin->Init());
  twin->Step(0, 0, 0, 0, 0, 1e-3, 0);
  CommandI = 30;
  ArtMode::ModelCellStep();
  EXPECT_DOUBLE_EQ(MembraneV, twin->State.V * 1000);
  EXPECT_GT(MembraneV, -65);
}

}  // namespace
