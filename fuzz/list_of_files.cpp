// "ListOfFiles" as the programs meet it: read, a recording appended, recordings deleted by rows the input
// picks. However the list reads, the list itself and files that are no recording's are never deleted, and an
// appended recording keeps its own parameter line. Input: the list, the rows to delete (one byte each).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "recordings/AcqStateReset.h"
#include "recordings/Reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzSupport::EnterScratchDirectory();
  const auto parts = FuzzSupport::Parts(data, size, 2);
  ResetAcquisitionState();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(".", ec))
    std::filesystem::remove_all(entry, ec);
  FuzzSupport::WriteFile("ListOfFiles", parts[0]);
  FuzzSupport::WriteFile("keep.txt", "not a recording");

  Reading::ReadListOfFiles();
  if (!Reading::AppendToListOfFiles("9_9_9_trace1_Err0.cc", "9_9_9.par").IsDone()) std::abort();
  std::vector<std::string> lines;
  if (!Reading::ReadListOfFilesLines(lines).IsDone() || lines.size() % 2 != 0 ||
      lines[lines.size() - 2] != "9_9_9_trace1_Err0.cc" || lines.back() != "9_9_9.par")
    std::abort();

  Reading::ReadListOfFiles();
  std::vector<int> rows;
  for (unsigned char c : parts[1].substr(0, 8)) rows.push_back(c % (Reading::FileList.size() + 1));
  (void)Reading::DeleteRecordings(rows, Reading::FileList);
  if (!std::filesystem::exists("ListOfFiles") || !std::filesystem::exists("keep.txt")) std::abort();
  return 0;
}
