#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "FullDisk.h"
#include "recordings/FileReading.h"
#include "recordings/FileSafety.h"
#include "recordings/ScratchDirectory.h"

namespace {

using namespace FileSafety;

TEST(FileSafetyNames, TemporariesByTheirForm) {
  struct Case {
    const char* name;
    bool ours;
    long pid;
  };
  const Case cases[] = {
      {"ListOfFiles.tmp123_0", true, 123},
      {"14_5_9_trace3_Err2.cc.tmp99_12", true, 99},
      {"14_5_9.par.tmp7_0", true, 7},
      {"14_5_9_trace3_Err2.cc.tmp", true, 0},  // the older form, trace files only
      {"notes.tmp", false, 0},
      {"14_5_9.par.tmp", false, 0},
      {".tmp1_2", false, 0},
      {"x.tmp12", false, 0},
      {"x.tmp_3", false, 0},
      {"x.tmp1_", false, 0},
      {"x.tmp1_2a", false, 0},
      {"x.tmp12345678901_0", false, 0},
      {"14_5_9_trace3_Err2.cc", false, 0},
  };
  for (const Case& c : cases) {
    long pid = -1;
    EXPECT_EQ(IsTemporaryName(c.name, pid), c.ours) << c.name;
    if (c.ours) {
      EXPECT_EQ(pid, c.pid) << c.name;
    }
  }
  long pid = 0;
  const std::string mine = TemporaryNameFor("ListOfFiles");
  ASSERT_TRUE(IsTemporaryName(mine, pid));
  EXPECT_EQ(pid, static_cast<long>(::getpid()));
  EXPECT_NE(TemporaryNameFor("ListOfFiles"), mine);
}

class FileSafetyFiles : public ScratchDirectory {
 protected:
  void TearDown() override {
    TestFaults = {};
    ScratchDirectory::TearDown();
  }
};

TEST_F(FileSafetyFiles, MoveIntoPlaceNeverReplaces) {
  WriteText("old.cc", "old");
  WriteText("t1", "new");
  EXPECT_FALSE(MoveIntoPlaceNoReplace("t1", "old.cc"));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(ReadText("old.cc"), "old");
  EXPECT_TRUE(Exists("t1"));
  EXPECT_TRUE(MoveIntoPlaceNoReplace("t1", "new.cc"));
  EXPECT_EQ(ReadText("new.cc"), "new");
  EXPECT_FALSE(Exists("t1"));
}

TEST_F(FileSafetyFiles, ReplaceWholeLeavesNoTemporaryAndKeepsTheOldFileOnFailure) {
  for (const char* contents : {"one", "two"}) {
    const Files::Result r = ReplaceFileWhole("list", contents);
    ASSERT_TRUE(r.IsDone()) << r.message;
  }
  EXPECT_EQ(ReadText("list"), "two");
  const Files::Result r = ReplaceFileWhole("no_such_dir/list", "x");
  EXPECT_TRUE(r.IsFailed());
  EXPECT_NE(r.message.find("cannot be created"), std::string::npos) << r.message;
  for (const auto& e : std::filesystem::directory_iterator(".")) EXPECT_EQ(e.path().filename(), "list");
}

TEST_F(FileSafetyFiles, AFullDiskIsNamedAndKeepsTheOldFile) {
  // The parameter files, "ListOfFiles" and the result files are all replaced through here.
  ASSERT_TRUE(ReplaceFileWhole("list", "old").IsDone());
  for (std::size_t room : {0, 2}) {
    FullDisk disk(room);
    const Files::Result r = ReplaceFileWhole("list", "new contents");
    EXPECT_TRUE(r.IsFailed());
    EXPECT_EQ(r.message, "cannot be written (No space left on device)");
  }
  EXPECT_EQ(ReadText("list"), "old");
  for (const auto& e : std::filesystem::directory_iterator(".")) EXPECT_EQ(e.path().filename(), "list");
}

// What a dead writer left goes only by a whole listing of its directory: a listing that fails part-way
// removes nothing and says why.
TEST_F(FileSafetyFiles, LeftoverTemporariesGoOnlyByAWholeListing) {
  const pid_t dead = ::fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
  const std::string left = "ListOfFiles.tmp" + std::to_string(dead) + "_0";
  WriteText(left, "half");
  FileReading::TestFaults.FailReadAt = [](const std::string& path) { return path == "." ? 0 : -1; };
  const Files::Result partial = RemoveLeftoverTemporaries(".");
  FileReading::TestFaults = {};
  EXPECT_TRUE(partial.IsFailed());
  EXPECT_EQ(partial.message,
            "The directory \".\" cannot be listed (Input/output error); what writes that ended midway left "
            "there was not removed.");
  EXPECT_TRUE(Exists(left));
  EXPECT_TRUE(RemoveLeftoverTemporaries(".").IsDone());
  EXPECT_FALSE(Exists(left));
}

// Whether another process could take the lock at `path` now (without waiting for it).
bool FreeForAnotherProcess(const std::string& path) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whoever made the lock file, and whatever stands in its place, the lock is either held against every other
// process or refused with the file's name and the system's reason; an inner lock of the same thread answers
// as the outer one did (it would wait for ever if it were a second lock).
TEST_F(FileSafetyFiles, ALockIsHeldOrRefusedWithItsReason) {
  const auto refuse = [](int rdwr, int rdonly) {
    return [rdwr, rdonly](const std::string&, int flags) {
      return (flags & O_ACCMODE) == O_RDWR ? rdwr : rdonly;
    };
  };
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* refusal;  // empty: held
  };
  const Case cases[] = {
      {"a lock file of our own", [] { WriteText(".lock", ""); }, ""},
      {"none yet", [] {}, ""},
      // Made by another user (0644): only reading is allowed, and flock needs no more.
      {"another user's lock file",
       [&] {
         WriteText(".lock", "");
         TestFaults.LockOpenError = refuse(EACCES, 0);
       },
       ""},
      {"a directory in its place", [] { std::filesystem::create_directory(".lock"); }, ""},
      {"neither made nor opened", [] { std::filesystem::create_symlink("no_such_directory/.lock", ".lock"); },
       "The lock file \".lock\" cannot be opened (No such file or directory)."},
      {"opened in no way", [&] { TestFaults.LockOpenError = refuse(EACCES, EACCES); },
       "The lock file \".lock\" cannot be opened (Permission denied)."},
      {"no lock to be had on it", [] { TestFaults.LockError = [](const std::string&) { return ENOLCK; }; },
       "The lock file \".lock\" cannot be locked (No locks available)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(".lock");
    c.arrange();
    {
      ExclusiveLock outer(".lock");
      ExclusiveLock inner(".lock");
      TestFaults = {};
      const bool held = !*c.refusal;
      for (const ExclusiveLock* lock : {&outer, &inner}) {
        EXPECT_EQ(lock->Held(), held);
        EXPECT_EQ(lock->State().message, c.refusal);
      }
      if (held) {
        EXPECT_FALSE(FreeForAnotherProcess(".lock"));
      }
    }
    EXPECT_TRUE(FreeForAnotherProcess(".lock") || !std::filesystem::exists(".lock"));
  }
}

}  // namespace
