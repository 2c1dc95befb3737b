#pragma once
// "Form4: List of files": one row per recording of "ListOfFiles". A click runs the firing-clamp batch on the
// rows selected (ProcessSelectedFiles); "d" deletes the selected recordings once the user has said yes to a
// question naming them and their files; "Refresh" reads the list again.
#include <QWidget>
#include <string>
#include <vector>

#include "AnalyzeFCBatch.h"

class QListWidget;
class QPushButton;
class TViewerWindows;

class TForm4 : public QWidget {
  Q_OBJECT
 public:
  explicit TForm4(TViewerWindows* windows);

  QListWidget* ListBox1 = nullptr;
  QPushButton* Button1 = nullptr;

  // The rows shown and the selected rows, in list order.
  std::vector<std::string> Names() const;
  std::vector<int> SelectedRows() const;
  // Shows `names`, selecting nothing.
  void SetNames(const std::vector<std::string>& names);

  void ListBox1Click();
  void Button1Click();
  void ListBox1KeyPress(char key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  TViewerWindows* windows_;
  bool placed_ = false;
};

// The firing-clamp analysis of the recordings selected in TForm4 (the batch of another unit; without it the
// selection is read as sweeps and the first is drawn). Panel1 is red meanwhile, green after, with a beep.
// Asked again while the batch runs (it lets window messages through), a list click or tolerance change is
// handed to the batch, which runs it once after the present one.
void ProcessSelectedFiles(TViewerWindows& windows,
                          AnalyzeFC::BatchRequest request = AnalyzeFC::BatchRequest::ListClick);
// The same run for the calibration wizard, which needs to know what the batch did: its outcome, Busy when the
// viewer is running something else or a trace runs, NothingRead with the reason when the viewer refused.
AnalyzeFC::BatchOutcome ProcessSelectedFilesForWizard(TViewerWindows& windows);
