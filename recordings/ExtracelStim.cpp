#include "ExtracelStim.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include "Reading.h"
#include "TraceFormat.h"
#include "platform/text/TextNumbers.h"

namespace ExtracelStim {

namespace {

StimSink sink;
bool searching = false;

void ProcessEvents() {
  if (sink.ProcessEvents) sink.ProcessEvents();
}

Files::Result Refused(std::string message) {
  return Files::Result::Failed(std::move(message));
}

// The current sweep's last sample index and interval (s), or a refusal.
bool SweepToSearch(std::int32_t& last, double& dt, std::string& problem) {
  using namespace Init;
  const std::int32_t n = CurrentSweep;
  if (n < 1 || n > kMaxSweeps || !SweepMatrix.IsAllocated(n)) {
    problem = "There is no sweep to search for stimulation artifacts.";
    return false;
  }
  last = SweepLength[static_cast<std::size_t>(n)];
  dt = SweepDt;
  if (!(dt > 0) || !std::isfinite(dt)) {
    problem = "The sweep has no sample interval above 0; no stimulation artifacts were searched.";
    return false;
  }
  if (last < 2 || last > kSweepLastIndex) {
    problem = "The sweep holds fewer than 3 samples; no stimulation artifacts were searched.";
    return false;
  }
  return true;
}

bool SettingsProblem(const StimSettings& s, std::string& problem) {
  if (!(s.frequency > 0) || !(s.frequency <= 1000)) {
    problem = "The stimulation frequency must be above 0 and at most 1000 Hz.";
    return true;
  }
  if (!(s.threshold > 0) || !std::isfinite(s.threshold)) {
    problem = "\"ddI_limit\" must be above 0.";
    return true;
  }
  return false;
}

inline double D2(std::int32_t i) {
  return Iextract[static_cast<std::size_t>(i) + 1] - 2 * Iextract[static_cast<std::size_t>(i)] +
         Iextract[static_cast<std::size_t>(i) - 1];
}

std::string Ms(double t) {
  std::string s;
  TextNumbers::AppendFixed(s, t, 0, 3);
  return s + " ms";
}

// The table of stimuli while it is worked on: ascending, at most 200 entries, 1-based as StimTimes.
class Stimuli {
 public:
  int Count() const { return count_; }
  double operator[](int k) const { return t_[static_cast<std::size_t>(k)]; }
  double Dropped() const { return dropped_; }
  bool Full() const { return count_ == kMaxStimuli; }

  void Clear() {
    count_ = 0;
    dropped_ = -1;
  }
  // Appends in ascending order; past 200 the entry is dropped and the time of the last kept one noted.
  void Append(double time) {
    if (Full()) {
      NoteDrop();
      return;
    }
    t_[static_cast<std::size_t>(++count_)] = time;
  }
  void Remove(int k) {
    std::move(t_.begin() + k + 1, t_.begin() + count_ + 1, t_.begin() + k);
    --count_;
  }
  // Inserts at position k (1..count+1); a full table keeps its earliest 200, so the latest entry goes.
  // False when position k is past 200.
  bool Insert(int k, double time) {
    if (k > kMaxStimuli) {
      NoteDrop();
      return false;
    }
    const bool drop = Full();
    if (drop) --count_;
    std::move_backward(t_.begin() + k, t_.begin() + count_ + 1, t_.begin() + count_ + 2);
    t_[static_cast<std::size_t>(k)] = time;
    ++count_;
    if (drop) NoteDrop();
    return true;
  }
  void ForgetDrops() { dropped_ = -1; }
  void Publish() const {
    StimTimes = t_;
    StimCount = count_;
  }

 private:
  void NoteDrop() {
    if (count_ == kMaxStimuli) dropped_ = t_[kMaxStimuli];
  }

