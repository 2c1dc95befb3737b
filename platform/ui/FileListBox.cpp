/*
 * Lists the matching files of one directory, with each row's text being the bare file name.
 * SetDirectory and SetMask store their value and call Update, which rebuilds every row. FileName
 * and SelectedFileNames join row text with the stored directory to give full paths.
 */
#include "FileListBox.h"

#include <QDir>
#include <QFileInfo>

TFileListBox::TFileListBox(QWidget* parent) : QListWidget(parent) {
  connect(this, &QListWidget::itemSelectionChanged, this, [this] {
    if (OnChange && !signalsBlocked()) OnChange();
  });
  SetDirectory(QDir::currentPath());
}

bool TFileListBox::SetDirectory(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  if (!info.isDir()) return false;
  directory_ = QDir::cleanPath(info.absoluteFilePath());
  Update();
  return true;
}

void TFileListBox::SetMask(const QString& mask) {
  mask_ = mask;
  Update();
}

void TFileListBox::Update() {
  QStringList patterns;
  // Patterns are split at ";" and trimmed; if none is left, "*" is used, so a mask of " ; " lists
  // every file.
  for (const QString& p : mask_.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString t = p.trimmed();
    if (!t.isEmpty()) patterns << t;
  }
  if (patterns.isEmpty()) patterns << QStringLiteral("*");
  // Signals are blocked while the rows are cleared and refilled, so the lost selection does not
  // run OnChange.
  const QSignalBlocker block(this);
  clear();
  if (directory_.isEmpty()) return;
  addItems(QDir(directory_).entryList(patterns, QDir::Files, QDir::Name));
}

QStringList TFileListBox::FileNames() const {
  QStringList names;
  for (int r = 0; r < count(); ++r) names << item(r)->text();
  return names;
}

QString TFileListBox::FileName() const {
  const QListWidgetItem* it = currentItem();
  return it ? QDir(directory_).absoluteFilePath(it->text()) : QString();
}

QStringList TFileListBox::SelectedFileNames() const {
  QStringList paths;
  const QDir dir(directory_);
  for (int r = 0; r < count(); ++r)
    if (item(r)->isSelected()) paths << dir.absoluteFilePath(item(r)->text());
  return paths;
}
