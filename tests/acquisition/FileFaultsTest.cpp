// Every reader of a file from outside, against every fault a disk or a user can put in a file's place: each
// reader must say what is wrong, in the file's own name and the system's words, store nothing from the file,
// and neither end the program nor wait for a writer (a named pipe) or a device.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/DCUnit3.h"
#include "analysis/AnalyzeFC.h"
#include "analysis/ApproximateFC.h"
#include "analysis/DirectoryBatch.h"
#include "analysis/EstimateFC.h"
#include "analysis/FCOptions.h"
#include "recordings/AcqStateReset.h"
#include "recordings/BrenkFormats.h"
#include "recordings/ExtracelStim.h"
#include "recordings/FileReading.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/ReadWrite_pars.h"
#include "recordings/Reading.h"
#include "recordings/ScratchDirectory.h"

namespace {

namespace fs = std::filesystem;

// Directory, Pipe and Device are built on disk before the read. FailsPartWay, Vanishes,
// ReplacedByPipe and NoPermission go through the FileReading::TestFaults hooks, which act only on
// the reader's own path.
enum class Fault { Directory, FailsPartWay, Vanishes, ReplacedByPipe, NoPermission, Pipe, Device };

struct FaultCase {
  Fault fault;
  const char* name;
  const char* reason;     // what the message must say, for a file
  const char* dirReason;  // and for a directory to be listed
};

// Each reason is searched for verbatim in the reader's messages: reason for a file reader,
// dirReason for the directory lister.
const FaultCase kFaults[] = {
    {Fault::Directory, "a directory in its place", "Is a directory", "Not a directory"},
    {Fault::FailsPartWay, "a read failing part-way", "Input/output error", "Input/output error"},
    {Fault::Vanishes, "gone between looking and opening", "No such file or directory",
     "No such file or directory"},
    {Fault::ReplacedByPipe, "a pipe swapped in after the look", "Is a named pipe", "Not a directory"},
    {Fault::NoPermission, "no permission", "Permission denied", "Permission denied"},
    {Fault::Pipe, "a named pipe in its place", "Is a named pipe", "Not a directory"},
    {Fault::Device, "a device in its place", "Is a device", "Not a directory"},
};

// One reader as the programs call it. `arrange` writes good files (the one at `path` among them) and the
// values a read would change; `read` runs the reader, putting what it says into `messages`; `unchanged`
// tells that nothing of the file at `path` was stored.
struct Reader {
  const char* name;
  std::string path;
  std::function<void()> arrange;
  std::function<void(std::vector<std::string>& messages)> read;
  std::function<bool()> unchanged;
  // What a file gone before it is opened gives: a message holding this, or none for an optional file.
  const char* whenMissing;
  // Set for the one reader that lists a directory. It turns the Directory fault into a file at the
  // path and selects dirReason.
  bool isDirectory = false;
};

// Compares only the last name after normalizing. "cell7.gst/./parameters.txt" and
// "cell7.gst/parameters.txt" both give "parameters.txt", so a hook fires however the reader spells
// the path.
bool SameName(const std::string& a, const std::string& b) {
  return fs::path(a).lexically_normal().filename() == fs::path(b).lexically_normal().filename();
}

// remove_all first, because mkfifo fails when anything already exists at the path. Mode 0600 keeps
// the pipe openable by the test's user.
void ReplaceWithPipe(const std::string& path) {
  fs::remove_all(path);
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

// Writes `lines` rows of six numbers, each in std::to_string's six-decimal form. The 2.5 column
// ends a row with CR LF. For example, row 1 is 0.05, -61, 10, 0.5, 1.5, 2.5.
std::string TraceText(int lines) {
  std::string s;
  for (int n = 0; n < lines; ++n)
    for (double v : {0.05 * n, -60.0 - n, 10.0 * n, n / 2.0, 1.5, 2.5})
      s += std::to_string(v) + (v == 2.5 ? "\r\n" : " ");
  return s;
}

class FileFaults : public ScratchDirectory {
 protected:
  // Each cell starts from reset arrays, empty names and lists, and sinks that collect every
  // message and count every current extraction.
  void SetUp() override {
    ScratchDirectory::SetUp();
    ResetAcquisitionState();
    ASSERT_TRUE(Init_DC::EnsureTraceArrays());
    Reading::RecordingNames.fill("");
    Reading::RecordingDirectory.clear();
    Reading::FileList.clear();
    Reading::SetSink({.Message = [this](const std::string& m) { messages.push_back(m); },
                      .ProcessEvents = {},
                      .FileListChanged = {},
                      .TraceRead = {},
                      .ShowExtractedCurrent = [this] { ++extractions; }});
    FCOptions::SetSink({.Warning = [this](const std::string& m) { messages.push_back(m); }});
  }
  // Clears the fault hooks first, then every global that any reader's arrange step or read can
  // set, so one cell cannot leak into the next.
  void TearDown() override {
    FileReading::TestFaults = {};
    Reading::SetSink({});
    FCOptions::SetSink({});
    BrenkFormats::ForgetTables();
    Init::SweepMatrix.Clear();
    Init::SweepLength.fill(0);
    Init::CurrentSweep = 0;
    Init::DirList.assign(1, std::string());
    Init::DirCount = 0;
    ExtracelStim::StimCount = 0;
    ExtracelStim::StimTimes.fill(0);
    ApproximateFC::CalCount = 0;
    AnalyzeFC::MeanderCount = 0;
    AnalyzeFC::MeanderEstI.fill(0);
    DCUnit3::CalibrationFiles.assign(1, std::string());
    DCUnit3::CalibrationFileCount = 0;
    Reading::RecordingNames.fill("");
    Reading::FileList.clear();
    ResetAcquisitionState();
    ScratchDirectory::TearDown();
  }

  // Writes a parameter file carrying T_end = tEnd, then restores the T_end in force. A later check
  // can then tell whether the file's value was applied.
  static void WritePar(const std::string& name, double tEnd) {
    const double kept = Init_DC::T_end;
    Init_DC::T_end = tEnd;
    ASSERT_FALSE(ReadWrite_pars::WriteParameterFile(name).IsFailed());
    Init_DC::T_end = kept;
  }

  // Applies one fault to the reader's path after arrange has written good files there.
  void Inflict(Fault fault, const Reader& r) {
    using FileReading::TestFaults;
    const std::string path = r.path;
    switch (fault) {
      case Fault::Directory:
        fs::remove_all(path);
        // The fault is the opposite kind: a file where a directory is expected, or a directory
        // where a file is expected.
        if (r.isDirectory)
          WriteText(path, "a file where a directory was\n");
        else
          fs::create_directory(path);
        break;
      case Fault::FailsPartWay:
        // The hook returns 1 for the target's name and -1 for every other file.
        TestFaults.FailReadAt = [path](const std::string& p) { return SameName(p, path) ? 1 : -1; };
        break;
      case Fault::Vanishes:
        TestFaults.BetweenLookAndOpen = [path](const std::string& p) {
          if (SameName(p, path)) fs::remove_all(p);
        };
        break;
      case Fault::ReplacedByPipe:
        TestFaults.BetweenLookAndOpen = [path](const std::string& p) {
          if (SameName(p, path)) ReplaceWithPipe(p);
        };
        break;
      case Fault::NoPermission:
        // EACCES is returned only for the target, so other files the reader opens still succeed.
        TestFaults.OpenError = [path](const std::string& p) { return SameName(p, path) ? EACCES : 0; };
        break;
      case Fault::Pipe:
        ReplaceWithPipe(path);
        break;
      case Fault::Device:
        fs::remove_all(path);
        // The link makes the path resolve to a character device.
        fs::create_symlink("/dev/null", path);
        break;
    }
  }

  std::vector<Reader> Readers();

  std::vector<std::string> messages;
  int extractions = 0;
};

const std::string kTrace = "1_0_1_trace1_Err0.cc";
const std::string kPar = "1_0_1.par";
// The .par written to disk holds T_end 1000, while arrange leaves 777 in force. Finding 777
// afterwards shows that the parameters were not applied.
const double kParTEnd = 1000, kInForce = 777;

std::vector<Reader> FileFaults::Readers() {
  // Writes one recording and its .par, lists them, and only then sets the T_end in force, so the
  // listing's own read does not count.
  auto listOneRecording = [] {
    WriteText(kTrace, TraceText(3));
    WritePar(kPar, kParTEnd);
    std::string error;
    const Files::Result listed = Reading::AppendToListOfFiles(kTrace, kPar);
    ASSERT_TRUE(listed.IsDone()) << listed.message;
    Init_DC::T_end = kInForce;
  };
  // Forwards a reader's returned message only when it is non-empty.
  auto tellAll = [](std::vector<std::string>& m, const std::string& text) {
    if (!text.empty()) m.push_back(text);
  };
  // Copies the sample cell7.gst set into the scratch directory and points the header, voltage,
  // current and sequence names at it. HeaderG0 = 4242 is the value that must survive a failed
  // header read.
  auto newFormatTables = [] {
    fs::copy(std::string(CD_TEST_DATA_DIR) + "/brenk/cell7.gst", "cell7.gst");
    const BrenkFormats::FileSet f = BrenkFormats::NewFormatFiles((fs::current_path() / "cell7.gst").string());
    Init::VoltageFileName = f.voltage;
    Init::CurrentFileName = f.current;
    Init::HeaderFileName = f.header;
    Init::GESequenceFileName = f.geSequence;
    Init::HeaderG0 = 4242;
  };
  return {
      {"trace", kTrace,
       [] {
         // Loads a 3-row recording first, giving i_end 2, and marks V[1] with 123. The target then
         // gets 5 rows, so a read that went through would change both.
         WriteText("1_0_0_trace1_Err0.cc", TraceText(3));
         WritePar("1_0_0.par", kParTEnd);
         ASSERT_TRUE(Reading::ReadTraceFile("1_0_0_trace1_Err0.cc"));
         Init_DC::V[1] = 123;  // the recording in the arrays
         WriteText(kTrace, TraceText(5));
         WritePar(kPar, kParTEnd);
       },
       [](auto&) { EXPECT_FALSE(Reading::ReadTraceFile(kTrace)); },
       [] { return Init_DC::i_end == 2 && Init_DC::V[1] == 123; }, "No such file or directory"},
      {"last \".par\", read with the list", kPar, listOneRecording, [](auto&) { Reading::ReadListOfFiles(); },
       [] { return Init_DC::T_end == kInForce && Reading::FileList.size() == 1; }, nullptr},
      {"\".par\" of a recording clicked", kPar, listOneRecording,
       [](auto&) { EXPECT_TRUE(Reading::ReadTraceFile(kTrace)); },
       [] { return Init_DC::T_end == kInForce && Init_DC::i_end == 2; }, "is missing"},
      {"\"ListOfFiles\"", Reading::kListOfFiles,
       [listOneRecording] {
         listOneRecording();
         Reading::FileList = {"of the directory before"};
       },
       [](auto&) { Reading::ReadListOfFiles(); },
       [] { return Init_DC::T_end == kInForce && Reading::FileList.empty(); }, nullptr},
      {"\".stim\"", "1_0_1.stim",
       [] {
         // The file holds two stimulus times. The stimulus count of 3 and time 99 are left from a
         // previous sweep; afterwards the check expects a count of 1 and zeroed times.
         WriteText("1_0_1.stim", "    5.000\r\n    7.000\r\n");
         Reading::RecordingNames[1] = kTrace;
         Init::CurrentSweep = 1;
         Init::SweepSources[1] = Init::SweepSource::Recording;
         ExtracelStim::StimCount = 3;  // the sweep before
         ExtracelStim::StimTimes[1] = 99;
       },
       [](auto&) { (void)Reading::ReadStimFile(); },
       [] {
         return ExtracelStim::StimCount == 1 && ExtracelStim::StimTimes[1] == 0 &&
                ExtracelStim::StimTimes[2] == 0;
       },
       nullptr},
      {"other laboratory's header", "cell7.gst/parameters.txt", newFormatTables,
       [tellAll](auto& m) {
         const Files::Result r = BrenkFormats::ReadHeaderNewFormat();
         EXPECT_FALSE(r.IsDone());
         tellAll(m, r.message);
       },
       [] { return Init::HeaderG0 == 4242; }, "No such file or directory"},
      {"other laboratory's voltage table", "cell7.gst/voltage.txt",
       [newFormatTables] {
         newFormatTables();
         ASSERT_TRUE(BrenkFormats::ReadHeaderNewFormat().IsDone());
         // The header read must succeed first; cell (1, 0, 1) then holds 321, which a failed
         // voltage read must leave alone.
         Init::SweepMatrix(1, 0, 1) = 321;
       },
       [tellAll](auto& m) {
         const Files::Result r = BrenkFormats::ReadSweepColumns(1, 1);
         EXPECT_FALSE(r.IsDone());
         tellAll(m, r.message);
       },
       [] { return Init::SweepMatrix(1, 0, 1) == 321; }, "No such file or directory"},
      {"calibration table", AnalyzeFC::kCalibrationTable,
       [] {
         std::string row;
         // Two rows of the numbers 1 to 9. CalCount 1 with CalI[1] 42 is the state a failed read
         // must keep.
         for (int c = 1; c <= 9; ++c) row += std::to_string(c) + " ";
         WriteText(AnalyzeFC::kCalibrationTable, row + "\r\n" + row + "\r\n");
         ApproximateFC::CalCount = 1;
         ApproximateFC::CalI[1] = 42;
       },
       [](auto&) { EXPECT_FALSE(ApproximateFC::ReadCalibrationTable()); },
       [] { return ApproximateFC::CalCount == 1 && ApproximateFC::CalI[1] == 42; },
       "Calibration has not been done yet"},
      {"\"TrueAndEstimated_I_G.dat\"", EstimateFC::kEstimatesFile,
       [] {
         WriteText(EstimateFC::kEstimatesFile, "1 2 3 4 5\r\n6 7 8 9 10\r\n");
         AnalyzeFC::MeanderCount = 1;
         AnalyzeFC::MeanderEstI[1] = 42;
       },
       [](auto&) { EXPECT_FALSE(EstimateFC::ReadTrueAndEstimated()); },
       [] { return AnalyzeFC::MeanderCount == 1 && AnalyzeFC::MeanderEstI[1] == 42; }, "is missing"},
      {"\"CalibrationFileNames\"", DCUnit3::kCalibrationFileNames,
       [] {
         // Two names on disk, against one kept name already in memory, which a failed read must
         // leave as it is.
         WriteText(DCUnit3::kCalibrationFileNames, "a_trace1_Err0.cc\r\nb_trace1_Err0.cc\r\n");
         DCUnit3::CalibrationFiles = {"", "kept"};
         DCUnit3::CalibrationFileCount = 1;
       },
       [tellAll](auto& m) {
         if (const Files::Result read = DCUnit3::ReadCalibrationFileNames(DCUnit3::kCalibrationFileNames);
             read.IsFailed())
           tellAll(m, read.message);
       },
       [] { return DCUnit3::CalibrationFileCount == 1 && DCUnit3::CalibrationFiles.size() == 2; }, nullptr},
      {"directory list", "data",
       [] {
         // Two subdirectories to list. The check expects the listing emptied: DirCount 0 and only
         // the leading blank entry.
         fs::create_directories("data/cell5_gst");
         fs::create_directories("data/cell7.gs1");
         Init::DirList = {"", "of the directory before"};
         Init::DirCount = 1;
       },
       [tellAll](auto& m) {
         std::string problem;
         Main::ListRecordings("data", problem);
         tellAll(m, problem);
       },
       [] { return Init::DirCount == 0 && Init::DirList.size() == 1; }, "No such file or directory",
       /*isDirectory=*/true},
  };
}

TEST_F(FileFaults, EveryReaderSaysWhatIsWrongAndStoresNothing) {
  // Readers() is called here only for the count; each cell builds its readers again after its own
  // SetUp.
  const std::size_t readerCount = Readers().size();
  for (const FaultCase& f : kFaults) {
    for (std::size_t k = 0; k < readerCount; ++k) {
      // Each cell in a directory of its own, from good files.
      TearDown();
      SetUp();
      const Reader fresh = Readers()[k];
      SCOPED_TRACE(std::string(fresh.name) + ", " + f.name);
      fresh.arrange();
      // An ASSERT inside arrange returns only from that lambda, so the fatal failure is checked
      // here before anything runs on half-made files.
      ASSERT_FALSE(::testing::Test::HasFatalFailure());
      messages.clear();
      extractions = 0;
      Inflict(f.fault, fresh);
      fresh.read(messages);
      // The hooks are cleared straight after the read, so unchanged() and the next cell run
      // without faults.
      FileReading::TestFaults = {};

      EXPECT_TRUE(fresh.unchanged()) << "something of the file was stored";
      // A vanished optional file is no fault, so no message is allowed.
      const bool optionalAndGone = f.fault == Fault::Vanishes && fresh.whenMissing == nullptr;
      if (optionalAndGone) {
        // A missing optional file is no fault: the list is empty, the parameters stay, the stimuli are
        // found in the sweep.
        EXPECT_TRUE(messages.empty()) << messages.front();
        continue;
      }
      const std::string reason = f.fault == Fault::Vanishes ? fresh.whenMissing
                                 : fresh.isDirectory        ? f.dirReason
                                                            : f.reason;
      // A file gone is named in the words of its reader's own message; every other fault names the file.
      const std::string name = f.fault == Fault::Vanishes ? "" : fs::path(fresh.path).filename().string();
      bool said = false;
      for (const std::string& m : messages)
        said = said || (m.find(reason) != std::string::npos && m.find(name) != std::string::npos);
      EXPECT_TRUE(said) << "no message names \"" << fresh.path << "\" with \"" << reason << "\""
                        << (messages.empty() ? std::string() : ": " + messages.front());
      // No fault may lead to a current being extracted and shown.
      EXPECT_EQ(extractions, 0);
    }
  }
}

}  // namespace
