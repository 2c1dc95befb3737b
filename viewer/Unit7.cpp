#include "Unit7.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QTextCursor>
#include <QVBoxLayout>
#include <filesystem>

#include "Unit1.h"
#include "ViewerWindows.h"
#include "platform/ui/DirectoryListBox.h"
#include "platform/ui/FileNameRows.h"
#include "platform/ui/WindowPlacement.h"
#include "recordings/Reading.h"

namespace {

// The directory a drive item stands for: "C" the root, then the mounted volumes other than the root.
QString DriveDirectory(int item) {
  if (item == 0) return QDir::rootPath();
  QStringList volumes;
  for (const QStorageInfo& s : QStorageInfo::mountedVolumes())
    if (s.isValid() && s.isReady() && s.rootPath() != QDir::rootPath()) volumes << s.rootPath();
  volumes.sort();
  return item - 1 < volumes.size() ? volumes.at(item - 1) : QString();
}

}  // namespace

TForm7::TForm7(TViewerWindows* windows) : windows_(windows) {
  setWindowTitle("Form7: Warnings");
  resize(420, 420);
  Memo1 = new QPlainTextEdit;
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  DirectoryListBox1 = new TDirectoryListBox;
  DirectoryListBox1->setObjectName("DirectoryListBox1");
  DirectoryListBox1->setToolTip("Right button click to change the disk");
  PopupMenu1 = new QMenu(this);
  const char* drives[] = {"C", "D", "E", "F", "G", "H"};
  for (int i = 0; i < 6; ++i) PopupMenu1->addAction(drives[i], this, [this, i] { DriveClick(i); });
  DirectoryListBox1->setContextMenuPolicy(Qt::DefaultContextMenu);
  DirectoryListBox1->installEventFilter(this);
  Memo1->viewport()->installEventFilter(this);
  DirectoryListBox1->OnChange = [this] { DirectoryListBox1Change(); };
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Memo1, 1);
  layout->addWidget(DirectoryListBox1, 1);
  // A warning is a sentence or two: the window never opens narrower than a sentence's line, and shows a few
  // lines of them.
  const QFontMetrics fm(Memo1->font());
  const int margins = 2 * (Memo1->frameWidth() + static_cast<int>(Memo1->document()->documentMargin()));
  const QSize text(
      kSentence * fm.averageCharWidth() + margins + Memo1->verticalScrollBar()->sizeHint().width(),
      kLinesInSight * fm.lineSpacing() + margins);
  const QSize readable = WindowPlacement::LeastWith(this, {{Memo1, text}});
  WindowPlacement::SetReadableSize(this, readable);
  resize(size().expandedTo(readable));
}

void TForm7::Warning(const std::string& text) {
  // A warning may name a file whose name is not UTF-8.
  Memo1->appendPlainText(FileNameRows::Readable(text));
  // Already open, the window is shown again all the same: the directory may have changed meanwhile.
  if (isVisible()) ShowCurrentDirectory();
  show();
  raise();
  ShowNewest();
}

void TForm7::ShowNewest() {
  // The newest line in sight, however far the user scrolled back or however many lines came meanwhile.
  Memo1->moveCursor(QTextCursor::End);
  Memo1->ensureCursorVisible();
}

void TForm7::ShowCurrentDirectory() {
  const QSignalBlocker block(DirectoryListBox1);
  DirectoryListBox1->SetDirectory(QDir::currentPath());
}

void TForm7::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Clampdeck records into the cell directory it enters after this window was made.
  ShowCurrentDirectory();
  // Its first show gives the memo its size (and the placement may change it): the newest line stays in sight.
  Memo1->ensureCursorVisible();
}

void TForm7::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Memo1->ensureCursorVisible();
}

void TForm7::Memo1DblClick() {
  Memo1->clear();
}

void TForm7::DirectoryListBox1Change() {
  // A directory not entered is not shown either: the list goes back to the one the files are read from.
  if (windows_->Form1->RecordingsLocked()) {
    ShowCurrentDirectory();
    return;
  }
  const std::string dir = DirectoryListBox1->Directory().toStdString();
  std::error_code ec;
  std::filesystem::current_path(dir, ec);
  if (ec) {
    Warning("Cannot enter \"" + dir + "\": " + ec.message() + "; the list of files was not reloaded.");
    ShowCurrentDirectory();
    return;
  }
  Reading::ReadListOfFiles();
}

bool TForm7::DriveClick(int item) {
  const QString dir = DriveDirectory(item);
  return !dir.isEmpty() && DirectoryListBox1->SetDirectory(dir);
}

bool TForm7::eventFilter(QObject* watched, QEvent* event) {
  if (watched == DirectoryListBox1 && event->type() == QEvent::ContextMenu) {
    PopupMenu1->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
  }
  if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
    Memo1DblClick();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
