// F-I curves from real recordings: the model cell with the start-up rig runs "Current-Clamp" at five
// stimulus currents, the recording writer puts them on disk, the viewer's reader loads them as sweeps and
// the F-I analysis writes its eleven files, which are checked against their format and an independent count
// of the spikes.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FakeCardTrace.h"
#include "StartUpRig.h"
#include "acquisition/Random.h"
#include "acquisition/RealTime.h"
#include "acquisition/Writing.h"
#include "analysis/FICurves.h"
#include "analysis/main.h"
#include "platform/text/TextNumbers.h"
#include "recordings/AcqStateReset.h"
#include "recordings/Init.h"
#include "recordings/Reading.h"
#include "recordings/ScratchDirectory.h"

namespace {

// Fixture for the F-I run; besides the acquisition globals, TearDown also resets the analysis
// sinks and options the test sets.
class FICurvesEndToEnd : public ScratchDirectory {
 protected:
  void TearDown() override {
    Writing::SetSink({});
    Reading::SetSink({});
    Main::Sink = {};
    Main::FISinks = {};
    Main::Options = {};
    Na_and_K::ModelArea = 0;
    Random::SetSeedOverride(std::nullopt);
    ResetAcquisitionState();
    ScratchDirectory::TearDown();
  }
};

// The format of one column: a real of `width` and `decimals`, an integer of `width` (decimals < 0), or the
// literal "0" (width 0).
struct ColumnFormat {
  // decimals < 0 selects an integer column, and width 0 selects the literal "0".
  int width, decimals;
};
// kInt3 is a three-wide integer column; kZero is a field that must read exactly "0".
constexpr ColumnFormat kInt3{3, -1}, kZero{0, 0};

// The line rebuilt from its own numbers with the format; equal to the line only when every field has its
// width, decimals and blank.
std::string Rebuild(const std::string& line, const std::vector<ColumnFormat>& columns, bool blankAfterLast) {
  // Splits the line on whitespace and writes each field again in its column format. For example, "
  // 12.50    3.1 " with {7,2},{6,1} and a trailing blank rebuilds as "  12.50" + " " + "   3.1" +
  // " ", which equals the input. A field written as "12.5", or with the wrong padding, changes the
  // result.
  std::istringstream in(line);
  std::string out, token;
  for (std::size_t f = 0; f < columns.size(); ++f) {
    // The angle-bracket markers can never equal a real line, so the comparison fails and shows the
    // reason.
    if (!(in >> token)) return "<missing field " + std::to_string(f) + ">";
    double x = 0;
    if (!TextNumbers::ParseDouble(token, x)) return "<not a number: " + token + ">";
    if (columns[f].width == 0)
      out += token == "0" ? "0" : "<not 0>";
    else if (columns[f].decimals < 0)
      TextNumbers::AppendInt(out, static_cast<long long>(x), columns[f].width);
    else
      TextNumbers::AppendFixed(out, x, columns[f].width, columns[f].decimals);
    // A blank goes after every field except the last; the last gets one only when blankAfterLast
    // is set.
    if (f + 1 < columns.size() || blankAfterLast) out += ' ';
  }
  // A field beyond the format also makes the line differ.
  if (in >> token) return "<extra field " + token + ">";
  return out;
}

// Splits on CR LF only. Text that does not end in CR LF yields a last line marked "<no CR LF>",
// which no rebuilt line can match. Empty text yields no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t e = text.find("\r\n", p);
    if (e == std::string::npos) {
      lines.push_back("<no CR LF>" + text.substr(p));
      break;
    }
    lines.push_back(text.substr(p, e - p));
    p = e + 2;
  }
  return lines;
}

// The five leading columns every per-sweep line shares, read back below as gC, IC, gN, IN and the
// spike count.
const std::vector<ColumnFormat> kPrefix = {{7, 2}, {7, 2}, {7, 4}, {7, 4}, kInt3};

std::vector<ColumnFormat> PrefixAnd(int count, ColumnFormat each) {
  std::vector<ColumnFormat> s = kPrefix;
  s.insert(s.end(), static_cast<std::size_t>(count), each);
  return s;
}

// A per-spike line is the four reals, then either a count (kInt3) or, for the rheobase file, a
// literal 0. After these come one 6.1 column, six 6.3 columns and a final 7.2 column, with no
// trailing blank.
std::vector<ColumnFormat> SpikeLine(bool rheobase) {
  std::vector<ColumnFormat> s = {{7, 2}, {7, 2}, {7, 4}, {7, 4}, rheobase ? kZero : kInt3, {6, 1}};
  s.insert(s.end(), 6, ColumnFormat{6, 3});
  s.push_back({7, 2});
  return s;
}

}  // namespace

