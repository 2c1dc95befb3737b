#include "FileSafety.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>  // renameat2
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "FileReading.h"
#include "TraceFormat.h"

namespace FileSafety {

std::function<void(std::string_view point)> WritePointHook;
std::function<ssize_t(int fd, const void* data, std::size_t size)> WriteHook;
Faults TestFaults;

void AtWritePoint(std::string_view point) {
  if (WritePointHook) WritePointHook(point);
}

std::string TemporaryNameFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

namespace {

bool AllDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

bool ProcessRuns(long pid) {
  if (pid <= 0) return false;
  if (pid == static_cast<long>(::getpid())) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

bool IsTemporaryName(std::string_view name, long& pid) {
  constexpr std::string_view kTmp = ".tmp";
  const std::size_t at = name.rfind(kTmp);
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view tail = name.substr(at + kTmp.size());
  if (tail.empty()) {
    if (!TraceFormat::IsTraceFileName(name.substr(0, at))) return false;
    pid = 0;
    return true;
  }
  const std::size_t bar = tail.find('_');
  if (bar == std::string_view::npos || !AllDigits(tail.substr(0, bar)) || !AllDigits(tail.substr(bar + 1)) ||
      bar > 9)
    return false;
  pid = std::stol(std::string(tail.substr(0, bar)));
  return true;
}

Files::Result RemoveLeftoverTemporaries(const std::string& directory) {
  namespace fs = std::filesystem;
  std::vector<FileReading::DirectoryEntry> entries;
  if (const Files::Result listing = FileReading::ListDirectory(directory, entries); !listing.IsDone())
    return Files::Result::Failed("The directory \"" + directory + "\" cannot be listed (" + listing.message +
                                 "); what writes that ended midway left there was not removed.");
  for (const FileReading::DirectoryEntry& e : entries) {
    long pid = 0;
    if (e.directory || !IsTemporaryName(e.name, pid)) continue;
    const fs::path path = fs::path(directory) / e.name;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) continue;
    // The older form names no writer; it is only ever left by a write that no longer runs.
    if (pid != 0 && ProcessRuns(pid)) continue;
    fs::remove(path, ec);
  }
  return Files::Result::Ok();
}

int WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  std::size_t left = data.size();
  while (left > 0) {
    const ssize_t n = WriteHook ? WriteHook(fd, p, left) : ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A regular file takes at least one byte or fails; nothing taken would otherwise loop for ever.
    if (n == 0) return EIO;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

bool SyncDirectoryOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  const std::string dir = parent.empty() ? std::string(".") : parent.string();
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

Files::Result ReplaceFileWhole(const std::string& path, std::string_view contents) {
  const std::string temp = TemporaryNameFor(path);
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Files::Result::Failed("cannot be created (" + std::string(std::strerror(errno)) + ")");
  AtWritePoint("temporary created");
  int err = WriteAll(fd, contents);
  AtWritePoint("data written");
  // Without the sync a crash right after the rename could leave an empty file in place of the old one.
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  AtWritePoint("synced");
  if (err == 0 && std::rename(temp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(temp.c_str());
    return Files::Result::Failed("cannot be written (" + std::string(std::strerror(err)) + ")");
  }
  AtWritePoint("renamed");
  SyncDirectoryOf(path);
  return Files::Result::Ok();
}

bool MoveIntoPlaceNoReplace(const std::string& temp, const std::string& path) {
  bool moved = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
  if (!moved && errno != EEXIST) {
    // File systems without RENAME_NOREPLACE: a hard link fails on an existing name just the same.
    moved = ::link(temp.c_str(), path.c_str()) == 0;
    if (moved) {
      ::unlink(temp.c_str());
    } else if (errno != EEXIST) {
      // Nor hard links (FAT): the check and the rename are then two steps.
      std::error_code ec;
      if (std::filesystem::exists(path, ec) || ec) {
        errno = EEXIST;
        return false;
      }
      moved = std::rename(temp.c_str(), path.c_str()) == 0;
    }
  }
  if (!moved) return false;
  AtWritePoint("renamed");
  SyncDirectoryOf(path);
  return true;
}

namespace {

// The lock this thread holds, and what taking it gave, for the locks nested in it.
thread_local std::string heldLock;
thread_local Files::Result heldState;

int OpenLockFile(const std::string& path, int flags) {
  if (const int injected = TestFaults.LockOpenError ? TestFaults.LockOpenError(path, flags) : 0) {
    errno = injected;
    return -1;
  }
  return ::open(path.c_str(), flags | O_CLOEXEC, 0666);
}

int LockFile(const std::string& path, int fd) {
  if (const int injected = TestFaults.LockError ? TestFaults.LockError(path) : 0) {
    errno = injected;
    return -1;
  }
  return ::flock(fd, LOCK_EX);
}

}  // namespace

ExclusiveLock::ExclusiveLock(const std::string& lockPath) {
  if (!heldLock.empty()) {
    nested_ = true;
    state_ = heldState;
    return;
  }
  fd_ = OpenLockFile(lockPath, O_RDWR | O_CREAT);
  if (fd_ < 0) {
    // The first refusal says more than the second: a file that could not be made is then missing as well.
    const int refused = errno;
    fd_ = OpenLockFile(lockPath, O_RDONLY);
    if (fd_ < 0) {
      state_ = Files::Result::Failed("The lock file \"" + lockPath + "\" cannot be opened (" +
                                     std::strerror(refused) + ").");
    }
  }
  while (fd_ >= 0 && LockFile(lockPath, fd_) != 0) {
    if (errno == EINTR) continue;
    state_ = Files::Result::Failed("The lock file \"" + lockPath + "\" cannot be locked (" +
                                   std::strerror(errno) + ").");
    ::close(fd_);
    fd_ = -1;
  }
  heldLock = lockPath;
  heldState = state_;
}

ExclusiveLock::~ExclusiveLock() {
  if (nested_) return;
  heldLock.clear();
  heldState = {};
  if (fd_ >= 0) ::close(fd_);
}

Files::Result RemoveFile(const std::string& path) {
  int error = TestFaults.RemoveError ? TestFaults.RemoveError(path) : 0;
  // unlink, not remove: a directory standing where a recording's file was is never emptied or taken away.
  if (error == 0 && ::unlink(path.c_str()) != 0) error = errno;
  if (error == 0 || error == ENOENT) return Files::Result::Ok();
  return Files::Result::Failed("\"" + path + "\" cannot be deleted (" + std::strerror(error) + ").");
}

}  // namespace FileSafety
