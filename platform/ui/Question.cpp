#include "Question.h"

#include <QMessageBox>
#include <QStringList>
#include <utility>

namespace Question {

namespace {

Hook& TheHook() {
  static Hook hook;
  return hook;
}

// Lines the box shows of a long text; about a screen's height at the usual font size.
constexpr qsizetype kShownLines = 24;

}  // namespace

bool AskYesNo(QWidget* parent, const QString& title, const QString& text) {
  if (TheHook()) return TheHook()(title, text);
  const std::unique_ptr<QMessageBox> box = MakeYesNoBox(parent, title, text);
  return box->exec() == QMessageBox::Yes;
}

std::unique_ptr<QMessageBox> MakeYesNoBox(QWidget* parent, const QString& title, const QString& text) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Question, title, text,
                                           QMessageBox::Yes | QMessageBox::No, parent);
  box->setTextFormat(Qt::PlainText);  // file names are shown as they are, never as markup
  box->setDefaultButton(QMessageBox::No);
  box->setEscapeButton(QMessageBox::No);
  const QStringList lines = text.split('\n');
  if (lines.size() > kShownLines) {
    const qsizetype hidden = lines.size() - kShownLines;
    box->setText(lines.first(kShownLines).join('\n') +
                 QString("\n... and %1 more lines under \"Show Details...\"").arg(hidden));
    box->setDetailedText(text);
  }
  return box;
}

Hook SetHook(Hook hook) {
  return std::exchange(TheHook(), std::move(hook));
}

}  // namespace Question
