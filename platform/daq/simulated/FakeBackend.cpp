#include "FakeBackend.h"

#include <charconv>
#include <thread>
#include <utility>

namespace Daq {

namespace {

// std::to_chars without a format gives the shortest text that reads back as the same double, and
// 64 bytes hold any such text.
void AppendDouble(std::string& out, double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

void AppendInt(std::string& out, long long v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

void AppendQuoted(std::string& out, const std::string& s) {
  out += '"';
  out += s;
  out += '"';
}

// "Dev1/ai0:1" holds two channels, "Dev1/ai3" one.
int ChannelCount(std::string_view channels) {
  // The text after the last '/' is stripped of its leading non-digits, and the numbers either side
  // of a ':' are parsed. For "Dev1/ai0:1" the tail "ai0:1" becomes "0:1", first is 0 and last is
  // 1, which gives 2.
  const auto slash = channels.rfind('/');
  std::string_view tail = slash == std::string_view::npos ? channels : channels.substr(slash + 1);
  std::size_t digits = 0;
  while (digits < tail.size() && (tail[digits] < '0' || tail[digits] > '9')) ++digits;
  tail.remove_prefix(digits);
  const auto colon = tail.find(':');
  if (colon == std::string_view::npos) return 1;
  int first = 0, last = 0;
  std::from_chars(tail.data(), tail.data() + colon, first);
  std::from_chars(tail.data() + colon + 1, tail.data() + tail.size(), last);
  // A reversed range such as "ai5:2" counts as one channel. A number that does not parse leaves
  // its bound at 0, so "ai:" also gives 1.
  return last >= first ? last - first + 1 : 1;
}

}  // namespace

std::string_view OpName(Op op) {
  switch (op) {
    case Op::CreateTask:
      return "CreateTask";
    case Op::CreateAIVoltageChan:
      return "CreateAIVoltageChan";
    case Op::CreateAOVoltageChan:
      return "CreateAOVoltageChan";
    case Op::CfgSampClkTiming:
      return "CfgSampClkTiming";
    case Op::StartTask:
      return "StartTask";
    case Op::WriteAnalogF64:
      return "WriteAnalogF64";
    case Op::ReadAnalogF64:
      return "ReadAnalogF64";
    case Op::StopTask:
      return "StopTask";
    case Op::ClearTask:
      return "ClearTask";
  }
  // Reached only for a value outside the listed enumerators.
  return "?";
}

std::string Describe(const Call& c) {
  std::string s(OpName(c.op));
  s += '(';
  // Writes the separator between arguments; each case calls it between appends, so no trailing
  // comma is left.
  auto sep = [&s] { s += ", "; };
  switch (c.op) {
    case Op::CreateTask:
      AppendQuoted(s, c.name);
      // CreateTask returns early: its line shows the handle handed out, and its status only when
      // that status is nonzero.
      s += ") -> ";
      AppendInt(s, static_cast<long long>(c.task));
      if (c.status != 0) {
        s += " status ";
        AppendInt(s, c.status);
      }
      return s;
    case Op::CreateAIVoltageChan:
      // The comma operator runs the appends left to right, so arguments come out in call order.
      AppendInt(s, static_cast<long long>(c.task)), sep(), AppendQuoted(s, c.physicalChannel), sep();
      AppendQuoted(s, c.channelName), sep(), AppendInt(s, c.terminalConfig), sep();
      AppendDouble(s, c.minVal), sep(), AppendDouble(s, c.maxVal), sep(), AppendInt(s, c.units);
      break;
    case Op::CreateAOVoltageChan:
      AppendInt(s, static_cast<long long>(c.task)), sep(), AppendQuoted(s, c.physicalChannel), sep();
      AppendQuoted(s, c.channelName), sep(), AppendDouble(s, c.minVal), sep(), AppendDouble(s, c.maxVal);
      sep(), AppendInt(s, c.units);
      break;
    case Op::CfgSampClkTiming:
      AppendInt(s, static_cast<long long>(c.task)), sep(), AppendQuoted(s, c.source), sep();
      AppendDouble(s, c.rate), sep(), AppendInt(s, c.activeEdge), sep(), AppendInt(s, c.sampleMode), sep();
      AppendInt(s, c.sampsPerChan);
      break;
    case Op::WriteAnalogF64:
      AppendInt(s, static_cast<long long>(c.task)), sep(), AppendInt(s, c.sampsPerChan), sep();
      // Only the first sample of the write is shown, from the Call's value field.
      s += c.autoStart ? "true" : "false", sep(), AppendDouble(s, c.timeout), sep(), AppendInt(s, c.layout);
      sep(), AppendDouble(s, c.value);
      break;
    case Op::ReadAnalogF64:
      AppendInt(s, static_cast<long long>(c.task)), sep(), AppendInt(s, c.sampsPerChan), sep();
      AppendDouble(s, c.timeout), sep(), AppendInt(s, c.layout), sep(), AppendInt(s, c.arraySize);
      break;
    case Op::StartTask:
    case Op::StopTask:
    case Op::ClearTask:
      AppendInt(s, static_cast<long long>(c.task));
      break;
  }
  s += ") -> ";
  AppendInt(s, c.status);
  return s;
}

// Construction goes through Reset, so the defaults, including the real sleeping SleepUntil, are
// set in one place.
FakeBackend::FakeBackend() {
  Reset();
}

void FakeBackend::Reset() {
  opStatus_.fill(0);
  counts_.fill(0);
  reads_.clear();
  nextRead_ = 0;
  writeStatuses_.clear();
  nextWriteStatus_ = 0;
  tasks_.clear();
  calls_.clear();
  lastWritten_ = 0;
  DefaultRead = {};
  Responder = nullptr;
  PaceReads = false;
  RecordCalls = true;
  // By default pacing really sleeps; tests swap in a function that only notes the deadline.
  SleepUntil = [](std::chrono::steady_clock::time_point when) { std::this_thread::sleep_until(when); };
}

void FakeBackend::ScriptReads(std::vector<ReadScript> reads) {
  // Consumed entries are dropped before appending, so unused older scripts stay ahead of the new
  // ones. With three scripted, one used and two added, the queue holds four and nextRead_ restarts
  // at 0.
  reads_.erase(reads_.begin(), reads_.begin() + static_cast<std::ptrdiff_t>(nextRead_));
  nextRead_ = 0;
  reads_.insert(reads_.end(), reads.begin(), reads.end());
}

void FakeBackend::ScriptWriteStatuses(std::vector<std::int32_t> statuses) {
  writeStatuses_.erase(writeStatuses_.begin(),
                       writeStatuses_.begin() + static_cast<std::ptrdiff_t>(nextWriteStatus_));
  nextWriteStatus_ = 0;
  writeStatuses_.insert(writeStatuses_.end(), statuses.begin(), statuses.end());
}

std::vector<std::string> FakeBackend::CallLog() const {
  std::vector<std::string> log;
  log.reserve(calls_.size());
  for (const auto& c : calls_) log.push_back(Describe(c));
  return log;
}

// Only kept calls are seen: with RecordCalls off this is empty even after writes.
std::vector<double> FakeBackend::WrittenValues() const {
  std::vector<double> values;
  for (const auto& c : calls_)
    if (c.op == Op::WriteAnalogF64) values.push_back(c.value);
  return values;
}

std::size_t FakeBackend::OpenTasks() const {
  std::size_t n = 0;
  // Cleared tasks stay in tasks_ so that handles keep their positions, and are skipped here.
  for (const auto& t : tasks_) n += t.cleared ? 0 : 1;
  return n;
}

FakeBackend::Task* FakeBackend::Find(TaskHandle handle) {
  // A handle is its task's position plus one, so handle n is tasks_[n - 1]. A handle past the end,
  // or one naming a cleared task, gives null, which callers turn into kInvalidTaskStatus.
  if (handle == kNoTask || handle > tasks_.size()) return nullptr;
  Task& t = tasks_[handle - 1];
  return t.cleared ? nullptr : &t;
}

std::int32_t FakeBackend::AddChannels(Call&& call) {
  Task* t = Find(call.task);
  // Channels are added only when the call succeeds, so a failed channel creation leaves the read
  // buffer check unchanged.
  call.status = t ? StatusOf(call.op) : kInvalidTaskStatus;
  if (t && call.status >= 0) t->channels += ChannelCount(call.physicalChannel);
  return Record(std::move(call));
}

std::int32_t FakeBackend::Record(Call&& call) {
  // Counts grow even when the call is not kept, so CountOf stays right with recording off.
  ++counts_[static_cast<std::size_t>(call.op)];
  const std::int32_t status = call.status;
  if (RecordCalls) calls_.push_back(std::move(call));
  return status;
}

std::int32_t FakeBackend::CreateTask(std::string_view name, TaskHandle& task) {
  Call c{.op = Op::CreateTask, .name = std::string(name)};
  c.status = StatusOf(Op::CreateTask);
  // The out handle is cleared first, so a failed creation leaves the caller holding kNoTask.
  task = kNoTask;
  if (c.status >= 0) {
    // The new handle is the size plus one, matching Find's indexing: the first task gets 1, the
    // second 2.
    tasks_.push_back(Task{.handle = tasks_.size() + 1});
    task = tasks_.back().handle;
  }
  c.task = task;
  return Record(std::move(c));
}

std::int32_t FakeBackend::CreateAIVoltageChan(TaskHandle task, std::string_view physicalChannel,
                                              std::string_view channelName, std::int32_t terminalConfig,
                                              double minVal, double maxVal, std::int32_t units) {
  Call c{.op = Op::CreateAIVoltageChan,
         .task = task,
         .physicalChannel = std::string(physicalChannel),
         .channelName = std::string(channelName),
         .terminalConfig = terminalConfig,
         .minVal = minVal,
         .maxVal = maxVal,
         .units = units};
  return AddChannels(std::move(c));
}

std::int32_t FakeBackend::CreateAOVoltageChan(TaskHandle task, std::string_view physicalChannel,
                                              std::string_view channelName, double minVal, double maxVal,
                                              std::int32_t units) {
  Call c{.op = Op::CreateAOVoltageChan,
         .task = task,
         .physicalChannel = std::string(physicalChannel),
         .channelName = std::string(channelName),
         .minVal = minVal,
         .maxVal = maxVal,
         .units = units};
  return AddChannels(std::move(c));
}

std::int32_t FakeBackend::CfgSampClkTiming(TaskHandle task, std::string_view source, double rate,
                                           std::int32_t activeEdge, std::int32_t sampleMode,
                                           std::int32_t sampsPerChan) {
  Call c{.op = Op::CfgSampClkTiming,
         .task = task,
         .source = std::string(source),
         .rate = rate,
         .activeEdge = activeEdge,
         .sampleMode = sampleMode,
         .sampsPerChan = sampsPerChan};
  Task* t = Find(task);
  c.status = t ? StatusOf(c.op) : kInvalidTaskStatus;
  // A rate that is not positive is stored as 0, which turns pacing off for the task.
  if (t && c.status >= 0) t->rate = rate > 0 ? rate : 0;
  return Record(std::move(c));
}

std::int32_t FakeBackend::StartTask(TaskHandle task) {
  Call c{.op = Op::StartTask, .task = task};
  Task* t = Find(task);
  c.status = t ? StatusOf(c.op) : kInvalidTaskStatus;
  if (t && c.status >= 0) {
    t->started = true;
    // Pacing deadlines count from this moment, so starting a task again restarts them.
    t->startTime = std::chrono::steady_clock::now();
    t->readsSinceStart = 0;
  }
  return Record(std::move(c));
}

std::int32_t FakeBackend::WriteAnalogF64(TaskHandle task, std::int32_t sampsPerChan, bool autoStart,
                                         double timeout, std::int32_t dataLayout, const double* data,
                                         std::int32_t& sampsWritten) {
  // Only the first sample matters to the fake. Null data or a non-positive count takes 0 V.
  const double value = data && sampsPerChan > 0 ? data[0] : 0.0;
  std::int32_t status;
  Task* t = Find(task);
  if (!t) {
    status = kInvalidTaskStatus;
  } else if (!t->started && !autoStart) {
    status = kNotStartedStatus;
  } else if (nextWriteStatus_ < writeStatuses_.size()) {
    status = writeStatuses_[nextWriteStatus_++];
  } else {
    status = StatusOf(Op::WriteAnalogF64);
  }
  // A failed write reports no samples written and leaves lastWritten_ alone, so a Responder keeps
  // seeing the last accepted value.
  sampsWritten = status >= 0 ? sampsPerChan : 0;
  if (status >= 0) lastWritten_ = value;
  ++counts_[static_cast<std::size_t>(Op::WriteAnalogF64)];
  // The per-step calls build no record when recording is off, so a long run costs no allocation.
  if (RecordCalls)
    calls_.push_back(Call{.op = Op::WriteAnalogF64,
                          .task = task,
                          .sampsPerChan = sampsPerChan,
                          .autoStart = autoStart,
                          .timeout = timeout,
                          .layout = dataLayout,
                          .value = value,
                          .status = status});
  return status;
}

std::int32_t FakeBackend::ReadAnalogF64(TaskHandle task, std::int32_t sampsPerChan, double timeout,
                                        std::int32_t fillMode, double* data, std::uint32_t arraySize,
                                        std::int32_t& sampsRead) {
  std::int32_t status;
  sampsRead = 0;
  Task* t = Find(task);
  if (!t) {
    status = kInvalidTaskStatus;
  } else if (!t->started) {
    status = kNotStartedStatus;
  } else if (sampsPerChan < 1 || !data ||
             static_cast<std::uint64_t>(arraySize) < static_cast<std::uint64_t>(t->channels) * sampsPerChan) {
    status = kBufferTooSmallStatus;
  } else {
    // A queued script wins, then the Responder given the last written value, then DefaultRead.
    // Only the queue advances.
    const ReadScript r = nextRead_ < reads_.size() ? reads_[nextRead_++]
                         : Responder               ? Responder->Read(lastWritten_)
                                                   : DefaultRead;
    ++t->readsSinceStart;
    // The n-th read after the start waits until start + n / rate. At 1000 Hz the third read
    // returns no earlier than 3 ms after the start. Reads whose scripted status is an error still
    // count and still wait.
    if (PaceReads && t->rate > 0) {
      const auto period = std::chrono::duration<double>(static_cast<double>(t->readsSinceStart) / t->rate);
      SleepUntil(t->startTime + std::chrono::duration_cast<std::chrono::steady_clock::duration>(period));
    }
    status = r.status;
    if (r.status >= 0) {
      // Grouped by channel: all samples of ai0, then of ai1; every sample of a channel reads the same.
      const double values[2] = {r.ai0, r.ai1};
      // The data is filled grouped by channel whatever the fill mode; channels past the second
      // read 0 V.
      for (int ch = 0; ch < t->channels; ++ch)
        for (int k = 0; k < sampsPerChan; ++k) data[ch * sampsPerChan + k] = ch < 2 ? values[ch] : 0.0;
      sampsRead = sampsPerChan;
    }
  }
  ++counts_[static_cast<std::size_t>(Op::ReadAnalogF64)];
  if (RecordCalls)
    calls_.push_back(Call{.op = Op::ReadAnalogF64,
                          .task = task,
                          .sampsPerChan = sampsPerChan,
                          .timeout = timeout,
                          .layout = fillMode,
                          .arraySize = arraySize,
                          .status = status});
  return status;
}

std::int32_t FakeBackend::StopTask(TaskHandle task) {
  Call c{.op = Op::StopTask, .task = task};
  Task* t = Find(task);
  c.status = t ? StatusOf(c.op) : kInvalidTaskStatus;
  // The task stops even when the status is made to fail; a later StartTask resets its pacing.
  if (t) t->started = false;
  return Record(std::move(c));
}

std::int32_t FakeBackend::ClearTask(TaskHandle task) {
  Call c{.op = Op::ClearTask, .task = task};
  Task* t = Find(task);
  c.status = t ? StatusOf(c.op) : kInvalidTaskStatus;
  // The task is marked cleared even when the status is made to fail, so later calls on it get
  // kInvalidTaskStatus and its handle is never handed out again.
  if (t) t->cleared = true;
  return Record(std::move(c));
}

}  // namespace Daq
