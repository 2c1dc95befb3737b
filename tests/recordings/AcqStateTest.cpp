/*
 * Checks the shared acquisition globals: StoreSeriesTrial copies the current parameter records
 * into ResultsOfTrial only for trial numbers 1 to 200, StoreTrialResults copies every record into
 * one trial, the trace arrays are made once and reach kTraceLastIndex, and the trace marks read
 * whatever clock SetAcqClock installed. The globals live for the whole program, so most tests
 * begin with ResetAcquisitionState, and those that change a global put it back before they end.
 */
#include <gtest/gtest.h>

#include "recordings/AcqStateReset.h"
#include "recordings/Init_DC.h"

using namespace Init_DC;

TEST(ResultsOfTrial, SeriesKeepsTrialsOneTo200Only) {
  ResetAcquisitionState();
  struct Case {
    std::int32_t trial;
    bool stored;
  };
  // Both ends of the range and their neighbours (0, 1, 200, 201), then values further out on each
  // side (-1, 250).
  for (const Case c : {Case{0, false}, Case{1, true}, Case{137, true}, Case{200, true}, Case{201, false},
                       Case{-1, false}, Case{250, false}}) {
    SCOPED_TRACE(c.trial);
    // Empties the series for each case, so a trial stored by the previous case cannot show up as a
    // stray non-zero slot here.
    ResetResultsOfTrial();
    // The half makes each case's value distinct, so a slot that holds it came from this case:
    // trial 137 stores 137.5.
    PP.I_step = c.trial + 0.5;
    PP.V2_mean = -60;
    EC.DelayLine[21] = 3;
    US.Ns_steps = 4;
    EXPECT_EQ(StoreSeriesTrial(c.trial), c.stored);
    // Every slot is checked, so the stored trial must sit at the index equal to its number and
    // nowhere else. Slot 0 stays empty because trial 0 is refused.
    for (std::size_t k = 0; k < ResultsOfTrial.size(); ++k) {
      const bool here = c.stored && static_cast<std::int32_t>(k) == c.trial;
      EXPECT_EQ(ResultsOfTrial[k].PP.I_step, here ? c.trial + 0.5 : 0) << k;
      EXPECT_EQ(ResultsOfTrial[k].PP.V2_mean, here ? -60 : 0) << k;
      EXPECT_EQ(ResultsOfTrial[k].EC.DelayLine[21], here ? 3 : 0) << k;
      EXPECT_EQ(ResultsOfTrial[k].US.Ns_steps, here ? 4 : 0) << k;
    }
  }
}

TEST(ResultsOfTrial, StoreCopiesEveryRecordWhole) {
  ResetAcquisitionState();
  TResultsOfTrial trial;
  // Each record type gets its own marker value, so a record that was skipped or copied into the
  // wrong member fails its own check.
  PP_ParsVars pp{};
  pp.tau_m = 1;
  TC_ParsVars tc{};
  tc.LastSpikeTime = -888;
  SMOC_ParsVars smoc{};
  smoc.EventStep = 3;
  FC_online_ParsVars fc{};
  fc.Pulse = 4;
  Art_ParsVars art{};
  art.G1 = 5;
  EC_ParsVars ec{};
  ec.DelayLine[0] = 6;
  CC_ParsVars cc{};
  cc.TypeOfInputIndex = -13;
  US_ParsVars us{};
  us.T_pause = 8;
  StoreTrialResults(trial, pp, tc, smoc, fc, art, ec, cc, us);
  EXPECT_EQ(trial.PP.tau_m, 1);
  EXPECT_EQ(trial.TC.LastSpikeTime, -888);
  EXPECT_EQ(trial.SMOC.EventStep, 3);
  EXPECT_EQ(trial.FC_online.Pulse, 4);
  EXPECT_EQ(trial.Art.G1, 5);
  EXPECT_EQ(trial.EC.DelayLine[0], 6);
  EXPECT_EQ(trial.CC.TypeOfInputIndex, -13);
  EXPECT_EQ(trial.US.T_pause, 8);
}

TEST(TraceArrays, AllocatedOnceZeroedAndCoverTheLastIndex) {
  // The arrays live as long as the program: only a test that runs before any other made them sees them new.
  const bool fresh = !t;
  ASSERT_TRUE(EnsureTraceArrays());
  const TraceArray* arrays[] = {&t, &V, &Icom, &Ireal, &ModelV, &ArtifactsVcorr, &ArtifactsG1};
  double* first[7];
  double kept[7];
  for (int i = 0; i < 7; ++i) {
    ASSERT_NE(arrays[i]->get(), nullptr);
    first[i] = arrays[i]->get();
    if (fresh) {
      EXPECT_EQ((*arrays[i])[0], 0.0);
      EXPECT_EQ((*arrays[i])[kTraceLastIndex], 0.0);
    }
    // The old last values are kept so the loop below can restore them, leaving the arrays as later
    // tests would find them.
    kept[i] = (*arrays[i])[kTraceLastIndex];
    (*arrays[i])[kTraceLastIndex] = i;  // the last index is writable
  }
  // A second call must return the same buffers, and the values written above must still be there.
  ASSERT_TRUE(EnsureTraceArrays());
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(arrays[i]->get(), first[i]) << "never reallocated";
    EXPECT_EQ((*arrays[i])[kTraceLastIndex], i);
    (*arrays[i])[kTraceLastIndex] = kept[i];
  }
  EXPECT_TRUE(TraceIndexInRange(0));
  EXPECT_TRUE(TraceIndexInRange(kTraceLastIndex));
  // The valid range is 0 to kTraceLastIndex inclusive, and anything outside it on either side is
  // refused.
  EXPECT_FALSE(TraceIndexInRange(kTraceLastIndex + 1));
  EXPECT_FALSE(TraceIndexInRange(-1));
  // T_end = 400000 ms at 0.03 ms gives more steps than the arrays hold.
  EXPECT_FALSE(TraceIndexInRange(static_cast<std::int64_t>(400000 / 0.03)));
}

TEST(TraceClock, MarksTakeTheInjectedClock) {
  // Supplies the two clock callables and leaves the third member null. 3599900 is just under the
  // 3600000 bound that the real clock is checked against below.
  SetAcqClock({[] { return std::int32_t{3599900}; }, [] { return 1234.5; }, nullptr});
  MarkTraceStart();
  EXPECT_EQ(TraceStartTime, 3599900);
  TraceStartTime = 0;
  MarkTraceEnd();
  EXPECT_EQ(TraceEndTime, 3599900);
  EXPECT_EQ(TraceEndMonotonicMs, 1234.5);
  // With the real clock back, the within-the-hour value lies in [0, 3600000) and the monotonic
  // value never decreases between two calls.
  ResetAcqClock();
  const std::int32_t now = MsWithinHourNow();
  EXPECT_GE(now, 0);
  EXPECT_LT(now, 3600000);
  const double a = MonotonicMsNow();
  EXPECT_LE(a, MonotonicMsNow());
  // Sets the mark to NaN rather than leaving the injected 1234.5 for later tests.
  TraceEndMonotonicMs = std::numeric_limits<double>::quiet_NaN();
}
