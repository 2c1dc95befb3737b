#pragma once
// The Clampdeck fixture: the program's windows in a scratch start directory, traces run through the main
// window's buttons, recordings read back by the viewer's reader.
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClampdeckStart.h"
#include "DCUnit1.h"
#include "EngineSinks.h"
#include "Init_DC.h"
#include "Measurement.h"
#include "RunControl.h"
#include "Writing.h"
#include "recordings/AcqStateReset.h"
#include "recordings/Reading.h"
#include "recordings/ScratchDirectory.h"
#include "recordings/TraceFormat.h"
#include "viewer/ViewerOptionsKept.h"

class Clampdeck : public ScratchDirectory {
 private:
  // Kept first: put back after everything the test made is gone.
  ViewerOptionsKept viewerOptions_;

 protected:
  void SetUp() override {
    ScratchDirectory::SetUp();
    ResetAcquisitionState();
    Measurement::Choices = {};
    start = std::filesystem::current_path();
  }
  void TearDown() override {
    app.reset();
    EngineSinks::Reset();
    Writing::SetSink({});
    Measurement::Choices = {};
    ScratchDirectory::TearDown();
  }

  // The program's windows, shown: the first show runs the start-up sequence.
  void Start() {
    app = std::make_unique<TClampdeck>();
    form().Hooks.Warning = [this](const std::string& w) { warnings.push_back(w); };
    app->Show();
  }
  TDCForm1& form() { return *app->DCForm1; }

  // Short traces keep the tests quick: 100 ms of 0.1 ms steps, the stimulus from 20 to 80 ms.
  void ShortTraces() {
    form().DDSpinEdit3->SetValue(100);
    form().DDSpinEdit4->SetValue(0.1);
    form().DDSpinEdit9->SetValue(20);
    form().DDSpinEdit10->SetValue(80);
  }

  static std::filesystem::path CellDirectory() {
    const Writing::Date d = Writing::Today();
    return std::filesystem::path(std::to_string(d.year) + "_" + std::to_string(d.month) + "_" +
                                 std::to_string(d.day)) /
           "Cell_1";
  }

  std::vector<std::string> Listed() {
    std::vector<std::string> names;
    for (int i = 0; i < form().ListBox1->count(); ++i)
      names.push_back(form().ListBox1->item(i)->text().toStdString());
    return names;
  }
  static std::vector<std::string> InListOfFiles() {
    std::vector<std::string> lines, names;
    (void)Reading::ReadListOfFilesLines(lines);
    for (const Reading::RecordingPair& p : Reading::PairsOf(lines)) names.push_back(p.trace);
    return names;
  }

  // Serves the GUI until no command runs (thread mode): every step of a thread trace towards its end reaches
  // this thread as a queued call, so waiting for the next event never waits in vain. A trace that never ends
  // is caught by the test program's time limit.
  static void WaitForIdle() {
    while (RunControl::Running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
  }

  static void Click(QListWidget* list, int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, mods);
    QMouseEvent release(QEvent::MouseButtonRelease, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, mods);
    QApplication::sendEvent(list->viewport(), &press);
    QApplication::sendEvent(list->viewport(), &release);
  }
  static void Key(QWidget* w, Qt::Key key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
  }
  // Whether `window` leaves the main window's run buttons and recording list free.
  bool ClearOfTheTopStrip(const QWidget* window) {
    for (const QWidget* w :
         std::initializer_list<const QWidget*>{form().Button11, form().Button3, form().ListBox1})
      if (window->frameGeometry().intersects(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()))) return false;
    return true;
  }
  // Runs `action` once, when the `trace`-th trace of a run command has been plotted: a click made while the
  // command lets the window's messages through.
  void AfterPlottedTrace(int trace, std::function<void()> action) {
    RunControl::RunSink sink = RunControl::Sink();
    sink.PlotTrace = [plot = sink.PlotTrace, trace, action = std::move(action), plotted = 0]() mutable {
      if (plot) plot();
      if (++plotted == trace) action();
    };
    RunControl::SetSink(std::move(sink));
  }
  // The recording read back into the cleared arrays, ending at `lastIndex`.
  static void ReadBack(const std::string& name, std::int32_t lastIndex) {
    ASSERT_TRUE(Measurement::ClearTraceArrays());
    const TraceFormat::ReadOutcome r = Reading::ReadTraceSamples(name);
    ASSERT_EQ(r.status, Files::Status::Done) << r.message;
    ASSERT_EQ(r.lastIndex, lastIndex) << name;
  }
  void ReadBackTheOnlyRecording(std::int32_t lastIndex) {
    const std::vector<std::string> names = Listed();
    ASSERT_EQ(names.size(), 1u);
    ReadBack(names[0], lastIndex);
  }
  bool Idle() {
    return form().Panel1->palette().color(QPalette::Window) == QColor(192, 220, 192) &&
           form().Button1->isEnabled() && form().Button4->isEnabled() && form().Button11->isEnabled() &&
           !RunControl::Running();
  }

  std::filesystem::path start;
  std::unique_ptr<TClampdeck> app;
  std::vector<std::string> warnings;
};
