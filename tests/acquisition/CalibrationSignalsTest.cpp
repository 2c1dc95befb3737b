/*
 * Checks the calibration signal table built for a given G_L and the text of its list lines. It
 * also checks the firing-clamp pulse amplitudes per G_L, the mean G_L taken from stored trial
 * results, and how the list of calibration file names is written and read back. The tests share
 * the globals CalibrationSignals, CalibrationFiles, CalibrationFileCount and
 * Init_DC::ResultsOfTrial, so each test sets what it reads before it calls the code. ScratchDir
 * gives a test its own temporary folder for file round trips.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DCUnit3.h"
#include "Init_DC.h"

using namespace DCUnit3;

namespace {

// The folder name joins the process id and the current test's name, so parallel test processes and
// different tests never share a folder. The remove_all before create clears anything left by an
// earlier run that ended before its destructor ran.
struct ScratchDir {
  std::filesystem::path dir;
  ScratchDir() {
    dir = std::filesystem::temp_directory_path() /
          ("cd_calib_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  // Runs also when an ASSERT ends the test early, so the written name files do not pile up in the
  // temporary directory.
  ~ScratchDir() { std::filesystem::remove_all(dir); }
  std::string File(const char* name) const { return (dir / name).string(); }
};

// Binary mode keeps CR LF exactly as written, so the test can check the line ends byte for byte. A
// file that cannot be opened reads as an empty string.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before the next read opens it.
void Spit(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

// Building for G_L = 2 must give 18 signals and leave no calibration files counted. Row k of the
// expected table is compared with CalibrationSignals[k + 1], because the signals are read from
// index 1 and index 0 is not checked.
TEST(CalibrationSignals, EighteenSignalsScaledByGL) {
  BuildCalibrationSignals(2);
  ASSERT_EQ(CalibrationSignalCount, 18);
  EXPECT_EQ(CalibrationFileCount, 0);
  struct Row {
    int kind;
    double i, g, tI, tG;
    bool selected;
  };
  // The table at G_L = 2 nS.
  const Row expected[18] = {
      {0, 20, 0, 0, 0, false},    {0, 80, 12, 0, 0, false},     {0, -10, 2, 0, 0, false},
      {0, 0, 1, 0, 0, false},     {0, 0, 2, 0, 0, false},       {0, 0, 4, 0, 0, false},
      {3, 10, 2, 40, 70, false},  {3, 40, 4, 40, 70, false},    {3, 20, 2, 40, 70, true},
      {3, 80, 8, 30, 50, true},   {3, 20, 1, 80, 140, true},    {3, 40, 4, 80, 140, false},
      {3, 120, 8, 80, 140, true}, {3, 200, 40, 80, 140, false}, {0, 20, 14, 0, 0, false},
      {0, 80, -1.6, 0, 0, false}, {3, 80, 40, 80, 140, true},   {3, 200, 4, 80, 140, true},
  };
  for (int k = 0; k < 18; ++k) {
    // Traces the 1-based signal number, so a failure names the same index as CalibrationSignals.
    SCOPED_TRACE(k + 1);
    const TSignal& s = CalibrationSignals[static_cast<std::size_t>(k + 1)];
    EXPECT_EQ(s.Kind, expected[k].kind);
    EXPECT_DOUBLE_EQ(s.I_stim, expected[k].i);
    EXPECT_DOUBLE_EQ(s.g_stim, expected[k].g);
    EXPECT_EQ(s.T_I, expected[k].tI);
    EXPECT_EQ(s.T_g, expected[k].tG);
    EXPECT_EQ(s.Selected, expected[k].selected);
  }
}

TEST(CalibrationSignals, ListLinesInTheShortestForm) {
  BuildCalibrationSignals(2);
  EXPECT_EQ(SignalListLine(CalibrationSignals[1]), "Icom=20pA + 0nS * (V-Vus)");
  EXPECT_EQ(SignalListLine(CalibrationSignals[3]), "Icom=-10pA + 2nS * (V-Vus)");
  EXPECT_EQ(SignalListLine(CalibrationSignals[9]),
            "Icom=20pA *sin(2 pi/40ms * t) - 2nS *(1+cos(2 pi/70ms * t))*(V-Vus)");
  EXPECT_EQ(SignalListLine(CalibrationSignals[15]), "Icom=20pA + 14nS * (V-Vus)");
  // A negative conductance keeps its sign after the plus, giving "+ -1.6nS", rather than being
  // folded into a minus.
  EXPECT_EQ(SignalListLine(CalibrationSignals[16]), "Icom=80pA + -1.6nS * (V-Vus)");
  TSignal other;
  other.Kind = 2;
  // A default signal of kind 2, which is neither 0 nor 3, gets only the prefix with no formula.
  EXPECT_EQ(SignalListLine(other), "Icom=");
  EXPECT_EQ(ShortestNumber(0.1 * 3), "0.3");  // 15 digits hide the last bit's noise
  EXPECT_EQ(ShortestNumber(2.37), "2.37");
}

TEST(CalibrationSignals, PulsesFollowGL) {
  struct Case {
    double gL, positive, negative;
  };
  // Each case gives G_L and the expected positive and negative pulse in nA, compared within 1e-12.
  for (const Case& c : std::vector<Case>{{3, 0.9, 0.6}, {2, 0.7, 0.5}, {0.5, 0.5, 0.3}, {1.2, 0.6, 0.4}}) {
    FiringClampPulses p;
    ASSERT_TRUE(PulsesForGL(c.gL, p)) << c.gL;
    EXPECT_NEAR(p.positiveNA, c.positive, 1e-12) << c.gL;
    EXPECT_NEAR(p.negativeNA, c.negative, 1e-12) << c.gL;
  }
  FiringClampPulses p;
  // Zero, negative, NaN and very large G_L are all refused, and the result is checked only as
  // false.
  for (double bad : {0.0, -1.0, std::nan(""), 1e300}) EXPECT_FALSE(PulsesForGL(bad, p)) << bad;
}

// Each trial's conductance is I_step over the change V2 - V1. For trial 1 that is -120 / (-80 -
// -70) = 12 nS, and for trial 2 it is -60 / -5 = 12 nS, so the mean is 12 from 2 trials. Trial 4
// has no change and counts as skipped. Trials 3 and 5 have |I_step| of at most 0.1 pA and are left
// out without counting as skipped.
TEST(CalibrationSignals, MeanGLSkipsTrialsThatSayNothing) {
  Init_DC::ResetResultsOfTrial();
  auto trial = [](int k, double iStep, double v1, double v2) {
    Init_DC::ResultsOfTrial[static_cast<std::size_t>(k)].PP.I_step = iStep;
    Init_DC::ResultsOfTrial[static_cast<std::size_t>(k)].PP.V1_mean = v1;
    Init_DC::ResultsOfTrial[static_cast<std::size_t>(k)].PP.V2_mean = v2;
  };
  trial(1, -120, -70, -80);  // 12 nS
  trial(2, -60, -70, -75);   // 12 nS
  trial(3, 0, -70, -70);     // no command: left out
  trial(4, -30, -70, -70);   // no response: unusable
  trial(5, 0.05, -70, -71);  // at most 0.1 pA: left out
  MeanGLEstimate e = EstimateMeanGL(5);
  EXPECT_TRUE(e.usable);
  EXPECT_DOUBLE_EQ(e.gL, 12);
  EXPECT_EQ(e.used, 2);
  EXPECT_EQ(e.skipped, 1);

  Init_DC::ResetResultsOfTrial();
  trial(1, -30, -70, -70);
  e = EstimateMeanGL(1);
  EXPECT_FALSE(e.usable);
  EXPECT_EQ(e.skipped, 1);
  // A count of 0 gives no usable estimate, and neither does a count far beyond the stored trials.
  EXPECT_FALSE(EstimateMeanGL(0).usable);
  EXPECT_FALSE(EstimateMeanGL(5000).usable);  // beyond the stored trials: no read past them
  // Clears the results again so later tests start with no trials stored.
  Init_DC::ResetResultsOfTrial();
}

// The first 20 bytes are "10_20_1_trace1.cc" (17), then CR LF (2), then the "1" that starts the
// second name. This shows the writer ends each line with CR LF.
TEST(CalibrationSignals, CalibrationFileNamesRoundTripAndRefuseWhatIsNoName) {
  ScratchDir scratch;
  const std::string path = scratch.File(kCalibrationFileNames);
  CalibrationFileCount = 0;
  for (int i = 1; i <= 25; ++i)
    SetCalibrationFile(i, "10_20_" + std::to_string(i) + "_trace" + std::to_string(i) + ".cc");
  CalibrationFileCount = 25;
  const Files::Result stored = WriteCalibrationFileNames(path);
  ASSERT_TRUE(stored.IsDone()) << stored.message;
  const std::string written = Slurp(path);
  EXPECT_EQ(written.substr(0, 20), "10_20_1_trace1.cc\r\n1");
  CalibrationFileCount = 0;
  const Files::Result read = ReadCalibrationFileNames(path);
  ASSERT_TRUE(read.IsDone()) << read.message;
  EXPECT_EQ(CalibrationFileCount, 25);  // no limit of 20
  EXPECT_EQ(CalibrationFiles[25], "10_20_25_trace25.cc");

  struct Case {
    const char* name;
    std::string text;
    bool ok;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"CR LF", "a.cc\r\nb.cc\r\n", true, {"a.cc", "b.cc"}},
      {"LF", "a.cc\nb.cc", true, {"a.cc", "b.cc"}},
      {"empty", "", true, {}},
      // Saved by an editor: a byte-order mark first, line ends doubled.
      {"byte-order mark, CR CR LF",
       "\xEF\xBB\xBF"
       "a.cc\r\r\nb.cc\r\r\n",
       true,
       {"a.cc", "b.cc"}},
      {"directory part", "a.cc\r\n../x/b.cc\r\n", false, {"keep.cc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from one known name, "keep.cc" in slot 1 with slot 0 empty. A refused file
    // must leave exactly that list, and a read that succeeds replaces it.
    CalibrationFiles = {"", "keep.cc"};
    CalibrationFileCount = 1;
    Spit(path, c.text);
    const Files::Result read = ReadCalibrationFileNames(path);
    const std::string& error = read.message;
    EXPECT_EQ(!read.IsFailed(), c.ok) << error;
    // Collects slots 1 to CalibrationFileCount, the names the reader reports.
    std::vector<std::string> got(CalibrationFiles.begin() + 1,
                                 CalibrationFiles.begin() + 1 + CalibrationFileCount);
    EXPECT_EQ(got, c.names);
    if (!c.ok) {
      EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    }
  }
  // A missing file leaves the names in memory.
  CalibrationFiles = {"", "keep.cc"};
  CalibrationFileCount = 1;
  // A missing file is reported as missing, not failed, and the count stays 1.
  EXPECT_TRUE(ReadCalibrationFileNames(scratch.File("none")).IsMissing());
  EXPECT_EQ(CalibrationFileCount, 1);
}

TEST(CalibrationSignals, NamesAreMatchedExactlyOnRowsThatExist) {
  CalibrationFiles = {"", "b.cc", "d.cc"};
  CalibrationFileCount = 2;
  const std::vector<std::string> rows = {"a.cc", "b.cc", "c.cc", "b.cc", "d.ccx", "d.cc"};
  // Returns the zero-based index of the last row that matches exactly. "b.cc" is at rows 1 and 3,
  // so the result is 3, and -1 means no row matches.
  EXPECT_EQ(LastRowNamed(rows, "b.cc"), 3);
  EXPECT_EQ(LastRowNamed(rows, "x.cc"), -1);
  EXPECT_EQ(LastRowNamed({}, "b.cc"), -1);
  // Every row that matches any stored name is listed in row order. Rows 1 and 3 match "b.cc" and
  // row 5 matches "d.cc", while "d.ccx" is no match.
  EXPECT_EQ(RowsOfCalibrationFiles(rows), (std::vector<std::int32_t>{1, 3, 5}));
  // Names past the count are ignored, so a count of 0 matches nothing even though "b.cc" and
  // "d.cc" are still stored.
  CalibrationFileCount = 0;
  EXPECT_TRUE(RowsOfCalibrationFiles(rows).empty());
}
