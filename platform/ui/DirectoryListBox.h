#pragma once
// A list of directories for choosing a data directory: the current directory's ancestors from the root
// down to itself, each indented one step further, then its subdirectories. Activating a row (double
// click or Enter) makes that row's directory the current one of the list; the process's working directory
// is left to the handler.
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <functional>

class TDirectoryListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TDirectoryListBox(QWidget* parent = nullptr);

  // Runs after Directory() changed, by the user or by SetDirectory; not while signals are blocked.
  std::function<void()> OnChange;

  // Absolute, cleaned path of the directory the list shows.
  QString Directory() const { return directory_; }
  // Shows `path` (relative paths are taken from the process's working directory). A path that is not an
  // existing directory changes nothing and returns false. Setting the same directory again only re-reads it.
  bool SetDirectory(const QString& path);
  // Re-reads the subdirectories (another program may have made or removed some).
  void Update();

  // Full path of a row; empty for an invalid row.
  QString RowDirectory(int row) const;
  // Names of the subdirectories shown, in display order.
  QStringList Subdirectories() const;

  // Whether directories whose names begin with "." are listed (off by default).
  bool ShowHidden = false;

 private:
  void Fill();

  QString directory_;
  int firstSubdirectoryRow_ = 0;
};
