/*
 * A numeric line edit with a pair of arrow buttons laid over its right edge; its text is its
 * value. GetValue parses the text, falling back to MinValue. SetValue clamps the value and formats
 * it at StrWidth and StrDecimals. The arrows and the Up and Down keys step the value by Increment.
 * Typed keys, input-method text, drops, pastes and the context menu entries are each checked
 * against EditorEnabled, IsValidChar or TextEditable, and refused keys beep. The user hooks run
 * through Run, which skips them while signals are blocked.
 */
#include "DDSpinEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QToolButton>
#include <clocale>

#include "platform/text/TextNumbers.h"
#include "platform/ui/Beep.h"
#include "platform/ui/SharedShortcuts.h"

namespace DDSpinEdit {

// Empty, all-blank or unparsable text gives minValue. Example: "  12.5" reads as 12.5 in both
// modes. "12.5 " gives minValue unless tracedeck is set, in which case ParseDouble decides.
double TextToValue(std::string_view text, double minValue, bool tracedeck) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return minValue;
  // Leading blanks are how a value right-aligned in a wide field is shown, so only a blank after them
  // makes the text "not a number".
  if (!tracedeck && text.find(' ', first) != std::string_view::npos) return minValue;
  double v;
  if (!TextNumbers::ParseDouble(text, v)) return minValue;
  return v;
}

std::string ValueToText(double x, int width, int decimals) {
  return TextNumbers::FormatFixed(x, width, decimals);
}

}  // namespace DDSpinEdit

namespace {

// The edit reserves this width plus 2 pixels as its right text margin, so text never runs under
// the arrows.
constexpr int kButtonWidth = 15;

// Lists every key that removes or restores text, so keyPressEvent can refuse all of them at once
// when EditorEnabled is off.
bool IsDeletingKey(const QKeyEvent* e) {
  return e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace || e->matches(QKeySequence::Delete) ||
         e->matches(QKeySequence::Backspace) || e->matches(QKeySequence::DeleteEndOfWord) ||
         e->matches(QKeySequence::DeleteStartOfWord) || e->matches(QKeySequence::DeleteEndOfLine) ||
         e->matches(QKeySequence::DeleteCompleteLine) || e->matches(QKeySequence::Undo) ||
         e->matches(QKeySequence::Redo);
}

}  // namespace

// Neither arrow takes focus, so keyboard focus stays with the edit while they auto-repeat.
TSpinButton::TSpinButton(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  up_ = new QToolButton(this);
  down_ = new QToolButton(this);
  for (QToolButton* b : {up_, down_}) {
    b->setArrowType(b == up_ ? Qt::UpArrow : Qt::DownArrow);
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    // A click on the button enters the edit it belongs to, as a click on the edit would.
    connect(b, &QToolButton::pressed, this, [this] {
      if (QWidget* edit = parentWidget(); edit && !edit->hasFocus()) edit->setFocus(Qt::MouseFocusReason);
    });
  }
  resize(kButtonWidth, 17);
}

void TSpinButton::resizeEvent(QResizeEvent*) {
  // An odd height gives the extra pixel to the down arrow; for example, 17 gives up 8 and down 9.
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  down_->setGeometry(0, half, width(), height() - half);
}

TDDSpinEdit::TDDSpinEdit(QWidget* parent) : QLineEdit(parent) {
  // Every number in the controls and the text files uses "." whatever the user's locale.
  std::setlocale(LC_NUMERIC, "C");
  button_ = new TSpinButton(this);
  connect(button_->UpButton(), &QToolButton::clicked, this, [this] { UpClick(); });
  connect(button_->DownButton(), &QToolButton::clicked, this, [this] { DownClick(); });
  // Every text change runs OnChange, including SetValue's own setText.
  connect(this, &QLineEdit::textChanged, this, [this] { Run(OnChange); });
  setTextMargins(0, 0, kButtonWidth + 2, 0);
  setText(QStringLiteral("0"));
}

// Skipping while signals are blocked means a QSignalBlocker on the edit silences these hooks as
// well as Qt's signals.
void TDDSpinEdit::Run(const std::function<void()>& hook) const {
  if (hook && !signalsBlocked()) hook();
}

double TDDSpinEdit::GetValue() const {
  return DDSpinEdit::TextToValue(text().toStdString(), MinValue, DDSpinEdit::TracedeckGetValue);
}

