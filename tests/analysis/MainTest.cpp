#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SweepFixture.h"
#include "analysis/AnalysisStateKept.h"
#include "analysis/Analyzer.h"
#include "analysis/main.h"
#include "recordings/AcqStateReset.h"
#include "recordings/ExtracelStim.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/ReadWrite_pars.h"
#include "recordings/Reading.h"
#include "recordings/ScratchDirectory.h"

namespace fs = std::filesystem;

namespace {

class MainTest : public ::testing::Test {
 private:
  AnalysisStateKept analysisState_;

 protected:
  void SetUp() override {
    sweeps::ResetAnalysisState();
    Main::Brenk = {};
    Main::Sink.Message = [this](const std::string& m) { messages.push_back(m); };
  }
  void TearDown() override {
    Main::Brenk = Main::TableReaders();
    Main::Sink = {};
  }
  std::vector<std::string> messages;
};

}  // namespace

TEST_F(MainTest, OptionsReachTheAnalysisGlobalsWithTheirUnits) {
  Main::Options.TimeWindow = 20;
  Main::Options.TimeSincePeak = 3;
  Main::Options.n_Draw = 0;  // would divide the statistics refresh
  Main::Options.CurvatureScale = 4;
  Main::PickAnalysisOptions();
  EXPECT_DOUBLE_EQ(Init::SpikeCriteria[3], 0.020);
  EXPECT_DOUBLE_EQ(Init::AHPFastCriteria[1], 0.003);
  EXPECT_EQ(Init::n_Draw, 1);
  EXPECT_DOUBLE_EQ(Analyzer::CurvatureScale, 4);
}

TEST_F(MainTest, TableFormatsGoThroughTheirReadersAndRefuseWithoutThem) {
  Main::Options.Format = Main::kOldBrenkFormat;
  EXPECT_FALSE(Main::ReadHeaderByFormat());
  EXPECT_FALSE(Main::ReadSweep(1));
  ASSERT_EQ(messages.size(), 2u);

  std::int32_t askedSweep = 0, askedSkip = 0;
  Main::Brenk.ReadHeaderOldFormat = [] { return Files::Result::Ok(); };
  Main::Brenk.ReadSweepColumns = [&](std::int32_t n, std::int32_t skip) {
    askedSweep = n;
    askedSkip = skip;
    sweeps::StoreSweep(n, std::vector<double>(10, -60.0), 0.001);
    return Files::Result::Ok();
  };
  Main::Brenk.BrenkSweepInput = [](std::int32_t n, double& G, double& I) {
    G = n;
    I = 2.0 * n;
  };
  Main::Options.Skip = 0;  // below 1 reads every row
  EXPECT_TRUE(Main::ReadHeaderByFormat());
  EXPECT_TRUE(Main::ReadSweep(3));
  EXPECT_EQ(askedSweep, 3);
  EXPECT_EQ(askedSkip, 1);
  double G = -1, I = -1;
  Main::SweepInput(3, G, I);
  EXPECT_DOUBLE_EQ(G, 3);
  EXPECT_DOUBLE_EQ(I, 6);
  EXPECT_FALSE(Main::ReadSweep(51));
}

TEST_F(MainTest, FiringClampFlagAppliesOnlyToClampdeckRecordings) {
  Init_DC::If_FiringClamp = 1;
  Main::Options.Format = Main::kVelmoFormat;
  EXPECT_TRUE(Main::IsFiringClampSweep());
  Main::Options.Format = Main::kNewBrenkFormat;
  EXPECT_FALSE(Main::IsFiringClampSweep());
  Init_DC::If_FiringClamp = 0;
}

TEST_F(MainTest, ClampdeckSweepWithoutARecordingIsNotRead) {
  Reading::RecordingNames[2] = "";
  EXPECT_FALSE(Main::ReadSweep(2));
  Reading::RecordingNames[2] = "no_such_trace1_Err0.cc";
  EXPECT_FALSE(Main::ReadSweep(2));
  EXPECT_FALSE(messages.empty());
  Reading::RecordingNames[2] = "";
}

