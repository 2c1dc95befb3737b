#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "recordings/AcqStateReset.h"
#include "recordings/CurrentClamp.h"
#include "recordings/Init_DC.h"
#include "recordings/Passive.h"
#include "recordings/Tongue.h"

using namespace Init_DC;

namespace {

struct Stim {
  double I, g, C;
};

Stim Waveform(double t) {
  Stim s{};
  CurrentClamp::StimulusWaveform(t, s.I, s.g, s.C);
  return s;
}

class CurrentClampTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAcquisitionState();
    t_StartStim = 100;
    t_EndStim = 600;
    Vus = -70;
    AcqTime = 0.1;
    CC = {100, 2, 5, 200, 400, 0};
  }
};

}  // namespace

TEST_F(CurrentClampTest, WaveformByTypeAtWindowEdgesAndZeroCrossings) {
  const double c075 = 2 * (std::cos(0.75 * std::numbers::pi) + 1);
  struct Case {
    std::int32_t type;
    double T_I, T_g, t;
    Stim want;
  };
  const Case cases[] = {
      {0, 200, 400, 100, {100, 2, 5}},  // window start: full stimulus
      {0, 200, 400, 99.999, {0, 0, 0}},
      {0, 200, 400, 599.999, {100, 2, 5}},
      {0, 200, 400, 600, {0, 0, 0}},  // window end: nothing
      {1, 200, 400, 150, {-100, 2, 0}},
      {1, 200, 400, 250, {100, 2, 0}},
      {2, 200, 400, 200, {100, 0, 0}},  // cos = -1: conductance 0
      {2, 200, 400, 400, {100, 4, 0}},  // cos = 1: twice g_stim
      {3, 200, 400, 150, {-100, c075, 0}},
      // Type 4: I_stim in the second half of each period, 0 in the first and at the zero crossings.
      {4, 200, 400, 100, {0, 2, 0}},
      {4, 200, 400, 150, {100, 2, 0}},
      {4, 200, 400, 200, {0, 2, 0}},
      {4, 200, 400, 250, {0, 2, 0}},
      {4, 200, 400, 300, {0, 2, 0}},
      {4, 200, 400, 399.999, {100, 2, 0}},
      {4, 200, 400, 400, {0, 2, 0}},
      {-13, 200, 400, 300, {0, 0, 0}},  // old file without a stimulus formula
      {5, 200, 400, 300, {0, 0, 0}},
      // A zero period of a type that needs it acts as type 0, whoever calls.
      {1, 0, 400, 150, {100, 2, 5}},
      {3, 200, 0, 150, {100, 2, 5}},
      {4, 0, 0, 150, {100, 2, 5}},
      {2, 0, 400, 200, {100, 0, 0}},       // type 2 has no use for T_I
      {1, 1e-310, 400, 150, {100, 2, 5}},  // a period so small the phase overflows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "type " << c.type << " T_I " << c.T_I << " T_g " << c.T_g << " t " << c.t);
    CC.TypeOfInputIndex = c.type;
    CC.T_I = c.T_I;
    CC.T_g = c.T_g;
    const Stim s = Waveform(c.t);
    EXPECT_NEAR(s.I, c.want.I, 1e-9);
    EXPECT_NEAR(s.g, c.want.g, 1e-9);
    EXPECT_NEAR(s.C, c.want.C, 1e-9);
  }
}

TEST_F(CurrentClampTest, Type2ConductanceStaysWithinZeroAndTwiceGstim) {
  CC.TypeOfInputIndex = 2;
  CC.T_g = 37.3;
  for (double t = 100; t < 600; t += 0.7) {
    const Stim s = Waveform(t);
    ASSERT_GE(s.g, 0);
    ASSERT_LE(s.g, 4);
  }
}

TEST_F(CurrentClampTest, InitFallsBackOnZeroPeriods) {
  struct Case {
    std::int32_t type;
    double T_I, T_g;
    std::int32_t after;
  };
  const Case cases[] = {{1, 0, 400, 0}, {3, 0, 400, 0}, {4, 0, 400, 0}, {2, 200, 0, 0}, {3, 200, 0, 0},
                        {2, 0, 400, 2}, {1, 200, 0, 1}, {4, 200, 0, 4}, {0, 0, 0, 0},   {-13, 0, 0, -13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " T_I " << c.T_I << " T_g " << c.T_g);
    CC.TypeOfInputIndex = c.type;
    CC.T_I = c.T_I;
    CC.T_g = c.T_g;
    SeriesLength = 7;
    CurrentClamp::CurrentClampInit();
    EXPECT_EQ(CC.TypeOfInputIndex, c.after);
    EXPECT_EQ(SeriesLength, 1);
  }
}

