/*
 * Reads outside files only after checking what they are. LookAndOpen runs stat, checks the result
 * with a caller's accept function, opens without blocking, and then runs the same check again with
 * fstat on the open descriptor, so the check applies to what was actually opened. Open wraps the
 * descriptor in an InputFile, which ReadWhole drains in 64 KiB chunks. ListDirectory uses the same
 * look-and-open step before reading entries. TestFaults hooks can inject open errors, swap files
 * between look and open, and force EIO at a chosen byte or entry count.
 */
#include "FileReading.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

namespace FileReading {

Faults TestFaults;

namespace {

// Building the message allocates and so can throw; the fixed text keeps every function here
// noexcept.
std::string SystemReason(int error) {
  try {
    return std::generic_category().message(error);
  } catch (...) {
    return "system error";
  }
}

// Why a path that is there is no file to read; empty for a regular file.
std::string NotAFile(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return SystemReason(EISDIR);
  // Opening a pipe could wait for a writer, and a device could be anything from a terminal to a tape.
  if (S_ISFIFO(st.st_mode)) return "Is a named pipe, not a file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "Is a device, not a file";
  if (S_ISSOCK(st.st_mode)) return "Is a socket, not a file";
  return "Is not a regular file";
}

Files::Result Missing() {
  return Files::Result::Missing(SystemReason(ENOENT));
}

// Looks at `path`, then opens it with `flags` when `accept` finds nothing wrong with what is there; `st`
// describes what was opened. Returns the descriptor (`result` Done), or -1 with `result` saying why.
template <typename Accept>
int LookAndOpen(const std::string& path, int flags, Accept accept, struct stat& st, Files::Result& result) {
  // stat follows symbolic links, so a link to a regular file is accepted and a dangling link is
  // reported as missing.
  if (::stat(path.c_str(), &st) != 0) {
    const int e = errno;
    result = e == ENOENT ? Missing() : Files::Result::Failed(SystemReason(e));
    return -1;
  }
  if (std::string why = accept(st); !why.empty()) {
    result = Files::Result::Failed(std::move(why));
    return -1;
  }
  if (TestFaults.BetweenLookAndOpen) TestFaults.BetweenLookAndOpen(path);
  int fd = -1;
  // A nonzero injected errno replaces the open, so no descriptor exists and the failure branch
  // below reports it.
  if (const int injected = TestFaults.OpenError ? TestFaults.OpenError(path) : 0) {
    errno = injected;
  } else {
    // O_NONBLOCK stops the open from waiting on a pipe that was swapped in after the look, and
    // EINTR retries it.
    do fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) {
    const int e = errno;
    // A name gone since it was looked at is missing, as if it had never been there.
    result = e == ENOENT ? Missing() : Files::Result::Failed(SystemReason(e));
    return -1;
  }
  // What was looked at may have been replaced before the open: what counts is what was opened.
  std::string why = ::fstat(fd, &st) != 0 ? SystemReason(errno) : accept(st);
  if (!why.empty()) {
    ::close(fd);
    result = Files::Result::Failed(std::move(why));
    return -1;
  }
  result = Files::Result::Ok();
  return fd;
}

long long FailReadAt(const std::string& path) {
  return TestFaults.FailReadAt ? TestFaults.FailReadAt(path) : -1;
}

}  // namespace

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(other.size_),
      offset_(other.offset_),
      failAt_(other.failAt_),
      reason_(std::move(other.reason_)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    offset_ = other.offset_;
    failAt_ = other.failAt_;
    reason_ = std::move(other.reason_);
  }
  return *this;
}

std::size_t InputFile::Read(char* buffer, std::size_t n) noexcept {
  std::size_t got = 0;
  // reason_ persists, so after a failure every later Read returns 0 and Failed() stays true.
  while (got < n && reason_.empty() && fd_ >= 0) {
    std::size_t want = n - got;
    if (failAt_ >= 0) {
      if (offset_ >= failAt_) {
        reason_ = SystemReason(EIO);
        break;
      }
      // The read is cut so the offset lands exactly on failAt_. With failAt_ 100, offset 60 and n
      // 4096, want becomes 40; the next pass sees offset 100 and records EIO.
      want = std::min<std::size_t>(want, static_cast<std::size_t>(failAt_ - offset_));
    }
    const ssize_t r = ::read(fd_, buffer + got, want);
    if (r < 0) {
      if (errno == EINTR) continue;
      reason_ = SystemReason(errno);
      break;
    }
    // End of file leaves reason_ empty, which is how Failed() tells a short read at the end apart
    // from an error.
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
    offset_ += r;
  }
  return got;
}

Opened Open(const std::string& path) noexcept {
  Opened out;
  struct stat st {};
  const int fd = LookAndOpen(path, O_RDONLY, NotAFile, st, out);
  if (fd < 0) return out;
  out.file.fd_ = fd;
  // A zero or negative st_size leaves Size() at 0; larger sizes are capped at 2^40 bytes, so
  // ReadWhole's reserve stays bounded.
  if (st.st_size > 0) out.file.size_ = static_cast<std::size_t>(std::min<off_t>(st.st_size, off_t{1} << 40));
  out.file.failAt_ = FailReadAt(path);
  return out;
}

Files::Result ReadWhole(const std::string& path, std::string& text) noexcept {
  text.clear();
  Opened f = Open(path);
  if (!f.IsDone()) return {f.status, std::move(f.message)};
  try {
    text.reserve(f.file.Size());
    char buffer[1 << 16];
    for (std::size_t got; (got = f.file.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  } catch (const std::bad_alloc&) {
    // Swapping with an empty string frees the capacity, which clear() would keep.
    std::string().swap(text);
    return Files::Result::Failed("Does not fit in memory");
  }
  if (f.file.Failed()) {
    std::string().swap(text);
    return Files::Result::Failed(f.file.Reason());
  }
  return Files::Result::Ok();
}

Files::Result ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) noexcept {
  entries.clear();
  auto notADirectory = [](const struct stat& st) {
    return S_ISDIR(st.st_mode) ? std::string() : SystemReason(ENOTDIR);
  };
  Files::Result result;
  struct stat st {};
  const int fd = LookAndOpen(path, O_RDONLY | O_DIRECTORY, notADirectory, st, result);
  if (fd < 0) return result;
  // On success, fdopendir takes over the descriptor and closedir closes it; on failure it is still
  // ours to close.
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    const int e = errno;
    ::close(fd);
    return Files::Result::Failed(SystemReason(e));
  }
  const long long failAt = FailReadAt(path);
  int error = 0;
  try {
    for (long long count = 0;; ++count) {
      if (failAt >= 0 && count >= failAt) {
        error = EIO;
        break;
      }
      // readdir returns null both at the end and on error; only a reset errno tells the two apart.
      errno = 0;
      const dirent* e = ::readdir(dir);
      if (!e) {
        error = errno;
        break;
      }
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      bool isDirectory = e->d_type == DT_DIR;
      // With flag 0, fstatat follows the link, so a link to a directory counts as a directory and
      // a broken link does not.
      if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
        struct stat target {};
        isDirectory = ::fstatat(::dirfd(dir), e->d_name, &target, 0) == 0 && S_ISDIR(target.st_mode);
      }
      entries.push_back({name, isDirectory});
    }
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  ::closedir(dir);
  if (error != 0) {
    entries.clear();
    return Files::Result::Failed(SystemReason(error));
  }
  return Files::Result::Ok();
}

}  // namespace FileReading
