/*
 * Keeps a TRadioGroup's items, columns and checked index, and turns them into radio buttons whose
 * group ids equal their item indexes. Rebuild makes every button afresh from items_ and itemIndex_
 * with the group's signals blocked, so a rebuild never runs OnClick. ButtonToggled is where
 * itemIndex_ follows a newly checked button and OnClick runs.
 */
#include "RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {
  group_ = new QButtonGroup(this);
  layout_ = new QGridLayout(this);
  connect(group_, &QButtonGroup::idToggled, this, &TRadioGroup::ButtonToggled);
}

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : TRadioGroup(parent) {
  setTitle(caption);
  SetItems(items);
}

void TRadioGroup::SetItems(const QStringList& items) {
  items_ = items;
  if (itemIndex_ >= items_.size()) itemIndex_ = -1;
  Rebuild();
}

void TRadioGroup::SetColumns(int columns) {
  columns_ = columns < 1 ? 1 : columns;
  Rebuild();
}

QRadioButton* TRadioGroup::Button(int index) const {
  return qobject_cast<QRadioButton*>(group_->button(index));
}

void TRadioGroup::Rebuild() {
  const QSignalBlocker blockGroup(group_);
  for (QAbstractButton* b : group_->buttons()) {
    group_->removeButton(b);
    delete b;
  }
  const int count = static_cast<int>(items_.size());
  // Rows come from rounding up, and buttons fill each column top to bottom before the next. For
  // example, 5 items over 2 columns give 3 rows, so item 4 lands at row 1, column 1.
  const int rows = (count + columns_ - 1) / columns_;
  for (int i = 0; i < count; ++i) {
    auto* b = new QRadioButton(items_[i], this);
    group_->addButton(b, i);
    layout_->addWidget(b, rows > 0 ? i % rows : 0, rows > 0 ? i / rows : 0);
    if (i == itemIndex_) b->setChecked(true);
  }
}

bool TRadioGroup::SetItemIndex(int index) {
  if (index < -1 || index >= items_.size()) return false;
  if (index == itemIndex_) return true;
  if (index == -1) {
    // An exclusive group refuses to uncheck its last checked button.
    const QSignalBlocker blockGroup(group_);
    group_->setExclusive(false);
    if (QAbstractButton* b = group_->button(itemIndex_)) b->setChecked(false);
    group_->setExclusive(true);
    itemIndex_ = -1;
    return true;
  }
  group_->button(index)->setChecked(true);  // ButtonToggled records it and runs the handler
  return true;
}

void TRadioGroup::ButtonToggled(int id, bool checked) {
  // Unchecking the previous button arrives here too, and is ignored. So is a toggle of the item
  // already recorded, which keeps OnClick to real changes.
  if (!checked || id == itemIndex_) return;
  itemIndex_ = id;
  if (OnClick && !signalsBlocked()) OnClick();
}