TEST_F(MainTest, FilterSmoothsAndLeavesAFactorThatCannotSettle) {
  std::vector<double> step(101, 0.0);
  for (std::size_t j = 50; j < step.size(); ++j) step[j] = 10.0;
  Main::Options.Iterations = 1;
  // Factor 0.5: one forward and one backward pass.
  sweeps::StoreSweep(1, step, 0.00005);
  Main::Options.FilterScale = 0.1;
  Main::FilterSweep(Init::kPlaneV, 1);
  const double* V = Init::SweepMatrix.Plane(Init::kPlaneV, 1);
  EXPECT_GT(V[49], 0.0);
  EXPECT_LT(V[50], 10.0);
  // Factor 3 would ring without end: the sweep stays as it is.
  sweeps::StoreSweep(1, step, 0.0003);
  Main::FilterSweep(Init::kPlaneV, 1);
  for (std::size_t j = 0; j < step.size(); ++j) EXPECT_EQ(V[j], step[j]) << j;
  // A scale of 0 is refused.
  Main::Options.FilterScale = 0;
  Main::FilterSweep(Init::kPlaneV, 1);
  EXPECT_FALSE(messages.empty());
}

// Both smoothers follow one rule: a factor below 2 smooths (1 leaves the values as they are, as the smoother
// itself would), 2 or more or no number leaves them as they are with a note in the caller's words.
TEST(SmoothingFactor, OneRuleForTheSweepFilterAndDIdV) {
  struct Case {
    double step, scale;
    double factor;
    bool note;
  };
  for (const Case c :
       {Case{0.05, 0.1, 0.5, false}, Case{0.05, 0.05, 1.0, false}, Case{0.3, 0.16, 1.875, false},
        Case{0.1, 0.05, 1.0, true}, Case{0.3, 0.1, 1.0, true}, Case{0.05, 1e-320, 1.0, true}}) {
    SCOPED_TRACE(std::to_string(c.step) + " / " + std::to_string(c.scale));
    const Main::Smoothing s = Main::SmoothingFactor(c.step, c.scale, 1.0, "dI/dV of sweep 2", "tau_filt, ms");
    EXPECT_DOUBLE_EQ(s.factor, c.factor);
    EXPECT_EQ(!s.note.empty(), c.note) << s.note;
  }
  // The time constant and the interval are shown in ms whatever unit they came in.
  EXPECT_EQ(
      Main::SmoothingFactor(0.0003, 0.0001, 1000.0, "\"Filter\" is on but sweep 1", "Filter scale").note,
      "\"Filter\" is on but sweep 1 is not smoothed: \"Filter scale\" 0.100 ms is not above half the "
      "sample interval (0.300 ms), where the smoother would not settle.");
}

TEST_F(MainTest, OneRunAtATime) {
  EXPECT_FALSE(Main::RunInProgress());
  {
    Main::RunScope outer;
    EXPECT_TRUE(outer.Entered());
    EXPECT_TRUE(Main::RunInProgress());
    Main::RunScope inner;
    EXPECT_FALSE(inner.Entered());
  }
  EXPECT_FALSE(Main::RunInProgress());
}

