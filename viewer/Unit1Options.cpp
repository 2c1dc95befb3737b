// TForm1's option controls: one table creates them, copies them into the run procedures' options, applies the
// presets and the compensation defaults and resets the double-click set.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <algorithm>
#include <cstring>

#include "DDSpinEdit.h"
#include "Unit1.h"
#include "Unit1Table.h"
#include "Unit5Form.h"
#include "ViewerWindows.h"
#include "platform/ui/RadioGroup.h"

namespace Unit1 {

using Main::ViewerOptions;

namespace {

// Chained setters keep each row of the table on a line or two.
struct Row : OptionRow {
  // Each setter returns *this, so a table row is one chained expression.
  Row& To(double& (*p)(ViewerOptions&)) {
    real = p;
    return *this;
  }
  Row& Flag(bool& (*f)(ViewerOptions&)) {
    flag = f;
    return *this;
  }
  // Range limits for the spin edit, applied by CreateOptionControls.
  Row& Limits(double lo, double hi) {
    minValue = lo;
    maxValue = hi;
    return *this;
  }
  Row& Disabled() {
    enabled = false;
    return *this;
  }
  Row& DblClick(double v) {
    dblClickValue = v;
    return *this;
  }
  // order fixes the sequence in which ApplyParameterSet sets the rows; item0 serves radio item 0
  // and item1 every other item. kNone values are skipped.
  Row& Preset(int order, double item0, double item1) {
    presetOrder = order;
    presetDefault = item0;
    presetBrasko = item1;
    return *this;
  }
  // The value is set when CheckBox20 is checked; locked disables the control while it stays
  // checked.
  Row& Compensation(double v, bool locked) {
    compensationDefault = v;
    lockedByDefaults = locked;
    return *this;
  }
  Row& Locked() {
    lockedByDefaults = true;
    return *this;
  }
};

// Fields that are not passed keep OptionRow's defaults.
Row Spin(TDDSpinEdit* TForm1::*m, const char* name, int page, const char* group, const char* caption,
         int decimals, double step, double value) {
  Row r;
  r.kind = CtlKind::Spin;
  r.spin = m;
  r.name = name;
  r.page = page;
  r.group = group;
  r.caption = caption;
  r.decimals = decimals;
  r.step = step;
  r.value = value;
  return r;
}

Row Check(QCheckBox* TForm1::*m, const char* name, int page, const char* group, const char* caption,
          bool checked) {
  Row r;
  r.kind = CtlKind::Check;
  r.check = m;
  r.name = name;
  r.page = page;
  r.group = group;
  r.caption = caption;
  // A checkbox's state is stored as 1 or 0 in value.
  r.value = checked ? 1 : 0;
  return r;
}

// Pairs the member pointer with the object name; for example, SPIN(14) gives
// &TForm1::DDSpinEdit14, "DDSpinEdit14".
#define SPIN(n) &TForm1::DDSpinEdit##n, "DDSpinEdit" #n
#define CHECK(n) &TForm1::CheckBox##n, "CheckBox" #n
// The option a row copies into.
#define OPT(field)                 \
  [](ViewerOptions & o) -> auto& { \
    return o.field;                \
  }

// Rows are placed in table order within their group, one grid line each. A group string that does
// not match a kGroups entry is appended at the bottom of its page, or, for "Chart…" groups, not
// placed by GroupGrid at all.
std::vector<OptionRow> BuildRows() {
  std::vector<OptionRow> rows;
  auto add = [&rows](const Row& r) { rows.push_back(r); };

  // ---- "Plots": the boxes under the current chart
  add(Check(CHECK(13), kPlots, "Chart2", "Show command I and G", true).Flag(OPT(ShowCommand)));
  add(Check(CHECK(15), kPlots, "Chart2", "Align to stimuli", false).Flag(OPT(AlignToStimuli)));

  // ---- "Options"
  add(Spin(SPIN(1), kOptions, "", "n_Draw", 0, 1, 1).To(OPT(n_Draw)));
  add(Spin(SPIN(6), kOptions, "", "n_Pointer", 0, 20, 40).To(OPT(n_Pointer)));
  add(Spin(SPIN(3), kOptions, "", "Skip", 0, 1, 30).To(OPT(Skip)));
  // Rows without To or Flag are never copied into the options.
  add(Spin(SPIN(4), kOptions, "", "Bridge", 2, 1, 0).Disabled());
  add(Spin(SPIN(5), kOptions, "", "to be > ", 0, 1, 0).To(OPT(FI.BridgeMin)));
  add(Spin(SPIN(24), kOptions, "", "Points' size increase", 0, 1, 0).Limits(-100, 100));
  const char* sc = "Spike criteria";
  add(Spin(SPIN(14), kOptions, sc, "V_min=                                     mV", 0, 1, -35)
          .To(OPT(V_min))
          .Preset(4, -35, -15));
  add(Spin(SPIN(11), kOptions, sc, "dVdt_min=                               mV/ms", 0, 1, 15)
          .To(OPT(dVdt_min))
          .Preset(5, 15, 5));
  add(Spin(SPIN(12), kOptions, sc, "d2Vdt2_min=                          mV/ms^2", 0, 1, 10)
          .To(OPT(d2Vdt2_min))
          .Preset(6, 10, 2));
  add(Spin(SPIN(15), kOptions, sc, "TimeWindow                          ms", 2, 10, 50)
          .To(OPT(TimeWindow))
          .Preset(7, 50, 50));
  add(Spin(SPIN(16), kOptions, "AHP fast", "dVdt_min=                                     mV/ms", 0, 1, -10)
          .To(OPT(AHPFast_dVdt_min))
          .Preset(8, -10, -10));
  add(Spin(SPIN(17), kOptions, "AHP fast", "TimeSincePeak                          ms", 2, 10, 5)
          .To(OPT(TimeSincePeak))
          .Preset(9, 5, 5));
  add(Check(CHECK(17), kOptions, "Filtering", "Filter", false).Flag(OPT(Filter)));
  add(Spin(SPIN(18), kOptions, "Filtering", "Filter scale                          ms", 2, 0.05, 0.1)
          .To(OPT(FilterScale))
          .Preset(2, kNone, 0.1));
  add(Spin(SPIN(19), kOptions, "Filtering", "Iterations", 0, 1, 2).To(OPT(Iterations)).Preset(3, kNone, 10));
  add(Spin(SPIN(20), kOptions, "Threshold", "Scale of curvature, mV/ms", 2, 0.1, 2)
          .To(OPT(CurvatureScale))
          .Preset(10, 1, 1));
  const char* fi = "F-I-curves ";
  add(Check(CHECK(18), kOptions, fi, "Cut spike train if ISI changes in                  times", true)
          .Flag(OPT(FI.CutTrain)));
  add(Spin(SPIN(22), kOptions, fi, "", 1, 0.1, 5).To(OPT(FI.CutFactor)));
  add(Spin(SPIN(40), kOptions, fi, "Calculate  nu_Last  if number of spikes >", 0, 1, 2)
          .To(OPT(FI.nuLastMinSpikes)));
  // 8888888 is the default value; a double click sets 0.
  add(Spin(SPIN(41), kOptions, fi, "Limit interval for analysis by                            ms", 2, 500,
           8888888)
          .To(OPT(FI.LimitInterval))
          .DblClick(0));
  add(Check(CHECK(24), kOptions, fi, "Calculate nu_Last  on last 1/3 of stim. period", false)
          .Flag(OPT(FI.nuLastLastThird)));
  add(Check(CHECK(25), kOptions, fi, "Calculate nu_Last  on last 2/3 of stim. period", false)
          .Flag(OPT(FI.nuLastLastTwoThirds)));

  // ---- "Lissajous"
  add(Spin(SPIN(26), kLissajous, "Window of analysis", "Start, ms", 0, 100, 20).To(OPT(LissajousStart)));
  add(Spin(SPIN(27), kLissajous, "Window of analysis", "End, ms", 0, 100, 20).To(OPT(LissajousEnd)));
  add(Spin(SPIN(36), kLissajous, "Filter", "tau_filt, ms", 2, 0.1, 1).To(OPT(TauFilt)));
  // No Flag, so Options() ignores CheckBox19.
  add(Check(CHECK(19), kLissajous, "Chart6", "Align to stimuli", false));

  // ---- "Firing-Clamp"
  add(Check(CHECK(14), kFiringClamp, "Chart5", "Align to stimuli", false).Flag(OPT(AlignToStimuliFC)));
  // The "|7" and "|8" suffixes keep two groups with the same caption apart; GroupGrid drops
  // everything from the '|' onward.
  const char* w7 = "Which to plot|7";
  add(Check(CHECK(1), kFiringClamp, w7, "subV", true));
  add(Check(CHECK(2), kFiringClamp, w7, "NegPulseD", false));
  add(Check(CHECK(3), kFiringClamp, w7, "VT", false));
  add(Check(CHECK(4), kFiringClamp, w7, "PulseV-VT", true));
  add(Check(CHECK(5), kFiringClamp, w7, "PulseV", false));
  add(Check(CHECK(22), kFiringClamp, w7, "dVdt", false));
  const char* w8 = "Which to plot|8";
  add(Check(CHECK(6), kFiringClamp, w8, "subV", true));
  // The only checkbox preset: item 0 unchecks it, and any other item checks it.
  add(Check(CHECK(7), kFiringClamp, w8, "NegPulseD", false).Preset(1, 0, 1));
  add(Check(CHECK(8), kFiringClamp, w8, "VT", false));
  add(Check(CHECK(9), kFiringClamp, w8, "PulseV-VT", true));
  add(Check(CHECK(10), kFiringClamp, w8, "PulseV", false));
  add(Check(CHECK(23), kFiringClamp, w8, "dVdt", false));
  const char* fc = "Meanders";
  add(Spin(SPIN(13), kFiringClamp, fc, " if V discontinuity >                    mV", 0, 1, 30));
  add(Spin(SPIN(23), kFiringClamp, fc, "Shift acquisition steps by", 0, 1, 2));
  add(Spin(SPIN(25), kFiringClamp, fc, "Exclude initial                            ms", 0, 10, 50));
  add(Check(CHECK(16), kFiringClamp, "Lost parameters", "correct Vus=-70mV, not 0", false));
  add(Check(CHECK(11), kFiringClamp, "Mode", "Write in file", false));
  add(Check(CHECK(12), kFiringClamp, "Mode", "Approximate", true));

  // ---- "Approximate_FC"
  const char* zs = "Which variables";
  add(Spin(SPIN(9), kApproximate, zs, "z1=V", 0, 1, 5));
  add(Spin(SPIN(10), kApproximate, zs, "z2=V", 0, 1, 4));
  add(Spin(SPIN(30), kApproximate, zs, "z3=V", 0, 1, 5).Disabled());
  add(Check(CHECK(21), kApproximate, zs, "If use 3", false));
  const char* pt = "Precision and tolerance";
  add(Spin(SPIN(31), kApproximate, pt, "eps", 3, 0.01, 0.01));
  add(Spin(SPIN(32), kApproximate, pt, "min angle between gradients ", 2, 0.01, 0.01));
  add(Spin(SPIN(33), kApproximate, pt, "max iteration number", 0, 100, 200));

  // ---- PageControl2
  add(Spin(SPIN(2), kSample, "", "Smpl", 0, 1, 1).To(OPT(Smpl)));
  add(Spin(SPIN(7), kSample, "", "g_Clamped", 2, 1, 0).Disabled());
  add(Spin(SPIN(8), kSample, "", "I_Clamped", 2, 1, 0).Disabled());
  const char* oc = "Offline electrode compensation";
  // G1 and C1/C take compensation defaults 15 and 0.8 but stay editable; the delays are locked,
  // and tau_Ifilt takes 60 and is locked.
  add(Spin(SPIN(21), kCompensation, oc, "G1,nS", 0, 1, 0).To(OPT(G1)).DblClick(0).Compensation(15, false));
  add(Spin(SPIN(37), kCompensation, oc, "C1/C", 2, 0.1, 0).To(OPT(C1C)).DblClick(0).Compensation(0.8, false));
  add(Check(CHECK(20), kCompensation, oc, "Defaults", false));
  add(Spin(SPIN(29), kCompensation, oc, "delays", 0, 1, 5).To(OPT(DelayIreal)).DblClick(0).Locked());
  add(Spin(SPIN(34), kCompensation, oc, "delays", 0, 1, 5).To(OPT(DelayMeander)).DblClick(0).Locked());
  add(Spin(SPIN(35), kCompensation, oc, "delays", 0, 1, 8).To(OPT(DelayV)).DblClick(0).Locked());
  add(Spin(SPIN(28), kCompensation, oc, "tau_Ifilt, mus", 0, 30, 0)
          .To(OPT(TauIfilt_us))
          .Compensation(60, true));
  add(Spin(SPIN(38), kSaturation, "", "Meander pos. pulse understimation, pA ", 0, 10, 0));
  add(Spin(SPIN(39), kSaturation, "", "G_scale, nS", 1, 0.2, 0).DblClick(0));
  return rows;
}

// Grid cell and span of each group in its page, as read by GroupGrid.
constexpr GroupPlacement kGroups[] = {
    {kOptions, "", 0, 0, 1, 1},
    {kOptions, "Spike criteria", 1, 0, 1, 1},
    {kOptions, "AHP fast", 2, 0, 1, 1},
    {kOptions, "Filtering", 0, 1, 1, 1},
    {kOptions, "Threshold", 1, 1, 1, 1},
    {kOptions, "F-I-curves ", 2, 1, 2, 1},
    {kLissajous, "Window of analysis", 0, 2, 1, 1},
    {kLissajous, "Filter", 2, 2, 1, 1},
    {kFiringClamp, "Which to plot|7", 2, 1, 1, 1},
    {kFiringClamp, "Which to plot|8", 3, 1, 1, 1},
    {kFiringClamp, "Meanders", 0, 2, 2, 1},
    {kFiringClamp, "Lost parameters", 2, 2, 1, 1},
    {kFiringClamp, "Mode", 3, 2, 1, 1},
    {kApproximate, "Which variables", 0, 2, 1, 1},
    {kApproximate, "Precision and tolerance", 1, 2, 1, 1},
    {kSample, "", 0, 0, 1, 1},
    {kCompensation, "Offline electrode compensation", 0, 0, 1, 1},
    {kSaturation, "", 0, 0, 1, 1},
};

// The boxes that sit on a chart: the page puts them in the row under it.
bool OnChart(const char* group) {
  // Matches only the first five characters, so "Chart2", "Chart5" and "Chart6" all count.
  return std::strncmp(group, "Chart", 5) == 0;
}

// Groups drawn without a frame.
bool Unframed(const char* group) {
  // An empty group name or a chart group gets a plain widget instead of a QGroupBox.
  return group[0] == '\0' || OnChart(group);
}

}  // namespace

const std::vector<OptionRow>& OptionRows() {
  // Built once, on the first call.
  static const std::vector<OptionRow> rows = BuildRows();
  return rows;
}

// Linear search by object name: the first match, or nullptr.
const OptionRow* FindOption(const char* name) {
  for (const OptionRow& r : OptionRows())
    if (std::strcmp(r.name, name) == 0) return &r;
  return nullptr;
}

std::span<const GroupPlacement> Groups() {
  return kGroups;
}

}  // namespace Unit1

