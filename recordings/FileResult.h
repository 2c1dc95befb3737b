#pragma once
// What every reader and writer of files answers: done, missing or failed, with one sentence for the user.
// A reader that hands back more (the last index of a trace, the values it limited on the way) derives its
// result from this one, so that a caller knows from the type what a call can say.
#include <string>
#include <utility>

namespace Files {

enum class Status {
  Done,     // read or written whole; `message` may hold a note (values limited on the way) or be empty
  Missing,  // nothing of that name; nothing changed
  Failed,   // nothing changed (reading) or nothing half-written left behind (writing); `message` says why
};

struct Result {
  Status status = Status::Done;
  // One sentence for the user, naming the file; a note when Done, empty when none. The two layers below the
  // readers and writers that name their files (FileReading, FileSafety::ReplaceFileWhole) give only what
  // went wrong, for the caller's sentence.
  std::string message;

  static Result Ok(std::string note = {}) { return {Status::Done, std::move(note)}; }
  static Result Missing(std::string why) { return {Status::Missing, std::move(why)}; }
  static Result Failed(std::string why) { return {Status::Failed, std::move(why)}; }

  bool IsDone() const { return status == Status::Done; }
  bool IsMissing() const { return status == Status::Missing; }
  bool IsFailed() const { return status == Status::Failed; }
};

}  // namespace Files
