/*
 * Runs the F-I analysis over the loaded recording: each sweep is read, its spikes detected, its
 * train cut to the limit interval and its rates derived, then its points go to the window and one
 * block of lines is appended per result file. No sweep is analysed until ResetOutputFiles has
 * created all eleven files and set ResultDir. LimitAndLastRate shrinks the shared SpikeCount and
 * WindowEnd, so it must run before the lines and points are built from them.
 */
#include "FICurves.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Analyzer.h"
#include "platform/text/TextNumbers.h"
#include "recordings/Init.h"
#include "recordings/Init_DC.h"
#include "recordings/ReadWrite_pars.h"

namespace Main {

FISink FISinks;
std::string ResultDir;

namespace {

using Analyzer::SpikeCount;
using TextNumbers::AppendInt;

// Indices of the result files in Init::kOutFileNames.
enum OutFile { kNu, kVav, kWidthAP, kVpeak, kGIiAll, kVAHP, kVT, kAdaptRatio, kRate, kVAHPfast, kRheobase };

constexpr double kShortestInterval = 0.001;  // s: shorter intervals give rate 0

std::string OutPath(std::size_t file) {
  return ResultDir + std::string(Init::kOutFileNames[file]);
}

// Cleared by every value that is not finite while a sweep's lines are made: such a sweep writes nothing.
bool linesFinite = true;

// The digits are still appended when x is not finite; only the flag records it, and FISweepLines
// resets it per sweep.
void Number(std::string& s, double x, int width, int decimals) {
  if (!std::isfinite(x)) linesFinite = false;
  TextNumbers::AppendFixed(s, x, width, decimals);
}

// A field followed by its blank.
void Field(std::string& s, double x, int width, int decimals) {
  Number(s, x, width, decimals);
  s += ' ';
}

void Prefix(std::string& s, const FISweepValues& v, std::int32_t count) {
  Field(s, v.gC, 7, 2);
  Field(s, v.IC, 7, 2);
  Field(s, v.gN, 7, 4);
  Field(s, v.IN, 7, 4);
  AppendInt(s, count, 3);
  s += ' ';
}

// The per-spike line of "out_g_I_i_all.dat"; "out_all_Rheobase.dat" writes "0" for the spike number.
void SpikeLine(std::string& s, const FISweepValues& v, std::int32_t k, bool rheobase) {
  using namespace Analyzer;
  const auto i = static_cast<std::size_t>(k);
  Field(s, v.gC, 7, 2);
  Field(s, v.IC, 7, 2);
  Field(s, v.gN, 7, 4);
  Field(s, v.IN, 7, 4);
  if (rheobase) {
    s += "0 ";
  } else {
    AppendInt(s, k, 3);
    s += ' ';
  }
  // The rate from this peak's interval to the previous one, 0 when that interval is below 1 ms;
  // peak times are in seconds.
  Field(s, ReciprocalAbove(SpikePeakTime[i] - SpikePeakTime[i - 1], kShortestInterval), 6, 1);
  Field(s, SpikeVT[i], 6, 3);
  Field(s, SpikeVpeak[i] - SpikeVT[i], 6, 3);
  Field(s, SpikeVT[i] - SpikeVAHP[i], 6, 3);
  Field(s, SpikeWidthAP[i], 6, 3);
  Field(s, SpikeVAHP[i], 6, 3);
  Field(s, SpikeVAHPfast[i], 6, 3);
  Number(s, SpikePeakTime[i] * 1000.0, 7, 2);
  s += TextNumbers::kEol;
}

// Appends `text` to `path` whole or not at all: a failed write is cut back to the old end.
Files::Result AppendWhole(const std::string& path, const std::string& text) {
  // No O_CREAT: a file of the set that has gone makes the append fail instead of starting a new
  // one.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0)
    return Files::Result::Failed("Cannot open the result file \"" + path + "\": " + std::strerror(errno));
  struct stat st {};
  const off_t oldEnd = ::fstat(fd, &st) == 0 ? st.st_size : -1;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    // A write of zero bytes also counts as a failure, so the loop cannot spin.
    if (w <= 0) {
      std::string message = "Cannot write the result file \"" + path + "\": " + std::strerror(errno);
      // Truncating to the size seen at open removes whatever part of this text was already
      // written.
      if (oldEnd >= 0 && ::ftruncate(fd, oldEnd) != 0) message += " (its last line may be cut)";
      ::close(fd);
      return Files::Result::Failed(std::move(message));
    }
    done += static_cast<std::size_t>(w);
  }
  if (::close(fd) != 0)
    return Files::Result::Failed("Cannot write the result file \"" + path + "\": " + std::strerror(errno));
  return Files::Result::Ok();
}

// Each file of the result set must take appended lines; checked before any sweep is analysed.
Files::Result ResultSetWritable() {
  if (ResultDir.empty())
    return Files::Result::Failed("The F-I result files have not been created in this directory.");
  for (std::size_t f = 0; f < Init::kOutFileNames.size(); ++f) {
    const std::string path = OutPath(f);
    // Opened without O_CREAT and closed without writing: this only proves each file exists and
    // accepts appends.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
      return Files::Result::Failed("Cannot open the result file \"" + path + "\": " + std::strerror(errno));
    ::close(fd);
  }
  return Files::Result::Ok();
}

// Trunc of an option into [low, high].
std::int32_t TruncOption(double x, std::int32_t low, std::int32_t high) {
  // A negated comparison, so NaN also goes to low; e.g. 3.7 in [-1, 100] gives 3, and 1e12 gives
  // 100.
  if (!(x >= static_cast<double>(low))) return low;
  if (x >= static_cast<double>(high)) return high;
  return static_cast<std::int32_t>(std::trunc(x));
}

// Steps 2-5 of the analysis of one sweep: the limit interval, the cut train and the last rate.
double LimitAndLastRate(const FIOptions& o) {
  using namespace Analyzer;
  using Init::WindowEnd;
  using Init::WindowStart;
  // L is in ms like WindowStart and WindowEnd, while spike peak times are in seconds, hence the
  // factors of 1000.
  const double L = o.LimitInterval;
  if (WindowEnd - WindowStart > L) {
    // Spike 1 is always kept. With WindowStart 100 ms, L 500 ms and peaks at 0.2, 0.4 and 0.7 s,
    // spike 3 lies 600 ms in, so SpikeCount becomes 2; the shared SpikeCount and WindowEnd stay
    // changed for everything after.
    for (std::int32_t k = 2; k <= SpikeCount; ++k)
      if (SpikePeakTime[static_cast<std::size_t>(k)] * 1000.0 - WindowStart > L) {
        SpikeCount = k - 1;
        break;
      }
    WindowEnd = WindowStart + L;
  }

  std::int32_t cnt = SpikeCount;
  // This cut lowers only the local count used for nu_Last: from interval 4 on, the first interval
  // longer than CutFactor times the one before ends the train.
  if (o.CutTrain)
    for (std::int32_t k = 4; k <= cnt; ++k)
      if (SpikeISI[static_cast<std::size_t>(k)] > o.CutFactor * SpikeISI[static_cast<std::size_t>(k - 1)]) {
        cnt = k - 1;
        break;
      }

  double nu_Last = 0;
  const auto c = static_cast<std::size_t>(cnt);
  // Five kept spikes with the fifth at 0.6 s and WindowStart 100 ms give 5 / 0.5 = 10 Hz; the
  // count must exceed the truncated minimum option.
  if (cnt > TruncOption(o.nuLastMinSpikes, -1, Analyzer::kMaxSpikes) &&
      SpikePeakTime[c] > WindowStart / 1000.0)
    nu_Last = cnt / (SpikePeakTime[c] - WindowStart / 1000.0);

  // The last third (or two thirds) of the window: the spikes after the last one peaking before it. An empty
  // or reversed window has no such part: rate 0.
  const double window = WindowEnd - WindowStart;
  auto lastPart = [&](double before, double factor) {
    // m starts at SpikeCount, so when no spike from the second on peaks before the part, the part
    // counts none. Window 900 ms, last third: peaks 100, 300, 500, 700 and 800 ms in give m = 3
    // and (5 - 3) / 900 * 1000 * 3 = 6.67 Hz.
    std::int32_t m = SpikeCount;
    for (std::int32_t k = 2; k <= SpikeCount; ++k)
      if (window * before > SpikePeakTime[static_cast<std::size_t>(k)] * 1000.0 - WindowStart) m = k;
    return window > 0 ? (SpikeCount - m) / window * 1000.0 * factor : 0.0;
  };
  // Either option replaces the rate found above; with both set, the two-thirds rate wins.
  if (o.nuLastLastThird) nu_Last = lastPart(2.0 / 3.0, 3.0);
  if (o.nuLastLastTwoThirds) nu_Last = lastPart(1.0 / 3.0, 3.0 / 2.0);
  return nu_Last;
}

FIPoints PointsOf(const FISweepValues& v) {
  FIPoints p;
  p.IC = v.IC;
  p.gC = v.gC;
  p.SpikeCount = SpikeCount;
  p.nu_Last = v.nu_Last;
  for (std::size_t i = 1; i <= 6; ++i) {
    p.HasISI[i - 1] = Analyzer::SpikeISI[i] > 0;
    p.ISIRate[i - 1] = ReciprocalAbove(Analyzer::SpikeISI[i], kShortestInterval);
  }
  return p;
}

bool Finite(const FIPoints& p) {
  if (!std::isfinite(p.IC) || !std::isfinite(p.gC) || !std::isfinite(p.nu_Last)) return false;
  return std::all_of(p.ISIRate.begin(), p.ISIRate.end(), [](double x) { return std::isfinite(x); });
}

std::string SweepText(std::int32_t n) {
  return "sweep " + std::to_string(n);
}

}  // namespace

