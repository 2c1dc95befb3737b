#pragma once
// The ".par" file that accompanies every recording: 88 keys, each a key line followed by a value line, CR LF.
// Reading is positional (key texts are skipped, never compared); the keys after the 54th are optional so that
// older, shorter files still read.
#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "FileResult.h"

namespace ReadWrite_pars {

// Done: written, or read and committed. Missing (reading only): no file of that name, nothing changed, no
// message. Failed: nothing changed (reading) or the old file is untouched (writing); the message names the
// file and the key.
struct ParFileResult : Files::Result {
  int keyNumber = 0;  // 1-based key the failure concerns, 0 when none
};

// Writes the 176 lines from the current globals into a temporary file beside FileName and renames it over
// FileName. A non-finite value or a string with a line break is refused before anything is written.
[[nodiscard]] ParFileResult WriteParameterFile(const std::string& FileName);

// Reads FileName into the globals and records. A missing file changes nothing (Missing). A file that ends
// before its 54 required keys, or holds a malformed or non-finite value, changes nothing (Failed, naming the
// key).
[[nodiscard]] ParFileResult ReadParameterFile(const std::string& FileName);

// The same two on text in memory, for callers that hold the file already.
[[nodiscard]] ParFileResult FormatParameterText(std::string& out);
[[nodiscard]] ParFileResult ParseParameterText(std::string_view text);

// ---- The key table
// --------------------------------------------------------------------------------------------

enum class ParKind { Real, Integer, Text };

enum class ParOnRead {
  Required,
  RequiredDiscarded,  // read and checked, the field keeps its value (dt_draw)
  AbsentUnchanged,
  AbsentMinus13,    // CC.TypeOfInputIndex
  AbsentStartStim,  // t_StartStim of the same file
  AbsentEndStim,    // t_EndStim of the same file
};

struct ParKeyDescriptor {
  std::string_view key;  // with its "="
  ParKind kind;
  int width;   // field width (0 for text)
  int blanks;  // blanks before the field
  bool trailingBlank;
  ParOnRead onRead;
  // Exactly one of these points at the field.
  double* real = nullptr;
  std::int32_t* integer = nullptr;
  std::atomic<std::int32_t>* atomicInteger = nullptr;
  std::string* text = nullptr;
};

inline constexpr int kParKeyCount = 88;
inline constexpr int kParRequiredKeys = 54;
inline constexpr int kParDecimals = 3;

std::span<const ParKeyDescriptor> ParameterKeys();

// ---- Values taken at one moment
// ------------------------------------------------------------------------------

// The values of the keys as they stood when captured, in the file's order: a recording's ".par" describes the
// settings its trace started with, whatever changed the globals while it ran.
struct ParValue {
  double real = 0;
  std::int32_t integer = 0;
  std::string text;
};
struct ParValues {
  std::array<ParValue, kParKeyCount> values{};
  // Sets the key whose field is `field` (the trace's last sample index is known only when it is written).
  void SetInteger(const std::atomic<std::int32_t>* field, std::int32_t value);
  // The value of the key whose field is `field` (an integer field, plain or atomic; a real field); 0 for a
  // field that is no key's.
  std::int32_t Integer(const void* field) const;
  double Real(const double* field) const;
};
[[nodiscard]] ParValues CaptureParameterValues();
[[nodiscard]] ParFileResult FormatParameterText(std::string& out, const ParValues& values);
[[nodiscard]] ParFileResult WriteParameterFile(const std::string& FileName, const ParValues& values);
// ParseParameterText into `values` instead of the globals: the keys the text gives are set, the others keep
// what `values` held. On failure `values` is unchanged.
[[nodiscard]] ParFileResult ParseParameterValues(std::string_view text, ParValues& values);

// ---- Whole-file replacement
// -----------------------------------------------------------------------------------

// Writes `contents` to a temporary name in the directory of `path`, flushes it and renames it over `path`, so
// a crash leaves either the old file or the new one. Failed leaves `path` untouched; the message does not
// name the file (FileSafety::ReplaceFileWhole).
Files::Result ReplaceFileWhole(const std::string& path, std::string_view contents);

}  // namespace ReadWrite_pars