TEST_F(CurrentClampTest, CommandCurrentAndTheGuard) {
  CC.TypeOfInputIndex = 0;
  struct Case {
    double membraneV, V, Vprev, acqTime, want;
  };
  const Case cases[] = {
      {-60, -60, -61, 0.1, 100 - 10 * 2 - 1 * 5 / 0.1},
      {-149.999, -60, -60, 0.1, 80},
      {-150, -60, -60, 0.1, 0},  // the guard looks at MembraneV, not at V
      {150, -60, -60, 0.1, 0},
      {-60, 200, -60, 0.1, 100 - 270 * 2 - 260 * 5 / 0.1},
      {std::numeric_limits<double>::quiet_NaN(), -60, -60, 0.1, 0},
      {-60, -60, -61, 0, 80},  // no step length, no capacitive term
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.membraneV << " " << c.V << " " << c.acqTime);
    MembraneV = c.membraneV;
    AcqTime = c.acqTime;
    EXPECT_DOUBLE_EQ(CurrentClamp::StimulusCommandCurrent(300, c.V, c.Vprev), c.want);
  }
}

TEST_F(CurrentClampTest, DelayLineUsesThePotentialOfNStepsAgo) {
  // g only: the command is -(Vd - Vus) * g, so the delayed potential can be read back from it.
  CC = {0, 1, 0, 0, 0, 0};
  Vus = 0;
  struct Case {
    std::int32_t delay, effective;
  };
  for (const Case c : {Case{0, 0}, Case{3, 3}, Case{20, 20}, Case{25, 20}, Case{-4, 0}}) {
    SCOPED_TRACE(c.delay);
    EC.NstepsOfDelay = c.delay;
    EC.DelayLine.fill(0);
    for (int n = 0; n < 40; ++n) {
      CurrentTime = 200 + n * AcqTime;
      MembraneV = -70 + n;  // rising by 1 mV per step
      PreviousV = MembraneV - 1;
      CurrentClamp::CurrentClampStep();
      const double vd = n < c.effective ? 0 : MembraneV - c.effective;
      ASSERT_DOUBLE_EQ(CommandI, -vd) << "step " << n;
    }
    EXPECT_EQ(EC.DelayLine[21], 0) << "the spare slot is never written";
  }
}

TEST(Passive, SeriesOfStepsAndDegenerateCounts) {
  ResetAcquisitionState();
  t_StartStim = 100;
  t_EndStim = 600;
  PP.I_min = -200;
  PP.I_max = 200;
  PP.N_steps = 9;
  for (std::int32_t trial = 1; trial <= 9; ++trial) {
    TraceNumber = trial;
    double I, g, C;
    Passive::PassiveCommand(100, I, g, C);
    EXPECT_DOUBLE_EQ(I, -200 + 50.0 * (trial - 1)) << trial;
    EXPECT_EQ(g, 0);
    EXPECT_EQ(C, 0);
    Passive::PassiveCommand(600, I, g, C);
    EXPECT_EQ(I, 0);
    Passive::PassiveCommand(99.9, I, g, C);
    EXPECT_EQ(I, 0);
  }
  for (std::int32_t n : {1, 0, -3}) {
    PP.N_steps = n;
    TraceNumber = 4;
    CurrentTime = 300;
    MembraneV = 500;  // no guard in this protocol
    Passive::PassiveStep();
    EXPECT_EQ(CommandI, -200) << n;
  }
}

namespace {

class TongueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAcquisitionState();
    PP.G_L = 2;
    US = {0, 20, 0, 4, 500, 2000, 100, 2100, 5000, 3, 2};
    Vus = -70;
  }
};

}  // namespace

TEST_F(TongueTest, GridOfTrials) {
  Tongue::TongueInit();
  EXPECT_EQ(SeriesLength, 6);
  const double want[6][2] = {{0, 0}, {10, 0}, {20, 0}, {0, 4}, {10, 4}, {20, 4}};
  for (std::int32_t trial = 1; trial <= 6; ++trial) {
    SCOPED_TRACE(trial);
    TraceNumber = trial;
    double I, g, C;
    Tongue::TongueCommand(1000, I, g, C);
    EXPECT_DOUBLE_EQ(TongueU, want[trial - 1][0]);
    EXPECT_DOUBLE_EQ(TongueS, want[trial - 1][1]);
    EXPECT_DOUBLE_EQ(I, 2 * TongueU);
    EXPECT_DOUBLE_EQ(g, 2 * TongueS);
    EXPECT_EQ(C, 0);
  }
}

