#pragma once
// Clampdeck's start-up: its windows created in a fixed order and wired together, the start-up sequence on the
// first show of the main window (rig defaults, the dated cell directory, its recording list), and the end of
// the program when the main window closes.
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TDCForm1;
class TDCForm2;
class TDCForm3;
class TDCForm4;
class TDCForm9;
class THHForm18;
class TForm6;
class TForm8;
class TViewerWindows;
class TRunControl;

// The windows of one Clampdeck process. Tests build it on the offscreen platform in a scratch directory.
class TClampdeck {
 public:
  TClampdeck();
  ~TClampdeck();
  TClampdeck(const TClampdeck&) = delete;
  TClampdeck& operator=(const TClampdeck&) = delete;

  // Shows the main window; its first show runs the start-up sequence.
  void Show();
  // The start-up sequence's own part, after the rig defaults: MakeDataDirectory, then LoadCellDirectory
  // when the cell directory could be made.
  void StartUp();

  // Runs when the main window closes, after every run has stopped; ClampdeckStart quits the program there.
  std::function<void()> OnMainWindowClosed;

  // The windows in their order of creation; only the main window and the wizard show by themselves.
  std::vector<QWidget*> Windows() const;

  // In the order of creation; the viewer's windows (TForm1 ... TForm7, TForm13) come from its window factory
  // between HHForm18 and DCForm4, made as Tracedeck makes them. The splitting window TForm8 follows DCForm4.
  std::unique_ptr<TDCForm1> DCForm1;
  std::unique_ptr<TDCForm2> DCForm2;
  std::unique_ptr<TDCForm3> DCForm3;
  std::unique_ptr<THHForm18> HHForm18;
  std::unique_ptr<TViewerWindows> Viewer;
  std::unique_ptr<TDCForm4> DCForm4;
  std::unique_ptr<QWidget> Form8;
  std::unique_ptr<TDCForm9> DCForm9;
  std::unique_ptr<TRunControl> RunControl;

 private:
  void WireViewer();
  class CloseWatcher;
  std::unique_ptr<CloseWatcher> closeWatcher_;
};

// The program entry: the application object, the windows, the message loop until the main window closes.
int ClampdeckStart(int argc, char** argv);
