#pragma once
// The lines of the texts EngineSinks::Warning received (each drain sends its lines joined by "\n").
#include <string>
#include <vector>

inline std::vector<std::string> WarningLines(const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  for (const std::string& text : texts) {
    std::size_t from = 0;
    for (std::size_t to; (to = text.find('\n', from)) != std::string::npos; from = to + 1)
      lines.push_back(text.substr(from, to - from));
    lines.push_back(text.substr(from));
  }
  return lines;
}