double ReciprocalAbove(double x, double limit) {
  return x >= limit ? 1.0 / x : 0.0;
}

bool ResetOutputFiles() {
  // Until the new set is whole no set is open: the analysis that follows must not append this run's lines to
  // files still holding an earlier run's (those not emptied, or another directory's set).
  ResultDir.clear();
  std::error_code ec;
  std::string dir = std::filesystem::current_path(ec).string();
  if (ec) {
    Tell("The current directory cannot be found: " + ec.message());
    return false;
  }
  if (dir.empty() || dir.back() != '/') dir += '/';
  // DataDir is set even when a file below cannot be created; only ResultDir waits for the whole
  // set.
  Init::DataDir = dir;
  for (std::size_t f = 0; f < Init::kOutFileNames.size(); ++f) {
    const std::string path = dir + std::string(Init::kOutFileNames[f]);
    if (const Files::Result made = ReadWrite_pars::ReplaceFileWhole(path, ""); !made.IsDone()) {
      Tell("Cannot create the result file \"" + path + "\": " + made.message);
      return false;
    }
  }
  ResultDir = dir;
  return true;
}

bool FISweepLines(const FISweepValues& v, std::array<std::string, 11>& lines) {
  using namespace Analyzer;
  for (std::string& s : lines) s.clear();
  linesFinite = true;
  // Per-spike fields stop at kMaxSpikes, while every prefix still carries the full SpikeCount.
  const std::int32_t K = std::min(SpikeCount, kMaxSpikes);
  auto perSpike = [&](OutFile f, const SpikeArray& a, int decimals) {
    std::string& s = lines[f];
    Prefix(s, v, SpikeCount);
    for (std::int32_t k = 1; k <= K; ++k) Field(s, a[static_cast<std::size_t>(k)], 6, decimals);
    s += TextNumbers::kEol;
  };

  std::string& nu = lines[kNu];
  Prefix(nu, v, SpikeCount);
  for (std::int32_t k = 1; k <= K; ++k)
    Field(nu, ReciprocalAbove(SpikeISI[static_cast<std::size_t>(k)], kShortestInterval), 6, 1);
  nu += TextNumbers::kEol;
  perSpike(kVav, SpikeVav, 1);
  perSpike(kWidthAP, SpikeWidthAP, 3);
  perSpike(kVpeak, SpikeVpeak, 3);
  for (std::int32_t k = 1; k <= K; ++k) SpikeLine(lines[kGIiAll], v, k, false);
  perSpike(kVAHP, SpikeVAHP, 3);
  perSpike(kVT, SpikeVT, 3);

  // The adaptation ratio needs a second interval of the train as it now stands.
  std::string& adapt = lines[kAdaptRatio];
  Prefix(adapt, v, SpikeCount);
  // The last written interval over the second; with fewer than two spikes or a zero second
  // interval the line holds the prefix alone.
  if (SpikeCount >= 2 && SpikeISI[2] > 0)
    Field(adapt, SpikeISI[static_cast<std::size_t>(K)] / SpikeISI[2], 6, 3);
  adapt += TextNumbers::kEol;

  std::string& rate = lines[kRate];
  Prefix(rate, v, SpikeCount);
  // Mean rate over the possibly shortened window: 12 spikes in 600 ms give 20.0 Hz; an empty or
  // reversed window writes 0.
  if (Init::WindowEnd > Init::WindowStart)
    Field(rate, SpikeCount / (Init::WindowEnd - Init::WindowStart) * 1000.0, 9, 1);
  else
    rate += " 0 ";
  Number(rate, v.nu_Last, 9, 1);
  rate += TextNumbers::kEol;

  perSpike(kVAHPfast, SpikeVAHPfast, 3);
  // The rheobase file gets a line only from a sweep with exactly one spike; otherwise its string
  // stays empty and is skipped when appending.
  if (SpikeCount == 1) SpikeLine(lines[kRheobase], v, 1, true);
  return linesFinite;
}

