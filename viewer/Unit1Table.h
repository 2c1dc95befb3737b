#pragma once
// The one table of TForm1's option controls. The same rows create the controls, copy them into the run
// procedures' options, apply the presets of "Adjusted sets of parameters" and the compensation defaults, and
// reset the double-click set. Internal to the Unit1 files.
#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "Unit1.h"

namespace Unit1 {

enum class CtlKind { Spin, Check };

// Pages of the window: the five tabs of PageControl1, the three of PageControl2 and the top row.
enum Page : int {
  kTop = -1,
  kPlots = 0,
  kOptions = 1,
  kLissajous = 2,
  kFiringClamp = 3,
  kApproximate = 4,
  kSample = 10,
  kCompensation = 11,
  kSaturation = 12
};

inline constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
inline bool IsSet(double v) {
  return !std::isnan(v);
}

struct OptionRow {
  CtlKind kind = CtlKind::Spin;
  const char* name = "";
  int page = kOptions;
  const char* group = "";  // the group box; text after '|' only tells two boxes of one caption apart
  const char* caption = "";
  int decimals = 0;
  double step = 1;
  double value = 0;  // spin: the value; check: 0/1
  double minValue = 0, maxValue = 0;
  bool enabled = true;

  TDDSpinEdit* TForm1::*spin = nullptr;
  QCheckBox* TForm1::*check = nullptr;

  // Copy target in the run procedures' options.
  double& (*real)(Main::ViewerOptions&) = nullptr;
  bool& (*flag)(Main::ViewerOptions&) = nullptr;

  double dblClickValue = kNone;  // a double click sets this value
  // "Adjusted sets of parameters": item 0 "Default", item 1 "Brasko's set of parameters"; kNone: unchanged.
  int presetOrder = 0;  // rows with presets are set in this order
  double presetDefault = kNone, presetBrasko = kNone;
  // Compensation "Defaults": the value set when checked; `lockedByDefaults` rows are disabled meanwhile.
  double compensationDefault = kNone;
  bool lockedByDefaults = false;
};

const std::vector<OptionRow>& OptionRows();
const OptionRow* FindOption(const char* name);

// Where the group boxes of a page sit in its grid.
struct GroupPlacement {
  int page;
  const char* group;
  int row, column, rowSpan, columnSpan;
};
std::span<const GroupPlacement> Groups();

}  // namespace Unit1
