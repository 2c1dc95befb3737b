#pragma once
// The files of one directory whose names match a mask, sorted by name.
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <functional>

class TFileListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TFileListBox(QWidget* parent = nullptr);

  // Runs when the selection changes; not while signals are blocked.
  std::function<void()> OnChange;

  QString Directory() const { return directory_; }
  // Lists the files of `path`; a path that is not an existing directory changes nothing and returns false.
  bool SetDirectory(const QString& path);

  // One or more wildcard patterns separated by ";" (e.g. "*.cc;*.pp"); an empty mask means "*".
  QString Mask() const { return mask_; }
  void SetMask(const QString& mask);

  // Re-reads the directory.
  void Update();

  // Names of the listed files, in display order.
  QStringList FileNames() const;
  // Full path of the current row's file; empty when there is none.
  QString FileName() const;
  // Full paths of the selected files, in display order.
  QStringList SelectedFileNames() const;

 private:
  QString directory_;
  QString mask_ = QStringLiteral("*");
};