  std::array<double, kMaxStimuli + 1> t_{};
  int count_ = 0;
  double dropped_ = -1;  // the time after which stimuli were dropped; -1 for none
};

Stimuli table;

}  // namespace

void SetSink(StimSink s) {
  sink = std::move(s);
}

bool SearchRunning() {
  return searching;
}

Files::Result ComputeIextract() {
  std::int32_t last;
  double dt;
  std::string problem;
  if (!SweepToSearch(last, dt, problem)) return Refused(problem);
  const double* ireal = Init::SweepMatrix.Plane(Init::kPlaneIreal, Init::CurrentSweep);
  const std::size_t L = static_cast<std::size_t>(last);
  IrealSmoothed[0] = ireal[0];
  IrealSmoothed[L] = ireal[L];
  for (std::size_t i = 1; i < L; ++i) IrealSmoothed[i] = (ireal[i - 1] + ireal[i] + ireal[i + 1]) / 3;
  for (std::size_t i = 0; i <= L; ++i) Iextract[i] = ireal[i] - IrealSmoothed[i];
  if (sink.ShowIextract) sink.ShowIextract(Iextract.data(), last, dt * 1000);
  ProcessEvents();
  return Files::Result::Ok();
}

Files::Result FindStimuli(const StimSettings& settings) {
  std::int32_t L;
  double dt;
  std::string problem;
  if (SettingsProblem(settings, problem) || !SweepToSearch(L, dt, problem)) return Refused(problem);
  const double F = settings.frequency;
  const double P = 1000 / F;  // ms
  const double duration = static_cast<double>(L) * dt * 1000;
  auto timeOf = [dt](std::int32_t i) { return static_cast<double>(i) * dt * 1000; };
  auto show = [&] {
    if (sink.ShowStimuli) sink.ShowStimuli(StimTimes.data(), StimCount);
  };

  // Detection passes at a threshold lowered by 1.2 until enough stimuli turn up.
  double thr = settings.threshold;
  for (;;) {
    table.Clear();
    for (std::int32_t i = 1; i < L; ++i)
      if (std::abs(D2(i)) > thr) table.Append(timeOf(i));
    table.Publish();
    show();
    if (sink.ShowThreshold) sink.ShowThreshold(thr);
    ProcessEvents();
    thr /= 1.2;
    if (thr < 100) break;
    const bool secondInTime = table.Count() >= 2 && table[2] <= 2 * P;
    if (table.Full() || (table.Count() >= duration / 1000 * F / 3 && secondInTime)) break;
  }

  Files::Result out;
  if (table.Count() == 0) {
    out.message = "No stimulation artifacts were found.";
  } else {
    // Removal of false stimuli: a stimulus must follow its predecessor by a whole number of periods (at
    // least one), give or take 10 ms per period. Early and late by the same amount are the same error.
    for (int k = 1; table.Count() >= 2 && k < table.Count();) {
      ++k;
      const double D = table[k] - table[k - 1];
      const double periods = std::max(1.0, std::nearbyint(D / P));
      if (!(std::abs(D - periods * P) < 10 * D / P)) {
        table.Remove(k);
        --k;
      }
    }
    table.ForgetDrops();  // what the fill leaves is what counts
    // Filling of missed stimuli, one period after another, each at the largest second difference in the
    // 20 ms before its guess; the time left to the sweep's end is filled once, after the last stimulus.
    const double expected = std::nearbyint(duration / 1000 * F);
    for (int k = 1;;) {
      ++k;
      const bool toEnd = k > table.Count();
      const double D = toEnd ? duration - table[k - 1] : table[k] - table[k - 1];
      const long long m = static_cast<long long>(D / P);
      int inserted = 0;
      for (long long j = 1; j <= m; ++j) {
        const int at = k + static_cast<int>(j) - 1;
        const double previous = table[at - 1];
        const bool hasNext = at <= table.Count();
        const double next = hasNext ? table[at] : duration + 20;
        const double g = previous + P;
        if (next - g <= 20) break;  // the next stimulus is this one
        const std::int32_t lo =
            std::max<std::int32_t>(1, static_cast<std::int32_t>(std::nearbyint((g - 20) / 1000 / dt)));
        const std::int32_t hi =
            std::min<std::int32_t>(L - 1, static_cast<std::int32_t>(std::nearbyint(g / 1000 / dt)));
        double time = g, best = 0;
        for (std::int32_t i = lo; i <= hi; ++i) {
          const double ti = timeOf(i);
          if (ti <= previous || ti >= next) continue;
          const double a = std::abs(D2(i));
          if (a > best) {
            best = a;
            time = ti;
          }
        }
        if (!table.Insert(at, time)) break;
        ++inserted;
      }
      k += inserted;
      if (toEnd || k >= expected) break;
    }
  }
  table.Publish();
  show();
  if (sink.ShowThreshold) sink.ShowThreshold(settings.threshold);
  if (table.Dropped() >= 0) {
    out.message = "200 stimuli kept; the stimuli after " + Ms(table.Dropped()) + " were dropped.";
  }
  if (sink.Status && !out.message.empty()) sink.Status(out.message);
  ProcessEvents();
  return out;
}

Files::Result ShowExtractedCurrent(const StimSettings& settings) {
  if (searching) return Refused("A search for stimulation artifacts is running.");
  std::string problem;
  std::int32_t L;
  double dt;
  if (SettingsProblem(settings, problem) || !SweepToSearch(L, dt, problem)) return Refused(problem);
  searching = true;
  struct Done {
    ~Done() { searching = false; }
  } done;
  // The recording's ".stim" is decided now: messages processed during the search may change the current
  // sweep or directory.
  std::string stimPath;
  const bool ownRecording =
      Init::SweepSources[static_cast<std::size_t>(Init::CurrentSweep)] == Init::SweepSource::Recording;
  if (ownRecording) {
    // Beside the recording the sweep was read from, wherever the current directory is now.
    const std::string path = Reading::StimFilePath();
    std::error_code ec;
    if (!path.empty() && TraceFormat::IsPlainFileName(Reading::StimFileName()))
      stimPath = std::filesystem::absolute(path, ec).string();
  }
  Files::Result out = ComputeIextract();
  if (!out.IsDone()) return out;
  if (IrealSmoothed[static_cast<std::size_t>(std::min<std::int32_t>(13, L))] == 0) {
    // A current that is zero there has no baseline to take away: the artifacts stand in the raw current.
    const double* ireal = Init::SweepMatrix.Plane(Init::kPlaneIreal, Init::CurrentSweep);
    std::copy_n(ireal, static_cast<std::size_t>(L) + 1, Iextract.begin());
  }
  out = FindStimuli(settings);
  if (!out.IsDone()) return out;
  if (ownRecording) {
    if (const Files::Result written = Reading::WriteStimFileAs(stimPath); !written.IsDone()) {
      if (!out.message.empty()) out.message += '\n';
      out.message += written.message;
    }
  }
  return out;
}

void TimeSinceLastStimulus(double& t, std::int32_t& k) {
  const std::int32_t count = std::clamp<std::int32_t>(StimCount, 0, kMaxStimuli);
  if (k < 0 || k > count) k = 0;
  while (k < count && StimTimes[static_cast<std::size_t>(k) + 1] <= t) ++k;
  while (k > 0 && StimTimes[static_cast<std::size_t>(k)] > t) --k;
  const double last = StimTimes[static_cast<std::size_t>(k)];
  t = k > 0 && t > last ? t - last : 0;
}

}  // namespace ExtracelStim