TEST_F(TongueTest, WindowsOnlyTheConductanceBeforeTheCurrent) {
  TraceNumber = 5;
  TongueU = -1;
  TongueS = -1;
  struct Case {
    double t, I, g;
    double u, s;
  };
  const Case cases[] = {
      {99.9, 0, 0, -1, -1},                       // before both windows: nothing set
      {100, 0, 8, -1, 4},                         // s window only
      {499.9, 0, 8, -1, 4}, {500, 20, 8, 10, 4},  // both
      {2000, 0, 8, 10, 4},                        // u window closed, u keeps its value
      {2100, 0, 0, 10, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    double I, g, C;
    Tongue::TongueCommand(c.t, I, g, C);
    EXPECT_DOUBLE_EQ(I, c.I);
    EXPECT_DOUBLE_EQ(g, c.g);
    EXPECT_DOUBLE_EQ(TongueU, c.u);
    EXPECT_DOUBLE_EQ(TongueS, c.s);
  }
}

TEST_F(TongueTest, DegenerateGridCounts) {
  struct Case {
    std::int32_t nu, ns, trial;
    std::int32_t series;
    double u, s;
  };
  const Case cases[] = {
      {3, 1, 3, 3, 20, 0},  // one row: s_min
      {1, 3, 2, 3, 0, 2},   // one column: u_min, rows step s
      {0, 2, 2, 0, 0, 4},   // no columns: taken as one, no division by zero
      {-2, 2, 1, 0, 0, 0},
      {3, 0, 4, 0, 0, 0},
      {100000, 100000, 1, std::numeric_limits<std::int32_t>::max(), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.nu << "x" << c.ns << " trial " << c.trial);
    US.Nu_steps = c.nu;
    US.Ns_steps = c.ns;
    Tongue::TongueInit();
    EXPECT_EQ(SeriesLength, c.series);
    TraceNumber = c.trial;
    double I, g, C;
    Tongue::TongueCommand(1000, I, g, C);
    EXPECT_DOUBLE_EQ(TongueU, c.u);
    EXPECT_DOUBLE_EQ(TongueS, c.s);
    EXPECT_TRUE(std::isfinite(I) && std::isfinite(g));
  }
}

TEST_F(TongueTest, StepAndTheGuard) {
  TraceNumber = 5;  // u = 10, s = 4: I = 20 pA, g = 8 nS
  CurrentTime = 1000;
  struct Case {
    double membraneV, want;
  };
  for (const Case c : {Case{-60, 20 - 10 * 8}, Case{-149.999, 20 + 79.999 * 8}, Case{150, 0}, Case{-150, 0},
                       Case{std::numeric_limits<double>::quiet_NaN(), 0}}) {
    SCOPED_TRACE(c.membraneV);
    MembraneV = c.membraneV;
    Tongue::TongueStep();
    EXPECT_NEAR(CommandI, c.want, 1e-9);
  }
}

namespace {

// A clock that only moves when slept on: wall time within the hour follows the monotonic time from `wallAt0`.
struct FakeClock {
  double mono = 0;
  double wallAt0 = 0;
  int sleeps = 0;
  void Install() {
    SetAcqClock({[this] { return static_cast<std::int32_t>(std::fmod(wallAt0 + mono, 3600000.0)); },
                 [this] { return mono; },
                 [this](double ms) {
                   ++sleeps;
                   if (ms > 0) mono += ms;
                 }});
  }
};

class TonguePauseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAcquisitionState();
    clock.wallAt0 = 59 * 60000 + 59900;  // the trace ends at 59 min 59.9 s
    clock.Install();
  }
  void TearDown() override {
    ResetAcqClock();
    TraceEndMonotonicMs = std::numeric_limits<double>::quiet_NaN();
  }
  FakeClock clock;
};

}  // namespace

TEST_F(TonguePauseTest, WaitsPastThePauseAcrossTheHour) {
  for (bool monotonicStamp : {true, false}) {
    SCOPED_TRACE(monotonicStamp ? "stamped by MarkTraceEnd" : "TraceEndTime only");
    clock.mono = 0;
    clock.sleeps = 0;
    MarkTraceEnd();
    ASSERT_EQ(TraceEndTime, 3599900);
    if (!monotonicStamp) TraceEndMonotonicMs = std::numeric_limits<double>::quiet_NaN();
    clock.mono = 100;  // writing the trace took 100 ms
    US.T_pause = 5000;
    Tongue::TonguePause();
    EXPECT_GT(clock.mono, 5000);
    EXPECT_LT(clock.mono, 5002);
    EXPECT_LE(clock.sleeps, 3) << "sleeps, does not spin";
    EXPECT_NEAR(MsWithinHourNow(), 4900, 2);  // about 5 s after the trace end, in the next hour
  }
}

TEST_F(TonguePauseTest, NoWaitWhenThePauseHasPassedOrIsUnusable) {
  for (double pause : {50.0, 0.0, -10.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(pause);
    clock.mono = 0;
    clock.sleeps = 0;
    MarkTraceEnd();
    clock.mono = 100;
    US.T_pause = pause;
    Tongue::TonguePause();
    EXPECT_EQ(clock.sleeps, 0);
  }
}

TEST_F(TonguePauseTest, EarlyWakesSleepAgain) {
  // A sleep that returns after half the time asked; the pause must still reach its end.
  SetAcqClock(
      {nullptr, [this] { return clock.mono; }, [this](double ms) { ++clock.sleeps, clock.mono += ms / 2; }});
  MarkTraceEnd();
  US.T_pause = 1000;
  Tongue::TonguePause();
  EXPECT_GT(clock.mono, 1000);
  EXPECT_LT(clock.mono, 1001);
}