using namespace Unit1;

// One grid per (page, group), created on first request and cached in grids_. pageGrids_.at throws
// if the page has no grid.
QGridLayout* TForm1::GroupGrid(int page, const char* group) {
  const auto key = std::make_pair(page, std::string(group));
  if (auto it = grids_.find(key); it != grids_.end()) return it->second;
  const GroupPlacement* at = nullptr;
  // There is no break, so the last matching entry wins.
  for (const GroupPlacement& g : Groups())
    if (g.page == page && std::strcmp(g.group, group) == 0) at = &g;
  QWidget* box;
  if (Unframed(group)) {
    box = new QWidget;
  } else {
    std::string caption = group;
    // "Which to plot|7" becomes "Which to plot"; without a '|' the name stays whole.
    caption = caption.substr(0, caption.find('|'));
    box = new QGroupBox(QString::fromStdString(caption));
  }
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setVerticalSpacing(2);
  QGridLayout* pageGrid = pageGrids_.at(page);
  if (at)
    pageGrid->addWidget(box, at->row, at->column, at->rowSpan, at->columnSpan, Qt::AlignTop);
  else if (!OnChart(group))
    pageGrid->addWidget(box, pageGrid->rowCount(), 0, Qt::AlignTop);
  grids_[key] = grid;
  return grid;
}

