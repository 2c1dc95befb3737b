#pragma once
// The one way files from outside are read: recordings, their lists and parameters, the other laboratory's
// tables, the calibration and estimate tables, and the listing of a data directory. A path is looked at
// before it is opened, and only a regular file is opened, without blocking: a directory, a named pipe or a
// device in a file's place is refused with a reason instead of ending the program or waiting for a writer
// that never comes. Nothing here throws; every failure comes back as a reason for the user.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "FileResult.h"

namespace FileReading {

struct Opened;

// A regular file open for reading. Reads behave as fread: fewer bytes than asked for mean the end of the file
// or a read error, which Failed() tells apart.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  explicit operator bool() const { return fd_ >= 0; }
  std::size_t Read(char* buffer, std::size_t n) noexcept;
  bool Failed() const { return !reason_.empty(); }
  // Why the last read failed, in the system's words ("Input/output error").
  const std::string& Reason() const { return reason_; }
  // The size when it was opened, which keeps the buffers of small files small; 0 when unknown.
  std::size_t Size() const { return size_; }

 private:
  friend Opened Open(const std::string& path) noexcept;
  int fd_ = -1;
  std::size_t size_ = 0;
  long long offset_ = 0;
  long long failAt_ = -1;
  std::string reason_;
};

// Here, below the readers that name the file, `message` is the system's reason alone ("No such file or
// directory"), for the reader's own sentence.
struct Opened : Files::Result {
  Opened() : Files::Result{Files::Status::Failed, {}} {}
  InputFile file;  // open when Done
};

// Missing: nothing of that name (also a name that vanished between the look and the open).
Opened Open(const std::string& path) noexcept;

// The whole file into `text` (left empty unless Done); the message as Open's.
Files::Result ReadWhole(const std::string& path, std::string& text) noexcept;

struct DirectoryEntry {
  std::string name;
  bool directory = false;  // a directory, or a link to one
};
// The entries of directory `path` other than "." and "..", in the order the system gives them. A listing
// that fails part-way is Failed, never a shorter list. The message as Open's.
Files::Result ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) noexcept;

// Faults the tests make happen where the system would only rarely: all unset in the programs.
struct Faults {
  // An errno for the open of `path` to fail with (0: open it). The tests run as root, whom no permission
  // stops.
  std::function<int(const std::string& path)> OpenError{};
  // Runs between looking at `path` and opening it: a test replaces the file there.
  std::function<void(const std::string& path)> BetweenLookAndOpen{};
  // Where the reading of `path` fails with EIO, in bytes (entries for a directory); -1: nowhere.
  std::function<long long(const std::string& path)> FailReadAt{};
};
extern Faults TestFaults;

}  // namespace FileReading
