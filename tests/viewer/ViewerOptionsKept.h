#pragma once
// The viewer's option records, sinks and switches as a test found them, put back when it ends. The windows
// copy their controls into these at every change, so a test that ticks "Filter" or starts Tracedeck would
// hand its choices to whichever test runs next. Held by a fixture as a member, it covers the fixture's whole
// life.
#include "analysis/AnalysisStateKept.h"
#include "viewer/DDSpinEdit.h"

class ViewerOptionsKept : private AnalysisStateKept {
 public:
  ViewerOptionsKept() = default;
  ~ViewerOptionsKept() { DDSpinEdit::TracedeckGetValue = tracedeckGetValue_; }

 private:
  bool tracedeckGetValue_ = DDSpinEdit::TracedeckGetValue;
};
