#pragma once
// Recordings on disk that "ListOfFiles" does not name. A recording reaches the list last, after its trace
// file and its ".par": a Clampdeck killed in between leaves a whole recording that neither program would ever
// show. Clampdeck looks for such recordings when it takes up a cell directory, lists the whole ones and names
// the others.
#include <string>
#include <vector>

#include "recordings/FileResult.h"

namespace UnlistedRecordings {

// Whether the trace file `traceName` of the current directory and its ".par" are one whole recording: Done
// when the ".par" reads whole and the trace holds as many lines, with as many columns, over as long a time as
// the ".par" says; Missing when the trace file is gone; Failed otherwise. `message` says why, as a clause to
// follow the trace's name. A trace whose ".par" is missing is whole when it reads whole with the columns of
// its protocol: a trace takes its name only once written whole, and a writer stopped before its ".par" leaves
// it so; the writer itself lists a trace whose ".par" it could not write. `parMissing`, when given, says
// whether the ".par" is missing.
Files::Result WhyNotWhole(const std::string& traceName, bool* parMissing = nullptr);

struct NotWhole {
  std::string trace;
  std::string why;
};

// Failed when the directory could not be listed whole, or "ListOfFiles" read or rewritten: `message` says
// why and what was not done. Done may carry a note: the empty line given to a recording the list had left
// without its ".par" line.
struct Outcome : Files::Result {
  std::vector<std::string> added;            // appended to "ListOfFiles" in this order
  std::vector<std::string> addedWithoutPar;  // those of `added` whose ".par" is missing
  std::vector<NotWhole> notWhole;            // left out of it
  std::vector<std::string> notAdded;         // whole, but the list could not be rewritten
  std::string lastListed;  // the trace of the list's last pair before anything was added; empty when none
};

// Under the list's lock: every trace file of the current directory that no line of "ListOfFiles" names; the
// whole ones are appended as pairs (trace name, ".par" name, as the writer writes them), oldest first (by
// the time of day in their names), after the lines already there. Nothing is done when the list exists but
// cannot be read, or the directory cannot be listed whole.
Outcome ListWholeRecordings();

// The recording whose parameters stand for the cell after `outcome`: the newer, by the time of day in the
// names, of the list's last recording before and the last one added. Empty when nothing was added: the
// list's last recording is then the newest.
std::string NewestRecording(const Outcome& outcome);

// What the user is told of an outcome; empty when nothing was found and nothing failed.
std::vector<std::string> Messages(const Outcome& outcome);

}  // namespace UnlistedRecordings
