// What a trace could not do is said, not left to be found in the recording: steps past the end of the trace
// arrays, a model neuron stopped as unstable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunControlFixture.h"
#include "WarningLines.h"
#include "acquisition/NaKSubprotocol.h"
#include "acquisition/RunControl.h"
#include "recordings/Init_DC.h"

namespace {

using namespace Init_DC;

class TraceReport : public RunControlFiles {
 protected:
  void TearDown() override {
    Na_and_K::ModelArea = 0;
    RunControlFiles::TearDown();
  }
  bool Said(const std::string& text) const {
    for (const std::string& line : WarningLines(trace->warnings))
      if (line == text) return true;
    return false;
  }
};

// A trace of 50000000 ms at 0.03 ms keeps its first 300 s: that is said before the card starts, in the
// warnings window and the status line, and again after the trace. The test lowers i_end where the notice lets
// messages run (as "Stop" would) to keep the run short; the notice has already named the whole length.
TEST_F(TraceReport, ATraceLongerThanTheArraysSaysWhatItRecordsBeforeAndAfter) {
  const std::string before =
      "This trace runs 50000 s (1666666667 steps of 0.03 ms); only its first 300 s (steps 0 to 10000000) are "
      "recorded: the trace arrays hold no more at this step.";
  const std::string after =
      "The trace ran 303 s (steps 0 to 10100000); its recording holds only its first 300 s (steps 0 to "
      "10000000).";
  AcqTime = 0.03;
  T_end = 50000000;
  Writing::WriteInFiles = false;
  trace->card.RecordCalls = false;
  std::vector<std::string> label85AtStart;
  trace->onProcessMessages = [&] {
    label85AtStart = trace->label85;
    if (i_end.load() > 10100000) i_end.store(10100000);
  };
  ASSERT_TRUE(RunControl::RunOnce().ran);
  EXPECT_EQ(label85AtStart, std::vector<std::string>{before});
  ASSERT_EQ(WarningLines(trace->warnings), (std::vector<std::string>{before, after}));
  ASSERT_FALSE(trace->label85.empty());
  EXPECT_EQ(trace->label85.back(), after);
  // Stored up to the last index, nothing beyond.
  EXPECT_DOUBLE_EQ(t[kTraceLastIndex], kTraceLastIndex * 0.03);
}

TEST_F(TraceReport, ATraceTheArraysHoldSaysNothing) {
  AcqTime = 0.1;
  T_end = 1000000;  // steps 0 .. 10000000: the last index is stored
  Writing::WriteInFiles = false;
  trace->card.RecordCalls = false;
  ASSERT_TRUE(RunControl::RunOnce().ran);
  EXPECT_TRUE(trace->warnings.empty());
  EXPECT_TRUE(trace->label85.empty());
}

// With I_stim = 10000000 pA the model neuron runs away and is stopped at its last sound potential: the
// recording is flat from then on, and the warnings window and the status line say which neuron stopped, when
// and why.
TEST_F(TraceReport, AModelNeuronStoppedAsUnstableIsNamedWithItsTimeAndCause) {
  struct Case {
    const char* what;
    std::int32_t device;
    bool naAndK;
    std::string said;
  } cases[] = {
      {"the model cell", 0, false,
       "The model cell (\"No DAQ-card\") stopped: Model neuron \"Brenk\" became "},
      {"the coupled model neuron", 1, true,
       "The model neuron coupled to the cell (\"Na and K channels\") stopped: Model neuron \"Brenk\" "
       "became "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    trace->warnings.clear();
    trace->label85.clear();
    DeviceNumber = c.device;
    AcqTime = 0.03;
    T_end = 3;
    t_StartStim = 1;
    t_EndStim = 1e9;
    CC.I_stim = 10000000;
    NaK.TypeOfModNrn = NaK.TypeOfExpNrn = "Brenk";
    NaK.IfTurnOnModelNeuron = 1;
    Na_and_K::ModelArea = 3e-5;
    Measurement::Choices.NaAndK = c.naAndK;
    const RunControl::TraceOutcome outcome = RunControl::RunOnce();
    ASSERT_TRUE(outcome.ran) << (trace->refused.empty() ? "" : trace->refused.back());

    const std::vector<std::string> lines = WarningLines(trace->warnings);
    ASSERT_EQ(lines.size(), 1u);
    const std::string& line = lines[0];
    EXPECT_EQ(line.rfind(c.said, 0), 0u) << line;
    EXPECT_NE(line.find("became unstable at t = 1.0"), std::string::npos) << line;
    EXPECT_NE(line.find("its membrane potential passed 2 V with an injected current density Iinj = "),
              std::string::npos)
        << line;
    ASSERT_FALSE(trace->label85.empty());
    EXPECT_EQ(trace->label85.back(), line);
  }
  // The model cell's recording: at rest before the stimulus and held there after the neuron stopped, with the
  // command it could not follow.
  Measurement::Choices.NaAndK = false;
  DeviceNumber = 0;
  ASSERT_TRUE(RunControl::RunOnce().ran);
  const double rest = V[0];
  EXPECT_NEAR(rest, -65, 0.5);
  for (std::int32_t n = 0; n <= i_end.load(); ++n) ASSERT_DOUBLE_EQ(V[n], rest) << n;
  EXPECT_EQ(Icom[i_end.load() - 1], 10000000);
}

// A neuron that stays sound says nothing.
TEST_F(TraceReport, AModelCellThatStaysSoundSaysNothing) {
  DeviceNumber = 0;
  AcqTime = 0.03;
  T_end = 3;
  t_StartStim = 1;
  CC.I_stim = 20;
  NaK.TypeOfModNrn = NaK.TypeOfExpNrn = "Brenk";
  Na_and_K::ModelArea = 3e-5;
  ASSERT_TRUE(RunControl::RunOnce().ran);
  EXPECT_TRUE(trace->warnings.empty());
  EXPECT_TRUE(trace->label85.empty());
}

}  // namespace
