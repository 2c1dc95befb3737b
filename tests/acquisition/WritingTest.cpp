/*
 * Tests turning a finished trace into files and back again. Writing produces a ".cc" sample file,
 * a ".par" parameter file and two lines of "ListOfFiles" in the cell directory; loading brings
 * these back into the trace arrays, the globals and the main window. WritingFiles works in a
 * scratch directory with a known three-sample trace and a sink that records each message, added
 * recording, shown list, directory change, parameter load and plot. Fault hooks in FileReading and
 * FileSafety make a listing, a list open or a lock open fail on cue. WritingRoundTrip runs the
 * engine on the scripted card, writes the trace, and reads it back through Reading and through
 * Writing::LoadTraceFile.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FakeCardTrace.h"
#include "ParFileValue.h"
#include "acquisition/RealTime.h"
#include "acquisition/UnlistedRecordings.h"
#include "acquisition/Writing.h"
#include "platform/text/TextNumbers.h"
#include "recordings/AcqStateReset.h"
#include "recordings/FileReading.h"
#include "recordings/FileSafety.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/ReadWrite_pars.h"
#include "recordings/Reading.h"
#include "recordings/ScratchDirectory.h"

namespace {

using namespace Init_DC;

class WritingFiles : public ScratchDirectory {
 protected:
  // Turns writing on and leaves parameters unread on load, so the globals change only where a test
  // asks for it.
  void SetUp() override {
    ScratchDirectory::SetUp();
    ResetAcquisitionState();
    ASSERT_TRUE(EnsureTraceArrays());
    Writing::WriteInFiles = true;
    Writing::DontReadParameters = true;
    // Every sink callback captures this, which is why TearDown must replace the sink before the
    // fixture goes.
    Writing::SetSink({.Message = [this](const std::string& m) { messages.push_back(m); },
                      .AddRecording = [this](const std::string& n) { added.push_back(n); },
                      .SetRecordings = [this](const std::vector<std::string>& r) { shown = r; },
                      .DirectoryChanged = [this](const std::string& d) { directories.push_back(d); },
                      .ParamsToForm = [this] { ++paramsToForm; },
                      .PlotTrace = [this] { ++plots; },
                      .ProcessEvents = {}});
    // A 1000 ms current-clamp trace 3 of a series that took 1002 ms.
    Protocol = 1;
    TraceNumber = 3;
    T_end = 1000;
    AcqTime = 0.5;
    RealTime::ControlTime = 1002;
    // i_end 2 means samples 0..2, three lines.
    i_end = 2;
    // Columns t, V, Icom, Ireal. -64.99951 rounds to -65.000 at three decimals, and -1234567.125
    // is wider than its column.
    const double samples[3][4] = {
        {0, -65.123, 100, -12.5}, {0.5, -64.99951, 100, -1234567.125}, {1, -12345.678, 0, 3}};
    for (int n = 0; n < 3; ++n) {
      t[n] = samples[n][0];
      V[n] = samples[n][1];
      Icom[n] = samples[n][2];
      Ireal[n] = samples[n][3];
      ModelV[n] = -70 - n;
      ArtifactsVcorr[n] = -60 - n;
      ArtifactsG1[n] = n;
    }
    // The files written here end with the columns 0.000 and 1.500, the values set here for TongueU
    // and TongueS.
    TongueU = 0;
    TongueS = 1.5;
  }
  // Fault hooks and sinks are reset so no later test calls into this fixture or inherits a
  // failure.
  void TearDown() override {
    FileSafety::TestFaults = {};
    Writing::SetSink({});
    Reading::SetSink({});
    ResetAcquisitionState();
    RealTime::ControlTime = 0;
    ScratchDirectory::TearDown();
  }
  // Captures the settings now, writes at the given time of day, expects success and returns the
  // trace file's name.
  std::string Write(const Writing::TimeOfDay& at = {14, 5, 9}) {
    const Writing::WriteOutcome written = Writing::WriteTraceFiles(Writing::CaptureTraceSettings(), at);
    EXPECT_TRUE(written.IsDone()) << written.message;
    return written.traceName;
  }

  std::vector<std::string> messages, added, shown, directories;
  int paramsToForm = 0, plots = 0;
};

TEST_F(WritingFiles, TraceParameterFileAndListLines) {
  // The name is the stamp 14_5_9, trace 3, then Err2 from ControlTime 1002 minus T_end 1000. The
  // extension is ".cc" for protocol 1.
  EXPECT_EQ(Write(), "14_5_9_trace3_Err2.cc");
  EXPECT_EQ(ReadText("14_5_9_trace3_Err2.cc"),
            "     0.000    -65.123    100.000      -12.500      0.000      1.500\r\n"
            "     0.500    -65.000    100.000 -1234567.125      0.000      1.500\r\n"
            "     1.000 -12345.678      0.000        3.000      0.000      1.500\r\n");
  EXPECT_TRUE(Exists("14_5_9.par"));
  // The list gets the trace line followed by its ".par" line, each ending "\r\n".
  EXPECT_EQ(ReadText("ListOfFiles"), "14_5_9_trace3_Err2.cc\r\n14_5_9.par\r\n");
  EXPECT_EQ(added, std::vector<std::string>{"14_5_9_trace3_Err2.cc"});
  EXPECT_TRUE(messages.empty());
  // The scalars end on the last sample.
  EXPECT_EQ(StepIndex, 2);
  EXPECT_EQ(CurrentTime, 1);
  EXPECT_EQ(MembraneV, -12345.678);
  EXPECT_EQ(MeasuredI, 3);
}

TEST_F(WritingFiles, NamesAndColumnsByProtocolAndOverrun) {
  struct Case {
    std::int32_t protocol, ifNaAndK, killArtifacts, controlTime;
    double tEnd;
    const char* name;
    int columns;
  };
  // Each case writes in its own second so the stamps differ. The extension follows the protocol,
  // with ".NaK" when If_NaAndK is set. Err truncates toward zero: 1000 - 999.5 gives 0, 1000 - 990
  // gives 10. The column count grows with protocol 5 and with If_KillArtifacts on protocols 4 and
  // 5.
  const Case cases[] = {
      {0, 0, 0, 1000, 1000, "10_0_0_trace3_Err0.bg", 6},
      {1, 1, 0, 1000, 1000, "10_0_1_trace3_Err0.NaK", 6},
      {2, 0, 0, 998, 1000, "10_0_2_trace3_Err-2.pp", 6},
      {3, 0, 0, 1000, 1000.7, "10_0_3_trace3_Err0.us", 6},
      {4, 0, 1, 1500, 1000, "10_0_4_trace3_Err500.smc", 8},
      {5, 0, 0, 1000, 999.5, "10_0_5_trace3_Err0.VC", 7},
      {5, 0, 1, 1000, 990, "10_0_6_trace3_Err10.VC", 9},
  };
  int second = 0;
  for (const Case& c : cases) {
    Protocol = c.protocol;
    If_NaAndK = c.ifNaAndK;
    If_KillArtifacts = c.killArtifacts;
    RealTime::ControlTime = c.controlTime;
    T_end = c.tEnd;
    const std::string name = Write({10, 0, second++});
    EXPECT_EQ(name, c.name);
    double values[TraceFormat::kMaxColumns + 1];
    int bad;
    const std::string text = ReadText(name);
    // ParseLine counts the fields of the first line only.
    EXPECT_EQ(TraceFormat::ParseLine(text.substr(0, text.find('\r')), values, bad), c.columns) << name;
  }
}

// A trace stopped at step 0 still writes its one sample.
TEST_F(WritingFiles, StoppedAtStepZeroGivesOneLine) {
  i_end = 0;
  const std::string name = Write();
  EXPECT_EQ(ReadText(name), "     0.000    -65.123    100.000      -12.500      0.000      1.500\r\n");
}

// Once a stamp is taken, the next writes in the same second get "_2" and "_3". The earlier file is
// left as it was, and each recording keeps its own ".par".
TEST_F(WritingFiles, TracesOfOneSecondGetTheirOwnStamps) {
  const std::string first = Write();
  const std::string firstText = ReadText(first);
  TraceNumber = 4;
  const std::string second = Write();
  TraceNumber = 5;
  const std::string third = Write();
  EXPECT_EQ(second, "14_5_9_2_trace4_Err2.cc");
  EXPECT_EQ(third, "14_5_9_3_trace5_Err2.cc");
  for (const char* par : {"14_5_9.par", "14_5_9_2.par", "14_5_9_3.par"}) EXPECT_TRUE(Exists(par)) << par;
  EXPECT_EQ(ReadText(first), firstText);
  EXPECT_EQ(ReadText("ListOfFiles"),
            "14_5_9_trace3_Err2.cc\r\n14_5_9.par\r\n14_5_9_2_trace4_Err2.cc\r\n14_5_9_2.par\r\n"
            "14_5_9_3_trace5_Err2.cc\r\n14_5_9_3.par\r\n");
  // The readers' rule finds each recording's own parameter file.
  EXPECT_EQ(TraceFormat::ParFileNameOf(third), "14_5_9_3.par");

  // A stamp is taken by any of its files, a leftover ".stim" included.
  WriteText("8_0_0.stim", "   1.000\r\n");
  // Any file with the stamp, here a ".stim", takes it, so this write gets "_2".
  EXPECT_EQ(Write({8, 0, 0}), "8_0_0_2_trace5_Err2.cc");
}

// A cell directory that cannot be listed whole does not end the program: the recording is written, under a
// stamp "ListOfFiles" does not hold yet, and the warning says how its name was chosen.
TEST_F(WritingFiles, ADirectoryListingThatFailsPartWayStillWritesTheRecording) {
  const std::string first = Write();
  // The listing of "." fails, so the stamp is chosen from "ListOfFiles" alone. That list holds
  // 14_5_9 already, so the write gets "_2" and one warning.
  FileReading::TestFaults.FailReadAt = [](const std::string& path) { return path == "." ? 1 : -1; };
  TraceNumber = 4;
  const std::string second = Write();
  FileReading::TestFaults = {};
  EXPECT_EQ(second, "14_5_9_2_trace4_Err2.cc");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(
      messages[0],
      "The cell directory cannot be listed (Input/output error); the name of the new recording is chosen "
      "by \"ListOfFiles\" alone.");
  EXPECT_TRUE(Exists(second));
  EXPECT_TRUE(Exists("14_5_9_2.par"));
}

// With writing off, the write counts as done with an empty name and leaves the directory empty.
TEST_F(WritingFiles, NothingWrittenWhenWritingIsOff) {
  Writing::WriteInFiles = false;
  const Writing::WriteOutcome written = Writing::WriteTraceFiles(Writing::CaptureTraceSettings(), {14, 5, 9});
  EXPECT_TRUE(written.IsDone());
  EXPECT_EQ(written.traceName, "");
  EXPECT_TRUE(std::filesystem::is_empty("."));
  EXPECT_TRUE(added.empty());
}

// The settings taken when the trace started name the recording and fill its ".par", whatever the globals hold
// when it is written; only the last sample index is the writer's own.
TEST_F(WritingFiles, ARecordingDescribesTheSettingsTakenAtItsStart) {
  Icom_offset = 0;
  If_KillArtifacts = 0;
  // The settings are captured before the globals change. The file, the name and the ".par" follow
  // the capture even though WriteInFiles is off by the time of writing. Only i_end, now 1, is read
  // at write time: two lines.
  const Writing::TraceSettings started = Writing::CaptureTraceSettings();
  Protocol = 3;
  If_KillArtifacts = 1;
  Icom_offset = 50;
  TraceNumber = 9;
  T_end = 100;
  TongueS = 7;
  Writing::WriteInFiles = false;
  i_end = 1;
  const Writing::WriteOutcome written = Writing::WriteTraceFiles(started, {14, 5, 9});
  ASSERT_TRUE(written.IsDone()) << written.message;
  const std::string name = written.traceName;
  EXPECT_EQ(name, "14_5_9_trace3_Err2.cc");
  EXPECT_EQ(ReadText(name),
            "     0.000    -65.123    100.000      -12.500      0.000      1.500\r\n"
            "     0.500    -65.000    100.000 -1234567.125      0.000      1.500\r\n");
  EXPECT_EQ(ParFileValue("14_5_9.par", "Protocol="), "1");
  EXPECT_EQ(ParFileValue("14_5_9.par", "Icom_offset="), "0.000");
  EXPECT_EQ(ParFileValue("14_5_9.par", "If_KillArtifacts="), "0");
  EXPECT_EQ(ParFileValue("14_5_9.par", "T_end="), "1000.000");
  EXPECT_EQ(ParFileValue("14_5_9.par", "i_end="), "1");
}

// A failure comes back whole, naming what failed, with the trace file that is on disk; nothing reaches the
// message sink. A list whose lock cannot be had is not written unlocked: the recording stays on disk whole,
// and the next start's search for unlisted recordings lists it.
TEST_F(WritingFiles, AListThatCannotTakeTheRecordingIsNamedInTheFailure) {
  struct Case {
    const char* what;
    std::function<void()> arrange, mend;
    const char* why;
  };
  // Each case first rebuilds the fixture by calling TearDown and SetUp, so the earlier case's
  // files are gone. The failure names the trace that is on disk and the cause. The message sink
  // stays silent. Once the cause is mended, ListWholeRecordings lists the trace with its ".par".
  const Case cases[] = {
      {"a directory in the list's place", [] { std::filesystem::create_directory("ListOfFiles"); },
       [] { std::filesystem::remove("ListOfFiles"); }, "Is a directory"},
      {"no lock to be had",
       [] { FileSafety::TestFaults.LockOpenError = [](const std::string&, int) { return EACCES; }; },
       [] { FileSafety::TestFaults = {}; },
       ": The lock file \".ListOfFiles.lock\" cannot be opened (Permission denied)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.arrange();
    const Writing::WriteOutcome written =
        Writing::WriteTraceFiles(Writing::CaptureTraceSettings(), {14, 5, 9});
    EXPECT_FALSE(written.IsDone());
    const std::string& name = written.traceName;
    const std::string& failure = written.message;
    EXPECT_EQ(name, "14_5_9_trace3_Err2.cc");
    EXPECT_TRUE(Exists(name) && Exists("14_5_9.par"));
    EXPECT_NE(failure.find("\"14_5_9_trace3_Err2.cc\" is on disk but could not be added to \"ListOfFiles\""),
              std::string::npos)
        << failure;
    EXPECT_NE(failure.find(c.why), std::string::npos) << failure;
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(added.empty());
    c.mend();
    EXPECT_EQ(UnlistedRecordings::ListWholeRecordings().added, (std::vector<std::string>{name}));
    EXPECT_EQ(ReadText("ListOfFiles"), name + "\r\n14_5_9.par\r\n");
  }
}

TEST_F(WritingFiles, ValuesThatAreNotNumbersAreWrittenAsZeroWithAWarning) {
  Icom[1] = std::nan("");
  const std::string name = Write();
  EXPECT_NE(ReadText(name).find("     0.500    -65.000      0.000 -1234567.125"), std::string::npos);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("1 values that were not numbers were written as 0 (first on line 2)"),
            std::string::npos);
}

// MakeDataDirectory makes the date directory and "Cell_1" inside it, enters it, and reports it
// through DirectoryChanged. A second call for the same date reuses it; the file "kept" is still
// there.
TEST_F(WritingFiles, DataDirectoryIsCreatedReusedOrRefused) {
  const auto start = std::filesystem::current_path();
  ASSERT_TRUE(Writing::MakeDataDirectory({2009, 3, 7}));
  EXPECT_EQ(std::filesystem::current_path(), start / "2009_3_7" / "Cell_1");
  EXPECT_EQ(Writing::CellDirectory, (start / "2009_3_7" / "Cell_1").string());
  EXPECT_EQ(directories, std::vector<std::string>{Writing::CellDirectory});
  WriteText("kept", "x");

  std::filesystem::current_path(start);
  ASSERT_TRUE(Writing::MakeDataDirectory({2009, 3, 7}));
  EXPECT_TRUE(Exists("kept"));

  // A cell directory that cannot be made: the program goes on in the date directory, where it stopped, and
  // its recordings go there.
  std::filesystem::current_path(start);
  std::filesystem::create_directory("2010_12_31");
  // A file named "Cell_1" blocks the cell directory, so work stops in the date directory and
  // CellDirectory names it.
  WriteText("2010_12_31/Cell_1", "a file in the way");
  directories.clear();
  EXPECT_FALSE(Writing::MakeDataDirectory({2010, 12, 31}));
  EXPECT_EQ(std::filesystem::current_path(), start / "2010_12_31");
  EXPECT_EQ(Writing::CellDirectory, (start / "2010_12_31").string());
  EXPECT_EQ(directories, std::vector<std::string>{Writing::CellDirectory});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "\"Cell_1\" exists but is not a directory.");

  // A date directory that cannot be made: it stops in the start directory.
  std::filesystem::current_path(start);
  // A file blocks the date directory, so the start directory stays current.
  WriteText("2011_1_1", "a file in the way");
  EXPECT_FALSE(Writing::MakeDataDirectory({2011, 1, 1}));
  EXPECT_EQ(std::filesystem::current_path(), start);
  EXPECT_EQ(Writing::CellDirectory, start.string());
}

TEST_F(WritingFiles, ListOfFilesIntoTheMainWindow) {
  // With no list, nothing is shown and FileCount keeps 7.
  FileCount = 7;
  Writing::LoadListOfFiles();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(FileCount, 7);

  Write();
  Protocol = 2;  // a later setting the list's last recording will overwrite
  // A trace name whose ".par" line is missing is still shown; ".par" lines are not shown, so
  // FileCount is 2.
  WriteText("ListOfFiles", ReadText("ListOfFiles") + "odd_trace1_Err0.cc\r\n");
  Writing::LoadListOfFiles();
  EXPECT_EQ(shown, (std::vector<std::string>{"14_5_9_trace3_Err2.cc", "odd_trace1_Err0.cc"}));
  EXPECT_EQ(FileCount, 2);
  EXPECT_EQ(Protocol, 2);  // parameters are not read while "Don't read parameters from file" is set

  // With parameters read, the last recording's ".par" puts Protocol back to 1 and fills the form
  // once.
  WriteText("ListOfFiles", "14_5_9_trace3_Err2.cc\r\n14_5_9.par\r\n");
  Writing::DontReadParameters = false;
  Writing::LoadListOfFiles();
  EXPECT_EQ(Protocol, 1);
  EXPECT_EQ(paramsToForm, 1);
}

// The writes use protocol 5 with If_KillArtifacts, so the model and artifact columns are in the
// file. After clearing the arrays, loading restores them together with Protocol, the switches and
// MembraneV, fills the form once and plots once.
TEST_F(WritingFiles, LoadTraceFileReadsBackWhatWasWritten) {
  Protocol = 5;
  If_KillArtifacts = 1;
  const std::string name = Write();
  for (int n = 0; n < 3; ++n) t[n] = V[n] = ModelV[n] = ArtifactsG1[n] = 99;
  i_end = 0;
  Protocol = 0;
  If_KillArtifacts = 0;

  Writing::DontReadParameters = false;
  ASSERT_TRUE(Writing::LoadTraceFile(name));
  EXPECT_EQ(i_end, 2);
  EXPECT_EQ(Protocol, 5);
  EXPECT_EQ(If_KillArtifacts, 1);
  EXPECT_EQ(V[1], -65.0);
  EXPECT_EQ(t[2], 1);
  EXPECT_EQ(ModelV[2], -72);
  EXPECT_EQ(ArtifactsG1[1], 1);
  EXPECT_EQ(MembraneV, -12345.678);
  EXPECT_EQ(paramsToForm, 1);
  EXPECT_EQ(plots, 1);

  WriteText("9_9_9_trace1_Err0.cc", "0 1 2 3 4 5\r\n1 2 3\r\n");
  EXPECT_FALSE(Writing::LoadTraceFile("9_9_9_trace1_Err0.cc"));
  EXPECT_EQ(i_end, 2);
  EXPECT_EQ(V[1], -65.0);
  EXPECT_NE(messages.back().find("line 2"), std::string::npos);
  EXPECT_EQ(plots, 1);

  // A missing file fails, and so does any load while IfInThread is set.
  EXPECT_FALSE(Writing::LoadTraceFile("absent_trace1_Err0.cc"));
  IfInThread = 1;
  EXPECT_FALSE(Writing::LoadTraceFile(name));
  IfInThread = 0;
}

// The samples of a recording whose ".par" is missing or unreadable are loaded all the same, but the caller
// learns that the main window did not take the recording's parameters, and the user is told.
TEST_F(WritingFiles, LoadTraceFileSaysWhetherItsParametersWereLoaded) {
  struct Case {
    const char* what;
    const char* parText;  // nullptr: no parameter file
    bool dontRead;
    bool loaded;
    std::vector<std::string> inMessage;  // empty: no message
  };
  // An empty parText keeps the ".par" Write made, and null removes it. loaded starts opposite to
  // the expected value so the call must set it. Files are removed after each case so the next
  // Write takes 14_5_9 again.
  const std::vector<Case> cases = {
      {"read", "", false, true, {}},
      {"missing", nullptr, false, false, {"\"14_5_9.par\"", "\"14_5_9_trace3_Err2.cc\"", "missing"}},
      {"unreadable", "Protocol=\r\nnot a number\r\n", false, false, {"14_5_9.par"}},
      {"not asked for", nullptr, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Protocol = 1;
    const std::string name = Write();
    if (!c.parText) std::filesystem::remove("14_5_9.par");
    if (c.parText && *c.parText) WriteText("14_5_9.par", c.parText);
    Protocol = 3;
    messages.clear();
    paramsToForm = 0;
    Writing::DontReadParameters = c.dontRead;
    bool loaded = !c.loaded;
    ASSERT_TRUE(Writing::LoadTraceFile(name, &loaded));
    EXPECT_EQ(loaded, c.loaded);
    EXPECT_EQ(Protocol, c.loaded ? 1 : 3);
    EXPECT_EQ(paramsToForm, c.loaded ? 1 : 0);
    if (c.inMessage.empty()) {
      EXPECT_TRUE(messages.empty()) << messages.front();
    } else {
      ASSERT_EQ(messages.size(), 1u);
      for (const std::string& part : c.inMessage)
        EXPECT_NE(messages[0].find(part), std::string::npos) << messages[0];
    }
    EXPECT_EQ(i_end, 2);
    for (const std::string& f : {name, std::string("14_5_9.par"), std::string("ListOfFiles")})
      std::filesystem::remove(f);
  }
}

// A start in a cell directory whose list another tool saved: an editor's byte-order mark before the first
// name, line ends doubled to "\r\r\n". No recording is listed twice, and the last one's parameters are read.
TEST_F(WritingFiles, AStartTakesAListOtherToolsSavedAsItsWriterWroteIt) {
  // Three recordings, one per second, with ControlTime 1000. Each fixture list must show them
  // once, read the last one's ".par" (T_end back to 1000 from 0), warn of nothing, and leave the
  // list's bytes as they were.
  std::vector<std::string> names;
  RealTime::ControlTime = 1000;
  for (int k = 1; k <= 3; ++k) {
    TraceNumber = k;
    names.push_back(Write({12, 0, k}));
  }
  Writing::DontReadParameters = false;
  for (const char* fixture : {"bom.ListOfFiles", "crcrlf.ListOfFiles"}) {
    SCOPED_TRACE(fixture);
    const std::string list = ReadText(std::string(CD_TEST_DATA_DIR) + "/lists/" + fixture);
    WriteText("ListOfFiles", list);
    T_end = 0;
    messages.clear();
    Writing::LoadCellDirectory();
    EXPECT_EQ(shown, names);
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(T_end, 1000);
    EXPECT_EQ(ReadText("ListOfFiles"), list);
  }
}

// What the start's search for unlisted recordings did is said: a cell directory it could not list whole
// (nothing is then added from part of it), a list it could not read, and the empty line it gave a recording
// the list left without its ".par" line.
TEST_F(WritingFiles, AStartSaysWhatItsSearchForUnlistedRecordingsDid) {
  const std::string first = Write({12, 0, 1});
  const std::string second = Write({12, 0, 2});
  const std::string firstPair = first + "\r\n12_0_1.par\r\n";
  FileReading::Faults listingFails, listUnreadable;
  listingFails.FailReadAt = [](const std::string& path) { return path == "." ? 1 : -1; };
  listUnreadable.OpenError = [](const std::string& path) { return path == "ListOfFiles" ? EACCES : 0; };
  struct Case {
    const char* what;
    std::string list;
    FileReading::Faults faults;
    std::string listAfter;
    std::vector<std::string> told;
  };
  // A failed listing or an unreadable list leaves the list as it was and says why. A list line
  // with no ".par" line gets an empty one after it, and the unlisted second recording is appended
  // with its ".par".
  const Case cases[] = {
      {"a listing that fails part-way",
       firstPair,
       listingFails,
       firstPair,
       {"The cell directory cannot be listed (Input/output error); recordings on disk that \"ListOfFiles\" "
        "does not name were not looked for."}},
      {"a list that cannot be read",
       firstPair,
       listUnreadable,
       firstPair,
       {"Recordings on disk that \"ListOfFiles\" does not name were not looked for, as the list cannot be "
        "read.",
        "Cannot read \"ListOfFiles\": Permission denied."}},
      {"an odd list",
       first + "\r\n",
       {},
       first + "\r\n\r\n" + second + "\r\n12_0_2.par\r\n",
       {"Recordings on disk that \"ListOfFiles\" did not name were added to it: \"" + second + "\".",
        "\"ListOfFiles\" line 1 (\"" + first +
            "\") has no parameter line; an empty one was added after it."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteText("ListOfFiles", c.list);
    messages.clear();
    FileReading::TestFaults = c.faults;
    Writing::LoadCellDirectory();
    FileReading::TestFaults = {};
    EXPECT_EQ(ReadText("ListOfFiles"), c.listAfter);
    EXPECT_EQ(messages, c.told);
  }
}

// ControlTime minus T_end truncated toward zero: 1000 - 998.5 gives 1. NaN gives 0, and a
// difference too large to hold is limited to the value shown.
TEST(WritingOverrun, TruncatesTowardZero) {
  EXPECT_EQ(Writing::OverrunMs(1002, 1000), 2);
  EXPECT_EQ(Writing::OverrunMs(998, 1000), -2);
  EXPECT_EQ(Writing::OverrunMs(1000, 1000.7), 0);
  EXPECT_EQ(Writing::OverrunMs(1000, 998.5), 1);
  EXPECT_EQ(Writing::OverrunMs(0, std::nan("")), 0);
  EXPECT_EQ(Writing::OverrunMs(0, -1e300), 1000000000000000LL);
}

// A trace of the engine on the scripted card, written, then read back by the viewer and by Clampdeck.
class WritingRoundTrip : public ScratchDirectory {
 protected:
  void TearDown() override {
    FileSafety::TestFaults = {};
    Writing::SetSink({});
    Reading::SetSink({});
    ScratchDirectory::TearDown();
  }
};

// A value as it reads back from a file: formatted with three decimals, then parsed.
double ThreeDecimals(double v) {
  double r = 0;
  EXPECT_TRUE(TextNumbers::ParseDouble(TextNumbers::FormatFixed(v, 0, 3), r));
  return r;
}

TEST_F(WritingRoundTrip, EngineTraceReadsBackIdentically) {
  ResetAcquisitionState();
  ASSERT_TRUE(EnsureTraceArrays());
  FakeCardTrace trace;
  // T_end 2 gives steps 0..20; the 22 scripted reads are the first read plus one per step.
  T_end = 2;  // 21 steps
  CC.I_stim = 40;
  CC.g_stim = 1.5;
  Vus = -70;
  t_StartStim = 0.3;
  t_EndStim = 1.5;
  PP.G_L = 8;
  std::vector<Daq::ReadScript> reads;
  for (int k = 0; k < 22; ++k) reads.push_back({0, (-60.0 - 0.37 * k) / 100, 0.0123 * k - 0.1});
  trace.card.ScriptReads(reads);
  ASSERT_TRUE(RealTime::RunTrace());

  std::vector<std::string> messages;
  Writing::SetSink({.Message = [&](const std::string& m) { messages.push_back(m); }});
  Reading::SetSink({.Message = [&](const std::string& m) { messages.push_back(m); }});
  Writing::WriteInFiles = true;
  const Writing::WriteOutcome written =
      Writing::WriteTraceFiles(Writing::CaptureTraceSettings(), {11, 22, 33});
  ASSERT_TRUE(written.IsDone()) << written.message;
  const std::string name = written.traceName;
  ASSERT_EQ(TraceFormat::ParFileNameOf(name), "11_22_33.par");
  const std::int32_t last = i_end;
  ASSERT_EQ(last, 20);
  std::vector<double> expectV, expectIcom, expectIreal, expectT;
  for (int n = 0; n <= last; ++n) {
    expectT.push_back(ThreeDecimals(t[n]));
    expectV.push_back(ThreeDecimals(V[n]));
    expectIcom.push_back(ThreeDecimals(Icom[n]));
    expectIreal.push_back(ThreeDecimals(Ireal[n]));
  }
  // Kept so the test can check that the ".par" brings them back once they are cleared.
  const double savedAcqTime = AcqTime, savedGL = PP.G_L, savedIstim = CC.I_stim;

  // Clear what the files must bring back.
  for (int n = 0; n <= last; ++n) t[n] = V[n] = Icom[n] = Ireal[n] = 0;
  i_end = 0;
  AcqTime = 0;
  PP.G_L = 0;
  CC.I_stim = 0;
  Protocol = 3;

  // Slot 1 names the recording; StoreTrace(1) puts it into column 1 of the sweep matrix.
  Reading::RecordingNames[1] = name;
  ASSERT_TRUE(Reading::ReadTraceFile(name));
  ASSERT_TRUE(Reading::StoreTrace(1));
  EXPECT_EQ(i_end, last);
  EXPECT_EQ(Init::SweepLength[1], last);
  EXPECT_EQ(Protocol, 1);
  EXPECT_EQ(AcqTime, savedAcqTime);
  EXPECT_EQ(PP.G_L, savedGL);
  EXPECT_EQ(CC.I_stim, savedIstim);
  // SweepDt is the file's second time value, converted from ms by dividing by 1000.
  EXPECT_DOUBLE_EQ(Init::SweepDt, expectT[1] / 1000);
  // I_stim 40 over G_L 8 gives 5.
  EXPECT_DOUBLE_EQ(Reading::RecordingI[1], 40.0 / 8);
  EXPECT_EQ(TraceNumber, 1);
  for (int n = 0; n <= last; ++n) {
    EXPECT_EQ(Init::SweepMatrix(Init::kPlaneV, n, 1), expectV[n]) << n;
    EXPECT_EQ(Init::SweepMatrix(Init::kPlaneIreal, n, 1), expectIreal[n]) << n;
    EXPECT_EQ(Init::SweepMatrix(Init::kPlaneIcom, n, 1), expectIcom[n]) << n;
  }

  // Cleared again so that LoadTraceFile, too, must bring every column back.
  for (int n = 0; n <= last; ++n) t[n] = V[n] = Icom[n] = Ireal[n] = 0;
  i_end = 0;
  Writing::DontReadParameters = false;
  ASSERT_TRUE(Writing::LoadTraceFile(name));
  EXPECT_EQ(i_end, last);
  for (int n = 0; n <= last; ++n) {
    EXPECT_EQ(t[n], expectT[n]) << n;
    EXPECT_EQ(V[n], expectV[n]) << n;
    EXPECT_EQ(Icom[n], expectIcom[n]) << n;
    EXPECT_EQ(Ireal[n], expectIreal[n]) << n;
  }
  EXPECT_TRUE(messages.empty()) << messages.front();
}

}  // namespace
