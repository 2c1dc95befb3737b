/*
 * Holds the two option records the windows fill and the one sink every routine reports through;
 * SetSink replaces the whole sink, and each shorthand calls its member only when that member is
 * set.
 */
#include "FCOptions.h"

#include <utility>

namespace FCOptions {

FiringClampOptions Form1;
EstimationOptions Form5;

namespace {
Sink sink;
}

void SetSink(Sink s) {
  sink = std::move(s);
}

const Sink& CurrentSink() {
  return sink;
}

void Warn(const std::string& text) {
  if (sink.Warning) sink.Warning(text);
}

void SetLabel(Label label, const std::string& text) {
  if (sink.SetLabel) sink.SetLabel(label, text);
}

void ClearSeries(Series series) {
  if (sink.ClearSeries) sink.ClearSeries(series);
}

void AddPoints(Series series, std::span<const double> x, std::span<const double> y) {
  // Nothing is sent for an empty x.
  if (sink.AddPoints && !x.empty()) sink.AddPoints(series, x, y);
}

void ProcessEvents() {
  if (sink.ProcessEvents) sink.ProcessEvents();
}

}  // namespace FCOptions
