/*
 * Base fixture for the run-control tests. Each test runs in a scratch directory, with acquisition
 * state reset and a fresh FakeCardTrace. Writing to files is switched on. The writer's and run
 * control's callbacks are routed into counters and vectors on the fixture. onPlot lets a test act
 * during a command, inside the plot step. Helpers read back ListOfFiles and count text lines.
 * TearDown clears every sink before the scratch directory goes.
 */
#pragma once
// Run control on the scripted card in a scratch cell directory: the engine's sinks recorded by FakeCardTrace,
// the writer's and run control's sinks recorded here.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "FakeCardTrace.h"
#include "acquisition/Background.h"
#include "acquisition/RunControl.h"
#include "acquisition/Writing.h"
#include "recordings/AcqStateReset.h"
#include "recordings/Reading.h"
#include "recordings/ScratchDirectory.h"

class RunControlFiles : public ScratchDirectory {
 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    ResetAcquisitionState();
    // Created after the state reset and destroyed in TearDown before the scratch directory is
    // removed.
    trace.emplace();
    ASSERT_TRUE(Init_DC::EnsureTraceArrays());
    Writing::WriteInFiles = true;
    Writing::DontReadParameters = true;
    Writing::SetSink({.Message = [this](const std::string& m) { messages.push_back(m); },
                      .AddRecording = [this](const std::string& n) { added.push_back(n); },
                      .SetRecordings = {},
                      .DirectoryChanged = {},
                      .ParamsToForm = {},
                      .PlotTrace = [this] { ++loadPlots; },
                      .ProcessEvents = {}});
    RunControl::SetSink(BaseSink());
    Background::SetSink({});
  }

  void TearDown() override {
    RunControl::SetSink({});
    Background::SetSink({});
    Writing::SetSink({});
    trace.reset();
    Measurement::Choices = {};
    ScratchDirectory::TearDown();
  }

  RunControl::RunSink BaseSink() {
    RunControl::RunSink s;
    s.Busy = [this](bool b) { busy.push_back(b); };
    // Each plot is counted, then the test's hook runs, so tests can act in the middle of a
    // command.
    s.PlotTrace = [this] {
      ++plots;
      if (onPlot) onPlot();
    };
    s.Message = [this](const std::string& m) { messages.push_back(m); };
    s.SetRecordings = [this](const std::vector<std::string>& r) { shown = r; };
    s.PatchingEnded = [this] { ++patchingEnded; };
    return s;
  }

  // "Tongue" with 2 x 2 steps and no pause: a series of four trials.
  static void ChooseFourTrialTongueSeries() {
    Measurement::Choices.ProtocolItemIndex = 3;
    Init_DC::US.Nu_steps = 2;
    Init_DC::US.Ns_steps = 2;
    Init_DC::US.T_pause = 0;
  }

  static std::vector<std::string> ListLines() {
    std::vector<std::string> lines;
    (void)Reading::ReadListOfFilesLines(lines);
    return lines;
  }
  static std::vector<std::string> TraceNames() {
    std::vector<std::string> names;
    for (const Reading::RecordingPair& p : Reading::PairsOf(ListLines())) names.push_back(p.trace);
    return names;
  }
  // Lines of a text file (CR LF ends).
  static int LineCount(const std::string& path) {
    const std::string text = ReadText(path);
    int n = 0;
    // Only '\n' characters are counted, so a last line without an ending is not counted.
    for (char c : text) n += c == '\n';
    return n;
  }

  std::optional<FakeCardTrace> trace;
  std::vector<bool> busy;
  std::vector<std::string> messages, added, shown;
  int plots = 0, loadPlots = 0, patchingEnded = 0;
  // Set by tests to run code at each run-control plot. It is empty by default.
  std::function<void()> onPlot;
};