// Equal bounds mean no bounds, so 0..0 passes any value. Otherwise values clamp; with 0..100, 120
// becomes 100.
double TDDSpinEdit::CheckValue(double x) const {
  if (MinValue == MaxValue) return x;
  if (x < MinValue) return MinValue;
  if (x > MaxValue) return MaxValue;
  return x;
}

void TDDSpinEdit::SetValue(double x) {
  const QString t = QString::fromStdString(DDSpinEdit::ValueToText(CheckValue(x), StrWidth, StrDecimals));
  // Comparing first avoids a textChanged, and so an OnChange, when the value shown is unchanged.
  if (t != text()) setText(t);
}

void TDDSpinEdit::Apply(const TDDSpinEditSettings& s) {
  MinValue = s.MinValue;
  MaxValue = s.MaxValue;
  Increment = s.Increment;
  StrWidth = s.StrWidth;
  StrDecimals = s.StrDecimals;
  EditorEnabled = s.EditorEnabled;
  setReadOnly(s.ReadOnly);
  // Bounds and format are set before this, so the initial value is clamped and formatted by the
  // new settings.
  SetValue(s.Value);
}

bool TDDSpinEdit::IsValidChar(QChar key) const {
  const char16_t c = key.unicode();
  // Accepts sign, digit and point characters, and control characters other than carriage return.
  // With the editor disabled, backspace (8) and every printable character are refused, leaving
  // only the other control characters.
  bool valid = c == u'+' || c == u'-' || (c >= u'0' && c <= u'9') || c == u'.' || (c < 32 && c != 13);
  if (valid && !EditorEnabled && (c == 8 || c >= 32)) valid = false;
  return valid;
}

void TDDSpinEdit::Step(double delta) {
  if (isReadOnly()) {
    Beep::SystemBeep();
    return;
  }
  // The step starts from the parsed value, so unparsable text steps from MinValue. OnClickChange
  // runs after OnChange, with the new text already in place.
  SetValue(GetValue() + delta);
  Run(OnClickChange);
}

void TDDSpinEdit::UpClick() {
  Step(Increment);
}
void TDDSpinEdit::DownClick() {
  Step(-Increment);
}

void TDDSpinEdit::keyPressEvent(QKeyEvent* e) {
  // Every branch consumes the key; a refused key is not passed on.
  e->accept();
  switch (e->key()) {
    case Qt::Key_Up:
      UpClick();
      return;
    case Qt::Key_Down:
      DownClick();
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Beep::SystemBeep();
      return;
    default:
      break;
  }
  // Paste and Cut go to QLineEdit only when TextEditable; otherwise they are dropped without a
  // beep.
  if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut)) {
    if (TextEditable()) QLineEdit::keyPressEvent(e);
    return;
  }
  if (IsDeletingKey(e)) {
    if (EditorEnabled)
      QLineEdit::keyPressEvent(e);
    else
      Beep::SystemBeep();
    return;
  }
  // Each character the key produces must pass IsValidChar. Keys with no text, such as Home, skip
  // the loop and reach QLineEdit.
  for (QChar c : e->text()) {
    if (!IsValidChar(c)) {
      Beep::SystemBeep();
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

void TDDSpinEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  const Qt::FocusReason r = e->reason();
  // Focus by mouse or after a popup keeps Qt's caret placement; only other focus reasons apply
  // AutoSelect.
  if (r == Qt::MouseFocusReason || r == Qt::PopupFocusReason) return;
  if (AutoSelect)
    selectAll();
  else
    deselect();
}

void TDDSpinEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // A context menu takes the focus only for a moment; the user has not left the edit.
  if (e->reason() == Qt::PopupFocusReason) return;
  // Leaving the edit clamps an out-of-range typed value. Unparsable text reads as MinValue, which
  // CheckValue leaves unchanged, so that text stays as typed.
  const double v = GetValue();
  if (CheckValue(v) != v) SetValue(v);
}

void TDDSpinEdit::resizeEvent(QResizeEvent* e) {
  QLineEdit::resizeEvent(e);
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  // The button sits inside the frame at the right edge, taking the full height less the frame at
  // top and bottom.
  button_->setGeometry(width() - kButtonWidth - frame, frame, kButtonWidth, height() - 2 * frame);
}

