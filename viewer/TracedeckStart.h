#pragma once
// Tracedeck's start-up: the viewer's nine windows created in Tracedeck's order through the shared factory,
// the main window shown, the message loop until the main window closes.
#include <functional>
#include <memory>

class TViewerWindows;

class TTracedeck {
 public:
  TTracedeck();
  ~TTracedeck();
  TTracedeck(const TTracedeck&) = delete;
  TTracedeck& operator=(const TTracedeck&) = delete;

  // Shows the main window; its show lists the recordings of the current directory.
  void Show();
  // Runs when the main window closes; TracedeckStart quits the program there.
  std::function<void()> OnMainWindowClosed;

  std::unique_ptr<TViewerWindows> Windows;

 private:
  class CloseWatcher;
  std::unique_ptr<CloseWatcher> closeWatcher_;
};

// The program entry: the application object, the windows, the message loop until the main window closes.
int TracedeckStart(int argc, char** argv);
