/*
 * Swaps five of the main window's values with the patching panel's while the panel is shown.
 * FormShow saves the main window's T_end, AcqTime, t_StartStim, t_EndStim and I_stim in
 * PatchingSaved, gives it the panel's values and shows its Measure page. FormHide writes the saved
 * values back. shown_ lets each run only once per show-hide cycle, and showEvent and hideEvent
 * call them only for shows and hides the program makes, not for minimising and restoring.
 */
#include "DCUnit9.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHideEvent>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

#include "DCUnit1.h"
#include "WindowPlacement.h"

namespace DCUnit9 {
// Filled only by FormShow, in the order Panel() and Main() return their edits.
std::array<double, 5> PatchingSaved{};
}  // namespace DCUnit9

namespace {

// A new spin edit with the given settings; it gets its parent when a layout takes it.
TDDSpinEdit* Edit(const TDDSpinEditSettings& s) {
  auto* e = new TDDSpinEdit;
  e->Apply(s);
  return e;
}

}  // namespace

TDCForm9::TDCForm9(TDCForm1* mainWindow, QWidget* parent) : QWidget(parent, Qt::Window), main_(mainWindow) {
  setWindowTitle(QStringLiteral("DCForm9: Patching"));
  DDSpinEdit3 = Edit({.Increment = 1000, .StrWidth = 8, .StrDecimals = 0, .Value = 100});
  DDSpinEdit4 = Edit({.Increment = 0.01, .StrWidth = 8, .StrDecimals = 3, .Value = 0.1});
  DDSpinEdit9 = Edit({.Increment = 1, .StrWidth = 8, .StrDecimals = 0, .Value = 10});
  DDSpinEdit10 = Edit({.Increment = 1, .StrWidth = 8, .StrDecimals = 0, .Value = 60});
  DDSpinEdit64 = Edit({.Increment = 10, .StrWidth = 6, .StrDecimals = 0, .Value = 10});
  // The I_stim edit and its label use a bold font 1.6 times the normal size.
  QFont big = DDSpinEdit64->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  DDSpinEdit64->setFont(big);

  auto* time = new QGroupBox(QStringLiteral("Time"));
  auto* grid = new QGridLayout(time);
  // One grid row each: caption in column 0, edit in column 1.
  const std::pair<const char*, TDDSpinEdit*> rows[] = {{"T_end, ms=", DDSpinEdit3},
                                                       {"AcqTime, ms=", DDSpinEdit4},
                                                       {"t_StartStim, ms=", DDSpinEdit9},
                                                       {"t_EndStim, ms=", DDSpinEdit10}};
  int r = 0;
  for (const auto& [caption, edit] : rows) {
    grid->addWidget(new QLabel(QString::fromUtf8(caption)), r, 0);
    grid->addWidget(edit, r++, 1);
  }
  auto* stim = new QHBoxLayout;
  auto* stimLabel = new QLabel(QStringLiteral("I_stim, pA ="));
  stimLabel->setFont(big);
  stim->addWidget(stimLabel);
  stim->addWidget(DDSpinEdit64);

  auto* column = new QVBoxLayout(this);
  column->addWidget(time);
  column->addLayout(stim);
  adjustSize();

  // Only I_stim reaches the main window while shown; the four time values reach it only at the
  // next FormShow.
  DDSpinEdit64->OnChange = [this] { DDSpinEdit64Change(); };
}

std::array<TDDSpinEdit*, 5> TDCForm9::Panel() const {
  return {DDSpinEdit3, DDSpinEdit4, DDSpinEdit9, DDSpinEdit10, DDSpinEdit64};
}

std::array<TDDSpinEdit*, 5> TDCForm9::Main() const {
  return {main_->DDSpinEdit3, main_->DDSpinEdit4, main_->DDSpinEdit9, main_->DDSpinEdit10,
          main_->DDSpinEdit64};
}

void TDCForm9::FormShow() {
  // A second show without a hide between returns here, so PatchingSaved keeps the main window's
  // own values rather than the panel's.
  if (shown_) return;
  shown_ = true;
  const auto panel = Panel();
  const auto mainEdits = Main();
  for (std::size_t k = 0; k < panel.size(); ++k) {
    // Saved before it is overwritten on the next line; the reverse order would save the panel's
    // value.
    DCUnit9::PatchingSaved[k] = mainEdits[k]->GetValue();
    mainEdits[k]->SetValue(panel[k]->GetValue());
  }
  main_->ShowPage(DCUnit1::kMeasure);
}

void TDCForm9::FormHide() {
  // A hide with no show before it would write back values that were never saved.
  if (!shown_) return;
  shown_ = false;
  const auto mainEdits = Main();
  for (std::size_t k = 0; k < mainEdits.size(); ++k) mainEdits[k]->SetValue(DCUnit9::PatchingSaved[k]);
}

void TDCForm9::DDSpinEdit64Change() {
  // When hidden, the main window holds its own I_stim, which a panel change must not touch.
  if (shown_) main_->DDSpinEdit64->SetValue(DDSpinEdit64->GetValue());
}

void TDCForm9::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Placed at its first show, clear of the main window's "Patching" button that stops the loop.
  if (!placed_) placed_ = PlaceBesideMainWindow(this, main_);
  // Restoring a minimised panel is not a new show.
  if (!event->spontaneous()) FormShow();
}

void TDCForm9::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // A spontaneous hide (minimising) keeps the panel's values in the main window.
  if (!event->spontaneous()) FormHide();
}
