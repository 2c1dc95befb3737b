#pragma once
// What keeps files whole when processes crash, lose power or write one directory at once: the temporary
// names of whole-file writes and the removal of those a dead writer left, the sync of a directory after a
// rename, and the advisory lock around every read-change-rewrite of a shared file. POSIX; no Qt.
#include <sys/types.h>  // ssize_t

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "FileResult.h"

#include "FileResult.h"

#include "FileResult.h"

namespace FileSafety {

// The temporary name a write of `path` goes through before its rename: `path` + ".tmp" + the writer's process
// id + "_" + a count, so that no two writes, of one process or of two, ever share one.
std::string TemporaryNameFor(const std::string& path);

// Whether the file name `name` is a temporary of ours (see TemporaryNameFor); `pid` is then its writer's,
// or 0 for the older form "<trace file>.tmp" that carried none.
bool IsTemporaryName(std::string_view name, long& pid);

// Removes from `directory` every temporary of ours whose writing process no longer runs (a write killed
// midway leaves its temporary behind); temporaries of this process and of running ones stay. Failed, with
// nothing removed, when the directory cannot be listed whole.
Files::Result RemoveLeftoverTemporaries(const std::string& directory = ".");

// Flushes the directory holding `path` (a name in the current directory when it has no directory part), so
// that a rename into it survives a power cut. False when the system refuses.
bool SyncDirectoryOf(const std::string& path);

// Creates or replaces `path` whole: `contents` to a temporary name beside it, synced, renamed over `path`,
// the directory synced. Failed leaves `path` untouched; the message says what went wrong ("cannot be written
// (No space left on device)") without naming the file, for the caller's sentence.
Files::Result ReplaceFileWhole(const std::string& path, std::string_view contents);

// Writes all of `data` to `fd`, again after an interruption or a short write. Returns 0, or the errno of the
// first failure ("No space left on device" must reach the user as such, not whatever a later call left).
int WriteAll(int fd, std::string_view data);

// The write(2) that WriteAll makes; tests set it to fail as a full disk does. Unset in the programs.
extern std::function<ssize_t(int fd, const void* data, std::size_t size)> WriteHook;

// Moves the synced temporary `temp` to `path` unless `path` exists; false (temp left in place) when it does
// or the system refuses, with errno set. Then syncs the directory.
bool MoveIntoPlaceNoReplace(const std::string& temp, const std::string& path);

// An exclusive advisory lock (flock) on the lock file `lockPath`, held for the object's life; it blocks until
// the lock is free. Locks of one thread nest: an inner one is free and answers as the outer one did. A lock
// file this user may only read (another user made it) is locked through a read-only descriptor, which flock
// takes as well. Where the lock cannot be had at all (the file can be neither made nor opened, or the file
// system refuses the lock) the lock is not Held and State says why: the work it guards must not go ahead.
class ExclusiveLock {
 public:
  explicit ExclusiveLock(const std::string& lockPath);
  ~ExclusiveLock();
  ExclusiveLock(const ExclusiveLock&) = delete;
  ExclusiveLock& operator=(const ExclusiveLock&) = delete;
  bool Held() const { return state_.IsDone(); }
  // Done while held; Failed with the lock file's name and the system's reason.
  const Files::Result& State() const { return state_; }

 private:
  int fd_ = -1;
  bool nested_ = false;
  Files::Result state_;
};

// Removes the file `path`; a directory in its place is refused, never removed. Done also when nothing of that
// name is there; Failed with the file's name and the system's reason.
Files::Result RemoveFile(const std::string& path);

// Faults the tests make happen where the system would only rarely, or never for root, whom no permission
// stops: all unset in the programs.
struct Faults {
  // An errno for the open(2) of the lock file `path` with `flags` to fail with; 0: open it.
  std::function<int(const std::string& path, int flags)> LockOpenError{};
  // An errno for the flock(2) of the lock file `path` to fail with; 0: lock it.
  std::function<int(const std::string& path)> LockError{};
  // An errno for the removal of `path` to fail with; 0: remove it.
  std::function<int(const std::string& path)> RemoveError{};
};
extern Faults TestFaults;

// Called at the points of a whole-file write where a crash would matter most ("temporary created", "data
// written", "synced", "renamed"); tests set it to stop a writer there. Unset in the programs.
extern std::function<void(std::string_view point)> WritePointHook;
void AtWritePoint(std::string_view point);

}  // namespace FileSafety
