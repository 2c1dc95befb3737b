#pragma once
// The row form shared by the firing-clamp tables ("I_G_VT_dV_subV_PulseV_PulseDur.dat", "True_I_G(t).dat",
// "TrueAndEstimated_I_G.dat"): numbers 8 wide with 3 decimals, one blank between them, CR LF at the end.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace FCFiles {

inline constexpr int kWidth = 8;
inline constexpr int kDecimals = 3;

// Appends one row; false, with nothing appended, when a value is not finite.
bool AppendRow(std::string& out, std::span<const double> values);

// The leading numbers of a line, at most values.size(); the rest of the line is not looked at. The count
// read, or -1 when a token among them is not a finite number.
int ParseRow(std::string_view line, std::span<double> values);

// "\"name\", line n" for messages.
std::string Where(std::string_view file, std::size_t line);

// Rewrites `path` whole; false, with a warning naming the file, when it could not be (the old file stays).
bool Rewrite(const std::string& path, std::string_view contents);
// Deletes `path` if it is there; false, with a warning, when it is there and cannot be deleted.
bool Remove(const std::string& path);

}  // namespace FCFiles
