#pragma once
// Bytes in memory as an open file, for the parsers that read open files: a memory-backed file opened through
// the programs' own file reader, so that the parsers see what they see with a file on disk.
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "recordings/FileReading.h"

namespace FuzzSupport {

struct MemoryFile {
  FileReading::InputFile file;
  explicit operator bool() const { return static_cast<bool>(file); }
  FileReading::InputFile& get() { return file; }
};

// Empty (false) when the system gives no memory file.
inline MemoryFile OpenMemory(std::string_view text) {
  MemoryFile out;
  const int fd = ::memfd_create("fuzz-input", MFD_CLOEXEC);
  if (fd < 0) return out;
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  if (written == text.size()) out.file = FileReading::Open("/proc/self/fd/" + std::to_string(fd)).file;
  ::close(fd);
  return out;
}

}  // namespace FuzzSupport