void TForm1::CreateOptionControls() {
  for (const OptionRow& r : OptionRows()) {
    QGridLayout* grid = GroupGrid(r.page, r.group);
    // Each control takes the next grid line, so the table order is the visual order.
    const int line = grid->rowCount();
    if (r.kind == CtlKind::Check) {
      auto* c = new QCheckBox(QString::fromUtf8(r.caption));
      c->setChecked(r.value != 0);
      c->setObjectName(r.name);
      c->setEnabled(r.enabled);
      // The widget is stored into the TForm1 member named by the row, so the rest of the code
      // reaches it as DDSpinEditN or CheckBoxN.
      this->*r.check = c;
      grid->addWidget(c, line, 0, 1, 2);
      continue;
    }
    auto* e = new TDDSpinEdit;
    TDDSpinEditSettings s;
    s.MinValue = r.minValue;
    s.MaxValue = r.maxValue;
    s.Increment = r.step;
    s.StrWidth = 2;
    s.StrDecimals = r.decimals;
    s.Value = r.value;
    e->Apply(s);
    e->setObjectName(r.name);
    e->setEnabled(r.enabled);
    e->setMaximumWidth(110);
    this->*r.spin = e;
    // A row with no caption puts the spin edit alone in column 1, under the checkbox above it, as
    // with CutFactor.
    if (r.caption[0] != '\0') {
      grid->addWidget(new QLabel(QString::fromUtf8(r.caption)), line, 0);
      grid->addWidget(e, line, 1);
    } else {
      grid->addWidget(e, line, 1);
    }
    // The double-click reset is installed only when the row has a value for it.
    if (Unit1::IsSet(r.dblClickValue)) {
      const double v = r.dblClickValue;
      e->OnDblClick = [e, v] { e->SetValue(v); };
    }
  }
}

