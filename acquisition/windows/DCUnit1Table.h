#pragma once
// The one table of the main window's parameter controls and the table of the groups that hold them. The same
// rows create the controls, copy them into the globals before a trace, check them for a trace and write a
// parameter file back into them. Internal to the DCUnit1 files.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "DCUnit1.h"
#include "Measurement.h"

namespace DCUnit1 {

enum class CtlKind { Spin, Check, Combo, Radio };

// What a value read back from a file does when it names no item of the list.
enum class OutOfList { SelectNothing, Nearest };

// When a zero in the control is refused at trace start (the value divides).
// DynamicVCAbove0 refuses any value not above 0 while "Dynamic VC" is chosen.
enum class ZeroRefused {
  Never,
  Always,
  SMOCsChosen,
  ModelNeuronUsed,
  CardChosen,
  DynamicVCChosen,
  DynamicVCAbove0,
  ArtifactsChecked
};

struct ParamRow {
  CtlKind kind = CtlKind::Spin;
  const char* name = "";
  int page = -1;  // -1: the top strip
  const char* group = "";
  const char* caption = "";
  int decimals = 0;
  double formValue = 0;               // spin: the value; check: 0/1; list: the item index
  double minValue = 0, maxValue = 0;  // spin limits; equal: none
  double increment = 0;               // spin: step of the buttons; 0: one unit of the second-last decimal

  TDDSpinEdit* TDCForm1::*spin = nullptr;
  QCheckBox* TDCForm1::*check = nullptr;
  QComboBox* TDCForm1::*combo = nullptr;
  TRadioGroup* TDCForm1::*radio = nullptr;
  std::vector<const char*> items;

  // Copy targets (at most one of real/copyInt/choice/flag/text is used by a row).
  double* real = nullptr;  // spin: value * scale
  double scale = 1;
  double* reciprocal = nullptr;     // spin: 1000 / value as well
  bool truncates = false;           // spin: copyInt := Trunc(value), range-checked
  std::int32_t* copyInt = nullptr;  // spin (truncates), check 0/1, list: item index + indexOffset
  int indexOffset = 0;
  bool Measurement::WindowChoices::*choice = nullptr;  // check box: into Measurement::Choices
  bool* flag = nullptr;                                // check box: into a plain switch
  std::string* text = nullptr;                         // list: the item's text

  // A live row's control reaches its globals as soon as it changes, not only at the next trace start: the
  // row is copied as the trace start copies it, then `onLive` runs when set (what the change does besides,
  // such as a fit redrawn). While a run command holds the settings a change only marks the row; the marked
  // rows are applied in table order when the command has ended, each rule once (TDCForm1::ApplyHeldEdits).
  // Handlers never write a row's globals themselves.
  bool live = false;
  void (TDCForm1::*onLive)() = nullptr;

  // Read back by ParamsToForm when back > 0, in the order of back.
  int back = 0;
  std::int32_t* backInt = nullptr;  // when the value read back is not copyInt (switches, Protocol)
  OutOfList outOfList = OutOfList::SelectNothing;

  ZeroRefused zeroRefused = ZeroRefused::Never;
  bool positive = false;  // spin: refused at trace start unless above 0
  // A truncated count outside minValue..maxValue is refused, not clamped: the spin edit clamps only when it
  // loses the focus, and a typed value reaches the copy before that.
  bool outsideLimitsRefused = false;
};

const std::vector<ParamRow>& ParamRows();
const ParamRow* FindRow(const char* name);
// The position of the row named `name` in ParamRows(). A name that is no row's throws std::logic_error: the
// rule that marks it would otherwise be switched off without a word.
std::size_t RowIndex(const char* name);

// The rows that handlers mark besides their own control's, looked up by name once, with the first window
// built, so that a name that is no row's stops that window (and every test that builds one).
struct MarkedRows {
  std::size_t noPlotsInBackground;  // applied again by "Don't read parameters from file"
  std::size_t irealScale;           // set by "Add Ireal (from AI1) to Icom"
  std::size_t naAndK;               // chosen from the menu
  std::size_t dynVcValue;           // one of "Dynamic VC"'s values: the voltage clamp installed again
};
const MarkedRows& Marked();

// Where a group box of the parameter pages sits in its page's grid.
struct GroupPlacement {
  int page;
  const char* caption;
  int row, column, rowSpan;
};
std::span<const GroupPlacement> Groups();

// Captions and names of the six rigs, in item order.
std::span<const char* const> RigNames();

}  // namespace DCUnit1
