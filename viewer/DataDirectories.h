#pragma once
// The viewer's list of data directories: every directory entered as the data directory, most recent first,
// at most kMost of them, kept in the user's settings so that the directory box offers them at the next start
// (of either program: both show the viewer's box).
#include <cstddef>
#include <string>
#include <vector>

namespace DataDirectories {

inline constexpr std::size_t kMost = 29;

// The list as last kept.
std::vector<std::string> Load();
// `directory` to the front of the kept list (moved there when it is already in it), the list cut at kMost
// and kept; the new list. Another Tracedeck or Clampdeck running meanwhile keeps its entries too.
std::vector<std::string> Remember(const std::string& directory);

}  // namespace DataDirectories
