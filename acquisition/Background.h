#pragma once
// The "BackGround" protocol (protocol 0): a long watch of the cell without a stimulus of its own. Instead of
// the main window's plots, a strip chart in the log window follows the trace: every dt_draw ms a log point
// (t, V, Icom, Ireal), and once per T_end ms of trace time the chart's time window moves on and pending
// window messages are processed, which is what lets "Stop" act during the trace.
//
// In the thread mode the trace runs off the GUI thread: log points and the latest window move are gathered
// into a batch that is handed to the GUI thread whole, at most one batch in flight (the GUI thread calls
// LogPointsHandled when it has taken one), so a slow GUI costs one queued call per batch instead of one per
// step, and no point is lost. The batch carries the values of the step that made each point.
#include <functional>
#include <vector>

namespace Background {

// One point of the log window; t in seconds.
struct LogPoint {
  double t = 0, V = 0, Icom = 0, Ireal = 0;
};

// What the thread mode hands to the GUI thread at once.
struct LogBatch {
  std::vector<LogPoint> points;
  bool moveWindow = false;  // then both time axes to [minimumS, maximumS]
  double minimumS = 0, maximumS = 0;
};

// What the log window receives. Calls come from the thread that runs the trace: in the thread mode the window
// must queue them to the GUI thread. Unset members do nothing.
struct LogSink {
  std::function<void()> ShowLogWindow;
  std::function<void(const LogPoint&)> AddLogPoint;  // outside the thread mode, at once
  // Thread mode: a batch for the GUI thread, which adds the points, moves the window and then calls
  // LogPointsHandled().
  std::function<void(LogBatch&&)> PostLogBatch;
  // Outside the thread mode: both charts' time axes to fixed limits, in seconds.
  std::function<void(double minimumS, double maximumS)> MoveLogWindow;
};
void SetSink(LogSink sink);

// One hour of steps: the length of a trace with "No plots in the Background mode".
inline constexpr double kUnplottedTraceMs = 3600000;
// The length of a plotted background trace, in steps.
inline constexpr int kPlottedTraceSteps = 1000000;

void BackgroundInit();
void BackgroundStep();

// The log point of the present step (t = CurrentTime / 1000).
LogPoint CurrentLogPoint();

// True when `time` lies within half a step of a multiple of `period` (the step nearest each multiple). A
// period that is zero, negative or not a number holds at every step.
bool NearMultiple(double time, double period, double step);

// The log window's time axis at `time` (ms) for a window `epoch` ms wide, in seconds. The window starts at 0
// until the trace is longer than it; an epoch that is not positive shows the whole trace so far.
void LogWindowAt(double time, double epoch, double& minimumS, double& maximumS);

// Thread mode: the GUI thread has added the last batch; the next may be posted.
void LogPointsHandled();
// Thread mode, after the trace: what is still gathered goes to the GUI thread.
void FlushLogPoints();

}  // namespace Background
