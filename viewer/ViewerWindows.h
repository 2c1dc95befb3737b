#pragma once
// The viewer's windows of one program, built from one factory table in that program's order: Tracedeck's
// (TForm1, TForm13, TForm2 ... TForm8) or Clampdeck's (TForm1 ... TForm7, TForm13, TForm8). Windows that
// other units build fill their slots through ViewerSlots(); an empty slot leaves its window out. The windows
// are wired here: the recordings' sink feeds TForm4's list, TForm1's file label and "FC" panel, and TForm7,
// which takes every warning.
#include <QColor>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm7;
class TViewerWindows;

enum class ViewerProgram { Tracedeck, Clampdeck };

// Builders of the windows other units own; each returns the window (hidden) or null.
struct ViewerSlotFactories {
  std::function<std::unique_ptr<QWidget>(TViewerWindows&)> Form13, Form5, Form6, Form8;
};
ViewerSlotFactories& ViewerSlots();

class TViewerWindows {
 public:
  explicit TViewerWindows(ViewerProgram program);
  ~TViewerWindows();
  TViewerWindows(const TViewerWindows&) = delete;
  TViewerWindows& operator=(const TViewerWindows&) = delete;

  std::unique_ptr<TForm1> Form1;
  std::unique_ptr<TForm2> Form2;
  std::unique_ptr<TForm3> Form3;
  std::unique_ptr<TForm4> Form4;
  std::unique_ptr<TForm7> Form7;
  std::unique_ptr<QWidget> Form13, Form5, Form6, Form8;

  // The splitting window the "Run" menu shows: Form8, or the one the program made after the viewer's windows
  // (Clampdeck makes it after its signal window and keeps it).
  QWidget* SplittingWindow() const { return Form8 ? Form8.get() : splittingWindow_; }
  void SetSplittingWindow(QWidget* window);

  // The class names of the windows in the order they were created.
  const std::vector<std::string>& CreationOrder() const { return order_; }
  ViewerProgram Program() const { return program_; }

  // A line for "Form7: Warnings", which is then shown.
  void Warning(const std::string& text);
  void SetPanelColour(const QColor& colour);
  // Pending window messages; tests may replace it.
  std::function<void()> ProcessEventsHook;
  void ProcessEvents();
  // "Defaults" of the compensation also set two corrections of the estimations window (its unit wires it).
  std::function<void()> Form5CompensationDefaults;
  // Every window of the viewer to the screen's top left corner ("Move all frames in left top corner").
  void MoveAllToTopLeft();
  // Clampdeck's Ctrl+V: enters `directory` (when given) as TForm1's data directory and shows TForm1 and
  // TForm4 listing its recordings.
  void ShowViewer(const std::string& directory);

 private:
  void Create(const std::string& name);
  void Wire();
  void PlaceLaterWindows();
  void PlaceAtFirstShow(QWidget* window);
  void FitBesideTheList(QRect free);
  void ReadingMessage(const std::string& text);
  ViewerProgram program_;
  std::vector<std::string> order_;
  // What the recordings' reader said in the run RunsEntered() numbers `toldInRun_`.
  std::uint64_t toldInRun_ = 0;
  std::set<std::string> toldMessages_;
  QWidget* splittingWindow_ = nullptr;
};