TEST_F(MainTest, SpikeFeaturesAreDrawnWithTheThresholdsNeverAligned) {
  std::map<Main::Series, Main::SeriesPoints> drawn;
  Main::Sink.Draw = [&](Main::Series s, const Main::SeriesPoints& p) { drawn[s] = p; };
  Analyzer::SpikeCount = 2;
  Analyzer::SpikePeakTime[1] = 0.030;
  Analyzer::SpikePeakTime[2] = 0.070;
  Analyzer::SpikeISI[1] = 0.010;
  Analyzer::SpikeISI[2] = 0.040;
  Analyzer::SpikeVpeak[1] = 30;
  Analyzer::SpikeVav[1] = -60;
  Analyzer::SpikeWidthAP[1] = 1.5;
  Analyzer::SpikeVTTime[1] = 0.029;
  Analyzer::SpikeVT[1] = -45;
  Analyzer::SpikeVAHP[1] = -65;
  Analyzer::SpikeVAHPfast[1] = -55;
  // Stimuli every 25 ms; the index is carried from spike to spike.
  std::vector<std::int32_t> indices;
  Main::TheHooks().TimeSinceLastStimulus = [&](double x, std::int32_t& k) {
    indices.push_back(k);
    k = static_cast<std::int32_t>(x / 25);
    return x - 25.0 * k;
  };
  struct Case {
    bool align;
    double x1, x2;
  };
  for (const Case c : {Case{false, 30, 70}, Case{true, 5, 20}}) {
    SCOPED_TRACE(c.align);
    drawn.clear();
    indices.clear();
    Main::Options.AlignToStimuli = c.align;
    Main::DrawSpikes();
    ASSERT_EQ(drawn.size(), 6u);
    for (Main::Series s :
         {Main::Series::Spikes, Main::Series::WidthAP, Main::Series::VAHP, Main::Series::VAHPfast}) {
      ASSERT_EQ(drawn[s].x.size(), 2u);
      EXPECT_DOUBLE_EQ(drawn[s].x[0], c.x1);
      EXPECT_DOUBLE_EQ(drawn[s].x[1], c.x2);
    }
    EXPECT_EQ(drawn[Main::Series::Spikes].y[0], 30);
    EXPECT_EQ(drawn[Main::Series::WidthAP].y[0], 1.5);
    EXPECT_EQ(drawn[Main::Series::VAHP].y[0], -65);
    EXPECT_EQ(drawn[Main::Series::VAHPfast].y[0], -55);
    // The mean potential sits half an interval before its spike.
    EXPECT_DOUBLE_EQ(drawn[Main::Series::Vav].x[0], c.x1 - 5);
    EXPECT_DOUBLE_EQ(drawn[Main::Series::Vav].x[1], c.x2 - 20);
    EXPECT_EQ(drawn[Main::Series::Vav].y[0], -60);
    EXPECT_DOUBLE_EQ(drawn[Main::Series::VT].x[0], 29);
    EXPECT_EQ(drawn[Main::Series::VT].y[0], -45);
    if (c.align) {
      EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 1}));
    }
  }
  Main::TheHooks().TimeSinceLastStimulus = {};
  Main::Options.AlignToStimuli = false;
}

// "Filter" on with a "Filter scale" the smoother cannot settle at: the sweep is drawn unsmoothed, and the
// warnings and the status line say so, once for the read.
TEST_F(MainTest, AFilterThatCannotSettleSaysSoOncePerRead) {
  std::vector<std::string> statuses;
  Main::Sink.Status = [&](const std::string& s) { statuses.push_back(s); };
  Main::Options.Format = Main::kOldBrenkFormat;
  Main::Brenk.ReadHeaderOldFormat = [] { return Files::Result::Ok(); };
  Main::Brenk.ReadSweepColumns = [](std::int32_t n, std::int32_t) {
    sweeps::StoreSweep(n, std::vector<double>(200, -60.0), 0.0003);  // 0.3 ms
    return Files::Result::Ok();
  };
  Main::Options.Filter = true;
  Main::Options.Iterations = 3;
  struct Case {
    double scale;  // ms
    bool said;
  };
  for (const Case c : {Case{0.1, true}, Case{0.15, true}, Case{0.16, false}, Case{1, false}}) {
    SCOPED_TRACE(c.scale);
    messages.clear();
    statuses.clear();
    Main::Options.FilterScale = c.scale;
    ASSERT_TRUE(Main::ReadAndDrawData());
    int told = 0;
    for (const std::string& m : messages) told += m.find("\"Filter scale\"") != std::string::npos;
    EXPECT_EQ(told, c.said ? 1 : 0);
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back().find("\"Filter\" is on but sweep 1 is not smoothed: \"Filter scale\""),
              c.said ? 0u : std::string::npos)
        << statuses.back();
  }
  Main::Options.Filter = false;
}

