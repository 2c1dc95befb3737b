// The ".par" reader: the text parser, and the file reader on the same bytes; both must agree, and what they
// accept must write out again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "recordings/AcqStateReset.h"
#include "recordings/ReadWrite_pars.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzSupport::EnterScratchDirectory();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ResetAcquisitionState();
  const ReadWrite_pars::ParFileResult parsed = ReadWrite_pars::ParseParameterText(text);
  std::string written;
  if (!parsed.IsFailed() && ReadWrite_pars::FormatParameterText(written).IsFailed()) std::abort();

  FuzzSupport::WriteFile("f.par", text);
  ResetAcquisitionState();
  const ReadWrite_pars::ParFileResult read = ReadWrite_pars::ReadParameterFile("f.par");
  if (read.IsFailed() != parsed.IsFailed()) std::abort();
  std::string again;
  if (!read.IsFailed() && (ReadWrite_pars::FormatParameterText(again).IsFailed() || again != written))
    std::abort();
  return 0;
}
