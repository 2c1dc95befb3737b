// The viewer inside Clampdeck: its windows made through the shared factory, the warnings in "Form7:
// Warnings", Ctrl+V showing the main viewer window and the list of the cell directory's recordings.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "ClampdeckFixture.h"
#include "ClampdeckStart.h"
#include "DCUnit1.h"
#include "DirectoryListBox.h"
#include "Init.h"
#include "Unit1.h"
#include "Unit4.h"
#include "Unit7.h"
#include "ViewerWindows.h"
#include "Writing.h"

namespace fs = std::filesystem;

namespace {

TEST_F(Clampdeck, TheViewerWindowsTakeTheWarningsAndCtrlVShowsTheCellsRecordings) {
  Start();
  TViewerWindows& viewer = *app->Viewer;
  EXPECT_FALSE(viewer.Form1->isVisible());
  ShortTraces();
  form().Button1->click();
  form().Button1->click();
  ASSERT_EQ(Listed().size(), 2u);
  // The program's own wiring, which the fixture replaced to collect warnings.
  form().Hooks.Warning = [&viewer](const std::string& w) { viewer.Warning(w); };
  form().ShowWarning("FC error: V<Vmin before negative pulse! Time=12.000");
  EXPECT_TRUE(viewer.Form7->isVisible());
  EXPECT_TRUE(viewer.Form7->Memo1->toPlainText().contains("FC error: V<Vmin"));

  // The viewer wandered off; Ctrl+V brings it back to the cell directory.
  const std::filesystem::path cell = std::filesystem::current_path();
  std::filesystem::current_path(start);
  form().Hooks.ShowViewer();  // Ctrl+V
  EXPECT_EQ(std::filesystem::current_path(), cell);
  EXPECT_TRUE(viewer.Form1->isVisible());
  EXPECT_TRUE(viewer.Form4->isVisible());
  EXPECT_EQ(viewer.Form4->ListBox1->count(), 2);
  EXPECT_EQ(viewer.Form1->ComboBox2->currentIndex(), 2);
  // While a trace runs the viewer changes no directory and lists nothing.
  EXPECT_TRUE(viewer.Form1->ProgramHooks.TraceRunning);
  // Closing the viewer's main window only hides it; Clampdeck goes on.
  viewer.Form1->close();
  EXPECT_FALSE(viewer.Form1->isVisible());
  EXPECT_TRUE(form().isVisible());
}

// The windows raised, in order (a raise sends the window a change of its stacking).
struct RaiseOrder : QObject {
  std::vector<QObject*> raised;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ZOrderChange) raised.push_back(watched);
    return false;
  }
};

TEST_F(Clampdeck, CtrlVShowsTheListInFrontOfTheViewersMainWindowEveryTime) {
  Start();
  TViewerWindows& viewer = *app->Viewer;
  RaiseOrder order;
  viewer.Form1->installEventFilter(&order);
  viewer.Form4->installEventFilter(&order);
  for (const char* when : {"first", "again, both shown already"}) {
    SCOPED_TRACE(when);
    order.raised.clear();
    form().Hooks.ShowViewer();  // Ctrl+V
    ASSERT_FALSE(order.raised.empty());
    EXPECT_EQ(order.raised.back(), viewer.Form4.get());
  }
}

