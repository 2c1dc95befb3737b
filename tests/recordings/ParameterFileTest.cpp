/*
 * Tests the reader and writer of parameter files in ReadWrite_pars. One check writes fixed values
 * and compares the result byte for byte with a golden file. Another spreads index-dependent values
 * over every key through the ParameterKeys table, then writes them and reads them back. Damaged
 * files must fail, name the failing key and its file, and leave every global as it was. Each
 * fixture test runs in its own temporary directory, made in SetUp and removed in TearDown, and
 * starts from ResetAcquisitionState. Snapshot turns the whole global state into one string, so a
 * state can be compared before and after a failing read.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "recordings/AcqStateReset.h"
#include "recordings/Init_DC.h"
#include "recordings/ReadWrite_pars.h"

namespace fs = std::filesystem;
using namespace Init_DC;
using namespace ReadWrite_pars;

namespace {

// CD_TEST_DATA_DIR must be defined when the test is compiled. The path ends in a slash, so file
// names are appended directly.
const std::string kParDir = std::string(CD_TEST_DATA_DIR) + "/par/";

// Reads the whole file in binary mode so that "\r\n" line ends stay exactly as stored. A file that
// cannot be opened yields an empty string rather than an error.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the bytes as given, truncating any old file. The temporary stream is closed at the end of
// the statement, so the file is complete before the next line reads it.
void Spit(const fs::path& p, const std::string& s) {
  std::ofstream(p, std::ios::binary) << s;
}

// The values behind tests/data/par/golden.par: a negative value, width-13 fields, a value wider than its
// field (Epoch) and an empty string.
void SetGoldenValues() {
  // Starting from the reset state means fields not assigned below hold their reset values, and
  // those values also appear in the golden file.
  ResetAcquisitionState();
  T_end = 1000, i_end = 10000, AcqTime = 0.1, t_StartStim = 100, t_EndStim = 600;
  V_scale = 100, Icom_scale = 2000, Ireal_scale = 1000, V_offset = -1.5, Icom_offset = 12.25,
  Ireal_offset = 0;
  dt_draw = 1, Epoch = 123456789;
  PP.I_min = -200, PP.I_max = 200, PP.N_steps = 9, PP.t1_start = 50, PP.t1_end = 99, PP.t2_start = 400;
  PP.t2_end = 599, PP.G_L = 3.75, PP.tau_m = 20;
  // The brace lists assign US and CC in the member order of their types, so changing that order
  // changes which field each number lands in.
  US = {0, 20, 0, 4, 500, 2000, 100, 2100, 5000, 9, 9};
  CC = {250.5, 0.5, 7.5, 200, 300, 3};
  Protocol = 1, If_ThresholdClamp = 0, If_FiringClamp = 1, If_KillArtifacts = 0, Vus = -70;
  TC.FixedThreshold = -45, TC.CurrentPulseAmplitude = 1500, TC.CurrentPulseDuration = 2, TC.MinISI = 20;
  FC_online.rate = 10, FC_online.Vmin = -80, FC_online.PositivePulseCurrent = 2000;
  FC_online.NegativePulseCurrent = -1000, FC_online.PositivePulseDuration = 1.5;
  SMOC.tau_raise = 5, SMOC.tau_decay = 50, SMOC.g_max = 2, SMOC.V_rev = 0, SMOC.rate = 1, SMOC.al = 200;
  SMOC.be = 20, SMOC.OrderOfKinetics = 1, SMOC.IfPoisson = 0;
  EC.G1 = 10, EC.tau_Vfilt = 0.2, EC.tau_Ifilt = 0.3;
  DeviceNumber = 1, If_CondCompensation = 0, If_NaAndK = 1;
  NaK.gNaP = 0.1, NaK.gNa = 100, NaK.gK = 50, NaK.g_GJ = 5, NaK.Vshift = -2.5, NaK.TypeOfModNrn = "Migliore";
  NaK.TypeOfExpNrn = "", NaK.IfTurnOnModelNeuron = 1, NaK.IfIncludeVrestInVshift = 0, NaK.gAHP = 3;
  DynVC.I_scale = 1000, DynVC.Vh_scale = 100, DynVC.Vreal_scale = 10, DynVC.I_offset = -5, DynVC.VL = -60;
  DynVC.Vh0 = -40, DynVC.k = 2.5;
  Vmin = -150, Vmax = 100, dVmax = 30;
}

// Gives every field of the table a value of its own (index-dependent), through the table itself.
void SetDistinctValues(double base) {
  // Counting from 1 makes i equal to the 1-based key number that failures report. For example,
  // with base -40, key 3 gets -36.25 if it is real and -37 if it is an integer. Text keys get
  // "model 3".
  int i = 0;
  for (const ParKeyDescriptor& d : ParameterKeys()) {
    ++i;
    if (d.real) *d.real = base + i * 1.25;
    if (d.integer) *d.integer = static_cast<std::int32_t>(base) + i;
    if (d.atomicInteger) d.atomicInteger->store(static_cast<std::int32_t>(base) + i);
    if (d.text) *d.text = "model " + std::to_string(i);
  }
}

// A field's value as text, so that one comparison serves reals, integers and strings.
std::string FieldValue(const ParKeyDescriptor& d) {
  // std::to_string prints a double with six decimals, so reals are compared to that precision.
  // TableHasTheFileShape checks that exactly one of the four pointers is set.
  if (d.real) return std::to_string(*d.real);
  if (d.integer) return std::to_string(*d.integer);
  if (d.atomicInteger) return std::to_string(d.atomicInteger->load());
  return *d.text;
}

// What SetDistinctValues(base) gives key number i.
std::string DistinctValue(const ParKeyDescriptor& d, double base, int i) {
  // Integer and atomic fields both fall through to the last line, because SetDistinctValues stores
  // int(base)+i in both.
  if (d.real) return std::to_string(base + i * 1.25);
  if (d.text) return "model " + std::to_string(i);
  return std::to_string(static_cast<std::int32_t>(base) + i);
}

// Holds every formatted field plus dt_draw in one string, so a single EXPECT_EQ checks that
// nothing changed.
std::string Snapshot() {
  std::string s;
  EXPECT_FALSE(FormatParameterText(s).IsFailed());
  return s + std::to_string(dt_draw);
}

class ParameterFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAcquisitionState();
    // The process id and the test name keep parallel runs and different tests apart. remove_all
    // first clears anything left by an interrupted earlier run.
    dir = fs::temp_directory_path() / ("par_test_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Counts directory entries, so a test can show that the writer leaves no temporary file next to
  // its output.
  std::size_t FilesInDir() const {
    return std::distance(fs::directory_iterator(dir), fs::directory_iterator());
  }
  fs::path dir;
};

}  // namespace

TEST_F(ParameterFile, WritesTheGoldenFileByteForByte) {
  SetGoldenValues();
  const fs::path out = dir / "101010.par";
  ASSERT_EQ(WriteParameterFile(out.string()).status, Files::Status::Done);
  EXPECT_EQ(Slurp(out), Slurp(kParDir + "golden.par"));
  EXPECT_EQ(FilesInDir(), 1u) << "no temporary file may be left behind";

  // Overwriting an existing file replaces it whole.
  Vus = -65;
  ASSERT_EQ(WriteParameterFile(out.string()).status, Files::Status::Done);
  // The new value is printed right-aligned with three decimals in the same field width as the
  // golden -70.000. Searching with the surrounding CRLFs matches the whole value line and not a
  // fragment of another number.
  EXPECT_NE(Slurp(out).find("\r\n               -65.000\r\n"), std::string::npos);
  EXPECT_EQ(FilesInDir(), 1u);
}

// Writes at base -40 and overwrites the globals with base 900 before reading. RequiredDiscarded
// keys must be present in the file, but their values are not applied, so they keep the 900 values
// while every other key returns to -40.
TEST_F(ParameterFile, WriteThenReadRestoresEveryFieldButDtDraw) {
  SetDistinctValues(-40);
  const fs::path out = dir / "rt.par";
  ASSERT_EQ(WriteParameterFile(out.string()).status, Files::Status::Done);
  SetDistinctValues(900);
  ASSERT_EQ(ReadParameterFile(out.string()).status, Files::Status::Done);
  int i = 0;
  for (const ParKeyDescriptor& d : ParameterKeys()) {
    ++i;
    SCOPED_TRACE(std::string(d.key));
    EXPECT_EQ(FieldValue(d), DistinctValue(d, d.onRead == ParOnRead::RequiredDiscarded ? 900 : -40, i));
  }
}

TEST_F(ParameterFile, GoldenFileReadsBackToTheSameBytes) {
  SetDistinctValues(7);  // every field different from the file's
  ASSERT_EQ(ReadParameterFile(kParDir + "golden.par").status, Files::Status::Done);
  std::string text;
  ASSERT_FALSE(FormatParameterText(text).IsFailed());
  std::string golden = Slurp(kParDir + "golden.par");
  // dt_draw is not read back; everything else must reproduce the file exactly.
  const std::string dtLine = "dt_draw=\r\n                 1.000 \r\n";
  const std::size_t at = golden.find(dtLine);
  ASSERT_NE(at, std::string::npos);
  // dt_draw is not read back, so the expected text gets the value this test sets by hand. Without
  // that, the comparison would depend on what SetDistinctValues(7) left in dt_draw.
  golden.replace(at, dtLine.size(), "dt_draw=\r\n                 7.000 \r\n");
  dt_draw = 7;
  ASSERT_FALSE(FormatParameterText(text).IsFailed());
  EXPECT_EQ(text, golden);
  // The empty text field and the nonempty one must both survive the round trip.
  EXPECT_EQ(NaK.TypeOfExpNrn, "");
  EXPECT_EQ(NaK.TypeOfModNrn, "Migliore");
}

// The older file holds fewer keys. Keys missing from it follow their onRead rule: some take fixed
// values, some are copied from the same file's stimulus window, and AbsentUnchanged keys keep the
// values set before the read.
TEST_F(ParameterFile, OlderShortFileTakesTheRulesForAbsentKeys) {
  SetDistinctValues(7);
  ParFileResult r = ReadParameterFile(kParDir + "old108.par");
  ASSERT_EQ(r.status, Files::Status::Done) << r.message;
  EXPECT_EQ(CC.TypeOfInputIndex, -13);
  EXPECT_EQ(US.t_StartStim_u, 100);  // the stimulus window of the same file
  EXPECT_EQ(US.t_StartStim_s, 100);
  EXPECT_EQ(US.t_EndStim_u, 600);
  EXPECT_EQ(US.t_EndStim_s, 600);
  EXPECT_EQ(CC.T_g, 300);  // last required key read
  int i = 0;
  for (const ParKeyDescriptor& d : ParameterKeys()) {
    ++i;
    // Only AbsentUnchanged keys are checked against the pre-read values; the other absent keys
    // were checked above.
    if (d.onRead != ParOnRead::AbsentUnchanged) continue;
    SCOPED_TRACE(std::string(d.key));
    EXPECT_EQ(FieldValue(d), DistinctValue(d, 7, i));
  }
}

TEST_F(ParameterFile, FileEndingAfterTheKeyLineOf70) {
  const std::string golden = Slurp(kParDir + "golden.par");
  std::size_t pos = 0;
  // Skipping 69*2+1 lines passes the key and value lines of keys 1 to 69 plus the key line of key
  // 70. That leaves pos just after "NaK.gNa=\r\n", so the file ends before key 70's value.
  for (int line = 0; line < 69 * 2 + 1; ++line) pos = golden.find("\r\n", pos) + 2;
  ASSERT_EQ(golden.substr(pos - 10, 10), "NaK.gNa=\r\n");
  Spit(dir / "cut.par", golden.substr(0, pos));
  SetDistinctValues(7);
  ASSERT_EQ(ReadParameterFile((dir / "cut.par").string()).status, Files::Status::Done);
  EXPECT_EQ(NaK.gNaP, 0.1);                  // key 69 from the file
  EXPECT_EQ(If_NaAndK, 1);                   // key 68 from the file
  // Key 70 is the first one absent: 7 + 70 * 1.25 = 94.5. Keys 74 and 88 likewise keep "model 74"
  // and 7 + 110 = 117.
  EXPECT_DOUBLE_EQ(NaK.gNa, 7 + 70 * 1.25);  // key 70 on: absent
  EXPECT_EQ(NaK.TypeOfModNrn, "model 74");
  EXPECT_DOUBLE_EQ(dVmax, 7 + 88 * 1.25);
}

TEST_F(ParameterFile, LineEndsAndKeyTextsDoNotMatter) {
  std::string text = Slurp(kParDir + "golden.par");
  std::string lf;
  std::size_t pos = 0;
  // Even-indexed lines are key lines and odd ones are value lines. Key texts become "whatever" and
  // every line ends in LF alone. Formatting the parsed values must still give the original CRLF
  // file, so keys are matched by position, not by their text.
  for (int line = 0; pos < text.size(); ++line) {
    const std::size_t e = text.find("\r\n", pos);
    // Key lines carry other texts; value lines keep theirs; LF only.
    lf += (line % 2 == 0 ? std::string("whatever") : text.substr(pos, e - pos)) + "\n";
    pos = e + 2;
  }
  SetDistinctValues(7);
  ASSERT_EQ(ParseParameterText(lf).status, Files::Status::Done);
  // dt_draw is not taken from the text, so it is set back to the golden value before formatting.
  dt_draw = 1;
  std::string again;
  ASSERT_FALSE(FormatParameterText(again).IsFailed());
  EXPECT_EQ(again, text);
}

// A missing file is reported as Missing with an empty message, not as Failed, and no global
// changes.
TEST_F(ParameterFile, MissingFileChangesNothing) {
  SetDistinctValues(7);
  const std::string before = Snapshot();
  ParFileResult r = ReadParameterFile((dir / "absent.par").string());
  EXPECT_EQ(r.status, Files::Status::Missing);
  EXPECT_TRUE(r.message.empty());
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(ParameterFile, BadFilesFailNamingTheKeyAndChangeNothing) {
  const std::string golden = Slurp(kParDir + "golden.par");
  // Offset of key number `key`'s value line: skip its 2*key-1 preceding lines. Key 1 skips one
  // line, its own key line.
  auto valueLineStart = [&](int key) {
    std::size_t pos = 0;
    for (int line = 0; line < 2 * key - 1; ++line) pos = golden.find("\r\n", pos) + 2;
    return pos;
  };
  // Replaces only the content of that value line and keeps its CRLF. find from b locates the end
  // of the replaced line.
  auto withValue = [&](int key, const std::string& value) {
    const std::size_t b = valueLineStart(key);
    return golden.substr(0, b) + value + golden.substr(golden.find("\r\n", b));
  };
  // The file stops right after the key line, so the key is present but its value is not.
  auto cutBeforeValue = [&](int key) { return golden.substr(0, valueLineStart(key)); };
  struct Case {
    const char* name;
    std::string text;
    int key;
  };
  const Case cases[] = {
      {"empty file", "", 1},
      {"ends before the value of key 30", cutBeforeValue(30), 30},
      {"ends before the value of key 54", cutBeforeValue(54), 54},
      {"letters at key 40", withValue(40, "           abc"), 40},
      {"real in an integer field", withValue(16, "            3.5"), 16},
      {"integer beyond 32 bits", withValue(2, "  99999999999"), 2},
      {"nan", withValue(3, "  nan"), 3},
      {"inf", withValue(13, "  inf"), 13},
      {"overflowing real", withValue(35, "  1e999"), 35},
      {"empty value line", withValue(5, ""), 5},
      {"number glued to text", withValue(21, "  3.75nS"), 21},
      {"malformed optional key", withValue(80, "  x"), 80},
      {"real in optional integer", withValue(64, "  1.0"), 64},
      {"sign before the sign of an integer", withValue(16, "  +-5"), 16},
      {"lone CR inside a text the writer would refuse", withValue(74, "Hodgkin\rHuxley"), 74},
  };
  // Every case starts from the same distinct values, so Snapshot proves that a failed read applied
  // nothing, not even the keys before the bad one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetDistinctValues(7);
    const std::string before = Snapshot();
    Spit(dir / "bad.par", c.text);
    ParFileResult r = ReadParameterFile((dir / "bad.par").string());
    EXPECT_EQ(r.status, Files::Status::Failed);
    EXPECT_EQ(r.keyNumber, c.key);
    // keyNumber is 1-based, hence the -1 when indexing the table. The message must contain both
    // the key text and the file name.
    EXPECT_NE(r.message.find(std::string(ParameterKeys()[c.key - 1].key)), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("bad.par"), std::string::npos) << r.message;
    EXPECT_EQ(Snapshot(), before);
  }
}

// Only the number at the start of a value line is read. Leading spaces and any text after a
// separating space are ignored, as " mV, the reversal" shows.
TEST_F(ParameterFile, ValueLineMayCarryMoreAfterTheNumber) {
  std::string text = Slurp(kParDir + "golden.par");
  const std::string vus = "Vus=\r\n               -70.000\r\n";
  text.replace(text.find(vus), vus.size(), "Vus=\r\n  -71.5 mV, the reversal\r\n");
  ASSERT_EQ(ParseParameterText(text).status, Files::Status::Done);
  EXPECT_EQ(Vus, -71.5);
}

// Values the reader would reject (NaN, infinities, a line break in a text) make the writer fail
// and name the key. The existing file keeps its contents, and no second file is left in the
// directory.
TEST_F(ParameterFile, WriterRefusesWhatCannotBeReadBackAndKeepsTheOldFile) {
  const fs::path out = dir / "keep.par";
  Spit(out, "old contents");
  struct Case {
    const char* name;
    void (*spoil)();
    int key;
  };
  // Lambdas without captures convert to plain function pointers, which is what Case::spoil holds.
  const Case cases[] = {
      {"NaN", [] { Vus = std::nan(""); }, 35},
      {"infinity", [] { PP.G_L = INFINITY; }, 21},
      {"-infinity", [] { dVmax = -INFINITY; }, 88},
      {"line break in a string", [] { NaK.TypeOfExpNrn = "a\nb"; }, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetGoldenValues();
    c.spoil();
    ParFileResult r = WriteParameterFile(out.string());
    EXPECT_EQ(r.status, Files::Status::Failed);
    EXPECT_EQ(r.keyNumber, c.key);
    EXPECT_NE(r.message.find(std::string(ParameterKeys()[c.key - 1].key)), std::string::npos) << r.message;
    EXPECT_EQ(Slurp(out), "old contents");
    EXPECT_EQ(FilesInDir(), 1u);
  }
}

// Writing into a directory that does not exist fails, and the message names the target file.
TEST_F(ParameterFile, UnwritableDirectoryIsReported) {
  SetGoldenValues();
  ParFileResult r = WriteParameterFile((dir / "no_such_dir" / "x.par").string());
  EXPECT_EQ(r.status, Files::Status::Failed);
  EXPECT_NE(r.message.find("x.par"), std::string::npos);
}

TEST(ParameterKeys, TableHasTheFileShape) {
  const auto keys = ParameterKeys();
  // The table has 88 keys. Each key text ends in '=', each key has exactly one target, and exactly
  // the first 54 keys are required on reading.
  ASSERT_EQ(keys.size(), 88u);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const ParKeyDescriptor& d = keys[i];
    SCOPED_TRACE(std::string(d.key));
    EXPECT_EQ(d.key.back(), '=');
    // !! turns each pointer into 0 or 1, so the sum counts how many targets are set.
    EXPECT_EQ(!!d.real + !!d.integer + !!d.atomicInteger + !!d.text, 1);
    const bool required = d.onRead == ParOnRead::Required || d.onRead == ParOnRead::RequiredDiscarded;
    EXPECT_EQ(required, i < 54);
  }
}
