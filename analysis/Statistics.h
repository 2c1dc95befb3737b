#pragma once
// Running statistics of a signal fed one sample at a time (the statistics walk over a sweep's window): mean
// and standard deviation, amplitude histogram, normalised autocorrelation up to a chosen lag and the
// correlation time from lag 2. Every 10 n_Draw samples a snapshot goes to the window. GUI thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Statistics {

inline constexpr std::int32_t kMaxBins = 999;  // the bin table holds 1000 entries; x = max uses bin n
inline constexpr std::int32_t kMaxLag = 4000;

// The settings of the statistics window, as its controls show them.
struct StatisticsSettings {
  double HistMin = -80;  // "Min and Max"
  double HistMax = -50;
  double n_intervals = 30;  // bins
  double nt_corr = 1000;    // largest lag, samples
};

// The settings as the statistics use them: limited into range, or refused (false, with the reason).
struct CheckedSettings {
  double HistMin = -80, HistMax = -50;
  std::int32_t n_intervals = 30;
  std::int32_t nt_corr = 1000;
};
bool CheckSettings(const StatisticsSettings& in, CheckedSettings& out, std::string& message);

struct THistogram {
  std::int32_t n_intervals = 0;
  std::int32_t total = 0;  // one more than the samples counted, once any was
  std::array<std::int32_t, kMaxBins + 1> bins{};
};

// What the window shows after a refresh.
struct StatisticsSnapshot {
  double Mean = 0;
  double Dispersion = 0;                               // standard deviation
  std::vector<std::pair<double, double>> Bars;         // (bin start, fraction); empty before any count
  std::vector<std::pair<double, double>> Correlation;  // (lag in ms, normalised autocorrelation)
  bool HasTau = false;
  double Tau = 0;  // s
};

struct StatisticsSink {
  std::function<void()> Restart{};  // the histogram and correlation charts are cleared
  // Nothing of any pass is shown any more: charts empty, the mean, deviation and tau labels without values.
  std::function<void()> Clear{};
  std::function<void(const StatisticsSnapshot&)> Refresh{};
  std::function<void()> ProcessEvents{};
};
extern StatisticsSink Sink;

// Unit state.
extern std::int32_t CorrCount;  // correlation updates since the lag window filled
extern std::int32_t nt_corr;
extern std::int32_t StatCount;
extern double HistMin, HistMax;
extern double StatMean, StatMeanSquare;
extern THistogram Histogram;

// Counts x into H when min <= x <= max (the settings must be checked: 1 <= n <= 999, min < max).
void AddToHistogram(std::int32_t n, THistogram& H, double x, double min, double max);

// Pushes x into the lag window and adds the products of the oldest sample with every later one.
void UpdateCorrelationWindow(double x);

// Counts sample x at Init::StatSampleIndex (0 and 1 restart, adopting `s`) and refreshes the window every
// 10 n_Draw samples.
void UpdateSignalStatistics(double x, const CheckedSettings& s);

// After the last sample of a pass: the window shows the whole pass, also when that sample's index was not one
// that refreshes (otherwise the last up to 10 n_Draw - 1 samples, or with a large n_Draw all but the first,
// would be missing from what is shown as the window's statistics).
void FinishPass();

// The normalised autocorrelation at lag k (0..nt_corr) from the products so far: each lag centred on the
// means of the samples it pairs, so lag 0 is 1. False when there is no variance to normalise by.
bool Autocorrelation(std::int32_t k, double& r);

// The snapshot of the present state (what a refresh sends).
void TakeSnapshot(StatisticsSnapshot& s);

}  // namespace Statistics
