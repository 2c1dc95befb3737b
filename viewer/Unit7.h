#pragma once
// "Form7: Warnings": every warning of the viewer (and of Clampdeck), and a directory list for choosing the
// data directory, which shows the current directory (the one the files are read from) whenever the window is
// shown. Its pop-up menu "C" shows the root, "D" to "H" the mounted volumes in order.
#include <QWidget>
#include <string>

class QMenu;
class QPlainTextEdit;
class TDirectoryListBox;
class TViewerWindows;

class TForm7 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm7(TViewerWindows* windows);

  QPlainTextEdit* Memo1 = nullptr;
  TDirectoryListBox* DirectoryListBox1 = nullptr;
  QMenu* PopupMenu1 = nullptr;

  // Adds a line to the memo, then shows the window in front with that line in sight.
  void Warning(const std::string& text);
  // The characters of a line the window is at least wide for, and the lines it shows at least.
  static constexpr int kSentence = 60;
  static constexpr int kLinesInSight = 6;

  void Memo1DblClick();
  void DirectoryListBox1Change();
  // Item "C" .. "H": 0 .. 5. False when there is no such volume.
  bool DriveClick(int item);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowNewest();
  // The list on the current directory, without entering it again.
  void ShowCurrentDirectory();
  TViewerWindows* windows_;
};
