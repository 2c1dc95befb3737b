#include "Statistics.h"

#include <algorithm>
#include <cmath>

#include "platform/text/TextNumbers.h"
#include "recordings/Init.h"

namespace Statistics {

StatisticsSink Sink;

std::int32_t CorrCount = 0;
std::int32_t nt_corr = 0;
std::int32_t StatCount = 0;
double HistMin = 0, HistMax = 0;
double StatMean = 0, StatMeanSquare = 0;
THistogram Histogram;

namespace {

constexpr std::size_t kLags = kMaxLag + 1;

// The lag window as a mirrored ring: every sample is stored at p and p + (nt_corr + 1), so the window from
// its oldest sample on is always contiguous at ring[head]. Pushing a sample costs two stores instead of
// shifting the whole window.
std::array<double, 2 * kLags> ring{};
std::size_t head = 0;
// Sums over the correlation updates, divided only when shown, per lag k: the products of the oldest sample
// with the one k later, and the samples k later and their squares (at k = 0, the oldest samples), so each
// lag is centred on the samples it pairs.
std::array<double, kLags> sumProducts{}, sumLater{}, sumLaterSquares{};
// Normalised autocorrelation of the last snapshot, lag by lag.
std::array<double, kLags> correlation{};

CheckedSettings adopted;
bool haveSettings = false;

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define STATISTICS_THREAD_SANITIZER 1
#endif
#endif
// Built for AVX2 besides the baseline, which the loader chooses between by processor. Not under the thread
// sanitizer: the loader runs the choosing function before the sanitizer's runtime is up, and the sanitizer's
// instrumentation of that function crashes the program before main.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__SANITIZE_THREAD__) && \
    !defined(STATISTICS_THREAD_SANITIZER)
#define STATISTICS_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define STATISTICS_VECTOR_CLONES
#endif

// The per-sample cost of the statistics. Wider vectors where the processor has them; every product and sum
// rounded on its own (no fused multiply-add), so every path gives the same sums.
STATISTICS_VECTOR_CLONES void AddLags(double* __restrict products, double* __restrict later,
                                      double* __restrict laterSquares, const double* __restrict w,
                                      std::size_t L) {
  const double a = w[0];
  for (std::size_t k = 0; k < L; ++k) {
    products[k] += a * w[k];
    later[k] += w[k];
    laterSquares[k] += w[k] * w[k];
  }
}

// correlation[k] for k < L from the sums over c updates; false without variance of the oldest samples. At
// lag 0 the covariance and both variances are one expression, so it is 1 exactly.
STATISTICS_VECTOR_CLONES bool Normalise(std::size_t L, double c) {
  const double inv = 1.0 / c;
  const double meanA = sumLater[0] * inv;
  // A variance within rounding of the mean square is none: a constant signal sums to a few ulps either way.
  constexpr double kRounding = 1e-12;
  const double varA = sumLaterSquares[0] * inv - meanA * meanA;
  if (!(varA > kRounding * sumLaterSquares[0] * inv)) return false;
  for (std::size_t k = 0; k < L; ++k) {
    const double meanB = sumLater[k] * inv;
    const double varB = sumLaterSquares[k] * inv - meanB * meanB;
    const double cov = sumProducts[k] * inv - meanA * meanB;
    // Branch-free, so the loop runs in vectors: a lag without variance, or whose value is not finite, is 0.
    const bool spread = varB > kRounding * sumLaterSquares[k] * inv;
    const double r = cov / std::sqrt(varA * (spread ? varB : 1.0));
    correlation[k] = spread && r - r == 0.0 ? r : 0.0;
  }
  return true;
}

void ResetCorrelation() {
  head = 0;
  CorrCount = 0;
  const std::size_t L = static_cast<std::size_t>(nt_corr) + 1;
  for (auto* sums : {&sumProducts, &sumLater, &sumLaterSquares}) std::fill_n(sums->begin(), L, 0.0);
}

}  // namespace

bool CheckSettings(const StatisticsSettings& in, CheckedSettings& out, std::string& message) {
  message.clear();
  if (!std::isfinite(in.HistMin) || !std::isfinite(in.HistMax) || !(in.HistMin < in.HistMax)) {
    message = "The histogram's Min must be below its Max.";
    return false;
  }
  out.HistMin = in.HistMin;
  out.HistMax = in.HistMax;
  auto limit = [&](double v, std::int32_t low, std::int32_t high, const char* name) {
    const double t = std::isfinite(v) ? std::trunc(v) : low;
    if (t < low || t > high) {
      message += std::string(message.empty() ? "" : " ") + name + " is limited to " + std::to_string(low) +
                 ".." + std::to_string(high) + ".";
      return t < low ? low : high;
    }
    return static_cast<std::int32_t>(t);
  };
  out.n_intervals = limit(in.n_intervals, 1, kMaxBins, "n_intervals");
  out.nt_corr = limit(in.nt_corr, 0, kMaxLag, "nt_corr");
  return true;
}

void AddToHistogram(std::int32_t n, THistogram& H, double x, double min, double max) {
  HistMin = min;
  HistMax = max;
  H.n_intervals = n;
  if (!(min <= x && x <= max) || n < 1 || n > kMaxBins || !(min < max)) return;
  if (H.total == 0) {
    std::fill_n(H.bins.begin(), n, 0);
    H.total = 1;
  }
  ++H.total;
  const auto b = static_cast<std::int32_t>(std::trunc((x - min) / (max - min) * n));
  ++H.bins[static_cast<std::size_t>(std::clamp(b, 0, n))];
}

void UpdateCorrelationWindow(double x) {
  const std::int32_t i = Init::StatSampleIndex;
  const std::int32_t m = nt_corr;
  const std::size_t L = static_cast<std::size_t>(m) + 1;
  if (i <= m) {
    if (i < 0) return;
    ring[static_cast<std::size_t>(i)] = ring[static_cast<std::size_t>(i) + L] = x;
    sumProducts[static_cast<std::size_t>(i)] = sumLater[static_cast<std::size_t>(i)] =
        sumLaterSquares[static_cast<std::size_t>(i)] = 0;
    CorrCount = 0;
    return;
  }
  ring[head] = ring[head + L] = x;
  head = head + 1 == L ? 0 : head + 1;
  ++CorrCount;
  AddLags(sumProducts.data(), sumLater.data(), sumLaterSquares.data(), ring.data() + head, L);
}

bool Autocorrelation(std::int32_t k, double& r) {
  if (CorrCount < 1 || k < 0 || k > nt_corr) return false;
  if (!Normalise(static_cast<std::size_t>(k) + 1, CorrCount)) return false;
  r = correlation[static_cast<std::size_t>(k)];
  return true;
}

void TakeSnapshot(StatisticsSnapshot& s) {
  s.Mean = StatMean;
  s.Dispersion = std::sqrt(std::max(0.0, StatMeanSquare - StatMean * StatMean));
  s.Bars.clear();
  const std::int32_t n = Histogram.n_intervals;
  if (Histogram.total > 0 && n >= 1)
    for (std::int32_t k = 1; k <= n; ++k)
      s.Bars.emplace_back(
          HistMin + (HistMax - HistMin) / n * (k - 1),
          static_cast<double>(Histogram.bins[static_cast<std::size_t>(k - 1)]) / Histogram.total);
  s.Correlation.clear();
  s.HasTau = false;
  const std::size_t L = static_cast<std::size_t>(nt_corr) + 1;
  // No variance: no autocorrelation, no tau.
  if (CorrCount < 1 || !Normalise(L, CorrCount)) return;
  const double lagMs = Init::SweepDt * 1000.0;
  for (std::size_t k = 0; k < L; ++k)
    s.Correlation.emplace_back(static_cast<double>(k) * lagMs, correlation[k]);
  // The correlation time from lag 2, once the lags have some updates behind them.
  if (nt_corr >= 2 && CorrCount > nt_corr + 20 && correlation[2] < 1) {
    const double tau = 2 * Init::SweepDt / (1 - correlation[2]);
    if (std::isfinite(tau)) {
      s.HasTau = true;
      s.Tau = tau;
    }
  }
}

namespace {

std::int64_t RefreshEvery() {
  return 10 * static_cast<std::int64_t>(std::max(Init::n_Draw, 1));
}

void Refresh() {
  static StatisticsSnapshot snapshot;  // its vectors are reused from refresh to refresh
  TakeSnapshot(snapshot);
  if (Sink.Refresh) Sink.Refresh(snapshot);
  if (Sink.ProcessEvents) Sink.ProcessEvents();
}

}  // namespace

void UpdateSignalStatistics(double x, const CheckedSettings& s) {
  const std::int32_t i = Init::StatSampleIndex;
  if (i == 0 || !haveSettings) {
    adopted = s;
    haveSettings = true;
    nt_corr = std::clamp(s.nt_corr, 0, kMaxLag);
    ResetCorrelation();
  }
  if (i < 2) {
    StatCount = 0;
    StatMean = StatMeanSquare = 0;
    Histogram.total = 0;
    std::fill_n(Histogram.bins.begin(), std::clamp(Histogram.n_intervals, 0, kMaxBins + 1), 0);
    if (Sink.Restart) Sink.Restart();
  }
  ++StatCount;
  const double N = StatCount;
  StatMean = ((N - 1) * StatMean + x) / N;
  StatMeanSquare = ((N - 1) * StatMeanSquare + x * x) / N;
  AddToHistogram(adopted.n_intervals, Histogram, x, adopted.HistMin, adopted.HistMax);
  UpdateCorrelationWindow(x);

  if (i % RefreshEvery() == 0) Refresh();
}

void FinishPass() {
  if (StatCount < 1 || Init::StatSampleIndex % RefreshEvery() == 0) return;  // already shown
  Refresh();
}

}  // namespace Statistics
