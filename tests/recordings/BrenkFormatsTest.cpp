/*
 * Reads two recording formats from fixture files. The old format is a voltage, a current and a
 * header text file named cell5_gst_*; the new format is a directory holding voltage.txt,
 * current.txt, parameters.txt and, for gs1, GE_sequence.txt. A header read fills the Init globals
 * and reports through the sink installed in SetUp. ReadSweepColumns or ReadSweepColumn then fills
 * one sweep's planes of SweepMatrix, keeping every skip-th row. Each call returns a Files::Result
 * whose message carries warnings or the reason for a refusal, and a refused read must leave the
 * globals exactly as Snapshot recorded them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "recordings/BrenkFormats.h"
#include "recordings/Init.h"
#include "recordings/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;
using namespace Init;

// CD_TEST_DATA_DIR is supplied at build time; the trailing slash lets fixture names be appended
// directly.
const std::string kData = std::string(CD_TEST_DATA_DIR) + "/brenk/";

// Everything a read may change, to show that a refused read changed nothing.
struct Snapshot {
  // Holds every numeric header global followed by the whole GESequence, so a change to any one of
  // them makes two snapshots differ.
  std::vector<double> values;
  std::vector<std::string> names;
  std::vector<double> sweep;

  // Reads the globals as they are at the call; the integer counts are widened to double so that
  // all of them fit one vector.
  static Snapshot Take() {
    Snapshot s;
    s.values = {HeaderG0,
                HeaderGStep,
                HeaderStimDuration,
                HeaderI0,
                HeaderIStep,
                HeaderT2,
                HeaderGShown,
                HeaderBridge,
                HeaderSpare1,
                HeaderG_L,
                HeaderVus,
                HeaderGEOffset,
                HeaderVE,
                HeaderGEStep,
                WindowStart,
                WindowEnd,
                SampleRate,
                SweepDt,
                static_cast<double>(NumberOfSweeps),
                static_cast<double>(HeaderSweepCount),
                static_cast<double>(SweepLength[1]),
                BrenkFormats::IvbDuration};
    s.values.insert(s.values.end(), GESequence.begin(), GESequence.end());
    s.names = {SubFormat,          VoltageFileName,   CurrentFileName,  HeaderFileName,
               GESequenceFileName, SweepFileNames[1], SweepFileNames[2]};
    // Samples rows 0 to 100 of sweep 1 in planes 1 to 3; only these rows of SweepMatrix are
    // compared.
    for (int p = 1; p <= 3; ++p)
      for (int r = 0; r <= 100; ++r) s.sweep.push_back(SweepMatrix(p, r, 1));
    return s;
  }
  // The defaulted comparison is member by member, so a NaN in values would make a snapshot unequal
  // even to itself.
  bool operator==(const Snapshot&) const = default;
};

class BrenkFiles : public ScratchDirectory {
 protected:
  // Sets every global that a read touches to a known value, since the globals are shared by all
  // the tests.
  void SetUp() override {
    ScratchDirectory::SetUp();
    SweepMatrix.Clear();
    SweepLength.fill(0);
    SweepSources.fill(SweepSource::Recording);
    GESequence.fill(0);
    HeaderG0 = HeaderGStep = HeaderStimDuration = HeaderI0 = HeaderIStep = HeaderT2 = HeaderGShown =
        HeaderBridge = 0;
    // Left by an earlier recording: a read of either format must not let them leak into its sweeps.
    HeaderG_L = 7;
    HeaderVus = -10;
    HeaderGEOffset = 3;
    HeaderVE = 5;
    HeaderGEStep = 9;
    WindowStart = WindowEnd = SampleRate = SweepDt = 0;
    NumberOfSweeps = HeaderSweepCount = 0;
    SubFormat.clear();
    VoltageFileName = CurrentFileName = HeaderFileName = GESequenceFileName = "";
    SweepFileNames.fill("");
    BrenkFormats::IvbDuration = 0;
    // A budget of 256 MiB leaves room to keep the parsed tables; the budget test lowers it to 100
    // bytes.
    BrenkFormats::SetTableBudget(std::size_t{256} << 20);
    // The callbacks count hides and keep the last values shown, so tests can check what a read
    // reported. ChooseDataFiles defers to the choose member, which tests may replace.
    BrenkFormats::SetSink({.HideFileList = [this] { ++hides; },
                           .ShowGClamped = [this](double g) { gClamped = g; },
                           .ShowBridge = [this](double b) { bridge = b; },
                           .ShowFileName = [this](const std::string& n) { label7 = n; },
                           .ChooseDataFiles = [this] { return choose(); }});
  }
  void TearDown() override {
    // Removes the callbacks before the fixture they capture is destroyed.
    BrenkFormats::SetSink({});
    // Drops the cached tables so the next test parses afresh; tests compare differences in
    // TableParses rather than its absolute value.
    BrenkFormats::ForgetTables();
    // The sweeps read here are gone with the tables: no later reader may take them for table sweeps.
    SweepSources.fill(SweepSource::Recording);
    VoltageFileName = CurrentFileName = HeaderFileName = GESequenceFileName = "";
    ScratchDirectory::TearDown();
  }

  // Derives the current and header names from the voltage file's path. The ASSERT inside this
  // helper returns from the helper only, not from the calling test.
  void UseOld(const std::string& dir) {
    BrenkFormats::FileSet f;
    const Files::Result named = BrenkFormats::OldFormatFiles(dir + "/cell5_gst_voltage.txt", f);
    ASSERT_TRUE(named.IsDone()) << named.message;
    VoltageFileName = f.voltage;
    CurrentFileName = f.current;
    HeaderFileName = f.header;
  }
  void UseNew(const std::string& dir) {
    const BrenkFormats::FileSet f = BrenkFormats::NewFormatFiles(dir);
    VoltageFileName = f.voltage;
    CurrentFileName = f.current;
    HeaderFileName = f.header;
    GESequenceFileName = f.geSequence;
  }
  // A copy of a fixture directory in the scratch directory, to spoil one file of it.
  std::string Copy(const std::string& name) {
    // The target is a relative name, so the copy lands in the current directory; the returned
    // absolute path is the one the tests pass to the readers.
    fs::copy(kData + name, name, fs::copy_options::recursive);
    return (fs::current_path() / name).string();
  }

  int hides = 0;
  double gClamped = -1, bridge = -1;
  std::string label7;
  // By default the choice acts as cancelled.
  std::function<bool()> choose = [] { return false; };
};

// The sample values the tests expect at a row of a sweep, for example V(30, 2) = -67.7 and I(30,
// 2) = 50.
double V(int row, int sweep) {
  return -70 + sweep + row / 100.0;
}
double I(int row, int sweep) {
  return 10.0 * sweep + row;
}

TEST_F(BrenkFiles, OldHeaderThenTableGivesValuesWindowAndSweepCount) {
  UseOld(kData + "cell5_gst");
  const Files::Result h = BrenkFormats::ReadHeaderOldFormat();
  ASSERT_TRUE(h.IsDone()) << h.message;
  EXPECT_EQ(hides, 1);
  EXPECT_DOUBLE_EQ(HeaderG0, 3.0);
  EXPECT_DOUBLE_EQ(HeaderGStep, 1.5);
  EXPECT_DOUBLE_EQ(WindowStart, 200);
  EXPECT_DOUBLE_EQ(HeaderStimDuration, 500);
  EXPECT_DOUBLE_EQ(WindowEnd, 700);
  EXPECT_DOUBLE_EQ(SampleRate, 10000);
  EXPECT_DOUBLE_EQ(HeaderI0, -20);
  EXPECT_DOUBLE_EQ(HeaderIStep, 10);
  EXPECT_DOUBLE_EQ(HeaderT2, 800);
  EXPECT_DOUBLE_EQ(HeaderBridge, 12.5);
  EXPECT_DOUBLE_EQ(HeaderGShown, 3.0);
  EXPECT_DOUBLE_EQ(gClamped, 3.0);
  EXPECT_DOUBLE_EQ(bridge, 12.5);
  EXPECT_EQ(NumberOfSweeps, 25);
  // Each of the values SetUp planted (7, -10, 3, 5, 9) is back to zero after an old-format header
  // read.
  for (double v : {HeaderG_L, HeaderVus, HeaderGEOffset, HeaderVE, HeaderGEStep}) EXPECT_EQ(v, 0);
  EXPECT_EQ(SweepFileNames[1], VoltageFileName);
  EXPECT_EQ(SweepFileNames[2], CurrentFileName);

  SweepMatrix(kPlaneIcom, 1, 2) = 99;  // left by an earlier recording in the sweep's command plane
  // With skip 30, rows 0, 30 and 60 of the 90 are kept, so the last index is 2 and SweepDt = 30 /
  // 10000 = 0.003. NumberOfSweeps drops from the header's 25 to the table's 3 columns.
  const Files::Result r = BrenkFormats::ReadSweepColumns(2, 30);
  ASSERT_TRUE(r.IsDone()) << r.message;
  EXPECT_EQ(NumberOfSweeps, 3);
  EXPECT_EQ(SweepLength[2], 2);
  EXPECT_DOUBLE_EQ(SweepDt, 30.0 / 10000);
  EXPECT_EQ(SweepSources[2], SweepSource::Table);
  for (int k = 0; k <= 2; ++k) {
    EXPECT_DOUBLE_EQ(SweepMatrix(kPlaneV, k, 2), V(30 * k, 2)) << k;
    EXPECT_DOUBLE_EQ(SweepMatrix(kPlaneIreal, k, 2), I(30 * k, 2)) << k;
    EXPECT_EQ(SweepMatrix(kPlaneIcom, k, 2), 0) << k;
  }
  EXPECT_EQ(label7, CurrentFileName);
}

// A skip of 1 keeps all 90 rows (last index 89). Skips of 0.5, -3 and NaN are read as 1 but with a
// message. 44.9 becomes 44, keeping rows 0, 44 and 88 (last index 2). 2e6 is limited to 900001,
// keeping row 0 only, and is reported.
TEST_F(BrenkFiles, SkipKeepsEveryLineOrIsLimited) {
  UseOld(kData + "cell5_gst");
  ASSERT_TRUE(BrenkFormats::ReadHeaderOldFormat().IsDone());
  struct Case {
    double skip;
    std::int32_t length;
    bool said;
  };
  for (const Case c : {Case{1, 89, false}, Case{0.5, 89, true}, Case{-3, 89, true}, Case{NAN, 89, true},
                       Case{44.9, 2, false}, Case{2e6, 0, true}}) {
    const Files::Result r = BrenkFormats::ReadSweepColumns(3, c.skip);
    ASSERT_TRUE(r.IsDone()) << r.message;
    EXPECT_EQ(SweepLength[3], c.length) << c.skip;
    EXPECT_EQ(!r.message.empty(), c.said) << c.skip << r.message;
    // Recovers from each case's expected length the whole skip that the reader used.
    const int skip = c.length == 89 ? 1 : c.length == 2 ? 44 : 900001;
    EXPECT_DOUBLE_EQ(SweepDt, skip / 10000.0) << c.skip;
    for (int k = 0; k <= c.length; ++k) EXPECT_DOUBLE_EQ(SweepMatrix(kPlaneV, k, 3), V(k * skip, 3));
  }
}

TEST_F(BrenkFiles, OneColumnAtATimeReadsTheSameSamples) {
  UseOld(kData + "cell5_gst");
  ASSERT_TRUE(BrenkFormats::ReadHeaderOldFormat().IsDone());
  ASSERT_TRUE(BrenkFormats::ReadSweepColumn(kPlaneIreal, 1, 30).IsDone());
  ASSERT_TRUE(BrenkFormats::ReadSweepColumn(kPlaneV, 1, 30).IsDone());
  EXPECT_EQ(NumberOfSweeps, 3);
  for (int k = 0; k <= 2; ++k) {
    EXPECT_DOUBLE_EQ(SweepMatrix(kPlaneV, k, 1), V(30 * k, 1));
    EXPECT_DOUBLE_EQ(SweepMatrix(kPlaneIreal, k, 1), I(30 * k, 1));
  }
  // This format has no column for the command plane, so asking for it is refused.
  EXPECT_FALSE(BrenkFormats::ReadSweepColumn(kPlaneIcom, 1, 30).IsDone());
}

TEST_F(BrenkFiles, ATableIsParsedOnceWhileItAndSkipStayTheSame) {
  // Works on a copy because the test rewrites the current file further down.
  const std::string dir = Copy("cell5_gst");
  UseOld(dir);
  ASSERT_TRUE(BrenkFormats::ReadHeaderOldFormat().IsDone());
  const long long before = BrenkFormats::TableParses();
  for (int n = 1; n <= 3; ++n) ASSERT_TRUE(BrenkFormats::ReadSweepColumns(n, 30).IsDone());
  // Three reads at one skip parse two tables: the voltage and current files once each.
  EXPECT_EQ(BrenkFormats::TableParses() - before, 2);
  // Each read copies the kept rows afresh, so a sweep changed in memory is read back as the file has it.
  SweepMatrix(kPlaneV, 1, 1) = 0;
  ASSERT_TRUE(BrenkFormats::ReadSweepColumns(1, 30).IsDone());
  EXPECT_DOUBLE_EQ(SweepMatrix(kPlaneV, 1, 1), V(30, 1));
  EXPECT_EQ(BrenkFormats::TableParses() - before, 2);

  ASSERT_TRUE(BrenkFormats::ReadSweepColumns(1, 10).IsDone());
  // A new skip parses both tables again: 4.
  EXPECT_EQ(BrenkFormats::TableParses() - before, 4);

  // The same size, a new time: parsed again.
  std::string text = ReadText(CurrentFileName);
  // Changes the first sample from 10 to 90 without changing the file size. The write time is moved
  // forward so the change is seen even when the rewrite falls within the same clock tick. Only the
  // current table is parsed again, giving 5.
  text[0] = '9';
  WriteText(CurrentFileName, text);
  fs::last_write_time(CurrentFileName, fs::last_write_time(CurrentFileName) + std::chrono::seconds(5));
  ASSERT_TRUE(BrenkFormats::ReadSweepColumns(1, 10).IsDone());
  EXPECT_EQ(BrenkFormats::TableParses() - before, 5);
  EXPECT_DOUBLE_EQ(SweepMatrix(kPlaneIreal, 0, 1), 90);
}

TEST_F(BrenkFiles, PastTheBudgetEachColumnIsParsedAloneWithTheSameSamples) {
  UseOld(kData + "cell5_gst");
  ASSERT_TRUE(BrenkFormats::ReadHeaderOldFormat().IsDone());
  // Under this budget the tables are not kept, yet every row of the three sweeps must hold the
  // same samples.
  BrenkFormats::SetTableBudget(100);  // fewer bytes than the 90 rows of three columns
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(BrenkFormats::ReadSweepColumns(n, 1).IsDone());
    for (int k = 0; k <= 89; ++k) {
      ASSERT_DOUBLE_EQ(SweepMatrix(kPlaneV, k, n), V(k, n));
      ASSERT_DOUBLE_EQ(SweepMatrix(kPlaneIreal, k, n), I(k, n));
    }
  }
}

struct NewCase {
  const char* dir;
  const char* sub;
  double windowEnd;
  double ge1, ge2;
};

// cell7.gst.gs1 takes its sub-format from its last suffix. GESequence is first filled with 4, so
// zeros for gst and ivb show that the read clears it, and GESequence[3] is cleared in every case.
TEST_F(BrenkFiles, NewHeadersBySubFormat) {
  for (const NewCase c :
       {NewCase{"cell7.gs1", "gs1", 400, 1.5, 0}, NewCase{"cell7.gst", "gst", 400, 0, 0},
        NewCase{"cell7.ivb", "ivb", 650, 0, 0}, NewCase{"cell7.gst.gs1", "gs1", 400, 1.5, 0}}) {
    SCOPED_TRACE(c.dir);
    GESequence.fill(4);
    UseNew(kData + c.dir);
    const Files::Result h = BrenkFormats::ReadHeaderNewFormat();
    ASSERT_TRUE(h.IsDone()) << h.message;
    EXPECT_EQ(SubFormat, c.sub);
    EXPECT_EQ(HeaderSweepCount, 2);
    EXPECT_EQ(NumberOfSweeps, 2);
    EXPECT_DOUBLE_EQ(WindowStart, 100);
    EXPECT_DOUBLE_EQ(WindowEnd, c.windowEnd);
    EXPECT_DOUBLE_EQ(SampleRate, 20000);
    EXPECT_DOUBLE_EQ(HeaderBridge, 8);
    EXPECT_DOUBLE_EQ(HeaderG_L, 2);
    EXPECT_DOUBLE_EQ(HeaderGEStep, 0.25);
    // The shown value is 4 + 1.0 × 2 = 6, the same value the sink receives as gClamped.
    EXPECT_DOUBLE_EQ(HeaderGShown, 4 + 1.0 * 2);
    EXPECT_DOUBLE_EQ(gClamped, 6);
    EXPECT_DOUBLE_EQ(bridge, 8);
    EXPECT_DOUBLE_EQ(GESequence[1], c.ge1);
    EXPECT_DOUBLE_EQ(GESequence[2], c.ge2);
    EXPECT_EQ(GESequence[3], 0);
    ASSERT_TRUE(BrenkFormats::ReadSweepColumns(2, 5).IsDone());
    EXPECT_EQ(SweepLength[2], 2);
    // A skip of 5 at 20000 Hz gives SweepDt = 5 / 20000 = 0.00025.
    EXPECT_DOUBLE_EQ(SweepDt, 5 / 20000.0);
    EXPECT_DOUBLE_EQ(SweepMatrix(kPlaneV, 2, 2), -65 + 2 + 1.0);
    EXPECT_DOUBLE_EQ(SweepMatrix(kPlaneIreal, 2, 2), 200 - 10);
  }
}

TEST_F(BrenkFiles, SweepInputWithLeakInMillivoltsWithoutInPicoamperes) {
  UseNew(kData + "cell7.gs1");
  ASSERT_TRUE(BrenkFormats::ReadHeaderNewFormat().IsDone());
  double G = 0, I = 0;
  // Sweep 1: GE 1.5 from the sequence; sweep 2: GE 0 there, so 2 x 0.25.
  ASSERT_TRUE(BrenkFormats::BrenkSweepInput(1, G, I).IsDone());
  // Sweep 1: G = 4 + 2.5 × 2 = 9 and I = (50 − 180) / 2 = −65. Sweep 2 gives G = 7.5 and I = −2.5.
  EXPECT_DOUBLE_EQ(G, 4 + (1 + 1.5) * 2);
  EXPECT_DOUBLE_EQ(I, (50 + (-60 - 0) * 1.5 * 2) / 2);
  ASSERT_TRUE(BrenkFormats::BrenkSweepInput(2, G, I).IsDone());
  EXPECT_DOUBLE_EQ(G, 4 + 0.5 + (1 + 0.5) * 2);
  EXPECT_DOUBLE_EQ(I, (55 + (-60) * 0.5 * 2) / 2);
  // With HeaderG_L at zero, G = 4.5 and I = 55 − 30 = 25, without the halving.
  HeaderG_L = 0;
  ASSERT_TRUE(BrenkFormats::BrenkSweepInput(2, G, I).IsDone());
  EXPECT_DOUBLE_EQ(G, 4.5);
  EXPECT_DOUBLE_EQ(I, 55 + (-60) * 0.5);
  HeaderG_L = 1e-320;
  const Files::Result r = BrenkFormats::BrenkSweepInput(2, G, I);
  EXPECT_TRUE(r.IsDone());
  EXPECT_NE(r.message.find("not a finite number"), std::string::npos);
  EXPECT_EQ(I, 0);
  // Sweep numbers outside 1 to 50 are refused.
  EXPECT_FALSE(BrenkFormats::BrenkSweepInput(0, G, I).IsDone());
  EXPECT_FALSE(BrenkFormats::BrenkSweepInput(51, G, I).IsDone());
}

TEST_F(BrenkFiles, OldFormatNames) {
  BrenkFormats::FileSet f;
  ASSERT_TRUE(BrenkFormats::OldFormatFiles(kData + "cell5_gst/cell5_gst_voltage.txt", f).IsDone());
  EXPECT_EQ(f.current, kData + "cell5_gst/cell5_gst_current.txt");
  EXPECT_EQ(f.header, kData + "cell5_gst/cell5_gst_header.txt");
  // Only a name ending in voltage.txt is accepted; naming the current file is refused with a
  // message that names the expected ending.
  const Files::Result refused = BrenkFormats::OldFormatFiles(kData + "cell5_gst/cell5_gst_current.txt", f);
  EXPECT_TRUE(refused.IsFailed());
  EXPECT_NE(refused.message.find("voltage.txt"), std::string::npos);
  EXPECT_FALSE(BrenkFormats::OldFormatFiles("oltage.txt", f).IsDone());
  // OldFormatFilesOf builds every name from a root and a cell: root/cell_gst/cell_gst_*.txt.
  const BrenkFormats::FileSet d = BrenkFormats::OldFormatFilesOf("/data/2003", "cell5");
  EXPECT_EQ(d.voltage, "/data/2003/cell5_gst/cell5_gst_voltage.txt");
  EXPECT_EQ(d.current, "/data/2003/cell5_gst/cell5_gst_current.txt");
  EXPECT_EQ(d.header, "/data/2003/cell5_gst/cell5_gst_header.txt");
  const BrenkFormats::FileSet n = BrenkFormats::NewFormatFiles("/data/c7.gs1");
  EXPECT_EQ(n.geSequence, "/data/c7.gs1/GE_sequence.txt");
  EXPECT_EQ(n.header, "/data/c7.gs1/parameters.txt");
  // The sub-format is the last suffix of the directory name, or empty when there is none.
  EXPECT_EQ(BrenkFormats::SubFormatOf("/a/b.gst.gs1/parameters.txt"), "gs1");
  EXPECT_EQ(BrenkFormats::SubFormatOf("/a/b.ivb/parameters.txt"), "ivb");
  EXPECT_EQ(BrenkFormats::SubFormatOf("/a/b/parameters.txt"), "");
}

TEST_F(BrenkFiles, WithoutAHeaderFileTheStoreSuppliesTheWindow) {
  UseNew(kData + "cell7.ivb");
  ASSERT_TRUE(BrenkFormats::ReadHeaderNewFormat().IsDone());
  HeaderFileName.clear();
  HeaderT2 = 100;
  ASSERT_TRUE(BrenkFormats::ReadHeaderNewFormat().IsDone());
  // Without a header file the window ends at HeaderT2 plus IvbDuration, which the earlier header
  // read left at 250: 100 + 250 = 350.
  EXPECT_DOUBLE_EQ(WindowEnd, 100 + 250);  // the last header's tenth real
  EXPECT_DOUBLE_EQ(HeaderGShown, 15);
  BrenkFormats::IvbDuration = 0;  // as before any header
  ASSERT_TRUE(BrenkFormats::ReadHeaderNewFormat().IsDone());
  EXPECT_DOUBLE_EQ(WindowEnd, 100);

  UseOld(kData + "cell5_gst");
  HeaderFileName.clear();
  // In the old format, a missing header gives a window end of WindowStart + HeaderStimDuration =
  // 10 + 5 = 15.
  WindowStart = 10;
  HeaderStimDuration = 5;
  ASSERT_TRUE(BrenkFormats::ReadHeaderOldFormat().IsDone());
  EXPECT_DOUBLE_EQ(HeaderGShown, 15);
  EXPECT_DOUBLE_EQ(WindowEnd, 15);
}

TEST_F(BrenkFiles, GESequenceGapsFallBackWithOneMessage) {
  struct Case {
    const char* file;
    double ge1, ge2;
  };
  // Each file leaves one sweep without a GE: sweep 1 for the index-only file and sweep 2 for the
  // short one. That sweep gets 0, and a single message covers it.
  for (const Case c : {Case{"index_only_GE_sequence.txt", 0, 0.75}, Case{"short_GE_sequence.txt", 1.5, 0}}) {
    SCOPED_TRACE(c.file);
    const std::string dir = Copy("cell7.gs1");
    // Overwrites the copy's sequence, leaving the shared fixture untouched.
    fs::copy_file(kData + "bad/" + c.file, dir + "/GE_sequence.txt", fs::copy_options::overwrite_existing);
    UseNew(dir);
    const Files::Result h = BrenkFormats::ReadHeaderNewFormat();
    ASSERT_TRUE(h.IsDone()) << h.message;
    EXPECT_NE(h.message.find("gives no GE for 1 sweep"), std::string::npos) << h.message;
    EXPECT_DOUBLE_EQ(GESequence[1], c.ge1);
    EXPECT_DOUBLE_EQ(GESequence[2], c.ge2);
    fs::remove_all(dir);
  }
}

TEST_F(BrenkFiles, ManyColumnsHeaderCountsAndLongTablesAreLimitedAndSaid) {
  fs::create_directories("wide.gst");
  std::string wide, line;
  for (int c = 1; c <= 52; ++c) line += std::to_string(c) + " ";
  for (int r = 0; r < 4; ++r) wide += line + "\r\n";
  WriteText("wide.gst/voltage.txt", wide);
  WriteText("wide.gst/current.txt", wide);
  std::string params = ReadText(kData + "cell7.gst/parameters.txt");
  // Replaces the header's sweep-count line, the five characters "\r\n2\r\n", with 60.
  params.replace(params.find("\r\n2\r\n"), 5, "\r\n60\r\n");
  WriteText("wide.gst/parameters.txt", params);
  UseNew("wide.gst");
  Files::Result h = BrenkFormats::ReadHeaderNewFormat();
  ASSERT_TRUE(h.IsDone());
  EXPECT_EQ(HeaderSweepCount, 60);
  // The header's count is kept as 60, but only 50 sweeps are used, and the message says so.
  EXPECT_EQ(NumberOfSweeps, 50);
  EXPECT_NE(h.message.find("counts 60 sweeps; sweeps 1 to 50"), std::string::npos) << h.message;
  Files::Result r = BrenkFormats::ReadSweepColumns(50, 1);
  ASSERT_TRUE(r.IsDone()) << r.message;
  EXPECT_NE(r.message.find("holds 52 columns; sweeps 1 to 50"), std::string::npos) << r.message;
  EXPECT_EQ(NumberOfSweeps, 50);
  // Every line reads "1 2 ... 52", so the 50th column holds 50 in every row.
  EXPECT_EQ(SweepMatrix(kPlaneV, 3, 50), 50);

  // Lines 0..900001 are examined and 900001 samples kept; a further line is cut, and said.
  std::string tall;
  tall.reserve(900003 * 4);
  // Lines whose index is a multiple of ten hold 1.5 and all others hold 2, so the value of a kept
  // sample shows which kind of line it came from.
  for (int r = 0; r < 900003; ++r) tall += r % 10 == 0 ? "1.5\n" : "2\n";
  WriteText("tall_voltage.txt", tall);
  WriteText("tall_current.txt", tall);
  WriteText("tall_header.txt", ReadText(kData + "cell5_gst/cell5_gst_header.txt"));
  VoltageFileName = "tall_voltage.txt";
  CurrentFileName = "tall_current.txt";
  HeaderFileName = "tall_header.txt";
  ASSERT_TRUE(BrenkFormats::ReadHeaderOldFormat().IsDone());
  r = BrenkFormats::ReadSweepColumns(1, 1);
  ASSERT_TRUE(r.IsDone()) << r.message;
  EXPECT_EQ(SweepLength[1], kSweepLastIndex);
  EXPECT_NE(r.message.find("more than 900002 lines"), std::string::npos) << r.message;
  EXPECT_EQ(SweepMatrix(kPlaneV, kSweepLastIndex, 1), 1.5);
  // Drops the final "2\n", leaving 900002 lines, which is read without a message.
  tall.resize(tall.size() - 2);  // exactly 900002 lines: nothing to say
  WriteText("tall_voltage.txt", tall);
  WriteText("tall_current.txt", tall);
  r = BrenkFormats::ReadSweepColumns(1, 1);
  ASSERT_TRUE(r.IsDone()) << r.message;
  EXPECT_EQ(r.message, "");
}

// One file of a good recording spoilt, or a bad request: false, a message naming the file (and the line
// where there is one), and nothing changed.
struct BadCase {
  const char* name;
  const char* format;   // "old" or directory of the new format
  const char* replace;  // file of the set replaced: voltage, current, header, ge; "" none
  const char* by;       // fixture in bad/, or "" for a generated one
  int sweep;
  const char* expect;  // part of the message
};

// Each case spoils one file of a good recording, or asks for a sweep that does not exist.
TEST_F(BrenkFiles, BadInputsChangeNothing) {
  const BadCase cases[] = {
      {"short old header", "old", "header", "short_header.txt", 1, "holds 12 lines where 13"},
      {"word in old header", "old", "header", "word_header.txt", 1, "line 8: the line does not start"},
      {"zero rate in old header", "old", "header", "zero_rate_header.txt", 1, "line 8: the sampling rate"},
      {"short new header", "cell7.gs1", "header", "short_parameters.txt", 1, "holds 21 numbers"},
      {"count with a point", "cell7.gs1", "header", "point_count_parameters.txt", 1,
       "line 2: the sweep count"},
      {"negative count", "cell7.gs1", "header", "negative_count_parameters.txt", 1,
       "line 2: the sweep count"},
      {"zero rate in new header", "cell7.gs1", "header", "zero_rate_parameters.txt", 1, "sampling rate"},
      {"word in new header", "cell7.gs1", "header", "word_parameters.txt", 1, "line 4: \"four\""},
      {"word in GE sequence", "cell7.gs1", "ge", "word_GE_sequence.txt", 1, "line 2, column 2: \"zero\""},
      {"missing GE sequence", "cell7.gs1", "ge", "", 1, "Cannot open"},
      {"bad token on a skipped row", "old", "voltage", "bad_token_skipped_voltage.txt", 1,
       "line 45, column 1: \"-68.5.60\""},
      {"nan", "old", "voltage", "nan_voltage.txt", 1, "line 31, column 1: \"nan\""},
      {"overflow", "old", "voltage", "overflow_voltage.txt", 1, "line 61, column 1: \"1e999\""},
      {"cut last line", "old", "voltage", "cut_last_line_voltage.txt", 1,
       "line 90: 2 numbers where the first"},
      {"blank line inside", "old", "voltage", "blank_inside_voltage.txt", 1, "line 51: an empty line"},
      {"extra column", "old", "voltage", "extra_column_voltage.txt", 1, "line 71: 4 numbers"},
      {"tables disagree in lines", "old", "voltage", "short_voltage.txt", 1, "do not agree"},
      {"empty table", "old", "current", "empty_voltage.txt", 1, "holds no numbers"},
      {"blank table", "old", "current", "blank_only_voltage.txt", 1, "holds no numbers"},
      {"line over 64 KiB", "old", "current", "", 1, "line 3: the line is longer than 64 KiB"},
      {"missing current table", "old", "current", "-", 1, "Cannot open"},
      {"sweep 0", "old", "", "", 0, "Sweep 0 does not exist"},
      {"sweep 51", "old", "", "", 51, "Sweep 51 does not exist"},
      {"sweep past the columns", "old", "", "", 4, "holds 3 columns; there is no sweep 4"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const bool old = std::string(c.format) == "old";
    // A good recording first, so that there is something to keep.
    UseNew(kData + "cell7.gst");
    ASSERT_TRUE(BrenkFormats::ReadHeaderNewFormat().IsDone());
    ASSERT_TRUE(BrenkFormats::ReadSweepColumns(1, 1).IsDone());
    // Copies the fixture so that replacing or removing a file leaves the shared data untouched.
    const std::string dir = Copy(old ? "cell5_gst" : c.format);
    std::string target;
    BrenkFormats::FileSet set;
    if (old) {
      (void)BrenkFormats::OldFormatFiles(dir + "/cell5_gst_voltage.txt", set);
    } else {
      set = BrenkFormats::NewFormatFiles(dir);
    }
    const std::string which = c.replace;
    target = which == "voltage"   ? set.voltage
             : which == "current" ? set.current
             : which == "header"  ? set.header
             : which == "ge"      ? set.geSequence
                                  : "";
    const std::string by = c.by;
    // "-", or an empty fixture for the GE file, removes the target so that opening it fails. An
    // empty fixture for any other file writes a line of 70000 spaces, longer than the 65536 bytes
    // of 64 KiB.
    if (by == "-" || (by.empty() && which == "ge")) {
      fs::remove(target);
    } else if (!by.empty()) {
      fs::copy_file(kData + "bad/" + by, target, fs::copy_options::overwrite_existing);
    } else if (!target.empty()) {
      WriteText(target, "1 2 3\n1 2 3\n" + std::string(70000, ' ') + "1 2 3\n");
    }
    // Taken after the good recording is read but before the names change, so it records what a
    // refused header read must keep.
    const Snapshot before = Snapshot::Take();
    VoltageFileName = set.voltage;
    CurrentFileName = set.current;
    HeaderFileName = set.header;
    GESequenceFileName = set.geSequence;
    Files::Result r = old ? BrenkFormats::ReadHeaderOldFormat() : BrenkFormats::ReadHeaderNewFormat();
    // A header read succeeds only when a table is spoilt or nothing is; the sweep read must then
    // fail and leave everything as the header read set it.
    if (r.IsDone()) {
      EXPECT_TRUE(which == "voltage" || which == "current" || which.empty()) << r.message;
      const Snapshot header = Snapshot::Take();
      r = BrenkFormats::ReadSweepColumns(c.sweep, 30);
      EXPECT_FALSE(r.IsDone());
      EXPECT_TRUE(Snapshot::Take() == header);
    } else {
      EXPECT_TRUE(Snapshot::Take().values == before.values);
      EXPECT_TRUE(Snapshot::Take().sweep == before.sweep);
      EXPECT_EQ(SweepFileNames[1], before.names[5]);
    }
    EXPECT_NE(r.message.find(c.expect), std::string::npos) << r.message;
    // The spoilt file's path appears in the message only in the cases that read sweep 1.
    if (!target.empty() && c.sweep == 1) {
      EXPECT_NE(r.message.find(target), std::string::npos) << r.message;
    }
    fs::remove_all(dir);
  }
}

TEST_F(BrenkFiles, CancelledChoiceChangesNothing) {
  UseNew(kData + "cell7.gs1");
  ASSERT_TRUE(BrenkFormats::ReadHeaderNewFormat().IsDone());
  ASSERT_TRUE(BrenkFormats::ReadSweepColumns(1, 1).IsDone());
  // With no names set, each reader asks through ChooseDataFiles. A cancel (false) is refused with
  // a message containing "chosen", and nothing changes.
  VoltageFileName = CurrentFileName = HeaderFileName = GESequenceFileName = "";
  int asked = 0;
  choose = [&] {
    ++asked;
    return false;
  };
  const Snapshot before = Snapshot::Take();
  for (auto read : {&BrenkFormats::ReadHeaderOldFormat, &BrenkFormats::ReadHeaderNewFormat}) {
    const Files::Result r = read();
    EXPECT_FALSE(r.IsDone());
    EXPECT_NE(r.message.find("chosen"), std::string::npos);
    EXPECT_TRUE(Snapshot::Take() == before);
  }
  // Each of the two readers asked exactly once.
  EXPECT_EQ(asked, 2);
  // A choice made in the dialog is read at once.
  choose = [&] {
    // The choice sets the new-format names and returns true, and the read goes on with those
    // names.
    UseNew(kData + "cell7.ivb");
    return true;
  };
  ASSERT_TRUE(BrenkFormats::ReadHeaderNewFormat().IsDone());
  EXPECT_EQ(SubFormat, "ivb");
}

}  // namespace