namespace {

// Clampdeck recordings in scratch cell directories, read and drawn as the viewer reads them.
class MainRecordings : public ScratchDirectory {
 private:
  AnalysisStateKept analysisState_;

 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    ResetAcquisitionState();
    sweeps::ResetAnalysisState();
    Init::CurrentSweep = 0;
    Reading::RecordingNames.fill("");
    Reading::RecordingDirectory.clear();
    Reading::FileList.clear();
    ExtracelStim::StimCount = 0;
    Reading::SetSink({.Message = [this](const std::string& m) { messages.push_back(m); }});
    Main::Sink.Message = [this](const std::string& m) { messages.push_back(m); };
    Main::Sink.Status = [this](const std::string& s) { statuses.push_back(s); };
    Main::Sink.SetSmpl = [this](std::int32_t n) { smpls.push_back(n); };
    Main::Sink.Draw = [this](Main::Series s, const Main::SeriesPoints& p) { drawn[s] = p; };
  }
  void TearDown() override {
    Main::Sink = {};
    Main::TheHooks() = {};
    Reading::SetSink({});
    Reading::RecordingNames.fill("");
    Reading::RecordingDirectory.clear();
    Reading::FileList.clear();
    Init::CurrentSweep = 0;
    sweeps::ResetAnalysisState();
    ResetAcquisitionState();
    ScratchDirectory::TearDown();
  }

  // `stamp`_trace1_Err0.cc in the current directory: 101 samples at 0.05 ms, the potential `v` throughout,
  // a measured current of 20 pA; its parameter file; its two lines of "ListOfFiles".
  static std::string WriteRecording(const std::string& stamp, double v) {
    std::string text;
    for (int n = 0; n <= 100; ++n)
      text += std::to_string(0.05 * n) + " " + std::to_string(v) + " 0 20 0 0\r\n";
    const std::string name = stamp + "_trace1_Err0.cc";
    WriteText(name, text);
    Init_DC::T_end = 5;
    Init_DC::t_EndStim = 5;
    Init_DC::PP.G_L = 5;
    EXPECT_FALSE(ReadWrite_pars::WriteParameterFile(stamp + ".par").IsFailed());
    const Files::Result listed = Reading::AppendToListOfFiles(name, stamp + ".par");
    EXPECT_TRUE(listed.IsDone()) << listed.message;
    return name;
  }

  double FirstV() { return drawn[Main::Series::V].y.empty() ? 0 : drawn[Main::Series::V].y[0]; }
  bool Said(const std::string& part) const {
    for (const std::string& m : messages)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }

  std::vector<std::string> messages, statuses;
  std::vector<std::int32_t> smpls;
  std::map<Main::Series, Main::SeriesPoints> drawn;
};

}  // namespace

// "ReadAndDrawData" after the viewer entered another cell's directory: what is drawn comes from that
// directory's list, never from the old sweep's name, which there may name another cell's recording.
TEST_F(MainRecordings, AfterTheDirectoryChangesWhatIsDrawnComesFromTheNewList) {
  for (const char* d : {"cellA", "cellB", "cellC"}) fs::create_directory(d);
  fs::current_path(dir_ / "cellA");
  WriteRecording("12_0_1", -60);
  Reading::ReadListOfFiles();
  ASSERT_TRUE(Main::ReadSelectedFiles({0}, Reading::FileList));
  EXPECT_EQ(FirstV(), -60);
  // The same directory again: "Smpl" is read by its name.
  ASSERT_TRUE(Main::ReadAndDrawData());
  EXPECT_EQ(FirstV(), -60);

  // Another cell, with a recording of the same stamp listed second.
  fs::current_path(dir_ / "cellB");
  WriteRecording("12_0_2", -80);
  WriteRecording("12_0_1", -70);
  Reading::ReadListOfFiles();
  messages.clear();
  EXPECT_FALSE(Main::ReadSweep(1));  // as the F-I analysis reads its sweeps
  EXPECT_TRUE(Said("\"12_0_1_trace1_Err0.cc\" of \"" + (dir_ / "cellA").string() +
                   "\", not of the current directory"));
  ASSERT_TRUE(Main::ReadAndDrawData());
  EXPECT_EQ(FirstV(), -80);
  EXPECT_EQ(Reading::RecordingNames[1], "12_0_2_trace1_Err0.cc");
  EXPECT_EQ(Init::NumberOfSweeps, 1);
  EXPECT_EQ(Init::CurrentSweep, 1);

  // A directory without recordings: the charts are cleared, no sweep is current, the status says why.
  fs::current_path(dir_ / "cellC");
  Reading::ReadListOfFiles();
  statuses.clear();
  EXPECT_FALSE(Main::ReadAndDrawData());
  EXPECT_TRUE(drawn[Main::Series::V].y.empty());
  EXPECT_TRUE(drawn[Main::Series::Ireal].y.empty());
  EXPECT_EQ(Init::NumberOfSweeps, 0);
  EXPECT_EQ(Init::CurrentSweep, 0);
  EXPECT_EQ(Reading::RecordingNames[1], "");
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back(),
            "No recording is listed in \"" + (dir_ / "cellC").string() + "\": the charts are cleared.");
}

