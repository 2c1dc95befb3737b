#pragma once
// Clampdeck's recordings on disk: the dated cell directory, and for every trace written the trace file, its
// ".par" and two lines of "ListOfFiles"; the list and one recording read back into the main window.
// The trace file format and the one trace reader live in recordings/TraceFormat and recordings/Reading.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "recordings/FileResult.h"
#include "recordings/ReadWrite_pars.h"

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
// with a message when either cannot be made a directory; the program then goes on in the directory where the
// making stopped (the date directory when only "Cell_1" failed), which becomes CellDirectory.
bool MakeDataDirectory();
bool MakeDataDirectory(const Date& date);

// The loop's overrun in ms for the file name: Trunc(elapsed - T_end), negative when the loop was quicker.
long long OverrunMs(std::int32_t elapsedMs, double T_end);

// What a recording takes from the settings: its extension, its optional columns, its "_Err", whether it is
// written at all, and its ".par". Run control captures them when a trace starts, after its initialisations,
// so that a recording describes the settings its trace ran with, whatever the window changed meanwhile.
struct TraceSettings {
  bool writeInFiles = true;
  std::int32_t protocol = 0;
  std::int32_t ifNaAndK = 0;
  std::int32_t ifKillArtifacts = 0;
  std::int32_t traceNumber = 0;
  double T_end = 0;
  double tongueU = 0, tongueS = 0;
  ReadWrite_pars::ParValues parameters;  // its i_end is the one at writing, the trace's last index
};
TraceSettings CaptureTraceSettings();

// What WriteTraceFiles did: Done when everything asked for is on disk (or nothing was, writing being off),
// else Failed with what could not be written. `traceName` is the trace file it wrote (empty when none:
// writing is off, or it failed before the trace file was whole); it is set on a failure too when the trace
// file was written and its ".par" or its lines of "ListOfFiles" were not.
struct WriteOutcome : Files::Result {
  std::string traceName;
};

// When writing is on: the trace file, its ".par" and the two "ListOfFiles" lines of the trace just run, named
// by the time of day `at`; then the recording list. A stamp already used in this directory gets "_2", "_3",
// ... so no file is ever replaced; files written before a failure stay. The recording describes `settings`
// (CaptureTraceSettings when the trace started), except its last index, which is i_end at writing. Notes on
// a recording that was written (values that were not numbers) go to the sink's Message; a failure is only
// returned, for the caller to tell.
WriteOutcome WriteTraceFiles(const TraceSettings& settings, const TimeOfDay& at);

// The recording list from "ListOfFiles"; the last recording's parameters unless DontReadParameters. A
// ".par" that is missing leaves the settings as they were, and says so.
void LoadListOfFiles();

// A cell directory taken up (at start-up, or chosen in the directory list): the whole recordings of it that
// "ListOfFiles" does not name are added to the list and told of, as are the trace files that are not whole
// (UnlistedRecordings); then LoadListOfFiles, with the parameters of the newest recording
// (UnlistedRecordings::NewestRecording) when it is not the list's last, which is then said.
void LoadCellDirectory();

// A trace file back into the trace arrays; its parameters unless DontReadParameters; then the plot. False
// when the file is missing or malformed (nothing changes; a message says why) or a trace runs in the thread.
// `parametersLoaded`, when given, says whether its ".par" was read into the globals (a missing or unreadable
// one is told as a message and leaves them as they were).
bool LoadTraceFile(const std::string& name, bool* parametersLoaded = nullptr);

}  // namespace Writing
