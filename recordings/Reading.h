#pragma once
// The viewer's side of Clampdeck's recordings: the list of recordings "ListOfFiles", one trace file read into
// the trace arrays and stored as a sweep, the command of a recording's protocol, deletion of recordings and
// the
// ".stim" file of stimulus times. All files are addressed relative to the current directory.
// GUI thread only; nothing here runs while a trace runs in the acquisition thread.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "FileResult.h"
#include "FileSafety.h"
#include "TraceFormat.h"

namespace Reading {

inline constexpr int kMaxRecordings = 4000;
inline constexpr const char* kListOfFiles = "ListOfFiles";
// The lock file beside "ListOfFiles": every read-change-rewrite of the list holds it (ListOfFilesLock), so
// that two programs writing one cell directory never lose each other's lines.
inline constexpr const char* kListOfFilesLock = ".ListOfFiles.lock";

extern std::int32_t RecordingCount;
// Entry k belongs to sweep k.
extern std::array<std::string, kMaxRecordings + 1> RecordingNames;
// The directory (absolute) whose files RecordingNames name, fixed when a selection is read; empty: the
// current directory. After the viewer enters another directory the names are no longer read by.
extern std::string RecordingDirectory;
// True when RecordingNames name files of the current directory.
bool RecordingsAreHere();
// Whether `directory` is the current directory; a directory removed since is none.
bool IsCurrentDirectory(const std::string& directory);
// No sweep names a recording any more: the names and their directory are forgotten, and the file name label
// and "FC" are cleared.
void ForgetRecordings();
extern std::array<double, kMaxRecordings + 1> RecordingG;  // g / G_L
extern std::array<double, kMaxRecordings + 1> RecordingI;  // I / G_L, mV
// RecordingI and RecordingG as StoreTrace set them, before the electrode correction of a firing-clamp
// reconstruction, which always starts from these.
extern std::array<double, kMaxRecordings + 1> StoredRecordingG, StoredRecordingI;

// The viewer's list of files: the trace name of every recording of "ListOfFiles", in order.
extern std::vector<std::string> FileList;

// What the windows receive. Every member may be left empty.
struct ReadingSink {
  std::function<void(const std::string&)> Message{};  // errors and warnings for the user
  std::function<void()> ProcessEvents{};
  std::function<void()> FileListChanged{};                                     // FileList was read anew
  std::function<void(const std::string& name, bool firingClamp)> TraceRead{};  // the file name label and "FC"
  // Finds the stimuli of the current sweep (and writes its ".stim") through the current window; unset, the
  // search runs with its default settings.
  std::function<void()> ShowExtractedCurrent{};
};
void SetSink(ReadingSink sink);

// The whole of a file of the current directory (or at `path`) into `text`, through FileReading. Missing and
// Failed leave `text` empty; their message names the file and gives the system's reason.
Files::Result ReadWhole(const std::string& path, std::string& text);

// ---- "ListOfFiles"
// ------------------------------------------------------------------------------------------

// The lines of a file of names, without a byte-order mark before the first and without the carriage returns
// that end a line; every other byte of a name is kept, so that it names its file exactly.
std::vector<std::string> NameLines(std::string_view text);
// Every line of "ListOfFiles" of the current directory, as NameLines gives them. Missing or Failed (as
// ReadWhole) leave `lines` empty.
Files::Result ReadListOfFilesLines(std::vector<std::string>& lines);
// Rewrites "ListOfFiles" whole through a temporary file; Failed leaves the old list.
Files::Result WriteListOfFilesLines(const std::vector<std::string>& lines);
// Holds the lock of the current directory's "ListOfFiles" for its life; nests within one thread.
class ListOfFilesLock : public FileSafety::ExclusiveLock {
 public:
  ListOfFilesLock() : ExclusiveLock(kListOfFilesLock) {}
};

// Adds one recording (trace name, parameter name) at the end, under the list's lock; the file is rewritten
// whole, so a failure leaves the old list. A list of an odd number of lines gets an empty line first, so that
// the new pair starts on an odd line and keeps its own ".par"; the message when Done then names the unpaired
// line. A list that cannot be read is Failed and left as it is, never replaced by the new pair alone.
Files::Result AppendToListOfFiles(const std::string& traceName, const std::string& parName);

// Trace names and parameter names of the pairs of `lines`; an odd last line gets an empty parameter name.
struct RecordingPair {
  std::string trace;
  std::string par;
};
std::vector<RecordingPair> PairsOf(const std::vector<std::string>& lines);
// AppendToListOfFiles for several recordings at once, in their order, in one rewrite.
Files::Result AppendToListOfFiles(const std::vector<RecordingPair>& pairs);

// FileList := the trace names of "ListOfFiles" (empty when the file is missing); RecordingCount; the last
// recording's parameter file is read.
void ReadListOfFiles();

// ---- Trace files
// --------------------------------------------------------------------------------------------

// The one reader of trace files: the samples of `name` into the trace arrays, `i_end`, `StepIndex`,
// `CurrentTime`, `CommandI`, `MeasuredI`, `TongueU`, `TongueS` from the last line. Missing or refused files
// change nothing. `name` must be a plain file name.
TraceFormat::ReadOutcome ReadTraceSamples(const std::string& name);

// The parameter file of a trace read into the globals, then `i_end` put back to the samples actually read
// (the file may state more than the arrays hold). Done when a parameter file was read. Missing (none at all)
// and Failed (one that could not be read) leave the parameters in force, with a message that names the
// recording and the values it is then drawn and analysed with.
Files::Result ReadParametersOfTrace(const std::string& traceName, std::int32_t lastIndex);

// True when the recording was read: its samples, `i_end` and its parameter file. False when the file is
// missing or malformed (the previous recording stays; a message says why) or when a trace runs in the
// acquisition thread.
bool ReadTraceFile(const std::string& name);

// A selection of more recordings than SweepMatrix holds is refused: false with the message to show.
bool SelectionFits(int count, std::string& message);

// Copies the trace arrays into sweep n (1..50) and sets the sweep's geometry, the analysis window and the
// nominal input. False (with a message, nothing stored) for a sweep number outside 1..50 or when the sweep's
// memory cannot be had. A recording longer than a sweep holds is stored cut; StoreTraceCut says so.
bool StoreTrace(std::int32_t n);
// What the last StoreTrace left out, as a sentence naming the recording and the seconds kept and read; empty
// when it stored the whole recording (or nothing).
const std::string& StoreTraceCut();

// "only the first 27.0 s of 200.0 s" of a trace cut after `keptMs` of `totalMs` (times from its start), or
// in samples ("only the first 900,001 of 6,666,667 samples") where the times do not tell it.
std::string FirstPartOf(double keptMs, double totalMs, long long keptSamples, long long totalSamples);

// The command of the loaded recording's protocol at time t (ms); protocols 0 and 5 give zeros, an unknown
// protocol leaves I, g and C as they were.
void ProtocolCommand(double t, double& I, double& g, double& C);

// ---- Deleting recordings
// ------------------------------------------------------------------------------------

// What deleting the recordings at `selectedRows` (0-based rows of a list showing `shownNames`, the trace
// names in the order of "ListOfFiles") does to a list of `lines`: the list's lines after, each chosen
// recording with the files that go with it, and the names that stay on disk with the reason. Nothing is
// planned unless every selected row still names the same trace in `lines` (false, `message` says why; an
// empty selection gives false and no message). A parameter file (or trace file) goes only when no remaining
// line names it, and only names of the form of a trace file or a parameter file
// (TraceFormat::IsTraceFileName, IsParFileName) inside the current directory go, never "ListOfFiles" itself.
struct DeletionPlan {
  struct Recording {
    std::string name;                // its trace name, as listed
    std::size_t row = 0;             // its pair of lines in "ListOfFiles", from 0
    std::vector<std::string> files;  // in the order they are deleted: the trace file first
  };
  std::vector<Recording> recordings;
  std::vector<std::string> remaining;
  std::vector<std::string> problems;  // a name that stays and why, without the full stop
};
bool PlanDeletion(const std::vector<int>& selectedRows, const std::vector<std::string>& shownNames,
                  const std::vector<std::string>& lines, DeletionPlan& plan, std::string& message);

// Carries out PlanDeletion on the current directory's "ListOfFiles", all of it under the list's lock: the
// files are deleted first, then the list is rewritten without the recordings whose files are all gone. A
// file the system will not delete keeps its recording's lines (its parameter file is then not tried) and is
// named with the system's reason. Done when every chosen recording has gone, with the names that stayed
// on disk as a note; Failed when any stayed listed, when the list could not be rewritten after its files
// went, or when nothing was deleted (the lock cannot be had, the list changed; an empty selection says
// nothing).
Files::Result DeleteRecordings(const std::vector<int>& selectedRows,
                               const std::vector<std::string>& shownNames);

// The question to ask before DeleteRecordings with the same rows: every recording by name with the files
// that would go, then the names that would stay. Empty when DeleteRecordings would refuse, with its reason
// in `message` (none for an empty selection).
std::string DeletionQuestion(const std::vector<int>& selectedRows, const std::vector<std::string>& shownNames,
                             std::string& message);

// The viewer's key "d", once the user has said yes: DeleteRecordings on FileList, what it says to the user,
// then ReadListOfFiles, so that the list of files shows the list as written.
Files::Result DeleteSelectedRecordings(const std::vector<int>& selectedRows);

// ---- Stimulus times
// -----------------------------------------------------------------------------------------

// The ".stim" name of sweep CurrentSweep; empty when the sweep has no recording name with a stamp.
std::string StimFileName();
// Where that file lies: beside the recording, in RecordingDirectory; empty as StimFileName.
std::string StimFilePath();
// StimTimes[1..StimCount] to the ".stim" file, rewritten whole. False, with a message, when it cannot be.
bool WriteStimFile();
// The same to the file at `path` (a ".stim" name fixed earlier); Failed (the old file kept) or Done.
Files::Result WriteStimFileAs(const std::string& path);
// The ".stim" file into StimTimes (at most 200); when the file is missing, the stimulus times are computed
// (ShowExtractedCurrent). The table belongs to the current sweep and is replaced by every call: a file that
// cannot be opened or holds a line that is not a number, or a sweep without a recording name, gives one
// stimulus at 0 ms, as an empty file does, and false with a message. Times out of order are put in order in
// memory, with a message, and the file is left as it is. A sweep read from the other laboratory's tables has
// no ".stim": its stimuli are computed in memory, and no file is read or written.
bool ReadStimFile();

}  // namespace Reading
