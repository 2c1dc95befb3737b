#pragma once
// One value of a ".par" file, as a test reads it: the line after the key line, without its blanks.
#include <fstream>
#include <string>
#include <string_view>

// The value under `key` (written with its "=", e.g. "Icom_offset="), or "(no key)" when the file lacks it.
inline std::string ParFileValue(const std::string& path, std::string_view key) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  const auto trimmed = [](std::string s) {
    const std::size_t first = s.find_first_not_of(" \r\n");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \r\n") - first + 1);
  };
  while (std::getline(in, line))
    if (trimmed(line) == key) return std::getline(in, line) ? trimmed(line) : std::string();
  return "(no key)";
}
