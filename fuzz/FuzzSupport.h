#pragma once
// What the fuzz targets share: the input split into the files of one recording, and one scratch directory per
// process made current, since the readers address their files relative to it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace FuzzSupport {

// The line that separates the parts of one input, e.g. a trace and its ".par". The seeds are made with it.
inline constexpr std::string_view kPartSeparator = "\n#---#\n";

// The input cut at each separator into at most `count` parts; missing parts are empty.
inline std::vector<std::string_view> Parts(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const std::size_t p = rest.find(kPartSeparator);
    if (p == std::string_view::npos) break;
    parts.push_back(rest.substr(0, p));
    rest.remove_prefix(p + kPartSeparator.size());
  }
  parts.push_back(rest);
  parts.resize(count);
  return parts;
}

// A fresh directory of this process, made current on the first call and left current; removed at exit.
inline void EnterScratchDirectory() {
  static const bool entered = [] {
    namespace fs = std::filesystem;
    // Memory-backed where there is one: the readers open, sync and rename files on every input.
    std::error_code shm;
    const fs::path base = fs::is_directory("/dev/shm", shm) && ::access("/dev/shm", W_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    const fs::path dir = base / ("cd_fuzz_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    std::atexit([] {
      std::error_code ec;
      const fs::path here = fs::current_path(ec);
      if (!ec && here.filename().string().rfind("cd_fuzz_", 0) == 0) fs::remove_all(here, ec);
    });
    return true;
  }();
  (void)entered;
}

inline void WriteFile(const std::string& name, std::string_view contents) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

}  // namespace FuzzSupport