// While a trace runs, in the GUI thread or in its own, a click on the viewer's list of files, a change of
// directory in any of the viewer's windows and "d" on its list do nothing but say why; the trace's recording
// lands in the cell directory, listed after the earlier ones.
TEST_F(Clampdeck, DuringATraceTheViewerLeavesTheRecordingsAndTheDirectoryAlone) {
  Start();
  TViewerWindows& viewer = *app->Viewer;
  TForm1& f1 = *viewer.Form1;
  TForm4& f4 = *viewer.Form4;
  TDirectoryListBox* dirs = viewer.Form7->DirectoryListBox1;
  ShortTraces();
  form().Button1->click();
  form().Button1->click();
  const fs::path cell = fs::current_path();
  const fs::path elsewhere = start / "elsewhere";
  fs::create_directory(elsewhere);
  int chooserAsked = 0;
  f1.ProgramHooks.ChooseDirectory = [&](const std::string&, const std::string&) {
    ++chooserAsked;
    return elsewhere.string();
  };
  // A click on the file label chooses a directory.
  auto clickFileLabel = [&f1] {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), f1.Label7->mapToGlobal(QPointF(2, 2)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(f1.Label7, &release);
  };
  // The viewer has been elsewhere, so its directory box offers that directory; Ctrl+V brings it back.
  form().Hooks.ShowViewer();
  clickFileLabel();
  ASSERT_EQ(fs::current_path(), elsewhere);
  form().Hooks.ShowViewer();
  ASSERT_EQ(fs::current_path(), cell);
  const int elsewhereItem = f1.ComboBox1->findText(QString::fromStdString(elsewhere.string()));
  ASSERT_GE(elsewhereItem, 0);
  // Idle, the arrow key used below does enter it.
  ASSERT_EQ(std::abs(f1.ComboBox1->currentIndex() - elsewhereItem), 1);
  Key(f1.ComboBox1, elsewhereItem > f1.ComboBox1->currentIndex() ? Qt::Key_Down : Qt::Key_Up, "");
  ASSERT_EQ(fs::current_path(), elsewhere);
  form().Hooks.ShowViewer();
  ASSERT_EQ(fs::current_path(), cell);
  chooserAsked = 0;

  // Everything the viewer is asked while the trace runs.
  auto viewerActions = [&] {
    ASSERT_TRUE(RunControl::Running());
    Init::NumberOfSweeps = 0;
    f1.statusBar()->clearMessage();
    const std::vector<std::string> shown = f4.Names();
    const std::vector<std::string> before = InListOfFiles();
    ASSERT_GE(shown.size(), 2u);
    Click(f4.ListBox1, 0);
    Click(f4.ListBox1, 1, Qt::ShiftModifier);
    EXPECT_EQ(Init::NumberOfSweeps, 0);
    EXPECT_TRUE(f1.statusBar()->currentMessage().startsWith("A trace is running"));
    Key(f4.ListBox1, Qt::Key_D, "d");
    dirs->SetDirectory(QString::fromStdString(elsewhere.string()));
    // The directory box: one arrow key chooses the neighbouring item, as the user would.
    ASSERT_EQ(std::abs(f1.ComboBox1->currentIndex() - elsewhereItem), 1);
    Key(f1.ComboBox1, elsewhereItem > f1.ComboBox1->currentIndex() ? Qt::Key_Down : Qt::Key_Up, "");
    clickFileLabel();
    f4.Button1->click();  // "Refresh"
    EXPECT_EQ(chooserAsked, 0);
    EXPECT_EQ(fs::current_path(), cell);
    EXPECT_EQ(fs::path(dirs->Directory().toStdString()), cell);
    EXPECT_NE(f1.ComboBox1->currentIndex(), elsewhereItem);
    EXPECT_EQ(f4.Names(), shown);
    EXPECT_EQ(InListOfFiles(), before);
    for (const std::string& name : before) EXPECT_TRUE(fs::exists(cell / name)) << name;
  };

  const RunControl::RunSink saved = RunControl::Sink();
  AfterPlottedTrace(1, viewerActions);
  form().Button1->click();  // "Run Once": the trace processes the window's messages
  RunControl::SetSink(saved);
  ASSERT_TRUE(Idle());
  form().Button2->click();  // "Run Once in Thread": the window is free while the thread runs
  ASSERT_TRUE(RunControl::Running());
  viewerActions();
  WaitForIdle();
  ASSERT_TRUE(Idle());

  // Both recordings are in the cell directory, listed after the two before them; nothing went elsewhere.
  const std::vector<std::string> listed = InListOfFiles();
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(Listed(), listed);
  for (const std::string& name : listed) {
    EXPECT_TRUE(fs::exists(cell / name)) << name;
    EXPECT_TRUE(fs::exists(cell / TraceFormat::ParFileNameOf(name))) << name;
  }
  EXPECT_TRUE(fs::is_empty(elsewhere));
  // Idle again, the viewer reads a recording at a click.
  f4.Button1->click();
  ASSERT_EQ(f4.ListBox1->count(), 4);
  Click(f4.ListBox1, 3);
  EXPECT_EQ(Init::NumberOfSweeps, 1);
}

}  // namespace