// "g_Clamped" and "I_Clamped" show the input of the sweep drawn: once the charts are cleared because nothing
// can be read, they must not go on showing the last sweep's input as if a sweep were shown.
TEST_F(MainRecordings, ClearedChartsShowNoSweepInput) {
  std::vector<std::pair<double, double>> inputs;
  Main::Sink.ShowInput = [&](double G, double I) { inputs.emplace_back(G, I); };
  fs::create_directory("empty");
  Init_DC::CC.I_stim = 10;
  WriteRecording("12_0_1", -60);
  Reading::ReadListOfFiles();
  ASSERT_TRUE(Main::ReadSelectedFiles({0}, Reading::FileList));
  ASSERT_FALSE(inputs.empty());
  ASSERT_NE(inputs.back().second, 0.0);  // the recording's I/G_L
  fs::current_path(dir_ / "empty");
  Reading::ReadListOfFiles();
  EXPECT_FALSE(Main::ReadAndDrawData());
  EXPECT_TRUE(drawn[Main::Series::V].y.empty());
  ASSERT_FALSE(inputs.empty());
  EXPECT_EQ(inputs.back(), std::make_pair(0.0, 0.0));
}

// A recording that cannot be read changes no sweep's name: the sweep shown keeps its own, so that its
// stimuli found by "Find stimulation artifacts" go to its own ".stim".
TEST_F(MainRecordings, AFailedReadLeavesEveryNameWithItsSamples) {
  WriteRecording("12_0_1", -60);
  WriteRecording("12_0_2", -62);
  WriteRecording("12_0_3", -64);
  WriteText("12_0_3_trace1_Err0.cc", "");  // holds no samples: cannot be read
  Reading::ReadListOfFiles();
  ASSERT_TRUE(Main::ReadSelectedFiles({0, 1}, Reading::FileList));
  ASSERT_EQ(Init::CurrentSweep, 1);
  smpls.clear();

  EXPECT_FALSE(Main::ReadSelectedFiles({2}, Reading::FileList));
  EXPECT_EQ(Reading::RecordingNames[1], "12_0_1_trace1_Err0.cc");
  EXPECT_EQ(Reading::RecordingNames[2], "12_0_2_trace1_Err0.cc");
  EXPECT_EQ(Init::NumberOfSweeps, 2);
  EXPECT_EQ(Init::CurrentSweep, 1);
  EXPECT_TRUE(smpls.empty());
  EXPECT_TRUE(Said("\"12_0_3_trace1_Err0.cc\" could not be read; the sweeps shown are those read before."));
  EXPECT_TRUE(ExtracelStim::ShowExtractedCurrent({}).IsDone());
  EXPECT_TRUE(Exists("12_0_1.stim"));
  EXPECT_FALSE(Exists("12_0_3.stim"));

  // Sweep 2's recording is gone when "Smpl" asks for it: sweep 1 stays current, and "Smpl" shows it again.
  fs::remove("12_0_2_trace1_Err0.cc");
  Main::Options.Smpl = 2;
  EXPECT_FALSE(Main::ReadAndDrawData());
  EXPECT_EQ(Init::CurrentSweep, 1);
  ASSERT_FALSE(smpls.empty());
  EXPECT_EQ(smpls.back(), 1);
  EXPECT_EQ(Main::Options.Smpl, 1);
}