TEST_F(FICurvesEndToEnd, ModelCellCurrentStepsGiveTheElevenFilesInTheirFormat) {
  ResetAcquisitionState();
  ASSERT_TRUE(Init_DC::EnsureTraceArrays());
  std::vector<std::string> messages;
  Writing::SetSink({.Message = [&](const std::string& m) { messages.push_back(m); }});
  Reading::SetSink({.Message = [&](const std::string& m) { messages.push_back(m); }});
  Main::Sink.Message = [&](const std::string& m) { messages.push_back(m); };
  Writing::WriteInFiles = true;
  Writing::DontReadParameters = true;

  const std::vector<double> stimuli = {0, 10, 20, 40, 80};
  for (std::size_t k = 0; k < stimuli.size(); ++k) {
    // A new FakeCardTrace for each stimulus puts the engine globals back to defaults.
    // StartUpValues then loads the rig, and only I_stim is changed afterwards.
    FakeCardTrace trace;
    StartUpValues();
    Init_DC::CC.I_stim = stimuli[k];
    ASSERT_TRUE(RealTime::RunTrace()) << (trace.refused.empty() ? "" : trace.refused[0]);
    std::string name;
    const Writing::WriteOutcome written =
        Writing::WriteTraceFiles(Writing::CaptureTraceSettings(), {9, 8, static_cast<int>(10 + k)});
    ASSERT_TRUE(written.IsDone()) << written.message;
    name = written.traceName;
    // RecordingNames is 1-based here: trace k goes to sweep k + 1.
    Reading::RecordingNames[k + 1] = name;
  }
  // Tells the analysis how many sweeps to load from RecordingNames.
  Init::NumberOfSweeps = static_cast<std::int32_t>(stimuli.size());
  Main::Options.Format = Main::kVelmoFormat;

  ASSERT_TRUE(Main::ResetOutputFiles());
  ASSERT_TRUE(Main::BuildFICurves()) << (messages.empty() ? "" : messages.back());

  // An independent count per sweep: upward crossings of 0 mV within the stimulus window (100, 600] ms.
  std::vector<int> crossings;
  for (std::size_t k = 1; k <= stimuli.size(); ++k) {
    int count = 0;
    bool above = false;
    for (std::int32_t j = 0; j <= Init::SweepLength[k]; ++j) {
      const double v = Init::SweepMatrix(Init::kPlaneV, j, static_cast<int>(k));
      // The sample index times SweepDt, scaled by 1000, gives milliseconds to compare with the 100
      // to 600 window.
      const double t = j * Init::SweepDt * 1000.0;
      if (!above && v > 0 && t > 100 && t <= 600) ++count;
      // Same hysteresis as the engine test: set above 0 mV, cleared below -20 mV, otherwise kept.
      above = v > 0 ? true : (v < -20 ? false : above);
    }
    crossings.push_back(count);
  }

  std::map<std::string, std::vector<std::string>> files;
  // Reads every output file by name and splits it into CR LF lines.
  for (auto name : Init::kOutFileNames) files[std::string(name)] = Lines(ReadText(std::string(name)));

  std::vector<int> counts;
  int spikes = 0, singles = 0;
  ASSERT_EQ(files["out_Rate.dat"].size(), stimuli.size());
  for (std::size_t k = 0; k < stimuli.size(); ++k) {
    SCOPED_TRACE("I_stim " + std::to_string(stimuli[k]));
    std::istringstream prefix(files["out_Rate.dat"][k]);
    double gC = 0, IC = 0, gN = 0, IN = 0;
    int count = -1;
    // Takes the first five fields of the rate line; the fifth is the spike count that sizes every
    // other line of the sweep.
    prefix >> gC >> IC >> gN >> IN >> count;
    counts.push_back(count);
    spikes += count;
    singles += count == 1;
    // The second column is the stimulus divided by 1.8. For example, I_stim 40 gives about 22.22,
    // within 0.005.
    EXPECT_NEAR(IC, stimuli[k] / 1.8, 0.005);  // I_stim / G_L
    EXPECT_EQ(count, crossings[k]);
    for (const char* f : {"out_nu.dat", "out_Vav.dat"}) {
      ASSERT_EQ(files[f].size(), stimuli.size()) << f;
      // nu and Vav lines have one 6.1 column per spike after the prefix, each followed by a blank.
      EXPECT_EQ(files[f][k], Rebuild(files[f][k], PrefixAnd(count, {6, 1}), true)) << f;
    }
    for (const char* f :
         {"out_WidthAP.dat", "out_Vpeak.dat", "out_VAHP.dat", "out_VT.dat", "out_VAHPfast.dat"}) {
      ASSERT_EQ(files[f].size(), stimuli.size()) << f;
      EXPECT_EQ(files[f][k], Rebuild(files[f][k], PrefixAnd(count, {6, 3}), true)) << f;
    }
    const std::string& adapt = files["out_AdaptRatio.dat"][k];
    // The adaptation line has one 6.3 value only when the sweep has at least two spikes, and none
    // otherwise.
    EXPECT_EQ(adapt, Rebuild(adapt, PrefixAnd(count >= 2 ? 1 : 0, {6, 3}), true));
    const std::string& rate = files["out_Rate.dat"][k];
    // The rate line has two 9.1 columns after the prefix, with no trailing blank.
    EXPECT_EQ(rate, Rebuild(rate, PrefixAnd(2, {9, 1}), false));
  }
  // Stimuli 0 and 10 give no spikes, the count never drops as the stimulus grows, and the largest
  // stimulus fires repeatedly.
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[1], 0);
  for (std::size_t k = 1; k < counts.size(); ++k) EXPECT_GE(counts[k], counts[k - 1]);
  EXPECT_GT(counts.back(), 1);

  // The per-spike file has exactly one line for each spike, summed over all sweeps.
  ASSERT_EQ(files["out_g_I_i_all.dat"].size(), static_cast<std::size_t>(spikes));
  for (const std::string& line : files["out_g_I_i_all.dat"])
    EXPECT_EQ(line, Rebuild(line, SpikeLine(false), false));
  // The rheobase file has one line for each sweep that fired exactly one spike.
  ASSERT_EQ(files["out_all_Rheobase.dat"].size(), static_cast<std::size_t>(singles));
  for (const std::string& line : files["out_all_Rheobase.dat"])
    EXPECT_EQ(line, Rebuild(line, SpikeLine(true), false));
}
