// A program writing recordings killed with SIGKILL at twenty points of its writes: no file under a final name
// is ever half written, "ListOfFiles" is always one whole version, and the next start leaves no temporary.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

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
  // Runs the writer program; its wait status.
  int Run(int firstTrace, int recordings, long killAt) {
    const std::string args[] = {dir_.string(), std::to_string(firstTrace), std::to_string(recordings),
                                std::to_string(killAt)};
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

  fs::path Cell() const {
    const Writing::Date d = KilledWriter::kDate;
    return dir_ / (std::to_string(d.year) + "_" + std::to_string(d.month) + "_" + std::to_string(d.day)) /
           "Cell_1";
  }

  // Every file of the cell directory under its final name is whole; the list is a whole version that keeps
  // every line of the one before. Returns the list's lines.
  std::vector<std::string> CheckCell(const std::vector<std::string>& listBefore) {
    fs::current_path(Cell());
    std::vector<std::string> lines;
    std::string error;
    if (Exists("ListOfFiles")) {
      const std::string text = ReadText("ListOfFiles");
      EXPECT_TRUE(text.empty() || text.ends_with("\r\n")) << "a cut list";
      EXPECT_TRUE(Reading::ReadListOfFilesLines(lines, error)) << error;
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
        EXPECT_EQ(r.status, TraceFormat::ReadStatus::Done) << name << ": " << r.message;
        EXPECT_EQ(r.lastIndex, KilledWriter::TraceLines(number) - 1) << "a half trace " << name;
        EXPECT_EQ(Icom[static_cast<std::size_t>(r.lastIndex)], number) << name;
      } else if (TraceFormat::IsParFileName(name)) {
        const ReadWrite_pars::ParFileResult r = ReadWrite_pars::ReadParameterFile(name);
        EXPECT_EQ(r.status, ReadWrite_pars::ParStatus::Done) << name << ": " << r.message;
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

  void TearDown() override {
    ResetAcquisitionState();
    ScratchDirectory::TearDown();
  }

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
    // The next start, writing nothing.
    const int restart = Run(first, 0, 0);
    ASSERT_TRUE(WIFEXITED(restart) && WEXITSTATUS(restart) == 0) << restart;
    EXPECT_EQ(Temporaries(), 0);
  }
  EXPECT_GT(temporariesLeft, 0);  // the kills did land inside writes
  EXPECT_GT(list.size(), 0u);
}

}  // namespace