bool BuildFICurvesInRun() {
  if (FISinks.ShowForm) FISinks.ShowForm();
  if (const Files::Result writable = ResultSetWritable(); !writable.IsDone()) {
    Tell(writable.message);
    return false;
  }
  if (!ReadHeaderByFormat()) return false;
  const bool table = Options.Format == kOldBrenkFormat || Options.Format == kNewBrenkFormat;
  if (Init::NumberOfSweeps < 1) {
    Tell(Options.Format == kVelmoFormat ? "No recording is chosen in the list of files: nothing to analyse."
                                        : "No sweeps are loaded: nothing to analyse.");
    return false;
  }
  // A bridge below the minimum skips the whole recording without a message and counts as success.
  if (table && Options.FI.BridgeMin > Init::HeaderBridge) return true;  // skipped: the bridge is too low

  // Each sweep starts from the header's analysis window: the limit interval shortens it per sweep.
  const double headerStart = Init::WindowStart, headerEnd = Init::WindowEnd;
  std::array<std::string, 11> lines;
  bool toldBeyond = false;
  for (std::int32_t n = 1; n <= Init::NumberOfSweeps; ++n) {
    if (n > Init::kMaxSweeps) {
      if (!toldBeyond)
        Tell("The recording has " + std::to_string(Init::NumberOfSweeps) +
             " sweeps; sweeps after the 50th are left out.");
      toldBeyond = true;
      break;
    }
    // Restored for the two table formats only, since the previous sweep's LimitAndLastRate may
    // have shortened WindowEnd.
    if (table) {
      Init::WindowStart = headerStart;
      Init::WindowEnd = headerEnd;
    }
    // A sweep that cannot be read ends the run; sweeps before it keep their appended lines.
    if (!ReadSweep(n)) {
      Tell("The F-I analysis stopped at " + SweepText(n) + ": it could not be read.");
      return false;
    }
    Init::CurrentSweep = n;
    if (IsFiringClampSweep()) {
      Analyzer::DetectSpikes(n, /*firingClampSweep=*/true);
      if (FISinks.ShowSweep) FISinks.ShowSweep(n);
      Tell("Sweep " + std::to_string(n) + " was recorded with the firing clamp: it has no F-I lines.");
      ProcessEvents();
      continue;
    }
    const Analyzer::DetectResult r = Analyzer::DetectSpikes(n);
    if (FISinks.ShowSweep) FISinks.ShowSweep(n);
    if (r != Analyzer::DetectResult::Analysed) {
      Tell("Sweep " + std::to_string(n) + " has no sample interval: it has no F-I lines.");
      ProcessEvents();
      continue;
    }
    Tell(Analyzer::DetectMessage());

    FISweepValues v;
    // Must come before PointsOf and FISweepLines, which read the SpikeCount and WindowEnd it cuts.
    v.nu_Last = LimitAndLastRate(Options.FI);
    SweepInput(n, v.gC, v.IC);
    const double tau_m = Init_DC::PP.tau_m;
    if (tau_m > 0) {
      v.gN = v.gC / tau_m;
      v.IN = v.IC / tau_m;
    }
    const FIPoints points = PointsOf(v);
    // If either check fails, the sweep is kept off the chart and out of the files.
    if (!FISweepLines(v, lines) || !Finite(points)) {
      Tell("Sweep " + std::to_string(n) +
           " gives a value that is not a number: its F-I lines are not written.");
      ProcessEvents();
      continue;
    }
    if (SpikeCount > 0 && FISinks.AddPoints) FISinks.AddPoints(points);
    ProcessEvents();
    for (std::size_t f = 0; f < lines.size(); ++f) {
      if (lines[f].empty()) continue;
      // Files are appended in index order, so when one fails, the files before it already hold
      // this sweep's lines.
      if (const Files::Result appended = AppendWhole(OutPath(f), lines[f]); !appended.IsDone()) {
        Tell(appended.message + " The F-I analysis stopped at " + SweepText(n) + ".");
        return false;
      }
    }
  }
  return true;
}

bool BuildFICurves() {
  RunScope run;
  if (!run.Entered()) return false;
  return BuildFICurvesInRun();
}

}  // namespace Main
