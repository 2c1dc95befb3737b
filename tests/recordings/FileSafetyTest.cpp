#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "FullDisk.h"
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

class FileSafetyFiles : public ScratchDirectory {};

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

TEST_F(FileSafetyFiles, LocksNestWithinAThread) {
  ExclusiveLock outer(".lock");
  ASSERT_TRUE(outer.Held());
  ExclusiveLock inner(".lock");  // would wait for ever if it were a second lock
  EXPECT_TRUE(inner.Held());
}

}  // namespace
