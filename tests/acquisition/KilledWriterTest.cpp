// A program writing recordings killed with SIGKILL at twenty points of its writes: no file under a final name
// is ever half written, "ListOfFiles" is always one whole version, and the next start leaves no temporary.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "acquisition/UnlistedRecordings.h"
#include "acquisition/Writing.h"
#include "helpers/KilledWriter.h"
#include "recordings/AcqStateReset.h"
#include "recordings/FileSafety.h"
#include "recordings/Init_DC.h"
#include "recordings/ReadWrite_pars.h"
#include "recordings/Reading.h"
#include "recordings/ScratchDirectory.h"
#include "recordings/TraceFormat.h"

namespace {

namespace fs = std::filesystem;

class KilledWriterTest : public ScratchDirectory {
 protected:
  // Runs the writer program in `start` (the scratch directory when empty); its wait status.
  int Run(int firstTrace, int recordings, long killAt, const fs::path& start = {}) {
    const std::string args[] = {(start.empty() ? dir_ : start).string(), std::to_string(firstTrace),
                                std::to_string(recordings), std::to_string(killAt)};
    const pid_t child = ::fork();
    if (child == 0) {
      ::execl(CD_RECORDING_WRITER, CD_RECORDING_WRITER, args[0].c_str(), args[1].c_str(), args[2].c_str(),
              args[3].c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = -1;
    ::waitpid(child, &status, 0);
    return status;
  }

  fs::path Cell(const fs::path& start = {}) const {
    const Writing::Date d = KilledWriter::kDate;
    return (start.empty() ? dir_ : start) /
           (std::to_string(d.year) + "_" + std::to_string(d.month) + "_" + std::to_string(d.day)) / "Cell_1";
  }

  // Clampdeck's start in `start`, in this process: the cell directory and its list. What it told the user.
  std::vector<std::string> StartIn(const fs::path& start) {
    std::vector<std::string> told;
    Writing::WritingSink sink;
    sink.Message = [&told](const std::string& m) { told.push_back(m); };
    Writing::SetSink(std::move(sink));
    fs::current_path(start);
    EXPECT_TRUE(Writing::MakeDataDirectory(KilledWriter::kDate));
    Writing::LoadCellDirectory();
    Writing::SetSink({});
    return told;
  }

  // The lines of the list of the current directory.
  static std::vector<std::string> ListLines() {
    std::vector<std::string> lines;
    (void)Reading::ReadListOfFilesLines(lines);
    return lines;
  }

  // The trace file of trace `number` in the current directory (the writer stamps trace n at n seconds past
  // midnight); empty when there is none.
  static std::string TraceOf(int number) {
    const std::string start = TraceFormat::TimeStamp(number / 3600, number / 60 % 60, number % 60) + "_trace";
    for (const auto& entry : fs::directory_iterator("."))
      if (const std::string name = entry.path().filename().string();
          name.starts_with(start) && TraceFormat::IsTraceFileName(name))
        return name;
    return {};
  }

  // The file at `name` as it is now (device, inode, size, modification time); empty when there is none.
  static std::string Identity(const std::string& name) {
    struct stat s {};
    if (::stat(name.c_str(), &s) != 0) return {};
    return std::to_string(s.st_dev) + ":" + std::to_string(s.st_ino) + ":" + std::to_string(s.st_size) + ":" +
           std::to_string(s.st_mtim.tv_sec) + "." + std::to_string(s.st_mtim.tv_nsec);
  }

  // Whether the trace file `name` of the current directory is a whole recording (UnlistedRecordings), with or
  // without its ".par". Asked again only when the trace or its ".par" changed since.
  bool Whole(const std::string& name) {
    const std::string identity = Identity(name) + "|" + Identity(TraceFormat::ParFileNameOf(name));
    auto [it, added] = wholeTraces_.try_emplace(name, identity, false);
    if (added || it->second.first != identity)
      it->second = {identity, UnlistedRecordings::WhyNotWhole(name).IsDone()};
    return it->second.second;
  }

  // Every file of the cell directory under its final name is whole; the list is a whole version that keeps
  // every line of the one before, and every recording it names is whole (a trace may lack its ".par" only
  // when its writer was stopped before it). Returns the list's lines. A file already found whole is read
  // again only when it changed: a final name is never written twice, and reading every file at every kill
  // would grow with the square of the kills.
  std::vector<std::string> CheckCell(const std::vector<std::string>& listBefore) {
    fs::current_path(Cell());
    std::vector<std::string> lines;
    if (Exists("ListOfFiles")) {
      const std::string text = ReadText("ListOfFiles");
      EXPECT_TRUE(text.empty() || text.ends_with("\r\n")) << "a cut list";
      const Files::Result listed = Reading::ReadListOfFilesLines(lines);
      EXPECT_TRUE(listed.IsDone()) << listed.message;
      EXPECT_EQ(lines.size() % 2, 0u);
      EXPECT_GE(lines.size(), listBefore.size());
      EXPECT_TRUE(std::equal(listBefore.begin(), listBefore.end(), lines.begin())) << "a line lost";
      for (const Reading::RecordingPair& p : Reading::PairsOf(lines)) {
        EXPECT_TRUE(Exists(p.trace)) << p.trace;
        EXPECT_EQ(p.par, TraceFormat::ParFileNameOf(p.trace));
        EXPECT_TRUE(Whole(p.trace)) << p.trace << ": " << UnlistedRecordings::WhyNotWhole(p.trace).message;
      }
    }
    for (const auto& entry : fs::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      long pid = 0;
      std::int32_t number = 0;
      if (const std::string identity = Identity(name); checked_[name] == identity) {
        continue;
      } else {
        checked_[name] = identity;
      }
      if (TraceFormat::IsTraceFileName(name)) {
        EXPECT_TRUE(TraceFormat::TraceNumberOf(name, number)) << name;
        const TraceFormat::ReadOutcome r = TraceFormat::ReadTrace(name, target);
        EXPECT_EQ(r.status, Files::Status::Done) << name << ": " << r.message;
        EXPECT_EQ(r.lastIndex, KilledWriter::TraceLines(number) - 1) << "a half trace " << name;
        EXPECT_EQ(Icom[static_cast<std::size_t>(r.lastIndex)], number) << name;
      } else if (TraceFormat::IsParFileName(name)) {
        const ReadWrite_pars::ParFileResult r = ReadWrite_pars::ReadParameterFile(name);
        EXPECT_EQ(r.status, Files::Status::Done) << name << ": " << r.message;
      } else {
        EXPECT_TRUE(name == "ListOfFiles" || name == Reading::kListOfFilesLock ||
                    FileSafety::IsTemporaryName(name, pid))
            << name;
      }
    }
    fs::current_path(dir_);
    return lines;
  }

  int Temporaries() const {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(Cell())) {
      long pid = 0;
      if (FileSafety::IsTemporaryName(entry.path().filename().string(), pid)) ++count;
    }
    return count;
  }

  void SetUp() override {
    ScratchDirectory::SetUp();
    cellDirectory_ = Writing::CellDirectory;
  }
  void TearDown() override {
    Writing::CellDirectory = cellDirectory_;
    ResetAcquisitionState();
    ScratchDirectory::TearDown();
  }

  std::string cellDirectory_;
  // Files found whole under their final names, by name: their identity when they were read.
  std::map<std::string, std::string> checked_;
  // Traces asked whether they are whole: the identity of the trace and its ".par" then, and the answer.
  std::map<std::string, std::pair<std::string, bool>> wholeTraces_;

  static constexpr std::size_t kCapacity = KilledWriter::kLongestTrace;
  std::vector<double> t = std::vector<double>(kCapacity), V = t, Icom = t, Ireal = t;
  TraceFormat::TraceTarget target{t.data(), V.data(), Icom.data(), Ireal.data(),
                                  nullptr,  nullptr,  nullptr,     kCapacity};
};

TEST_F(KilledWriterTest, TwentyKillsLeaveNoHalfFileAndAWholeList) {
  // Four recordings make about fifty write points: a trace file's creation, its pieces, its sync and rename,
  // then the same four for its ".par" and for "ListOfFiles". The seed fixes the twenty points.
  constexpr int kRecordings = 4;
  std::mt19937 random(16);
  std::uniform_int_distribution<long> point(1, 44);
  std::vector<std::string> list;
  int first = 1;
  int temporariesLeft = 0;
  for (int kill = 0; kill < 20; ++kill) {
    const long killAt = point(random);
    SCOPED_TRACE("kill " + std::to_string(kill) + " at write point " + std::to_string(killAt));
    const int status = Run(first, kRecordings, killAt);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    first += kRecordings;
    list = CheckCell(list);
    temporariesLeft += Temporaries();
    // The next start, writing nothing, lists what the kill left whole.
    const int restart = Run(first, 0, 0);
    ASSERT_TRUE(WIFEXITED(restart) && WEXITSTATUS(restart) == 0) << restart;
    EXPECT_EQ(Temporaries(), 0);
    list = CheckCell(list);
    fs::current_path(Cell());
    for (const auto& entry : fs::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      if (TraceFormat::IsTraceFileName(name) && Whole(name)) {
        EXPECT_EQ(std::count(list.begin(), list.end(), name), 1) << name;
      }
    }
    fs::current_path(dir_);
  }
  EXPECT_GT(temporariesLeft, 0);  // the kills did land inside writes
  EXPECT_GT(list.size(), 0u);
}

// A start after a kill at each write point of a recording that follows a whole one: the kill leaves the
// trace file, then its ".par", then its lines of "ListOfFiles" (a short trace is written in one piece, so a
// recording is twelve points: four for each file). Once its trace has its name the recording is listed by
// the start as the writer lists it, with the name of its ".par"; without the ".par" the start also says
// what reading it uses instead. A second start finds nothing more.
TEST_F(KilledWriterTest, AStartListsTheWholeRecordingAKilledWriteLeftAndNamesAHalfOne) {
  for (int point = 1; point <= 12; ++point) {
    SCOPED_TRACE("killed at write point " + std::to_string(point) + " of the second recording");
    const fs::path start = dir_ / ("point" + std::to_string(point));
    fs::create_directory(start);
    const int status = Run(1, 2, 12 + point, start);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    fs::current_path(Cell(start));
    const std::string first = TraceOf(1), second = TraceOf(2);
    ASSERT_FALSE(first.empty());
    const std::vector<std::string> firstPair = {first, TraceFormat::ParFileNameOf(first)};
    ASSERT_EQ(second.empty(), point < 4);
    const std::vector<std::string> bothPairs = {firstPair[0], firstPair[1], second,
                                                TraceFormat::ParFileNameOf(second)};
    ASSERT_EQ(Exists(TraceFormat::ParFileNameOf(second)), point >= 8);
    ASSERT_EQ(ListLines(), point == 12 ? bothPairs : firstPair);

    const std::vector<std::string> told = StartIn(start);
    if (point < 4 || point == 12) {
      EXPECT_TRUE(told.empty()) << told.front();
      EXPECT_EQ(ListLines(), point == 12 ? bothPairs : firstPair);
    } else {
      std::vector<std::string> said = {
          "Recordings on disk that \"ListOfFiles\" did not name were added to it: \"" + second + "\"."};
      if (point < 8)
        said.push_back(
            "\"" + second + "\" is listed without its parameters: its parameter file \"" +
            TraceFormat::ParFileNameOf(second) +
            "\" is missing, so it is read with the parameters in force (those last loaded or set), "
            "not its own.");
      EXPECT_EQ(told, said);
      EXPECT_EQ(ListLines(), bothPairs);
    }
    const std::vector<std::string> after = ListLines();
    const std::vector<std::string> again = StartIn(start);
    EXPECT_TRUE(again.empty()) << again.front();
    EXPECT_EQ(ListLines(), after);
    fs::current_path(dir_);
  }
}

// What a start with parameters read from recordings loads: the newest recording's, by the time of day in
// the names, also when the start adds an older recording after it (the list's lines never move), and then it
// says so; a newest recording without its ".par" leaves the settings as they were, with a word. Each row runs
// the writer program in a fresh start directory, one run after another: a run writes traces `first` on
// (trace n at n seconds past midnight) and is killed at `killAt` (0: never).
TEST_F(KilledWriterTest, AStartTakesTheSettingsOfTheNewestRecording) {
  struct Writer {
    int first, recordings;
    long killAt;
  };
  struct Row {
    const char* what;
    std::vector<Writer> writers;
    std::vector<int> listed;  // the traces of "ListOfFiles" after the start, in order
    int settingsOf;           // the trace whose parameters are loaded; 0: none, the settings are kept
  };
  // A short trace's write points: 1-4 its trace file, 5-8 its ".par", 9-12 the list; a long one has more.
  const Row rows[] = {
      {"nothing to add", {{2, 2, 0}}, {2, 3}, 3},
      {"killed before the list", {{2, 1, 0}, {3, 1, 0}, {4, 1, 9}}, {2, 3, 4}, 4},
      // A second Clampdeck in the directory records traces 2 and 3 after trace 1 of the first one, which was
      // killed before its lines reached the list: the start adds trace 1 after them.
      {"an older one added after the newest", {{2, 2, 0}, {1, 1, 9}}, {2, 3, 1}, 3},
      {"the newest without its parameter file", {{3, 1, 0}, {4, 1, 5}}, {3, 4}, 0},
  };
  const bool dontRead = Writing::DontReadParameters;
  Writing::DontReadParameters = false;
  int row = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const fs::path start = dir_ / ("row" + std::to_string(++row));
    fs::create_directory(start);
    for (const Writer& w : r.writers) {
      const int status = Run(w.first, w.recordings, w.killAt, start);
      ASSERT_TRUE(w.killAt == 0 ? WIFEXITED(status) && WEXITSTATUS(status) == 0
                                : WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
          << status;
    }
    Init_DC::i_end = -7;  // what the settings hold before the start
    const std::vector<std::string> told = StartIn(start);
    std::vector<std::string> listed;
    for (int n : r.listed) {
      listed.push_back(TraceOf(n));
      listed.push_back(TraceFormat::ParFileNameOf(listed.back()));
    }
    EXPECT_EQ(ListLines(), listed);
    EXPECT_EQ(Init_DC::i_end.load(), r.settingsOf == 0 ? -7 : KilledWriter::TraceLines(r.settingsOf) - 1);
    const std::string last = TraceOf(r.listed.back());
    const std::string settingsSaid =
        r.settingsOf == 0
            ? "The parameter file \"" + TraceFormat::ParFileNameOf(last) + "\" of the last recording, \"" +
                  last + "\", is missing; the main window keeps its settings."
        : r.settingsOf != r.listed.back()
            ? "The settings are those of \"" + TraceOf(r.settingsOf) +
                  "\", the last recording made, not of \"" + last +
                  "\", which ends \"ListOfFiles\" because it was added there later."
            : "";
    if (settingsSaid.empty()) {
      for (const std::string& m : told) EXPECT_EQ(m.find("settings"), std::string::npos) << m;
    } else {
      ASSERT_FALSE(told.empty());
      EXPECT_EQ(told.back(), settingsSaid);
    }
    fs::current_path(dir_);
  }
  Writing::DontReadParameters = dontRead;
}

// Whole recordings the list does not name are added oldest first, by the time of day in their names (the
// names alone would put 0_0_10 before 0_0_8), after the lines already there; one without its ".par" among
// them, with a word on its parameters. A trace whose ".par" tells another length, one cut short, or one
// without its ".par" whose last line is cut, stays out and is named with what does not agree.
TEST_F(KilledWriterTest, UnlistedWholeRecordingsAreAddedOldestFirstAndDisagreeingOnesNamed) {
  ASSERT_EQ(Run(8, 7, 0), 0);  // traces 8 to 14
  fs::current_path(Cell());
  std::vector<std::string> trace(15);
  for (int n = 8; n <= 14; ++n) trace[n] = TraceOf(n);
  // Trace 12, 70000 samples long, gets the ".par" of trace 10; trace 13 loses its last line; trace 9 loses
  // its
  // ".par"; trace 14 loses its ".par" and half its last line; a copy of trace 8 without a ".par" is named as
  // a "Dynamic VC" trace, which would hold ModelV.
  fs::copy_file(TraceFormat::ParFileNameOf(trace[10]), TraceFormat::ParFileNameOf(trace[12]),
                fs::copy_options::overwrite_existing);
  std::string text = ReadText(trace[13]);
  text.erase(text.rfind("\r\n", text.size() - 3) + 2);
  WriteText(trace[13], text);
  for (int n : {9, 14}) fs::remove(TraceFormat::ParFileNameOf(trace[n]));
  text = ReadText(trace[14]);
  text.erase(text.size() - 36);  // the line keeps t, V and Icom
  WriteText(trace[14], text + "\r\n");
  const std::string vc = "0_0_15_trace15_Err0.VC";
  fs::copy_file(trace[8], vc);
  ASSERT_TRUE(Reading::WriteListOfFilesLines({trace[11], TraceFormat::ParFileNameOf(trace[11])}).IsDone());

  const std::vector<std::string> told = StartIn(dir_);
  std::vector<std::string> expected = {trace[11], TraceFormat::ParFileNameOf(trace[11])};
  for (int n : {8, 9, 10}) {
    expected.push_back(trace[n]);
    expected.push_back(TraceFormat::ParFileNameOf(trace[n]));
  }
  EXPECT_EQ(ListLines(), expected);
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0], "Recordings on disk that \"ListOfFiles\" did not name were added to it: \"" + trace[8] +
                         "\", \"" + trace[9] + "\", \"" + trace[10] + "\".");
  EXPECT_EQ(told[1],
            "\"" + trace[9] + "\" is listed without its parameters: its parameter file \"" +
                TraceFormat::ParFileNameOf(trace[9]) +
                "\" is missing, so it is read with the parameters in force (those last loaded or set), "
                "not its own.");
  EXPECT_EQ(told[2],
            "Trace files that \"ListOfFiles\" does not name are not whole recordings and stay out of it: \"" +
                trace[12] + "\": it holds 70000 samples where its parameter file says 200; \"" + trace[13] +
                "\": it holds 199 samples where its parameter file says 200; \"" + trace[14] +
                "\": Trace file \"" + trace[14] + "\", line 200: 3 numbers where 6 to 9 are expected; \"" +
                vc + "\": its lines hold 6 numbers where a \".VC\" trace writes 7 or 9.");
  EXPECT_TRUE(StartIn(dir_).size() == 1u);
  EXPECT_EQ(ListLines(), expected);
}

}  // namespace