// "Align to stimuli": a sweep whose ".stim" cannot be read is drawn against one stimulus at 0 ms, never
// against the stimuli of the sweep drawn before it.
TEST_F(MainRecordings, AStimFileThatCannotBeReadNeverAlignsToThePreviousSweepsStimuli) {
  WriteRecording("12_0_1", -60);
  WriteRecording("12_0_2", -62);
  WriteText("12_0_1.stim", "    1.000\r\n");
  WriteText("12_0_2.stim", "    2.000\r\nten\r\n");
  Main::TheHooks().TimeSinceLastStimulus = [](double x, std::int32_t& k) {
    ExtracelStim::TimeSinceLastStimulus(x, k);
    return x;
  };
  Main::Options.AlignToStimuli = true;
  Reading::ReadListOfFiles();
  ASSERT_TRUE(Main::ReadSelectedFiles({0, 1}, Reading::FileList));
  ASSERT_GE(drawn[Main::Series::V].x.size(), 2u);
  EXPECT_NEAR(drawn[Main::Series::V].x[1], 30 * 0.05 - 1, 1e-9);  // sample 30, 1 ms after the stimulus

  statuses.clear();
  Main::Options.Smpl = 2;
  ASSERT_TRUE(Main::ReadAndDrawData());
  ASSERT_GE(drawn[Main::Series::V].x.size(), 2u);
  EXPECT_NEAR(drawn[Main::Series::V].x[1], 30 * 0.05, 1e-9);
  EXPECT_TRUE(Said("\"12_0_2.stim\", line 2: not a number."));
  EXPECT_NE(std::find(statuses.begin(), statuses.end(),
                      "The stimulus times could not be read: one stimulus at 0 ms is taken."),
            statuses.end());
}

// A firing-clamp recording is not analysed for spikes; the spikes of the recording read before it are not
// drawn over it either.
TEST_F(MainRecordings, AFiringClampSweepShowsNoSpikesOfTheSweepReadBefore) {
  std::vector<std::pair<std::int32_t, double>> pts{{0, -60.0}};
  for (std::int32_t s : {400, 1200}) sweeps::AddSpike(pts, s);
  const std::vector<double> v = sweeps::PiecewiseLinear(2000, pts);
  auto write = [&v](const std::string& stamp, std::int32_t firingClamp) {
    std::string text;
    for (std::size_t n = 0; n < v.size(); ++n)
      text += std::to_string(0.05 * n) + " " + std::to_string(v[n]) + " 0 20 0 0\r\n";
    WriteText(stamp + "_trace1_Err0.cc", text);
    Init_DC::T_end = 100;
    Init_DC::t_EndStim = 100;
    Init_DC::If_FiringClamp = firingClamp;
    EXPECT_FALSE(ReadWrite_pars::WriteParameterFile(stamp + ".par").IsFailed());
    const Files::Result listed = Reading::AppendToListOfFiles(stamp + "_trace1_Err0.cc", stamp + ".par");
    EXPECT_TRUE(listed.IsDone()) << listed.message;
  };
  write("12_0_1", 0);
  write("12_0_2", 1);
  Reading::ReadListOfFiles();
  Main::Options.Format = Main::kVelmoFormat;
  Main::Sink.SpikesFound = [] { Main::DrawSpikes(); };  // as the main window does

  ASSERT_TRUE(Main::ReadSelectedFiles({0}, Reading::FileList));
  ASSERT_EQ(Analyzer::SpikeCount, 2);
  ASSERT_EQ(drawn[Main::Series::Spikes].x.size(), 2u);

  ASSERT_TRUE(Main::ReadSelectedFiles({1}, Reading::FileList));
  ASSERT_TRUE(Main::IsFiringClampSweep());
  EXPECT_FALSE(drawn[Main::Series::V].y.empty());
  for (Main::Series s : {Main::Series::Spikes, Main::Series::Vav, Main::Series::WidthAP, Main::Series::VT,
                         Main::Series::VAHP, Main::Series::VAHPfast})
    EXPECT_TRUE(drawn[s].x.empty()) << static_cast<int>(s);
}
