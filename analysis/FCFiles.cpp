/*
 * Writes and reads the space-separated rows of numbers in the analysis files, and replaces or
 * deletes those files. Every failure is told through FCOptions::Warn.
 */
#include "FCFiles.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "FCOptions.h"
#include "platform/text/TextNumbers.h"
#include "recordings/ReadWrite_pars.h"

namespace FCFiles {

bool AppendRow(std::string& out, std::span<const double> values) {
  // Every value is checked before any is appended, so a refused row leaves out unchanged.
  for (double v : values)
    if (!std::isfinite(v)) return false;
  for (std::size_t j = 0; j < values.size(); ++j) {
    if (j > 0) out += ' ';
    TextNumbers::AppendFixed(out, values[j], kWidth, kDecimals);
  }
  out += TextNumbers::kEol;
  return true;
}

// Reads at most values.size() numbers and ignores the rest of the line; −1 means a token that is
// not a number, and an empty line gives 0.
int ParseRow(std::string_view line, std::span<double> values) {
  const char* p = line.data();
  const char* end = p + line.size();
  int count = 0;
  for (double& v : values) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    if (p == end) break;
    if (!TextNumbers::NextDouble(p, end, v)) return -1;
    ++count;
  }
  return count;
}

std::string Where(std::string_view file, std::size_t line) {
  std::string s = "\"";
  s += file;
  s += "\", line ";
  TextNumbers::AppendInt(s, static_cast<long long>(line));
  return s;
}

bool Rewrite(const std::string& path, std::string_view contents) {
  const Files::Result written = ReadWrite_pars::ReplaceFileWhole(path, contents);
  if (written.IsDone()) return true;
  FCOptions::Warn("\"" + path + "\" " + written.message + "; the old file is kept.");
  return false;
}

bool Remove(const std::string& path) {
  std::error_code ec;
  // std::filesystem::remove sets no error for a missing file, so a file that does not exist counts
  // as removed.
  std::filesystem::remove(path, ec);
  if (!ec) return true;
  FCOptions::Warn("\"" + path + "\" cannot be deleted (" + ec.message() + ").");
  return false;
}

}  // namespace FCFiles
