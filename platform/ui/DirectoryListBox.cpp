/*
 * Lists a directory's ancestors and subdirectories, keeping each row's full path in item data
 * under kPathRole. SetDirectory cleans and stores the path, then Fill rebuilds every row.
 * Activating a row feeds its stored path back into SetDirectory. OnChange fires only when the
 * cleaned path differs from the previous one.
 */
#include "DirectoryListBox.h"

#include <QDir>
#include <QFileInfo>

namespace {
constexpr int kPathRole = Qt::UserRole;
}

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { SetDirectory(item->data(kPathRole).toString()); });
  SetDirectory(QDir::currentPath());
}

bool TDirectoryListBox::SetDirectory(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  if (!info.isDir()) return false;
  const QString dir = QDir::cleanPath(info.absoluteFilePath());
  const bool changed = dir != directory_;
  directory_ = dir;
  Fill();
  if (changed && OnChange && !signalsBlocked()) OnChange();
  return true;
}

void TDirectoryListBox::Update() {
  Fill();
}

void TDirectoryListBox::Fill() {
  clear();
  // Ancestors from the root down, so that any of them is one activation away.
  QStringList chain;
  // Walks up with cdUp until the root or a failed step, prepending each path so the root comes
  // first.
  for (QDir d(directory_);;) {
    chain.prepend(d.absolutePath());
    if (d.isRoot() || !d.cdUp()) break;
  }
  int depth = 0;
  for (const QString& p : chain) {
    const QString name = QDir(p).isRoot() ? p : QDir(p).dirName();
    auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, this);
    item->setData(kPathRole, p);
    ++depth;
  }
  // The last ancestor row is the shown directory itself and becomes current. firstSubdirectoryRow_
  // marks where Subdirectories() starts reading.
  setCurrentRow(count() - 1);
  firstSubdirectoryRow_ = count();

  QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot;
  if (ShowHidden) filters |= QDir::Hidden;
  const QDir dir(directory_);
  for (const QString& name : dir.entryList(filters, QDir::Name)) {
    // depth now equals the number of ancestor rows, so subdirectories sit one step deeper than the
    // shown directory.
    auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, this);
    item->setData(kPathRole, dir.absoluteFilePath(name));
  }
}

QString TDirectoryListBox::RowDirectory(int row) const {
  const QListWidgetItem* it = item(row);
  return it ? it->data(kPathRole).toString() : QString();
}

QStringList TDirectoryListBox::Subdirectories() const {
  QStringList names;
  for (int r = firstSubdirectoryRow_; r < count(); ++r) names << QDir(RowDirectory(r)).dirName();
  return names;
}
