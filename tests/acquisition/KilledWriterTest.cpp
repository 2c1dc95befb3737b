// A program writing recordings killed with SIGKILL at twenty points of its writes: no file under a final name
// is ever half written, "ListOfFiles" is always one whole version, and the next start leaves no temporary.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "acquisition/UnlistedRecordings.h"
#include "acquisition/Writing.h"
#include "helpers/KilledWriter.h"
#include "recordings/AcqStateReset.h"
#include "recordings/FileSafety.h"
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

  // Every file of the cell directory under its final name is whole; the list is a whole version that keeps
  // every line of the one before. Returns the list's lines.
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
        EXPECT_TRUE(Exists(p.par)) << p.par;
      }
    }
    for (const auto& entry : fs::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      long pid = 0;
      std::int32_t number = 0;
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

  static constexpr std::size_t kCapacity = 70000;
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
      if (TraceFormat::IsTraceFileName(name) && UnlistedRecordings::WhyNotWhole(name).empty()) {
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
// recording is twelve points: four for each file). A recording whose files are both whole but which the list
// does not name is listed by the start; one without its ".par" is named and left out; a second start finds
// nothing more.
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
    } else if (point < 8) {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_NE(told[0].find("\"" + second + "\": its parameter file \"" +
                             TraceFormat::ParFileNameOf(second) + "\" is missing"),
                std::string::npos)
          << told[0];
      EXPECT_EQ(ListLines(), firstPair);
    } else {
      ASSERT_EQ(told.size(), 1u);
      EXPECT_EQ(told[0],
                "Recordings on disk that \"ListOfFiles\" did not name were added to it: \"" + second + "\".");
      EXPECT_EQ(ListLines(), bothPairs);
    }
    const std::vector<std::string> after = ListLines();
    const std::vector<std::string> again = StartIn(start);
    EXPECT_EQ(again.size(), point >= 4 && point < 8 ? 1u : 0u);
    EXPECT_EQ(ListLines(), after);
    fs::current_path(dir_);
  }
}

// Whole recordings the list does not name are added oldest first, by the time of day in their names (the
// names alone would put 0_0_10 before 0_0_8), after the lines already there. A trace whose ".par" tells
// another length, or one cut short, stays out and is named with what does not agree.
TEST_F(KilledWriterTest, UnlistedWholeRecordingsAreAddedOldestFirstAndDisagreeingOnesNamed) {
  ASSERT_EQ(Run(8, 6, 0), 0);  // traces 8 to 13
  fs::current_path(Cell());
  std::vector<std::string> trace(14);
  for (int n = 8; n <= 13; ++n) trace[n] = TraceOf(n);
  // Trace 12, 70000 samples long, gets the ".par" of trace 10; trace 13 loses its last line.
  fs::copy_file(TraceFormat::ParFileNameOf(trace[10]), TraceFormat::ParFileNameOf(trace[12]),
                fs::copy_options::overwrite_existing);
  std::string text = ReadText(trace[13]);
  text.erase(text.rfind("\r\n", text.size() - 3) + 2);
  WriteText(trace[13], text);
  ASSERT_TRUE(Reading::WriteListOfFilesLines({trace[11], TraceFormat::ParFileNameOf(trace[11])}).IsDone());

  const std::vector<std::string> told = StartIn(dir_);
  std::vector<std::string> expected = {trace[11], TraceFormat::ParFileNameOf(trace[11])};
  for (int n : {8, 9, 10}) {
    expected.push_back(trace[n]);
    expected.push_back(TraceFormat::ParFileNameOf(trace[n]));
  }
  EXPECT_EQ(ListLines(), expected);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0], "Recordings on disk that \"ListOfFiles\" did not name were added to it: \"" + trace[8] +
                         "\", \"" + trace[9] + "\", \"" + trace[10] + "\".");
  EXPECT_EQ(told[1],
            "Trace files that \"ListOfFiles\" does not name are not whole recordings and stay out of it: \"" +
                trace[12] + "\": it holds 70000 samples where its parameter file says 200; \"" + trace[13] +
                "\": it holds 199 samples where its parameter file says 200.");
  EXPECT_TRUE(StartIn(dir_).size() == 1u);
  EXPECT_EQ(ListLines(), expected);
}

}  // namespace
