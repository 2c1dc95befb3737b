/*
 * Checks that the firing-clamp record starts unallocated with its preset delays and that
 * allocation zero-fills its sweep arrays once, then that SetMeanderStepCounts fills the meander
 * step counts by truncation. Timing it rejects must leave the counts as they were, and each
 * rejection status must have text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "recordings/Init.h"
#include "recordings/MeanderSteps.h"

using Init_DC::FC_online_ParsVars;
using MeanderSteps::SetMeanderStepCounts;
using MeanderSteps::StepsStatus;

TEST(FCRecord, ArraysComeZeroedOnceAndStay) {
  Init::TFC fc;
  EXPECT_FALSE(fc.IsAllocated());
  EXPECT_EQ(fc.Sweep, 0);
  EXPECT_EQ(fc.DelayIreal, 5);
  EXPECT_EQ(fc.DelayMeander, 5);
  EXPECT_EQ(fc.DelayV, 8);
  ASSERT_TRUE(fc.Allocate());
  ASSERT_TRUE(fc.IsAllocated());
  // The pointer is kept so the second Allocate can be shown to reuse the buffer rather than
  // replace it.
  const double* trueI = fc.TrueI.get();
  for (const auto* a : {fc.TrueI.get(), fc.TrueG.get(), fc.CommandC.get(), fc.Meander.get(),
                        fc.CorrectedV.get(), fc.IrealFiltered.get()}) {
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[0], 0);
    // Reading the last index as well as the first shows each array spans the whole sweep.
    EXPECT_EQ(a[Init::kSweepLastIndex], 0);
  }
  for (const auto* a : {fc.StateCode.get(), fc.FlawMark.get(), fc.SwitchMark.get()}) {
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a[Init::kSweepLastIndex], 0);
  }
  // A nonzero mark that a second zero-fill would erase.
  fc.TrueI[Init::kSweepLastIndex] = 3;
  ASSERT_TRUE(fc.Allocate());
  EXPECT_EQ(fc.TrueI.get(), trueI);
  EXPECT_EQ(fc.TrueI[Init::kSweepLastIndex], 3);
}

TEST(MeanderSteps, CountsTruncateTowardZero) {
  FC_online_ParsVars fc{};
  fc.rate = 200;
  fc.PositivePulseDuration = 0.81;
  // With rate 200 and step 0.03 the quotients truncate to 166 steps a period and 27 for the 0.81
  // pulse, and LastStep is iEnd less 1666.
  ASSERT_EQ(SetMeanderStepCounts(fc, 0.03, 33333), StepsStatus::Done);
  EXPECT_EQ(fc.PeriodSteps, 166);
  EXPECT_EQ(fc.PositivePulseSteps, 27);
  EXPECT_EQ(fc.LastStep, 33333 - 1666);

  fc.PositivePulseDuration = -0.05;  // truncated toward zero, not down
  ASSERT_EQ(SetMeanderStepCounts(fc, 0.03, 10), StepsStatus::Done);
  // -0.05 / 0.03 is about -1.67, which truncates to -1 rather than flooring to -2.
  EXPECT_EQ(fc.PositivePulseSteps, -1);
  // The offset of 1666 does not depend on the pulse, so a small iEnd gives a negative LastStep.
  EXPECT_EQ(fc.LastStep, 10 - 1666);
}

TEST(MeanderSteps, UnusableTimingChangesNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double rate, duration, acqTime;
    std::int32_t iEnd;
    StepsStatus status;
  };
  for (const Case c :
       {Case{0, 1, 0.03, 100, StepsStatus::BadRate}, Case{nan, 1, 0.03, 100, StepsStatus::BadRate},
        Case{200, 1, 0, 100, StepsStatus::BadAcqTime}, Case{200, 1, inf, 100, StepsStatus::BadAcqTime},
        Case{200000, 1, 0.03, 100, StepsStatus::BadPeriod},  // under one step per period
        Case{-200, 1, 0.03, 100, StepsStatus::BadPeriod},
        Case{1e-9, 1, 0.03, 100, StepsStatus::BadPeriod},  // beyond 32 bits
        Case{200, 1e12, 0.03, 100, StepsStatus::OutOfRange}, Case{1e6, 1, 1e-9, 100, StepsStatus::OutOfRange},
        Case{200, 1, 0.03, std::numeric_limits<std::int32_t>::min() + 5, StepsStatus::OutOfRange}}) {
    SCOPED_TRACE(c.rate);
    FC_online_ParsVars fc{};
    fc.rate = c.rate;
    fc.PositivePulseDuration = c.duration;
    // These sentinels must survive every rejected case unchanged.
    fc.PeriodSteps = 7;
    fc.PositivePulseSteps = 8;
    fc.LastStep = 9;
    EXPECT_EQ(SetMeanderStepCounts(fc, c.acqTime, c.iEnd), c.status);
    EXPECT_EQ(fc.PeriodSteps, 7);
    EXPECT_EQ(fc.PositivePulseSteps, 8);
    EXPECT_EQ(fc.LastStep, 9);
    EXPECT_FALSE(MeanderSteps::StepsStatusText(c.status).empty());
  }
}
