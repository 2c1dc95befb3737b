// A whole recording without a card: the model cell with the start-up rig's values runs a "Current-Clamp"
// trace, the recording writer puts it on disk, and the viewer's reader brings back the same samples.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FakeCardTrace.h"
#include "StartUpRig.h"
#include "acquisition/Measurement.h"
#include "acquisition/NaKSubprotocol.h"
#include "acquisition/Random.h"
#include "acquisition/RealTime.h"
#include "acquisition/Writing.h"
#include "platform/text/TextNumbers.h"
#include "recordings/AcqStateReset.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/Reading.h"
#include "recordings/ScratchDirectory.h"

namespace {

using namespace Init_DC;

// Fixture over the scratch directory. TearDown clears the writer and reader sinks, the model area,
// the seed override and the acquisition state before the base class removes the directory, so a
// failing assertion cannot leave globals set for the next test.
class EndToEnd : public ScratchDirectory {
 protected:
  void TearDown() override {
    Writing::SetSink({});
    Reading::SetSink({});
    Na_and_K::ModelArea = 0;
    Random::SetSeedOverride(std::nullopt);
    ResetAcquisitionState();
    ScratchDirectory::TearDown();
  }
};

// Builds the value the read-back must equal exactly by sending it through the same fixed format
// with three decimals and parsing it back. For example, -65.12345 becomes "-65.123" and then
// -65.123. The EXPECT reports a failed parse, and the function then returns 0.
double ThreeDecimals(double v) {
  double r = 0;
  EXPECT_TRUE(TextNumbers::ParseDouble(TextNumbers::FormatFixed(v, 0, 3), r));
  return r;
}

TEST_F(EndToEnd, ModelCellCurrentClampTraceFiresInTheStimulusAndReadsBackIdentically) {
  ResetAcquisitionState();
  ASSERT_TRUE(EnsureTraceArrays());
  FakeCardTrace trace;
  StartUpValues();
  // On a failed run, the first refusal text the engine gave is shown.
  ASSERT_TRUE(RealTime::RunTrace()) << (trace.refused.empty() ? "" : trace.refused[0]);
  // Pins the length of the start-up rig's trace, so a change to StartUpValues shows up here first.
  ASSERT_EQ(i_end, 33333);
  // The model cell produced the whole trace without a single call to the scripted card.
  EXPECT_TRUE(trace.card.Calls().empty());

  // The first sample sets the resting potential; every sample before t_StartStim must stay within
  // 1e-6 of it.
  const double rest = V[0];
  std::vector<double> spikeTimes;
  bool above = false;
  for (int n = 0; n <= i_end; ++n) {
    ASSERT_TRUE(std::isfinite(V[n]) && std::isfinite(Icom[n])) << n;
    // The measured-current column stays exactly 0 throughout a model run.
    ASSERT_EQ(Ireal[n], 0) << n;
    // A spike: an upward crossing of 0 mV after the potential was below -20 mV.
    if (!above && V[n] > 0) {
      spikeTimes.push_back(t[n]);
      above = true;
    }
    // Re-arms the detector only below -20 mV, so wiggles around 0 mV are not counted as extra
    // spikes.
    if (V[n] < -20) above = false;
    if (t[n] < t_StartStim) {
      ASSERT_NEAR(V[n], rest, 1e-6) << "at rest before the stimulus, t = " << t[n];
    }
  }
  ASSERT_FALSE(spikeTimes.empty());
  for (double s : spikeTimes) {
    EXPECT_GE(s, t_StartStim);
    EXPECT_LT(s, t_EndStim);
  }
  // The potential must settle back within 1.5 of rest by the last sample.
  EXPECT_NEAR(V[i_end], rest, 1.5) << "back near rest after the stimulus";
  // Sample 1000 lies before the stimulus and sample 10000 inside it: the command is 0 before and
  // 20 during.
  EXPECT_EQ(Icom[1000], 0);
  EXPECT_EQ(Icom[10000], 20);

  std::vector<std::string> messages;
  Writing::SetSink({.Message = [&](const std::string& m) { messages.push_back(m); }});
  Reading::SetSink({.Message = [&](const std::string& m) { messages.push_back(m); }});
  Writing::WriteInFiles = true;
  Writing::DontReadParameters = true;
  std::string name;
  const Writing::WriteOutcome written = Writing::WriteTraceFiles(Writing::CaptureTraceSettings(), {9, 8, 7});
  ASSERT_TRUE(written.IsDone()) << written.message;
  name = written.traceName;
  EXPECT_NE(name.find(".cc"), std::string::npos) << name;
  const std::int32_t last = i_end;
  std::vector<double> expectV, expectIcom, expectIreal;
  // Keeps the expected values, then zeroes the arrays and i_end. Without the zeroing, the check
  // could pass by finding the old samples still in place instead of the ones read from disk.
  for (int n = 0; n <= last; ++n) {
    expectV.push_back(ThreeDecimals(V[n]));
    expectIcom.push_back(ThreeDecimals(Icom[n]));
    expectIreal.push_back(ThreeDecimals(Ireal[n]));
    V[n] = Icom[n] = Ireal[n] = t[n] = 0;
  }
  i_end = 0;

  // Slot 1 of RecordingNames is the sweep that StoreTrace(1) fills from the trace just read.
  Reading::RecordingNames[1] = name;
  ASSERT_TRUE(Reading::ReadTraceFile(name)) << (messages.empty() ? "" : messages.back());
  ASSERT_TRUE(Reading::StoreTrace(1));
  // SweepLength holds the last index, not the count of samples.
  ASSERT_EQ(Init::SweepLength[1], last);
  for (int n = 0; n <= last; ++n) {
    ASSERT_EQ(Init::SweepMatrix(Init::kPlaneV, n, 1), expectV[n]) << n;
    ASSERT_EQ(Init::SweepMatrix(Init::kPlaneIcom, n, 1), expectIcom[n]) << n;
    ASSERT_EQ(Init::SweepMatrix(Init::kPlaneIreal, n, 1), expectIreal[n]) << n;
  }
  // Neither the writer nor the reader may have reported anything along the way.
  EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace
