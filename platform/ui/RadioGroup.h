#pragma once
// A captioned group of radio buttons addressed by item index, as the parameter forms use it: the forms
// copy ItemIndex into their globals and set it back from parameter files, and a change of the checked item
// runs the group's click handler whether the user or the code made it.
#include <QGroupBox>
#include <QStringList>
#include <functional>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit TRadioGroup(QWidget* parent = nullptr);
  TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

  // Runs after the checked item changed to another item, by a click, an arrow key or SetItemIndex.
  // Not run when the index becomes -1, nor while the group's signals are blocked (QSignalBlocker).
  std::function<void()> OnClick;

  QString Caption() const { return title(); }
  void SetCaption(const QString& caption) { setTitle(caption); }

  const QStringList& Items() const { return items_; }
  // Rebuilds the buttons; the index is kept when it is still valid, else it becomes -1 (no handler runs).
  void SetItems(const QStringList& items);

  // -1 when no item is checked.
  int ItemIndex() const { return itemIndex_; }
  // Checks item `index` (-1 unchecks all). An index outside -1 .. Items().size()-1 changes nothing and
  // returns false.
  bool SetItemIndex(int index);

  // Items are laid out column by column over this many columns (at least 1).
  int Columns() const { return columns_; }
  void SetColumns(int columns);

  QRadioButton* Button(int index) const;

 private:
  void Rebuild();
  void ButtonToggled(int id, bool checked);

  QStringList items_;
  int itemIndex_ = -1;
  int columns_ = 1;
  QButtonGroup* group_;
  QGridLayout* layout_;
};
