#pragma once
// Bytes in memory as a read-only FILE*, for the parsers that read open files.
#include <cstdio>
#include <memory>
#include <string_view>

namespace FuzzSupport {

struct FileCloser {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using MemoryFile = std::unique_ptr<std::FILE, FileCloser>;

// Null for empty text: fmemopen refuses a buffer of no bytes.
inline MemoryFile OpenMemory(std::string_view text) {
  if (text.empty()) return nullptr;
  return MemoryFile(fmemopen(const_cast<char*>(text.data()), text.size(), "rb"));
}

}  // namespace FuzzSupport
