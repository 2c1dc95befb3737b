#pragma once
// The edit box of one real number used for every numeric parameter of both programs: a single-line edit
// with an up/down button at its right edge. The number lives only in the text: GetValue parses it on every
// read and SetValue rewrites it with StrDecimals decimals right-aligned in StrWidth characters.
//
// Event hooks are plain std::function members, so that a window wires them from its tables:
//   DDSpinEdit5->OnChange = [this] { DDSpinEdit5Change(); };
// OnChange runs whenever the text changes (typing, a step, or SetValue writing a different text);
// OnClickChange after a step by the button or an arrow key; OnClick after a left click in the text;
// OnDblClick after a double click. A hook runs
// only when set, and not while the edit's signals are blocked (QSignalBlocker), so code can fill a form
// without running its handlers.
#include <QLineEdit>
#include <QMenu>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QToolButton;

namespace DDSpinEdit {

// Tracedeck reads text with blanks after the number as that number, where Clampdeck reads any blank after
// the leading ones as "not a number". The tracedeck program sets this once at start, before its windows.
inline bool TracedeckGetValue = false;

// The value a text shows: leading blanks are skipped; empty or non-numeric text (and, in Clampdeck, text
// with a blank after its first non-blank character) gives minValue. The result is finite and not clamped.
double TextToValue(std::string_view text, double minValue, bool tracedeck);

// x in fixed notation with `decimals` decimals, right-aligned in at least `width` characters, "." always.
std::string ValueToText(double x, int width, int decimals);

}  // namespace DDSpinEdit

// What a window definition sets on one edit; TDDSpinEdit::Apply copies it and shows Value.
struct TDDSpinEditSettings {
  double MinValue = 0.0;
  double MaxValue = 0.0;
  double Increment = 1.0;
  int StrWidth = 2;
  int StrDecimals = 2;
  double Value = 0.0;
  bool EditorEnabled = true;
  bool ReadOnly = false;
};

// The up/down button inside the edit. It never takes the focus from the edit.
class TSpinButton : public QWidget {
  Q_OBJECT
 public:
  explicit TSpinButton(QWidget* parent);
  QToolButton* UpButton() const { return up_; }
  QToolButton* DownButton() const { return down_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QToolButton* up_;
  QToolButton* down_;
};

class TDDSpinEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TDDSpinEdit(QWidget* parent = nullptr);

  // Limits; when MinValue == MaxValue the value is not limited. Changing any of these fields does not
  // reformat the text: the next SetValue or step does.
  double MinValue = 0.0;
  double MaxValue = 0.0;
  double Increment = 1.0;  // step of the button and the arrow keys
  int StrWidth = 2;
  int StrDecimals = 2;
  // Off: typing, deleting, cutting and pasting are refused; the button and the arrow keys still step.
  bool EditorEnabled = true;
  // Select all text when the edit is entered other than by a mouse click.
  bool AutoSelect = true;

  std::function<void()> OnChange;
  std::function<void()> OnClickChange;
  std::function<void()> OnClick;
  std::function<void()> OnDblClick;

  double GetValue() const;
  // Shows CheckValue(x); OnChange runs when the text changes.
  void SetValue(double x);
  double CheckValue(double x) const;

  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool readOnly) { setReadOnly(readOnly); }

  void Apply(const TDDSpinEditSettings& s);

  TSpinButton* Button() const { return button_; }

  virtual bool IsValidChar(QChar key) const;
  virtual void UpClick();
  virtual void DownClick();

 public:
  // The field's context menu, as a right click shows it: each editing entry follows EditorEnabled.
  std::unique_ptr<QMenu> ContextMenu();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void Step(double delta);
  bool TextEditable() const { return EditorEnabled && !isReadOnly(); }
  void Run(const std::function<void()>& hook) const;

  TSpinButton* button_;
};

// An unlimited edit of `parent` showing `value` with `decimals` decimals, stepping by `increment`, `width`
// pixels wide: the form of the boxes of the analysis windows.
TDDSpinEdit* MakeSpinEdit(QWidget* parent, double value, double increment, int decimals, int width);
