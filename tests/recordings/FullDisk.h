#pragma once
// A disk with `room` bytes left, in place of write(2) while the object lives: the write that reaches the end
// takes what fits, the next fails with ENOSPC, as a full file system does.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "recordings/FileSafety.h"

class FullDisk {
 public:
  explicit FullDisk(std::size_t room) : room_(room) {
    FileSafety::WriteHook = [this](int fd, const void* data, std::size_t size) -> ssize_t {
      if (room_ == 0) {
        errno = ENOSPC;
        return -1;
      }
      const std::size_t n = std::min(size, room_);
      const ssize_t written = ::write(fd, data, n);
      if (written > 0) room_ -= static_cast<std::size_t>(written);
      return written;
    };
  }
  ~FullDisk() { FileSafety::WriteHook = nullptr; }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  std::size_t room_;
};
