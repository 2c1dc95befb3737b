#include "Background.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "EngineSinks.h"
#include "EngineWarnings.h"
#include "Init_DC.h"
#include "Measurement.h"

namespace Background {

using namespace Init_DC;

namespace {

LogSink sink;

// Thread mode only: the batch belongs to the thread that runs the trace; the flag is shared with the GUI.
LogBatch batch;
std::atomic<bool> batchInFlight{false};
constexpr std::size_t kBatchReserve = 4096;

void NewBatch() {
  batch = {};
  batch.points.reserve(kBatchReserve);
}

void PostBatch() {
  if (batch.points.empty() && !batch.moveWindow) return;
  if (sink.PostLogBatch) {
    batchInFlight.store(true);
    LogBatch full = std::move(batch);
    NewBatch();
    sink.PostLogBatch(std::move(full));
  } else {
    NewBatch();
  }
}

}  // namespace

void SetSink(LogSink s) {
  sink = std::move(s);
}

bool NearMultiple(double time, double period, double step) {
  if (!std::isfinite(period) || period == 0) return true;
  const double p = std::fabs(period);
  const double r = std::fmod(std::fabs(time), p);
  // Distance to the nearest multiple, so that a product like 3 x 0.1 landing just below a multiple still
  // counts for that multiple.
  return std::fmin(r, p - r) < step / 2;
}

void LogWindowAt(double time, double epoch, double& minimumS, double& maximumS) {
  if (!(epoch > 0) || !std::isfinite(epoch)) {
    minimumS = 0;
    maximumS = std::fmax(time, 0) / 1000;
    return;
  }
  const double a = std::fmax(time - epoch, 0);
  minimumS = a / 1000;
  maximumS = (a + epoch) / 1000;
}

LogPoint CurrentLogPoint() {
  return {CurrentTime / 1000, MembraneV, CommandI, MeasuredI};
}

void BackgroundInit() {
  if (sink.ShowLogWindow) sink.ShowLogWindow();
  i_end = kPlottedTraceSteps;
  NoPlotsInBackground = Measurement::Choices.NoPlotsInBackground;
  if (NoPlotsInBackground) {
    // AcqTime > 0 is checked before any initialisation; a tiny step would overflow the step count.
    const double steps = std::trunc(kUnplottedTraceMs / AcqTime);
    i_end = steps < std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(steps)
                                                             : std::numeric_limits<std::int32_t>::max();
  }
  SeriesLength = 1;
  NewBatch();
}

void BackgroundStep() {
  CommandI = 0;
  const bool inThread = IfInThread.load(std::memory_order_relaxed) == 1;

  if (!NoPlotsInBackground && NearMultiple(CurrentTime, dt_draw, AcqTime)) {
    if (inThread) {
      batch.points.push_back(CurrentLogPoint());
    } else if (sink.AddLogPoint) {
      sink.AddLogPoint(CurrentLogPoint());
    }
  }

  if (NearMultiple(CurrentTime, T_end, AcqTime)) {
    double lo = 0, hi = 0;
    LogWindowAt(CurrentTime, Epoch, lo, hi);
    if (inThread) {
      batch.moveWindow = true;
      batch.minimumS = lo;
      batch.maximumS = hi;
    } else {
      if (sink.MoveLogWindow) sink.MoveLogWindow(lo, hi);
      EngineWarnings::DrainAndProcessMessages();
    }
  }

  if (inThread && !batchInFlight.load()) PostBatch();
}

void LogPointsHandled() {
  batchInFlight.store(false);
}

void FlushLogPoints() {
  PostBatch();
}

}  // namespace Background