void TDDSpinEdit::mouseDoubleClickEvent(QMouseEvent* e) {
  QLineEdit::mouseDoubleClickEvent(e);
  Run(OnDblClick);
}

void TDDSpinEdit::mouseReleaseEvent(QMouseEvent* e) {
  // The middle button pastes the X selection.
  if (e->button() == Qt::MiddleButton && !TextEditable()) {
    e->accept();
    return;
  }
  QLineEdit::mouseReleaseEvent(e);
  // A click is a left press and release on the edit itself; the spin button is a child with its own.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) Run(OnClick);
}

void TDDSpinEdit::contextMenuEvent(QContextMenuEvent* e) {
  // The menu is a temporary owned by the unique_ptr and is destroyed once exec returns.
  ContextMenu()->exec(e->globalPos());
}

std::unique_ptr<QMenu> TDDSpinEdit::ContextMenu() {
  // Built here rather than taken from QLineEdit so that each editing entry follows EditorEnabled.
  auto owned = std::make_unique<QMenu>(this);
  QMenu& menu = *owned;
  const bool editable = TextEditable();
  const bool selected = hasSelectedText();
  auto add = [&](const QString& caption, QKeySequence::StandardKey key, bool enabled, auto slot) {
    QAction* a = menu.addAction(caption, this, slot);
    // The key shown is one that does it here: where a menu holds Ctrl+V, Paste shows Shift+Ins.
    for (const QKeySequence& k : QKeySequence::keyBindings(key))
      if (!HeldByMenus(window(), k)) {
        a->setShortcut(k);
        break;
      }
    a->setEnabled(enabled);
  };
  // Undo, Redo, Cut, Paste and Delete require TextEditable; Copy and Select All stay available on
  // a read-only edit.
  add(tr("&Undo"), QKeySequence::Undo, editable && isUndoAvailable(), &QLineEdit::undo);
  add(tr("&Redo"), QKeySequence::Redo, editable && isRedoAvailable(), &QLineEdit::redo);
  menu.addSeparator();
  add(tr("Cu&t"), QKeySequence::Cut, editable && selected && echoMode() == Normal, &QLineEdit::cut);
  add(tr("&Copy"), QKeySequence::Copy, selected && echoMode() == Normal, &QLineEdit::copy);
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  add(tr("&Paste"), QKeySequence::Paste, editable && clip && clip->hasText(), &QLineEdit::paste);
  add(tr("Delete"), QKeySequence::Delete, editable && selected, &QLineEdit::del);
  menu.addSeparator();
  add(tr("Select All"), QKeySequence::SelectAll, !text().isEmpty(), &QLineEdit::selectAll);
  return owned;
}

void TDDSpinEdit::inputMethodEvent(QInputMethodEvent* e) {
  if (!TextEditable()) {
    e->accept();
    return;
  }
  // Committed text is checked character by character, like typed keys. A refused commit beeps and
  // is consumed whole.
  for (QChar c : e->commitString()) {
    if (!IsValidChar(c)) {
      Beep::SystemBeep();
      e->accept();
      return;
    }
  }
  QLineEdit::inputMethodEvent(e);
}

void TDDSpinEdit::dragEnterEvent(QDragEnterEvent* e) {
  // When the text cannot be edited, each drag stage is ignored rather than handled.
  if (!TextEditable()) {
    e->ignore();
    return;
  }
  QLineEdit::dragEnterEvent(e);
}

void TDDSpinEdit::dragMoveEvent(QDragMoveEvent* e) {
  if (!TextEditable()) {
    e->ignore();
    return;
  }
  QLineEdit::dragMoveEvent(e);
}

void TDDSpinEdit::dropEvent(QDropEvent* e) {
  if (!TextEditable()) {
    e->ignore();
    return;
  }
  QLineEdit::dropEvent(e);
}

TDDSpinEdit* MakeSpinEdit(QWidget* parent, double value, double increment, int decimals, int width) {
  auto* s = new TDDSpinEdit(parent);
  TDDSpinEditSettings settings;
  settings.Increment = increment;
  settings.StrDecimals = decimals;
  // StrWidth is 2 in every edit made here. The width argument is only the widget's fixed pixel
  // width, and every other setting keeps its TDDSpinEditSettings default.
  settings.StrWidth = 2;
  settings.Value = value;
  s->Apply(settings);
  s->setFixedWidth(width);
  return s;
}
