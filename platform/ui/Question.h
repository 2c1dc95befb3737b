#pragma once
// A question the user answers before the program does something that cannot be undone, such as deleting a
// recording. No is the default button and the answer of Escape, so a stray Enter or Escape keeps the data.
// Tests answer through the hook instead of a modal loop.
#include <QString>
#include <functional>
#include <memory>

class QMessageBox;
class QWidget;

namespace Question {

// True when the user answered Yes: through the hook when one is set, else in the message box below, modal.
bool AskYesNo(QWidget* parent, const QString& title, const QString& text);

// The message box AskYesNo shows (not shown yet): Yes and No, No the default. A text longer than a screen
// shows its beginning, and the whole of it under "Show Details...".
std::unique_ptr<QMessageBox> MakeYesNoBox(QWidget* parent, const QString& title, const QString& text);

// Replaces the hook (title and text in, true for Yes); an empty function restores the message box. Returns
// the previous hook.
using Hook = std::function<bool(const QString& title, const QString& text)>;
Hook SetHook(Hook hook);

}  // namespace Question
