#pragma once
// Clampdeck's recordings on disk: the dated cell directory, and for every trace written the trace file, its
// ".par" and two lines of "ListOfFiles"; the list and one recording read back into the main window.
// The trace file format and the one trace reader live in recordings/TraceFormat and recordings/Reading.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Writing {

// The cell directory in use; also the process's current directory.
extern std::string CellDirectory;
// The main window's "Write in files" and "Don't read parameters from file", copied in before the calls.
extern bool WriteInFiles;
extern bool DontReadParameters;

// What the main window receives. WriteTraceFiles may run in the acquisition thread: its AddRecording and
// Message calls must then be queued to the GUI thread by the window.
struct WritingSink {
  std::function<void(const std::string&)> Message{};       // errors and warnings for the user
  std::function<void(const std::string&)> AddRecording{};  // add to the recording list, scroll to its end
  std::function<void(const std::vector<std::string>&)> SetRecordings{};  // the list anew
  std::function<void(const std::string&)> DirectoryChanged{};  // the directory list shows this directory
  std::function<void()> ParamsToForm{};
  std::function<void()> PlotTrace{};
  std::function<void()> ProcessEvents{};
};
void SetSink(WritingSink sink);

struct Date {
  int year, month, day;
};
struct TimeOfDay {
  int hour, minute, second;
};
Date Today();
TimeOfDay Now();

// Creates (or reuses) "<year>_<month>_<day>/Cell_1" under the current directory and makes it current. False
// with a message when either cannot be made a directory; the current directory is then left as it was.
bool MakeDataDirectory();
bool MakeDataDirectory(const Date& date);

// The loop's overrun in ms for the file name: Trunc(elapsed - T_end), negative when the loop was quicker.
long long OverrunMs(std::int32_t elapsedMs, double T_end);

// When WriteInFiles: the trace file, its ".par" and the two "ListOfFiles" lines of the trace just run, named
// by the time of day; then the recording list. A stamp already used in this directory gets "_2", "_3", ... so
// no file is ever replaced. Returns false (with a message) when a file could not be written; files written
// before stay. `writtenName`, when given, receives the trace file name.
bool WriteTraceFiles(std::string* writtenName = nullptr);
bool WriteTraceFiles(const TimeOfDay& at, std::string* writtenName = nullptr);

// The recording list from "ListOfFiles"; the last recording's parameters unless DontReadParameters.
void LoadListOfFiles();

// A trace file back into the trace arrays; its parameters unless DontReadParameters; then the plot. False
// when the file is missing or malformed (nothing changes; a message says why) or a trace runs in the thread.
// `parametersLoaded`, when given, says whether its ".par" was read into the globals (a missing or unreadable
// one is told as a message and leaves them as they were).
bool LoadTraceFile(const std::string& name, bool* parametersLoaded = nullptr);

}  // namespace Writing