Main::ViewerOptions TForm1::Options() const {
  Main::ViewerOptions o;
  // The format is the format box's index; everything else comes from the rows with an option to
  // fill.
  o.Format = ComboBox2->currentIndex();
  for (const OptionRow& r : OptionRows()) {
    if (r.kind == CtlKind::Check) {
      if (r.flag) r.flag(o) = (this->*r.check)->isChecked();
      continue;
    }
    if (r.real) r.real(o) = (this->*r.spin)->GetValue();
  }
  o.LissajousShown = PageControl1->currentIndex() == kLissajous;
  // Form5's corrections are added only when Form5 is a TForm5.
  if (windows_)
    if (const auto* form5 = dynamic_cast<const TForm5*>(windows_->Form5.get())) form5->CopyCorrections(o);
  return o;
}

std::string TForm1::ControlsRefusal() const {
  // Main::Options is swapped only for the check and then restored, so asking never changes the
  // options of a run.
  const Main::ViewerOptions saved = Main::Options;
  Main::Options = Options();
  std::string refusal = Main::OptionsRefusal();
  Main::Options = saved;
  return refusal;
}

void TForm1::ApplyParameterSet() {
  // No selected item means no preset is applied.
  const int item = RadioGroup1->ItemIndex();
  if (item < 0) return;
  std::vector<const OptionRow*> rows;
  for (const OptionRow& r : OptionRows())
    if (r.presetOrder > 0) rows.push_back(&r);
  std::sort(rows.begin(), rows.end(),
            [](const OptionRow* a, const OptionRow* b) { return a->presetOrder < b->presetOrder; });
  for (const OptionRow* r : rows) {
    // For example, item 1 sets V_min -15, dVdt_min 5 and d2Vdt2_min 2, while item 0 leaves Filter
    // scale and Iterations alone because their first values are kNone.
    const double v = item == 0 ? r->presetDefault : r->presetBrasko;
    if (!IsSet(v)) continue;
    if (r->kind == CtlKind::Check)
      (this->*r->check)->setChecked(v != 0);
    else
      (this->*r->spin)->SetValue(v);
  }
}

void TForm1::CheckBox20Click() {
  const bool on = CheckBox20->isChecked();
  // Checking selects item 4 of ComboBox5. Unchecking only re-enables the locked spin edits and
  // leaves their values unchanged.
  if (on) ComboBox5->setCurrentIndex(4);
  for (const OptionRow& r : OptionRows()) {
    if (r.kind != CtlKind::Spin) continue;
    if (on && IsSet(r.compensationDefault)) (this->*r.spin)->SetValue(r.compensationDefault);
    if (r.lockedByDefaults) (this->*r.spin)->setEnabled(!on);
  }
  // The optional Form5 hook runs after the spin edits have been set.
  if (on && windows_ && windows_->Form5CompensationDefaults) windows_->Form5CompensationDefaults();
}
