/*
 * Tests the Reading module: reading trace files together with their parameter files, storing
 * sweeps into the sweep matrix, and computing each sweep's nominal input. It also covers reading,
 * appending to and deleting from "ListOfFiles" under its lock file, stimulus files, and the
 * accepted forms of file names. The ReadingFiles fixture works in a ScratchDirectory. It resets
 * the acquisition globals and the sweep store, and installs a sink that records messages,
 * list-change notices and extracted-current requests. Fault hooks in FileSafety::TestFaults make
 * file removal or lock opening fail on demand, and TearDown clears them. Several tests fork
 * children, to act as another user, to race two appenders, or to run under an address-space limit.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "FullDisk.h"
#include "recordings/AcqStateReset.h"
#include "recordings/CurrentClamp.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/ReadWrite_pars.h"
#include "recordings/Reading.h"
#include "recordings/ScratchDirectory.h"

// The address and thread sanitizers reserve terabytes of shadow address space at start-up, so a limit on the
// address space cannot be set under them.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CD_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Either the GCC macros or clang's __has_feature can signal a sanitizer, and either sets
// CD_SHADOW_MEMORY.
#define CD_SHADOW_MEMORY 1
#endif
#endif

namespace {

using namespace Init_DC;

// n lines of `columns` numbers: t = 0.05 n, V = -60 - n, Icom = 10 n, Ireal = n / 2, then 7, 8, 9.
std::string TraceText(int lines, int columns) {
  std::string s;
  for (int n = 0; n < lines; ++n) {
    for (double v : {0.05 * n, -60.0 - n, 10.0 * n, n / 2.0, 1.5, 2.5}) {
      s += std::to_string(v);
      s += ' ';
    }
    for (int c = 7; c <= columns; ++c) {
      s += std::to_string(c * 100 + n);
      s += ' ';
    }
    s += "\r\n";
  }
  return s;
}

class ReadingFiles : public ScratchDirectory {
 protected:
  // The scratch directory is set up before anything writes files. The trace arrays must exist
  // before tests fill t or V. ProcessEvents and TraceRead are left empty, so only the three
  // counted callbacks report.
  void SetUp() override {
    ScratchDirectory::SetUp();
    ResetAcquisitionState();
    ASSERT_TRUE(EnsureTraceArrays());
    Init::SweepMatrix.Clear();
    Init::SweepLength.fill(0);
    Init::SweepDt = 0;
    Init::CurrentSweep = 0;
    Init::SweepSources.fill(Init::SweepSource::Recording);
    Reading::RecordingNames.fill("");
    Reading::RecordingDirectory.clear();
    Reading::FileList.clear();
    ExtracelStim::StimCount = 0;
    Reading::SetSink({.Message = [this](const std::string& m) { messages.push_back(m); },
                      .ProcessEvents = {},
                      .FileListChanged = [this] { ++listChanges; },
                      .TraceRead = {},
                      .ShowExtractedCurrent = [this] { ++extractions; }});
  }
  // The sink's callbacks capture `this`. Clearing the sink and the fault hooks before the scratch
  // directory goes keeps later code from calling into a finished fixture.
  void TearDown() override {
    FileSafety::TestFaults = {};
    Reading::SetSink({});
    ResetAcquisitionState();
    ScratchDirectory::TearDown();
  }
  // A parameter file holding the present globals with `protocol` and `iEnd`.
  static void WritePar(const std::string& name, std::int32_t protocol, std::int32_t iEnd = 0) {
    // Only the file receives `protocol` and `iEnd`: the globals are restored after writing, so a
    // test's later reads show what the file, not the test, supplied.
    const std::int32_t savedProtocol = Protocol, savedIEnd = i_end;
    Protocol = protocol;
    i_end = iEnd;
    ASSERT_FALSE(ReadWrite_pars::WriteParameterFile(name).IsFailed());
    Protocol = savedProtocol;
    i_end = savedIEnd;
  }
  // True if any message so far contains `part` as a substring.
  bool Said(const std::string& part) const {
    for (const std::string& m : messages)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }

  std::vector<std::string> messages;
  int listChanges = 0;
  int extractions = 0;
};

// With protocol 5 the 7th column is read into ModelV, so ModelV[2] is 702, and V follows -60-n.
TEST_F(ReadingFiles, EachTraceIsReadByItsOwnColumnsAndParameters) {
  WriteText("1_0_0_trace1_Err0.VC", TraceText(3, 7));
  WritePar("1_0_0.par", 5, 2);
  WriteText("1_0_1_trace1_Err0.cc", TraceText(2, 6));
  WritePar("1_0_1.par", 1, 1);

  ASSERT_TRUE(Reading::ReadTraceFile("1_0_0_trace1_Err0.VC"));
  EXPECT_EQ(Protocol, 5);
  EXPECT_EQ(i_end, 2);
  EXPECT_EQ(ModelV[2], 702);
  EXPECT_EQ(V[2], -62);

  // Protocol 5 is in force now; the 6-column file must not lend its next line to a model column.
  ASSERT_TRUE(Reading::ReadTraceFile("1_0_1_trace1_Err0.cc"));
  EXPECT_EQ(Protocol, 1);
  EXPECT_EQ(i_end, 1);
  // After the second read, every global reflects that file's last sample, index i_end = 1. This
  // includes Init::TraceV, MeasuredI and the Tongue values taken from columns 5 and 6.
  EXPECT_EQ(t[1], 0.05);
  EXPECT_EQ(V[1], -61);
  EXPECT_EQ(Icom[1], 10);
  EXPECT_EQ(Ireal[1], 0.5);
  EXPECT_EQ(Init::TraceV, -61);
  EXPECT_EQ(MeasuredI, 0.5);
  EXPECT_EQ(TongueU, 1.5);
  EXPECT_EQ(TongueS, 2.5);
  EXPECT_TRUE(messages.empty());
}

// The second file fails on its second line, so i_end, Protocol and the arrays still hold the first
// recording: t[2] is 0.1 from the first file's third line.
TEST_F(ReadingFiles, MalformedTraceLeavesThePreviousRecording) {
  WriteText("1_0_0_trace1_Err0.cc", TraceText(3, 6));
  WritePar("1_0_0.par", 1, 2);
  WriteText("1_0_1_trace1_Err0.pp", "0 1 2 3 4 5\r\n0.05 1 2 3 4 oops\r\n");
  WritePar("1_0_1.par", 2, 1);
  ASSERT_TRUE(Reading::ReadTraceFile("1_0_0_trace1_Err0.cc"));

  EXPECT_FALSE(Reading::ReadTraceFile("1_0_1_trace1_Err0.pp"));
  EXPECT_TRUE(Said("\"1_0_1_trace1_Err0.pp\", line 2: column 6 is not a number.")) << messages.at(0);
  EXPECT_EQ(i_end, 2);
  EXPECT_EQ(Protocol, 1);
  EXPECT_EQ(V[1], -61);
  EXPECT_EQ(t[2], 0.1);
}

TEST_F(ReadingFiles, MissingRefusedAndBusy) {
  // Listed but gone: nothing changes, and the reason is given.
  EXPECT_FALSE(Reading::ReadTraceFile("absent_trace1_Err0.cc"));
  EXPECT_TRUE(Said("\"absent_trace1_Err0.cc\": No such file or directory.")) << messages.at(0);

  std::filesystem::create_directory("sub");
  WriteText("sub/1_0_0_trace1_Err0.cc", TraceText(2, 6));
  // A name with a directory part is refused before any file is opened.
  EXPECT_FALSE(Reading::ReadTraceFile("sub/1_0_0_trace1_Err0.cc"));
  EXPECT_TRUE(Said("not a plain file name"));

  WriteText("1_0_0_trace1_Err0.cc", TraceText(2, 6));
  t[1] = -5;
  // While IfInThread is set the read is refused, and the arrays stay as they were.
  IfInThread = 1;
  EXPECT_FALSE(Reading::ReadTraceFile("1_0_0_trace1_Err0.cc"));
  EXPECT_EQ(t[1], -5);
  IfInThread = 0;
}

// A recording listed without its ".par" (the writer on a full disk) is still read, but with the parameters of
// the recording read before it; the warnings name it and say which values those are.
TEST_F(ReadingFiles, ARecordingWithoutItsParametersSaysWhichItIsReadWith) {
  WriteText("1_0_0_trace1_Err0.cc", TraceText(3, 6));
  CC.I_stim = 40;
  PP.G_L = 5;
  t_StartStim = 50;
  t_EndStim = 150;
  WritePar("1_0_0.par", 1, 2);
  WriteText("1_0_1_trace1_Err0.cc", TraceText(2, 6));
  WriteText("1_0_2_trace1_Err0.cc", TraceText(2, 6));
  WriteText("1_0_2.par", "T_end=\r\n   oops\r\n");
  // The reset clears what WritePar left in force. The first read then restores the values from
  // 1_0_0.par, and those values stay in force for the next two recordings.
  ResetAcquisitionState();
  ASSERT_TRUE(Reading::ReadTraceFile("1_0_0_trace1_Err0.cc"));
  ASSERT_TRUE(messages.empty());

  struct Case {
    const char* trace;
    const char* said;
  };
  for (const Case c : {Case{"1_0_1_trace1_Err0.cc",
                            "\"1_0_1_trace1_Err0.cc\": its parameter file \"1_0_1.par\" "
                            "is missing."},
                       Case{"1_0_2_trace1_Err0.cc", "1_0_2.par"}}) {
    SCOPED_TRACE(c.trace);
    messages.clear();
    ASSERT_TRUE(Reading::ReadTraceFile(c.trace));
    // i_end comes from the samples read: two lines give last index 1.
    EXPECT_EQ(i_end, 1);
    EXPECT_EQ(CC.I_stim, 40);  // the previous recording's, still in force
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(Said(c.said)) << messages[0];
    EXPECT_TRUE(
        Said("drawn and analysed with the parameters in force, not its own: Protocol 1, CC.I_stim "
             "40.000 pA, CC.g_stim 0.000 nS, PP.G_L 5.000 nS, stimulus 50.000 to 150.000 ms, T_end "
             "0.000 ms, firing clamp off."))
        << messages[0];
  }
}

// i_end from the file is clipped to the last sample actually read: 3 lines give 2.
TEST_F(ReadingFiles, ParameterFileCannotRaiseIEndBeyondTheSamplesRead) {
  WriteText("1_0_0_trace1_Err0.cc", TraceText(3, 6));
  WritePar("1_0_0.par", 1, 13333333);  // a run longer than the arrays hold
  ASSERT_TRUE(Reading::ReadTraceFile("1_0_0_trace1_Err0.cc"));
  EXPECT_EQ(i_end, 2);
}

// StoreTrace derives the nominal current and conductance of a sweep from its name's extension and
// trace number. For ".cc" they are divided by PP.G_L: 50/10 = 5 and 20/10 = 2. The ".us"
// expectations fit trace k taking u step (k-1) mod Nu_steps and s step (k-1) div Nu_steps. For
// example, trace 5 on a 3-by-2 grid over u -10..10 and s 1..4 gives u step 1 (0) and s step 1 (4).
// Nu_steps 0 is taken as 1, with a message.
TEST_F(ReadingFiles, NominalInputOfASweep) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    double I, g;
    const char* said;
  };
  const Case cases[] = {
      {"1_0_0_trace7_Err0.cc", [] { PP.G_L = 10, CC.I_stim = 50, CC.g_stim = 20; }, 5, 2, nullptr},
      {"1_0_0_trace7_Err0.cc", [] { PP.G_L = 0, CC.I_stim = 50; }, 0, 0, "PP.G_L is 0"},
      {"1_0_0_trace7_Err0.pp", [] { PP.G_L = 10, CC.I_stim = 50; }, 0, 0, nullptr},
      {"1_0_0_trace5_Err-3.us",
       [] { US.Nu_steps = 3, US.Ns_steps = 2, US.u_min = -10, US.u_max = 10, US.s_min = 1, US.s_max = 4; }, 0,
       4, nullptr},
      {"1_0_0_trace1_Err0.us", [] { US.Nu_steps = 1, US.Ns_steps = 1, US.u_min = 3, US.s_min = 2; }, 3, 2,
       nullptr},
      {"1_0_0_trace2_Err0.us",
       [] { US.Nu_steps = 0, US.Ns_steps = 3, US.u_min = 3, US.s_min = 0, US.s_max = 2; }, 3, 1,
       "Nu_steps is below 1"},
      {"1_0_0_traceX_Err0.cc", [] { PP.G_L = 10, CC.I_stim = 50; }, 0, 0, "carries no trace number"},
      {"1_0_0_trace-2147483648_Err0.us", [] { US.Nu_steps = 3, US.Ns_steps = 2, US.u_min = 1; }, 0, 0,
       "carries no trace number"},
  };
  for (const Case& c : cases) {
    ResetAcquisitionState();
    AcqTime = 0.1;
    messages.clear();
    c.setup();
    Reading::RecordingNames[2] = c.name;
    ASSERT_TRUE(Reading::StoreTrace(2)) << c.name;
    EXPECT_DOUBLE_EQ(Reading::RecordingI[2], c.I) << c.name;
    EXPECT_DOUBLE_EQ(Reading::RecordingG[2], c.g) << c.name;
    // A message is expected exactly in the cases that name one.
    EXPECT_EQ(c.said != nullptr, !messages.empty()) << c.name;
    if (c.said) {
      EXPECT_TRUE(Said(c.said)) << c.name;
    }
  }
  // TraceNumber comes from the name; the second StoreTrace shows that an unusable number leaves it
  // at its previous value.
  ResetAcquisitionState();
  Reading::RecordingNames[1] = "1_0_0_trace12_Err-3.us";
  Reading::StoreTrace(1);
  EXPECT_EQ(TraceNumber, 12);
  // A number no writer makes is not taken: the "Tongue" grid would overflow on it.
  Reading::RecordingNames[1] = "1_0_0_trace-2147483648_Err0.us";
  Reading::StoreTrace(1);
  EXPECT_EQ(TraceNumber, 12);
}

// SweepDt is the sample interval in ms divided by 1000. For ".cc" the window runs from t_StartStim
// to T_end when t_EndStim lies beyond it: 100 to 500. For ".us" it runs from US.t_StartStim_u to
// US.t_EndStim_u: 50 to 300.
TEST_F(ReadingFiles, SweepGeometryAndWindow) {
  T_end = 500;
  t_StartStim = 100, t_EndStim = 800;
  US.t_StartStim_u = 50, US.t_EndStim_u = 300;
  AcqTime = 0.03;

  // Stopped at step 0: a single sample takes its interval from AcqTime.
  Reading::RecordingNames[1] = "1_0_0_trace1_Err0.cc";
  i_end = 0;
  ASSERT_TRUE(Reading::StoreTrace(1));
  EXPECT_DOUBLE_EQ(Init::SweepDt, 0.03 / 1000);
  EXPECT_EQ(Init::SweepLength[1], 0);
  EXPECT_EQ(Init::WindowStart, 100);
  EXPECT_EQ(Init::WindowEnd, 500);

  // With two samples, the interval t[1] - t[0] = 0.05 replaces AcqTime.
  t[0] = 0, t[1] = 0.05;
  i_end = 1;
  Reading::RecordingNames[2] = "1_0_0_trace1_Err0.us";
  ASSERT_TRUE(Reading::StoreTrace(2));
  EXPECT_DOUBLE_EQ(Init::SweepDt, 0.05 / 1000);
  EXPECT_EQ(Init::WindowStart, 50);
  EXPECT_EQ(Init::WindowEnd, 300);

  // No interval anywhere: the previous one stays, with a word.
  t[1] = 0;
  AcqTime = 0;
  ASSERT_TRUE(Reading::StoreTrace(2));
  EXPECT_DOUBLE_EQ(Init::SweepDt, 0.05 / 1000);
  EXPECT_TRUE(Said("no sample interval"));
}

TEST_F(ReadingFiles, LongTraceIsCutAndSaidAndShorterSweepKeepsTheRest) {
  // 1,000,001 samples against a sweep capacity of 900,001. The last index stored, and so
  // SweepLength, is 900000.
  for (std::int32_t i = 0; i <= 1000000; ++i) {
    V[i] = i;
    t[i] = 0;
  }
  i_end = 1000000;
  Reading::RecordingNames[1] = "1_0_0_trace1_Err0.cc";
  ASSERT_TRUE(Reading::StoreTrace(1));
  EXPECT_EQ(Init::SweepLength[1], 900000);
  EXPECT_EQ(Init::SweepMatrix(Init::kPlaneV, 900000, 1), 900000);
  // Times that do not tell the length (all 0 here) give it in samples.
  EXPECT_EQ(
      Reading::StoreTraceCut(),
      "\"1_0_0_trace1_Err0.cc\": only the first 900,001 of 1,000,001 samples were read: the viewer keeps "
      "900,001 samples of a recording.");
  // With real times the cut is told in seconds: 900000 * 0.03 ms = 27.0 s of 1000000 * 0.03 ms =
  // 30.0 s.
  for (std::int32_t i = 0; i <= 1000000; ++i) t[i] = i * 0.03;
  ASSERT_TRUE(Reading::StoreTrace(1));
  EXPECT_EQ(Reading::StoreTraceCut(),
            "\"1_0_0_trace1_Err0.cc\": only the first 27.0 s of 30.0 s were read: the viewer keeps 900,001 "
            "samples of a recording.");

  // A shorter sweep overwrites only its first 11 samples. Sample 11 keeps the 11 stored by the
  // longer sweep before it, and no cut is reported.
  i_end = 10;
  V[5] = -1;
  ASSERT_TRUE(Reading::StoreTrace(1));
  EXPECT_EQ(Reading::StoreTraceCut(), "");
  EXPECT_EQ(Init::SweepLength[1], 10);
  EXPECT_EQ(Init::SweepMatrix(Init::kPlaneV, 5, 1), -1);
  EXPECT_EQ(Init::SweepMatrix(Init::kPlaneV, 11, 1), 11);
  i_end = 900000;  // exactly what a sweep holds
  ASSERT_TRUE(Reading::StoreTrace(1));
  EXPECT_EQ(Reading::StoreTraceCut(), "");
  // The times are set back to 0 so later tests do not find this test's large time array.
  for (std::int32_t i = 0; i <= 1000000; ++i) t[i] = 0;
}

TEST_F(ReadingFiles, SweepNumbersOutsideTheStoreAreRefused) {
  // Only sweeps 1 to 50 exist: 0, 51 and -1 are refused with the same message. SelectionFits
  // applies the same limit to a selection count.
  for (std::int32_t n : {0, 51, -1}) {
    messages.clear();
    EXPECT_FALSE(Reading::StoreTrace(n));
    EXPECT_TRUE(Said("SweepMatrix holds sweeps 1 to 50")) << n;
  }
  std::string m;
  EXPECT_TRUE(Reading::SelectionFits(50, m));
  EXPECT_FALSE(Reading::SelectionFits(51, m));
  EXPECT_EQ(m, "At most 50 recordings can be read at once; 51 are selected.");
}

// A sweep takes memory only once written to. Reading an unallocated sweep through a const view
// yields 0 and a null plane. Writing one element allocates that sweep alone. Plane, sample and
// sweep indices outside their ranges throw std::out_of_range, as the last loop shows at each
// bound.
TEST(SweepMatrix, SweepsCostMemoryOnlyOnceStored) {
  Init::TSweepMatrix m;
  EXPECT_FALSE(m.IsAllocated(3));
  const Init::TSweepMatrix& view = m;
  EXPECT_EQ(view(Init::kPlaneIcom, 900000, 3), 0);
  EXPECT_EQ(view.Plane(Init::kPlaneV, 3), nullptr);
  m(Init::kPlaneIreal, 7, 3) = 2.5;
  EXPECT_TRUE(m.IsAllocated(3));
  EXPECT_FALSE(m.IsAllocated(2));
  EXPECT_EQ(view.Plane(Init::kPlaneIreal, 3)[7], 2.5);
  EXPECT_EQ(view(Init::kPlaneV, 7, 3), 0);
  for (auto [plane, sample, sweep] :
       {std::tuple{0, 0, 1}, {4, 0, 1}, {1, -1, 1}, {1, 900001, 1}, {1, 0, 0}, {1, 0, 51}})
    EXPECT_THROW(m(plane, sample, sweep), std::out_of_range);
}

TEST_F(ReadingFiles, ListOfFiles) {
  // Without a "ListOfFiles", the list becomes empty and the change is still announced once.
  Reading::FileList = {"stale"};
  Reading::ReadListOfFiles();
  EXPECT_TRUE(Reading::FileList.empty());
  EXPECT_EQ(listChanges, 1);

  WritePar("1_0_1.par", 4);
  // Lines pair a trace with its parameter file, CRLF and LF endings may be mixed, and only the
  // trace names enter FileList. Reading the list also reads the last recording's parameters, hence
  // Protocol 4.
  WriteText("ListOfFiles", "1_0_0_trace1_Err0.cc\r\n1_0_0.par\r\n1_0_1_trace1_Err0.smc\n1_0_1.par\r\n");
  Reading::ReadListOfFiles();
  EXPECT_EQ(Reading::FileList, (std::vector<std::string>{"1_0_0_trace1_Err0.cc", "1_0_1_trace1_Err0.smc"}));
  EXPECT_EQ(Reading::RecordingCount, 2);
  EXPECT_EQ(Protocol, 4);  // the last recording's parameters

  WriteText("ListOfFiles", "a_trace1_Err0.cc\r\na.par\r\nb_trace1_Err0.cc\r\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(Reading::ReadListOfFilesLines(lines).IsDone());
  // A trace with no parameter line after it pairs with an empty parameter name.
  const auto pairs = Reading::PairsOf(lines);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[1].trace, "b_trace1_Err0.cc");
  EXPECT_EQ(pairs[1].par, "");

  // A parameter line with a directory part is reported, not followed.
  WriteText("ListOfFiles", "a_trace1_Err0.cc\r\n../elsewhere.par\r\n");
  Reading::ReadListOfFiles();
  EXPECT_TRUE(Said("not a plain file name"));
}

// Lists other tools left: an editor's byte-order mark before the first name, line ends doubled to
// "\r\r\n", names in an old single-byte encoding. Every name is the file's name byte for byte, and the last
// recording's parameters are read.
TEST_F(ReadingFiles, ListsSavedByOtherToolsNameTheirFilesByteForByte) {
  // Each fixture lists the same recordings in a different form. The file names must come out byte
  // for byte as stored, whatever the byte-order mark, doubled CRs or single-byte encoding.
  const std::vector<std::string> stamped = {"12_0_1_trace1_Err0.cc", "12_0_2_trace2_Err0.cc",
                                            "12_0_3_trace3_Err0.cc"};
  struct Case {
    const char* fixture;
    std::vector<std::string> traces;
    std::string lastPar;
  };
  const Case cases[] = {
      {"bom.ListOfFiles", stamped, "12_0_3.par"},
      {"crcrlf.ListOfFiles", stamped, "12_0_3.par"},
      {"latin1.ListOfFiles", {"Zelle\xE9_trace1_Err0.cc", "S\xE9rie_trace2_Err0.cc"}, "S\xE9rie.par"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    WriteText("ListOfFiles", ReadText(std::string(CD_TEST_DATA_DIR) + "/lists/" + c.fixture));
    WritePar(c.lastPar, 4);
    Protocol = 0;
    messages.clear();
    Reading::ReadListOfFiles();
    EXPECT_EQ(Reading::FileList, c.traces);
    EXPECT_EQ(Protocol, 4);
    EXPECT_TRUE(messages.empty()) << messages.front();
    std::vector<std::string> lines;
    ASSERT_TRUE(Reading::ReadListOfFilesLines(lines).IsDone());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.lastPar);
  }
}

TEST_F(ReadingFiles, AppendingRewritesTheListWhole) {
  // The old last line lacks its line end. The appended text supplies it, so the pairs stay on
  // separate lines, and the rewrite leaves no ".tmp" file behind.
  WriteText("ListOfFiles", "a_trace1_Err0.cc\r\na.par");  // a last line without its line end
  const Files::Result listed = Reading::AppendToListOfFiles("b_trace2_Err0.cc", "b.par");
  ASSERT_TRUE(listed.IsDone()) << listed.message;
  EXPECT_EQ(ReadText("ListOfFiles"), "a_trace1_Err0.cc\r\na.par\r\nb_trace2_Err0.cc\r\nb.par\r\n");
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos);
}

class DeletingRecordings : public ReadingFiles {
 protected:
  // Three recordings a, b and c, each a trace and a parameter file with dummy contents, listed and
  // read into FileList before every test.
  void SetUp() override {
    ReadingFiles::SetUp();
    for (const char* f :
         {"a_trace1_Err0.cc", "a.par", "b_trace1_Err0.cc", "b.par", "c_trace1_Err0.cc", "c.par"})
      WriteText(f, "x");
    WriteText("ListOfFiles",
              "a_trace1_Err0.cc\r\na.par\r\nb_trace1_Err0.cc\r\nb.par\r\nc_trace1_Err0.cc\r\nc.par\r\n");
    Reading::ReadListOfFiles();
  }
};

TEST_F(DeletingRecordings, TheSecondOfThree) {
  // Row 1 is b: both its files go, and its two lines leave the list.
  Reading::DeleteSelectedRecordings({1});
  EXPECT_EQ(ReadText("ListOfFiles"), "a_trace1_Err0.cc\r\na.par\r\nc_trace1_Err0.cc\r\nc.par\r\n");
  EXPECT_FALSE(Exists("b_trace1_Err0.cc"));
  EXPECT_FALSE(Exists("b.par"));
  EXPECT_TRUE(Exists("a_trace1_Err0.cc") && Exists("c.par"));
  EXPECT_EQ(Reading::FileList.size(), 2u);
}

TEST_F(DeletingRecordings, NothingWhenTheListChangedSinceItWasShown) {
  WriteText("ListOfFiles", "a_trace1_Err0.cc\r\na.par\r\nc_trace1_Err0.cc\r\nc.par\r\n");
  // The list on disk no longer matches the rows shown. The deletion is refused, and neither the
  // files nor the list change; an out-of-range row is refused too.
  const Files::Result refused = Reading::DeleteRecordings({1}, Reading::FileList);
  EXPECT_TRUE(refused.IsFailed());
  EXPECT_NE(refused.message.find("has changed"), std::string::npos);
  EXPECT_TRUE(Exists("c_trace1_Err0.cc") && Exists("b_trace1_Err0.cc"));
  EXPECT_EQ(ReadText("ListOfFiles"), "a_trace1_Err0.cc\r\na.par\r\nc_trace1_Err0.cc\r\nc.par\r\n");
  EXPECT_TRUE(Reading::DeleteRecordings({7}, Reading::FileList).IsFailed());
}

TEST_F(DeletingRecordings, SharedParameterFileAndForeignNamesStay) {
  // Two recordings of one second sharing "a.par" (files written before stamps were made unique), and a
  // list line naming a file outside the directory.
  std::filesystem::create_directory("keep");
  WriteText("keep/victim", "x");
  WriteText("ListOfFiles",
            "a_trace1_Err0.cc\r\na.par\r\na_trace2_Err0.cc\r\na.par\r\nkeep/victim\r\nb.par\r\n");
  WriteText("a_trace2_Err0.cc", "x");
  const std::vector<std::string> shown = {"a_trace1_Err0.cc", "a_trace2_Err0.cc", "keep/victim"};
  // "a.par" stays because the second recording still names it. "keep/victim" is refused as a path,
  // but "b.par", paired with that row, is a parameter file name in the directory and is deleted.
  // Both rows leave the list.
  const Files::Result deleted = Reading::DeleteRecordings({0, 2}, shown);
  ASSERT_TRUE(deleted.IsDone());
  const std::string& message = deleted.message;
  EXPECT_FALSE(Exists("a_trace1_Err0.cc"));
  EXPECT_TRUE(Exists("a.par"));  // still named by the second recording
  EXPECT_TRUE(Exists("keep/victim"));
  EXPECT_FALSE(Exists("b.par"));
  EXPECT_NE(message.find("\"keep/victim\" is not a plain file name"), std::string::npos);
  EXPECT_EQ(ReadText("ListOfFiles"), "a_trace2_Err0.cc\r\na.par\r\n");
}

TEST_F(DeletingRecordings, OnlyTheFilesOfARecordingByTheirForm) {
  // Lines that name the list itself, the directory, or files that are no recording's: deleting their rows
  // takes them off the list and leaves every one of them on disk.
  WriteText("notes.txt", "keep");
  WriteText("a_trace1_Err0.cc.bak", "keep");
  WriteText("ListOfFiles",
            "a_trace1_Err0.cc\r\nListOfFiles\r\n"
            "ListOfFiles\r\n.\r\n"
            "notes.txt\r\n..\r\n"
            "a_trace1_Err0.cc.bak\r\n.ListOfFiles.lock\r\n"
            "c_trace1_Err0.cc\r\nc.par\r\n");
  // Ten lines give five rows. Deleting rows 0 to 3 removes them from the list, but only names that
  // have a recording's form are deleted from disk; every other name is reported.
  Reading::ReadListOfFiles();
  ASSERT_EQ(Reading::FileList.size(), 5u);
  Reading::DeleteSelectedRecordings({0, 1, 2, 3});
  EXPECT_EQ(ReadText("ListOfFiles"), "c_trace1_Err0.cc\r\nc.par\r\n");
  EXPECT_EQ(Reading::FileList, (std::vector<std::string>{"c_trace1_Err0.cc"}));
  EXPECT_FALSE(Exists("a_trace1_Err0.cc"));
  for (const char* kept : {"notes.txt", "a_trace1_Err0.cc.bak", "c_trace1_Err0.cc", "c.par"})
    EXPECT_TRUE(Exists(kept)) << kept;
  for (const char* named :
       {"\"ListOfFiles\" is not the name of a trace file or a parameter file", "\"notes.txt\" is not",
        "\"a_trace1_Err0.cc.bak\" is not", "\".ListOfFiles.lock\" is not", "\".\" is not a plain file name"})
    EXPECT_TRUE(Said(named)) << named;
}

// A file the system will not delete is named with the system's reason, and its recording keeps its lines;
// only the recordings whose files are all gone leave "ListOfFiles", and the list of files shows the list as
// written. Root may delete anything, so a refusal by permission (another user's file in a shared directory
// with the sticky bit) is made by the fault hook; a directory in a trace file's place is a real refusal.
TEST_F(DeletingRecordings, AFileThatStaysKeepsItsRecordingListedAndIsNamed) {
  // Builds an arrange step that installs a RemoveError hook. The hook fails only for the exact
  // name given, with the given errno, and returns 0 for every other path.
  const auto refuse = [](std::string name, int error) {
    return [name, error] {
      FileSafety::TestFaults.RemoveError = [name, error](const std::string& p) {
        return p == name ? error : 0;
      };
    };
  };
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::vector<int> rows;
    bool done;
    std::vector<std::string> listed;  // trace names of "ListOfFiles" after
    std::set<std::string> onDisk;     // of the six files of a, b and c
    std::vector<std::string> said;    // parts of the message
    const char* unsaid = nullptr;
    bool fullDisk = false;
  };
  const std::string at = "a_trace1_Err0.cc", bt = "b_trace1_Err0.cc", ct = "c_trace1_Err0.cc";
  const std::set<std::string> all = {at, "a.par", bt, "b.par", ct, "c.par"};
  const Case cases[] = {
      {"another user's trace file",
       refuse(bt, EPERM),
       {1},
       false,
       {at, bt, ct},
       all,
       {"\"b_trace1_Err0.cc\" cannot be deleted (Operation not permitted)", "keeps its lines"}},
      {"a directory in the trace file's place",
       [&] {
         std::filesystem::remove(bt);
         std::filesystem::create_directory(bt);
         WriteText(bt + "/inside", "x");
       },
       {1},
       false,
       {at, bt, ct},
       all,
       {"\"b_trace1_Err0.cc\" cannot be deleted (Is a directory)"}},
      {"another user's parameter file",
       refuse("b.par", EPERM),
       {1},
       false,
       {at, bt, ct},
       {"a.par", at, "b.par", ct, "c.par"},
       {"\"b.par\" cannot be deleted (Operation not permitted)", "trace file is gone", "keeps its lines"}},
      {"one of two refused",
       refuse(bt, EACCES),
       {0, 1},
       false,
       {bt, ct},
       {bt, "b.par", ct, "c.par"},
       {"\"b_trace1_Err0.cc\" cannot be deleted (Permission denied)"},
       "a_trace1_Err0.cc"},
      {"the trace file gone already",
       [&] { std::filesystem::remove(bt); },
       {1},
       true,
       {at, ct},
       {at, "a.par", ct, "c.par"},
       {}},
      {"no lock to be had",
       [] { FileSafety::TestFaults.LockOpenError = [](const std::string&, int) { return EACCES; }; },
       {1},
       false,
       {at, bt, ct},
       all,
       {"The lock file \".ListOfFiles.lock\" cannot be opened (Permission denied). Nothing was deleted."}},
      {"a list that cannot be rewritten",
       [] {},
       {1},
       false,
       {at, bt, ct},
       {at, "a.par", ct, "c.par"},
       {"\"b_trace1_Err0.cc\"", "No space left on device", "still names"},
       nullptr,
       true},
  };
  // TearDown then SetUp gives each case a fresh directory, with the six files and a freshly read
  // list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.arrange();
    Files::Result deleted;
    {
      // The FullDisk exists only inside these braces, so it affects just DeleteRecordings and not
      // the checks that re-read the list.
      std::optional<FullDisk> disk;
      if (c.fullDisk) disk.emplace(0);
      deleted = Reading::DeleteRecordings(c.rows, Reading::FileList);
    }
    const std::string& message = deleted.message;
    EXPECT_EQ(deleted.IsDone(), c.done);
    FileSafety::TestFaults = {};
    // The list is re-read without fault hooks. Every remaining pair must still match
    // ParFileNameOf, so a partial rewrite never shifts a trace onto another recording's parameter
    // line.
    Reading::ReadListOfFiles();
    EXPECT_EQ(Reading::FileList, c.listed);
    std::vector<std::string> lines;
    ASSERT_TRUE(Reading::ReadListOfFilesLines(lines).IsDone());
    for (const Reading::RecordingPair& p : Reading::PairsOf(lines))
      EXPECT_EQ(TraceFormat::ParFileNameOf(p.trace), p.par);
    for (const std::string& f : all) EXPECT_EQ(Exists(f), c.onDisk.count(f) == 1) << f;
    for (const std::string& part : c.said) EXPECT_NE(message.find(part), std::string::npos) << message;
    if (c.said.empty()) {
      EXPECT_EQ(message, "");
    }
    if (c.unsaid) {
      EXPECT_EQ(message.find(c.unsaid), std::string::npos) << message;
    }
  }
}

// The same for real, where the test may act as two users: in a shared directory with the sticky bit, another
// user's recording cannot be deleted, and the list's lock file that user made (0644) still locks the list for
// this one's new lines.
TEST_F(DeletingRecordings, AnotherUsersRecordingInASharedDirectory) {
  // Changing file owners needs root. The two ids are simply two users other than root.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make files of another user";
  constexpr uid_t kOther = 1, kThisUser = 65534;
  // A world-writable directory with the sticky bit lets a user delete only their own files, so b's
  // files stay protected from the child.
  std::filesystem::permissions(".", std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  WriteText(Reading::kListOfFilesLock, "");
  for (const char* f : {"b_trace1_Err0.cc", "b.par", Reading::kListOfFilesLock}) {
    ASSERT_EQ(::chown(f, kOther, kOther), 0);
    ASSERT_EQ(::chmod(f, 0644), 0);
  }
  ASSERT_EQ(::chown(Reading::kListOfFiles, kThisUser, kThisUser), 0);
  int told[2];
  ASSERT_EQ(::pipe(told), 0);
  // The child switches to the second user and reports its results through the pipe. It uses _exit,
  // so the parent's test framework and exit handlers do not run twice.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(told[0]);
    if (::setgid(kThisUser) != 0 || ::setuid(kThisUser) != 0) ::_exit(2);
    const Files::Result deleted = Reading::DeleteRecordings({1}, Reading::FileList);
    const Files::Result appended = Reading::AppendToListOfFiles("d_trace1_Err0.cc", "d.par");
    const std::string report = (deleted.IsDone() ? "done: " : "failed: ") + deleted.message + "\n" +
                               (appended.IsDone() ? "appended" : "not appended: " + appended.message);
    ::_exit(::write(told[1], report.data(), report.size()) == static_cast<ssize_t>(report.size()) ? 0 : 3);
  }
  ::close(told[1]);
  std::string report;
  char buffer[512];
  // The parent closed its write end, so read returns 0 once the child exits and the report is
  // complete.
  for (ssize_t n; (n = ::read(told[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(n));
  ::close(told[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(report,
            "failed: \"b_trace1_Err0.cc\" cannot be deleted (Operation not permitted). The recording "
            "\"b_trace1_Err0.cc\" keeps its lines in \"ListOfFiles\".\nappended");
  EXPECT_TRUE(Exists("b_trace1_Err0.cc") && Exists("b.par"));
  EXPECT_EQ(ReadText("ListOfFiles"),
            "a_trace1_Err0.cc\r\na.par\r\nb_trace1_Err0.cc\r\nb.par\r\nc_trace1_Err0.cc\r\nc.par\r\n"
            "d_trace1_Err0.cc\r\nd.par\r\n");
}

// The question asked before "d" names exactly what DeleteRecordings then deletes, and what it leaves; a
// list that no longer matches gives no question but the refusal, and nothing is touched.
TEST_F(DeletingRecordings, TheQuestionNamesWhatGoesAndWhatStays) {
  WriteText("a_trace2_Err0.cc", "x");
  WriteText("ListOfFiles",
            "a_trace1_Err0.cc\r\na.par\r\na_trace2_Err0.cc\r\na.par\r\nc_trace1_Err0.cc\r\nListOfFiles\r\n"
            "b_trace1_Err0.cc\r\nb.par\r\n");
  Reading::ReadListOfFiles();
  const std::string listBefore = ReadText("ListOfFiles");
  std::string message;
  // Row 0 keeps "a.par", which row 1 still names. Row 2 is a trace whose second line is
  // "ListOfFiles", which is named as not deleted. Asking the question changes nothing on disk.
  const std::string q = Reading::DeletionQuestion({0, 2, 3}, Reading::FileList, message);
  EXPECT_EQ(message, "");
  EXPECT_EQ(q,
            "Delete these 3 recordings and their files? Deleted files cannot be brought back.\n"
            "\na_trace1_Err0.cc: \"a_trace1_Err0.cc\""  // "a.par" stays with the second recording
            "\nc_trace1_Err0.cc: \"c_trace1_Err0.cc\""
            "\nb_trace1_Err0.cc: \"b_trace1_Err0.cc\", \"b.par\"\n"
            "\n\"ListOfFiles\" is not the name of a trace file or a parameter file; it is not deleted.");
  EXPECT_EQ(ReadText("ListOfFiles"), listBefore);
  for (const char* f : {"a_trace1_Err0.cc", "a.par", "b_trace1_Err0.cc", "b.par", "c_trace1_Err0.cc"})
    EXPECT_TRUE(Exists(f)) << f;
  EXPECT_EQ(Reading::DeletionQuestion({1}, Reading::FileList, message),
            "Delete this recording and its files? Deleted files cannot be brought back.\n"
            "\na_trace2_Err0.cc: \"a_trace2_Err0.cc\"");

  struct Refusal {
    std::vector<int> rows;
    const char* list;  // null: no "ListOfFiles"
    const char* why;
  };
  // An empty selection gives no question and no message. A row beyond the list, a list that names
  // other recordings, and a missing list each give no question, only the refusal.
  for (const Refusal& c : {Refusal{{}, "a_trace1_Err0.cc\r\na.par\r\n", ""},
                           Refusal{{3}, "a_trace1_Err0.cc\r\na.par\r\n", "has changed"},
                           Refusal{{0}, "b_trace1_Err0.cc\r\nb.par\r\n", "has changed"},
                           Refusal{{0}, nullptr, "There is no \"ListOfFiles\" here"}}) {
    if (c.list)
      WriteText("ListOfFiles", c.list);
    else
      std::filesystem::remove("ListOfFiles");
    // Starting from "stale" shows that DeletionQuestion always sets the message, clearing it when
    // there is nothing to say.
    message = "stale";
    EXPECT_EQ(Reading::DeletionQuestion(c.rows, Reading::FileList, message), "") << c.why;
    EXPECT_NE(message.find(c.why), std::string::npos) << message;
    if (!*c.why) {
      EXPECT_EQ(message, "");
    }
  }
}

TEST(RecordingNames, TraceAndParameterFileForms) {
  // Trace names are a stem, "_trace", a number and "_Err" with a number, optionally followed by an
  // extension. Parameter names are a stem and ".par". Directory parts, backups, temporaries and
  // negative trace numbers are refused.
  for (const char* trace : {"14_5_9_trace3_Err2.cc", "14_5_9_2_trace12_Err-3.us", "1_0_0_trace0_Err0.NaK",
                            "1_0_0_trace1_Err0", "a_trace1_Err0.VC", "1_0_0_trace1_Err0.smc"})
    EXPECT_TRUE(TraceFormat::IsTraceFileName(trace)) << trace;
  for (const char* other :
       {"ListOfFiles", ".", "..", "", "14_5_9.par", "_trace1_Err0.cc", "a_trace1_Err0.txt",
        "a_trace1_Err0.cc.bak", "a_trace-1_Err0.cc", "a_trace1_Err.cc", "a_trace1_Errx.cc",
        "sub/a_trace1_Err0.cc", "a_trace1_Err0.cc.tmp", "a_trace_trace1_Err0.cc"})
    EXPECT_FALSE(TraceFormat::IsTraceFileName(other)) << other;
  for (const char* par : {"14_5_9.par", "14_5_9_2.par", "a.par"})
    EXPECT_TRUE(TraceFormat::IsParFileName(par)) << par;
  for (const char* other : {".par", "ListOfFiles", "a.par.tmp", "sub/a.par", "a_trace1_Err0.par", "a.stim"})
    EXPECT_FALSE(TraceFormat::IsParFileName(other)) << other;
}

TEST_F(ReadingFiles, AnOddListKeepsEveryLaterRecordingWithItsOwnParameters) {
  // b has no parameter line. Appending first writes an empty line in its place, so c and d still
  // pair with their own parameter files, and the result carries a note naming the line that lacked
  // one.
  WriteText("ListOfFiles", "a_trace1_Err0.cc\r\na.par\r\nb_trace1_Err0.cc\r\n");
  for (const char* stamp : {"c", "d"}) {
    const Files::Result listed =
        Reading::AppendToListOfFiles(std::string(stamp) + "_trace1_Err0.cc", std::string(stamp) + ".par");
    ASSERT_TRUE(listed.IsDone()) << listed.message;
  }
  EXPECT_EQ(ReadText("ListOfFiles"),
            "a_trace1_Err0.cc\r\na.par\r\nb_trace1_Err0.cc\r\n\r\nc_trace1_Err0.cc\r\nc.par\r\n"
            "d_trace1_Err0.cc\r\nd.par\r\n");
  std::vector<std::string> lines;
  ASSERT_TRUE(Reading::ReadListOfFilesLines(lines).IsDone());
  const std::vector<Reading::RecordingPair> pairs = Reading::PairsOf(lines);
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[1].par, "");
  EXPECT_EQ(pairs[2].par, "c.par");
  EXPECT_EQ(pairs[3].par, "d.par");

  WriteText("ListOfFiles", "a_trace1_Err0.cc\r\na.par\r\nb_trace1_Err0.cc\r\n");
  const Files::Result listed = Reading::AppendToListOfFiles("c_trace1_Err0.cc", "c.par");
  ASSERT_TRUE(listed.IsDone());
  const std::string& note = listed.message;
  EXPECT_NE(note.find("\"ListOfFiles\" line 3 (\"b_trace1_Err0.cc\") has no parameter line"),
            std::string::npos)
      << note;
}

TEST_F(ReadingFiles, TwoProcessesAppendingToOneListLoseNoLine) {
  // Each child appends 100 recordings; without the lock one child's rewrite drops lines the other added
  // between its read and its rename. A lock file made by another user (0644) may only be read, and must lock
  // all the same.
  constexpr int kEach = 100;
  // Refuses read-write opens of the lock file, so the lock must be taken through a read-only
  // descriptor.
  const std::function<int(const std::string&, int)> onlyReadable = [](const std::string&, int flags) {
    return (flags & O_ACCMODE) == O_RDWR ? EACCES : 0;
  };
  for (const auto& lockOpen : {std::function<int(const std::string&, int)>{}, onlyReadable}) {
    SCOPED_TRACE(lockOpen ? "lock file only readable" : "lock file writable");
    std::filesystem::remove(Reading::kListOfFiles);
    WriteText(Reading::kListOfFilesLock, "");
    FileSafety::TestFaults.LockOpenError = lockOpen;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
      // Each child appends kEach pairs under its own stamps. Without the lock, one rewrite could
      // drop lines the other added between its read and its rename.
      children[c] = ::fork();
      ASSERT_GE(children[c], 0);
      if (children[c] == 0) {
        int failures = 0;
        for (int k = 1; k <= kEach; ++k) {
          const std::string stamp = std::to_string(c) + "_0_" + std::to_string(k);
          if (!Reading::AppendToListOfFiles(stamp + "_trace1_Err0.cc", stamp + ".par").IsDone()) ++failures;
        }
        ::_exit(failures == 0 ? 0 : 1);
      }
    }
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    FileSafety::TestFaults = {};
    std::vector<std::string> lines;
    ASSERT_TRUE(Reading::ReadListOfFilesLines(lines).IsDone());
    // Two children times kEach pairs times two lines each gives 4*kEach lines and 2*kEach distinct
    // traces.
    EXPECT_EQ(lines.size(), 4u * kEach);
    std::set<std::string> traces;
    for (const Reading::RecordingPair& p : Reading::PairsOf(lines)) {
      EXPECT_EQ(TraceFormat::ParFileNameOf(p.trace), p.par);
      traces.insert(p.trace);
    }
    EXPECT_EQ(traces.size(), 2u * kEach);
  }
}

// Where the list's lock cannot be had at all, the list is not rewritten: the refusal names the lock file
// and the system's reason.
TEST_F(ReadingFiles, NoLockNoNewLine) {
  WriteText("ListOfFiles", "a_trace1_Err0.cc\r\na.par\r\n");
  // Every lock open fails with EACCES. The append is refused with the lock file's name and reason,
  // and the list is left as it was.
  FileSafety::TestFaults.LockOpenError = [](const std::string&, int) { return EACCES; };
  const Files::Result appended = Reading::AppendToListOfFiles("b_trace1_Err0.cc", "b.par");
  FileSafety::TestFaults = {};
  EXPECT_TRUE(appended.IsFailed());
  EXPECT_EQ(appended.message, "The lock file \".ListOfFiles.lock\" cannot be opened (Permission denied).");
  EXPECT_EQ(ReadText("ListOfFiles"), "a_trace1_Err0.cc\r\na.par\r\n");
}

TEST_F(ReadingFiles, FilesLargerThanTheMemoryLeftAreRefusedNotFatal) {
#ifdef CD_SHADOW_MEMORY
  GTEST_SKIP() << "built with a sanitizer whose shadow memory needs the address space this test limits";
#endif
  // A child with little address space to spare reads 1 GiB files without line ends (sparse: they take no
  // disk): each reader says so and returns; none lets an allocation failure end the program.
  for (const char* name : {"ListOfFiles", "1_0_0.par", "1_0_0.stim", "1_0_0_trace1_Err0.cc"}) {
    WriteText(name, "");
    // resize_file makes 1 GiB files without line ends that take no disk space.
    std::filesystem::resize_file(name, std::uintmax_t{1} << 30);
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    statm >> pages;
    // Allows the child its present size, from the first field of /proc/self/statm in pages, plus
    // 64 MiB. None of the 1 GiB files fits in that.
    const rlim_t limit = pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (rlim_t{64} << 20);
    const rlimit r{limit, limit};
    if (::setrlimit(RLIMIT_AS, &r) != 0) ::_exit(2);
    int refused = 0;
    std::vector<std::string> lines;
    if (Reading::ReadListOfFilesLines(lines).IsFailed()) ++refused;
    if (ReadWrite_pars::ReadParameterFile("1_0_0.par").IsFailed()) ++refused;
    Reading::RecordingNames[1] = "1_0_0_trace1_Err0.cc";
    Init::CurrentSweep = 1;
    if (!Reading::ReadStimFile()) ++refused;
    // Local buffers of four samples, with the capacity 4 passed last. The trace read must fail
    // before writing past them.
    double t[4], V[4], I[4], J[4];
    if (TraceFormat::ReadTrace("1_0_0_trace1_Err0.cc", {t, V, I, J, nullptr, nullptr, nullptr, 4}).status ==
        Files::Status::Failed)
      ++refused;
    ::_exit(refused == 4 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ReadingFiles, StimulusFiles) {
  Reading::RecordingNames[3] = "14_5_9_trace3_Err2.cc";
  Init::CurrentSweep = 3;
  // The stimulus file takes the stem of the current sweep's recording name plus ".stim".
  EXPECT_EQ(Reading::StimFileName(), "14_5_9.stim");

  ExtracelStim::StimCount = 2;
  ExtracelStim::StimTimes[1] = 12.345;
  ExtracelStim::StimTimes[2] = 1234567.5;
  // Times are written with three decimals in a field of at least nine characters, one per line
  // with CRLF. StimTimes is indexed from 1.
  ASSERT_TRUE(Reading::WriteStimFile());
  EXPECT_EQ(ReadText("14_5_9.stim"), "   12.345\r\n1234567.500\r\n");
  ExtracelStim::StimCount = 0;
  ASSERT_TRUE(Reading::ReadStimFile());
  EXPECT_EQ(ExtracelStim::StimCount, 2);
  EXPECT_EQ(ExtracelStim::StimTimes[2], 1234567.5);

  // An empty file gives one stimulus at 0 ms.
  WriteText("14_5_9.stim", "");
  ASSERT_TRUE(Reading::ReadStimFile());
  EXPECT_EQ(ExtracelStim::StimCount, 1);
  EXPECT_EQ(ExtracelStim::StimTimes[1], 0);

  std::string many;
  // Of 250 lines, only the first 200 are kept.
  for (int k = 1; k <= 250; ++k) many += std::to_string(k) + ".000\r\n";
  WriteText("14_5_9.stim", many);
  ASSERT_TRUE(Reading::ReadStimFile());
  EXPECT_EQ(ExtracelStim::StimCount, 200);
  EXPECT_EQ(ExtracelStim::StimTimes[200], 200);

  // A missing file starts the search, which shows the extracted current once through the sink.
  std::filesystem::remove("14_5_9.stim");
  EXPECT_TRUE(Reading::ReadStimFile());
  EXPECT_EQ(extractions, 1);

  // Sweep 4 has no recording name, so there is nothing to name a file after.
  Init::CurrentSweep = 4;  // no recording there
  EXPECT_FALSE(Reading::WriteStimFile());
}

// The stimulus table belongs to the sweep read: a ".stim" that cannot be read gives one stimulus at 0 ms, as
// an empty one does, and says so; a missing one is searched for, and the previous sweep's table never stays.
TEST_F(ReadingFiles, AStimFileThatCannotBeReadNeverLeavesThePreviousSweepsStimuli) {
  struct Case {
    const char* what;
    std::function<void()> make;
    bool ok;
    const char* said;
  };
  const Case cases[] = {
      {"a line that is not a number", [] { WriteText("14_5_9.stim", "1.0\r\nten\r\n"); }, false,
       "\"14_5_9.stim\", line 2: not a number."},
      {"a file that cannot be read", [] { std::filesystem::create_directory("14_5_9.stim"); }, false,
       "14_5_9.stim"},
      {"a sweep without a recording name", [] { Reading::RecordingNames[3].clear(); }, false,
       "no recording name"},
      {"a missing file, whose search finds nothing", [] {}, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reading::RecordingNames[3] = "14_5_9_trace3_Err2.cc";
    Init::CurrentSweep = 3;
    // remove_all also clears the directory that one case leaves in the stimulus file's place.
    std::filesystem::remove_all("14_5_9.stim");
    c.make();
    // The previous sweep's stimuli.
    ExtracelStim::StimCount = 3;
    ExtracelStim::StimTimes[1] = 100;
    ExtracelStim::StimTimes[2] = 600;
    ExtracelStim::StimTimes[3] = 1100;
    messages.clear();
    // Whatever the outcome, the previous sweep's three stimuli are replaced by a single one at 0
    // ms. Only unreadable cases also report that substitution.
    EXPECT_EQ(Reading::ReadStimFile(), c.ok);
    EXPECT_EQ(ExtracelStim::StimCount, 1);
    EXPECT_EQ(ExtracelStim::StimTimes[1], 0);
    EXPECT_EQ(ExtracelStim::StimTimes[2], 0);
    if (c.said) {
      EXPECT_TRUE(Said(c.said));
      EXPECT_TRUE(Said("taken as one stimulus at 0 ms."));
    }
  }
  std::filesystem::remove_all("14_5_9.stim");
}

TEST_F(ReadingFiles, ProtocolCommandByProtocol) {
  CC.TypeOfInputIndex = 0;
  CC.I_stim = 40;
  CC.g_stim = 2;
  t_StartStim = 0;
  t_EndStim = 100;
  // Protocols 0 and 5 give no command at all. Protocols 1 and 4 give what
  // CurrentClamp::StimulusWaveform gives at the same time.
  for (std::int32_t p : {0, 5}) {
    Protocol = p;
    double I = 1, g = 1, C = 1;
    Reading::ProtocolCommand(10, I, g, C);
    EXPECT_EQ(I + g + C, 0) << p;
  }
  for (std::int32_t p : {1, 4}) {
    Protocol = p;
    double I = 0, g = 0, C = 0, eI = 0, eg = 0, eC = 0;
    Reading::ProtocolCommand(10, I, g, C);
    CurrentClamp::StimulusWaveform(10, eI, eg, eC);
    EXPECT_EQ(I, eI);
    EXPECT_EQ(g, eg);
    EXPECT_EQ(C, eC);
  }
  // Protocol 9 leaves all three outputs as passed in: 7 + 8 + 9 = 24.
  Protocol = 9;
  double I = 7, g = 8, C = 9;
  Reading::ProtocolCommand(10, I, g, C);
  EXPECT_EQ(I + g + C, 24);
}

}  // namespace
